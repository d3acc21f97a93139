/*
 * Keeps a value in whole hundredths and shows it as one of two texts: plain while the field is
 * edited, grouped otherwise. Typed text travels through textChanged to TextChanged, Parse and
 * Store; SetValue goes the other way, from value to text. Both paths emit Changed when the value
 * differs from the one held. settingText_ keeps the field's own setText from being read back as
 * typing, and showingDisplay_ tells the focus and key handlers that the plain form has to be put
 * back first.
 */
#include "ui/widgets/NumberEdit.h"

#include "domain/MoneyText.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace zalogar::ui {

namespace {

// Up to 15 integer digits: far beyond any column, still exact in 64 bits.
const QRegularExpression& PlainPattern()
{
    static const QRegularExpression re(QStringLiteral("^-?\\d{0,15}([.,]\\d{0,2})?$"));
    return re;
}

} // namespace

TNumberEdit::TNumberEdit(TKind kind, QWidget* parent) : QLineEdit(parent), kind_(kind)
{
    setValidator(new QRegularExpressionValidator(PlainPattern(), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, &TNumberEdit::TextChanged);
}

bool TNumberEdit::Parse(const QString& text, std::int64_t& hundredths)
{
    QString t = text.trimmed();
    // What the display form adds: digit groups and the suffix.
    t.remove(QStringLiteral("у.е."));
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    if (t.isEmpty() || t == QLatin1String("-")) {
        hundredths = 0;
        return true;
    }
    if (!PlainPattern().match(t).hasMatch())
        return false;
    // The sign is kept apart because units of 0 cannot carry it: "-0,5" gives units 0 and cents
    // 50, so v is 50 and the result -50.
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString units = dot < 0 ? t : t.left(dot);
    QString cents = dot < 0 ? QString() : t.mid(dot + 1);
    while (cents.size() < 2)
        cents += QLatin1Char('0');
    // "1250,5" arrives as units 1250 and cents padded from "5" to "50": 1250 * 100 + 50 = 125050.
    // Without the padding it would read as 1250,05.
    const std::int64_t v = (units.isEmpty() ? 0 : units.toLongLong()) * 100 + cents.toLongLong();
    hundredths = negative ? -v : v;
    return true;
}

QString TNumberEdit::Plain(std::int64_t hundredths)
{
    return hundredths == 0 ? QString() : ShortestDecimal(hundredths);
}

QString TNumberEdit::Display(std::int64_t hundredths) const
{
    if (hundredths == 0)
        return {};
    // The rates carry no currency suffix.
    return kind_ == TKind::Money ? GroupedMoney(hundredths) : GroupedDecimals(hundredths);
}

void TNumberEdit::SetValue(std::int64_t hundredths)
{
    const bool changed = hundredths != value_;
    value_ = hundredths;
    if (hasFocus())
        ShowPlain();
    else
        ShowDisplay();
    if (changed)
        emit Changed();
}

void TNumberEdit::ShowPlain()
{
    settingText_ = true;
    setText(Plain(value_));
    settingText_ = false;
    showingDisplay_ = false;
}

void TNumberEdit::ShowDisplay()
{
    settingText_ = true;
    setText(Display(value_));
    settingText_ = false;
    showingDisplay_ = true;
}

void TNumberEdit::focusInEvent(QFocusEvent* event)
{
    if (showingDisplay_) {
        ShowPlain();
        selectAll();
    }
    QLineEdit::focusInEvent(event);
}

void TNumberEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    ShowDisplay();
}

void TNumberEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys may reach the field before it has been given the focus (shortcuts, tests).
    if (showingDisplay_ && !event->text().isEmpty()) {
        // The plain form comes first, with the cursor at its end, so that the key continues the
        // number instead of landing among digit groups and suffix.
        ShowPlain();
        end(false);
    }
    QLineEdit::keyPressEvent(event);
}

void TNumberEdit::TextChanged(const QString& text)
{
    if (settingText_)
        return;
    showingDisplay_ = false;
    std::int64_t v = 0;
    // A text that does not parse leaves the last good value in place.
    if (Parse(text, v))
        Store(v);
}

void TNumberEdit::Store(std::int64_t hundredths)
{
    if (hundredths == value_)
        return;
    value_ = hundredths;
    emit Changed();
}

} // namespace zalogar::ui
