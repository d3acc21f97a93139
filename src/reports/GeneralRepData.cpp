#include "reports/GeneralRepData.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/SchemaNames.h"
#include "domain/Contracts.h"
#include "reports/engine/Report.h"
#include "reports/engine/TemplateLoader.h"

#include <QSqlQuery>

#include <cmath>
#include <optional>

namespace zalogar::report {

namespace {

// What the two variants' statements differ in.
struct TVariantParts
{
    QString prefix;      // of the table names
    QString number;      // the contract number column in the selects, with its comma
    QString percPaid;    // what one operation adds to the interest received
    QString penaltyPerc; // PENALTY_PERC of the deposit
    QString penaltySum;  // OP_PENALTY_SUM of the operation
    QString numberField;
    QString unit;
};

TGenRepQueries BuildQueries(const TVariantParts& v)
{
    const QString c = v.prefix + QStringLiteral("CONTRACTS");
    const QString d = v.prefix + QStringLiteral("DEPOSITS");
    const QString o = v.prefix + QStringLiteral("OPERATIONS");
    // Listed: opened on or before the end date, not closed or sold before the start date
    // (a contract closed on the start day still shows what it paid and fetched that day).
    const QString listed = QStringLiteral("(C.CONTRACT_CLOSE is null or C.CONTRACT_CLOSE >= :StartDate) "
                                          "and C.CONTRACT_DATE <= :EndDate");
    TGenRepQueries q;
    // One row per contract: an outer join to the period's operations gives 0 to a contract
    // without any, which is what the union of "with" and "without operations" gave. The joins
    // start from the contracts (their date indexes pick the listed ones) and reach the
    // operations through the contract key; "+ 0" keeps the server from walking the operations'
    // date index once per contract.
    q.perc = QStringLiteral("select D.CONTRACT_ID, ") + v.number +
             QStringLiteral("D.OFF_FLAG, C.CONTRACT_STATE, coalesce(sum(%1), 0)/100.00 AS TOTAL_PERC_SUM\n"
                            "from %3 C\n"
                            "join %2 D on D.CONTRACT_ID = C.CONTRACT_ID\n"
                            "left join %4 O on D.CONTRACT_ID = O.DEPOSIT_ID and O.OP_DATE + 0 between :StartDate and "
                            ":EndDate\n"
                            "where %5\n"
                            "group by D.CONTRACT_ID, ")
                 .arg(v.percPaid, d, c, o, listed) +
             v.number + QStringLiteral("D.DEPOSIT_SUM, D.OFF_FLAG, C.CONTRACT_STATE\norder by D.CONTRACT_ID");
    // The principal still lent out at the end date, of every listed contract at once; a
    // contract closed or sold on or before the end date has no row (its principal is 0).
    q.contSums = QStringLiteral("select D.CONTRACT_ID, ") + v.number +
                 QStringLiteral("iif(count(O.OP_ID) = 0, D.DEPOSIT_SUM, sum(O.OP_SUM))/100.00 AS TOTAL_OP_SUM,\n"
                                "D.DEPOSIT_SUM/100.00 AS DEPOSIT_SUM,\n"
                                "(D.DEPOSIT_SUM - coalesce(sum(O.OP_SUM), 0))/100.00 AS BASE_SUM\n"
                                "from %2 C\n"
                                "join %1 D on D.CONTRACT_ID = C.CONTRACT_ID\n"
                                "left join %3 O on D.CONTRACT_ID = O.DEPOSIT_ID and O.OP_DATE + 0 <= :EndDate\n"
                                "where (C.CONTRACT_STATE = 0 or C.CONTRACT_CLOSE > :EndDate) and %4\n"
                                "group by D.CONTRACT_ID, ")
                     .arg(d, c, o, listed) +
                 v.number + QStringLiteral("D.DEPOSIT_SUM");
    const QString closedInPeriod = QStringLiteral(
        "C.CONTRACT_STATE in (1, 2) and C.CONTRACT_CLOSE between :StartDate and :EndDate");
    q.closing = QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_STATE, C.CONTRACT_CLOSE, C.CONTRACT_DATE, "
                               "D.DEPOSIT_SUM, D.DEPOSIT_PERC, %1, S.CONTRACT_ID, S.SALE_SUM, S.SALE_PERC1, "
                               "S.SALE_PERC2\n"
                               "from %2 C\n"
                               "join %3 D on D.CONTRACT_ID = C.CONTRACT_ID\n"
                               "left join SALES S on S.CONTRACT_ID = C.CONTRACT_ID\n"
                               "where %4")
                    .arg(v.penaltyPerc, c, d, closedInPeriod);
    q.closingOps = QStringLiteral("select O.DEPOSIT_ID, O.OP_ID, O.OP_DATE, O.OP_SUM, O.OP_PERC_SUM, %1\n"
                                  "from %2 O\n"
                                  "join %3 C on C.CONTRACT_ID = O.DEPOSIT_ID\n"
                                  "where O.OP_DATE is not null and %4")
                       .arg(v.penaltySum, o, c, closedInPeriod);
    q.numberField = v.numberField;
    q.unit = v.unit;
    return q;
}

calc::Money Hundredths(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? 0 : static_cast<calc::Money>(std::llround(v.toDouble() * 100.0));
}

calc::Money Stored(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? 0 : v.toLongLong();
}

calc::Day DayOfValue(const QVariant& v)
{
    return calc::DayFromJulianDay(v.toDate().toJulianDay());
}

} // namespace

