#pragma once
// The operations of the contract selected in the master list, with the debts after each.

#include "domain/Contracts.h"

namespace zalogar {

class TOperations : public TRecordList
{
public:
    explicit TOperations(TDatabase* db, TContracts* masterList = nullptr);

    // The computed debt columns are not in the database: a click on them changes nothing.
    void SetOrder(const TColumn& column) override;

    // The list whose current row selects the contract (the dataset follows it) and whose
    // calculation fills the debt columns. nullptr detaches.
    void SetMasterList(TContracts* list);
    TContracts* MasterList() const { return master_; }

    // The debts shown after the last open, by OP_ID.
    const OpDebtMap& ShownDebts() const { return shown_; }

protected:
    // The computed columns that are never sorted.
    virtual bool IsComputedColumn(const QString& field) const;
    // Installs the shown texts of the debt columns from ShownDebts().
    virtual void InstallDebtTexts();
    void DebtText(const QString& field, Money (*pick)(const TwoSums&));

private:
    void AfterOpen();

    TContracts* master_ = nullptr;
    OpDebtMap shown_;
};

} // namespace zalogar
