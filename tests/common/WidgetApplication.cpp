// Widget tests need one application object for the whole run (offscreen platform), in the
// Russian locale the pawnshop works in. Linked into a test program by zalogar_test(... WIDGETS).
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "zalogar_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Window positions and the like are kept per test process: tests running side by side
        // must not read or remove each other's.
        QString dir = qEnvironmentVariable("ZALOGAR_TEST_TMP");
        if (dir.isEmpty())
            dir = QDir::tempPath() + QStringLiteral("/zalogar-tests");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // A fresh folder (not one named by the process id, which an earlier run may have left).
        QDir().mkpath(dir);
        settings_ = std::make_unique<QTemporaryDir>(dir + QStringLiteral("/settings-XXXXXX"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_->path());
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
        settings_.reset();
    }

private:
    QApplication* app_ = nullptr;
    std::unique_ptr<QTemporaryDir> settings_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

} // namespace
