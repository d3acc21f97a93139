#pragma once
// The base of every report window.

#include <QDialog>

#include <functional>
#include <memory>

namespace zalogar {
class TContracts;
}

namespace zalogar::report {

// Opens the contract chooser over list (modal) and answers the CONTRACT_ID that was current in
// it when it closed, -1 when none was.
using TContractChooser = std::function<int(QWidget* parent, TContracts& list)>;

class TRepAncestorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRepAncestorForm(QWidget* owner = nullptr);
    ~TRepAncestorForm() override;

    // Only the interest calculation windows take a contract.
    virtual void SetContract(int contractId) { (void)contractId; }

    // What the window works with, given by whoever opens it: the contract list of the current
    // variant (not owned), a maker of a second list of that variant for the chooser, and the
    // chooser itself. Windows that need none of them ignore them.
    void SetSources(TContracts* contracts, std::function<std::unique_ptr<TContracts>()> newContracts = {},
                    TContractChooser chooseContract = {});

protected:
    TContracts* Contracts() const { return contracts_; }
    std::unique_ptr<TContracts> NewContracts() const;
    bool CanChooseContract() const { return newContracts_ && chooseContract_; }
    int ChooseContract(TContracts& list);
    virtual void SourcesChanged() {}

private:
    TContracts* contracts_ = nullptr;
    std::function<std::unique_ptr<TContracts>()> newContracts_;
    TContractChooser chooseContract_;
};

} // namespace zalogar::report
