#pragma once
// The contract editor: a new pledge contract or changes to an existing one, and for a master
// the state of an existing contract. The variant's factory creates it; the caller calls
// LoadContract for an existing contract (otherwise the dialog adds one), shows it modally and
// destroys it.

#include "ui/dialogs/EditContext.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QGridLayout;

namespace zalogar {
class TContractInfo;
}

namespace zalogar::ui {

class TDateEdit;
class TNumberEdit;

class TOrderEditForm : public QDialog
{
    Q_OBJECT
public:
    TOrderEditForm(QWidget* owner, const TEditContext& context);
    ~TOrderEditForm() override;

    // Raises EInputError (focus on the faulty field) at the first failed check.
    virtual void CheckInput();
    // Fills the dialog from the contract; a contract that is not found leaves it adding.
    virtual void LoadContract(int id);
    // Checks, writes and closes; raises what it does not handle itself (see SaveBtnClick).
    virtual void SaveContract();

    bool EditMode() const { return editMode_; }
    int ContractId() const { return contractId_; }
    int LoadedState() const { return loadedState_; }

    QLineEdit* NumEdit;
    TDateEdit* DateEdit;
    QLineEdit* ClientEdit;
    QLineEdit* AgentEdit;
    TNumberEdit* SubjPriceEdit;
    TNumberEdit* DepositSumEdit;
    TNumberEdit* PercEdit;
    TNumberEdit* DollarPriceEdit;
    QLineEdit* SubjEdit;
    QLineEdit* PlaceEdit;
    QPlainTextEdit* NoteMemo;
    QCheckBox* OffCheck;
    QLabel* StateLab;
    QComboBox* StateLookup;
    QPushButton* SaveBtn;
    QPushButton* Button2;

    void SaveBtnClick();
    void ClientEditButtonClick();
    void PlaceEditButtonClick();

protected:
    // Checks 1 to 9 (the second variant adds its own).
    virtual void CheckRequired();
    // The range of every number field.
    virtual void CheckRanges();
    // The record's columns from the controls (the variant's columns added by overrides).
    virtual void FillRecord(TContractInfo& record);
    // The controls from a loaded record.
    virtual void ShowRecord(const TContractInfo& record);
    // Sets the tab order; the second variant puts its field before PercEdit.
    virtual void SetTabOrder();

    void showEvent(QShowEvent* event) override;

    const TEditContext& Context() const { return context_; }
    QGridLayout* Grid() const { return grid_; }
    // The row of the check box, beside which the second variant puts its field.
    int OffRow() const { return offRow_; }

private:
    void FillStates(int state);

    TEditContext context_;
    bool editMode_ = false;
    int contractId_ = -1;
    int loadedState_ = 0;
    QGridLayout* grid_ = nullptr;
    int offRow_ = 0;
};

class TPenaltyOrderEditForm : public TOrderEditForm
{
    Q_OBJECT
public:
    TPenaltyOrderEditForm(QWidget* owner, const TEditContext& context);

    void CheckInput() override;
    void LoadContract(int id) override;
    void SaveContract() override;

    TNumberEdit* PenaltyPercEdit;

protected:
    void CheckRequired() override;
    void CheckRanges() override;
    void FillRecord(TContractInfo& record) override;
    void ShowRecord(const TContractInfo& record) override;
    void SetTabOrder() override;
};

} // namespace zalogar::ui
