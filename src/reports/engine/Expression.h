#pragma once
// Expressions of report cells: "[source.FIELD]", "[NAME]", "[:<r>expr]", sums "a+b",
// conditions 'expr = "text"', and literal text around the brackets.

#include <QLocale>
#include <QString>
#include <QVariant>
#include <vector>

namespace zalogar::report {

struct TTerm
{
    enum class Kind { Field, Name, Number };
    Kind kind = Kind::Name;
    QString source; // Field only
    QString name;   // field or aggregate/variable name
    double number = 0;
};

// The inside of one pair of brackets: one or more terms added together.
struct TExpr
{
    std::vector<TTerm> terms;
    bool money = false; // ":<r>" prefix: exactly two decimals
};

struct TTextPart
{
    QString literal; // printed as it stands when isExpr is false
    bool isExpr = false;
    TExpr expr;
};

// One line of a cell's text, parsed once at load.
struct TTextTemplate
{
    std::vector<TTextPart> parts;
    QString source; // the text as written, for messages
};

struct TCondition
{
    TExpr lhs;
    QString text;
    QString source;
};

// Thrown by the parsers; the template loader adds the template's name.
class TExprSyntaxError
{
public:
    explicit TExprSyntaxError(QString m) : message(std::move(m)) {}
    QString message;
};

TExpr ParseExpr(const QString& text); // "a.B + C", optionally ":<r>..."
TTextTemplate ParseTextTemplate(const QString& text);
TCondition ParseCondition(const QString& text); // 'a.B = "Да"'

// Answers the names an expression uses; an invalid QVariant means "not answered" (empty).
class TValueResolver
{
public:
    virtual ~TValueResolver() = default;
    virtual QVariant Field(const QString& source, const QString& field) = 0;
    virtual QVariant Name(const QString& name) = 0;
};

// A single term gives its value unchanged; a sum gives a number, empty terms counting 0,
// and stays empty only when every term is empty.
QVariant EvalExpr(const TExpr& expr, TValueResolver& resolver);
QString EvalText(const TTextTemplate& text, TValueResolver& resolver, const QLocale& locale);
bool EvalCondition(const TCondition& cond, TValueResolver& resolver, const QLocale& locale);

// The printed form of a value: dates in the short date format, integers as digits,
// reals in their shortest decimal form, texts as they are.
QString FormatValue(const QVariant& value, const QLocale& locale);
// Mask "0.00;-0.00": two decimals, no thousands separator, the locale's decimal separator.
QString FormatMoney(double value, const QLocale& locale);
QString FormatMoney(const QVariant& value, const QLocale& locale);

// Every "source.FIELD" and plain name an expression reads.
void CollectTerms(const TExpr& expr, std::vector<TTerm>& out);
void CollectTerms(const TTextTemplate& text, std::vector<TTerm>& out);

} // namespace zalogar::report
