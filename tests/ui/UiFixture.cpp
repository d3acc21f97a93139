/*
 * Sets up one application object for the test process and runs the program's main window against a
 * test database. Login happens inside the window's constructor, so Start first creates a driver
 * whose timer fires in the dialog's own event loop and types the attempts. Error texts go to a
 * list through a sink that lives as long as the capture object.
 */
#include "UiFixture.h"

#include "data/Database.h"
#include "ui/LoginDialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

namespace zalogar::test {

QApplication& App()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("ZalogarTests"));
        QCoreApplication::setApplicationName(QStringLiteral("zalogar2-ui-tests"));
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // Settings of this process alone: test processes run side by side, and one remembering
        // its login must not change what another's login dialog offers.
        static QTemporaryDir settings(TestTempDir() + QStringLiteral("/settings-XXXXXX"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        TDatabase::PrepareEmbeddedEngine();
        return a;
    }();
    return *app;
}

TErrorCapture::TErrorCapture()
{
    ui::SetErrorSink([this](const QString& text) { Texts << text; });
}

TErrorCapture::~TErrorCapture()
{
    // The sink holds a pointer to this object and must not outlive it. It is cleared rather than
    // set back to an earlier one, so captures cannot be nested.
    ui::SetErrorSink({});
}

TModalDriver::TModalDriver(std::function<bool(QWidget*)> act) : act_(std::move(act))
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && act_(modal))
            timer_.stop();
    });
    timer_.start();
}

TModalDriver::~TModalDriver()
{
    timer_.stop();
}

TLoginDriver::TLoginDriver(Attempts attempts)
    : attempts_(std::move(attempts)), driver_([this](QWidget* w) {
          auto* login = qobject_cast<ui::TLoginDialog*>(w);
          if (!login)
              return false;
          if (used_ >= int(attempts_.size())) {
              login->reject();
              return false;
          }
          const auto& [user, password] = attempts_[size_t(used_)];
          // Counted before the click, since the click may run events and bring the timer back
          // here.
          ++used_;
          login->UserNameEdit()->setText(user);
          login->PasswordEdit()->setText(password);
          login->OkButton()->click();
          return false;
      })
{
}

TProgram::TProgram(TTestDatabase& db, int active)
{
    App();
    appDir_ = dir_.path();
    QFile ini(QDir(appDir_).filePath(QStringLiteral("db.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[VER]\nACTIVE=%1\n[DB]\nPATH=%2\n[DB2]\nPATH=%2\n").arg(active).arg(db.Name()).toUtf8());
    ini.close();
    data_ = std::make_unique<TMainDataMod>(appDir_);
}

TProgram::~TProgram() = default;

std::unique_ptr<ui::TViewContractsForm> TProgram::Start(TLoginDriver::Attempts attempts)
{
    TLoginDriver driver(std::move(attempts));
    auto w = std::make_unique<ui::TViewContractsForm>(*data_);
    w->SetTerminateHandler([] {});
    return w;
}

std::unique_ptr<ui::TViewContractsForm> TProgram::StartShown(const QString& login, const QString& password)
{
    auto w = Start({{login, password}});
    // A refused window is returned unshown, so callers must check LoginAccepted() themselves.
    if (w->LoginAccepted())
        w->show();
    return w;
}

} // namespace zalogar::test
