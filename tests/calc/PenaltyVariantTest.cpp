/*
 * Pins the penalty variant's figures for the standard loan: interest grows until it reaches one
 * month's worth, then stops, and a daily penalty on the loan runs instead. A table of cases checks
 * GetDebt, GetDebtByDays and the day row of CalcOpItems against the same constants. Further tests
 * cover dates before the contract, the penalty fields of the rows, the days on which the penalty
 * starts, and the tolerance in deciding that a month's interest is reached. Each test builds its
 * own calculator.
 */
#include "CalcTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace calctest;

namespace {

// At 0,50 % a day the penalty on 1'000'000 is 5'000, beside interest of 2'500 a day up to 75'000 a
// month. The debts are those after the operations of `date`, whereas boundary and days describe
// the day row, before them.
struct PenaltyCase
{
    std::string name;
    std::vector<Operation> ops;
    Day date;
    Money base;
    Money perc;
    Money penalty;
    bool boundary; // the day row of `date`
    int days;      // its Days
};

// Has to share a namespace with PenaltyCase for GoogleTest to find it.
void PrintTo(const PenaltyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PenaltyVariantDebt : public ::testing::TestWithParam<PenaltyCase>
{
};

TEST_P(PenaltyVariantDebt, FastPathAndReplayGiveTheFigure)
{
    const PenaltyCase& c = GetParam();
    const PenaltyVariantCalc calc;
    const ContractTerms terms = StandardLoan();
    EXPECT_EQ(calc.GetDebt(terms, c.ops, c.date), TwoSums(c.base, c.perc, c.penalty));
    EXPECT_EQ(calc.GetDebtByDays(terms, c.ops, c.date), TwoSums(c.base, c.perc, c.penalty));
    // Asking for the single day fixes the keys: 0 is the first row, 1 the row of the day, and any
    // operations follow. The size check guards the read of key 1.
    const OpItemMap rows = calc.CalcOpItems(terms, c.ops, c.date, c.date, false);
    ASSERT_GE(rows.size(), 2u);
    const OpItem& dayRow = rows.at(1);
    EXPECT_EQ(dayRow.OpId(), -1);
    EXPECT_EQ(dayRow.Boundary(), c.boundary);
    EXPECT_EQ(dayRow.Days(), c.days);
    // Interest never joins the base in this variant, so the last row's base is simply the loan
    // still owed, after any operation of that day.
    EXPECT_EQ(rows.rbegin()->second.InterestBase(), c.base);
}

// The 10th day of the loan, with 25'000 of interest owed.
const Day kMar10 = D(2003, 3, 10);
// The third day of penalty, with 15'000 of it owed on top of the full 75'000 of interest.
const Day kApr2 = D(2003, 4, 2);

// An operation restarts the day counter on the next day, but boundary is true only where the
// penalty starts from nothing. Paying 10'000 of 15'000 on 02.04 leaves 5'000, and 03.04 adds 5'000
// with Days 1 and no boundary; paying all 15'000 makes 03.04 a boundary. A changed loan counts
// from the day after: half the loan repaid on 02.04 adds 2'500 on 03.04, giving 17'500.
// NoCompounding is 92 days from 31.03 to 30.06 at 5'000 each.
INSTANTIATE_TEST_SUITE_P(
    Figures, PenaltyVariantDebt,
    ::testing::Values(
        PenaltyCase{"InterestBefore", {}, D(2003, 3, 29), 1'000'000, 72'500, 0, false, 29},
        PenaltyCase{"MonthsInterest", {}, D(2003, 3, 30), 1'000'000, 75'000, 0, false, 30},
        PenaltyCase{"PenaltyStarts", {}, D(2003, 3, 31), 1'000'000, 75'000, 5'000, true, 1},
        PenaltyCase{"PenaltyGrows", {}, D(2003, 4, 1), 1'000'000, 75'000, 10'000, false, 2},
        PenaltyCase{"NoCompounding", {}, D(2003, 6, 30), 1'000'000, 75'000, 460'000, false, 92},
        // Paying the penalty off stops it for the rest of that day only.
        PenaltyCase{"PenaltyPaidOff", {Op(1, kApr2, 0, 0, 15'000)}, kApr2, 1'000'000, 75'000, 0, false, 3},
        PenaltyCase{"PenaltyRestarts", {Op(1, kApr2, 0, 0, 15'000)}, D(2003, 4, 3), 1'000'000, 75'000, 5'000, true, 1},
        // Paying the interest as well ends penalty mode until a new month is owed.
        PenaltyCase{"AllPaid", {Op(1, kApr2, 0, 75'000, 15'000)}, D(2003, 4, 3), 1'000'000, 2'500, 0, false, 1},
        PenaltyCase{
            "PartOfThePenaltyPaid", {Op(1, kApr2, 0, 0, 10'000)}, D(2003, 4, 3), 1'000'000, 75'000, 10'000, false, 1},
        PenaltyCase{"RepaymentDayAtTheOldBase", {Op(1, kMar10, 500'000, 0)}, kMar10, 500'000, 25'000, 0, false, 10},
        PenaltyCase{
            "HalfTheLoanHalfTheInterest", {Op(1, kMar10, 500'000, 0)}, D(2003, 3, 11), 500'000, 26'250, 0, false, 1},
        // 25 000 + 10 * 1 250 reaches the month's 37 500 on 20.03: the penalty runs from 21.03.
        PenaltyCase{
            "SmallerMonthReachedSooner", {Op(1, kMar10, 500'000, 0)}, D(2003, 3, 21), 500'000, 37'500, 2'500, true, 1},
        PenaltyCase{
            "HalfTheLoanHalfThePenalty", {Op(1, kApr2, 500'000, 0)}, D(2003, 4, 3), 500'000, 75'000, 17'500, false, 1},
        PenaltyCase{"IncreaseDayAtTheOldBase", {Op(1, kMar10, -500'000, 0)}, kMar10, 1'500'000, 25'000, 0, false, 10},
        PenaltyCase{"IncreaseCountsFromTheNextDay",
                    {Op(1, kMar10, -500'000, 0)},
                    D(2003, 3, 11),
                    1'500'000,
                    28'750,
                    0,
                    false,
                    1}),
    [](const ::testing::TestParamInfo<PenaltyCase>& info) { return info.param.name; });

} // namespace

// Before the issue day neither interest nor penalty has started, yet the loan is already reported
// in full by both paths.
TEST(PenaltyVariant, BeforeTheContractOwesTheLoanOnly)
{
    const PenaltyVariantCalc calc;
    EXPECT_EQ(calc.GetDebt(StandardLoan(), {}, D(2003, 2, 28)), TwoSums(1'000'000, 0, 0));
    EXPECT_EQ(calc.GetDebtByDays(StandardLoan(), {}, D(2003, 2, 28)), TwoSums(1'000'000, 0, 0));
}

// The three parts of one payment reduce their own debts: 15'000 clears the penalty, 30'000 leaves
// 45'000 of the 75'000 interest, and 100'000 leaves 900'000 of the loan, which is also the new
// interest base.
TEST(PenaltyVariant, RowsCarryPenaltyFields)
{
    const PenaltyVariantCalc calc;
    const std::vector<Operation> ops = {Op(7, kApr2, 100'000, 30'000, 15'000)};
    const OpItemMap rows = calc.CalcOpItems(StandardLoan(), ops, kApr2, kApr2, false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at(0).PenaltyDebt(), 0);
    EXPECT_EQ(rows.at(0).InterestBase(), 1'000'000);
    const OpItem& opRow = rows.at(2);
    EXPECT_EQ(opRow.OpId(), 7);
    EXPECT_EQ(opRow.PenaltyPaid(), 15'000);
    EXPECT_EQ(opRow.PenaltyDebt(), 0);
    EXPECT_EQ(opRow.PercDebt(), 45'000);
    EXPECT_EQ(opRow.BaseDebt(), 900'000);
    EXPECT_EQ(opRow.InterestBase(), 900'000);

    OpDebtMap debts;
    calc.GetDebt(StandardLoan(), ops, kApr2, &debts);
    EXPECT_EQ(debts.at(7), TwoSums(900'000, 45'000, 0));
    // Equal figures do not show which implementation holds them, so the cast checks that the
    // recorded debt is of the penalty kind even with a penalty of zero.
    EXPECT_NE(dynamic_cast<const TwoSumsPenaltyImp*>(debts.at(7).Imp()), nullptr);
}

// The penalty first starts on 31.03. Paying it off on 02.04 while the interest stays owed makes it
// start again on 03.04, a second switch day. It then runs on to 30.04 without another switch, so
// no more rows appear.
TEST(PenaltyVariant, BoundariesOnlyShowsTheSwitchDays)
{
    const PenaltyVariantCalc calc;
    const std::vector<Operation> ops = {Op(1, kApr2, 0, 0, 15'000)};
    const OpItemMap rows = calc.CalcOpItems(StandardLoan(), ops, D(2003, 3, 2), D(2003, 4, 30), true);
    std::vector<Day> dates;
    for (const auto& [key, row] : rows)
        dates.push_back(row.Date());
    EXPECT_EQ(dates, (std::vector<Day>{D(2003, 3, 1), D(2003, 3, 31), kApr2, D(2003, 4, 3)}));
}

// At 2,11 % a month the interest of 30 days is a hair below the month's interest in doubles; the
// penalty must still start on the 31st day.
TEST(PenaltyVariant, MonthReachedWithinTolerance)
{
    const PenaltyVariantCalc calc;
    const ContractTerms terms{D(2003, 3, 1), 1'000'000, 211, 50};
    const double thirtyDays = static_cast<double>(30 * terms.depositSum) * (211 * 0.01) * 0.01 / 30;
    const double month = static_cast<double>(terms.depositSum) * (211 * 0.01) / 100;
    // Guards the premise: if the 30 days were not below the month in doubles, the checks below
    // would pass even without a tolerance.
    ASSERT_LT(thirtyDays, month) << "the case no longer shows the double's shortfall";

    // Without the tolerance the 31st day would count as one more day of interest. The expected
    // result is the month's 21'100 (2,11 % of 1'000'000) and the first 5'000 of penalty, on both
    // paths.
    for (bool fast : {true, false}) {
        const TwoSums debt = fast ? calc.GetDebt(terms, {}, D(2003, 3, 31))
                                  : calc.GetDebtByDays(terms, {}, D(2003, 3, 31));
        EXPECT_EQ(debt, TwoSums(1'000'000, 21'100, 5'000)) << (fast ? "fast" : "replay");
    }
    const OpItemMap rows = calc.CalcOpItems(terms, {}, D(2003, 3, 31), D(2003, 3, 31), false);
    EXPECT_TRUE(rows.at(1).Boundary());
}
