/*
 * Selects open contracts idle since before a cutoff and keeps those that owe enough. The SQL picks
 * candidates by date; the dataset filter then asks RowDebt for the calculated debt, and the text
 * handlers of the computed columns read the same cache. A dataset about to reset marks the cache
 * stale, and the next look-up refills it in one pass, so the filter and the texts work from the
 * same figures.
 */
#include "domain/Debitors.h"

#include "data/SchemaNames.h"
#include "domain/Clock.h"
#include "domain/MoneyText.h"

namespace zalogar {

TDebitors::TDebitors(TDatabase* db) : TDebitors(db, FirstVariant())
{
    // Called here and not in the protected constructor: while a base is being constructed, a
    // derived class's DebitorsColumns and DebitorsListingJoin are not yet in effect, so a derived
    // constructor makes this call itself.
    BuildDebitors();
}

TDebitors::TDebitors(TDatabase* db, const TContractVariant& variant) : TContracts(db, variant)
{
    // Only marks the cache: clearing and reading wait for the next RowDebt call, so a reset with
    // no rows to look up starts no debt calculation here.
    QObject::connect(DataSet(), &TDataSet::AboutToReset, DataSet(), [this]() { stale_ = true; });
}

TDebitors::~TDebitors() = default;

QString TDebitors::DebitorsColumns() const
{
    // The scaled SUBJECT_PRICE and DEPOSIT_PERC stand before D.*, which brings the raw columns of
    // the same names. PERC_DEBT and DEBT_TIME are placeholders that give the text handlers a field
    // to attach to. The trailing space separates the list from the "from" that follows.
    return QStringLiteral(
        "C.*, D.SUBJECT_PRICE/100.00 AS SUBJECT_PRICE, TS.TOSALE_SUM/100.00 AS TOSALE_SUM, "
        "TS.TOSALE_INFO, P.PLACE_NAME, D.DEPOSIT_SUM/100.00 AS DEP_SUM, CL.CLIENT_NAME AS CLIENT_NAME, "
        "D.DEPOSIT_PERC/100.00 AS DEPOSIT_PERC, D.*, A.AGENT_NAME AS AGENT_NAME, CS.STATE_NAME, "
        "cast('' as varchar(20)) AS PERC_DEBT, cast('' as varchar(20)) AS DEBT_TIME ");
}

QString TDebitors::DebitorsListingJoin() const
{
    // A left join, so a contract without a listing stays in the list with null sale columns.
    return QStringLiteral(" left join TOSALE TS on TS.CONTRACT_ID = C.CONTRACT_ID");
}

QString TDebitors::DebitorsCondition(const QString& cutoff) const
{
    const QString& ot = OperationsTable();
    // Two branches are needed because max over no rows is null and null < cutoff is not true;
    // contracts without operations are therefore judged by CONTRACT_DATE. A contract whose
    // operations all have null dates matches neither branch. With a cutoff of 10 May, a last
    // operation on 9 May qualifies and one on 10 May does not.
    return QStringLiteral("C.CONTRACT_STATE = 0 and ((select max(OOO.OP_DATE) from ") + ot +
           QStringLiteral(" OOO where OOO.DEPOSIT_ID = C.CONTRACT_ID) < ") + cutoff +
           QStringLiteral(" or (not exists (select OO.OP_ID from ") + ot +
           QStringLiteral(" OO where OO.DEPOSIT_ID = C.CONTRACT_ID) and C.CONTRACT_DATE < ") + cutoff +
           QStringLiteral("))");
}

QString TDebitors::DebitorsSelect() const
{
    return QStringLiteral("select ") + DebitorsColumns() + QStringLiteral("from ") + ContractsTable() +
           QStringLiteral(" C") + DebitorsListingJoin() +
           QStringLiteral(" join CLIENTS CL on CL.CLIENT_ID = C.CLIENT_ID"
                          " join AGENTS A on A.AGENT_ID = C.AGENT_ID"
                          " join ") +
           DepositsTable() +
           QStringLiteral(" D on D.CONTRACT_ID = C.CONTRACT_ID"
                          " join PLACES P on P.PLACE_ID = D.DEPOSIT_PLACE"
                          " join CONTRACT_STATES CS on CS.STATE_ID = C.CONTRACT_STATE"
                          " where ") +
           DebitorsCondition(QStringLiteral(":CUTOFF"));
}

void TDebitors::BuildDebitors()
{
    cutoff_ = DateOf(Calculator().DebtorCutoff(DayOf(TClock::Today())));
    SelectPart = DebitorsSelect();
    WherePart.clear();
    // The first output column is CONTRACT_ID.
    OrderPart = QStringLiteral(" order by 1");
    FilterPart.clear();
    DataSet()->SetParam(QStringLiteral("CUTOFF"), cutoff_);
    ClearColumns();
    AddDebitorColumns();

    TDataSet* ds = DataSet();
    ds->SetFilterRecord([this](const TRow& row) { return FilterRecord(row); });
    ds->SetFiltered(true);
    ds->SetAfterOpen([this](TDataSet& set) { AfterOpen(set); });
    // The texts read the debts the filter computed, so they are installed once and stay valid
    // for every open.
    InstallTexts();
}

void TDebitors::AddDebitorColumns()
{
    // The conditions here must agree with the select list: the listing columns need the TOSALE
    // join, and PENALTY_DEBT needs a select that names it, as the penalty variant's does.
    const bool listings = !DebitorsListingJoin().isEmpty();
    AddColumn(col::kContractDate, 60, QStringLiteral("Дата"));
    AddColumn(col::kContractNum, 40, QStringLiteral("Номер"));
    AddColumn(col::kClientName, 80, QStringLiteral("ФИО клиента"));
    AddColumn(col::kDepositPerc, 20, QStringLiteral("%"));
    AddColumn(QStringLiteral("DEP_SUM"), 60, QStringLiteral("Сумма кредита"));
    AddColumn(col::kSubjectPrice, 60, QStringLiteral("Сумма оценки"));
    if (listings)
        AddColumn(col::kToSaleSum, 80, QStringLiteral("Цена реализации"));
    AddColumn(col::kDepositSubj, 120, QStringLiteral("Залог"));
    AddColumn(col::kAgentName, 80, QStringLiteral("ФИО агента"));
    AddColumn(QStringLiteral("PERC_DEBT"), 60, QStringLiteral("Задолж по %"));
    if (!Variant().penaltySumColumn.isEmpty())
        AddColumn(QStringLiteral("PENALTY_DEBT"), 60, QStringLiteral("Штраф"));
    AddColumn(QStringLiteral("DEBT_TIME"), 60, QStringLiteral("Просрочка"));
    AddColumn(col::kPlaceName, 120, QStringLiteral("Местонахождение"));
    if (listings)
        AddColumn(col::kToSaleInfo, 120, QStringLiteral("Примечание"));
}

void TDebitors::InstallTexts()
{
    TDataSet* ds = DataSet();
    ds->SetGetText(QStringLiteral("DEBT_TIME"), [this](const TRow& row) { return GetDebtTimeText(row); });
    ds->SetGetText(QStringLiteral("PERC_DEBT"), [this](const TRow& row) { return GetPercDebtText(row); });
    if (!DebitorsListingJoin().isEmpty())
        ds->SetGetText(col::kToSaleSum, [this](const TRow& row) { return GetToSaleSumText(row); });
    if (!Variant().penaltySumColumn.isEmpty())
        ds->SetGetText(QStringLiteral("PENALTY_DEBT"), [this](const TRow& row) { return GetPenaltyDebtText(row); });
}

bool TDebitors::Open()
{
    // Set before the base opens the dataset, because RowDebt calculates the debts as of today_.
    today_ = TClock::Today();
    DataSet()->SetParam(QStringLiteral("CUTOFF"), cutoff_);
    return TContracts::Open();
}

void TDebitors::SetOrder(const TColumn& column)
{
    // The server orders a union only by the position of an output column; the computed columns
    // hold no data to order by.
    TDataSet* ds = DataSet();
    if (!ds->Active())
        return;
    const QString& field = column.FieldName;
    for (const char* computed : {"PERC_DEBT", "DEBT_TIME", "PENALTY_DEBT"}) {
        if (field.compare(QLatin1String(computed), Qt::CaseInsensitive) == 0)
            return;
    }
    const int index = ds->FieldIndex(field);
    if (index < 0)
        return;
    // FieldIndex counts from 0 and SQL positions from 1: index 4 gives "order by 5".
    OrderPart = QStringLiteral(" order by ") + QString::number(index + 1);
    Close();
    Open();
}

const TDebitors::TRowDebt& TDebitors::RowDebt(int id)
{
    if (stale_) {
        rowDebts_.clear();
        stale_ = false;
        LoadRowDebts();
    }
    auto it = rowDebts_.find(id);
    if (it != rowDebts_.end())
        return it->second;
    // A row that stopped being a candidate since the list was read (booked meanwhile).
    TRowDebt r;
    r.terms = LoadTerms(id);
    const std::vector<calc::Operation> ops = LoadOperations(id);
    r.debt = Calculate(id, [&] { return Calculator().GetDebt(r.terms, ops, DayOf(today_), nullptr); });
    r.lastPayment = DateOf(calc::LastPaymentDate(r.terms, ops));
    // Map nodes do not move, so a returned reference survives later insertions, but not the clear
    // that follows the next reset.
    return rowDebts_.emplace(id, std::move(r)).first->second;
}

void TDebitors::LoadRowDebts()
{
    // Covers a look-up made before Open has set the day; the debts need a valid one.
    if (!today_.isValid())
        today_ = TClock::Today();
    const calc::Calculator& calc = Calculator();
    const calc::Day today = DayOf(today_);
    // Every open contract: a wider set than the list's rows, but read without the list's
    // subqueries, which would cost as much again as the list itself.
    const QString open = QStringLiteral("C.CONTRACT_STATE = 0");
    ForEachContract(open, {}, open, {}, QDate(),
                    [&](int id, const calc::ContractTerms& terms, std::span<const calc::Operation> ops) {
                        TRowDebt r;
                        r.terms = terms;
                        r.debt = Calculate(id, [&] { return calc.GetDebt(terms, ops, today, nullptr); });
                        r.lastPayment = DateOf(calc::LastPaymentDate(terms, ops));
                        rowDebts_.emplace(id, std::move(r));
                    });
}

bool TDebitors::FilterRecord(const TRow& row)
{
    const TRowDebt& d = RowDebt(row.Value(col::kContractId).toInt());
    // Second stage of the selection: the query has tested only state and dates, the amount owed is
    // tested here on the calculated debt.
    return Calculator().OwesEnough(d.terms, d.debt);
}

void TDebitors::AfterOpen(TDataSet&) {}

QString TDebitors::GetDebtTimeText(const TRow& row)
{
    const TRowDebt& d = RowDebt(row.Value(col::kContractId).toInt());
    // Counted to today_, not to the clock at painting, so the text matches the day of the debt
    // beside it.
    return QString::number(calc::DebtTime(DayOf(d.lastPayment), DayOf(today_)));
}

QString TDebitors::GetPercDebtText(const TRow& row)
{
    return ShortestDecimal(RowDebt(row.Value(col::kContractId).toInt()).debt.Perc());
}

QString TDebitors::GetPenaltyDebtText(const TRow& row)
{
    return ShortestDecimal(RowDebt(row.Value(col::kContractId).toInt()).debt.Penalty());
}

QString TDebitors::GetToSaleSumText(const TRow& row)
{
    // The select divided the price by 100.00; it is brought back to hundredths for
    // ShortestDecimal, so 1500.5 becomes 150050 and shows as "1500,5" in a Russian locale. A
    // missing listing (null) and a zero price both show the waiting text.
    const Money price = MoneyFromScaled(row.Value(col::kToSaleSum));
    return price != 0 ? ShortestDecimal(price) : QStringLiteral("Ждем");
}

} // namespace zalogar
