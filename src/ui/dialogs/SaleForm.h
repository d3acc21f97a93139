#pragma once
// The sale of a pledge: the sale sum and day and the two rates that settle the debt at the
// sale (the first month, and the time after it), with the debts, income and profit shown
// while typing. Saving stores the sale row and marks the contract sold. One class serves both
// variants; the commands create it directly and call NewSale or LoadSale.

#include "domain/Contracts.h"
#include "ui/dialogs/EditContext.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zalogar::ui {

class TDateEdit;
class TNumberEdit;

class TSaleForm : public QDialog
{
    Q_OBJECT
public:
    TSaleForm(QWidget* owner, const TEditContext& context);
    ~TSaleForm() override;

    void NewSale(int id);
    void LoadSale(int id);
    void CheckInput();
    // Checks, asks, writes and closes.
    void Save();

    bool EditMode() const { return editMode_; }
    int ContractId() const { return contractId_; }
    int Rate1() const { return rate1_; }
    int Rate2() const { return rate2_; }

    QLineEdit* NumEdit;
    QLineEdit* AgentEdit;
    QLineEdit* SalePercEdit;
    QLineEdit* SalePerc2Edit;
    QLabel* BaseDebtLab;
    QLabel* PercDebtLab;
    QLabel* CSaldoLab;
    QLabel* SaldoLab;
    TDateEdit* DateEdit;
    TNumberEdit* SumEdit;
    QLineEdit* SubjPriceEdit;
    QPlainTextEdit* NoteMemo;
    QPushButton* AddBtn;
    QPushButton* CancelBtn;

    // The recomputation.
    void NumEditChange();
    void NumEditButtonClick();
    void AddBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RateChange(QLineEdit* edit, int& rate);
    void SetNumber(const QString& number);

    TEditContext context_;
    bool editMode_ = false;
    int contractId_ = -1;
    TContractStamp seen_; // the contract as the dialog read it
    int rate1_ = 2;
    int rate2_ = 0;
    bool settingRate_ = false;
};

} // namespace zalogar::ui
