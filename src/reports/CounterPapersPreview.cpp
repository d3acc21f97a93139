#include "reports/CounterPapersPreview.h"

#include "domain/Clock.h"
#include "reports/CallsReport.h"
#include "reports/ReceiptReport.h"
#include "reports/engine/ReportPreview.h"

namespace zalogar::report {

namespace {

void Show(QWidget* parent, TPreparedReport report)
{
    TReportPreviewForm form(std::move(report), parent);
    form.exec();
}

} // namespace

void ShowTicketPreview(QWidget* parent, TContracts& list, int contractId, TTicketPaper paper)
{
    Show(parent, PrepareTicketReport(LoadTicket(list, contractId), paper));
}

void ShowReceiptPreview(QWidget* parent, TContracts& list, int contractId, int opId, TTicketPaper paper)
{
    Show(parent, PrepareReceiptReport(LoadReceipt(list, contractId, opId), paper));
}

void ShowCallsPreview(QWidget* parent, TDebitors& debtors)
{
    Show(parent, PrepareCallsReport(CollectCalls(debtors), TClock::Today()));
}

} // namespace zalogar::report
