/*
 * Binds the three grids of the main window to the lists of the current configuration and keeps the
 * contract labels and the info frame in step with the selected row. BindGrids is the centre: it
 * attaches either the contract list or the debtor list as master, ties operations and sales to it,
 * and opens the lists. From then on the master's dataset signals drive ContractRowChanged and
 * ContractRowShown. The filter handlers choose the master through debtorsMode_, and UnbindGrids
 * must run before the lists are replaced.
 */
#include "ui/OrderView.h"

#include "data/DataSet.h"
#include "domain/Contracts.h"
#include "domain/Debitors.h"
#include "domain/Operations.h"
#include "domain/Sales.h"
#include "ui/Version.h"
#include "ui/BookForm.h"
#include "ui/ContractInfoFrame.h"
#include "ui/DBGrid.h"
#include "ui/ErrorDisplay.h"
#include "ui/FilterPanel.h"

#include <QLabel>
#include <QLayout>

namespace zalogar::ui {

TContracts* TViewContractsForm::ContractList() const
{
    return versionConfig_ ? versionConfig_->Contracts() : nullptr;
}

TDataSet* TViewContractsForm::ContractsDS() const
{
    // The dataset the grid shows at the moment, which is the debtor list's in debtor mode, so it
    // can differ from ContractList()->DataSet(). FilterChange relies on that difference.
    return ContractsGrid->DataSet();
}

int TViewContractsForm::CurrentContractId() const
{
    // Returns 0 when there is no current row: no dataset, a closed one or an empty one. Callers
    // must treat 0 as "nothing selected".
    TDataSet* ds = ContractsDS();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return 0;
    return ds->Value(QStringLiteral("CONTRACT_ID")).toInt();
}

int TViewContractsForm::CurrentOpId() const
{
    TDataSet* ds = OpsGrid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return 0;
    return ds->Value(QStringLiteral("OP_ID")).toInt();
}

void TViewContractsForm::UnbindGrids()
{
    // The signals are cut before the grids let go of their datasets, so no row handler runs
    // halfway through. It also keeps a later BindGrids from adding a second pair of connections,
    // which would run the handlers twice per row change.
    disconnect(rowChanged_);
    disconnect(rowsReset_);
    const TColumns none;
    ContractsGrid->Bind(nullptr, none);
    OpsGrid->Bind(nullptr, none);
    SalesGrid->Bind(nullptr, none);
    masterList_ = nullptr;
}

void TViewContractsForm::BindGrids(TContracts* masterList)
{
    // versionConfig_ and masterList must not be null here. The title-click handlers set below keep
    // plain pointers to the lists, so the lists have to live as long as the binding does.
    UnbindGrids();
    masterList_ = masterList;
    TOperations* ops = versionConfig_->Operations();
    TSales* sales = versionConfig_->Sales();

    ContractsGrid->Bind(masterList->DataSet(), masterList->Columns());
    ContractsGrid->SetTitleClick([masterList](const TColumn& c) { masterList->SetOrder(c); });
    // Operations and sales get their master before anything is opened, so that they open against
    // the right contract list.
    ops->SetMasterList(masterList);
    OpsGrid->Bind(ops->DataSet(), ops->Columns());
    OpsGrid->SetTitleClick([ops](const TColumn& c) { ops->SetOrder(c); });
    SalesGrid->Bind(sales->DataSet(), sales->Columns());
    SalesGrid->SetTitleClick([sales](const TColumn& c) { sales->SetOrder(c); });
    sales->DataSet()->SetMaster(masterList->DataSet());

    rowChanged_ = connect(masterList->DataSet(), &TDataSet::CurrentChanged, this,
                          Command([this] { ContractRowChanged(); }));
    // Every reset of a list that stays open is followed at once by CurrentChanged, which computes
    // the debt; a reset alone (a failed open) leaves no row, so it only clears the contract shown.
    rowsReset_ = connect(masterList->DataSet(), &TDataSet::Reset, this, Command([this] { ContractRowShown(); }));

    // The master opens first and the dependent lists follow it. The connections above already
    // exist, so signals sent while opening reach the handlers; the last call brings labels and
    // debt up to date once all three lists are open.
    masterList->Open();
    ops->Open();
    sales->Open();
    ContractRowChanged();
}

void TViewContractsForm::ContractRowChanged()
{
    UpdateContractLabels();
    if (connectionLost_) {
        // Nothing can be read until the connection is made again: no figures rather than old ones.
        if (infoFrame_)
            infoFrame_->Clear();
        return;
    }
    RefreshDebt();
}

void TViewContractsForm::ContractRowShown()
{
    // Unlike ContractRowChanged, this path leaves the debt alone. An open but empty dataset still
    // goes to ShowContractRow; a closed or absent one clears the frame.
    UpdateContractLabels();
    if (!infoFrame_)
        return;
    TDataSet* ds = ContractsDS();
    if (ds && ds->Active())
        infoFrame_->ShowContractRow();
    else
        infoFrame_->Clear(); // no row is named: no figures either
}

void TViewContractsForm::UpdateContractLabels()
{
    TDataSet* ds = ContractsDS();
    // Without a readable row both texts stay empty, which blanks the labels instead of leaving the
    // previous contract's number and client.
    const bool row = !connectionLost_ && ds && ds->Active() && !ds->IsEmpty();
    const QString num = row ? ds->Text(QStringLiteral("CONTRACT_NUM")) : QString();
    const QString client = row ? ds->Text(QStringLiteral("CLIENT_NAME")) : QString();
    OpsNumLabel->setText(num);
    SalesNumLabel->setText(num);
    OpsClientLabel->setText(client);
    SalesClientLabel->setText(client);
}

void TViewContractsForm::RefreshDebt()
{
    // Checks the connection itself, so a direct call after a lost connection clears the frame just
    // as ContractRowChanged does.
    if (infoFrame_ && connectionLost_) {
        infoFrame_->Clear();
        return;
    }
    if (infoFrame_) {
        // The row is shown first, then its debt is computed for the contract now named in the
        // frame.
        infoFrame_->ShowContractRow();
        infoFrame_->RefreshDebt();
    }
}

void TViewContractsForm::ClearDetails()
{
    // Closes the dependent datasets but leaves the master as it is. The labels are then recomputed
    // from the master's row, so they go blank only if that row is gone too.
    if (versionConfig_) {
        if (TOperations* ops = versionConfig_->Operations(); ops && ops->DataSet())
            ops->DataSet()->Close();
        if (TSales* sales = versionConfig_->Sales(); sales && sales->DataSet())
            sales->DataSet()->Close();
    }
    UpdateContractLabels();
    if (infoFrame_)
        infoFrame_->Clear();
}

void TViewContractsForm::BuildFilter()
{
    // Dereferences the contract list without a check, so callers make sure that a configuration
    // exists.
    Filter->ApplyTo(*ContractList());
}

void TViewContractsForm::ApplyFilter()
{
    if (!ContractList())
        return;
    BuildFilter();
    ContractList()->Refresh();
}

void TViewContractsForm::FilterChange(bool fromStateGroup)
{
    // Three outcomes: switch to the debtors, switch back to the contracts, or stay on the present
    // list and apply the filter again. A change that does not come from the state group takes the
    // last path.
    if (!versionConfig_)
        return;
    const bool debtors = Filter->State() == TFilterPanel::kDebtors;
    if (fromStateGroup && debtors) {
        // The debtor list takes no filter, and the hidden contract list is read again, with the
        // filter of the moment, only on the way back.
        if (!debtorsMode_) {
            debtorsMode_ = true;
            BindGrids(versionConfig_->Debitors()); // opens the debtor list
        }
        return;
    }
    // The grid still shows another dataset, so this is the way back. The filter is put on the list
    // before BindGrids opens it, which saves a second read, and the debtor list is closed after
    // the grids have moved off it.
    if (fromStateGroup && ContractsDS() != ContractList()->DataSet()) {
        BuildFilter();
        BindGrids(ContractList()); // opens the contract list with the filter
        if (debtorsMode_) {
            debtorsMode_ = false;
            versionConfig_->Debitors()->Close();
        }
        return;
    }
    // Here the grid already shows the contract list, so just the mode and the debtor list are left
    // to tidy up before the ordinary filter run.
    if (fromStateGroup && debtorsMode_) {
        debtorsMode_ = false;
        versionConfig_->Debitors()->Close();
    }
    ApplyFilter();
}

void TViewContractsForm::OffFilterGroupClick()
{
    ApplyFilter();
}

void TViewContractsForm::FilterCheckClick()
{
    if (!ContractList())
        return;
    // Switching the filter off has to remove the conditions from the list as well as read it
    // again; a refresh alone would keep the old ones.
    if (Filter->On()) {
        ApplyFilter();
    } else {
        ContractList()->ClearFilter();
        ContractList()->Refresh();
    }
}

TBookForm* TViewContractsForm::OpenBook(TDataSetWrapper* book)
{
    if (!book)
        return nullptr;
    // One form per wrapper: a book that is already open is brought to the front. Searching direct
    // children is enough because the forms are created below with this window as parent.
    for (TBookForm* open : findChildren<TBookForm*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (open->Wrapper() == book) {
            open->SetMode(true);
            open->show();
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* form = new TBookForm(this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->SetMessageBoxes(*boxes_);
    try {
        // The destroyed signal is connected after SetWrapper, so a form that fails while being set
        // up is deleted without triggering ReopenLists. Once shown, the form deletes itself on
        // closing and the lists are checked then.
        form->SetMode(true);
        form->SetWrapper(book);
        connect(form, &QObject::destroyed, this, Command([this] { ReopenLists(); }));
        form->show();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}

void TViewContractsForm::ReopenLists()
{
    // Does nothing while the window is closing or while the master dataset is still open.
    // Otherwise all three grids are bound again, to the list that debtorsMode_ names.
    if (closing_ || !versionConfig_)
        return;
    TDataSet* ds = ContractsDS();
    if (ds && ds->Active())
        return;
    BindGrids(debtorsMode_ ? versionConfig_->Debitors() : ContractList());
}

void TViewContractsForm::SwitchVersion()
{
    // The grids show datasets of the lists about to be replaced.
    UnbindGrids();
    versionConfig_->SelectVersion(VersionFlag());
    // The grids are left unbound at this point; BindGrids has to follow before they show data of
    // the new version.
    RecreateInfoFrame();
}

void TViewContractsForm::RecreateInfoFrame()
{
    delete infoFrame_;
    infoFrame_ = versionConfig_->CreateInfoFrame(Filter->InfoFramePlace);
    // The frame gets functions instead of pointers, so it looks up the current list and dataset at
    // each use and follows a switch between contracts and debtors.
    infoFrame_->SetSources([this] { return ContractList(); }, [this] { return ContractsDS(); });
    infoFrame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Filter->InfoFramePlace->layout()->addWidget(infoFrame_);
}

} // namespace zalogar::ui
