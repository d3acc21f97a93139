/*
 * Supplies the month names for the report windows, turns an index picked from them into that
 * month's first and last day, and formats dates for display.
 */
#include "reports/ReportPeriod.h"

#include "data/Errors.h"

namespace zalogar::report {

const QStringList& MonthNames()
{
    static const QStringList names = {
        QStringLiteral("Январь"),   QStringLiteral("Февраль"), QStringLiteral("Март"),   QStringLiteral("Апрель"),
        QStringLiteral("Май"),      QStringLiteral("Июнь"),    QStringLiteral("Июль"),   QStringLiteral("Август"),
        QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь"),
    };
    return names;
}

std::pair<QDate, QDate> MonthPeriod(const QDate& start, int monthIndex)
{
    // A combo box with nothing selected gives -1, which is refused here.
    if (monthIndex < 0 || monthIndex > 11)
        throw EAssertionFailed(QStringLiteral("Неверный номер месяца %1").arg(monthIndex) + Z_INFO("ReportPeriod"));
    // An invalid start has no year to offer, so the current one is used. With start 15.03.2024 and
    // index 1 the result is 01.02.2024 to 29.02.2024, the leap day coming from daysInMonth.
    const int year = start.isValid() ? start.year() : QDate::currentDate().year();
    const QDate first(year, monthIndex + 1, 1);
    return {first, QDate(year, monthIndex + 1, first.daysInMonth())};
}

QString ShortDate(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace zalogar::report
