#pragma once
// How a repayment divides among the debts of a contract. The operation editor shows the parts
// while the amount is typed and stores them as the operation's sums.

#include "domain/calc/TwoSums.h"
#include "domain/calc/Types.h"

namespace zalogar::calc {

// First variant: the interest first, the rest repays the loan; an amount below the interest
// debt pays interest only. Base and Perc of the result are the parts.
TwoSums SplitRepayment(Money amount, Money percDebt);

// Second variant: the penalty first, then the interest, the rest repays the loan. An amount
// that does not exceed the penalty debt pays the penalty only.
TwoSums SplitPenaltyRepayment(Money amount, Money percDebt, Money penaltyDebt);

} // namespace zalogar::calc
