#pragma once
// What the interest calculation windows show, kept apart from the widgets: the contract's
// header values, the copy of the replay rows, the event dataset "myDS" over them, the texts of
// the on-screen table and the preparation of "percRep" without any window.
//
// The rows come from the contract list's CalcOpItems; nothing here computes interest. The
// interest columns of the printed report add the row's penalty, which a first-variant row
// reads as 0, so both variants print through the same mapping while the screen table shows
// the interest alone.

#include "domain/calc/OpItem.h"
#include "reports/engine/DataSource.h"
#include "reports/engine/ReportLayout.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <vector>

namespace zalogar {
class TContracts;
}

namespace zalogar::report {

// The contract as the window shows it.
struct TOpsContract
{
    int id = -1;
    QDate contractDate;
    QString number;     // NumberById
    QString clientName; // CLIENT_NAME
    double rate = 0;    // DEPOSIT_PERC / 100, percent a month
};

// Loads contract id through the list's own record class; raises failureText when the contract
// cannot be read.
TOpsContract LoadOpsContract(TContracts& list, int id, const QString& failureText);

// Rows of the on-screen table, top to bottom: Days, BaseDebt, PercDebt, BasePaid, PercPaid,
// Issued, InterestBase, the boundary mark.
inline constexpr int kOpsGridRows = 8;
// The text of row gridRow for one replay row: amounts in their shortest decimal form
// (1500, 12,5, 0), "%" for a boundary.
QString OpsGridText(const calc::OpItem& item, int gridRow, const QLocale& locale = QLocale());

class TOpsReportRows
{
public:
    // The fields "myDS" lists, in the order the field chooser shows them.
    static const QStringList& FieldsList();

    void SetRows(const calc::OpItemMap& rows);
    const std::vector<calc::OpItem>& Rows() const { return rows_; }
    void Clear();

    bool Active() const { return active_; }
    void First() { cursor_ = 0; }
    void Next()
    {
        if (cursor_ < int(rows_.size()))
            ++cursor_;
    }
    void Prior()
    {
        if (cursor_ > 0)
            --cursor_;
    }
    bool Eof() const { return cursor_ >= int(rows_.size()); }
    int Cursor() const { return cursor_; }

    // The value of a "myDS" field at the cursor; an invalid QVariant for a name not answered.
    QVariant FieldValue(const QString& name) const;

    TOpsContract contract;
    QDate startDate;
    QDate endDate;
    QDate today;

private:
    std::vector<calc::OpItem> rows_;
    int cursor_ = 0;
    bool active_ = false;
};

// Connects the callbacks of an event dataset to the rows; onOpen computes them.
void BindOpsDataSet(TEventDataSet& ds, TOpsReportRows& rows, std::function<void()> onOpen);

// The replay rows of the period as the window asks for them: a copy of CalcOpItems.
void CalculateOpsRows(TContracts& list, TOpsReportRows& rows, bool opsOnly);

// "percRep" for one contract and period, prepared without any window (the admin tool, tests,
// benchmarks). today prints in the title.
TPreparedReport PrepareOpsReport(TContracts& list, int contractId, const QDate& from, const QDate& to, bool opsOnly,
                                 const QDate& today, const QString& failureText, const QLocale& locale = QLocale());

} // namespace zalogar::report
