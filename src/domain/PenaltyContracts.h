#pragma once
// The second variant: contracts in the PENALTY_ tables, simple interest and a daily penalty once
// a month's interest is overdue. Every class keeps the first variant's operations and overrides
// the tables, the record class, the calculator and the columns that carry the penalty.
//
// A sale of a second-variant contract settles at the debts of the penalty replay on the day of
// the sale: the income is the price less the base debt, the profit the price less all three debts.

#include "domain/Contracts.h"

namespace zalogar {

// One contract as ALLPENALTYCONTRACTS shows it; PENALTY_PERC is index 10.
class TPenaltyContractInfo : public TContractInfo
{
public:
    TPenaltyContractInfo();
    explicit TPenaltyContractInfo(TDatabase* db);

    using TContractInfo::SetValue;
    using TContractInfo::Value;
    QVariant& Value(int index) override;
    void SetValue(int index, const QVariant& value) override;
    QString ColumnName(int index) const override;
    int ColumnCount() const override;
};

// 0 OP_ID, 1 AGENT_ID, 2 DEPOSIT_ID, 3 CLIENT_ID, 4 OP_SUM, 5 OP_PERC_SUM, 6 OP_PENALTY_SUM,
// 7 OP_INFO, 8 OP_DATE.
class TPenaltyOperationInfo : public TOperationInfo
{
public:
    TPenaltyOperationInfo();
    explicit TPenaltyOperationInfo(TDatabase* db);

    QString ColumnName(int index) const override;
    int ColumnCount() const override;
};

class TPenaltyContracts : public TContracts
{
public:
    explicit TPenaltyContracts(TDatabase* db);
    ~TPenaltyContracts() override;

    std::unique_ptr<TContractInfo> NewContractInfo() const override;
    const calc::Calculator& Calculator() const override;

protected:
    QString ListExtraColumns() const override;
    std::vector<std::pair<QString, QVariant>> DepositValues(TDBRecord& info, int placeId) const override;
    QString PenaltySumColumn() const override;
    QString PenaltyPercColumn(const QString& alias) const override;
    QString ReadFailure() const override;
};

class TPenaltyOperations : public TOperations
{
public:
    explicit TPenaltyOperations(TDatabase* db, TContracts* masterList = nullptr);
    ~TPenaltyOperations() override;

protected:
    bool IsComputedColumn(const QString& field) const override;
    void InstallDebtTexts() override;
};

class TPenaltyDebitors : public TDebitors
{
public:
    explicit TPenaltyDebitors(TDatabase* db);
    ~TPenaltyDebitors() override;

    std::unique_ptr<TContractInfo> NewContractInfo() const override;
    const calc::Calculator& Calculator() const override;

    virtual QString GetPenaltyDebtText(const TRow& row);

protected:
    QString ListExtraColumns() const override;
    std::vector<std::pair<QString, QVariant>> DepositValues(TDBRecord& info, int placeId) const override;
    QString PenaltySumColumn() const override;
    QString PenaltyPercColumn(const QString& alias) const override;
    QString ReadFailure() const override;
    QString DebitorsColumns() const override;
    QString DebitorsListingJoin() const override;
    void AddDebitorColumns() override;
    void InstallTexts() override;
};

} // namespace zalogar
