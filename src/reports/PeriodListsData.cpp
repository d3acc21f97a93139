/*
 * Turns contract, storage and log queries into reports that are either returned prepared or shown
 * in a preview. A contract list gets its SQL from a variant at construction; Prepare and Print
 * then call Run, which binds the period and opens the queries, load the template and hand the
 * report the main query and Variable as its callback. Run has to come first, because the template
 * choice and the variables read the period it stores. Two lists also fill a map by contract id in
 * Run, which Variable consults for the current row. Amounts are computed as whole hundredths and
 * go back to units on output.
 */
#include "reports/PeriodListsData.h"

#include "data/Errors.h"
#include "data/SchemaNames.h"
#include "domain/Contracts.h"
#include "domain/calc/Calculator.h"
#include "reports/engine/Report.h"
#include "reports/engine/TemplateLoader.h"

#include <cmath>

namespace zalogar::report {

// The contract id serves as the printed number here. Other functions compare numberField with
// kContractId to tell the variants apart, so changing that value would also switch select lists
// and template fields.
const TListVariant& FirstListVariant()
{
    // The interest expression is pasted into the closed-contracts statement, where F is the alias
    // of the final payment; it has no meaning in the other statements.
    static const TListVariant v{QString(), col::kContractId, col::kContractId, QStringLiteral("F.OP_PERC_SUM"),
                                QStringLiteral("storageRep")};
    return v;
}

// As numberField is not the contract id, the statements also select CONTRACT_NUM and the templates
// have their id field renamed to it. Opened and sold contracts are ordered by date first, then by
// id.
const TListVariant& PenaltyListVariant()
{
    // Interest and penalty paid together make the "Заплачено" columns.
    static const TListVariant v{QStringLiteral("PENALTY_"), col::kContractNum, col::kContractDate,
                                QStringLiteral("(F.OP_PERC_SUM+F.OP_PENALTY_SUM)"),
                                QStringLiteral("PenaltyStorageRep")};
    return v;
}

// Converts units from a query into whole hundredths. Rounding matters because the value passes
// through a double: 0.29 * 100 comes out slightly below 29, and plain truncation would lose a
// hundredth.
calc::Money Hundredths(const QVariant& scaled)
{
    // A null or absent amount counts as zero, so callers can subtract without testing for it.
    if (!scaled.isValid() || scaled.isNull())
        return 0;
    return static_cast<calc::Money>(std::llround(scaled.toDouble() * 100.0));
}

namespace {

// The reverse of Hundredths for the printed value: 1250 becomes 12.5.
QVariant Units(calc::Money hundredths)
{
    return double(hundredths) / 100.0;
}

// The table names of the variant; only these enter the statements' texts.
QString Tables(const TListVariant& v, QString sql)
{
    // Replaces the markers throughout the text, also where they qualify a column: with the prefix
    // PENALTY_, %C.NOTE becomes PENALTY_CONTRACTS.NOTE. Tables written without a marker, such as
    // CLIENTS, are shared by both variants.
    return sql.replace(QStringLiteral("%C"), v.prefix + QStringLiteral("CONTRACTS"))
        .replace(QStringLiteral("%D"), v.prefix + QStringLiteral("DEPOSITS"))
        .replace(QStringLiteral("%O"), v.prefix + QStringLiteral("OPERATIONS"));
}

// A second-variant list also selects the contract's number.
QString NumberColumn(const TListVariant& v, const QString& line)
{
    // Gives an empty text when the id is the number, so the caller can join the result into its
    // select list without a condition.
    return v.numberField == col::kContractId ? QString() : Tables(v, line);
}

// The preview opens only if Prepare reports success; otherwise the call ends without showing
// anything.
void PrintPrepared(TReport& rep, QWidget* parent)
{
    if (rep.Prepare(parent))
        rep.ShowPreview(parent);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TPeriodListReport::TPeriodListReport(TDatabase* db, const TListVariant& variant, QString sourceName,
                                     QString fullTemplate, QString offTemplate, const QString& sql)
    : db_(db), variant_(variant), sourceName_(std::move(sourceName)), fullTemplate_(std::move(fullTemplate)),
      offTemplate_(std::move(offTemplate)), main_(db, sql)
{
}

TPeriodListReport::~TPeriodListReport() = default;

// Binds the period and opens the main query. Reports with extra figures call this first and then
// load their own data for the same period.
void TPeriodListReport::Run(const TPeriod& period)
{
    // Stored before anything else because Template and Variable read it later, while the report is
    // being built.
    period_ = period;
    main_.Close();
    main_.SetParam(QStringLiteral("StartDate"), period.start);
    main_.SetParam(QStringLiteral("EndDate"), period.end);
    // Used as the upper bound in "OFF_FLAG between 0 and :IsAll": 0 leaves the rows with flag 0, 1
    // lets in those with flag 1 as well.
    main_.SetParam(QStringLiteral("IsAll"), period.IsAll());
    main_.Open();
}

// Answers the two period dates and returns an invalid value for other names. The derived reports
// try their own names first and fall back to this.
QVariant TPeriodListReport::Variable(const QString& name) const
{
    if (name == QLatin1String("StartDate"))
        return period_.start;
    if (name == QLatin1String("EndDate"))
        return period_.end;
    return {};
}

// Puts one amount into one of two columns according to the row's OFF_FLAG and zero into the other,
// so that both columns can be totalled. With base SUM, amount 150000 and flag 1, O_SUM gives 0 and
// N_SUM gives 1500. A name that is neither of the two gives an invalid value.
QVariant TPeriodListReport::Split(const QString& name, const QString& base, calc::Money amount) const
{
    // A null flag converts to 0, so such a row falls into the O_ column.
    const bool off = Field(col::kOffFlag).toInt() == 1;
    if (name == QStringLiteral("O_") + base)
        return Units(off ? 0 : amount);
    if (name == QStringLiteral("N_") + base)
        return Units(off ? amount : 0);
    return {};
}

// Call it after Run: the choice between the two templates depends on the stored period.
TReportTemplate TPeriodListReport::Template() const
{
    TReportTemplate t = TTemplateLoader::Load(period_.offOnly ? offTemplate_ : fullTemplate_);
    // The templates are written for the contract id. Renaming the field makes them print the
    // contract's own number, while the query still selects the id that Variable needs for its
    // lookups.
    if (variant_.numberField != col::kContractId)
        TTemplateLoader::RenameField(t, sourceName_, col::kContractId, variant_.numberField);
    return t;
}

// Builds the report without a parent window and with a given locale. The result is returned by
// value, as the report object itself ends with this call.
TPreparedReport TPeriodListReport::Prepare(const TPeriod& period, const QLocale& locale)
{
    Run(period);
    TReport rep(Template());
    rep.SetLocale(locale);
    rep.RegisterDataSource(sourceName_, &main_);
    // The callback holds this object's address, and the data source is registered by address too;
    // both outlive the local report.
    rep.OnUnknownVariable = [this](const QString& name) { return Variable(name); };
    rep.PrepareQuietly();
    return rep.Prepared();
}

// The same steps as Prepare, but with the report's default locale and a preview on top of the
// parent window.
void TPeriodListReport::Print(const TPeriod& period, QWidget* parent)
{
    Run(period);
    TReport rep(Template());
    rep.RegisterDataSource(sourceName_, &main_);
    rep.OnUnknownVariable = [this](const QString& name) { return Variable(name); };
    PrintPrepared(rep, parent);
}

// ---------------------------------------------------------------------------------------------
// "Заключенные договоры", "Суммы в договорах"

QString TOpenedReport::MainSql(const TListVariant& v, bool sumsAtEnd)
{
    // DEPOSIT_SUM leaves the statement in units, which is why Variable passes it through
    // Hundredths before subtracting. The id is selected in each of the three lists, since the
    // totals are looked up by it.
    const QString select =
        v.numberField == col::kContractId
            ? QStringLiteral("SELECT %C.CONTRACT_ID, CLIENTS.CLIENT_NAME, %D.DEPOSIT_SUBJ, %D.SUBJECT_PRICE, "
                             "CONTRACT_STATES.STATE_NAME, %C.CONTRACT_DATE, %D.OFF_FLAG, %D.DEPOSIT_SUM/100.00 AS "
                             "DEPOSIT_SUM \n")
        : sumsAtEnd
            ? QStringLiteral("SELECT %C.CONTRACT_ID, \n"
                             "%C.CONTRACT_DATE, \n"
                             "%C.CONTRACT_NUM,\n"
                             "CLIENTS.CLIENT_NAME, %D.DEPOSIT_SUBJ, %D.SUBJECT_PRICE, CONTRACT_STATES.STATE_NAME, "
                             "%C.CONTRACT_DATE, %D.OFF_FLAG, %D.DEPOSIT_SUM/100.00 AS DEPOSIT_SUM \n")
            : QStringLiteral("SELECT %C.CONTRACT_ID, CLIENTS.CLIENT_NAME, %D.DEPOSIT_SUBJ, %D.SUBJECT_PRICE, "
                             "CONTRACT_STATES.STATE_NAME, %C.CONTRACT_DATE, \n"
                             "%C.CONTRACT_NUM, \n"
                             "%D.OFF_FLAG, %D.DEPOSIT_SUM/100.00 AS DEPOSIT_SUM \n");
    // For the sums at the end of the period a contract must also still be open after the last day.
    // With a period ending on 31 March, one closed on 31 March is left out and one closed on 1
    // April stays in.
    const QString condition = sumsAtEnd
                                  ? QStringLiteral("      (%C.CONTRACT_DATE BETWEEN :StartDate and :EndDate) and\n"
                                                   "      (%C.CONTRACT_CLOSE IS NULL or\n"
                                                   "       %C.CONTRACT_CLOSE > :EndDate) and\n"
                                                   "      (%D.OFF_FLAG between 0 and :IsAll)\n")
                                  : QStringLiteral("      (%C.CONTRACT_DATE BETWEEN :StartDate and :EndDate) and\n"
                                                   "      (%D.OFF_FLAG between 0 and :IsAll)\n");
    // Contracts of one day keep the order of their ids.
    const QString order = v.openedOrder == col::kContractId
                              ? QStringLiteral("ORDER BY %C.CONTRACT_ID")
                              : QStringLiteral("ORDER BY %C.") + v.openedOrder + QStringLiteral(", %C.CONTRACT_ID");
    // The joins are inner ones, so a contract appears only if its deposit, client and state rows
    // exist.
    return Tables(v,
                  select +
                      QStringLiteral("FROM %D\n"
                                     "   INNER JOIN %C ON (%D.CONTRACT_ID = %C.CONTRACT_ID)\n"
                                     "   INNER JOIN CLIENTS ON (%C.CLIENT_ID = CLIENTS.CLIENT_ID)\n"
                                     "   INNER JOIN CONTRACT_STATES ON (%C.CONTRACT_STATE = CONTRACT_STATES.STATE_ID)\n"
                                     "WHERE \n"
                                     "   (\n") +
                      condition + QStringLiteral("   )\n") + order);
}

// Sums the operations per contract; an operation's DEPOSIT_ID is matched with the contract id. Run
// reads the result by position, so the id must stay first and the sum second. OFF_FLAG is not
// tested here: totals of contracts outside the main list are simply not looked up. With sumsAtEnd,
// operations after the end date do not count.
QString TOpenedReport::SumsSql(const TListVariant& v, bool sumsAtEnd)
{
    // The operations of every contract of the period at once, instead of a query per row.
    return Tables(v, QStringLiteral("select O.DEPOSIT_ID AS CONTRACT_ID, sum(O.OP_SUM) /100.00 AS TOTAL_SUM\n"
                                    "from %O O\n"
                                    "inner join %C C on C.CONTRACT_ID = O.DEPOSIT_ID\n"
                                    "where C.CONTRACT_DATE between :StartDate and :EndDate\n") +
                         (sumsAtEnd ? QStringLiteral("and O.OP_DATE <= :EndDate\n") : QString()) +
                         QStringLiteral("group by O.DEPOSIT_ID"));
}

// One flag selects the source name, both templates and both statements, and these belong together:
// the source name is also the one under which Template renames the number field.
TOpenedReport::TOpenedReport(TDatabase* db, const TListVariant& variant, bool sumsAtEnd)
    : TPeriodListReport(db, variant, sumsAtEnd ? QStringLiteral("ContractsSums2Query") : QStringLiteral("openedQuery"),
                        sumsAtEnd ? QStringLiteral("ContractsSumsRep2") : QStringLiteral("openedRep"),
                        sumsAtEnd ? QStringLiteral("ContractsSumsOffRep2") : QStringLiteral("openedOffRep"),
                        MainSql(variant, sumsAtEnd)),
      sums_(db, SumsSql(variant, sumsAtEnd))
{
}

// Loads the list and then the operation totals for the same dates, so that Variable can answer
// from memory for each row.
void TOpenedReport::Run(const TPeriod& period)
{
    TPeriodListReport::Run(period);
    sums_.Close();
    sums_.SetParam(QStringLiteral("StartDate"), period.start);
    sums_.SetParam(QStringLiteral("EndDate"), period.end);
    sums_.Open();
    // Without this, totals of a previous period would remain for contracts that have no operations
    // in the new one.
    totals_.clear();
    for (int r = 0; r < sums_.RowCount(); ++r)
        totals_[sums_.ValueAt(r, 0).toInt()] = Hundredths(sums_.ValueAt(r, 1));
}

// O_SUM and N_SUM print what is left of the loan: the deposit sum less the operations. A deposit
// of 1000.00 with operations of 300.00 gives 100000 - 30000 = 70000, printed as 700 in the column
// of the row's flag.
QVariant TOpenedReport::Variable(const QString& name) const
{
    if (name == QLatin1String("O_SUM") || name == QLatin1String("N_SUM")) {
        // An invalid id field means there is no contract to look up, so no amount is given instead
        // of a zero.
        if (!Field(col::kContractId).isValid())
            return {};
        const auto it = totals_.find(Field(col::kContractId).toInt());
        // The grouped query returns no row for a contract without operations; its whole deposit
        // sum is then still owed.
        const calc::Money total = it == totals_.end() ? 0 : it->second;
        return Split(name, QStringLiteral("SUM"), Hundredths(Field(col::kDepositSum)) - total);
    }
    return TPeriodListReport::Variable(name);
}

// ---------------------------------------------------------------------------------------------
// "Закрытые договоры"

QString TClosedReport::MainSql(const TListVariant& v)
{
    // One statement instead of a union and a query per row. The final payment is the last
    // operation (by OP_ID) of the day of closing, also when a later-booked operation carries
    // another date; without one on that day it is 0 and 0. The base before it counts the
    // operations up to that day booked before it (before the last one up to that day when
    // there was no payment on it). The operation ids are found first, so that the final
    // payment is then read by its key.
    return Tables(
        v, QStringLiteral("select C.CONTRACT_ID, CL.CLIENT_NAME,\n") +
               NumberColumn(v, QStringLiteral("C.CONTRACT_NUM, \n")) +
               QStringLiteral("C.contract_date, C.contract_close,\n"
                              "D.DEPOSIT_SUBJ, D.DEPOSIT_SUM, D.OFF_FLAG,\n"
                              "coalesce(F.OP_SUM, 0)/100.00 AS OP_SUM, \n"
                              "coalesce(") +
               v.paidInterest +
               QStringLiteral(", 0)/100.00 AS OP_PERC_SUM,\n"
                              "(D.DEPOSIT_SUM - coalesce((select sum(E.OP_SUM) from %O E\n"
                              "    where E.DEPOSIT_ID = X.CONTRACT_ID and E.OP_DATE <= X.CONTRACT_CLOSE\n"
                              "      and E.OP_ID < coalesce(X.FINAL_ID, X.LAST_ID)), 0)) / 100.00 AS BEFORE_OP_SUM\n"
                              "from (select C0.CONTRACT_ID, C0.CONTRACT_CLOSE,\n"
                              "        (select max(O1.OP_ID) from %O O1 where O1.DEPOSIT_ID = C0.CONTRACT_ID\n"
                              "           and O1.OP_DATE = C0.CONTRACT_CLOSE) AS FINAL_ID,\n"
                              "        (select max(M.OP_ID) from %O M where M.DEPOSIT_ID = C0.CONTRACT_ID\n"
                              "           and M.OP_DATE <= C0.CONTRACT_CLOSE) AS LAST_ID\n"
                              "      from %C C0\n"
                              "      where C0.CONTRACT_STATE = 1\n"
                              "        and C0.CONTRACT_CLOSE between :StartDate and :EndDate) X\n"
                              "join %C C on C.CONTRACT_ID = X.CONTRACT_ID\n"
                              "left join CLIENTS CL on CL.client_id = C.client_id\n"
                              "left join %D D on D.contract_id = C.contract_id\n"
                              "left join %O F on F.OP_ID = X.FINAL_ID\n"
                              "where D.OFF_FLAG between 0 and :IsAll\n"
                              "order by C.CONTRACT_ID"));
}

// Example for the statement: a deposit of 1000 has operation 5 of 200 and, on the closing day,
// operation 9 of 800. The final payment is 9, and the base before it is 1000 - 200 = 800. Without
// operation 9 the final payment is 0, the last operation is 5, nothing precedes it and the base is
// 1000.
TClosedReport::TClosedReport(TDatabase* db, const TListVariant& variant)
    : TPeriodListReport(db, variant, QStringLiteral("closed2Query"), QStringLiteral("closed2Rep"),
                        QStringLiteral("closed2OffRep"), MainSql(variant))
{
}

// Strips the two-letter prefix, finds the query column for the rest and lets Split choose the
// side. Names that match no entry fall through to the period dates.
QVariant TClosedReport::Variable(const QString& name) const
{
    // The printed names differ from the query's columns: BEFORE_SUM, for example, is read from
    // BEFORE_OP_SUM. A new amount needs an entry here and its column in MainSql.
    static const std::pair<const char*, const char*> columns[] = {
        {"BEFORE_SUM", "BEFORE_OP_SUM"}, {"SUM", "OP_SUM"}, {"PERC", "OP_PERC_SUM"}};
    if (name.startsWith(QLatin1String("O_")) || name.startsWith(QLatin1String("N_"))) {
        for (const auto& [base, column] : columns)
            if (name.mid(2) == QLatin1String(base))
                return Split(name, QLatin1String(base), Hundredths(Field(QLatin1String(column))));
    }
    return TPeriodListReport::Variable(name);
}

// ---------------------------------------------------------------------------------------------
// "Реализованные договоры"

QString TSaledReport::MainSql(const TListVariant& v)
{
    // Only a contract sold now counts (a reopened and closed one keeps its old sale row); a
    // sale whose agent is empty or gone is listed with the agent empty.
    const QString select =
        v.numberField == col::kContractId
            ? QStringLiteral("SELECT SALES.SALE_SUM/100.00 AS SALE_SUM, AGENTS.AGENT_NAME, SALES.CONTRACT_ID, "
                             "%C.CONTRACT_DATE, %C.CONTRACT_CLOSE, %D.DEPOSIT_SUM/100.00 AS DEPOSIT_SUM, "
                             "%D.SUBJECT_PRICE/100.00 AS SUBJECT_PRICE, %D.DEPOSIT_SUBJ, \n")
            : QStringLiteral("SELECT SALES.SALE_SUM/100.00 AS SALE_SUM, AGENTS.AGENT_NAME, SALES.CONTRACT_ID, "
                             "%C.CONTRACT_DATE, \n"
                             "%C.CONTRACT_NUM, %C.CONTRACT_CLOSE, %D.DEPOSIT_SUM/100.00 AS DEPOSIT_SUM, "
                             "%D.SUBJECT_PRICE/100.00 AS SUBJECT_PRICE, %D.DEPOSIT_SUBJ, \n");
    // Both select lists above end with a comma, so this part has to begin with a column. The id as
    // second sort key fixes the order of contracts with the same date.
    return Tables(v, select +
                         QStringLiteral("%D.OFF_FLAG,\n"
                                        "SALES.SALE_INFO, CLIENTS.CLIENT_NAME\n"
                                        "FROM CLIENTS\n"
                                        "   INNER JOIN %C ON (CLIENTS.CLIENT_ID = %C.CLIENT_ID)\n"
                                        "   INNER JOIN SALES ON (%C.CONTRACT_ID = SALES.CONTRACT_ID)\n"
                                        "   LEFT JOIN AGENTS ON (SALES.AGENT_ID = AGENTS.AGENT_ID)\n"
                                        "   INNER JOIN %D ON (SALES.CONTRACT_ID = %D.CONTRACT_ID)\n"
                                        "where %C.CONTRACT_CLOSE between :StartDate and :EndDate\n"
                                        "and %C.CONTRACT_STATE = 2\n"
                                        "and %D.OFF_FLAG between 0 and :IsAll\n"
                                        "order by %C.") +
                         v.openedOrder + QStringLiteral(", SALES.CONTRACT_ID"));
}

// The settlement pointer is stored unchecked; Run tests it for null, and it must still be valid
// whenever Run is called.
TSaledReport::TSaledReport(TDatabase* db, const TListVariant& variant, TContracts* settlement)
    : TPeriodListReport(db, variant, QStringLiteral("saledQuery"), QStringLiteral("saledRep"),
                        QStringLiteral("saledOffRep"), MainSql(variant)),
      settlement_(settlement)
{
}

// Loads the sold contracts and works out base, income and profit for each of them before printing
// starts, so a missing debt stops the report instead of leaving a gap in it.
void TSaledReport::Run(const TPeriod& period)
{
    // Tested before the query is opened, because the figures cannot be computed without the
    // settlement object.
    if (!settlement_)
        throw EAssertionFailed(QStringLiteral("Отчету о реализованных договорах не задан список договоров") +
                               Z_INFO("PeriodListsData"));
    TPeriodListReport::Run(period);
    figures_.clear();
    // One call fetches the debts of the whole period by contract id, which avoids a calculation
    // request for each row.
    const std::map<int, calc::TwoSums> debts = settlement_->GetSaleDebts(period.start, period.end);
    TSqlDataSource& q = MainQuery();
    for (int r = 0; r < q.RowCount(); ++r) {
        const int id = q.ValueAt(r, col::kContractId).toInt();
        const auto it = debts.find(id);
        // Each listed contract needs a debt entry. Entries for contracts that are not in the list
        // are ignored.
        if (it == debts.end())
            throw Exception(QStringLiteral("Не удалось прочитать информацию из базы данных ") +
                            Z_INFO("PeriodListsData"));
        // SALE_SUM comes in units, while the calculator functions take hundredths.
        const calc::Money sale = Hundredths(q.ValueAt(r, col::kSaleSum));
        // The order is base, income, profit; Variable prints them as SUM, SALE_PROFIT and
        // SALE_CPROFIT.
        figures_[id] = {it->second.Base(), calc::SaleIncome(sale, it->second), calc::SaleProfit(sale, it->second)};
    }
}

// Answers from the figures of the current row's contract. SUM is the base of the debt here, not
// the sale sum, which the template can take from the query.
QVariant TSaledReport::Variable(const QString& name) const
{
    if (name.startsWith(QLatin1String("O_")) || name.startsWith(QLatin1String("N_"))) {
        const auto it = figures_.find(Field(col::kContractId).toInt());
        if (it == figures_.end())
            return {};
        const QString base = name.mid(2);
        if (base == QLatin1String("SUM"))
            return Split(name, base, it->second.base);
        if (base == QLatin1String("SALE_PROFIT"))
            return Split(name, base, it->second.income);
        if (base == QLatin1String("SALE_CPROFIT"))
            return Split(name, base, it->second.profit);
        // A prefixed name outside these three ends here with an invalid value; the inherited
        // method knows only the period dates.
        return {};
    }
    return TPeriodListReport::Variable(name);
}

// ---------------------------------------------------------------------------------------------
// "Складская ведомость"

QString TStorageList::Sql(const TListVariant& v)
{
    // Outer joins: a pledge whose place is not given (or gone) is still in the stock, with its
    // place empty.
    return Tables(v, QStringLiteral("SELECT CLIENTS.CLIENT_NAME, %C.CONTRACT_ID, \n"
                                    "%C.CONTRACT_NUM,\n"
                                    "%C.CONTRACT_DATE,\n"
                                    "%D.DEPOSIT_SUBJ, PLACES.PLACE_NAME, %C.NOTE\n"
                                    "FROM %C\n"
                                    "   LEFT JOIN %D ON (%D.CONTRACT_ID = %C.CONTRACT_ID)\n"
                                    "   LEFT JOIN PLACES ON (PLACES.PLACE_ID = %D.DEPOSIT_PLACE)\n"
                                    "   LEFT JOIN CLIENTS ON (%C.CLIENT_ID = CLIENTS.CLIENT_ID)\n"
                                    "WHERE %C.CONTRACT_STATE = 0\n"
                                    "ORDER BY %C.CONTRACT_DATE, %C.CONTRACT_ID"));
}

// There is no period: the statement lists the contracts in state 0 at the time it is read.
TStorageList::TStorageList(TDatabase* db, const TListVariant& variant) : variant_(variant), query_(db, Sql(variant)) {}

// Closing first makes a repeated call read the stock again.
void TStorageList::Open()
{
    query_.Close();
    query_.Open();
}

TPreparedReport TStorageList::Prepare(const QLocale& locale)
{
    // A list that is already open is printed as it was last read. Call Open beforehand to include
    // later changes.
    if (!query_.IsActive())
        Open();
    // The variant names its own template here, so no field has to be renamed.
    TReport rep(TTemplateLoader::Load(variant_.storageTemplate));
    rep.SetLocale(locale);
    rep.RegisterDataSource(QStringLiteral("storageQuery"), &query_);
    rep.PrepareQuietly();
    return rep.Prepared();
}

// Follows the same rule as Prepare: it reads the stock only if that has not been done yet.
void TStorageList::Print(QWidget* parent)
{
    if (!query_.IsActive())
        Open();
    TReport rep(TTemplateLoader::Load(variant_.storageTemplate));
    rep.RegisterDataSource(QStringLiteral("storageQuery"), &query_);
    PrintPrepared(rep, parent);
}

// ---------------------------------------------------------------------------------------------
// "Логирование"

QString TLogReport::TypeList(bool added, bool changed, bool deleted)
{
    // Добавление = 1, Изменение = 2, Удаление = 4, added up; none means all.
    static const char* const lists[] = {"1,2,3", "1", "2", "1,2", "3", "1,3", "2,3", "1,2,3"};
    // The three flags form an index from 0 to 7 into the lists. Added and deleted give 1 + 4 = 5,
    // which is "1,3": deletion weighs 4 in the index but is stored as type 3. Index 0 and index 7
    // both select the three types.
    return QLatin1String(lists[(added ? 1 : 0) + (changed ? 2 : 0) + (deleted ? 4 : 0)]);
}

// The type list becomes part of the text and should come from TypeList; the other values are bound
// as parameters. The agent condition is added only on request, because an entry without a matching
// agent has a null name, which no LIKE pattern matches, not even "%".
QString TLogReport::Sql(const QString& typeList, bool agentChosen)
{
    // LOG_DATE holds the time of the change: the period runs up to the start of the day after
    // its end. Without an agent every entry is printed, also those of logins that are no agent.
    return QStringLiteral("select L.LOG_DATE, L.LOG_TABLE, A.AGENT_NAME, L.LOG_USER, L.LOG_INFO from LOG L left join "
                          "AGENTS A on UPPER(L.log_user) = UPPER(A.agent_login) where (\n"
                          "(LOG_DATE >= :StartDate and LOG_DATE < :DayAfterEnd ) and\n"
                          "(LOG_TYPE in (") +
           typeList + QStringLiteral(")\n ) and\n") +
           (agentChosen ? QStringLiteral("(UPPER(AGENT_NAME) LIKE :LogUser ) and\n") : QString()) +
           QStringLiteral("(UPPER(LOG_TABLE) LIKE :LogTable )\n"
                          ")\n"
                          "order by L.LOG_DATE");
}

// The log starts with the statement for the three types and no agent; Run replaces it according to
// the filter.
TLogReport::TLogReport(TDatabase* db)
    : log_(db, Sql(TypeList(true, true, true), false)),
      agents_(db, QStringLiteral("select AGENT_ID, AGENT_NAME from AGENTS order by AGENT_NAME")),
      tables_(db, QStringLiteral("select DBTABLE, TABLE_NAME from TABLES_TABLE order by TABLE_NAME"))
{
}

// Rebuilds the statement for the filter, binds its values and opens the log. Text values are put
// in upper case to match the UPPER calls in the statement.
void TLogReport::Run(const TLogFilter& f)
{
    // Trimmed before the test for emptiness, so a field holding only spaces means no agent was
    // chosen.
    const QString agent = f.agentText.trimmed().toUpper();
    log_.SetSql(Sql(TypeList(f.added, f.changed, f.deleted), !agent.isEmpty()));
    log_.SetParam(QStringLiteral("StartDate"), f.start.startOfDay());
    // For a period ending on 31 March the bound is the start of 1 April, so a change made late on
    // 31 March is still included.
    log_.SetParam(QStringLiteral("DayAfterEnd"), f.end.addDays(1).startOfDay());
    // The added "%" makes this a match by beginning: "ab" finds the names that start with AB.
    log_.SetParam(QStringLiteral("LogUser"), agent + QLatin1Char('%'));
    // The visible text decides whether a table was chosen, and the key supplies the value. A
    // cleared field thus means every table, even if a key is still set.
    log_.SetParam(QStringLiteral("LogTable"), f.tableText.trimmed().isEmpty()
                                                  ? QStringLiteral("%")
                                                  : f.tableKey.trimmed().toUpper() + QLatin1Char('%'));
    log_.Open();
}

// Runs the filter afresh on each call, unlike the storage list, so the result reflects the log at
// that moment.
TPreparedReport TLogReport::Prepare(const TLogFilter& filter, const QLocale& locale)
{
    Run(filter);
    TReport rep(TTemplateLoader::Load(QStringLiteral("logRep")));
    rep.SetLocale(locale);
    rep.RegisterDataSource(QStringLiteral("LogQuery"), &log_);
    rep.PrepareQuietly();
    return rep.Prepared();
}

// Runs the filter again as well and shows the preview with the report's default locale.
void TLogReport::Print(const TLogFilter& filter, QWidget* parent)
{
    Run(filter);
    TReport rep(TTemplateLoader::Load(QStringLiteral("logRep")));
    rep.RegisterDataSource(QStringLiteral("LogQuery"), &log_);
    PrintPrepared(rep, parent);
}

} // namespace zalogar::report
