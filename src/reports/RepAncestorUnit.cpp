/*
 * Keeps the contract list and the two callbacks a report window was opened with and forwards calls
 * to them, answering null or -1 when the callback was not given.
 */
#include "reports/RepAncestorUnit.h"

#include "domain/Contracts.h"

namespace zalogar::report {

TRepAncestorForm::TRepAncestorForm(QWidget* owner) : QDialog(owner) {}

TRepAncestorForm::~TRepAncestorForm() = default;

void TRepAncestorForm::SetSources(TContracts* contracts, std::function<std::unique_ptr<TContracts>()> newContracts,
                                  TContractChooser chooseContract)
{
    contracts_ = contracts;
    newContracts_ = std::move(newContracts);
    chooseContract_ = std::move(chooseContract);
    // Comes last, so that an override already sees the new list and callbacks.
    SourcesChanged();
}

std::unique_ptr<TContracts> TRepAncestorForm::NewContracts() const
{
    return newContracts_ ? newContracts_() : nullptr;
}

int TRepAncestorForm::ChooseContract(TContracts& list)
{
    return chooseContract_ ? chooseContract_(this, list) : -1;
}

} // namespace zalogar::report
