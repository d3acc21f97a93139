/*
 * Types into or sets a numeric edit field, then checks the hundredths it holds and the text it
 * shows. Each test builds its own field under a Russian default locale, which the fixture sets
 * beforehand and replaces with the C locale afterwards. Keystroke tests read the value back;
 * display tests set it and read the text.
 */
#include "ui/widgets/NumberEdit.h"

#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

using zalogar::ui::TNumberEdit;

namespace {

class NumberEditTest : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

struct TypedCase
{
    const char* typed;
    long long value;
};

TEST_F(NumberEditTest, TypingAcceptsDigitsOneSeparatorMinusAndTwoDecimals)
{
    // Refused keys are dropped one by one and the rest still count: "2-00" loses its minus and
    // becomes 200, held as 20000. The last value is one above the signed 32-bit maximum, so typing
    // is not capped there.
    const TypedCase cases[] = {
        {"1250,5", 125050}, {"1250.55", 125055},
        {"12,345", 1234}, // a third decimal is refused
        {"-200", -20000},   {"2-00", 20000},
        {"1,2,3", 123}, // one separator, minus in front only
        {"abc7", 700},      {"", 0},
        {"0,00", 0},        {"21474836,48", 2147483648LL},
    };
    for (const TypedCase& c : cases) {
        TNumberEdit edit(TNumberEdit::TKind::Money);
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.Value(), c.value) << c.typed;
    }
}

TEST_F(NumberEditTest, ShowsTheDisplayFormAndNothingForZero)
{
    TNumberEdit money(TNumberEdit::TKind::Money);
    money.SetValue(123456789);
    EXPECT_EQ(money.text(), QStringLiteral("1\u00a0234\u00a0567,89у.е.")) << money.text().toStdString();
    money.SetValue(-5);
    EXPECT_EQ(money.text(), QStringLiteral("-0,05у.е."));
    money.SetValue(0);
    EXPECT_EQ(money.text(), QString());

    TNumberEdit rate(TNumberEdit::TKind::Rate);
    rate.SetValue(750);
    EXPECT_EQ(rate.text(), QStringLiteral("7,50"));
}

TEST_F(NumberEditTest, TypingIntoAShownValueEditsItsPlainForm)
{
    TNumberEdit edit(TNumberEdit::TKind::Money);
    edit.SetValue(100000);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Value(), 10000); // "1000" lost its last digit
    QTest::keyClicks(&edit, QStringLiteral("5"));
    EXPECT_EQ(edit.Value(), 100500); // "1005"
}

TEST_F(NumberEditTest, FitsColumnAtTheIntegerLimit)
{
    TNumberEdit edit(TNumberEdit::TKind::Money);
    edit.SetValue(TNumberEdit::kColumnMax);
    EXPECT_TRUE(edit.FitsColumn());
    edit.SetValue(TNumberEdit::kColumnMax + 1);
    EXPECT_FALSE(edit.FitsColumn());
    // The lower bound mirrors the upper one. SetValue takes a value past either end, and it is
    // FitsColumn that reports it.
    edit.SetValue(-TNumberEdit::kColumnMax - 1);
    EXPECT_FALSE(edit.FitsColumn());
}

} // namespace
