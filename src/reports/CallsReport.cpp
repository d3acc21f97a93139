/*
 * Turns the debtor list into call rows and the rows into a prepared report. CollectCalls joins the
 * list's records with client phones and the debts held by the list, then sorts. PrepareCallsReport
 * only lays out the rows it is given, in their order, so sorting must come first.
 */
#include "reports/CallsReport.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "data/SchemaNames.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/Debitors.h"
#include "domain/MoneyText.h"
#include "domain/calc/Calculator.h"
#include "reports/engine/DataSource.h"
#include "reports/engine/Report.h"
#include "reports/engine/TemplateLoader.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace zalogar::report {

std::vector<TCallRow> CollectCalls(TDebitors& debtors)
{
    if (!debtors.DataSet() || !debtors.DataSet()->Active())
        debtors.Open();
    const TDataSet& set = *debtors.DataSet();

    // One query reads the phones of all clients, which saves a query per debtor; a client without
    // an entry gets an empty phone.
    QHash<int, QString> phones;
    QSqlQuery q = debtors.Database()->Exec(QStringLiteral("select CLIENT_ID, CLIENT_PHONE from CLIENTS"));
    while (TDatabase::Next(q))
        phones.insert(q.value(0).toInt(), q.value(1).toString());
    q.finish();

    const calc::Day today = DayOf(TClock::Today());
    std::vector<TCallRow> rows;
    rows.reserve(size_t(set.RecordCount()));
    for (int r = 0; r < set.RecordCount(); ++r) {
        TCallRow row;
        row.contractId = set.ValueAt(r, col::kContractId).toInt();
        row.number = set.ValueAt(r, col::kContractNum).toString();
        row.clientName = set.ValueAt(r, col::kClientName).toString();
        row.phone = phones.value(set.ValueAt(r, col::kClientId).toInt());
        const TDebitors::TRowDebt& d = debtors.RowDebt(row.contractId);
        row.daysOverdue = calc::DebtTime(DayOf(d.lastPayment), today);
        // Hundredths, like its three parts; the penalty reads as 0 where the sums object carries
        // none.
        row.owed = d.debt.Base() + d.debt.Perc() + d.debt.Penalty();
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TCallRow& a, const TCallRow& b) {
        if (a.daysOverdue != b.daysOverdue)
            return a.daysOverdue > b.daysOverdue;
        // Numbers compare as text, so among equal days "100" comes before "99".
        return a.number < b.number;
    });
    return rows;
}

TPreparedReport PrepareCallsReport(const std::vector<TCallRow>& calls, const QDate& today, const QLocale& locale)
{
    std::vector<QVariantList> rows;
    rows.reserve(calls.size());
    int n = 0;
    for (const TCallRow& c : calls)
        rows.push_back({++n, c.number, c.clientName, c.phone, c.daysOverdue, GroupedDecimals(c.owed, locale)});
    // Values are matched to these names by position: keep the order the same as in the rows built
    // above.
    TListDataSource ds({QStringLiteral("N"), QStringLiteral("NUM"), QStringLiteral("CLIENT_NAME"),
                        QStringLiteral("PHONE"), QStringLiteral("DAYS"), QStringLiteral("OWED")},
                       std::move(rows));
    TReport rep(TTemplateLoader::Load(QStringLiteral("callsRep")));
    rep.SetLocale(locale);
    rep.RegisterDataSource(QStringLiteral("CallsDS"), &ds);
    // The report holds a pointer to ds and this handler refers to today, so preparation has to
    // finish before the function returns.
    rep.OnUnknownVariable = [&](const QString& name) -> QVariant {
        if (name == QLatin1String("TODAY"))
            return today.toString(QStringLiteral("dd.MM.yyyy"));
        return {};
    };
    rep.PrepareQuietly();
    return rep.Prepared();
}

} // namespace zalogar::report
