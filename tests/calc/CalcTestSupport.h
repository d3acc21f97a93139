#pragma once

#include "domain/calc/Calculator.h"

#include <ostream>
#include <vector>

namespace zalogar::calc {

inline void PrintTo(const TwoSums& s, std::ostream* os)
{
    *os << "(" << s.Base() << ", " << s.Perc() << ", " << s.Penalty() << ")";
}

} // namespace zalogar::calc

namespace calctest {

using namespace zalogar::calc;

inline Day D(int y, int m, int d)
{
    return DayFromYmd(y, m, d);
}

// 10 000,00 at 7,50 % a month issued on 01.03.2003 (and 0,50 % a day of penalty).
inline ContractTerms StandardLoan()
{
    return ContractTerms{D(2003, 3, 1), 1'000'000, 750, 50};
}

inline Operation Op(int id, Day date, Money sum, Money perc, Money penalty = 0)
{
    return Operation{id, date, sum, perc, penalty};
}

} // namespace calctest
