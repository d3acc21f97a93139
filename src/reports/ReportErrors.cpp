#include "reports/ReportErrors.h"

#include "data/Errors.h"

#include <QMessageBox>

namespace zalogar::report {

namespace {
TErrorSink& Sink()
{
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

QString ReportErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Display();
    } catch (const std::exception& e) {
        return QStringLiteral("Exception: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Exception: ");
    }
}

void ShowReportError(QWidget* parent, std::exception_ptr error)
{
    const QString text = ReportErrorText(error);
    if (Sink()) {
        Sink()(text);
        return;
    }
    QMessageBox::critical(parent, QStringLiteral("Ошибка"), text);
}

} // namespace zalogar::report
