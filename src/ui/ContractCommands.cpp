/*
 * Carries out the editing commands for contracts, operations, listings and sales on the current
 * row of the lists that the context supplies. A typical command reads the row number and id first,
 * shows a dialog or asks for confirmation, lets the dialog or record write, then refreshes the
 * affected lists and may put the cursor back. Ids and rows are taken before the write because the
 * lists can be closed or reopened by the time it ends. Deleting an operation or a listing also
 * takes a contract stamp before the question and passes it to the checked write, which refuses
 * with EConflict if the contract changed meanwhile.
 */
#include "ui/ContractCommands.h"

#include "data/DataSet.h"
#include "data/DataSetWrapper.h"
#include "data/Errors.h"
#include "domain/Contracts.h"
#include "domain/Operations.h"
#include "domain/Sales.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/DialogUtil.h"
#include "ui/dialogs/OrderEditForm.h"
#include "ui/dialogs/SaleForm.h"
#include "ui/dialogs/ToSaleForm.h"
#include "ui/Version.h"

#include <QDialog>

#include <memory>

namespace zalogar::ui {

const QString TContractCommands::ClosedContractWarning = QStringLiteral(
    "Редактирование закрытых договоров запрещено\nдля пользователей группы \"Админ\"");

namespace {

// Gives 0 for a null, closed or empty set, so callers can ask for an id without testing the list
// first. A value that does not convert to an integer gives 0 as well.
int CurrentValue(TDataSet* set, const QString& field)
{
    if (!set || !set->Active() || set->IsEmpty())
        return 0;
    return set->Value(field).toInt();
}

// Owns the dialog until the type matches. A wrong type is deleted before the throw so it does not
// leak, and a null from the factory ends in the same exception, since the cast yields null and
// deleting null does nothing.
template <class T>
T* Expect(QDialog* dialog, const char* what)
{
    if (auto* d = dynamic_cast<T*>(dialog))
        return d;
    delete dialog;
    throw EAssertionFailed(QStringLiteral("Вариант программы создал не тот диалог: ожидался ") + QLatin1String(what) +
                           Z_INFO("ContractCommands"));
}

} // namespace

// config is copied into both lambdas and called when a dialog is created, not here, so the next
// command uses whichever variant config() returns then. ShowModal stays unset, which makes Show
// fall back to exec.
TCommandContext VersionCommandContext(const TEditContext& edit, std::function<TVersionConfig*()> config,
                                      std::function<TDataSetWrapper*()> masterList, std::function<void()> refreshDebt)
{
    TCommandContext c;
    c.Edit = edit;
    c.CreateContractEditor = [config](QWidget* owner) {
        return Expect<TOrderEditForm>(config()->CreateContractEditor(owner), "TOrderEditForm");
    };
    c.CreateOpEditor = [config](QWidget* owner) {
        return Expect<TAddOpForm>(config()->CreateOpEditor(owner), "TAddOpForm");
    };
    c.MasterList = std::move(masterList);
    c.RefreshDebt = std::move(refreshDebt);
    return c;
}

TContractCommands::TContractCommands(QWidget* parent, TCommandContext context)
    : parent_(parent), context_(std::move(context))
{
}

int TContractCommands::SelectedContractId() const
{
    TDataSetWrapper* list = context_.MasterList ? context_.MasterList() : nullptr;
    return CurrentValue(list ? list->DataSet() : nullptr, QStringLiteral("CONTRACT_ID"));
}

int TContractCommands::SelectedOpId() const
{
    TOperations* ops = context_.Edit.Operations();
    return CurrentValue(ops ? ops->DataSet() : nullptr, QStringLiteral("OP_ID"));
}

// The commands ignore the result: a cancelled dialog is followed by the same refresh as an
// accepted one.
int TContractCommands::Show(QDialog& dialog)
{
    return context_.ShowModal ? context_.ShowModal(dialog) : dialog.exec();
}

int TContractCommands::ContractRow() const
{
    TDataSetWrapper* list = context_.MasterList();
    return list && list->DataSet() ? list->DataSet()->RecNo() : 0;
}

// Restores a position, not a contract: if rows were added or removed above it, another contract
// may now stand there. A recNo of 0 is what ContractRow returns without a list, so it means there
// is nothing to restore.
void TContractCommands::SetContractRow(int recNo)
{
    TDataSetWrapper* list = context_.MasterList();
    if (list && list->DataSet() && list->DataSet()->Active() && recNo > 0)
        list->DataSet()->SetRecNo(recNo); // past the last row: the last row; reads only as far as recNo
}

int TContractCommands::OpRow() const
{
    TOperations* ops = context_.Edit.Operations();
    return ops && ops->DataSet() ? ops->DataSet()->RecNo() : 0;
}

void TContractCommands::SetOpRow(int recNo)
{
    TOperations* ops = context_.Edit.Operations();
    // The list may have become shorter: with row 5 remembered and 4 rows left, the cursor goes to
    // row 4.
    if (ops && ops->DataSet() && ops->DataSet()->Active() && recNo > 0)
        ops->DataSet()->SetRecNo(std::min(recNo, ops->DataSet()->RecordCount()));
}

// The contract list comes before the debt step because the debt panel takes its contract from that
// list's current row and blanks itself while the list is closed. OpenIfClosed leaves an open list
// as it stands; Reopen reads it again, so a caller that wants its row back must restore it.
void TContractCommands::RefreshLists(TRefresh contracts, bool operations, bool debt, bool sales)
{
    if (TDataSetWrapper* list = context_.MasterList()) {
        if (contracts == TRefresh::Reopen) {
            list->Close();
            list->Open();
        } else if (contracts == TRefresh::OpenIfClosed && !list->DataSet()->Active()) {
            list->Open();
        }
    }
    if (operations)
        context_.Edit.Operations()->Refresh();
    if (debt && context_.RefreshDebt)
        context_.RefreshDebt();
    if (sales)
        context_.Edit.Sales()->Refresh();
}

void TContractCommands::NewContract()
{
    std::unique_ptr<TOrderEditForm> dlg(context_.CreateContractEditor(parent_));
    Show(*dlg);
    // The dialog is destroyed before the lists are refreshed; the other dialog commands keep the
    // same order.
    dlg.reset();
    RefreshLists(TRefresh::OpenIfClosed, true, false, true);
}

void TContractCommands::EditContract()
{
    // Both are read before the dialog opens: once a write has closed the list, SelectedContractId
    // would return 0.
    const int row = ContractRow();
    const int id = SelectedContractId();
    std::unique_ptr<TOrderEditForm> dlg(context_.CreateContractEditor(parent_));
    dlg->LoadContract(id);
    Show(*dlg);
    dlg.reset();
    RefreshLists(TRefresh::OpenIfClosed, true, false, true);
    SetContractRow(row);
}

void TContractCommands::DeleteContract()
{
    const int id = SelectedContractId();
    std::unique_ptr<TContractInfo> rec = context_.Edit.NewContractInfo();
    // The qualified name calls the TDBRecord version of SetValue directly, bypassing any version
    // in the derived record.
    rec->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    TContracts* contracts = context_.Edit.Contracts();
    const QString text = QStringLiteral("Удалить договор №") + contracts->NumberById(id) + QStringLiteral("?");
    // A refusal leaves before any write or refresh, so the lists keep their state and cursor.
    if (!context_.Edit.Boxes.YesNo(parent_, text))
        return;
    contracts->Delete(rec.get());
    RefreshLists(TRefresh::Reopen, true, false, true);
}

void TContractCommands::NewOperation()
{
    const int id = SelectedContractId();
    std::unique_ptr<TAddOpForm> dlg(context_.CreateOpEditor(parent_));
    dlg->SetContract(id);
    Show(*dlg);
    dlg.reset();
    RefreshLists(TRefresh::OpenIfClosed, true, true, true);
}

void TContractCommands::EditOperation()
{
    const int id = SelectedContractId();
    int state = 0;
    {
        // The state is read from the database, not from the grid, and the record is released at
        // the end of this block, before any dialog opens.
        std::unique_ptr<TContractInfo> rec = context_.Edit.NewContractInfo();
        rec->SetDatabase(context_.Edit.Database);
        rec->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
        if (!rec->Load())
            throw Exception(QStringLiteral("Не удалось прочитать информацию из базы ") +
                            Z_INFO_FN("OrderView", "TViewContractsForm::EditOpActExecute"));
        state = static_cast<int>(RecordNumber(*rec, QStringLiteral("CONTRACT_STATE")));
    }
    // An unset IsMasterUser counts as not being a master. With state 0 anyone gets the dialog;
    // with state 1 a non-master gets the warning and nothing is refreshed.
    const bool master = context_.Edit.IsMasterUser && context_.Edit.IsMasterUser();
    if (!master && state != 0) {
        context_.Edit.Boxes.Warning(parent_, ClosedContractWarning);
        return;
    }
    const int row = OpRow();
    const int opId = SelectedOpId();
    std::unique_ptr<TAddOpForm> dlg(context_.CreateOpEditor(parent_));
    dlg->LoadOperation(opId);
    Show(*dlg);
    dlg.reset();
    // The contract list is left alone here, so the operation row is the one that needs restoring.
    RefreshLists(TRefresh::None, true, true, true);
    SetOpRow(row);
}

void TContractCommands::DeleteOperation()
{
    // The contract as it is when asked: the delete is refused if another workstation books,
    // sells or deletes in the meantime, as the dialogs' writes are.
    TContracts* contracts = context_.Edit.Contracts();
    const int id = SelectedContractId();
    if (id <= 0 || SelectedOpId() <= 0)
        return;
    // Taken before the question, so a change made while the box is open is noticed too.
    const TContractStamp seen = contracts->Stamp(id);
    if (!context_.Edit.Boxes.YesNo(parent_, QStringLiteral("Удалить операцию?")))
        return;
    std::unique_ptr<TOperationInfo> rec = context_.Edit.NewOperationInfo();
    rec->TDBRecord::SetValue(QStringLiteral("OP_ID"), SelectedOpId(), true);
    WriteChecked(id, seen, [&] { context_.Edit.Operations()->Delete(rec.get()); });
    RefreshLists(TRefresh::None, true, true, false);
}

void TContractCommands::WriteChecked(int id, const TContractStamp& seen, const std::function<void()>& writes)
{
    try {
        context_.Edit.Contracts()->WriteChecked(id, seen, writes);
    } catch (const EConflict&) {
        // The refusal says the figures were read again: the lists show the contract as it is.
        try {
            RefreshLists(TRefresh::Reopen, true, true, true);
        } catch (...) {
            // The refusal is what the user must read.
        }
        // The inner handler has finished, so this rethrows the EConflict and not an error from the
        // refresh. The caller's own refresh after the write is skipped.
        throw;
    }
}

// The row must be read before the change and passed in, because reopening the list loses it.
void TContractCommands::AfterListingChange(int row)
{
    RefreshLists(TRefresh::Reopen, true, true, true);
    SetContractRow(row);
}

void TContractCommands::ListingCommand(bool edit)
{
    const int row = ContractRow();
    const int id = SelectedContractId();
    {
        // The inner block destroys the dialog before AfterListingChange reopens the lists.
        TToSaleForm dlg(parent_, context_.Edit);
        if (edit)
            dlg.LoadListing(id);
        else
            dlg.NewListing(id);
        Show(dlg);
    }
    AfterListingChange(row);
}

void TContractCommands::ToSale()
{
    ListingCommand(false);
}

void TContractCommands::EditToSale()
{
    ListingCommand(true);
}

void TContractCommands::DeleteToSale()
{
    const int row = ContractRow();
    const int id = SelectedContractId();
    TContracts* contracts = context_.Edit.Contracts();
    const TContractStamp seen = contracts->Stamp(id);
    const QString text = QStringLiteral("Договор №") + contracts->NumberById(id) +
                         QStringLiteral(" будет снят с реализации");
    if (!context_.Edit.Boxes.OkCancel(parent_, text))
        return;
    TToSaleInfo rec;
    rec.TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    rec.SetDatabase(context_.Edit.Database);
    // A conflict leaves the method here, so the row is restored after a successful delete but not
    // after a refusal.
    WriteChecked(id, seen, [&] { rec.Delete(); });
    AfterListingChange(row);
}

void TContractCommands::SaleCommand(bool edit)
{
    const int row = ContractRow();
    const int id = SelectedContractId();
    {
        TSaleForm dlg(parent_, context_.Edit);
        if (edit)
            dlg.LoadSale(id);
        else
            dlg.NewSale(id);
        Show(dlg);
    }
    // Unlike a listing change, this keeps an open contract list as it is and opens it again if it
    // was closed.
    RefreshLists(TRefresh::OpenIfClosed, true, true, true);
    SetContractRow(row);
}

void TContractCommands::Sale()
{
    SaleCommand(false);
}

void TContractCommands::EditSale()
{
    SaleCommand(true);
}

} // namespace zalogar::ui
