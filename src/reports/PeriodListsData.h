#pragma once
// What the contract-list tabs of the period reports window print, kept apart from the widgets:
// "Заключенные договоры", "Суммы в договорах", "Закрытые договоры", "Реализованные договоры",
// "Складская ведомость" and "Логирование". Each report object owns its queries, answers the
// variables of its templates at the current row and prepares its template, with or without a
// window:
//
//   TOpenedReport opened(&db, FirstListVariant());
//   opened.Print({start, end, offOnly}, this);          // the tab's "Печать"
//   TPreparedReport rep = opened.Prepare({start, end, offOnly});   // tools and tests
//
// The sums a row prints come from one grouped query (or the main query itself) per print, and
// each sold contract is settled once per print, however often the engine asks.

#include "domain/calc/TwoSums.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/engine/SqlDataSource.h"

#include <QDate>
#include <QLocale>
#include <map>
#include <unordered_map>

class QWidget;

namespace zalogar {
class TContracts;
class TDatabase;
} // namespace zalogar

namespace zalogar::report {

// What the two variants' lists differ in; the variant's window picks its own.
struct TListVariant
{
    QString prefix;          // of the contracts, deposits and operations tables: "" or "PENALTY_"
    QString numberField;     // what the first column shows: CONTRACT_ID or CONTRACT_NUM
    QString openedOrder;     // the column the opened lists are ordered by
    QString paidInterest;    // the final payment's interest, over OPERATIONS F
    QString storageTemplate; // the storage list's template
};
const TListVariant& FirstListVariant();
const TListVariant& PenaltyListVariant();

// The inputs of a tab with a period and the "O" box.
struct TPeriod
{
    QDate start;
    QDate end;
    bool offOnly = false; // "O" checked: only OFF_FLAG 0, and the O-only template

    int IsAll() const { return offOnly ? 0 : 1; }
};

// A sum the query gives in currency units, back in hundredths (NULL: 0).
calc::Money Hundredths(const QVariant& scaled);

// One tab's report over one main query.
class TPeriodListReport
{
public:
    TPeriodListReport(TDatabase* db, const TListVariant& variant, QString sourceName, QString fullTemplate,
                      QString offTemplate, const QString& sql);
    virtual ~TPeriodListReport();
    TPeriodListReport(const TPeriodListReport&) = delete;
    TPeriodListReport& operator=(const TPeriodListReport&) = delete;

    // Closes the queries, sets their parameters from the period and opens them again.
    virtual void Run(const TPeriod& period);
    // The variable of the templates at the main query's current row; invalid when not answered.
    virtual QVariant Variable(const QString& name) const;

    // The tab's template for the period's "O" setting, with the variant's first column.
    TReportTemplate Template() const;
    // Run, then the template laid out without any window.
    TPreparedReport Prepare(const TPeriod& period, const QLocale& locale = QLocale());
    // The tab's "Печать": run, prepare with the progress window, preview when prepared.
    void Print(const TPeriod& period, QWidget* parent);

    TSqlDataSource& MainQuery() { return main_; }
    const QString& SourceName() const { return sourceName_; }
    const TPeriod& Period() const { return period_; }

protected:
    const TListVariant& Variant() const { return variant_; }
    TDatabase* Database() const { return db_; }
    // The main query's value at its current row.
    QVariant Field(const QString& name) const { return main_.FieldValue(name); }
    // amount (hundredths) as the О or Н variable of the current row: the row's OFF_FLAG decides.
    QVariant Split(const QString& name, const QString& base, calc::Money amount) const;

private:
    TDatabase* db_;
    const TListVariant& variant_;
    QString sourceName_;
    QString fullTemplate_;
    QString offTemplate_;
    TSqlDataSource main_;
    TPeriod period_;
};

// "Заключенные договоры" (sumsAtEnd false: every operation counts) and "Суммы в договорах"
// (sumsAtEnd true: only contracts still open after the period, operations through its end).
class TOpenedReport : public TPeriodListReport
{
public:
    TOpenedReport(TDatabase* db, const TListVariant& variant, bool sumsAtEnd = false);

