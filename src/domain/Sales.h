#pragma once
// The sale of the contract selected in the master list, with its income and profit.

#include "domain/Contracts.h"

#include <map>
#include <memory>
#include <utility>

namespace zalogar {

class TSales : public TRecordList
{
public:
    // settlement: the contract list of the variant whose sales are shown (its contracts table
    // and its sale settlement); owned. A first-variant list is made when none is given.
    explicit TSales(TDatabase* db, std::unique_ptr<TContracts> settlement = nullptr);

    // SALE_SUM minus the base debt of the settlement.
    Money GetIncome(int id);
    // SALE_SUM minus every debt of the settlement.
    Money GetProfit(int id);

    TContracts* Settlement() const { return settlement_.get(); }

private:
    Money SaleSum(int id);
    void AfterOpen();

    std::unique_ptr<TContracts> settlement_;
    std::map<int, std::pair<Money, Money>> figures_; // CONTRACT_ID -> income, profit
};

} // namespace zalogar
