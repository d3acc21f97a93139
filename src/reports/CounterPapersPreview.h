#pragma once
// The counter's papers shown in the report preview (from which they are printed or saved):
// the pledge ticket of a contract, the receipt of an operation and the clients to call.

#include "reports/TicketReport.h"

class QWidget;

namespace zalogar {
class TDebitors;
}

namespace zalogar::report {

void ShowTicketPreview(QWidget* parent, TContracts& list, int contractId,
                       TTicketPaper paper = TTicketPaper::TwoCopiesA4);
void ShowReceiptPreview(QWidget* parent, TContracts& list, int contractId, int opId,
                        TTicketPaper paper = TTicketPaper::TwoCopiesA4);
void ShowCallsPreview(QWidget* parent, TDebitors& debtors);

} // namespace zalogar::report
