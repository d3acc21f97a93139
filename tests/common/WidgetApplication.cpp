// Widget tests need one application object for the whole run (offscreen platform), in the
// Russian locale the pawnshop works in. Linked into a test program by zalogar_test(... WIDGETS).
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
        static char name[] = "zalogar_tests";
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
