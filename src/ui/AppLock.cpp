#include "ui/AppLock.h"

#include "ui/LoginDialog.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace zalogar::ui {

namespace {

// While the program is locked no key or click reaches the window (nor its shortcuts): the
// window manager may have shown it all the same. Any such input asks for the password.
class TInputBlocker : public QObject
{
public:
    TInputBlocker(QWidget* window, std::function<void()> ask) : QObject(window), window_(window), ask_(std::move(ask))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !window_ || (w != window_ && !window_->isAncestorOf(w)))
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            event->accept(); // the key goes to the widget, never to a command
            return true;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            QTimer::singleShot(0, this, [this] { ask_(); });
            return true;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> ask_;
};

} // namespace

TAppLock::TAppLock(QWidget* window, std::function<QString()> login, std::function<QString()> password)
    : QObject(window), window_(window), login_(std::move(login)), password_(std::move(password))
{
    window_->installEventFilter(this);
}

void TAppLock::Lock()
{
    if (!window_ || locked_)
        return;
    before_ = window_->windowState() & ~Qt::WindowMinimized;
    locked_ = true;
    // Window managers may restore the window on their own (a task-bar click maps it before the
    // program hears of it): the cover keeps the data out of sight whatever the window's state.
    if (!cover_) {
        cover_ = new QLabel(QStringLiteral("Программа заблокирована"), window_);
        cover_->setObjectName(QStringLiteral("LockCover"));
        cover_->setAlignment(Qt::AlignCenter);
        cover_->setAutoFillBackground(true);
    }
    cover_->setGeometry(window_->rect());
    cover_->show();
    cover_->raise();
    if (!blocker_)
        blocker_ = new TInputBlocker(window_, [this] { AskUnlock(); });
    qApp->installEventFilter(blocker_);
    window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
}

bool TAppLock::TryUnlock(const QString& typed)
{
    bool allowed = false;
    try {
        allowed = typed == password_();
    } catch (...) {
        allowed = false;
    }
    if (!allowed)
        return false;
    locked_ = false;
    if (cover_)
        cover_->hide();
    if (blocker_)
        qApp->removeEventFilter(blocker_);
    if (window_) {
        restoring_ = true;
        window_->setWindowState(before_);
        window_->show();
        window_->raise();
        window_->activateWindow();
        restoring_ = false;
    }
    return true;
}

void TAppLock::AskUnlock()
{
    if (!locked_ || asking_)
        return;
    asking_ = true;
    // Without a parent: the main window is minimised and must not carry the dialog with it.
    TUnlockDialog dialog(login_ ? login_() : QString());
    const bool ok = dialog.exec() == QDialog::Accepted;
    asking_ = false;
    if (!ok || !TryUnlock(dialog.Password())) {
        // A typing error must not look like the program ignoring the user.
        if (ok)
            QMessageBox::warning(nullptr, QApplication::applicationDisplayName(), QStringLiteral("Неверный пароль"));
        if (window_)
            window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
    }
}

bool TAppLock::eventFilter(QObject* watched, QEvent* event)
{
    if (locked_ && watched == window_ && event->type() == QEvent::Resize && cover_)
        cover_->setGeometry(window_->rect());
    if (locked_ && !restoring_ && watched == window_ && event->type() == QEvent::WindowStateChange &&
        !(window_->windowState() & Qt::WindowMinimized)) {
        // A restore or maximise while locked: back to the task bar and ask for the password
        // once the platform has finished its own handling of the event (a request made inside
        // it may be lost).
        window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
        QTimer::singleShot(0, this, [this] {
            if (locked_ && window_ && !(window_->windowState() & Qt::WindowMinimized))
                window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
            AskUnlock();
        });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zalogar::ui
