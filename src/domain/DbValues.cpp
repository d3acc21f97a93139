#include "domain/DbValues.h"

#include "data/DBRecord.h"
#include "domain/MoneyText.h"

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
    return ShortestDecimal(hundredths);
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
