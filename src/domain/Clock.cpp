/*
 * Keeps one optional day that replaces the system date while it is valid.
 */
#include "domain/Clock.h"

namespace zalogar {

namespace {
QDate fixedToday;
}

QDate TClock::Today()
{
    return fixedToday.isValid() ? fixedToday : QDate::currentDate();
}

void TClock::SetToday(const QDate& day)
{
    fixedToday = day;
}

} // namespace zalogar
