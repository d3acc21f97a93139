/*
 * Checks the texts built for errors: the tail naming module, line and optional operation, and the
 * class name that Display() puts in front of the message.
 */
#include "data/Errors.h"

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

TEST(Errors, InfoTailAndTheHandlersText)
{
    struct Case
    {
        const char* name;
        QString actual;
        QString expected;
    };
    // The database case passes the code -803 as well, and the shown text must not contain it.
    const Case cases[] = {
        {"module and line", InfoTail("Contracts", 42), QStringLiteral("\n\nInfo: Contracts:42")},
        {"with class and operation", InfoTail("DBRecord", 7, "TDBRecord::Value"),
         QStringLiteral("\n\nInfo: fn: TDBRecord::Value, DBRecord:7")},
        {"own error as shown", Exception(QStringLiteral("Не удалось") + InfoTail("Contracts", 1)).Display(),
         QStringLiteral("Exception: Не удалось\n\nInfo: Contracts:1")},
        {"database error as shown",
         EDatabaseError(QStringLiteral("violation of PRIMARY or UNIQUE KEY"), -803).Display(),
         QStringLiteral("EDatabaseError: violation of PRIMARY or UNIQUE KEY")},
        {"assertion as shown", EAssertionFailed(QStringLiteral("x")).Display(), QStringLiteral("EAssertionFailed: x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // The macro takes the line it stands on.
    const int line = __LINE__ + 1;
    const QString tail = Z_INFO("Module");
    // The macro call has to stay directly below the line that computes the number; even a comment
    // between them breaks this check.
    EXPECT_EQ(tail, QStringLiteral("\n\nInfo: Module:") + QString::number(line));
    // STREQ compares the characters, not the pointers.
    EXPECT_STREQ(Exception(QStringLiteral("Ошибка")).what(), "Ошибка");
}

} // namespace
