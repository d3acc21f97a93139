/*
 * Turns a caught exception into something the user sees, then lets the program continue.
 * ShowCurrentException() first offers a broken connection to the installed handler; what is not
 * taken goes to ShowErrorText(), which calls the sink or opens a modal box. Sink and handler are
 * shared by the whole process, held in function-local statics and swapped by the two Set
 * functions.
 */
#include "ui/ErrorDisplay.h"

#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace zalogar::ui {

namespace {

// Returns a reference, so SetErrorSink() replaces the same object ShowErrorText() calls. It starts
// empty, which means message boxes.
ErrorSink& Sink()
{
    static ErrorSink sink;
    return sink;
}

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("Залогар");
}

namespace {

// An error box whose details (the server's text) open under a "Подробности" button.
void ShowErrorBox(QWidget* parent, const QString& text, const QString& details)
{
    // The box lives on the stack and owns its child widgets; the lambda below may refer to it
    // because exec() returns only after the box is closed.
    QDialog box(parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setWindowTitle(ApplicationTitle());
    auto* icon = new QLabel(&box);
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, &box).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    auto* message = new QLabel(text, &box);
    message->setObjectName(QStringLiteral("ErrorText"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setMinimumWidth(360);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(message, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);

    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(top);
    if (!details.isEmpty()) {
        auto* more = new QToolButton(&box);
        more->setObjectName(QStringLiteral("DetailsButton"));
        more->setText(QStringLiteral("Подробности"));
        more->setCheckable(true);
        more->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        more->setArrowType(Qt::RightArrow);
        more->setAutoRaise(true);
        auto* detailsText = new QPlainTextEdit(details, &box);
        detailsText->setObjectName(QStringLiteral("DetailsText"));
        detailsText->setReadOnly(true);
        detailsText->setVisible(false);
        detailsText->setMinimumHeight(100);
        QObject::connect(more, &QToolButton::toggled, &box, [&box, more, detailsText](bool on) {
            more->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
            detailsText->setVisible(on);
            box.adjustSize();
        });
        layout->addWidget(more, 0, Qt::AlignLeft);
        layout->addWidget(detailsText);
    }
    layout->addWidget(buttons);
    box.exec();
}

} // namespace

void ShowErrorText(const QString& text, const QString& details)
{
    // A sink gets the text only: the details are dropped and no window opens.
    if (Sink()) {
        Sink()(text);
        return;
    }
    // An open modal dialog is preferred as the parent, so the error box stands above it; with no
    // active window the parent stays null.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    if (details.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, parent);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
        box.exec();
        return;
    }
    ShowErrorBox(parent, text, details);
}

namespace {

ConnectionLostHandler& LostHandler()
{
    static ConnectionLostHandler handler;
    return handler;
}

} // namespace

bool IsConnectionLost(std::exception_ptr error)
{
    // Rethrowing gives access to the type behind the exception_ptr, which must not be null.
    // Anything but an EDatabaseError counts as no lost connection.
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError& e) {
        return TFirebirdDialect::IsConnectionLost(e);
    } catch (...) {
        return false;
    }
}

void ShowCurrentException()
{
    const std::exception_ptr error = std::current_exception();
    // The order matters: the handler is called only when one is set and the error is a lost
    // connection, and if it returns false the error is still shown.
    if (LostHandler() && IsConnectionLost(error) && LostHandler()(ExceptionText(error)))
        return;
    ShowErrorText(ExceptionText(error), ExceptionDetails(error));
}

ErrorSink SetErrorSink(ErrorSink sink)
{
    // The previous sink goes back to the caller, who can install it again later; an empty one
    // brings the boxes back.
    return std::exchange(Sink(), std::move(sink));
}

ConnectionLostHandler SetConnectionLostHandler(ConnectionLostHandler handler)
{
    return std::exchange(LostHandler(), std::move(handler));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The toolkit's own texts (file dialogs, context menus, standard buttons) in Russian too.
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Nested event loops deliver through here too, so an exception raised inside a modal dialog
    // stops at the innermost call and the dialog's loop goes on. Returning false reports the event
    // as not handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

} // namespace zalogar::ui
