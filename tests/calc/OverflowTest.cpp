// Sums near the limit of the money type: products formed exactly, and a debt that no longer
// fits stops the calculation instead of wrapping round.

#include "CalcTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

using namespace calctest;

namespace {

// At 100 % a month the interest base doubles every run: after run m the interest debt is
// 1 000 000 * (2^m - 1), and the run's n * X passes 2^63 from run 40 on.
ContractTerms Doubling()
{
    return ContractTerms{D(2003, 3, 1), 1'000'000, 10'000, 0};
}

Day LastDayOfRun(const ContractTerms& t, int run)
{
    return t.contractDate + 30 * run - 1;
}

void ExpectNear(Money actual, long double expected)
{
    EXPECT_NEAR(static_cast<long double>(actual) / expected, 1.0L, 1e-12L) << actual << " vs " << expected;
}

TEST(Overflow, FirstVariantFormsTheDayProductExactly)
{
    const FirstVariantCalc calc;
    const ContractTerms t = Doubling();
    for (int run : {40, 42, 43}) {
        SCOPED_TRACE(run);
        const Day d = LastDayOfRun(t, run);
        const long double expected = 1e6L * (std::pow(2.0L, run) - 1);
        const TwoSums debt = calc.GetDebt(t, {}, d);
        EXPECT_EQ(debt.Base(), 1'000'000);
        ExpectNear(debt.Perc(), expected);
        EXPECT_EQ(calc.GetDebtByDays(t, {}, d), debt);
        EXPECT_EQ(calc.CalcOpItems(t, {}, d, d, false).rbegin()->second.PercDebt(), debt.Perc());
    }
}

TEST(Overflow, FirstVariantIncreaseRecountsTheRunExactly)
{
    // An increase of 300,00 on the 30th day of run 40: 29 days at the old base (29 * X past 2^63),
    // the day itself at the new one.
    const FirstVariantCalc calc;
    const ContractTerms t = Doubling();
    const Day d = LastDayOfRun(t, 40);
    const std::vector<Operation> ops = {Op(1, d, -30'000, 0)};
    const TwoSums debt = calc.GetDebt(t, ops, d);
    EXPECT_EQ(debt.Base(), 1'030'000);
    ExpectNear(debt.Perc(), 1e6L * (std::pow(2.0L, 40) - 1) + 1000.0L);
    EXPECT_EQ(calc.GetDebtByDays(t, ops, d), debt);
}

TEST(Overflow, PenaltyVariantFormsTheDayProductExactly)
{
    // No interest: the penalty runs from the first day, 0,01 % of 10^13 a day for 20 001 days,
    // the day counter times the loan far past 2^63.
    const PenaltyVariantCalc calc;
    const ContractTerms t{D(2003, 3, 1), 1'000'000'000'000'000, 0, 1};
    const Day d = t.contractDate + 20'000;
    const TwoSums debt = calc.GetDebt(t, {}, d);
    EXPECT_EQ(debt.Base(), 1'000'000'000'000'000);
    ExpectNear(debt.Penalty(), 20'001 * 1e11L);
    EXPECT_EQ(calc.GetDebtByDays(t, {}, d), debt);
}

TEST(Overflow, ADebtBeyondTheMoneyTypeRaises)
{
    const FirstVariantCalc first;
    const PenaltyVariantCalc penalty;
    const ContractTerms doubling = Doubling();
    const ContractTerms hugePenalty{D(2003, 3, 1), 1'000'000'000'000'000, 0, 10'000};
    struct Case
    {
        std::string name;
        std::function<void()> call;
    };
    const Day run44 = LastDayOfRun(doubling, 44);
    const Day run45 = LastDayOfRun(doubling, 45);
    const Day late = hugePenalty.contractDate + 20'000;
    const std::vector<Case> cases = {
        {"first: interest of run 44", [&] { first.GetDebt(doubling, {}, run44); }},
        {"first: a run later", [&] { first.GetDebt(doubling, {}, run45); }},
        {"first: by days", [&] { first.GetDebtByDays(doubling, {}, run44); }},
        {"first: rows", [&] { first.CalcOpItems(doubling, {}, run44, run44, true); }},
        {"penalty: debt", [&] { penalty.GetDebt(hugePenalty, {}, late); }},
        {"penalty: rows", [&] { penalty.CalcOpItems(hugePenalty, {}, late, late, false); }},
        {"penalty: payment past the limit",
         [&] {
             const std::vector<Operation> ops = {Op(1, D(2003, 3, 2), 0, INT64_MIN + 1)};
             penalty.GetDebt(StandardLoan(), ops, D(2003, 3, 2));
         }},
        {"sale interest past the limit",
         [&] { first.CalcSaleInterest(StandardLoan(), {}, D(2003, 3, 1) + 100'000, 2'000'000'000, 2'000'000'000); }},
        {"rounding", [] { RoundHalfEven(9.3e18); }},
        {"rounding, negative", [] { RoundHalfEven(-9.3e18); }},
        {"rounding, not a number", [] { RoundHalfEven(std::nan("")); }},
        {"sum", [] { AddMoney(INT64_MAX, 1); }},
        {"difference", [] { SubMoney(INT64_MIN, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(), MoneyOverflow);
    }
    EXPECT_EQ(RoundHalfEven(-9223372036854775808.0), INT64_MIN);
}

TEST(Overflow, SaleInterestProductsAreExact)
{
    // 20 000 000,00 at a sale rate of 2 000 000 000 % for 30 days: c * rate1 * 30 passes 2^63,
    // the interest itself (c * rate1 * 30 / 3000) does not.
    const FirstVariantCalc calc;
    const ContractTerms t{D(2003, 3, 1), 2'000'000'000, 750, 0};
    const TwoSums s = calc.CalcSaleInterest(t, {}, t.contractDate + 29, 2'000'000'000, 1);
    EXPECT_EQ(s.Base(), 2'000'000'000);
    EXPECT_EQ(s.Perc(), 40'000'000'000'000'000);
}

TEST(Overflow, DebtorThresholdComparesExactly)
{
    const FirstVariantCalc calc;
    const ContractTerms t = StandardLoan();
    EXPECT_TRUE(calc.OwesEnough(t, TwoSums(1'000'000, 1'000'000'000'000'000'000)));
    EXPECT_FALSE(calc.OwesEnough(t, TwoSums(INT64_MAX, 1)));
}

} // namespace
