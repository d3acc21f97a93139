/*
 * Checks how amounts held as whole hundredths are written, both with group separators and currency
 * for the grid and as bare figures. A table is run under a Russian default locale that the fixture
 * sets and puts back, and a separate test switches to US English to show that the separators
 * follow the default.
 */
#include "ui/Money.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <climits>

using zalogar::ui::FormatFigure;
using zalogar::ui::FormatMoney;

namespace {

class RussianLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

struct Case
{
    long long hundredths;
    const char* money;  // grid form, group separator written as '_'
    const char* figure; // debt panel form
};

const Case cases[] = {
    {0, "0,00у.е.", "0,00"},
    {5, "0,05у.е.", "0,05"},
    {-5, "-0,05у.е.", "-0,05"},
    {125050, "1_250,50у.е.", "1250,50"},
    {-125050, "-1_250,50у.е.", "-1250,50"},
    {100000000, "1_000_000,00у.е.", "1000000,00"},
    // Beyond 32 bits: a loan compounding for years.
    {300000000000LL, "3_000_000_000,00у.е.", "3000000000,00"},
};

} // namespace

TEST_F(RussianLocale, MoneyAndFigureForms)
{
    // The separator is taken from the locale, as it may be a kind of space that is hard to tell
    // apart in source text.
    const QString group = QLocale().groupSeparator();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hundredths);
        EXPECT_EQ(FormatMoney(c.hundredths), QString::fromUtf8(c.money).replace(QLatin1Char('_'), group));
        EXPECT_EQ(FormatFigure(c.hundredths), QString::fromUtf8(c.figure));
    }
}

TEST_F(RussianLocale, ExtremeValuesDoNotOverflow)
{
    // LLONG_MIN has no positive counterpart in 64 bits, so simply negating it would overflow.
    EXPECT_EQ(FormatFigure(LLONG_MIN), QStringLiteral("-92233720368547758,08"));
    EXPECT_EQ(FormatFigure(LLONG_MAX), QStringLiteral("92233720368547758,07"));
}

TEST(MoneyFormat, FollowsTheProgramLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatFigure(125050), QStringLiteral("1250.50"));
    EXPECT_EQ(FormatMoney(125050), QStringLiteral("1,250.50у.е."));
    QLocale::setDefault(saved);
}
