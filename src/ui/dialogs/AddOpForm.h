#pragma once
// The operation editor: a payment on a contract or an increase of its loan, or a change of a
// booked operation. It shows the debt on the chosen day, splits the paid amount (penalty,
// then interest, the rest repays the loan) and offers to close the contract when the payment
// covers the whole debt. The variant's factory creates it; the caller calls SetContract (new
// operation) or LoadOperation (change), shows it modally and destroys it.

#include "domain/Contracts.h"
#include "ui/dialogs/EditContext.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zalogar::ui {

class TDateEdit;
class TNumberEdit;

class TAddOpForm : public QDialog
{
    Q_OBJECT
public:
    enum TKind { Repayment = 0, Increase = 1 };

    TAddOpForm(QWidget* owner, const TEditContext& context);
    ~TAddOpForm() override;

    virtual void ShowDebts();
    virtual void SplitSum();
    virtual void UpdateDebts();
    virtual void SaveOperation();
    virtual void SetContract(int id);
    virtual void CheckInput();
    virtual void LoadOperation(int id);

    int OpId() const { return opId_; }
    int ContractId() const { return contractId_; }
    std::int64_t BaseDebt() const { return baseDebt_; }
    std::int64_t PercDebt() const { return percDebt_; }
    std::int64_t BasePart() const { return basePart_; }
    std::int64_t PercPart() const { return percPart_; }

    QLineEdit* NumEdit;
    TDateEdit* DateEdit;
    QLineEdit* ClientEdit;
    QLineEdit* AgentEdit;
    QComboBox* OpTypeCombo;
    TNumberEdit* SumEdit;
    QLabel* BaseDebtLab;
    QLabel* PercDebtLab;
    QPlainTextEdit* NoteMemo;
    QPushButton* AddBtn;
    QPushButton* CancelBtn;

    void NumEditButtonClick();
    void AddBtnClick();

protected:
    // "rest (-part)" of one debt line.
    static QString DebtText(std::int64_t debt, std::int64_t part);
    // The debts from GetDebt (the second variant also takes the penalty).
    virtual void TakeDebts(std::int64_t base, std::int64_t perc, std::int64_t penalty);
    // The record's columns from the dialog.
    virtual void FillRecord(TOperationInfo& record);
    // The sum of the parts and the sum of the debts before the operation.
    virtual std::int64_t PartsTotal() const;
    virtual std::int64_t DebtsTotal() const;
    // The parts of a loaded operation; the amount a loaded repayment shows.
    virtual void TakeParts(const TOperationInfo& record);
    virtual std::int64_t RepaymentAmount(const TOperationInfo& record) const;

    void SetDate(const QDate& date);
    void showEvent(QShowEvent* event) override;

    const TEditContext& Context() const { return context_; }
    QGridLayout* Grid() const { return grid_; }
    int DebtRow() const { return debtRow_; }

    std::int64_t baseDebt_ = 0;
    std::int64_t percDebt_ = 0;
    std::int64_t basePart_ = 0;
    std::int64_t percPart_ = 0;

private:
    void OpTypeComboChange();
    // After a refused save: the figures read again, the typed values kept.
    void RefreshAfterConflict();

    TEditContext context_;
    int opId_ = -1;
    int contractId_ = -1;
    TContractStamp seen_; // what the shown debts were computed from
    QGridLayout* grid_ = nullptr;
    int debtRow_ = 0;
};

class TAddPenaltyOpForm : public TAddOpForm
{
    Q_OBJECT
public:
    TAddPenaltyOpForm(QWidget* owner, const TEditContext& context);

    void ShowDebts() override;
    void SplitSum() override;
    void UpdateDebts() override;
    void SaveOperation() override;
    void LoadOperation(int id) override;

    std::int64_t PenaltyDebt() const { return penaltyDebt_; }
    std::int64_t PenaltyPart() const { return penaltyPart_; }

    QLabel* PenaltyDebtLab = nullptr;

protected:
    void TakeDebts(std::int64_t base, std::int64_t perc, std::int64_t penalty) override;
    void FillRecord(TOperationInfo& record) override;
    std::int64_t PartsTotal() const override;
    std::int64_t DebtsTotal() const override;
    void TakeParts(const TOperationInfo& record) override;
    std::int64_t RepaymentAmount(const TOperationInfo& record) const override;

private:
    std::int64_t penaltyDebt_ = 0;
    std::int64_t penaltyPart_ = 0;
};

} // namespace zalogar::ui