const TGenRepQueries& GenRepQueries()
{
    static const TGenRepQueries q = BuildQueries({
        QString(),
        QString(),
        QStringLiteral("O.OP_PERC_SUM"),
        QStringLiteral("0"),
        QStringLiteral("0"),
        col::kContractId,
        QStringLiteral("generalRepUnit"),
    });
    return q;
}

const TGenRepQueries& PenaltyGenRepQueries()
{
    static const TGenRepQueries q = BuildQueries({
        QStringLiteral("PENALTY_"),
        QStringLiteral("C.CONTRACT_NUM, "),
        // Either part may be empty: it then counts 0, not the whole payment.
        QStringLiteral("coalesce(O.OP_PERC_SUM, 0) + coalesce(O.OP_PENALTY_SUM, 0)"),
        QStringLiteral("D.PENALTY_PERC"),
        QStringLiteral("O.OP_PENALTY_SUM"),
        col::kContractNum,
        QStringLiteral("PenaltyGeneralRepUnit"),
    });
    return q;
}

TGenRepData::TGenRepData(TDatabase* db, const TGenRepQueries& queries, const calc::Calculator& calculator)
    : db_(db), queries_(queries), calculator_(calculator), percQuery_(db, queries.perc),
      contSumsQuery_(db, queries.contSums)
{
}

void TGenRepData::Open(const QDate& start, const QDate& end)
{
    percQuery_.Close();
    contSumsQuery_.Close();
    closings_.clear();
    rows_.clear();
    start_ = start;
    end_ = end;
    for (TSqlDataSource* q : {&percQuery_, &contSumsQuery_}) {
        q->SetParam(QStringLiteral("StartDate"), start);
        q->SetParam(QStringLiteral("EndDate"), end);
    }
    {
        // One snapshot for every read, so that list, principal, contracts and operations agree.
        std::optional<TTransactionGuard> tr;
        if (!db_->InTransaction())
            tr.emplace(*db_);
        percQuery_.Open();
        contSumsQuery_.Open();
        LoadClosings();
        if (tr)
            tr->Commit();
    }

    std::map<int, calc::Money> principal;
    for (int r = 0; r < contSumsQuery_.RowCount(); ++r)
        principal[contSumsQuery_.ValueAt(r, col::kContractId).toInt()] = Hundredths(
            contSumsQuery_.ValueAt(r, QStringLiteral("BASE_SUM")));

    rows_.reserve(size_t(percQuery_.RowCount()));
    for (int r = 0; r < percQuery_.RowCount(); ++r) {
        TGenRepRow row;
        row.contractId = percQuery_.ValueAt(r, col::kContractId).toInt();
        row.offFlag = percQuery_.ValueAt(r, col::kOffFlag);
        row.state = percQuery_.ValueAt(r, col::kContractState);
        const auto p = principal.find(row.contractId);
        row.sum = p == principal.end() ? 0 : p->second;
        row.perc = Hundredths(percQuery_.ValueAt(r, QStringLiteral("TOTAL_PERC_SUM")));
        row.profit = GetSumSoldSum(row, false);
        row.cprofit = GetSumSoldSum(row, true);
        row.over = -GetSumClosedSum(row, true, true);
        row.underBase = -GetSumClosedSum(row, false, true);
        row.underPerc = -GetSumClosedSum(row, false, false);
        rows_.push_back(row);
    }
    percQuery_.First();
}

void TGenRepData::LoadClosings()
{
    // Bound by position like the report queries.
    auto run = [this](const QString& named) {
        QStringList names;
        const QString sql = TDataSet::PositionalSql(named, &names);
        QVariantList binds;
        for (const QString& n : names)
            binds << (n == QLatin1String("STARTDATE") ? start_ : end_);
        return db_->Exec(sql, binds);
    };
    {
        QSqlQuery q = run(queries_.closing);
        while (TDatabase::Next(q)) {
            TClosing c;
            c.state = q.value(1).toInt();
            c.close = q.value(2).toDate();
            c.terms.contractDate = DayOfValue(q.value(3));
            c.terms.depositSum = Stored(q.value(4));
            c.terms.depositPerc = int(Stored(q.value(5)));
            c.terms.penaltyPerc = int(Stored(q.value(6)));
            c.hasSale = !q.value(7).isNull();
            c.saleSum = Stored(q.value(8));
            c.salePerc1 = int(Stored(q.value(9)));
            c.salePerc2 = int(Stored(q.value(10)));
            closings_.emplace(q.value(0).toInt(), std::move(c));
        }
        q.finish();
    }
    {
        QSqlQuery q = run(queries_.closingOps);
        while (TDatabase::Next(q)) {
            const auto it = closings_.find(q.value(0).toInt());
            if (it == closings_.end())
                continue;
            calc::Operation op;
            op.opId = q.value(1).toInt();
            op.opDate = DayOfValue(q.value(2));
            op.opSum = Stored(q.value(3));
            op.opPercSum = Stored(q.value(4));
            op.opPenaltySum = Stored(q.value(5));
            it->second.ops.push_back(op);
        }
        q.finish();
    }
    // Each contract once: the debt at its close for the closing columns, the settlement of its
    // sale (the one the sale dialog shows) for the sale columns.
    for (auto& [id, c] : closings_) {
        const calc::Day close = calc::DayFromJulianDay(c.close.toJulianDay());
        if (c.state == 1)
            c.debt = calculator_.GetDebt(c.terms, c.ops, close);
        else if (c.hasSale)
            c.sale = calculator_.GetSaleDebt(c.terms, c.ops, close, c.salePerc1, c.salePerc2);
        c.ops = {};
    }
}

