#pragma once
// What "Общий отчет" prints, kept apart from the widgets: the period list percQuery, the
// end-of-period principal contSumsQuery, the sale and closing figures of every listed contract
// and the variables the templates ask for at percQuery's current row.
//
//   TGenRepData data(db, GenRepQueries(), contracts.Calculator());
//   data.Open(start, end);                        // one snapshot, each contract settled once
//   TReport rep(GenRepTemplate(data.Queries(), full, off));
//   rep.RegisterDataSource("percQuery", &data.PercQuery());
//   rep.OnUnknownVariable = [&](const QString& n) { return data.Variable(n); };
//
// A contract is listed when it was opened on or before the end date and was not closed or sold
// before the start date. The principal of all of them comes from one grouped query; the
// contracts closed or sold within the period are read with their operations in two queries and
// each is replayed once.

#include "domain/calc/Calculator.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/SqlDataSource.h"

#include <QDate>
#include <QLocale>

#include <map>
#include <vector>

namespace zalogar {
class TDatabase;
}

namespace zalogar::report {

// The statements and names of one variant's report.
struct TGenRepQueries
{
    QString perc;        // percQuery (:StartDate, :EndDate)
    QString contSums;    // contSumsQuery (:StartDate, :EndDate), every listed contract at once
    QString closing;     // the contracts closed or sold in the period, with their terms and sale
    QString closingOps;  // the operations of those contracts
    QString numberField; // the first column: CONTRACT_ID or CONTRACT_NUM
    QString unit;        // the source unit named by the read-failure message
};

// The first variant's tables.
const TGenRepQueries& GenRepQueries();
// The PENALTY_ tables; the contract number is listed and penalty received counts as interest.
const TGenRepQueries& PenaltyGenRepQueries();

// One line of the report, in hundredths.
struct TGenRepRow
{
    int contractId = 0;
    QVariant offFlag;
    QVariant state;
    calc::Money sum = 0;       // principal at the end of the period
    calc::Money perc = 0;      // interest (and penalty) received in the period
    calc::Money profit = 0;    // sale income
    calc::Money cprofit = 0;   // sale profit
    calc::Money over = 0;      // principal received in excess
    calc::Money underBase = 0; // principal missing (zero or negative)
    calc::Money underPerc = 0; // interest missing
};

class TGenRepData
{
public:
    TGenRepData(TDatabase* db, const TGenRepQueries& queries, const calc::Calculator& calculator);

    // Runs every query of the period in one snapshot and computes the rows.
    void Open(const QDate& start, const QDate& end);

    const TGenRepQueries& Queries() const { return queries_; }
    TSqlDataSource& PercQuery() { return percQuery_; }
    TSqlDataSource& ContSumsQuery() { return contSumsQuery_; }
    // In percQuery's order.
    const std::vector<TGenRepRow>& Rows() const { return rows_; }
    const QDate& StartDate() const { return start_; }
    const QDate& EndDate() const { return end_; }

    // The report variables at percQuery's current row: StartDate, EndDate and the O_/N_ sums
    // (0 for a row of the other OFF_FLAG); an invalid QVariant for any other name.
    QVariant Variable(const QString& name) const;

private:
    // The settlement of one contract closed or sold in the period.
    struct TClosing
    {
        int state = 0;
        QDate close;
        calc::ContractTerms terms;
        bool hasSale = false;
        calc::Money saleSum = 0;
        int salePerc1 = 0;
        int salePerc2 = 0;
        std::vector<calc::Operation> ops;
        calc::TwoSums debt; // at the close date
        calc::TwoSums sale; // the sale settlement
    };

    void LoadClosings();
    // profit ? sale profit : sale income, for a contract sold on or before the end date.
    calc::Money GetSumSoldSum(const TGenRepRow& row, bool profit) const;
    // The principal (base) or interest of the debt at the close of a contract closed on or
    // before the end date; with base, only the part of the sign the column shows.
    calc::Money GetSumClosedSum(const TGenRepRow& row, bool over, bool base) const;
    [[noreturn]] void ReadFailure(int line) const;

    TDatabase* db_;
    TGenRepQueries queries_;
    const calc::Calculator& calculator_;
    TSqlDataSource percQuery_;
    TSqlDataSource contSumsQuery_;
    QDate start_;
    QDate end_;
    std::map<int, TClosing> closings_;
    std::vector<TGenRepRow> rows_;
};

// "generalRep", "generalShortRep", "generalOffRep" or "generalOffShortRep".
QString GenRepTemplateName(bool full, bool off);
// The template with the first detail column showing the variant's number field.
TReportTemplate GenRepTemplate(const TGenRepQueries& queries, bool full, bool off);

// The report prepared without any window (the admin tool, tests, benchmarks).
TPreparedReport PrepareGeneralReport(TGenRepData& data, const QDate& start, const QDate& end, bool full, bool off,
                                     const QLocale& locale = QLocale());

} // namespace zalogar::report
