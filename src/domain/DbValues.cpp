#include "domain/DbValues.h"

#include "data/DBRecord.h"

#include <QLocale>

#include <cmath>

namespace zalogar {

calc::Day DayOf(const QDate& date)
{
    if (!date.isValid())
        return 0;
    return calc::DayFromJulianDay(date.toJulianDay());
}

QDate DateOf(calc::Day day)
{
    return QDate::fromJulianDay(calc::JulianDayFromDay(day));
}

QDate ZeroDate()
{
    return DateOf(0);
}

QString PlainDecimal(Money hundredths)
{
    const bool negative = hundredths < 0;
    // Unsigned, so that the smallest 64-bit value has a magnitude too.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(hundredths) : static_cast<unsigned long long>(hundredths);
    QString text = QString::number(magnitude / 100);
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    if (cents != 0) {
        text += QLocale().decimalPoint();
        if (cents % 10 == 0)
            text += QString::number(cents / 10);
        else
            text += QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    }
    return negative ? QLatin1Char('-') + text : text;
}

QDate DateFromValue(const QVariant& v)
{
    if (TDBRecord::IsEmpty(v))
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(s.left(10), Qt::ISODate);
    return d;
}

Money MoneyFromValue(const QVariant& v)
{
    return TDBRecord::IsEmpty(v) ? 0 : v.toLongLong();
}

Money MoneyFromScaled(const QVariant& v)
{
    if (TDBRecord::IsEmpty(v))
        return 0;
    return static_cast<Money>(std::llround(v.toDouble() * 100.0));
}

} // namespace zalogar
