/*
 * Checks how bracketed report expressions are parsed, evaluated and printed. Text goes through
 * ParseTextTemplate or ParseCondition into a parsed form, and EvalText or EvalCondition then asks
 * a resolver for the values; here the resolver is a plain map filled by Values(). Printed numbers
 * depend on the locale, so it is passed in explicitly and the results do not vary with the
 * machine's settings.
 */
#include "Fixtures.h"

#include "reports/engine/Expression.h"

#include <QDate>

using namespace zalogar::report;
using zalogar::report::test::Russian;

namespace {

class TMapResolver : public TValueResolver
{
public:
    QHash<QString, QVariant> values; // "src.FIELD" or "NAME"
    // A key that is not in the map yields an invalid QVariant, so an unknown name looks the same
    // as ds.EMPTY, which is stored as one.
    QVariant Field(const QString& s, const QString& f) override { return values.value(s + '.' + f); }
    QVariant Name(const QString& n) override { return values.value(n); }
};

TMapResolver Values()
{
    TMapResolver r;
    r.values = {
        {"ds.INT", 42},
        {"ds.NEG", -5.0},
        {"ds.BIG", 1234.5},
        {"ds.RATE", 10.5},
        {"ds.WHOLE", 1500.0},
        {"ds.TEXT", QStringLiteral("Кольцо золотое")},
        {"ds.DATE", QDate(2003, 3, 1)},
        {"ds.FLAG", QStringLiteral("Да")},
        {"ds.EMPTY", QVariant()},
        {"VAR", 0.25},
        {"COUNT", 3},
    };
    return r;
}

struct TCase
{
    // Both strings are UTF-8 literals that live as long as the program, so the raw pointers stay
    // valid in the stored parameters.
    const char* text;
    const char* expected;
};

class ExpressionForms : public ::testing::TestWithParam<TCase>
{
};

TEST_P(ExpressionForms, PrintsInTheRussianLocale)
{
    TMapResolver r = Values();
    const TCase c = GetParam();
    EXPECT_EQ(EvalText(ParseTextTemplate(QString::fromUtf8(c.text)), r, Russian()), QString::fromUtf8(c.expected))
        << c.text;
}

// The mask covers the whole sum: 1234.5 + -5 prints as 1229,50. An empty term adds nothing beside
// a number (-5,00), but a sum in which no term has a value prints empty text, not 0,00.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionForms,
    ::testing::Values(
        // literal text and fields in their natural form
        TCase{"Итого", "Итого"}, TCase{"", ""}, TCase{"[ds.INT]", "42"}, TCase{"Договор № [ds.INT]", "Договор № 42"},
        TCase{"[ds.TEXT]", "Кольцо золотое"}, TCase{"[ds.DATE]", "01.03.2003"},
        TCase{"Процентная ставка: [ds.RATE]%", "Процентная ставка: 10,5%"}, TCase{"[ds.WHOLE]", "1500"},
        TCase{"[ds.EMPTY]", ""},
        // a variable or aggregate by name; an unanswered name stays empty
        TCase{"[VAR]", "0,25"}, TCase{"[COUNT]", "3"}, TCase{"[UNKNOWN]", ""},
        // the two-decimal mask
        TCase{"[:<r>ds.NEG]", "-5,00"}, TCase{"[:<r>ds.BIG]", "1234,50"}, TCase{"[:<r>ds.WHOLE]", "1500,00"},
        TCase{"[:<r>ds.INT]", "42,00"}, TCase{"[:<r>ds.EMPTY]", ""}, TCase{"[:<r>VAR]", "0,25"},
        // sums with and without blanks, of fields and variables
        TCase{"[:<r>ds.BIG+ds.NEG]", "1229,50"}, TCase{"[:<r>ds.BIG + VAR]", "1234,75"}, TCase{"[ds.INT+COUNT]", "45"},
        TCase{"[:<r>ds.EMPTY + ds.NEG]", "-5,00"}, TCase{"[:<r>ds.EMPTY+UNKNOWN]", ""},
        // several brackets in one line
        TCase{"с [ds.DATE] по [ds.DATE]", "с 01.03.2003 по 01.03.2003"}));

TEST(Expression, MoneyMaskRoundsAndUsesTheLocaleSeparator)
{
    const QLocale c(QLocale::C);
    EXPECT_EQ(FormatMoney(-5.0, Russian()), "-5,00");
    EXPECT_EQ(FormatMoney(1234.5, Russian()), "1234,50");
    EXPECT_EQ(FormatMoney(1234.5, c), "1234.50");
    EXPECT_EQ(FormatMoney(1234567.891, Russian()), "1234567,89"); // no thousands separator
    EXPECT_EQ(FormatMoney(-0.004, Russian()), "0,00");            // no "-0,00"
    // 0.125 is exact in binary, so this is a true tie; it must round away from zero, where
    // round-half-even would give 0,12.
    EXPECT_EQ(FormatMoney(0.125, Russian()), "0,13");
    EXPECT_EQ(FormatMoney(-0.5, Russian()), "-0,50");
}

TEST(Expression, ConditionComparesThePrintedText)
{
    TMapResolver r = Values();
    EXPECT_TRUE(EvalCondition(ParseCondition(QStringLiteral("ds.FLAG = \"Да\"")), r, Russian()));
    EXPECT_TRUE(EvalCondition(ParseCondition(QStringLiteral("ds.FLAG=\"Да\"")), r, Russian()));
    EXPECT_FALSE(EvalCondition(ParseCondition(QStringLiteral("ds.TEXT = \"Да\"")), r, Russian()));
    EXPECT_TRUE(EvalCondition(ParseCondition(QStringLiteral("ds.EMPTY = \"\"")), r, Russian()));
    // The number 10.5 is compared as it prints, so the literal needs the decimal comma of the
    // Russian locale.
    EXPECT_TRUE(EvalCondition(ParseCondition(QStringLiteral("ds.RATE = \"10,5\"")), r, Russian()));
}

TEST(Expression, SyntaxErrors)
{
    // In order: unclosed bracket, stray closing bracket, missing second term, nothing inside, too
    // many dots, nested brackets, mask without a term.
    for (const char* bad : {"[ds.A", "a]b", "[ds.A + ]", "[]", "[a.b.c]", "[[x]]", "[:<r>]"})
        EXPECT_THROW(ParseTextTemplate(QString::fromUtf8(bad)), TExprSyntaxError) << bad;
    // In order: no comparison, unquoted value, unclosed quote, nothing on the left side.
    for (const char* bad : {"ds.A", "ds.A = Да", "ds.A = \"", "= \"x\""})
        EXPECT_THROW(ParseCondition(QString::fromUtf8(bad)), TExprSyntaxError) << bad;
}

TEST(Expression, CollectsTheNamesItReads)
{
    std::vector<TTerm> terms;
    CollectTerms(ParseTextTemplate(QStringLiteral("Итого [:<r>q.A + B] и [q.C]")), terms);
    // Terms arrive in reading order across both brackets, and literal text adds none. A wrong
    // count ends the test here, before the indexing below.
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(terms[0].kind, TTerm::Kind::Field);
    EXPECT_EQ(terms[0].source, "q");
    EXPECT_EQ(terms[0].name, "A");
    EXPECT_EQ(terms[1].kind, TTerm::Kind::Name);
    EXPECT_EQ(terms[1].name, "B");
    EXPECT_EQ(terms[2].name, "C");
}

} // namespace
