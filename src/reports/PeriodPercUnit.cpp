// "Печать" of the two interest tabs of the period reports window.
#include "reports/PenaltyReportsUnit.h"

namespace zalogar::report {

void TReportsForm::periodPercActExecute() { NotYetBuilt(PeriodPercTab); }
void TReportsForm::periodPercDetActExecute() { NotYetBuilt(PeriodPercDetTab); }
void TPenaltyReportsForm::periodPercActExecute() { NotYetBuilt(PeriodPercTab); }
void TPenaltyReportsForm::periodPercDetActExecute() { NotYetBuilt(PeriodPercDetTab); }

} // namespace zalogar::report
