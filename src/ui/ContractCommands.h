#pragma once
// The main window's editing commands: which dialog or record each command uses, its
// confirmation, and the lists it refreshes afterwards, keeping the user's row where the
// command says so. The main window forwards its actions here; the dialogs validate and write.

#include "ui/dialogs/EditContext.h"

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace zalogar {
struct TContractStamp;
class TDataSet;
class TDataSetWrapper;
class TVersionConfig;
} // namespace zalogar

namespace zalogar::ui {

class TAddOpForm;
class TOrderEditForm;

struct TCommandContext
{
    // What the dialogs get (the same lists, books, user and message boxes).
    TEditContext Edit;
    // The variant's dialogs (CreateContractEditor and CreateOpEditor of VersionConfig).
    std::function<TOrderEditForm*(QWidget* owner)> CreateContractEditor;
    std::function<TAddOpForm*(QWidget* owner)> CreateOpEditor;
    // The list the contracts grid shows (the contract list, or the debtor list in debtor mode).
    std::function<TDataSetWrapper*()> MasterList;
    // The debt panel's RefreshDebt; may be empty.
    std::function<void()> RefreshDebt;
    // Shows a dialog modally (exec); tests answer the dialog here.
    std::function<int(QDialog& dialog)> ShowModal;
};

// The dialogs of the variant held by config() (CreateContractEditor, CreateOpEditor).
TCommandContext VersionCommandContext(const TEditContext& edit, std::function<TVersionConfig*()> config,
                                      std::function<TDataSetWrapper*()> masterList, std::function<void()> refreshDebt);

class TContractCommands
{
public:
    static const QString ClosedContractWarning;

    // parent: the owner of the dialogs and message boxes (the main window).
    TContractCommands(QWidget* parent, TCommandContext context);

    // Replaces the lists and dialogs, e.g. after a change of variant.
    void SetContext(TCommandContext context) { context_ = std::move(context); }
    const TCommandContext& Context() const { return context_; }

    // All but NewContract act on the current contract. Without one (an empty grid) they work on
    // id 0 and their dialogs and records report the missing row in their own words; only the
    // operation delete, which would otherwise tell of a contract deleted meanwhile, does nothing
    // without a contract and an operation.
    void NewContract();     // "Новый договор"
    void EditContract();    // "Редактировать договор"
    void DeleteContract();  // "Удалить договор"
    void NewOperation();    // "Новая операция"
    void EditOperation();   // "Редактировать операцию" (with the closed-contract restriction)
    void DeleteOperation(); // "Удалить операцию"
    void ToSale();          // "Выставить на реализацию"
    void EditToSale();      // "Редактировать выставленный на реализацию"
    void DeleteToSale();    // "Снять с реализации"
    void Sale();            // "Реализация залога"
    void EditSale();        // "Редактировать реализацию"

    // CONTRACT_ID of the current row of the contracts grid's list, 0 when there is none.
    int SelectedContractId() const;
    // OP_ID of the current row of the operation list, 0 when there is none.
    int SelectedOpId() const;

private:
    enum class TRefresh { None, OpenIfClosed, Reopen };
    // The steps of the refresh table, in its column order.
    void RefreshLists(TRefresh contracts, bool operations, bool debt, bool sales);
    int Show(QDialog& dialog);
    // Row numbers of the contracts grid's list and of the operation list.
    int ContractRow() const;
    void SetContractRow(int recNo);
    int OpRow() const;
    void SetOpRow(int recNo);
    void ListingCommand(bool edit);
    void SaleCommand(bool edit);
    void AfterListingChange(int row);
    // The contract list's WriteChecked; a refusal reads the lists again before it is shown.
    void WriteChecked(int id, const TContractStamp& seen, const std::function<void()>& writes);

    QWidget* parent_;
    TCommandContext context_;
};

} // namespace zalogar::ui
