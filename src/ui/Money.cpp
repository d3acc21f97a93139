/*
 * Turns signed hundredths into text: Split separates sign, units and cents, and both formatters
 * join them again.
 */
#include "ui/Money.h"

#include <QLocale>

namespace zalogar::ui {

namespace {

// Units and cents of |hundredths| without overflow at the most negative value.
void Split(std::int64_t hundredths, bool& negative, std::uint64_t& units, unsigned& cents)
{
    negative = hundredths < 0;
    // Unsigned subtraction wraps, so even the minimum works: its magnitude 9223372036854775808
    // gives 92233720368547758 units and 8 cents.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(hundredths) : std::uint64_t(hundredths);
    units = magnitude / 100;
    cents = unsigned(magnitude % 100);
}

QString Cents(unsigned cents)
{
    // Padding turns 5 into "05".
    return QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FormatMoney(std::int64_t hundredths)
{
    bool negative;
    std::uint64_t units;
    unsigned cents;
    Split(hundredths, negative, units, cents);
    const QLocale locale;
    QString s = locale.toString(qulonglong(units));
    s += locale.decimalPoint() + Cents(cents) + QStringLiteral("у.е.");
    // The sign is added last because zero units cannot carry it: -5 is 0 units, 5 cents.
    return negative ? locale.negativeSign() + s : s;
}

QString FormatFigure(std::int64_t hundredths)
{
    bool negative;
    std::uint64_t units;
    unsigned cents;
    Split(hundredths, negative, units, cents);
    const QLocale locale;
    QString s = QString::number(units) + locale.decimalPoint() + Cents(cents);
    return negative ? locale.negativeSign() + s : s;
}

} // namespace zalogar::ui
