#pragma once
// Debtors: open contracts without an operation for a month that owe enough.

#include "domain/Contracts.h"

#include <map>

namespace zalogar {

class TDebitors : public TContracts
{
public:
    explicit TDebitors(TDatabase* db);
    ~TDebitors() override;

    // The debts are those at the end of the day the list is opened.
    bool Open() override;
    // A union is ordered by the position of its output column; the computed columns and the
    // closed list change nothing.
    void SetOrder(const TColumn& column) override;

    virtual bool FilterRecord(const TRow& row);
    virtual void AfterOpen(TDataSet& set);
    virtual QString GetDebtTimeText(const TRow& row);
    virtual QString GetPercDebtText(const TRow& row);
    virtual QString GetToSaleSumText(const TRow& row);
    virtual QString GetPenaltyDebtText(const TRow& row);

    // The last operation day must lie before it.
    const QDate& Cutoff() const { return cutoff_; }

    // What the list computed for a contract in its last open: the debt at the end of today and
    // the day of the last payment. Every row is computed once per open.
    struct TRowDebt
    {
        calc::ContractTerms terms;
        TwoSums debt;
        QDate lastPayment;
    };
    const TRowDebt& RowDebt(int id);

protected:
    // A debtor list on the variant's tables; the caller builds it (BuildDebitors).
    TDebitors(TDatabase* db, const TContractVariant& variant);
    // The open contracts whose last dated operation, or whose contract day when they have no
    // operation at all, lies before the cutoff (`cutoff`: the parameter's marker).
    QString DebitorsCondition(const QString& cutoff) const;
    // One pass over the open contracts, the last operation day as a subquery.
    virtual QString DebitorsSelect() const;
    // The select list of both halves of the union.
    virtual QString DebitorsColumns() const;
    // The join of the listings for sale, which only the first variant shows (empty: none).
    virtual QString DebitorsListingJoin() const;
    // The grid columns and the shown texts of the computed columns: the listing's price and
    // note where the listings are joined, the penalty where the variant has one.
    void AddDebitorColumns();
    void InstallTexts();
    // Builds the query, the columns and the cutoff, and installs the dataset's handlers.
    void BuildDebitors();

private:
    QDate cutoff_;
    QDate today_;
    bool stale_ = true;
    std::map<int, TRowDebt> rowDebts_;
    // Reads and computes every row of the list at once.
    void LoadRowDebts();
};

} // namespace zalogar
