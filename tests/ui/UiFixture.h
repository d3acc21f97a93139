#pragma once
// What the widget tests share: the application object, captured error texts, a driver that
// answers modal dialogs while a window's code waits in exec(), and a program environment with
// its own "db.ini" and settings on a fresh database.

#include "TestDatabase.h"

#include "shell/MainData.h"
#include "ui/ErrorDisplay.h"
#include "ui/FilterPanel.h"
#include "ui/OrderView.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zalogar::test {

QApplication& App();

// The longest a test waits for what the event loop brings (QTest::qWaitFor ends as soon as it
// comes): generous, since a loaded machine may take seconds. The QTRY macros are not used for
// such waits: their time-out ends a gtest test without a failure.
inline constexpr int kEventWaitMs = 30000;

// Error texts shown while the object lives.
class TErrorCapture
{
public:
    TErrorCapture();
    ~TErrorCapture();
    QStringList Texts;
};

// Calls act(widget) whenever a modal widget is active (every 10 ms), until act returns true.
class TModalDriver
{
public:
    explicit TModalDriver(std::function<bool(QWidget*)> act);
    ~TModalDriver();

private:
    std::function<bool(QWidget*)> act_;
    QTimer timer_;
};

// Answers the login dialog: each attempt in turn, then "Отмена".
class TLoginDriver
{
public:
    using Attempts = std::vector<std::pair<QString, QString>>;
    explicit TLoginDriver(Attempts attempts);
    int Used() const { return used_; }

private:
    Attempts attempts_;
    int used_ = 0;
    TModalDriver driver_;
};

// A program run: db.ini naming the test database, settings of its own, the data module.
class TProgram
{
public:
    explicit TProgram(TTestDatabase& db, int active = 1);
    ~TProgram();

    // Builds the main window, answering its login with the attempts.
    TLoginDriver::Attempts LastAttempts;
    std::unique_ptr<ui::TViewContractsForm> Start(TLoginDriver::Attempts attempts);
    // Start + show (the lists are built when the window is first shown).
    std::unique_ptr<ui::TViewContractsForm> StartShown(const QString& login, const QString& password);

    TMainDataMod& Data() { return *data_; }
    const QString& AppDir() const { return appDir_; }
    TErrorCapture Errors;

private:
    QTemporaryDir dir_;
    QString appDir_;
    std::unique_ptr<TMainDataMod> data_;
};

} // namespace zalogar::test
