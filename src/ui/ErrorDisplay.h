#pragma once
// The one place where an error that no command handled reaches the user: a message box with
// "ClassName: message", after which the program goes on.
//
// Command slots are wrapped with Command(), which catches at the slot itself, so no exception
// ever unwinds through Qt's signal machinery; TApplication::notify catches whatever an event
// handler lets through. Both end in ShowCurrentException().

#include "data/ErrorText.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace zalogar::ui {

// "Залогар": the program's name in captions and message boxes. It is not set as the
// application's display name, which the toolkit would append to every window title.
QString ApplicationTitle();

// The texts of an error (data/ErrorText.h), the same the report windows show.
using zalogar::ExceptionDetails;
using zalogar::ExceptionText;

// Shows the text, with the details behind a "Подробности" button when there are any (or
// hands the text to the installed sink).
void ShowErrorText(const QString& text, const QString& details = {});
// To be called inside a catch block.
void ShowCurrentException();

// Where error texts go instead of a message box (tests install one); returns the previous.
using ErrorSink = std::function<void(const QString&)>;
ErrorSink SetErrorSink(ErrorSink sink);

// True for an error of a connection to the server that broke (the server stopped, the network
// failed, the attachment was shut down).
bool IsConnectionLost(std::exception_ptr error);
// Who takes an error of a lost connection instead of the error box (the main window, which
// offers to connect again); it gets the text and returns true when it took care of the error.
// Returns the previous handler.
using ConnectionLostHandler = std::function<bool(const QString& text)>;
ConnectionLostHandler SetConnectionLostHandler(ConnectionLostHandler handler);

// Wraps a command so that its failure is shown and the program goes on.
template <class F>
auto Command(F f)
{
    return [f = std::move(f)](auto&&...) {
        try {
            f();
        } catch (...) {
            ShowCurrentException();
        }
    };
}

// The program's application object: Russian texts of the toolkit, errors of event handlers
// shown and survived.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace zalogar::ui
