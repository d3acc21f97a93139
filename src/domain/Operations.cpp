/*
 * Lists a contract's operations and shows beside them the debts left after each. The dataset
 * follows the master list's current contract; after an open, AfterOpen has the master recalculate
 * that contract and copies its per-operation debts into shown_, where the column texts look them
 * up by OP_ID. The debt figures therefore come from the calculation, not from the query.
 */
#include "domain/Operations.h"

#include "data/SchemaNames.h"
#include "domain/MoneyText.h"

namespace zalogar {

TOperations::TOperations(TDatabase* db, TContracts* masterList) : TRecordList(db)
{
    // BASE_DEBT and PERC_DEBT carry the raw paid sums merely so that the fields exist; DebtText
    // replaces what is shown.
    SelectPart = QStringLiteral("select O.OP_ID, O.OP_DATE, O.OP_SUM/100.00 AS OP_SUM, "
                                "O.OP_PERC_SUM/100.00 AS OP_PERC_SUM, O.OP_SUM AS BASE_DEBT, "
                                "O.OP_PERC_SUM AS PERC_DEBT, A.AGENT_NAME, O.OP_INFO "
                                "from OPERATIONS O, CLIENTS C, AGENTS A ");
    WherePart = QStringLiteral("where O.DEPOSIT_ID = :CONTRACT_ID and O.CLIENT_ID = C.CLIENT_ID and "
                               "O.AGENT_ID = A.AGENT_ID");
    OrderPart = QStringLiteral(" order by OP_DATE, OP_ID");
    AddColumn(col::kOpDate, 60, QStringLiteral("Дата"));
    AddColumn(col::kOpSum, 70, QStringLiteral("Погашено осн."));
    AddColumn(col::kOpPercSum, 70, QStringLiteral("Погашено %"));
    AddColumn(QStringLiteral("BASE_DEBT"), 75, QStringLiteral("Долг по осн."));
    AddColumn(QStringLiteral("PERC_DEBT"), 70, QStringLiteral("Долг по %"));
    AddColumn(col::kAgentName, 120, QStringLiteral("Агент"));
    AddColumn(col::kOpInfo, 120, QStringLiteral("Примечание"));
    DataSet()->SetAfterOpen([this](TDataSet&) { AfterOpen(); });
    SetMasterList(masterList);
}

bool TOperations::IsComputedColumn(const QString& field) const
{
    return field.compare(QLatin1String("BASE_DEBT"), Qt::CaseInsensitive) == 0 ||
           field.compare(QLatin1String("PERC_DEBT"), Qt::CaseInsensitive) == 0;
}

void TOperations::SetOrder(const TColumn& column)
{
    if (IsComputedColumn(column.FieldName))
        return;
    TQueryWrapper::SetOrder(column);
}

void TOperations::SetMasterList(TContracts* list)
{
    master_ = list;
    DataSet()->SetMaster(list ? list->DataSet() : nullptr);
}

void TOperations::DebtText(const QString& field, Money (*pick)(const TwoSums&))
{
    // The handler reads shown_ when a text is asked for; an operation missing from it gets an
    // empty text, not the raw paid sum under the field.
    DataSet()->SetGetText(field, [this, pick](const TRow& row) {
        const auto it = shown_.find(row.Value(col::kOpId).toInt());
        return it == shown_.end() ? QString() : ShortestDecimal(pick(it->second));
    });
}

void TOperations::InstallDebtTexts()
{
    DebtText(QStringLiteral("BASE_DEBT"), [](const TwoSums& s) { return s.Base(); });
    DebtText(QStringLiteral("PERC_DEBT"), [](const TwoSums& s) { return s.Perc(); });
}

void TOperations::AfterOpen()
{
    shown_.clear();
    // A list without rows has nothing to show: a master without a current contract is then no
    // error of the calculation.
    if (master_ && !DataSet()->IsEmpty()) {
        TDataSet* m = master_->DataSet();
        // The master's current row decides; if the master is closed, empty or lacks the column,
        // the id bound to this dataset's own query is used.
        const QVariant v = m->Active() && m->HasField(col::kContractId) && !m->IsEmpty()
                               ? m->Value(col::kContractId)
                               : DataSet()->Param(col::kContractId);
        const int id = v.toInt();
        // Must precede the loop: this calculation provides the per-operation debts that OpDebts
        // returns.
        master_->GetDebt(master_->LastOpDate(id), id, true);
        for (const auto& [opId, debt] : master_->OpDebts()) {
            if (opId != -1)
                shown_.emplace(opId, debt);
        }
    }
    // Called here and not in the constructor, so that the virtual call reaches a derived class's
    // extra debt columns.
    InstallDebtTexts();
}

} // namespace zalogar
