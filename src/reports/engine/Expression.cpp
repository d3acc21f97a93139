/*
 * Parses the small expression language of report templates and evaluates it against values that a
 * resolver supplies. Parsing splits an expression into terms joined by plus signs and throws on
 * bad syntax, before any value is asked for. Evaluation resolves the terms, adds them up and
 * formats the result for a locale. Texts and conditions share that path: a text strings literals
 * and formatted results together, a condition compares one formatted result with a quoted string.
 */
#include "reports/engine/Expression.h"

#include "data/Values.h"
#include "domain/MoneyText.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace zalogar::report {

namespace {

const QString kMoneyPrefix = QStringLiteral(":<r>");

bool IsIdentifier(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    // Letters of any alphabet pass, Cyrillic included, but a leading digit does not: "A1" is a
    // name, "1A" is not.
    return !s.at(0).isDigit();
}

TTerm ParseTerm(const QString& raw, const QString& whole)
{
    const QString t = raw.trimmed();
    if (t.isEmpty())
        throw TExprSyntaxError(QStringLiteral("пустое слагаемое в выражении \"%1\"").arg(whole));
    TTerm term;
    bool isNumber = false;
    // Numbers are tried before the dot is looked for, otherwise "1.5" would be taken for field 5
    // of source 1. The conversion ignores the locale, so "1,5" is no number and is refused as a
    // name.
    const double n = t.toDouble(&isNumber);
    if (isNumber) {
        term.kind = TTerm::Kind::Number;
        term.number = n;
        return term;
    }
    // The split is at the first dot. In "A.B.C" the name becomes "B.C", which fails the identifier
    // check.
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        term.kind = TTerm::Kind::Field;
        term.source = t.left(dot).trimmed();
        term.name = t.mid(dot + 1).trimmed();
        if (!IsIdentifier(term.source) || !IsIdentifier(term.name))
            throw TExprSyntaxError(QStringLiteral("неверное имя поля \"%1\" в выражении \"%2\"").arg(t, whole));
        return term;
    }
    if (!IsIdentifier(t))
        throw TExprSyntaxError(QStringLiteral("неверное имя \"%1\" в выражении \"%2\"").arg(t, whole));
    term.kind = TTerm::Kind::Name;
    term.name = t;
    return term;
}

bool IsEmpty(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

TExpr ParseExpr(const QString& text)
{
    TExpr e;
    QString body = text.trimmed();
    // The mark counts only at the very start and covers the whole expression: the terms are added
    // first, and the sum is then formatted as money.
    if (body.startsWith(kMoneyPrefix)) {
        e.money = true;
        body = body.mid(kMoneyPrefix.size());
    }
    // Empty pieces are kept by the split, so "A+" or an empty text reaches ParseTerm and throws. A
    // parsed expression thus has at least one term.
    for (const QString& piece : body.split(QLatin1Char('+')))
        e.terms.push_back(ParseTerm(piece, text));
    return e;
}

TTextTemplate ParseTextTemplate(const QString& text)
{
    TTextTemplate t;
    t.source = text;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        const qsizetype close = text.indexOf(QLatin1Char(']'), pos);
        // A closing bracket that comes before the next opening one has no partner. "Sum [A.X] rub"
        // passes and gives the literal "Sum ", the expression A.X and the literal " rub".
        if (close >= 0 && (open < 0 || close < open))
            throw TExprSyntaxError(QStringLiteral("лишняя \"]\" в тексте \"%1\"").arg(text));
        if (open < 0) {
            t.parts.push_back({text.mid(pos), false, {}});
            break;
        }
        if (open > pos)
            t.parts.push_back({text.mid(pos, open - pos), false, {}});
        const qsizetype end = text.indexOf(QLatin1Char(']'), open + 1);
        if (end < 0)
            throw TExprSyntaxError(QStringLiteral("нет закрывающей \"]\" в тексте \"%1\"").arg(text));
        const QString inner = text.mid(open + 1, end - open - 1);
        if (inner.contains(QLatin1Char('[')))
            throw TExprSyntaxError(QStringLiteral("вложенная \"[\" в тексте \"%1\"").arg(text));
        TTextPart part;
        part.isExpr = true;
        part.expr = ParseExpr(inner);
        t.parts.push_back(std::move(part));
        pos = end + 1;
    }
    return t;
}

TCondition ParseCondition(const QString& text)
{
    // The first "=" divides the condition, so the quoted text may itself contain that sign.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        throw TExprSyntaxError(QStringLiteral("в условии \"%1\" нет знака \"=\"").arg(text));
    const QString rhs = text.mid(eq + 1).trimmed();
    // The length test refuses a lone quote mark, which would otherwise pass as both the opening
    // and the closing one.
    if (rhs.size() < 2 || !rhs.startsWith(QLatin1Char('"')) || !rhs.endsWith(QLatin1Char('"')))
        throw TExprSyntaxError(QStringLiteral("в условии \"%1\" справа должен стоять текст в кавычках").arg(text));
    TCondition c;
    c.source = text;
    c.lhs = ParseExpr(text.left(eq));
    c.text = rhs.mid(1, rhs.size() - 2);
    return c;
}

