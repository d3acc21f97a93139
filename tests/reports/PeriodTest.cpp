// The month picker: the whole month of the start date's year.

#include "data/Errors.h"
#include "reports/ReportPeriod.h"

#include <gtest/gtest.h>

using namespace zalogar::report;

namespace {

// One call of MonthPeriod with the two dates it must return; the name becomes the test's name.
struct TMonthCase
{
    const char* name;
    QDate start;
    int month; // 0 = "Январь"
    QDate first;
    QDate last;
};

class MonthPeriodTest : public ::testing::TestWithParam<TMonthCase>
{
};

// Only the year of the start date matters. From 30.11.2003 and month 1 come 01.02.2003 and
// 28.02.2003: day 30, which February lacks, has no effect.
TEST_P(MonthPeriodTest, CoversTheWholeMonthOfTheStartYear)
{
    const TMonthCase& c = GetParam();
    const auto [first, last] = MonthPeriod(c.start, c.month);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
}

// February covers each leap year rule: 2004 divides by 4 and has 29 days, 1900 divides by 100 but
// not by 400 and has 28, 2000 divides by 400 and has 29.
INSTANTIATE_TEST_SUITE_P(
    Months, MonthPeriodTest,
    ::testing::Values(TMonthCase{"FebruaryOfALeapYear", QDate(2004, 7, 15), 1, QDate(2004, 2, 1), QDate(2004, 2, 29)},
                      TMonthCase{"FebruaryOfACommonYear", QDate(2003, 11, 30), 1, QDate(2003, 2, 1),
                                 QDate(2003, 2, 28)},
                      TMonthCase{"FebruaryOf2000", QDate(2000, 1, 1), 1, QDate(2000, 2, 1), QDate(2000, 2, 29)},
                      TMonthCase{"FebruaryOf1900", QDate(1900, 6, 1), 1, QDate(1900, 2, 1), QDate(1900, 2, 28)},
                      TMonthCase{"January", QDate(2003, 5, 5), 0, QDate(2003, 1, 1), QDate(2003, 1, 31)},
                      TMonthCase{"April", QDate(2003, 5, 5), 3, QDate(2003, 4, 1), QDate(2003, 4, 30)},
                      TMonthCase{"December", QDate(2003, 5, 5), 11, QDate(2003, 12, 1), QDate(2003, 12, 31)}),
    [](const ::testing::TestParamInfo<TMonthCase>& info) { return std::string(info.param.name); });

TEST(MonthNamesTest, TwelveMonthsInCalendarOrder)
{
    // A name's position is the month number MonthPeriod takes: names[1] is February, as is month
    // 1.
    const QStringList& names = MonthNames();
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names.first(), QStringLiteral("Январь"));
    EXPECT_EQ(names[1], QStringLiteral("Февраль"));
    EXPECT_EQ(names.last(), QStringLiteral("Декабрь"));
}

TEST(MonthNamesTest, AMonthOutOfRangeIsAnError)
{
    // Months run from 0 to 11, so 12 and -1 are the nearest values outside.
    EXPECT_THROW(MonthPeriod(QDate(2003, 1, 1), 12), zalogar::Exception);
    EXPECT_THROW(MonthPeriod(QDate(2003, 1, 1), -1), zalogar::Exception);
}

} // namespace
