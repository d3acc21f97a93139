// Windows, layout and text measuring need the application object; every figure is checked in
// the Russian locale the pawnshop works in.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

class TApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "reports_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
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
