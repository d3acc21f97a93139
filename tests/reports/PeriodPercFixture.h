#pragma once
// The fixture database of the interest-received reports: March 2003 (31 days).
//
// First variant (CONTRACTS), all from 01.02.2003 at 10 % a month:
//   301 "А-301" О, 10 000,00, open: interest 100,00 and 50,00 on 05.03, 30,00 on 20.03, 15,00 on
//       31.03; 11,00 on 28.02 and 12,00 on 01.04 lie outside the period.
//   302 "А-302" Н, 2 000,00, open: interest 70,00 on 05.03; on 10.03 a repayment of 500,00
//       without interest.
//   303 "А-303" О, 5 000,00, sold on 15.03 for 6 000,00 at 10 % / 15 %: interest 40,00 on 10.03
//       (before the sale), 25,00 on 15.03 and 10,00 on 20.03 (on and after it).
//   304 "А-304" Н, 1 000,00, sold on 15.03 for 800,00 at 10 % / 15 % (a loss).
//   305 "А-305" О, 3 000,00, sold once (its sale row of 3 500,00 is still there), reopened and
//       closed on 25.03 with interest 50,00.
// Second variant (PENALTY_CONTRACTS), from 01.02.2003 at 10 % a month, penalty 0,50 % a day:
//   401 "Ш-401" О, 2 000,00, sold on 15.03 (its sale row of 2 500,00 is in SALES too): interest
//       20,00 with penalty 5,00 on 12.03, interest 3,00 on 15.03.
//   402 "Ш-402" Н, 1 000,00, open, a client with a long name: penalty only, 7,50 on 18.03.
//   403 "Ш-403" О, 1 000,00, open: a repayment of 100,00 on 19.03, neither interest nor penalty.

#include "TestDatabase.h"

namespace zalogar::test {

void SeedPeriodPercDb(TDatabase& db);

class TPeriodPercDb
{
public:
    // Made on first use, kept for the whole run; tests that write use a database of their own.
    static TDatabase& Db();
};

} // namespace zalogar::test
