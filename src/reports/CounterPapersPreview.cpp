/*
 * Each function loads its data, prepares the report and shows it in a modal preview, returning
 * only when the preview is closed.
 */
#include "reports/CounterPapersPreview.h"

#include "domain/Clock.h"
#include "reports/ReceiptReport.h"
#include "reports/engine/ReportPreview.h"

namespace zalogar::report {

void ShowTicketPreview(QWidget* parent, TContracts& list, int contractId)
{
    const TTicketData t = LoadTicket(list, contractId);
    TReportPreviewForm form(PrepareTicketReport(t, PaperOf(t.details)), parent);
    form.exec();
}

void ShowReceiptPreview(QWidget* parent, TContracts& list, int contractId, int opId)
{
    const TReceiptData r = LoadReceipt(list, contractId, opId);
    TReportPreviewForm form(PrepareReceiptReport(r, PaperOf(r.details)), parent);
    form.exec();
}

void ShowCallsPreview(QWidget* parent, TDebitors& debtors, const TCallsExport& exportRows)
{
    // Collected once, so the export writes the same rows that the preview shows.
    const std::vector<TCallRow> rows = CollectCalls(debtors);
    TReportPreviewForm form(PrepareCallsReport(rows, TClock::Today()), parent);
    // The handler captures form and rows by reference; both outlive it because exec blocks here.
    if (exportRows)
        form.AddCommand(QStringLiteral("Excel"), QStringLiteral("Записать список в книгу Excel"),
                        [&] { exportRows(&form, rows); });
    form.exec();
}

} // namespace zalogar::report
