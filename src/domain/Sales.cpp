/*
 * Lists the sale of a contract with its price, income and profit. The query supplies the price;
 * after an open, AfterOpen works out income and profit per contract from the stored sale and the
 * debt given by settlement_, and keeps them in figures_ for the column texts. settlement_ also
 * names the contracts table, so the query and the calculation belong to the same variant.
 */
#include "domain/Sales.h"

#include "domain/MoneyText.h"

#include "data/Errors.h"
#include "data/SchemaNames.h"

namespace zalogar {

// Takes ownership of the settlement list; null falls back to a plain TContracts on the same
// database.
TSales::TSales(TDatabase* db, std::unique_ptr<TContracts> settlement)
    : TRecordList(db), settlement_(settlement ? std::move(settlement) : std::make_unique<TContracts>(db))
{
    // SALE_SUM is selected three times to give three columns a field; SALE_SUM2 and SALE_SUM3 hold
    // the price until their text handlers replace what is shown.
    SelectPart = QStringLiteral("select S.*, S.SALE_SUM/100.00 AS SALE_SUM1, S.SALE_SUM/100.00 AS SALE_SUM2, "
                                "S.SALE_SUM/100.00 AS SALE_SUM3, A.AGENT_NAME, C.CONTRACT_CLOSE "
                                "from SALES S, AGENTS A, ") +
                 settlement_->ContractsTable() + QStringLiteral(" C ");
    WherePart = QStringLiteral("where S.AGENT_ID = A.AGENT_ID and S.CONTRACT_ID = C.CONTRACT_ID and "
                               "S.CONTRACT_ID = :CONTRACT_ID");
    AddColumn(col::kContractId, 60, QStringLiteral("Договор"));
    // The title begins with a Latin capital C, as it always has.
    AddColumn(QStringLiteral("SALE_SUM1"), 70, QStringLiteral("Cумма"));
    AddColumn(QStringLiteral("SALE_SUM2"), 70, QStringLiteral("Доход"));
    AddColumn(QStringLiteral("SALE_SUM3"), 70, QStringLiteral("Прибыль"));
    AddColumn(col::kAgentName, 80, QStringLiteral("Агент"));
    AddColumn(col::kContractClose, 70, QStringLiteral("Дата"));
    AddColumn(col::kSaleInfo, 240, QStringLiteral("Примечание"));
    DataSet()->SetAfterOpen([this](TDataSet&) { AfterOpen(); });
}

Money TSales::SaleSum(int id)
{
    TSaleInfo sale(Database());
    sale.TDBRecord::SetValue(col::kContractId, id, true);
    if (!sale.Load())
        throw Exception(QStringLiteral("Не удалось прочитать информацию из базы \n\nInfo: \t\t\t\t\t\t"
                                       "fn: TSales::GetProfit, Contracts:") +
                        QString::number(__LINE__));
    // SALE_SUM is read unscaled here, so MoneyFromValue fits; MoneyFromScaled would turn 150000
    // into 15000000.
    return MoneyFromValue(sale.GetValue(col::kSaleSum));
}

Money TSales::GetIncome(int id)
{
    // Read first, so a sale that cannot be loaded throws before the debt is calculated.
    const Money sum = SaleSum(id);
    return settlement_->Calculate(id, [&] { return calc::SaleIncome(sum, settlement_->GetSaleDebt(id)); });
}

Money TSales::GetProfit(int id)
{
    const Money sum = SaleSum(id);
    return settlement_->Calculate(id, [&] { return calc::SaleProfit(sum, settlement_->GetSaleDebt(id)); });
}

void TSales::AfterOpen()
{
    // Computed here rather than when a cell is painted, so that a failure reaches the code that
    // opened the list; each row once.
    figures_.clear();
    TDataSet* ds = DataSet();
    for (int row = 0; row < ds->RecordCount(); ++row) {
        const int id = ds->ValueAt(row, col::kContractId).toInt();
        // Rows sharing a contract share one entry; the pair's first is the income, its second the
        // profit.
        if (figures_.count(id) == 0)
            figures_.emplace(id, std::make_pair(GetIncome(id), GetProfit(id)));
    }
    ds->SetGetText(QStringLiteral("SALE_SUM2"), [this](const TRow& row) {
        const auto it = figures_.find(row.Value(col::kContractId).toInt());
        return it == figures_.end() ? QString() : ShortestDecimal(it->second.first);
    });
    ds->SetGetText(QStringLiteral("SALE_SUM3"), [this](const TRow& row) {
        const auto it = figures_.find(row.Value(col::kContractId).toInt());
        return it == figures_.end() ? QString() : ShortestDecimal(it->second.second);
    });
}

} // namespace zalogar
