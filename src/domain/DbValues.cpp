/*
 * Converts QVariant database values to dates and integer hundredths, and dates to calculation day
 * numbers and back through Julian days.
 */
#include "domain/DbValues.h"

#include "data/DBRecord.h"

#include <cmath>

namespace zalogar {

calc::Day DayOf(const QDate& date)
{
    if (!date.isValid())
        return 0;
    return calc::DayFromJulianDay(date.toJulianDay());
}

QDate DateOf(calc::Day day)
{
    return QDate::fromJulianDay(calc::JulianDayFromDay(day));
}

QDate ZeroDate()
{
    return DateOf(0);
}

QDate DateFromValue(const QVariant& v)
{
    if (TDBRecord::IsEmpty(v))
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    // "5.3.2024 14:30" is cut at the space and matched; an ISO timestamp fails here and is retried
    // on its first ten characters.
    const QDate d = QDate::fromString(s.section(QLatin1Char(' '), 0, 0), QStringLiteral("d.M.yyyy"));
    return d.isValid() ? d : QDate::fromString(s.left(10), Qt::ISODate);
}

Money MoneyFromValue(const QVariant& v)
{
    return TDBRecord::IsEmpty(v) ? 0 : v.toLongLong();
}

Money MoneyFromScaled(const QVariant& v)
{
    if (TDBRecord::IsEmpty(v))
        return 0;
    // Rounded, not truncated: 0.29 * 100.0 is slightly below 29 in binary and must still give 29.
    return static_cast<Money>(std::llround(v.toDouble() * 100.0));
}

} // namespace zalogar
