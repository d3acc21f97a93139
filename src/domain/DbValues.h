#pragma once
// Days, dates and sums between the database, the records and the calculation.

#include "domain/calc/Calculator.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace zalogar {

using calc::Money;

// Days of the calculation and the dates of the database. The zero date (30.12.1899) is what a
// date look-up of a missing contract answers.
calc::Day DayOf(const QDate& date);
QDate DateOf(calc::Day day);
QDate ZeroDate();

// The day a record or query value holds: a QDate, a timestamp's day, the day.month.year text
// that Load leaves (with or without its time) or an ISO date; invalid when empty or no date.
QDate DateFromValue(const QVariant& v);
// A sum in hundredths; 0 when empty.
Money MoneyFromValue(const QVariant& v);
// A database sum already divided by 100.00 in the select, back in hundredths.
Money MoneyFromScaled(const QVariant& v);

} // namespace zalogar
