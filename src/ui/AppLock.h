#pragma once
// The application lock: the main window goes to the task bar, and every attempt to bring it
// back asks for the password of the current connection first.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace zalogar::ui {

class TAppLock : public QObject
{
    Q_OBJECT
public:
    // login: the logged-in user shown in the unlock dialog; password: the password held in the
    // connection's parameter list.
    TAppLock(QWidget* window, std::function<QString()> login, std::function<QString()> password);

    void Lock();
    bool Locked() const { return locked_; }

    // The unlock check: true (and the window restored) when typed equals the connection's
    // password in full. A failure inside the check counts as refused.
    bool TryUnlock(const QString& typed);

    // Shows the unlock dialog and runs the check with what was typed.
    void AskUnlock();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QPointer<QLabel> cover_; // over the window's contents while locked
    QPointer<QObject> blocker_; // swallows the window's input while locked
    std::function<QString()> login_;
    std::function<QString()> password_;
    Qt::WindowStates before_ = Qt::WindowNoState;
    bool locked_ = false;
    bool asking_ = false;
    bool restoring_ = false;
};

} // namespace zalogar::ui
