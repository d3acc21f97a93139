#pragma once
// The month picker of the report windows: a month chosen from the list covers that whole
// month of the year the start date field currently shows.

#include <QDate>
#include <QStringList>
#include <utility>

namespace zalogar::report {

// "Январь" … "Декабрь", in calendar order.
const QStringList& MonthNames();

// First and last day of month monthIndex + 1 (0 = January) in the year of start.
// The end field's year plays no part.
std::pair<QDate, QDate> MonthPeriod(const QDate& start, int monthIndex);

// The date as the report windows show it (dd.mm.yyyy).
QString ShortDate(const QDate& date);

} // namespace zalogar::report
