#pragma once
// The application lock: the main window goes to the task bar, the program's other windows are
// hidden, and every attempt to bring them back asks for the password of the current connection
// first.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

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
    struct THidden
    {
        QPointer<QWidget> window;
        QRect geometry;
        Qt::WindowStates state;
    };

    void Cover(QWidget* window);
    void HideOthers();
    void ShowOthers();
    // Input reaches only the unlock dialog and what it says while the program is locked.
    bool Answering(const QWidget* widget) const;
    void SayWrongPassword();

    QPointer<QWidget> window_;
    std::vector<QPointer<QLabel>> covers_; // over the contents of the windows left shown
    std::vector<THidden> hidden_;          // the other windows that were open, in the order shown
    QPointer<QWidget> active_;             // the window that had the focus
    QPointer<QWidget> answering_;          // the unlock dialog or its answer, while shown
    QPointer<QObject> blocker_;            // swallows every other window's input while locked
    std::function<QString()> login_;
    std::function<QString()> password_;
    Qt::WindowStates before_ = Qt::WindowNoState;
    bool locked_ = false;
    bool asking_ = false;
    bool restoring_ = false;
};

} // namespace zalogar::ui
