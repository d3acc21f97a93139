// The reads of the contract list that feed the calculation: one contract's terms and
// operations, and the bulk reads of many contracts at once.

#include "domain/Contracts.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/SchemaNames.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

namespace zalogar {

namespace {

// A row of a point read, read as a query is.
struct TValues
{
    // Only a reference: the row must outlive this object, so it is built inside the call that
    // reads from it.
    const std::vector<QVariant>& row;
    // Named as in QSqlQuery, so that TermsAt and OperationAt accept either source. Unlike a query,
    // at() throws when the column is out of range.
    QVariant value(int i) const { return row.at(static_cast<size_t>(i)); }
};

// CONTRACT_DATE, DEPOSIT_SUM, DEPOSIT_PERC and PENALTY_PERC from column `first` on.
template <typename TSource>
calc::ContractTerms TermsAt(const TSource& q, int first)
{
    calc::ContractTerms terms;
    terms.contractDate = DayOf(DateFromValue(q.value(first)));
    terms.depositSum = MoneyFromValue(q.value(first + 1));
    // The two rates come through the same conversion as the sums and are then narrowed to the int
    // the terms hold.
    terms.depositPerc = static_cast<int>(MoneyFromValue(q.value(first + 2)));
    terms.penaltyPerc = static_cast<int>(MoneyFromValue(q.value(first + 3)));
    return terms;
}

// OP_ID, OP_DATE, OP_SUM, OP_PERC_SUM and OP_PENALTY_SUM from column `first` on.
template <typename TSource>
calc::Operation OperationAt(const TSource& q, int first)
{
    calc::Operation op;
    // Columns are found by position alone, so every select must list these five side by side in
    // this order: from 1 in the bulk read, where 0 is the contract, and from 0 in LoadOperations.
    op.opId = q.value(first).toInt();
    op.opDate = DayOf(DateFromValue(q.value(first + 1)));
    op.opSum = MoneyFromValue(q.value(first + 2));
    op.opPercSum = MoneyFromValue(q.value(first + 3));
    op.opPenaltySum = MoneyFromValue(q.value(first + 4));
    return op;
}

// The operations of many contracts, read in storage order and sorted here: far cheaper than a
// sort by the server, which on a million operations takes most of the time. The contracts
// then take theirs in ascending CONTRACT_ID order.
class TOperationRows
{
public:
    // Runs `select O.DEPOSIT_ID, O.OP_ID, ... from <operations> O` + `rest`, keeping the rows
    // dated through `through` (all when it is invalid).
    void Read(TDatabase& db, const QString& operationsTable, const QString& penaltySumColumn, const QString& rest,
              const QVariantList& binds, const QDate& through)
    {
        // The text pieces go into the statement as they stand; values belong in `binds`, in the
        // order of the question marks in `rest`.
        QSqlQuery q = db.Exec(QStringLiteral("select O.DEPOSIT_ID, O.OP_ID, O.OP_DATE, O.OP_SUM, O.OP_PERC_SUM, ") +
                                  penaltySumColumn + QStringLiteral(" from ") + operationsTable + QStringLiteral(" O") +
                                  rest,
                              binds);
        const bool limited = through.isValid();
        const calc::Day last = limited ? DayOf(through) : 0;
        while (TDatabase::Next(q)) {
            TRow r{q.value(0).toInt(), OperationAt(q, 1)};
            // The limit is applied here and not in the statement, and the last day itself counts:
            // through 10 May, an operation of 10 May stays and one of 11 May is dropped.
            if (limited && r.op.opDate > last)
                continue;
            rows_.push_back(r);
        }
        q.finish();
        // Grouping by contract lets Of() take each group in one pass. Within a contract the order
        // must match the "order by" of LoadOperations, the id settling several operations of one
        // day, so that bulk and single calculations see the same sequence.
        std::sort(rows_.begin(), rows_.end(), [](const TRow& a, const TRow& b) {
            if (a.contractId != b.contractId)
                return a.contractId < b.contractId;
            if (a.op.opDate != b.op.opDate)
                return a.op.opDate < b.op.opDate;
            return a.op.opId < b.op.opId;
        });
        next_ = 0;
    }

