/*
 * Pins the first variant's debt figures for the standard loan, where unpaid interest joins the
 * interest base after a run of 30 days. A table of cases sends its operations through GetDebt,
 * GetDebtByDays and CalcOpItems, so the jumping path, the replay and its rows must all meet
 * figures worked out by hand. The separate tests fix the layout of the row map: a first row under
 * key 0, then day rows of the asked period, with operation rows after the row of their day. Tests
 * share no state, as each builds its own calculator.
 */
#include "CalcTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace calctest;

namespace {

// Sums are in hundredths: 1'000'000 is 10 000,00, and at 7,50 % a month one day bears 1'000'000 *
// 0,25 % = 2'500. The expected debts are those after the operations of `date` itself.
struct DebtCase
{
    // Becomes part of the test's name, so it must be unique and hold only characters allowed in a
    // C++ identifier.
    std::string name;
    std::vector<Operation> ops;
    Day date;
    Money base;
    Money perc;
    Money interestBase; // of the last row of the replay
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DebtCase; a failure then shows the case's name.
void PrintTo(const DebtCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstVariantDebt : public ::testing::TestWithParam<DebtCase>
{
};

// Both paths are held to the constant and not to each other, so an error they share still fails.
TEST_P(FirstVariantDebt, FastPathAndReplayGiveTheFigure)
{
    const DebtCase& c = GetParam();
    const FirstVariantCalc calc;
    const ContractTerms terms = StandardLoan();
    EXPECT_EQ(calc.GetDebt(terms, c.ops, c.date), TwoSums(c.base, c.perc));
    EXPECT_EQ(calc.GetDebtByDays(terms, c.ops, c.date), TwoSums(c.base, c.perc));
    // Starting from day 0 brings in every row up to the date. The last key is the operation's row
    // if one falls on the date, otherwise the day's row; before the contract it is the first row,
    // which already carries the loan as its base.
    const OpItemMap rows = calc.CalcOpItems(terms, c.ops, 0, c.date, false);
    EXPECT_EQ(rows.rbegin()->second.InterestBase(), c.interestBase);
}

// The issue day bears interest itself, so 30.03 is the 30th day and 31.03 opens the second run.
const Day kMar1 = D(2003, 3, 1);

// A payment comes off after its day's interest is charged: ten days to 10.03 make 25'000, and
// paying 22'500 leaves 2'500. Ten more days make 27'500 by 20.03, and paying 25'000 leaves 2'500
// again. Half the loan then bears 1'250 a day, which gives the 15'000 that joins the base on
// 31.03.
INSTANTIATE_TEST_SUITE_P(
    Figures, FirstVariantDebt,
    ::testing::Values(
        DebtCase{"IssueDayBearsInterest", {}, kMar1, 1'000'000, 2'500, 1'000'000},
        DebtCase{"ThirtyDays", {}, D(2003, 3, 30), 1'000'000, 75'000, 1'000'000},
        // 77 687,5 goes to the even neighbour.
        DebtCase{"FirstBoundaryCompounds", {}, D(2003, 3, 31), 1'000'000, 77'688, 1'075'000},
        DebtCase{"BeforeTheContract", {}, D(2003, 2, 28), 1'000'000, 0, 1'000'000},
        DebtCase{
            "PartOfTheInterestPaid", {Op(1, D(2003, 3, 10), 0, 22'500)}, D(2003, 3, 10), 1'000'000, 2'500, 1'000'000},
        DebtCase{"SecondPaymentHalvesTheLoan",
                 {Op(1, D(2003, 3, 10), 0, 22'500), Op(2, D(2003, 3, 20), 500'000, 25'000)},
                 D(2003, 3, 20),
                 500'000,
                 2'500,
                 500'000},
        // Still a boundary: 15 000 of interest joins 500 000; 16 287,5 rounds to 16 288.
        DebtCase{"BoundaryKeptWhileInterestOwed",
                 {Op(1, D(2003, 3, 10), 0, 22'500), Op(2, D(2003, 3, 20), 500'000, 25'000)},
                 D(2003, 3, 31),
                 500'000,
                 16'288,
                 515'000},
        // All interest paid on 10.03: the next boundary is 09.04, so 31.03 is an ordinary day.
        DebtCase{
            "PayOffMovesTheBoundary", {Op(1, D(2003, 3, 10), 0, 25'000)}, D(2003, 3, 31), 1'000'000, 52'500, 1'000'000},
        DebtCase{"DayBeforeTheMovedBoundary",
                 {Op(1, D(2003, 3, 10), 0, 25'000)},
                 D(2003, 4, 8),
                 1'000'000,
                 72'500,
                 1'000'000},
        // 72 500 + 1 072 500 * 0,25 % = 75 181,25.
        DebtCase{"MovedBoundary", {Op(1, D(2003, 3, 10), 0, 25'000)}, D(2003, 4, 9), 1'000'000, 75'181, 1'072'500},
        // Nine days at 2 500 and the increase day at 3 750.
        DebtCase{"IncreaseDayAtTheNewBase",
                 {Op(1, D(2003, 3, 10), -500'000, 0)},
                 D(2003, 3, 10),
                 1'500'000,
                 26'250,
                 1'500'000},
        DebtCase{
            "DayAfterTheIncrease", {Op(1, D(2003, 3, 10), -500'000, 0)}, D(2003, 3, 11), 1'500'000, 30'000, 1'500'000},
        DebtCase{"OperationBeforeTheContractIgnored",
                 {Op(1, D(2003, 2, 10), 500'000, 0)},
                 D(2003, 3, 30),
                 1'000'000,
                 75'000,
                 1'000'000},
        DebtCase{"OperationAfterTheDateIgnored",
                 {Op(1, D(2003, 4, 10), 500'000, 0)},
                 D(2003, 3, 30),
                 1'000'000,
                 75'000,
                 1'000'000}),
    [](const ::testing::TestParamInfo<DebtCase>& info) { return info.param.name; });

} // namespace

// Order within a day is visible in the figures: 4 cuts the loan to 900'000 while 25'000 of
// interest is still owed, then 5 brings the interest down to 5'000. The day row has already
// charged the day, so operation rows have 0 Days.
TEST(FirstVariant, TwoOperationsOfOneDayInOpIdOrderWithTheirOwnDebts)
{
    const FirstVariantCalc calc;
    // Given out of order: the replay applies 4 before 5.
    const std::vector<Operation> ops = {Op(5, D(2003, 3, 10), 0, 20'000), Op(4, D(2003, 3, 10), 100'000, 0),
                                        Op(9, D(2003, 2, 1), 1, 1)};
    const OpItemMap rows = calc.CalcOpItems(StandardLoan(), ops, 0, D(2003, 3, 10), false);
    // The first row, ten day rows for 01.03 to 10.03 and two operation rows; operation 9 precedes
    // the contract and gets none. The keys read below depend on this count, so a mismatch ends the
    // test here.
    ASSERT_EQ(rows.size(), 1u + 10u + 2u);
    const OpItem& dayRow = rows.at(10);
    EXPECT_EQ(dayRow.OpId(), -1);
    EXPECT_EQ(dayRow.Days(), 10);
    EXPECT_EQ(dayRow.PercDebt(), 25'000);
    const OpItem& first = rows.at(11);
    EXPECT_EQ(first.OpId(), 4);
    EXPECT_EQ(first.Days(), 0);
    EXPECT_EQ(first.BasePaid(), 100'000);
    EXPECT_EQ(first.BaseDebt(), 900'000);
    EXPECT_EQ(first.PercDebt(), 25'000);
    const OpItem& second = rows.at(12);
    EXPECT_EQ(second.OpId(), 5);
    EXPECT_EQ(second.PercPaid(), 20'000);
    EXPECT_EQ(second.PercDebt(), 5'000);

    // The debts recorded per operation are states in between, not the final one: the entry for 4
    // must keep 25'000 of interest although 5 pays most of it on the same day.
    for (bool fast : {true, false}) {
        OpDebtMap debts;
        if (fast)
            calc.GetDebt(StandardLoan(), ops, D(2003, 3, 10), &debts);
        else
            calc.GetDebtByDays(StandardLoan(), ops, D(2003, 3, 10), &debts);
        EXPECT_EQ(debts.at(4), TwoSums(900'000, 25'000));
        EXPECT_EQ(debts.at(5), TwoSums(900'000, 5'000));
        EXPECT_EQ(debts.count(9), 0u) << "an operation before the contract date has no debts";
    }
}

// An increase is booked as a negative opSum, and its row must turn the sign round: 500'000 under
// Issued and nothing under BasePaid.
TEST(FirstVariant, IncreaseRowShowsTheIssuedSum)
{
    const FirstVariantCalc calc;
    const std::vector<Operation> ops = {Op(1, D(2003, 3, 10), -500'000, 0)};
    // A period of one day gives fixed keys: 0 is the first row, 1 the day, 2 the operation.
    const OpItemMap rows = calc.CalcOpItems(StandardLoan(), ops, D(2003, 3, 10), D(2003, 3, 10), false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at(2).Issued(), 500'000);
    EXPECT_EQ(rows.at(2).BasePaid(), 0);
    EXPECT_GT(rows.at(2).BaseDebt(), rows.at(1).BaseDebt());
}

// The first row shows the contract date with no interest charged yet, and it is there even when
// the period begins 28 days later or ends before the contract.
TEST(FirstVariant, FirstRowThenPeriodRows)
{
    const FirstVariantCalc calc;
    const OpItemMap rows = calc.CalcOpItems(StandardLoan(), {}, D(2003, 3, 29), D(2003, 3, 31), false);
    ASSERT_EQ(rows.size(), 4u);
    const OpItem& first = rows.at(0);
    EXPECT_EQ(first.Date(), D(2003, 3, 1));
    EXPECT_EQ(first.Days(), 1);
    EXPECT_TRUE(first.Boundary());
    EXPECT_EQ(first.PercDebt(), 0);
    EXPECT_EQ(rows.at(1).Date(), D(2003, 3, 29));
    EXPECT_EQ(rows.at(1).Days(), 29);
    EXPECT_FALSE(rows.at(2).Boundary());
    EXPECT_EQ(rows.at(2).Days(), 30);
    EXPECT_TRUE(rows.at(3).Boundary());
    EXPECT_EQ(rows.at(3).Days(), 1);
    // On a boundary the day counter is back at 1 and the row shows the new base, 1'000'000 +
    // 75'000.
    EXPECT_EQ(rows.at(3).InterestBase(), 1'075'000);

    // A period that ends before the contract: only the first row.
    EXPECT_EQ(calc.CalcOpItems(StandardLoan(), {}, 0, D(2003, 2, 1), false).size(), 1u);
}

// Operation 1 falls before the period and has no row. By 20.03 interest of 50'000 has built up
// against 11'000 paid, so it is never cleared and the boundaries stay 30 days apart: 31.03, 30.04,
// and then 30.05, past the end.
TEST(FirstVariant, BoundariesOnlyKeepsTheFirstRowBoundariesAndOperations)
{
    const FirstVariantCalc calc;
    const std::vector<Operation> ops = {Op(1, D(2003, 3, 5), 0, 1'000), Op(2, D(2003, 3, 20), 0, 10'000)};
    const OpItemMap rows = calc.CalcOpItems(StandardLoan(), ops, D(2003, 3, 15), D(2003, 5, 15), true);
    std::vector<Day> dates;
    std::vector<int> opIds;
    for (const auto& [key, row] : rows) {
        dates.push_back(row.Date());
        opIds.push_back(row.OpId());
    }
    EXPECT_EQ(dates, (std::vector<Day>{D(2003, 3, 1), D(2003, 3, 20), D(2003, 3, 31), D(2003, 4, 30)}));
    EXPECT_EQ(opIds, (std::vector<int>{-1, 2, -1, -1}));
}

TEST(FirstVariant, TenYearsWithoutPaymentsPassThirtyTwoBits)
{
    const FirstVariantCalc calc;
    const ContractTerms terms = StandardLoan();
    // With the issue day counted this is 3651 days, or 121 * 30 + 21.
    const Day end = terms.contractDate + 3650;
    const TwoSums debt = calc.GetDebt(terms, {}, end);
    EXPECT_EQ(debt, calc.GetDebtByDays(terms, {}, end));
    EXPECT_EQ(debt.Base(), 1'000'000);
    EXPECT_GT(debt.Perc(), Money{1} << 31);
    // 121 whole months compound, then 21 days of the 122nd run.
    const long double expected = 1e6L * std::pow(1.075L, 121) * (1 + 0.075L * 21 / 30) - 1e6L;
    // The closed form does not round to whole units, so the ratio is compared: 1e-7 of about 6,6 *
    // 10^9 leaves room for some 660 units.
    EXPECT_NEAR(static_cast<long double>(debt.Perc()) / expected, 1.0L, 1e-7L);
    const OpItemMap rows = calc.CalcOpItems(terms, {}, end, end, false);
    EXPECT_GT(rows.rbegin()->second.InterestBase(), Money{1} << 31);
}
