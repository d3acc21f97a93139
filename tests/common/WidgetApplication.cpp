// Widget tests need one application object for the whole run (offscreen platform), in the
// Russian locale the pawnshop works in. Linked into a test program by zalogar_test(... WIDGETS).
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <gtest/gtest.h>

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
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir + QStringLiteral("/settings-") + QString::number(QCoreApplication::applicationPid()));
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

} // namespace
