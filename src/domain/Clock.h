#pragma once
// "Today" for the domain: the debtor cutoff, the overdue days and the debts shown for today all
// ask here, so that a test can fix the day.

#include <QDate>

namespace zalogar {

class TClock
{
public:
    // The fixed day when one is set, else the system's current date.
    static QDate Today();
    // An invalid date returns to the system's date.
    static void SetToday(const QDate& day);
};

// Fixes today for the lifetime of the object (tests).
class TFixedToday
{
public:
    explicit TFixedToday(const QDate& day) { TClock::SetToday(day); }
    ~TFixedToday() { TClock::SetToday(QDate()); }
    TFixedToday(const TFixedToday&) = delete;
    TFixedToday& operator=(const TFixedToday&) = delete;
};

} // namespace zalogar
