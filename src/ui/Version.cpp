/*
 * Makes the records, lists and windows of the chosen variant and holds the current set.
 * TVersionConfig passes its factory calls on to version_, so code that asks the config follows a
 * switch by itself, while pointers to the lists do not survive one. The edit context is a single
 * object owned by the config; the variant keeps its address and hands it to the editors it
 * creates, so it has to be set before an editor is asked for. On destruction the lists go first,
 * then the variant, then the context.
 */
#include "ui/Version.h"

#include "data/Errors.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"
#include "reports/GeneralRepUnit.h"
#include "reports/OpsReportUnit.h"
#include "reports/PenaltyGeneralRepUnit.h"
#include "reports/PenaltyOpsReportUnit.h"
#include "reports/PenaltyReportsUnit.h"
#include "ui/ContractInfoFrame.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/EditContext.h"
#include "ui/dialogs/OrderEditForm.h"

#include <QDialog>

namespace zalogar {

TVersion::~TVersion() = default;

// Records and lists need no context, but an editor asked for before SetEditContext ends here with
// an exception instead of reading through a null pointer.
const ui::TEditContext& TVersion::EditContext() const
{
    if (!editContext_)
        throw EAssertionFailed(QStringLiteral("Диалогам варианта не задано окружение") + Z_INFO("Version"));
    return *editContext_;
}

// --- TFirstVersion ----------------------------------------------------------------------------

std::unique_ptr<TContractInfo> TFirstVersion::NewContractInfo()
{
    return std::make_unique<TContractInfo>(Database());
}

std::unique_ptr<TOperationInfo> TFirstVersion::NewOperationInfo()
{
    return std::make_unique<TOperationInfo>(Database());
}

std::unique_ptr<TSaleInfo> TFirstVersion::NewSaleInfo()
{
    return std::make_unique<TSaleInfo>(Database());
}

std::unique_ptr<TContracts> TFirstVersion::NewContracts()
{
    return std::make_unique<TContracts>(Database());
}

std::unique_ptr<TOperations> TFirstVersion::NewOperations()
{
    return std::make_unique<TOperations>(Database());
}

std::unique_ptr<TSales> TFirstVersion::NewSales()
{
    // The sales list takes ownership of a contract list of its own, a separate object from the one
    // NewContracts returns.
    return std::make_unique<TSales>(Database(), std::make_unique<TContracts>(Database()));
}

std::unique_ptr<TDebitors> TFirstVersion::NewDebitors()
{
    return std::make_unique<TDebitors>(Database());
}

QDialog* TFirstVersion::CreateOpEditor(QWidget* owner)
{
    // The form copies the context into itself, so a later SetEditContext does not reach a dialog
    // that already exists.
    return new ui::TAddOpForm(owner, EditContext());
}

QDialog* TFirstVersion::CreateContractEditor(QWidget* owner)
{
    return new ui::TOrderEditForm(owner, EditContext());
}

ui::TContractInfoFrame* TFirstVersion::CreateInfoFrame(QWidget* owner)
{
    return new ui::TContractInfoFrame(owner);
}

report::TRepAncestorForm* TFirstVersion::CreateOpsReport(QWidget* owner)
{
    return new report::TOpsReportForm(owner);
}

report::TRepAncestorForm* TFirstVersion::CreateGenReport(QWidget* owner)
{
    return new report::TGenRepForm(owner);
}

report::TRepAncestorForm* TFirstVersion::CreateReports(QWidget* owner)
{
    return new report::TReportsForm(owner, Database());
}

// --- TSecondVersion ---------------------------------------------------------------------------

std::unique_ptr<TContractInfo> TSecondVersion::NewContractInfo()
{
    return std::make_unique<TPenaltyContractInfo>(Database());
}

std::unique_ptr<TOperationInfo> TSecondVersion::NewOperationInfo()
{
    return std::make_unique<TPenaltyOperationInfo>(Database());
}

std::unique_ptr<TSaleInfo> TSecondVersion::NewSaleInfo()
{
    // Sale records have the same type in both variants; what differs is the contract list that
    // NewSales passes along.
    return std::make_unique<TSaleInfo>(Database());
}

std::unique_ptr<TContracts> TSecondVersion::NewContracts()
{
    return std::make_unique<TPenaltyContracts>(Database());
}

std::unique_ptr<TOperations> TSecondVersion::NewOperations()
{
    return std::make_unique<TPenaltyOperations>(Database());
}

std::unique_ptr<TSales> TSecondVersion::NewSales()
{
    // The sales of this variant's contracts, settled by this variant's replay.
    return std::make_unique<TSales>(Database(), std::make_unique<TPenaltyContracts>(Database()));
}

std::unique_ptr<TDebitors> TSecondVersion::NewDebitors()
{
    return std::make_unique<TPenaltyDebitors>(Database());
}

QDialog* TSecondVersion::CreateOpEditor(QWidget* owner)
{
    return new ui::TAddPenaltyOpForm(owner, EditContext());
}

QDialog* TSecondVersion::CreateContractEditor(QWidget* owner)
{
    return new ui::TPenaltyOrderEditForm(owner, EditContext());
}

ui::TContractInfoFrame* TSecondVersion::CreateInfoFrame(QWidget* owner)
{
    return new ui::TPenaltyContractInfoFrame(owner);
}

report::TRepAncestorForm* TSecondVersion::CreateOpsReport(QWidget* owner)
{
    return new report::TPenaltyOpsReportForm(owner);
}

report::TRepAncestorForm* TSecondVersion::CreateGenReport(QWidget* owner)
{
    return new report::TPenaltyGenRepForm(owner);
}

report::TRepAncestorForm* TSecondVersion::CreateReports(QWidget* owner)
{
    return new report::TPenaltyReportsForm(owner, Database());
}

// --- TVersionConfig ---------------------------------------------------------------------------

TVersionConfig::TVersionConfig(TDatabase* db)
    : version_(std::make_unique<TFirstVersion>(db)), database_(db),
      editContext_(std::make_unique<ui::TEditContext>(
          ui::VersionEditContext([this] { return this; }, nullptr, nullptr, nullptr, nullptr)))
{
    // The variant gets the address, not a copy, and the context's lambda returns this holder
    // rather than version_, so both still hold after a switch.
    version_->SetEditContext(editContext_.get());
    CreateLists();
}

// Defined here because the header only declares the list types, and unique_ptr needs them complete
// to delete them. The explicit order matters: editContext_ is declared last and would otherwise be
// destroyed first, while version_ still points to it.
TVersionConfig::~TVersionConfig()
{
    DestroyLists();
    version_.reset();
}

void TVersionConfig::CreateLists()
{
    contracts_ = version_->NewContracts();
    operations_ = version_->NewOperations();
    sales_ = version_->NewSales();
    debitors_ = version_->NewDebitors();
}

// Until CreateLists has run again, accessors such as Contracts() return null.
void TVersionConfig::DestroyLists()
{
    contracts_.reset();
    operations_.reset();
    sales_.reset();
    debitors_.reset();
}

void TVersionConfig::SelectVersion(bool second)
{
    // The new variant is built before anything old is touched: if its creation throws, the current
    // variant and its lists are still whole.
    std::unique_ptr<TVersion> next;
    if (second)
        next = std::make_unique<TSecondVersion>(database_);
    else
        next = std::make_unique<TFirstVersion>(database_);
    // A new variant starts with a null context, so the pointer is set again at each switch.
    next->SetEditContext(editContext_.get());
    // The old lists go while the variant that made them still exists; the new ones can be made
    // only once version_ is replaced.
    DestroyLists();
    version_ = std::move(next);
    CreateLists();
}

// Assigns into the existing object instead of replacing it, because version_ holds its address.
void TVersionConfig::SetEditContext(const ui::TEditContext& context)
{
    *editContext_ = context;
}

std::unique_ptr<TContractInfo> TVersionConfig::NewContractInfo()
{
    return version_->NewContractInfo();
}

std::unique_ptr<TOperationInfo> TVersionConfig::NewOperationInfo()
{
    return version_->NewOperationInfo();
}

std::unique_ptr<TSaleInfo> TVersionConfig::NewSaleInfo()
{
    return version_->NewSaleInfo();
}

std::unique_ptr<TContracts> TVersionConfig::NewContracts()
{
    return version_->NewContracts();
}

QDialog* TVersionConfig::CreateOpEditor(QWidget* owner)
{
    return version_->CreateOpEditor(owner);
}

QDialog* TVersionConfig::CreateContractEditor(QWidget* owner)
{
    return version_->CreateContractEditor(owner);
}

ui::TContractInfoFrame* TVersionConfig::CreateInfoFrame(QWidget* owner)
{
    return version_->CreateInfoFrame(owner);
}

report::TRepAncestorForm* TVersionConfig::CreateOpsReport(QWidget* owner)
{
    return version_->CreateOpsReport(owner);
}

report::TRepAncestorForm* TVersionConfig::CreateGenReport(QWidget* owner)
{
    return version_->CreateGenReport(owner);
}

report::TRepAncestorForm* TVersionConfig::CreateReports(QWidget* owner)
{
    return version_->CreateReports(owner);
}

} // namespace zalogar
