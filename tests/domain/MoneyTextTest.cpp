/*
 * Checks the texts made from sums in hundredths: one table of values goes through four formatting
 * functions, then the limits of the 64-bit range and a second locale are tried. Without a locale
 * argument the functions follow the default QLocale, so the tests change that global setting and
 * put the former one back.
 */
#include "domain/MoneyText.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <climits>

using zalogar::GroupedDecimals;
using zalogar::GroupedMoney;
using zalogar::ShortestDecimal;
using zalogar::TwoDecimals;

namespace {

class RussianLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QLocale() copies the current default, so it must be taken before the next line replaces
        // it.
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
    const char* money;    // grid form, group separator written as '_'
    const char* figure;   // debt panel form
    const char* shortest; // edit fields, lists and the interest grid
};

// The row for -5 guards the sign: -5 / 100 is 0 in integer arithmetic, which carries no minus, yet
// the text must read -0,05.
const Case cases[] = {
    {0, "0,00у.е.", "0,00", "0"},
    {5, "0,05у.е.", "0,05", "0,05"},
    {-5, "-0,05у.е.", "-0,05", "-0,05"},
    {50, "0,50у.е.", "0,50", "0,5"},
    {1250, "12,50у.е.", "12,50", "12,5"},
    {80000, "800,00у.е.", "800,00", "800"},
    {125050, "1_250,50у.е.", "1250,50", "1250,5"},
    {-125050, "-1_250,50у.е.", "-1250,50", "-1250,5"},
    {-125001, "-1_250,01у.е.", "-1250,01", "-1250,01"},
    {100000000, "1_000_000,00у.е.", "1000000,00", "1000000"},
    // Beyond 32 bits: a loan compounding for years.
    {300000000000LL, "3_000_000_000,00у.е.", "3000000000,00", "3000000000"},
};

} // namespace

TEST_F(RussianLocale, MoneyAndFigureForms)
{
    const QString group = QLocale().groupSeparator();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hundredths);
        // The separator comes from the locale, so the table need not fix which space character
        // Russian uses.
        const QString money = QString::fromUtf8(c.money).replace(QLatin1Char('_'), group);
        EXPECT_EQ(GroupedMoney(c.hundredths), money);
        EXPECT_EQ(TwoDecimals(c.hundredths), QString::fromUtf8(c.figure));
        // The rate form is the money form without its suffix.
        EXPECT_EQ(GroupedDecimals(c.hundredths), money.chopped(4));
        EXPECT_EQ(ShortestDecimal(c.hundredths), QString::fromUtf8(c.shortest));
    }
}

TEST_F(RussianLocale, ExtremeValuesDoNotOverflow)
{
    // LLONG_MIN has no positive counterpart in 64 bits, so simply negating it would overflow. Its
    // last two digits become the fraction.
    EXPECT_EQ(TwoDecimals(LLONG_MIN), QStringLiteral("-92233720368547758,08"));
    EXPECT_EQ(TwoDecimals(LLONG_MAX), QStringLiteral("92233720368547758,07"));
    EXPECT_EQ(ShortestDecimal(LLONG_MIN), QStringLiteral("-92233720368547758,08"));
    EXPECT_EQ(GroupedMoney(LLONG_MIN).remove(QLocale().groupSeparator()), QStringLiteral("-92233720368547758,08у.е."));
}

TEST(MoneyFormat, FollowsTheProgramLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TwoDecimals(125050), QStringLiteral("1250.50"));
    EXPECT_EQ(GroupedMoney(125050), QStringLiteral("1,250.50у.е."));
    EXPECT_EQ(GroupedDecimals(125050), QStringLiteral("1,250.50"));
    EXPECT_EQ(ShortestDecimal(125050), QStringLiteral("1250.5"));
    // A locale handed over wins over the program's.
    EXPECT_EQ(TwoDecimals(125050, QLocale(QLocale::Russian, QLocale::Russia)), QStringLiteral("1250,50"));
    // Reached even after a failed check, since EXPECT_EQ does not leave the test.
    QLocale::setDefault(saved);
}