void TGenRepData::ReadFailure(int line) const
{
    throw Exception(QStringLiteral("Не удалось прочитать информацию из базы ") +
                    InfoTail(queries_.unit.toUtf8().constData(), line, "TGenRepForm::GetSumClosedSum("));
}

calc::Money TGenRepData::GetSumSoldSum(const TGenRepRow& row, bool profit) const
{
    // A sale counts only for a contract that stands sold.
    if (row.state.isNull() || row.state.toInt() != 2)
        return 0;
    const auto it = closings_.find(row.contractId);
    if (it == closings_.end())
        return 0; // sold after the end date
    const TClosing* c = &it->second;
    if (c->close > end_)
        return 0;
    if (!c->hasSale)
        ReadFailure(__LINE__);
    return profit ? calc::SaleProfit(c->saleSum, c->sale) : calc::SaleIncome(c->saleSum, c->sale);
}

calc::Money TGenRepData::GetSumClosedSum(const TGenRepRow& row, bool over, bool base) const
{
    if (row.state.isNull() || row.state.toInt() != 1)
        return 0;
    const auto it = closings_.find(row.contractId);
    if (it == closings_.end())
        return 0; // closed after the end date
    const TClosing& c = it->second;
    if (end_ < c.close)
        return 0;
    const calc::Money principal = c.debt.Base();
    if (over && base && principal >= 0)
        return 0;
    if (!over && base && principal < 0)
        return 0;
    return base ? principal : c.debt.Perc();
}

QVariant TGenRepData::Variable(const QString& name) const
{
    if (name == QLatin1String("StartDate"))
        return start_;
    if (name == QLatin1String("EndDate"))
        return end_;
    int flag = -1;
    if (name.startsWith(QLatin1String("O_")))
        flag = 0;
    else if (name.startsWith(QLatin1String("N_")))
        flag = 1;
    else
        return {};
    static const std::pair<const char*, calc::Money TGenRepRow::*> columns[] = {
        {"SUM", &TGenRepRow::sum},
        {"PERC", &TGenRepRow::perc},
        {"PROFIT", &TGenRepRow::profit},
        {"CPROFIT", &TGenRepRow::cprofit},
        {"OVER", &TGenRepRow::over},
        {"UNDER_BASE", &TGenRepRow::underBase},
        {"UNDER_PERC", &TGenRepRow::underPerc},
    };
    const QStringView column = QStringView(name).mid(2);
    for (const auto& [n, member] : columns) {
        if (column != QLatin1String(n))
            continue;
        const int pos = percQuery_.Position();
        if (pos < 0 || pos >= int(rows_.size()))
            return 0.0;
        const TGenRepRow& row = rows_[size_t(pos)];
        if (row.offFlag.isNull() || row.offFlag.toInt() != flag)
            return 0.0;
        return double(row.*member) / 100.0;
    }
    return {};
}

QString GenRepTemplateName(bool full, bool off)
{
    if (off)
        return full ? QStringLiteral("generalOffRep") : QStringLiteral("generalOffShortRep");
    return full ? QStringLiteral("generalRep") : QStringLiteral("generalShortRep");
}

TReportTemplate GenRepTemplate(const TGenRepQueries& queries, bool full, bool off)
{
    TReportTemplate t = TTemplateLoader::Load(GenRepTemplateName(full, off));
    // The templates are written with the contract id; a variant that lists numbers shows them.
    const QString number = QStringLiteral("[percQuery.%1]").arg(queries.numberField);
    for (TBand& band : t.bands) {
        if (band.kind != TBandKind::Detail || band.cells.empty())
            continue;
        TCell& first = band.cells.front();
        first.lines = QStringList{number};
        first.parsed = {ParseTextTemplate(number)};
    }
    return t;
}

TPreparedReport PrepareGeneralReport(TGenRepData& data, const QDate& start, const QDate& end, bool full, bool off,
                                     const QLocale& locale)
{
    data.Open(start, end);
    TReport rep(GenRepTemplate(data.Queries(), full, off));
    rep.SetLocale(locale);
    rep.RegisterDataSource(QStringLiteral("percQuery"), &data.PercQuery());
    rep.OnUnknownVariable = [&data](const QString& name) { return data.Variable(name); };
    rep.PrepareQuietly();
    return rep.Prepared();
}

} // namespace zalogar::report
