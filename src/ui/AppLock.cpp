#include "ui/AppLock.h"

#include "ui/ErrorDisplay.h"
#include "ui/LoginDialog.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <utility>

namespace zalogar::ui {

namespace {

// While the program is locked no key or click reaches any of its windows (nor their shortcuts):
// the window manager may have shown one all the same. Any such input asks for the password.
class TInputBlocker : public QObject
{
public:
    TInputBlocker(QObject* parent, std::function<bool(const QWidget*)> blocked, std::function<void()> ask)
        : QObject(parent), blocked_(std::move(blocked)), ask_(std::move(ask))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !blocked_(w))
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
    std::function<bool(const QWidget*)> blocked_;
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
    active_ = QApplication::activeWindow();
    locked_ = true;
    // Window managers may restore the window on their own (a task-bar click maps it before the
    // program hears of it): the cover keeps the data out of sight whatever the window's state.
    Cover(window_);
    HideOthers();
    if (!blocker_)
        blocker_ = new TInputBlocker(
            this, [this](const QWidget* w) { return !Answering(w); }, [this] { AskUnlock(); });
    qApp->installEventFilter(blocker_);
    window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
}

void TAppLock::Cover(QWidget* window)
{
    auto* cover = window->findChild<QLabel*>(QStringLiteral("LockCover"), Qt::FindDirectChildrenOnly);
    if (!cover) {
        cover = new QLabel(QStringLiteral("Программа заблокирована"), window);
        cover->setObjectName(QStringLiteral("LockCover"));
        cover->setAlignment(Qt::AlignCenter);
        cover->setAutoFillBackground(true);
        window->installEventFilter(this);
    }
    cover->setGeometry(window->rect());
    cover->show();
    cover->raise();
    covers_.emplace_back(cover);
}

void TAppLock::HideOthers()
{
    // A reference book or the help stays open beside the main window: minimising the main
    // window leaves them on the screen and usable. Hidden, they leave the screen and the task
    // bar. A modal window cannot be hidden without ending what it asks, so it is only covered,
    // as the hidden ones are too, should anything show them.
    hidden_.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window_ || !w->isVisible())
            continue;
        if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) {
            w->hide(); // a menu or a tip is not worth bringing back
            continue;
        }
        Cover(w);
        if (w->isModal())
            continue;
        hidden_.push_back({w, w->geometry(), w->windowState()});
        w->hide();
    }
}

void TAppLock::ShowOthers()
{
    for (const THidden& h : std::exchange(hidden_, {})) {
        if (!h.window)
            continue;
        h.window->setGeometry(h.geometry);
        h.window->setWindowState(h.state);
        h.window->show();
    }
}

bool TAppLock::Answering(const QWidget* widget) const
{
    return answering_ && widget->window() == answering_;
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
    for (const QPointer<QLabel>& cover : std::exchange(covers_, {}))
        if (cover)
            cover->hide();
    if (blocker_)
        qApp->removeEventFilter(blocker_);
    if (window_) {
        restoring_ = true;
        window_->setWindowState(before_);
        window_->show();
        window_->raise();
        restoring_ = false;
    }
    ShowOthers();
    // The focus back where it was: the main window, unless another window had it.
    QWidget* focus = active_ && active_->isVisible() ? active_.data() : window_.data();
    if (focus) {
        focus->raise();
        focus->activateWindow();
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
    answering_ = &dialog;
    const bool ok = dialog.exec() == QDialog::Accepted;
    answering_ = nullptr;
    if (!ok || !TryUnlock(dialog.Password())) {
        // A typing error must not look like the program ignoring the user.
        if (ok)
            SayWrongPassword();
        if (window_)
            window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
    }
    asking_ = false;
}

void TAppLock::SayWrongPassword()
{
    QMessageBox box(QMessageBox::Warning, ApplicationTitle(), QStringLiteral("Неверный пароль"), QMessageBox::Ok);
    answering_ = &box;
    box.exec();
    answering_ = nullptr;
}

bool TAppLock::eventFilter(QObject* watched, QEvent* event)
{
    if (locked_ && event->type() == QEvent::Resize) {
        for (const QPointer<QLabel>& cover : covers_)
            if (cover && cover->parent() == watched)
                cover->setGeometry(cover->parentWidget()->rect());
    }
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
