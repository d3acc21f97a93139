/*
 * Turns the operations and sales of a period into the rows and columns that the interest report
 * templates read. The inputs fix the query parameters and the template; the report object then
 * closes its query, so the engine's opening of the event dataset runs it again. The first variant
 * also settles the period's sales inside the same snapshot. Daily reports step through the
 * calendar and look up query rows by date and OFF_FLAG, while detailed reports follow the query's
 * own cursor. Set the inputs before asking for a report, and keep the object alive while that
 * report is in use.
 */
#include "reports/PeriodPercData.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/SchemaNames.h"
#include "reports/engine/TemplateLoader.h"

#include <optional>

namespace zalogar::report {

namespace {

// The newline between the pieces also separates SQL tokens, so a piece needs no trailing space.
// Adjacent literals without a comma are one piece and get no newline, so they must carry their own
// space.
QString Lines(std::initializer_list<const char*> lines)
{
    QStringList l;
    for (const char* s : lines)
        l << QString::fromUtf8(s);
    return l.join(QLatin1Char('\n'));
}

// Sums are added up in hundredths and divided only here, on the way to the template: 12345 becomes
// 123.45.
double Units(Money hundredths)
{
    return double(hundredths) / 100.0;
}

// Runs f in one snapshot of its own unless the connection is in a transaction already.
template <class F>
void InSnapshot(TDatabase* db, F f)
{
    // Stays empty when there is no database or a transaction is already running, so an outer
    // transaction is neither nested nor committed here. If f throws, the commit is skipped and the
    // exception passes on to the caller.
    std::optional<TTransactionGuard> tr;
    if (db && !db->InTransaction())
        tr.emplace(*db);
    f();
    if (tr)
        tr->Commit();
}

} // namespace

// --- TInterestReport -----------------------------------------------------------------------

TInterestReport::TInterestReport(TDatabase* db, const QString& sql) : query_(db, sql) {}

TInterestReport::~TInterestReport() = default;

// The dates and the "O" setting are kept beside the query parameters because the day stepping, the
// sales and the choice of template need them too. IsAll is the upper bound of OFF_FLAG in the
// statements: 0 leaves only flag 0, 1 lets both 0 and 1 through.
void TInterestReport::SetInputs(const QDate& startDate, const QDate& endDate, bool offOnly)
{
    query_.Close();
    start_ = startDate;
    end_ = endDate;
    offOnly_ = offOnly;
    query_.SetParam(QStringLiteral("StartDate"), startDate);
    query_.SetParam(QStringLiteral("EndDate"), endDate);
    query_.SetParam(QStringLiteral("IsAll"), offOnly ? 0 : 1);
}

TReport TInterestReport::MakeReport()
{
    // Every print reads anew: the engine opens the dataset, which runs the query.
    query_.Close();
    // TemplateName depends on the "O" setting, so a change of inputs after this point would alter
    // the data without changing the template already loaded.
    TReport rep(TTemplateLoader::Load(TemplateName()));
    // The report gets a pointer to this object's dataset, whose handlers capture this; the object
    // must therefore outlive the returned report.
    rep.RegisterDataSource(DataSetName(), &dataSet_);
    return rep;
}

TPreparedReport TInterestReport::Prepare(const QLocale& locale)
{
    TReport rep = MakeReport();
    rep.SetLocale(locale);
    rep.PrepareQuietly();
    return rep.Prepared();
}

// --- TPeriodSales ----------------------------------------------------------------------------

void TPeriodSales::Clear()
{
    days_.clear();
    contracts_.clear();
}

// Fills both indexes in one pass, so that each entry of the list has its income and profit worked
// out once. Day totals accumulate: two sales on one day with flag 0 and incomes of 1500 and 2500
// hundredths give a day income of 4000, shown as 40.00.
void TPeriodSales::Load(TContracts& settlement, const QDate& from, const QDate& to)
{
    Clear();
    for (const TContracts::TSoldContract& s : settlement.SoldContracts(from, to)) {
        const TSaleSums sums{calc::SaleIncome(s.saleSum, s.settlement), calc::SaleProfit(s.saleSum, s.settlement)};
        // Stored before the flag is checked, so a sale without a deposit row can still be found by
        // contract although it enters no day total.
        contracts_[s.id] = {s.saleDate, sums};
        // A sale whose contract has no deposit row belongs to neither kind.
        if (s.offFlag.isNull())
            continue;
        TSaleSums& day = days_[{s.saleDate, s.offFlag.toInt()}];
        day.income += sums.income;
        day.profit += sums.profit;
    }
}

TSaleSums TPeriodSales::Day(const QDate& day, int offFlag) const
{
    const auto it = days_.find({day, offFlag});
    return it == days_.end() ? TSaleSums{} : it->second;
}

// The date must match as well as the contract, because a sold contract may also have interest rows
// on earlier days and those must not show the sale again. The pointer refers into contracts_ and
// is good only until the next Load or Clear.
const TSaleSums* TPeriodSales::Sale(int contractId, const QDate& day) const
{
    const auto it = contracts_.find(contractId);
    return it != contracts_.end() && it->second.first == day ? &it->second.second : nullptr;
}

// --- TDailyInterestReport --------------------------------------------------------------------

TDailyInterestReport::TDailyInterestReport(TDatabase* db, const QString& sql) : TInterestReport(db, sql)
{
    // The handlers call virtual methods of the derived report, so the dataset may be opened only
    // after construction has finished.
    TEventDataSet& ds = DataSet();
    ds.OnOpen = [this] { Open(); };
    ds.OnActive = [this] { return Query().IsActive(); };
    ds.OnFirst = [this] { day_ = StartDate(); };
    // The day may go one step past the end and no further. For 1 to 3 March the records are the
    // 1st, 2nd and 3rd, and the 4th means the end; OnPrior from there returns to the 3rd.
    ds.OnNext = [this] {
        if (day_ <= EndDate())
            day_ = day_.addDays(1);
    };
    ds.OnPrior = [this] {
        if (day_ > StartDate())
            day_ = day_.addDays(-1);
    };
    // An unset start date or a start later than the end gives an empty dataset at once, instead of
    // an endless walk.
    ds.OnEof = [this] { return !day_.isValid() || day_ > EndDate(); };
    ds.OnGetFieldsList = [this](QStringList& l) { l << QStringLiteral("OP_DATE") << ExtraFields(); };
    ds.OnGetFieldValue = [this](const QString& name) { return Field(name); };
}

void TDailyInterestReport::Open()
{
    // The query and the derived class's extra reading share one snapshot, so interest and sales
    // describe the same state of the database.
    InSnapshot(Database(), [this] {
        Query().Open();
        Opened();
    });
    // Index of the query rows, rebuilt at each opening because the row numbers belong to the
    // latest result. The statements group by date and OFF_FLAG, so each key has one row.
    rows_.clear();
    for (int r = 0; r < Query().RowCount(); ++r) {
        const QVariant flag = Query().ValueAt(r, col::kOffFlag);
        if (!flag.isNull())
            rows_[{Query().ValueAt(r, col::kOpDate).toDate(), flag.toInt()}] = r;
    }
    day_ = StartDate();
}

// Days come from the calendar and not from the query, so a day without operations is normal and
// prints 0. With "O" checked the query returns no flag 1 rows, and the N columns come out as 0 the
// same way.
double TDailyInterestReport::QuerySum(const QDate& day, int offFlag, const QString& column) const
{
    const auto it = rows_.find({day, offFlag});
    if (it == rows_.end())
        return 0;
    return Query().ValueAt(it->second, column).toDouble();
}

QVariant TDailyInterestReport::Field(const QString& name) const
{
    if (name == QLatin1String("OP_DATE"))
        return day_;
    if (name == QLatin1String("O_SUM"))
        return QuerySum(day_, 0, col::kOpSum);
    if (name == QLatin1String("N_SUM"))
        return QuerySum(day_, 1, col::kOpSum);
    // Names the daily reports do not share go to the variant; it returns an invalid value for
    // those it does not know.
    return ExtraField(name, day_);
}

// --- TPeriodPercReport -----------------------------------------------------------------------

const QString& TPeriodPercReport::PeriodPercSql()
{
    // For a contract in state 2, operations count only before its closing date; from that day on
    // its money is reported through the sale figures. The condition on D.OFF_FLAG also drops
    // operations without a deposit row, in spite of the left join.
    static const QString sql = Lines(
        {"select O.OP_DATE, D.OFF_FLAG, sum(O.op_perc_sum)/100.00 AS OP_SUM from OPERATIONS O",
         "left join DEPOSITS D on D.contract_id = O.deposit_id",
         "left join contracts c on c.contract_id = O.deposit_id", "where O.OP_DATE between :StartDate and :EndDate",
         "and (C.CONTRACT_STATE <> 2 or O.OP_DATE < C.contract_close)", "and D.OFF_FLAG between 0 and :IsAll",
         "group by O.OP_DATE, D.OFF_FLAG"});
    return sql;
}

TPeriodPercReport::TPeriodPercReport(TDatabase* db, TContracts* settlement)
    : TDailyInterestReport(db, PeriodPercSql()), settlement_(settlement)
{
}

QString TPeriodPercReport::TemplateName() const
{
    return OffOnly() ? QStringLiteral("periodPercOffReport") : QStringLiteral("periodPercReport");
}

// Runs inside the snapshot opened by the base class. The missing list is reported here, when the
// data is read, and not in the constructor.
void TPeriodPercReport::Opened()
{
    if (!settlement_)
        throw EAssertionFailed(QStringLiteral("Отчету не задан список договоров") + Z_INFO("PeriodPercData"));
    sales_.Load(*settlement_, StartDate(), EndDate());
}

QStringList TPeriodPercReport::ExtraFields() const
{
    // O_SUM and N_SUM are listed so that the dataset announces them, but the base class answers
    // them from the query before ExtraField is asked.
    return {QStringLiteral("O_SUM"),          QStringLiteral("N_SUM"),         QStringLiteral("O_SALE_PROFIT"),
            QStringLiteral("O_SALE_CPROFIT"), QStringLiteral("N_SALE_PROFIT"), QStringLiteral("N_SALE_CPROFIT")};
}

QVariant TPeriodPercReport::ExtraField(const QString& name, const QDate& day) const
{
    // The sales of the day are not restricted by the "O" box; the O-only templates show only
    // the O columns.
    if (name == QLatin1String("O_SALE_PROFIT"))
        return Units(sales_.Day(day, 0).income);
    if (name == QLatin1String("O_SALE_CPROFIT"))
        return Units(sales_.Day(day, 0).profit);
    if (name == QLatin1String("N_SALE_PROFIT"))
        return Units(sales_.Day(day, 1).income);
    if (name == QLatin1String("N_SALE_CPROFIT"))
        return Units(sales_.Day(day, 1).profit);
    return {};
}

// --- TPenaltyPeriodPercReport ----------------------------------------------------------------

const QString& TPenaltyPeriodPercReport::PeriodPercSql()
{
    // Unlike the first variant, this statement does not look at the contract's state, so
    // operations on or after the closing date count too. Interest and penalty are summed in the
    // same row, and QuerySum picks the column.
    static const QString sql = Lines(
        {"select O.OP_DATE, D.OFF_FLAG, sum(O.op_perc_sum)/100.00 AS OP_SUM, sum(O.op_penalty_sum)/100.00 AS "
         "OP_PENALTY_SUM from PENALTY_OPERATIONS O",
         "left join PENALTY_DEPOSITS D on D.contract_id = O.deposit_id",
         "where O.OP_DATE between :StartDate and :EndDate", "and D.OFF_FLAG between 0 and :IsAll",
         "group by O.OP_DATE, D.OFF_FLAG"});
    return sql;
}

TPenaltyPeriodPercReport::TPenaltyPeriodPercReport(TDatabase* db) : TDailyInterestReport(db, PeriodPercSql()) {}

QString TPenaltyPeriodPercReport::TemplateName() const
{
    return OffOnly() ? QStringLiteral("PenaltyPeriodPercOffReport") : QStringLiteral("PenaltyPeriodPercReport");
}

QStringList TPenaltyPeriodPercReport::ExtraFields() const
{
    return {QStringLiteral("O_SUM"), QStringLiteral("N_SUM"), QStringLiteral("O_PENALTY_SUM"),
            QStringLiteral("N_PENALTY_SUM")};
}

QVariant TPenaltyPeriodPercReport::ExtraField(const QString& name, const QDate& day) const
{
    if (name == QLatin1String("O_PENALTY_SUM"))
        return QuerySum(day, 0, col::kOpPenaltySum);
    if (name == QLatin1String("N_PENALTY_SUM"))
        return QuerySum(day, 1, col::kOpPenaltySum);
    return {};
}

// --- TDetailedInterestReport -----------------------------------------------------------------

TDetailedInterestReport::TDetailedInterestReport(TDatabase* db, const QString& sql) : TInterestReport(db, sql)
{
    // Here the records are the query's rows, so movement and the end test go straight to its
    // cursor, and the record count is known.
    TEventDataSet& ds = DataSet();
    ds.OnOpen = [this] { Open(); };
    ds.OnActive = [this] { return Query().IsActive(); };
    ds.OnFirst = [this] { Query().First(); };
    ds.OnNext = [this] { Query().Next(); };
    ds.OnPrior = [this] { Query().Prior(); };
    ds.OnEof = [this] { return Query().Eof(); };
    ds.OnRecordCount = [this] { return Query().RecordCount(); };
    ds.OnGetFieldsList = [this](QStringList& l) { l << Fields(); };
    ds.OnGetFieldValue = [this](const QString& name) { return Field(name); };
}

void TDetailedInterestReport::Open()
{
    InSnapshot(Database(), [this] {
        Query().Open();
        Opened();
    });
}

QVariant TDetailedInterestReport::Column(const QString& name) const
{
    return Query().FieldValue(name);
}

// Splits one amount between the O and N columns: a row with OFF_FLAG 1 and OP_SUM 12.50 gives 0
// for flag 0 and 12.50 for flag 1. A NULL flag gives 0 in both.
double TDetailedInterestReport::SumFor(const QString& column, int offFlag) const
{
    const QVariant flag = Column(col::kOffFlag);
    return !flag.isNull() && flag.toInt() == offFlag ? Column(column).toDouble() : 0.0;
}

// --- TPeriodPercDetReport --------------------------------------------------------------------

const QString& TPeriodPercDetReport::PeriodPercDetSql()
{
    // The date groups need the rows of one day together: the order is asked for.
    static const QString sql = Lines(
        {"select O.OP_DATE AS OP_DATE, D.OFF_FLAG, D.contract_id, sum(O.op_perc_sum)/100.00 AS OP_SUM",
         "from OPERATIONS O", "left join DEPOSITS D on D.contract_id = O.deposit_id",
         "left join contracts c on c.contract_id = O.deposit_id", "where O.OP_DATE between :StartDate and :EndDate",
         "and (C.CONTRACT_STATE <> 2 or O.OP_DATE < C.contract_close)", "and D.OFF_FLAG between 0 and :IsAll",
         "and OP_PERC_SUM <> 0", "group by O.OP_DATE, D.OFF_FLAG, D.contract_id", "union",
         "select C.CONTRACT_CLOSE AS OP_DATE, D.OFF_FLAG, D.contract_id, 0.0 AS OP_SUM", "from CONTRACTS C",
         "left join DEPOSITS D on D.contract_id = C.contract_id",
         "where C.CONTRACT_CLOSE between :StartDate and :EndDate", "and C.contract_state = 2",
         "and D.OFF_FLAG between 0 and :IsAll", "group by C.CONTRACT_CLOSE, D.OFF_FLAG, D.contract_id",
         "order by 1, 2, 3"});
    // The second half of the union adds a zero-interest row for each contract sold in the period,
    // to carry its sale figures even when it earned no interest. The first half leaves out a sold
    // contract's operations from its closing day on, so the two halves do not give the same
    // contract and day twice.
    return sql;
}

TPeriodPercDetReport::TPeriodPercDetReport(TDatabase* db, TContracts* settlement)
    : TDetailedInterestReport(db, PeriodPercDetSql()), settlement_(settlement)
{
}

QString TPeriodPercDetReport::TemplateName() const
{
    return OffOnly() ? QStringLiteral("periodPercOffDetReport") : QStringLiteral("periodPercDetReport");
}

// The sales must be loaded before the first row is read, since Field looks each one up by contract
// and day.
void TPeriodPercDetReport::Opened()
{
    if (!settlement_)
        throw EAssertionFailed(QStringLiteral("Отчету не задан список договоров") + Z_INFO("PeriodPercData"));
    sales_.Load(*settlement_, StartDate(), EndDate());
}

QStringList TPeriodPercDetReport::Fields() const
{
    return {QStringLiteral("OP_DATE"),       QStringLiteral("NUM"),           QStringLiteral("O_SUM"),
            QStringLiteral("N_SUM"),         QStringLiteral("O_SALE_PROFIT"), QStringLiteral("O_SALE_CPROFIT"),
            QStringLiteral("N_SALE_PROFIT"), QStringLiteral("N_SALE_CPROFIT")};
}

QVariant TPeriodPercDetReport::Field(const QString& name) const
{
    if (name == QLatin1String("OP_DATE"))
        return Column(col::kOpDate).toDate();
    if (name == QLatin1String("NUM"))
        return Column(col::kContractId).toInt();
    if (name == QLatin1String("O_SUM"))
        return SumFor(col::kOpSum, 0);
    if (name == QLatin1String("N_SUM"))
        return SumFor(col::kOpSum, 1);
    const bool income = name == QLatin1String("O_SALE_PROFIT") || name == QLatin1String("N_SALE_PROFIT");
    const bool profit = name == QLatin1String("O_SALE_CPROFIT") || name == QLatin1String("N_SALE_CPROFIT");
    // An unknown name is invalid, whereas a known sale column on a row without a sale is 0.0 and
    // can still be totalled.
    if (!income && !profit)
        return {};
    // A sale row: the contract was sold (and is still) on the row's day.
    const QVariant flag = Column(col::kOffFlag);
    const int wanted = name.startsWith(QLatin1Char('O')) ? 0 : 1;
    // If contract 17 was sold on 5 March, its interest row of 2 March finds no sale and shows 0.0;
    // only the row of the 5th shows the income and profit, in the column of its own OFF_FLAG.
    const TSaleSums* sale = sales_.Sale(Column(col::kContractId).toInt(), Field(QStringLiteral("OP_DATE")).toDate());
    if (!sale || flag.isNull() || flag.toInt() != wanted)
        return 0.0;
    return Units(income ? sale->income : sale->profit);
}

// --- TPenaltyPeriodPercDetReport -------------------------------------------------------------

const QString& TPenaltyPeriodPercDetReport::PeriodPercDetSql()
{
    // An operation stays in when either its interest or its penalty is not zero, so a payment of
    // penalty alone is still listed. Number and client name must appear in both group lists and at
    // the same position in both halves of the union.
    static const QString sql = Lines(
        {"select O.OP_DATE AS OP_DATE, D.OFF_FLAG, D.contract_id,",
         "C.contract_num, ",
         "sum(O.op_perc_sum)/100.00 AS OP_SUM,",
         "sum(O.op_penalty_sum)/100.00 AS OP_PENALTY_SUM,",
         "CL.client_name",
         "from PENALTY_OPERATIONS O",
         "left join PENALTY_DEPOSITS D on D.contract_id = O.deposit_id",
         "left join PENALTY_CONTRACTS C on C.contract_id = D.contract_id",
         "left join CLIENTS CL on CL.client_id = C.client_id",
         "where O.OP_DATE between :StartDate and :EndDate",
         "and D.OFF_FLAG between 0 and :IsAll",
         "and (OP_PERC_SUM <> 0 OR OP_PENALTY_SUM <> 0)",
         "group by O.OP_DATE, D.OFF_FLAG, D.contract_id, C.contract_num,CL.client_name",
         "union",
         "select C.CONTRACT_CLOSE AS OP_DATE, D.OFF_FLAG, D.contract_id,",
         "C.contract_num, ",
         "0.0 AS OP_SUM, 0.0 AS OP_PENALTY_SUM, CL.client_name ",
         "from PENALTY_CONTRACTS C",
         "left join PENALTY_DEPOSITS D on D.contract_id = C.contract_id",
         "left join CLIENTS CL on CL.client_id = C.client_id",
         "where C.CONTRACT_CLOSE between :StartDate and :EndDate",
         "and C.contract_state = 2",
         "and D.OFF_FLAG between 0 and :IsAll",
         "group by C.CONTRACT_CLOSE, D.OFF_FLAG, D.contract_id,C.contract_num,CL.client_name",
         "order by 1, 2, 3"});
    return sql;
}

TPenaltyPeriodPercDetReport::TPenaltyPeriodPercDetReport(TDatabase* db)
    : TDetailedInterestReport(db, PeriodPercDetSql())
{
}

QString TPenaltyPeriodPercDetReport::TemplateName() const
{
    return OffOnly() ? QStringLiteral("PenaltyPeriodPercOffDetReport") : QStringLiteral("PenaltyPeriodPercDetReport");
}

QStringList TPenaltyPeriodPercDetReport::Fields() const
{
    return {QStringLiteral("OP_DATE"),      QStringLiteral("NUM"),   QStringLiteral("CLIENT"),
            QStringLiteral("O_SUM"),        QStringLiteral("N_SUM"), QStringLiteral("O_PENALTY_SUM"),
            QStringLiteral("N_PENALTY_SUM")};
}

QVariant TPenaltyPeriodPercDetReport::Field(const QString& name) const
{
    if (name == QLatin1String("OP_DATE"))
        return Column(col::kOpDate).toDate();
    // The contract's number is text here, while the first variant's NUM is the integer contract
    // id.
    if (name == QLatin1String("NUM"))
        return Column(col::kContractNum).toString();
    if (name == QLatin1String("CLIENT"))
        return Column(col::kClientName).toString();
    if (name == QLatin1String("O_SUM"))
        return SumFor(col::kOpSum, 0);
    if (name == QLatin1String("N_SUM"))
        return SumFor(col::kOpSum, 1);
    if (name == QLatin1String("O_PENALTY_SUM"))
        return SumFor(col::kOpPenaltySum, 0);
    if (name == QLatin1String("N_PENALTY_SUM"))
        return SumFor(col::kOpPenaltySum, 1);
    return {};
}

} // namespace zalogar::report
