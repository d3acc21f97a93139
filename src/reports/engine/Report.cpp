/*
 * Runs one report from template to output: pages are laid out first, and preview, PDF and printing
 * then work from those stored pages without another layout. Each of the three goes through
 * Prepared(), which throws while there are no pages, so a preparation must have succeeded before.
 * Edits kept from a preview therefore reach a later PDF or print.
 */
#include "reports/engine/Report.h"

#include "reports/engine/ReportPreview.h"
#include "reports/engine/ReportProgress.h"
#include "reports/engine/ReportRenderer.h"
#include "reports/engine/TemplateLoader.h"

namespace zalogar::report {

TReport::TReport(TReportTemplate tpl) : tpl_(std::move(tpl)) {}

bool TReport::PrepareQuietly(std::function<bool(int)> progress)
{
    TLayoutInput in;
    in.sources = sources_;
    in.variables = OnUnknownVariable;
    in.locale = locale_;
    in.progress = std::move(progress);
    std::optional<TPreparedReport> pages = TReportLayout::Prepare(tpl_, in);
    if (!pages)
        return false;
    prepared_ = std::move(pages);
    return true;
}

bool TReport::Prepare(QWidget* parent)
{
    if (!tpl_.showProgress)
        return PrepareQuietly();
    // The callback holds this window by reference, which works because the layout finishes before
    // the function returns.
    TReportProgressForm progress(parent);
    progress.show();
    return PrepareQuietly([&progress](int n) { return progress.Step(n); });
}

const TPreparedReport& TReport::Prepared() const
{
    if (!prepared_)
        throw EAssertionFailed(QStringLiteral("Отчет \"%1\" еще не подготовлен").arg(tpl_.name) + Z_INFO("Report"));
    return *prepared_;
}

void TReport::ShowPreview(QWidget* parent)
{
    TReportPreviewForm form(Prepared(), parent);
    form.exec();
    prepared_ = form.Report();
}

void TReport::SavePdf(const QString& fileName) const
{
    TReportRenderer::SavePdf(Prepared(), fileName);
}

void TReport::Print(QPrinter& printer) const
{
    TReportRenderer::Print(Prepared(), printer);
}

} // namespace zalogar::report
