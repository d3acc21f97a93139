// The tabs of the period reports window whose reports are not built yet: they say so on
// "Печать". Each definition goes away when its report comes.
#include "reports/PenaltyReportsUnit.h"

namespace zalogar::report {

void TReportsForm::contractsSumsActExecute() { NotYetBuilt(ContractsSumsTab); }
void TReportsForm::closedActExecute() { NotYetBuilt(ClosedTab); }
void TReportsForm::storageActExecute() { NotYetBuilt(StorageTab); }
void TReportsForm::openedActExecute() { NotYetBuilt(OpenedTab); }
void TReportsForm::saledActExecute() { NotYetBuilt(SaledTab); }
void TReportsForm::logActExecute() { NotYetBuilt(LogTab); }
void TReportsForm::storageTabShow() {}
void TReportsForm::logTabShow() {}

void TPenaltyReportsForm::contractsSumsActExecute() { NotYetBuilt(ContractsSumsTab); }
void TPenaltyReportsForm::closedActExecute() { NotYetBuilt(ClosedTab); }
void TPenaltyReportsForm::storageActExecute() { NotYetBuilt(StorageTab); }
void TPenaltyReportsForm::openedActExecute() { NotYetBuilt(OpenedTab); }
void TPenaltyReportsForm::saledActExecute() { NotYetBuilt(SaledTab); }
void TPenaltyReportsForm::storageTabShow() {}

} // namespace zalogar::report
