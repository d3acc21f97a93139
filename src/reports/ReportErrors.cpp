/*
 * Sends a failure's text to one process-wide sink, or shows it in a modal message box with details
 * when no sink is set.
 */
#include "reports/ReportErrors.h"

#include "data/ErrorText.h"

#include <QMessageBox>

namespace zalogar::report {

namespace {
TErrorSink& Sink()
{
    // Created on first use, so it does not depend on the order of static initialisation.
    static TErrorSink sink;
    return sink;
}
} // namespace

TErrorSink SetReportErrorSink(TErrorSink sink)
{
    TErrorSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

void ShowReportError(QWidget* parent, std::exception_ptr error)
{
    const QString text = ExceptionText(error);
    if (Sink()) {
        Sink()(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok, parent);
    box.setDetailedText(ExceptionDetails(error));
    box.exec();
}

} // namespace zalogar::report
