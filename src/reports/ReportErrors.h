#pragma once
// How a report window's command shows a failure: the program's text of it (data/ErrorText.h)
// in a message box, after which the window stays open. The program may route the texts to its
// own error display.

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace zalogar::report {

using TErrorSink = std::function<void(const QString& text)>;
// Replaces where the texts go (empty: message boxes); returns the previous sink.
TErrorSink SetReportErrorSink(TErrorSink sink);

void ShowReportError(QWidget* parent, std::exception_ptr error);

// A slot that runs f and shows its failure instead of letting it unwind through Qt.
template <class F>
auto ReportCommand(QWidget* parent, F f)
{
    return [parent, f = std::move(f)](auto&&...) {
        try {
            f();
        } catch (...) {
            ShowReportError(parent, std::current_exception());
        }
    };
}

} // namespace zalogar::report
