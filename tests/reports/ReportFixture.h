#pragma once
// One fixture database for the report tests and the golden-file comparison.
//
// Contracts (first variant unless said):
//   101 "А-101"  01.03.2003, 10 000,00 at 7,50 %, no operations.
//   102 "А-102"  01.03.2003, 10 000,00 at 10,50 %; on 10.03.2003 OP_ID 21 repays 1 000,00 and
//                OP_ID 20 pays 200,00 interest (stored in that order).
//   201 "Ш-201"  second variant, 01.03.2003, 1 000,00 at 10 % and a penalty of 1,55 % a day;
//                on 31.03.2003 OP_ID 30 pays 20,00 interest and 5,00 penalty.
// Listings for sale: 101 at 1500,00 "Торг уместен"; 102 at 1234,56 with a long subject;
// 201 (a second-variant contract, no DEPOSITS row) at 700,00 without a note.

#include "TestDatabase.h"

#include "reports/engine/ReportLayout.h"

#include <QDate>

namespace zalogar::test {

inline const QDate kToday(2003, 4, 15);

// Writes the contracts, operations and listings above into a database with the schema.
void SeedReportDb(TDatabase& db);

class TReportDb
{
public:
    // Made on first use, kept for the whole run.
    static TDatabase& Db();
};

// Row texts of every page; rows whose cells all carry a background are marked "  [silver]".
QString GoldenText(const report::TPreparedReport& report);
// Compares with tests/reports/golden/<name>.txt; with ZALOGAR_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const report::TPreparedReport& report, const QString& name);

} // namespace zalogar::test