    void Run(const TPeriod& period) override;
    // O_SUM, N_SUM: DEPOSIT_SUM minus the sum of the counted operations; StartDate, EndDate.
    QVariant Variable(const QString& name) const override;

    // openedQuery2 / ContractsSums2Query2: CONTRACT_ID and TOTAL_SUM of every contract of the
    // period that has operations, read once per print.
    TSqlDataSource& SumsQuery() { return sums_; }

    static QString MainSql(const TListVariant& variant, bool sumsAtEnd);
    static QString SumsSql(const TListVariant& variant, bool sumsAtEnd);

private:
    TSqlDataSource sums_;
    std::unordered_map<int, calc::Money> totals_;
};

// "Закрытые договоры": one row per contract closed (state 1) in the period with its final
// payment, the last operation (by OP_ID) dated on the day of closing, and the base debt before it.
class TClosedReport : public TPeriodListReport
{
public:
    TClosedReport(TDatabase* db, const TListVariant& variant);
    // O_/N_BEFORE_SUM, O_/N_SUM, O_/N_PERC; StartDate, EndDate.
    QVariant Variable(const QString& name) const override;

    static QString MainSql(const TListVariant& variant);
};

// "Реализованные договоры": the sales of contracts sold (state 2) in the period with the
// settlement, income and profit of each, settled once per print through the variant's list.
class TSaledReport : public TPeriodListReport
{
public:
    // settlement: the variant's contract list (not owned).
    TSaledReport(TDatabase* db, const TListVariant& variant, TContracts* settlement);

    void Run(const TPeriod& period) override;
    // O_/N_SUM (base debt of the settlement), O_/N_SALE_PROFIT (income), O_/N_SALE_CPROFIT
    // (profit); StartDate, EndDate.
    QVariant Variable(const QString& name) const override;

    static QString MainSql(const TListVariant& variant);

private:
    struct TFigures
    {
        calc::Money base = 0;
        calc::Money income = 0;
        calc::Money profit = 0;
    };
    TContracts* settlement_;
    std::unordered_map<int, TFigures> figures_;
};

// "Складская ведомость": every open contract with its pledge and place, oldest first; shown in
// the tab's grid and printed as it stands.
class TStorageList
{
public:
    TStorageList(TDatabase* db, const TListVariant& variant);

    // Reads the current stock (the tab is shown).
    void Open();
    // The rows already read (opened here when they are not).
    TPreparedReport Prepare(const QLocale& locale = QLocale());
    void Print(QWidget* parent);

    TSqlDataSource& StorageQuery() { return query_; }
    static QString Sql(const TListVariant& variant);

private:
    const TListVariant& variant_;
    TSqlDataSource query_;
};

// The filter of the change log report as the tab gives it.
struct TLogFilter
{
    QDate start;
    QDate end;
    QString agentText;   // the text shown in the agents list (empty: no agent chosen)
    QString tableText;   // the text shown in the tables list
    QString tableKey;    // DBTABLE of the chosen table
    bool added = true;   // "Добавление", log type 1
    bool changed = true; // "Изменение", type 2
    bool deleted = true; // "Удаление", type 3
};

// "Логирование": the change log of a period, filtered by agent, table and kind of entry.
class TLogReport
{
public:
    explicit TLogReport(TDatabase* db);

    // The log types the boxes choose; none checked chooses all.
    static QString TypeList(bool added, bool changed, bool deleted);
    // The statement for the type list; with an agent chosen it also matches the agent's name.
    static QString Sql(const QString& typeList, bool agentChosen);

    // Rebuilds LogQuery for the filter and opens it.
    void Run(const TLogFilter& filter);
    TPreparedReport Prepare(const TLogFilter& filter, const QLocale& locale = QLocale());
    void Print(const TLogFilter& filter, QWidget* parent);

    TSqlDataSource& LogQuery() { return log_; }
    // The lists of the tab: AGENT_ID, AGENT_NAME and DBTABLE, TABLE_NAME.
    TSqlDataSource& AgentsQuery() { return agents_; }
    TSqlDataSource& TablesQuery() { return tables_; }

private:
    TSqlDataSource log_;
    TSqlDataSource agents_;
    TSqlDataSource tables_;
};

} // namespace zalogar::report
