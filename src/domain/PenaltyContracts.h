#pragma once
// The second variant: contracts in the PENALTY_ tables, simple interest and a daily penalty once
// a month's interest is overdue. The lists are the first variant's, built on this variant's
// description (PenaltyVariant); only the operation and debtor lists add the penalty columns.
//
// A sale of a second-variant contract settles at the debts of the penalty replay on the day of
// the sale: the income is the price less the base debt, the profit the price less all three debts.

#include "domain/Contracts.h"
#include "domain/Debitors.h"
#include "domain/Operations.h"
#include "domain/Sales.h"

namespace zalogar {

// PENALTY_CONTRACTS, PENALTY_DEPOSITS, PENALTY_OPERATIONS, the penalty columns and the penalty
// calculation.
const TContractVariant& PenaltyVariant();

// One contract as ALLPENALTYCONTRACTS shows it; PENALTY_PERC is index 10.
class TPenaltyContractInfo : public TContractInfo
{
public:
    TPenaltyContractInfo();
    explicit TPenaltyContractInfo(TDatabase* db);
};

// 0 OP_ID, 1 AGENT_ID, 2 DEPOSIT_ID, 3 CLIENT_ID, 4 OP_SUM, 5 OP_PERC_SUM, 6 OP_PENALTY_SUM,
// 7 OP_INFO, 8 OP_DATE.
class TPenaltyOperationInfo : public TOperationInfo
{
public:
    TPenaltyOperationInfo();
    explicit TPenaltyOperationInfo(TDatabase* db);
};

class TPenaltyContracts : public TContracts
{
public:
    explicit TPenaltyContracts(TDatabase* db);
    ~TPenaltyContracts() override;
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

protected:
    QString DebitorsColumns() const override;
    QString DebitorsListingJoin() const override;
};

} // namespace zalogar
