#pragma once
// The fixture database of the period lists (concluded, sums, closed, sold, storage, change log).
// Period under test: 01.03.2003 - 31.03.2003. Sums in currency units; OFF_FLAG in brackets.
//
// First variant:
//   1  "А-1"  05.03, open, 1000,00 [0], place "Сейф 1", no operations.
//   2  "А-2"  10.03, open, 2000,00 [1], no place; 20.03 repays 500,00 (OP 10), 10.04 an
//             increase of 300,00 (OP 11): 1800,00 concluded, 1500,00 at the end of March.
//   3  "А-3"  15.03, closed on 31.03, 800,00 [0]; 31.03 repays 800,00 with 40,00 (OP 12).
//   4  "А-4"  01.02, closed on 20.03, 1000,00 [0]; 01.03 300,00 + 30,00 (OP 13); on 20.03
//             200,00 + 10,00 (OP 14) and 500,00 + 5,00 (OP 15).
//   5  "А-5"  01.02, closed on 25.03, 600,00 [1]; 10.03 repays 100,00 (OP 16), nothing on 25.03.
//   6  "А-6"  01.02, closed on 26.03, 700,00 [0]; 26.03 700,00 + 21,00 (OP 17), then booked
//             later an interest payment of 7,00 dated 15.03 (OP 18).
//   7  "А-7"  01.01, sold on 15.03, 1000,00 [0] at 6 %; 01.02 pays 60,00 interest (OP 19);
//             sold by "Петров" for 1500,00 at 10 % and 12 %.
//   8  "А-8"  01.01, sold on 18.03, 500,00 [1] at 6 %; sold for 800,00 by no agent.
//   9  "А-9"  01.01, closed on 20.03 after a reopening, 400,00 [0]; keeps its old sale row.
//   11 "А-11" 01.02, open, 300,00 [0], place "Сейф 1", note "Проверить".
// Second variant:
//   201 "Ш-201" 03.03, closed on 31.03, 1000,00 [0]; 31.03 repays 1000,00 with 20,00 interest
//               and 5,00 penalty (OP 30).
//   202 "Ш-202" 04.03, open, 500,00 [1], place "Сейф 1".
//   203 "Ш-203" 01.02, sold on 20.03, 400,00 [0]; sold for 600,00 by "Сидоров Пётр".
// Agents: 1 "Петров" (PETROV), 2 "Сидоров Пётр" (SIDOROV), 3 "Сидоров Пётр Иванович" (SIDOROV2).
// Change log (the triggers' own entries are removed): see SeedPeriodListsDb.

#include "TestDatabase.h"

#include <QDate>

namespace zalogar::test {

inline const QDate kMarchStart(2003, 3, 1);
inline const QDate kMarchEnd(2003, 3, 31);

void SeedPeriodListsDb(TDatabase& db);

class TPeriodListsDb
{
public:
    // Made on first use, kept for the whole run.
    static TDatabase& Db();
};

} // namespace zalogar::test