    // The operations of contract `id`, in OP_DATE, OP_ID order; valid until the next call.
    // Operations of contracts not asked for (gone, or outside the condition) are skipped.
    std::span<const calc::Operation> Of(int id)
    {
        // One forward pass over the sorted rows. With rows of contracts 3, 3, 5, 8, asking for 3
        // gives two operations, 5 gives one, and 7 gives an empty span and stops at 8. Asking for
        // 3 again would then give nothing, since passed rows are not revisited.
        ops_.clear();
        while (next_ < rows_.size() && rows_[next_].contractId < id)
            ++next_;
        for (; next_ < rows_.size() && rows_[next_].contractId == id; ++next_)
            ops_.push_back(rows_[next_].op);
        return ops_;
    }

private:
    struct TRow
    {
        int contractId;
        calc::Operation op;
    };
    std::vector<TRow> rows_;
    // The first row not yet handed out or skipped; between reads it only moves forward.
    std::size_t next_ = 0;
    std::vector<calc::Operation> ops_;
};

} // namespace

calc::ContractTerms TContracts::LoadTerms(int id)
{
    // The debt panel reads one contract at every move in the list: point reads.
    const TReadResult r = Database()->Read(QStringLiteral("select CONTRACT_DATE, DEPOSIT_SUM, DEPOSIT_PERC, ") +
                                               PenaltyPercColumn(QString()) + QStringLiteral(" from ") + InfoTable() +
                                               QStringLiteral(" where CONTRACT_ID = ?"),
                                           {id});
    // A missing contract is an error here, so that no debt is worked out from empty terms.
    if (r.Rows.empty())
        throw Exception(Variant().readFailure);
    return TermsAt(TValues{r.Rows.front()}, 0);
}

// An invalid `to` sets no limit and gives the whole history, which CalcSaleInterest relies on.
// Operations without a date are left out, as in the bulk reads.
std::vector<calc::Operation> TContracts::LoadOperations(int id, const QDate& to)
{
    QString sql = QStringLiteral("select OP_ID, OP_DATE, OP_SUM, OP_PERC_SUM, ") + PenaltySumColumn() +
                  QStringLiteral(" from ") + OperationsTable() +
                  QStringLiteral(" where DEPOSIT_ID = ? and OP_DATE is not null");
    QVariantList binds{id};
    if (to.isValid()) {
        sql += QStringLiteral(" and OP_DATE <= ?");
        binds << to;
    }
    sql += QStringLiteral(" order by OP_DATE, OP_ID");
    const TReadResult r = Database()->Read(sql, binds);
    std::vector<calc::Operation> ops;
    for (const std::vector<QVariant>& row : r.Rows)
        ops.push_back(OperationAt(TValues{row}, 0));
    return ops;
}

const OpItemMap& TContracts::CalcOpItems(const QDate& from, const QDate& to, int id, bool boundariesOnly)
{
    // Emptied before the reads, so that a failure leaves no items of the contract calculated
    // before. The result is a reference to this member, and the next call overwrites it.
    opItems_.clear();
    const calc::ContractTerms terms = LoadTerms(id);
    // Only `to` limits the read: operations before `from` are loaded too, and the calculator
    // receives both days.
    const std::vector<calc::Operation> ops = LoadOperations(id, to);
    opItems_ = Calculate(id,
                         [&] { return Calculator().CalcOpItems(terms, ops, DayOf(from), DayOf(to), boundariesOnly); });
    return opItems_;
}

TwoSums TContracts::GetDebt(const QDate& date, int id, bool fillOpDebts)
{
    // Without `fillOpDebts` the map is neither cleared nor filled, so it still holds what an
    // earlier call left there, perhaps for another contract.
    if (fillOpDebts)
        opDebts_.clear();
    const calc::ContractTerms terms = LoadTerms(id);
    const std::vector<calc::Operation> ops = LoadOperations(id, date);
    return Calculate(id,
                     [&] { return Calculator().GetDebt(terms, ops, DayOf(date), fillOpDebts ? &opDebts_ : nullptr); });
}

TwoSums TContracts::CalcSaleInterest(const QDate& date, int id, int rate1, int rate2)
{
    const calc::ContractTerms terms = LoadTerms(id);
    // No cutoff at `date`: all dated operations are passed on, and the day goes to the calculator
    // separately.
    const std::vector<calc::Operation> ops = LoadOperations(id);
    return Calculate(id, [&] { return Calculator().CalcSaleInterest(terms, ops, DayOf(date), rate1, rate2); });
}

// Takes the closing day from the contracts table and the two rates from the sale row, then
// calculates as of that day. The contract's state is not checked here, while SoldContracts selects
// by it.
TwoSums TContracts::GetSaleDebt(int id)
{
    std::unique_ptr<TContractInfo> contract = NewContractInfo();
    // The key has to be set before Load(), which finds the row by it.
    contract->TDBRecord::SetValue(col::kContractId, id, true);
    contract->SetDatabase(Database());
    contract->SetTableName(ContractsTable());
    TSaleInfo sale(Database());
    sale.TDBRecord::SetValue(col::kContractId, id, true);
    if (!contract->Load() || !sale.Load())
        throw Exception(Variant().readFailure);
    QDate close = DateFromValue(contract->GetValue(col::kContractClose));
    // A contract without a closing day is calculated as of ZeroDate() and not refused.
    if (!close.isValid())
        close = ZeroDate();
    return CalcSaleInterest(close, id, sale.GetValue(col::kSalePerc1).toInt(), sale.GetValue(col::kSalePerc2).toInt());
}

std::map<int, TwoSums> TContracts::GetSaleDebts(const QDate& from, const QDate& to)
{
    std::map<int, TwoSums> out;
    // The settlement can be moved out because the vector is a temporary that lives just for this
    // loop.
    for (TSoldContract& sale : SoldContracts(from, to))
        out.emplace(sale.id, std::move(sale.settlement));
    return out;
}

void TContracts::ForEachDebt(const QDate& date, const std::function<void(int id, const TwoSums& debt)>& visit)
{
    const calc::Calculator& calc = Calculator();
    const calc::Day day = DayOf(date);
    // Empty conditions take in all contracts. The date serves twice: as the last day of the
    // operations read and as the day of the debt.
    ForEachContract({}, {}, {}, {}, date,
                    [&](int id, const calc::ContractTerms& terms, std::span<const calc::Operation> ops) {
                        visit(id, Calculate(id, [&] { return calc.GetDebt(terms, ops, day, nullptr); }));
                    });
}

void TContracts::ForEachContract(
    const QString& contractCondition, const QVariantList& contractBinds, const QString& operationsCondition,
    const QVariantList& operationsBinds, const QDate& through,
    const std::function<void(int id, const calc::ContractTerms& terms, std::span<const calc::Operation> ops)>& visit)
{
    // The contracts table is joined only when a condition may name its columns. The brackets keep
    // an "or" inside the condition from bypassing the date test. This condition must cover every
    // contract chosen by `contractCondition`: one it misses is still visited, but with an empty
    // span, as if it had no operations.
    const QString rest = operationsCondition.isEmpty()
                             ? QStringLiteral(" where O.DEPOSIT_ID is not null and O.OP_DATE is not null")
                             : QStringLiteral(" join ") + ContractsTable() +
                                   QStringLiteral(
                                       " C on C.CONTRACT_ID = O.DEPOSIT_ID where O.OP_DATE is not null and (") +
                                   operationsCondition + QLatin1Char(')');
    ReadContracts(contractCondition, contractBinds, rest, operationsBinds, through, visit);
}

void TContracts::ForEachContractIn(
    qint64 first, qint64 last, const QDate& through,
    const std::function<void(int id, const calc::ContractTerms& terms, std::span<const calc::Operation> ops)>& visit)
{
    // Both ends belong to the range, so neighbouring ranges must not share an id: 1 to 1000, then
    // 1001 to 2000. The same pair binds both statements.
    const QVariantList range{first, last};
    ReadContracts(QStringLiteral("C.CONTRACT_ID between ? and ?"), range,
                  QStringLiteral(" where O.DEPOSIT_ID between ? and ? and O.OP_DATE is not null"), range, through,
                  visit);
}

void TContracts::ReadContracts(
    const QString& contractCondition, const QVariantList& contractBinds, const QString& operationsRest,
    const QVariantList& operationsBinds, const QDate& through,
    const std::function<void(int id, const calc::ContractTerms& terms, std::span<const calc::Operation> ops)>& visit)
{
    struct TContractRow
    {
        int id;
        calc::ContractTerms terms;
    };
    TDatabase* db = Database();
    // One snapshot for both reads, so that contracts and operations belong together.
    std::optional<TTransactionGuard> tr;
    // Inside a caller's transaction that one is used, and committing it is left to the caller.
    if (!db->InTransaction())
        tr.emplace(*db);

    std::vector<TContractRow> contracts;
    {
        // The left join keeps a contract that has no deposit row; its deposit columns are then
        // null.
        QString sql = QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_DATE, D.DEPOSIT_SUM, D.DEPOSIT_PERC, ") +
                      PenaltyPercColumn(QStringLiteral("D.")) + QStringLiteral(" from ") + ContractsTable() +
                      QStringLiteral(" C left join ") + DepositsTable() +
                      QStringLiteral(" D on D.CONTRACT_ID = C.CONTRACT_ID");
        if (!contractCondition.isEmpty())
            sql += QStringLiteral(" where ") + contractCondition;
        // The ascending order is required by TOperationRows::Of, which cannot go back to a lower
        // id.
        QSqlQuery q = db->Exec(sql + QStringLiteral(" order by C.CONTRACT_ID"), contractBinds);
        while (TDatabase::Next(q))
            contracts.push_back({q.value(0).toInt(), TermsAt(q, 1)});
        q.finish();
    }

    TOperationRows ops;
    if (!contracts.empty())
        ops.Read(*db, OperationsTable(), PenaltySumColumn(), operationsRest, operationsBinds, through);
    // Committed before the visits: everything is in memory by now, so a slow or throwing visitor
    // does not hold the transaction opened here.
    if (tr)
        tr->Commit();
    for (const TContractRow& c : contracts)
        visit(c.id, c.terms, ops.Of(c.id));
}

std::vector<TContracts::TSoldContract> TContracts::SoldContracts(const QDate& from, const QDate& to)
{
    TDatabase* db = Database();
    // One snapshot for both reads, so that the sales and their operations belong together.
    std::optional<TTransactionGuard> tr;
    if (!db->InTransaction())
        tr.emplace(*db);

    // What GetSaleDebt reads, for every sale of the period at once: the day of sale from the
    // contracts table, the rates from the sale, the terms as the info view gives them (from the
    // contract and its deposit; the view itself would be read whole). A contract reopened
    // after its sale keeps its sale row but is no longer sold.
    const QString soldJoin = QStringLiteral(" join ") + ContractsTable() + QStringLiteral(" C on C.CONTRACT_ID = ");
    // Both statements below use this text and bind the same two days, both included, so that they
    // choose the same contracts. The join text above ends at the equals sign, and each statement
    // adds its own column.
    const QString soldWhere = QStringLiteral(" where C.CONTRACT_STATE = 2 and C.CONTRACT_CLOSE between ? and ?");
    struct TSaleRow
    {
        TSoldContract sale;
        calc::ContractTerms terms;
        int perc1 = 0;
        int perc2 = 0;
    };
    std::vector<TSaleRow> rows;
    {
        QSqlQuery q = db->Exec(QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_CLOSE, S.SALE_SUM, S.SALE_PERC1, "
                                              "S.SALE_PERC2, C.CONTRACT_ID, C.CONTRACT_DATE, D.DEPOSIT_SUM, "
                                              "D.DEPOSIT_PERC, ") +
                                   PenaltyPercColumn(QStringLiteral("D.")) +
                                   QStringLiteral(", D.OFF_FLAG from SALES S") + soldJoin +
                                   QStringLiteral("S.CONTRACT_ID left join ") + DepositsTable() +
                                   QStringLiteral(" D on D.CONTRACT_ID = C.CONTRACT_ID") + soldWhere +
                                   QStringLiteral(" order by C.CONTRACT_ID"),
                               {from, to});
        while (TDatabase::Next(q)) {
            TSaleRow r;
            r.sale.id = q.value(0).toInt();
            r.sale.saleDate = DateFromValue(q.value(1));
            r.sale.saleSum = MoneyFromValue(q.value(2));
            r.perc1 = q.value(3).toInt();
            r.perc2 = q.value(4).toInt();
            // The contract id is selected again as column 5, so the terms start at 6 with
            // CONTRACT_DATE and end at 9 with the penalty rate; the flag follows at 10.
            r.terms = TermsAt(q, 6);
            // Null stays distinct from 0, for instance when the left join found no deposit.
            r.sale.offFlag = q.value(10).isNull() ? QVariant() : QVariant(q.value(10).toInt());
            rows.push_back(r);
        }
        q.finish();
    }

    TOperationRows ops;
    // The invalid day means no limit, so operations dated after the sale are read too, as
    // GetSaleDebt does for one contract.
    ops.Read(*db, OperationsTable(), PenaltySumColumn(),
             QStringLiteral(" join SALES S on S.CONTRACT_ID = O.DEPOSIT_ID") + soldJoin +
                 QStringLiteral("O.DEPOSIT_ID") + soldWhere + QStringLiteral(" and O.OP_DATE is not null"),
             {from, to}, QDate());
    if (tr)
        tr->Commit();

    const calc::Calculator& calc = Calculator();
    std::vector<TSoldContract> out;
    out.reserve(rows.size());
    for (TSaleRow& r : rows) {
        // The rows came ordered by contract id, as Of() needs, and its span is used up before the
        // next call replaces it.
        r.sale.settlement = calc.GetSaleDebt(r.terms, ops.Of(r.sale.id), DayOf(r.sale.saleDate), r.perc1, r.perc2);
        out.push_back(r.sale);
    }
    return out;
}

} // namespace zalogar
