// Linked beside the program's own main(): answers the login dialog with ZALOGAR_TEST_LOGIN and
// ZALOGAR_TEST_PASSWORD (none: the dialog is left open), triggers the window's action named by
// ZALOGAR_TEST_ACTION once the window is up, and tells on its standard output how far the
// program has got: "login", "shown", "modal".

#include "ui/LoginDialog.h"
#include "ui/OrderView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void Say(const char* stage)
{
    std::printf("%s\n", stage);
    std::fflush(stdout);
}

zalogar::ui::TViewContractsForm* ShownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<zalogar::ui::TViewContractsForm*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

void Watch()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        static int stage = 0;
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* login = qobject_cast<zalogar::ui::TLoginDialog*>(modal)) {
            if (stage == 0) {
                Say("login");
                stage = 1;
            }
            const QString user = qEnvironmentVariable("ZALOGAR_TEST_LOGIN");
            if (!user.isEmpty() && login->isVisible()) {
                login->UserNameEdit()->setText(user);
                login->PasswordEdit()->setText(qEnvironmentVariable("ZALOGAR_TEST_PASSWORD"));
                login->OkButton()->click();
            }
            return;
        }
        if (stage < 2) {
            zalogar::ui::TViewContractsForm* window = ShownWindow();
            if (!window)
                return;
            Say("shown");
            stage = 2;
            const QString action = qEnvironmentVariable("ZALOGAR_TEST_ACTION");
            if (auto* a = action.isEmpty() ? nullptr : window->findChild<QAction*>(action)) {
                stage = 3;
                QTimer::singleShot(0, a, &QAction::trigger);
            }
            return;
        }
        if (stage == 3 && modal) {
            Say("modal");
            stage = 4;
        }
    });
    timer->start(20);
}

// Runs from the application's constructor; the watch starts with the first event loop (the
// login dialog's).
void Prepare()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &Watch, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Prepare)
