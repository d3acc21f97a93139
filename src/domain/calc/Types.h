#pragma once
// Plain values the calculation works on: money, days, a contract's terms and its operations.

#include <cstdint>

namespace zalogar::calc {

// Hundredths of the currency unit. 64 bits: a loan left to compound for years
// passes 2^31 hundredths.
using Money = std::int64_t;

// A calendar day as the whole part of a Delphi TDateTime: days since 30.12.1899.
// QDate::toJulianDay() - kJulianDayOfDayZero gives it.
using Day = int;

inline constexpr long long kJulianDayOfDayZero = 2415019;

struct Ymd
{
    int year = 1899;
    int month = 12;
    int day = 30;
    friend bool operator==(const Ymd&, const Ymd&) = default;
};

// Proleptic Gregorian calendar; no range checks beyond what the arithmetic needs.
Day DayFromYmd(int year, int month, int day);
Ymd YmdFromDay(Day day);
inline constexpr Day DayFromJulianDay(long long julianDay)
{
    return static_cast<Day>(julianDay - kJulianDayOfDayZero);
}
inline constexpr long long JulianDayFromDay(Day day)
{
    return day + kJulianDayOfDayZero;
}

// The terms of one contract as stored with its deposit.
struct ContractTerms
{
    Day contractDate = 0; // CONTRACT_DATE
    Money depositSum = 0; // DEPOSIT_SUM, the loan
    int depositPerc = 0;  // DEPOSIT_PERC, hundredths of a percent a month
    int penaltyPerc = 0;  // PENALTY_PERC, hundredths of a percent of the loan a day (second variant)
    friend bool operator==(const ContractTerms&, const ContractTerms&) = default;
};

// One booking against a contract. A negative opSum is an increase of the loan.
struct Operation
{
    int opId = 0;           // OP_ID
    Day opDate = 0;         // OP_DATE
    Money opSum = 0;        // OP_SUM
    Money opPercSum = 0;    // OP_PERC_SUM
    Money opPenaltySum = 0; // OP_PENALTY_SUM (second variant; 0 in the first)
    friend bool operator==(const Operation&, const Operation&) = default;
};

} // namespace zalogar::calc
