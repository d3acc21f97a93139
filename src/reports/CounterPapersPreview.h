#pragma once
// The counter's papers shown in the report preview (from which they are printed or saved):
// the pledge ticket of a contract and the receipt of an operation, on the paper the settings
// choose, and the clients to call.

#include "reports/CallsReport.h"
#include "reports/TicketReport.h"

#include <functional>
#include <vector>

class QWidget;

namespace zalogar {
class TDebitors;
}

namespace zalogar::report {

void ShowTicketPreview(QWidget* parent, TContracts& list, int contractId);
void ShowReceiptPreview(QWidget* parent, TContracts& list, int contractId, int opId);

// Writes the listed rows somewhere else (a spreadsheet); parent is the preview.
using TCallsExport = std::function<void(QWidget* parent, const std::vector<TCallRow>& rows)>;
// With exportRows set the preview offers it as its "Excel" button.
void ShowCallsPreview(QWidget* parent, TDebitors& debtors, const TCallsExport& exportRows = {});

} // namespace zalogar::report
