/*
 * Turns signed hundredths into text by integer division: Split separates sign, whole units and
 * cents, and each form joins them again with its own padding, grouping and minus sign.
 */
#include "domain/MoneyText.h"

#include <cstdint>

namespace zalogar {

namespace {

struct TParts
{
    // Kept apart from units: -5 has 0 whole units, which could not carry the minus.
    bool negative;
    std::uint64_t units;
    unsigned cents;
};

// Unsigned, so that the smallest 64-bit value has a magnitude too.
TParts Split(calc::Money hundredths)
{
    const bool negative = hundredths < 0;
    // Unsigned subtraction from zero yields the magnitude without negating the signed value: -1250
    // gives 1250, then 12 units and 50 cents.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(hundredths) : std::uint64_t(hundredths);
    return {negative, magnitude / 100, unsigned(magnitude % 100)};
}

QString Cents(unsigned cents)
{
    return QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ShortestDecimal(calc::Money hundredths, const QLocale& locale)
{
    const TParts p = Split(hundredths);
    QString s = QString::number(p.units);
    // 50 cents become "5", but 5 cents stay "05": without that zero 12,05 would read as 12,5.
    if (p.cents != 0)
        s += locale.decimalPoint() + (p.cents % 10 == 0 ? QString::number(p.cents / 10) : Cents(p.cents));
    return p.negative ? QLatin1Char('-') + s : s;
}

QString TwoDecimals(calc::Money hundredths, const QLocale& locale)
{
    const TParts p = Split(hundredths);
    const QString s = QString::number(p.units) + locale.decimalPoint() + Cents(p.cents);
    return p.negative ? QLatin1Char('-') + s : s;
}

QString GroupedDecimals(calc::Money hundredths, const QLocale& locale)
{
    const TParts p = Split(hundredths);
    const QString s = locale.toString(qulonglong(p.units)) + locale.decimalPoint() + Cents(p.cents);
    return p.negative ? locale.negativeSign() + s : s;
}

QString GroupedMoney(calc::Money hundredths, const QLocale& locale)
{
    return GroupedDecimals(hundredths, locale) + QStringLiteral("у.е.");
}

} // namespace zalogar
