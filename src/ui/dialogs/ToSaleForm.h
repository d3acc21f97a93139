#pragma once
// A listing of a pledge for sale at an asking price (one TOSALE row per contract), new or
// changed. The contract's state is not touched. One class serves both variants; the commands
// create it directly and call NewListing or LoadListing.

#include "domain/Contracts.h"
#include "ui/dialogs/EditContext.h"

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zalogar::ui {

class TNumberEdit;

class TToSaleForm : public QDialog
{
    Q_OBJECT
public:
    TToSaleForm(QWidget* owner, const TEditContext& context);
    ~TToSaleForm() override;

    void NewListing(int id);
    void LoadListing(int id);
    void CheckInput();
    // Checks, writes and closes.
    void Save();

    bool EditMode() const { return editMode_; }
    int ContractId() const { return contractId_; }

    // The estimated value in whole units, the hundredths dropped (123456 -> "1234").
    static QString EstimatedValueText(std::int64_t subjectPrice);

    QLineEdit* NumEdit;
    QLineEdit* AgentEdit;
    TNumberEdit* SumEdit;
    QLineEdit* SubjPriceEdit;
    QPlainTextEdit* NoteMemo;
    QPushButton* AddBtn;
    QPushButton* CancelBtn;

    void NumEditButtonClick();
    void AddBtnClick();

private:
    void ShowEstimatedValue(int id);
    [[noreturn]] void AlreadyListed();

    TEditContext context_;
    int contractId_ = -1;
    bool editMode_ = false;
    TContractStamp seen_; // the contract as the dialog read it
};

} // namespace zalogar::ui
