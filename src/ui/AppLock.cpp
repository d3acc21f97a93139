#include "ui/AppLock.h"

#include "ui/LoginDialog.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

namespace zalogar::ui {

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
    if (locked_ && !restoring_ && watched == window_ && event->type() == QEvent::WindowStateChange &&
        !(window_->windowState() & Qt::WindowMinimized)) {
        // A restore or maximise while locked: back to the task bar and ask for the password
        // once the platform has finished its own handling of the event.
        window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
        QTimer::singleShot(0, this, [this] { AskUnlock(); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zalogar::ui