QVariant EvalExpr(const TExpr& expr, TValueResolver& resolver)
{
    auto valueOf = [&resolver](const TTerm& t) -> QVariant {
        switch (t.kind) {
        case TTerm::Kind::Field:
            return resolver.Field(t.source, t.name);
        case TTerm::Kind::Name:
            return resolver.Name(t.name);
        case TTerm::Kind::Number:
            return t.number;
        }
        return {};
    };
    // A single term is returned untouched, so a date or a text keeps its type for formatting; only
    // sums become numbers.
    if (expr.terms.size() == 1)
        return valueOf(expr.terms.front());

    // The sum stays in whole numbers until the first value that is not integral, then moves to
    // double: 2 + 3 + 0.5 carries 5 over and ends at 5.5. Empty values are skipped, and if all are
    // empty the result is invalid, which prints as blank and not as 0.
    bool any = false;
    bool integral = true;
    qint64 isum = 0;
    double dsum = 0;
    for (const TTerm& t : expr.terms) {
        const QVariant v = valueOf(t);
        if (IsEmpty(v))
            continue;
        any = true;
        if (integral && IsIntegral(v)) {
            isum += v.toLongLong();
        } else {
            if (integral) {
                dsum = double(isum);
                integral = false;
            }
            dsum += v.toDouble();
        }
    }
    if (!any)
        return {};
    return integral ? QVariant(isum) : QVariant(dsum);
}

QString FormatValue(const QVariant& value, const QLocale& locale)
{
    if (IsEmpty(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // The check below matters because replacing "yy" inside "yyyy" would double the year:
        // "dd.MM.yy" is widened, "dd.MM.yyyy" is left alone.
        QString fmt = locale.dateFormat(QLocale::ShortFormat);
        // Some locales give a two-digit year; printed reports always carry four.
        if (!fmt.contains(QLatin1String("yyyy")))
            fmt.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        // A timestamp (the change log's) keeps its time of day.
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(fmt + QStringLiteral(" hh:mm:ss"));
        return value.toDate().toString(fmt);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // The option is set on a copy, leaving the caller's locale as it was. 1234.50 prints as
        // 1234.5 without grouping, with the locale's decimal sign.
        QLocale l = locale;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        if (IsIntegral(value))
            return QString::number(value.toLongLong());
        return value.toString();
    }
}

QString FormatMoney(double value, const QLocale& locale)
{
    // Rounding to hundredths is half away from zero and happens before the text is made: 12.346
    // becomes 1235 and prints as 12.35 in the locale's form.
    return TwoDecimals(std::llround(value * 100.0), locale);
}

QString FormatMoney(const QVariant& value, const QLocale& locale)
{
    if (IsEmpty(value))
        return {};
    bool ok = false;
    const double d = value.toDouble(&ok);
    // Text that is no number prints as it stands instead of turning into a zero sum.
    if (!ok)
        return FormatValue(value, locale);
    return FormatMoney(d, locale);
}

QString EvalText(const TTextTemplate& text, TValueResolver& resolver, const QLocale& locale)
{
    QString out;
    for (const TTextPart& p : text.parts) {
        if (!p.isExpr) {
            out += p.literal;
            continue;
        }
        const QVariant v = EvalExpr(p.expr, resolver);
        out += p.expr.money ? FormatMoney(v, locale) : FormatValue(v, locale);
    }
    return out;
}

bool EvalCondition(const TCondition& cond, TValueResolver& resolver, const QLocale& locale)
{
    const QVariant v = EvalExpr(cond.lhs, resolver);
    // The comparison is made on the text as it would be printed, so the money mark and the locale
    // affect the outcome, and a boolean has to be compared with "True" or "False".
    const QString s = cond.lhs.money ? FormatMoney(v, locale) : FormatValue(v, locale);
    return s == cond.text;
}

// Literal numbers need no resolver and are left out. Terms are appended to what the list already
// holds, repeats included.
void CollectTerms(const TExpr& expr, std::vector<TTerm>& out)
{
    for (const TTerm& t : expr.terms)
        if (t.kind != TTerm::Kind::Number)
            out.push_back(t);
}

void CollectTerms(const TTextTemplate& text, std::vector<TTerm>& out)
{
    for (const TTextPart& p : text.parts)
        if (p.isExpr)
            CollectTerms(p.expr, out);
}

} // namespace zalogar::report
