/*
 * Passes a table of QVariants through DateFromValue and compares each result with the expected
 * QDate: a time of day is dropped, blanks around a text are ignored, and a value that names no day
 * gives an invalid QDate.
 */
#include "data/DBRecord.h"
#include "domain/DbValues.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace zalogar;

TEST(DbValues, DateFromValueReadsEveryFormARecordOrAQueryHolds)
{
    struct Case
    {
        QVariant value;
        QDate day;
    };
    const QDate day(2003, 3, 1);
    const Case cases[] = {
        {day, day},
        {QDateTime(day, QTime(14, 30, 5)), day},
        {TDBRecord::TextOf(day), day},
        {TDBRecord::TextOf(QDateTime(day, QTime(14, 30, 5))), day},
        {QStringLiteral("1.3.2003"), day},
        {QStringLiteral(" 01.03.2003 "), day},
        {QStringLiteral("2003-03-01"), day},
        {QStringLiteral("2003-03-01T14:30:05"), day},
        {QStringLiteral("29.02.2004"), QDate(2004, 2, 29)},
        // No day: nothing, NULL, an empty text, an impossible day, no date at all.
        {QVariant(), QDate()},
        {QVariant(QMetaType(QMetaType::QDate)), QDate()},
        {QStringLiteral(""), QDate()},
        {QStringLiteral("29.02.2003"), QDate()},
        {QStringLiteral("завтра"), QDate()},
    };
    for (const Case& c : cases) {
        // The trace shows the input's text when a row fails; the two null values and the empty
        // text all print as nothing.
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(DateFromValue(c.value), c.day);
    }
}
