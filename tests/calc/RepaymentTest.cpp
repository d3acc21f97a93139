/*
 * Checks how a single payment is divided among the debts: penalty first where there is one, then
 * interest, and the remainder to the loan. Tables of cases cover payments above, equal to and
 * below each debt, and a last test covers sums that do not fit the money type.
 */
#include "CalcTestSupport.h"

#include "domain/calc/Repayment.h"

#include <gtest/gtest.h>

#include <climits>

using namespace calctest;

namespace {

struct SplitCase
{
    const char* name;
    Money amount;
    Money percDebt;
    Money base; // the parts
    Money perc;
};

TEST(SplitRepayment, InterestFirstThenTheLoan)
{
    // The interest part is the smaller of the payment and the interest owed, and the loan takes
    // the rest. With -1'000 owed that gives -1'000 and 5'000 + 1'000 = 6'000.
    const SplitCase cases[] = {
        {"more than the interest", 10'000, 3'000, 7'000, 3'000},
        {"exactly the interest", 3'000, 3'000, 0, 3'000},
        {"less than the interest", 2'000, 3'000, 0, 2'000},
        {"a fraction of the interest", 1'250, 3'000, 0, 1'250},
        {"no interest owed", 5'000, 0, 5'000, 0},
        {"nothing paid", 0, 3'000, 0, 0},
        // Interest paid ahead leaves a negative interest debt: the loan takes the difference.
        {"interest paid ahead", 5'000, -1'000, 6'000, -1'000},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TwoSums s = SplitRepayment(c.amount, c.percDebt);
        EXPECT_EQ(s, TwoSums(c.base, c.perc));
        // The parts must add up to the payment, so no unit is lost or made up, even with a
        // negative part.
        EXPECT_EQ(s.Base() + s.Perc(), c.amount);
    }
}

struct PenaltySplitCase
{
    const char* name;
    Money amount;
    Money percDebt;
    Money penaltyDebt;
    Money base; // the parts
    Money perc;
    Money penalty;
};

TEST(SplitPenaltyRepayment, PenaltyThenInterestThenTheLoan)
{
    // Each debt takes what the one before it left: of 2'000, the penalty takes 500 and the
    // interest the other 1'500, so nothing reaches the loan.
    const PenaltySplitCase cases[] = {
        {"covers everything", 10'000, 3'000, 500, 6'500, 3'000, 500},
        {"exactly penalty and interest", 3'500, 3'000, 500, 0, 3'000, 500},
        {"part of the interest", 2'000, 3'000, 500, 0, 1'500, 500},
        {"exactly the penalty", 500, 3'000, 500, 0, 0, 500},
        {"part of the penalty", 200, 3'000, 500, 0, 0, 200},
        {"no penalty owed", 5'000, 3'000, 0, 2'000, 3'000, 0},
        {"neither penalty nor interest owed", 5'000, 0, 0, 5'000, 0, 0},
        {"nothing paid", 0, 3'000, 500, 0, 0, 0},
    };
    for (const PenaltySplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TwoSums s = SplitPenaltyRepayment(c.amount, c.percDebt, c.penaltyDebt);
        EXPECT_EQ(s, TwoSums(c.base, c.perc, c.penalty));
        EXPECT_EQ(s.Base() + s.Perc() + s.Penalty(), c.amount);
    }
}

TEST(SplitRepayment, OverflowIsRefusedNotWrapped)
{
    // A debt of -1 would make the remainder LLONG_MAX + 1, one past the limit, so the split must
    // throw.
    EXPECT_THROW(SplitRepayment(LLONG_MAX, -1), MoneyOverflow);
    EXPECT_THROW(SplitPenaltyRepayment(LLONG_MAX, 0, -1), MoneyOverflow);
}

} // namespace
