#pragma once
// "Клиенты для обзвона": the debtors of the debtor list with the client's phone, the days
// overdue and the sum owed today, the longest overdue first. Everything owed comes from the
// list's own figures (its calculation of today's debt), nothing is computed anew.
//
//   TDebitors debtors(&db);  debtors.Open();
//   const TPreparedReport rep = PrepareCallsReport(CollectCalls(debtors), TClock::Today());

#include "domain/calc/Types.h"
#include "reports/engine/ReportLayout.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <vector>

namespace zalogar {
class TDebitors;
}

namespace zalogar::report {

struct TCallRow
{
    int contractId = 0;
    QString number;
    QString clientName;
    QString phone;
    int daysOverdue = 0;  // "Просрочка" as the debtor list shows it
    calc::Money owed = 0; // every debt at the end of today
};

// The rows of the open debtor list (opened here when it is not), the most days overdue first,
// then by contract number.
std::vector<TCallRow> CollectCalls(TDebitors& debtors);

// "callsRep" over the rows; today prints in the title.
TPreparedReport PrepareCallsReport(const std::vector<TCallRow>& rows, const QDate& today,
                                   const QLocale& locale = QLocale());

} // namespace zalogar::report
