#include "CalcTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace calctest;

namespace {

struct SaleCase
{
    std::string name;
    std::vector<Operation> ops;
    Day saleDate;
    int rate1;
    int rate2;
    Money base;
    Money interest;
};

void PrintTo(const SaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstVariantSale : public ::testing::TestWithParam<SaleCase>
{
};

TEST_P(FirstVariantSale, Settlement)
{
    const SaleCase& c = GetParam();
    const FirstVariantCalc calc;
    EXPECT_EQ(calc.CalcSaleInterest(StandardLoan(), c.ops, c.saleDate, c.rate1, c.rate2), TwoSums(c.base, c.interest));
    EXPECT_EQ(calc.GetSaleDebt(StandardLoan(), c.ops, c.saleDate, c.rate1, c.rate2), TwoSums(c.base, c.interest));
}

const Day kMar1 = D(2003, 3, 1);
const Day kMar10 = D(2003, 3, 10);
const std::vector<Operation> kRepaidHalf = {Op(1, kMar10, 500'000, 25'000)};

INSTANTIATE_TEST_SUITE_P(Figures, FirstVariantSale,
                         ::testing::Values(
                             // No repayment: counted from the contract date.
                             SaleCase{"OneDay", {}, kMar1, 10, 5, 1'000'000, 3'333},
                             // The 30th day counting the first: exactly one month at rate1 (a day-by-day sum of doubles
                             // gives 99 999 here).
                             SaleCase{"ExactlyOneMonth", {}, kMar1 + 29, 10, 5, 1'000'000, 100'000},
                             // From the 31st day the base has grown by that month's interest and rate2 applies:
                             // (1 000 000 * 10 * 30 + 1 100 000 * 5) / 3000.
                             SaleCase{"GrownBaseAtRate2", {}, kMar1 + 30, 10, 5, 1'000'000, 101'833},
                             SaleCase{"SeveralMonthsAtRate2", {}, kMar1 + 89, 10, 5, 1'000'000, 210'000},
                             SaleCase{"BeforeTheContract", {}, kMar1 - 1, 10, 5, 1'000'000, 0},
                             // Counted from the last repayment on the base left after it.
                             SaleCase{"FromTheLastRepayment", kRepaidHalf, kMar10 + 29, 10, 5, 500'000, 50'000},
                             SaleCase{"BeforeTheLastRepayment", kRepaidHalf, kMar10 - 1, 10, 5, 500'000, 0},
                             // Interest paid after the last repayment is not deducted, and the base is that after the
                             // last operation of any kind.
                             SaleCase{"LaterInterestPaymentIgnored",
                                      {Op(1, kMar10, 500'000, 25'000), Op(2, D(2003, 3, 20), 0, 30'000)},
                                      kMar10 + 29,
                                      10,
                                      5,
                                      500'000,
                                      50'000},
                             SaleCase{"LaterIncreaseRaisesTheBaseOnly",
                                      {Op(1, kMar10, 500'000, 25'000), Op(2, D(2003, 3, 20), -200'000, 0)},
                                      kMar10 + 29,
                                      10,
                                      5,
                                      700'000,
                                      50'000},
                             SaleCase{"ZeroRates", {}, kMar1 + 100, 0, 0, 1'000'000, 0},
                             SaleCase{"TruncatedTowardZero", {}, kMar1, 7, 7, 1'000'000, 2'333}),
                         [](const ::testing::TestParamInfo<SaleCase>& info) { return info.param.name; });

} // namespace

TEST(SaleFigures, IncomeAndProfit)
{
    const FirstVariantCalc calc;
    const TwoSums s = calc.CalcSaleInterest(StandardLoan(), {}, kMar1 + 29, 10, 5);
    // A sale for exactly the loan owed: no income, and the sale interest is lost.
    EXPECT_EQ(SaleIncome(1'000'000, s), 0);
    EXPECT_EQ(SaleProfit(1'000'000, s), -100'000);
    EXPECT_EQ(SaleIncome(1'500'000, s), 500'000);
    EXPECT_EQ(SaleProfit(1'500'000, s), 400'000);
}

TEST(SaleFigures, PenaltyVariantSettlesTheDebtsOfTheSaleDay)
{
    const PenaltyVariantCalc calc;
    const TwoSums s = calc.CalcSaleInterest(StandardLoan(), {}, D(2003, 4, 1), 10, 5);
    EXPECT_EQ(s, TwoSums(1'000'000, 75'000, 10'000));
    EXPECT_EQ(calc.GetSaleDebt(StandardLoan(), {}, D(2003, 4, 1), 0, 0), s);
    EXPECT_EQ(SaleIncome(1'200'000, s), 200'000);
    EXPECT_EQ(SaleProfit(1'200'000, s), 115'000);
}

namespace {

struct ThresholdCase
{
    int depositPerc;
    Money base;
    Money perc;
    bool kept;
};

} // namespace

// Kept when the interest debt is strictly above 0,1 * base * k / (100 + k), k the rate in whole
// percent rounded half to even. Every threshold below is a whole number.
TEST(DebtorThreshold, FirstVariantIsStrictAndExact)
{
    const ThresholdCase cases[] = {
        {750, 135'000, 1'000, false}, // 7,5 % counts as 8; exactly at the threshold
        {750, 135'000, 1'001, true},
        {850, 135'000, 1'000, false}, // 8,5 % also counts as 8
        {850, 135'000, 1'001, true},
        {650, 106'000, 600, false}, // 6,5 % counts as 6
        {650, 106'000, 601, true},
        {651, 107'000, 700, false}, // 6,51 % counts as 7
        {651, 107'000, 701, true},
        {749, 107'000, 700, false},
        {1050, 110'000, 1'000, false}, // 10,5 % counts as 10
        {1050, 110'000, 1'001, true},
        {1150, 112'000, 1'200, false}, // 11,5 % counts as 12
        {1150, 112'000, 1'201, true},
        {40, 1'000'000, 1, true}, // below half a percent the rate counts as 0: any interest
        {40, 1'000'000, 0, false},
        {750, 0, 1, true},
        {750, 1'000'000, 0, false},
    };
    const FirstVariantCalc calc;
    for (const ThresholdCase& c : cases) {
        const ContractTerms terms{0, c.base, c.depositPerc, 0};
        EXPECT_EQ(calc.OwesEnough(terms, TwoSums(c.base, c.perc)), c.kept)
            << c.depositPerc << " " << c.base << " " << c.perc;
    }
}

TEST(DebtorThreshold, PenaltyVariantNeedsAHundredthOfPenalty)
{
    const PenaltyVariantCalc calc;
    EXPECT_FALSE(calc.OwesEnough(StandardLoan(), TwoSums(1'000'000, 75'000, 0)));
    EXPECT_TRUE(calc.OwesEnough(StandardLoan(), TwoSums(1'000'000, 0, 1)));
}

namespace {

struct OverdueCase
{
    std::string name;
    int daysSinceLastOp;
    bool firstVariantDebtor;
    bool penaltyVariantDebtor;
};

void PrintTo(const OverdueCase& c, std::ostream* os)
{
    *os << c.name;
}

class DebtorCutoff : public ::testing::TestWithParam<OverdueCase>
{
};

// A loan that owes plenty of interest and penalty whenever it is looked at; only the day of its
// last operation decides.
TEST_P(DebtorCutoff, LastOperationDay)
{
    const OverdueCase& c = GetParam();
    const Day today = D(2004, 6, 15);
    const ContractTerms terms{D(2003, 1, 10), 1'000'000, 750, 50};
    const std::vector<Operation> ops = {Op(1, today - c.daysSinceLastOp, 0, 100)};
    EXPECT_EQ(FirstVariantCalc().IsDebtor(terms, ops, today), c.firstVariantDebtor);
    EXPECT_EQ(PenaltyVariantCalc().IsDebtor(terms, ops, today), c.penaltyVariantDebtor);

    // Without operations the contract date decides.
    const ContractTerms fresh{today - c.daysSinceLastOp, 1'000'000, 750, 50};
    EXPECT_EQ(FirstVariantCalc().IsDebtor(fresh, {}, today), c.firstVariantDebtor);
    EXPECT_EQ(PenaltyVariantCalc().IsDebtor(fresh, {}, today), c.penaltyVariantDebtor && c.daysSinceLastOp > 30);
}

INSTANTIATE_TEST_SUITE_P(Days, DebtorCutoff,
                         ::testing::Values(OverdueCase{"Today", 0, false, false},
                                           OverdueCase{"ThirtyDays", 30, false, false},
                                           OverdueCase{"ThirtyOneDays", 31, false, true},
                                           OverdueCase{"ThirtyTwoDays", 32, true, true},
                                           OverdueCase{"LongAgo", 200, true, true}),
                         [](const ::testing::TestParamInfo<OverdueCase>& info) { return info.param.name; });

} // namespace

TEST(DebtorCutoff, CutoffDays)
{
    EXPECT_EQ(FirstVariantCalc().DebtorCutoff(1000), 969);
    EXPECT_EQ(PenaltyVariantCalc().DebtorCutoff(1000), 970);
}

TEST(DebtorCutoff, IncreaseSelectsByItsDayButOverdueCountsFromThePayment)
{
    const Day today = D(2004, 6, 15);
    const ContractTerms terms{D(2003, 1, 10), 1'000'000, 750, 50};
    const std::vector<Operation> ops = {Op(1, today - 100, 0, 100), Op(2, today - 20, -100'000, 0)};
    EXPECT_FALSE(FirstVariantCalc().IsDebtor(terms, ops, today));
    EXPECT_EQ(DebtTime(LastPaymentDate(terms, ops), today), 70);
}
