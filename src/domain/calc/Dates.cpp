/*
 * Converts between calendar dates and day numbers counted from 30.12.1899, so 01.01.1970 is day
 * 25569. Both directions work in 400-year eras of 146097 days.
 */
#include "domain/calc/Types.h"

namespace zalogar::calc {

namespace {

// Days from 01.01.1970 to 30.12.1899.
constexpr long long kUnixDayOfDayZero = -25569;

// Howard Hinnant's days_from_civil / civil_from_days, valid far beyond any contract.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives era -1, where plain division would give 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

Day DayFromYmd(int year, int month, int day)
{
    return static_cast<Day>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                            kUnixDayOfDayZero);
}

Ymd YmdFromDay(Day dayNumber)
{
    // Moves the origin to 1 March of year 0, where an era begins.
    long long z = static_cast<long long>(dayNumber) + kUnixDayOfDayZero + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Ymd{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

} // namespace zalogar::calc
