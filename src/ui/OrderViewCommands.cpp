/*
 * Ties the editing commands, reports and export to the window's current configuration and lists.
 * UpdateEditContext builds the callbacks the editing commands work with, and the report and export
 * commands create what they need at each call. Dialogs shown from here pass through ShowModal, so
 * one handler can answer them. Commands that need the configuration return quietly while there is
 * none.
 */
#include "ui/OrderView.h"

#include "data/Books.h"
#include "domain/Contracts.h"
#include "domain/Debitors.h"
#include "reports/CounterPapersPreview.h"
#include "reports/RepAncestorUnit.h"
#include "reports/ToSaleReportUnit.h"
#include "shell/MainData.h"
#include "ui/Version.h"
#include "ui/ContractCommands.h"
#include "ui/Convert2Excel.h"
#include "ui/dialogs/DialogBoxes.h"
#include "ui/dialogs/EditContext.h"

namespace zalogar::ui {

// Must run again whenever versionConfig_ is replaced, because callbacks built here hold the raw
// pointer to it. Without a configuration it does nothing.
void TViewContractsForm::UpdateEditContext()
{
    if (!versionConfig_)
        return;
    TVersionConfig* config = versionConfig_.get();
    TEditContext edit = VersionEditContext([config] { return config; }, clients_.get(), agents_.get(),
                                           [this] { return LoggedUser(); }, [this] { return IsMasterUser(); });
    edit.Boxes = *boxes_;
    // Asks versionConfig_ at the time of printing, unlike the callbacks that hold config, and so
    // does nothing if it is gone by then.
    edit.PrintTicket = [this](QWidget* parent, int id) {
        if (versionConfig_)
            report::ShowTicketPreview(parent, *versionConfig_->Contracts(), id);
    };
    edit.PrintReceipt = [this](QWidget* parent, int id, int opId) {
        if (versionConfig_)
            report::ShowReceiptPreview(parent, *versionConfig_->Contracts(), id, opId);
    };
    // Has to come before the command context, which is built from config->EditContext().
    config->SetEditContext(edit);
    // The list is looked up through masterList_ at each use, so switching between contracts and
    // debtors needs no new context.
    TCommandContext c = VersionCommandContext(
        config->EditContext(), [config] { return config; }, [this]() -> TDataSetWrapper* { return masterList_; },
        [this] { RefreshDebt(); });
    c.ShowModal = [this](QDialog& dialog) { return ShowModal(dialog); };
    // An existing object gets the new context instead of being replaced, so pointers handed out by
    // Commands() stay valid.
    if (commands_)
        commands_->SetContext(std::move(c));
    else
        commands_ = std::make_unique<TContractCommands>(this, std::move(c));
}

// Needs no UpdateEditContext: the callbacks go through ShowModal, which reads showModal_ at each
// call. An empty function brings back exec().
void TViewContractsForm::SetShowModal(ModalShower show)
{
    showModal_ = std::move(show);
}

void TViewContractsForm::SetMessageBoxes(const TMessageBoxes& boxes)
{
    *boxes_ = boxes;
    // The edit context holds its own copy of the boxes, so it has to be rebuilt to see the new
    // ones.
    UpdateEditContext();
}

void TViewContractsForm::SetExportFiles(FileChooser choose, FileOpener open)
{
    chooseFile_ = std::move(choose);
    openFile_ = std::move(open);
}

int TViewContractsForm::ShowModal(QDialog& dialog)
{
    return showModal_ ? showModal_(dialog) : dialog.exec();
}

void TViewContractsForm::ShowPercReportExecute()
{
    if (!versionConfig_)
        return;
    TVersionConfig* config = versionConfig_.get();
    // The window is destroyed however it ends, also when preparing or showing it fails.
    std::unique_ptr<report::TRepAncestorForm> form(config->CreateOpsReport(this));
    // The report gets the window's own list, a way to make separate ones and a way to choose a
    // contract. The factory and the chooser use config when called, which is sound because the
    // form ends with this method.
    form->SetSources(
        config->Contracts(), [config] { return config->NewContracts(); },
        [config](QWidget* parent, TContracts& list) {
            // A chooser closed on an empty list leaves the window's contract as it was.
            return ui::ChooseContractIn(parent, list, config->EditContext().Choose).value_or(-1);
        });
    // 0 when the grid has no current row.
    form->SetContract(CurrentContractId());
    ShowModal(*form);
}

void TViewContractsForm::OtherReportsActExecute()
{
    if (!versionConfig_)
        return;
    std::unique_ptr<report::TRepAncestorForm> form(versionConfig_->CreateReports(this));
    ShowModal(*form);
}

void TViewContractsForm::ShowGenRepExecute()
{
    if (!versionConfig_)
        return;
    TVersionConfig* config = versionConfig_.get();
    std::unique_ptr<report::TRepAncestorForm> form(config->CreateGenReport(this));
    form->SetSources(config->Contracts());
    ShowModal(*form);
}

// Needs no configuration, as the report works on the database directly.
void TViewContractsForm::ShowDebitorsRepExecute()
{
    report::TToSaleReportForm form(this, &data_.ZalogarDb);
    ShowModal(form);
}

TExportShell TViewContractsForm::ExportShell(const QString& caption)
{
    TExportShell shell = TExportShell::Standard(caption);
    shell.ShowModal = [this](QDialog& dialog) { return ShowModal(dialog); };
    shell.Boxes = *boxes_;
    // A hook replaces the standard function only when it is set; an empty one would otherwise wipe
    // out the toolkit's dialog.
    if (chooseFile_)
        shell.ChooseFile = chooseFile_;
    if (openFile_)
        shell.OpenFile = openFile_;
    return shell;
}

void TViewContractsForm::Export2ExcelActExecute()
{
    Export2Excel(ContractsGrid, ExportShell(QStringLiteral("Сохранить список договоров")));
}

void TViewContractsForm::PrintTicketActExecute()
{
    const int id = CurrentContractId();
    if (!versionConfig_ || id <= 0)
        return;
    report::ShowTicketPreview(this, *versionConfig_->Contracts(), id);
}

void TViewContractsForm::PrintReceiptActExecute()
{
    const int id = CurrentContractId();
    const int opId = CurrentOpId();
    // A receipt needs both a contract and an operation; with no current row the contract id is 0
    // and nothing is shown.
    if (!versionConfig_ || id <= 0 || opId <= 0)
        return;
    report::ShowReceiptPreview(this, *versionConfig_->Contracts(), id, opId);
}

void TViewContractsForm::CallsListActExecute()
{
    if (!versionConfig_)
        return;
    // A list of its own, so the grid's debtor list keeps its state.
    std::unique_ptr<TDebitors> debtors = versionConfig_->Version()->NewDebitors();
    const TExportShell shell = ExportShell(QStringLiteral("Сохранить список клиентов для обзвона"));
    // The shell is captured by value, so the export callback does not depend on this method's
    // local variable.
    report::ShowCallsPreview(this, *debtors, [shell](QWidget* preview, const std::vector<report::TCallRow>& rows) {
        ExportCalls(preview, rows, shell);
    });
}

} // namespace zalogar::ui
