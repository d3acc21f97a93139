/*
 * Plain arithmetic on the amount and the debts, with no state kept between calls.
 */
#include "domain/calc/Repayment.h"

#include "domain/calc/Calculator.h"

namespace zalogar::calc {

TwoSums SplitRepayment(Money amount, Money percDebt)
{
    if (amount < percDebt)
        return TwoSums(0, amount);
    return TwoSums(SubMoney(amount, percDebt), percDebt);
}

TwoSums SplitPenaltyRepayment(Money amount, Money percDebt, Money penaltyDebt)
{
    // Amount 500 against penalty 120 and interest 300 gives 120, 300 and 80 off the loan.
    const bool coversPenalty = penaltyDebt < amount;
    const Money penalty = coversPenalty ? penaltyDebt : amount;
    const Money rest = coversPenalty ? SubMoney(amount, penaltyDebt) : 0;
    const Money perc = percDebt < rest ? percDebt : rest;
    return TwoSums(SubMoney(rest, perc), perc, penalty);
}

} // namespace zalogar::calc
