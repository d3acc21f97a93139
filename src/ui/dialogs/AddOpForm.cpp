/*
 * Builds the operation dialog, keeps the debts and the parts of the typed sum in step, and books
 * the result. SetContract or LoadOperation fixes the contract, and SetDate then leads to
 * UpdateDebts, which reads the debts together with the stamp seen_; a typed sum goes to SplitSum,
 * and both paths end in ShowDebts. The labels, the closing question and the stored record are all
 * taken from the part fields. A save is checked against seen_, so the debts have to be read before
 * it. The penalty form adds a third debt by overriding the virtual steps, while their order stays
 * in the base form.
 */
#include "ui/dialogs/AddOpForm.h"

#include "data/Books.h"
#include "data/Database.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/MoneyText.h"
#include "domain/Operations.h"
#include "domain/calc/Repayment.h"
#include "ui/DateEdit.h"
#include "ui/ErrorDisplay.h"
#include "ui/dialogs/DialogParts.h"
#include "ui/dialogs/DialogUtil.h"
#include "ui/widgets/NumberEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace zalogar::ui {

namespace {

QLabel* DebtLabel(QWidget* parent, const char* name)
{
    return MakeFigureLabel(parent, name, 160);
}

} // namespace

TAddOpForm::TAddOpForm(QWidget* owner, const TEditContext& context) : QDialog(owner), context_(context)
{
    setWindowTitle(QStringLiteral("Редактирование операции"));
    setObjectName(QStringLiteral("AddOpForm"));

    NumEdit = MakeContractNumberEdit(this, [this] { NumEditButtonClick(); });
    DateEdit = new TDateEdit(this);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->setReadOnly(true); // the calendar only
    connect(DateEdit, &TDateEdit::Changed, this, Command([this] { UpdateDebts(); }));
    ClientEdit = MakeDisplayEdit(this, "ClientEdit");
    AgentEdit = MakeDisplayEdit(this, "AgentEdit");
    OpTypeCombo = new QComboBox(this);
    OpTypeCombo->setObjectName(QStringLiteral("OpTypeCombo"));
    OpTypeCombo->addItem(QStringLiteral("Погашение кредита"));
    OpTypeCombo->addItem(QStringLiteral("Увеличение основной суммы"));
    connect(OpTypeCombo, &QComboBox::currentIndexChanged, this, [this] { OpTypeComboChange(); });
    SumEdit = new TNumberEdit(TNumberEdit::TKind::Money, this);
    SumEdit->setObjectName(QStringLiteral("SumEdit"));
    connect(SumEdit, &TNumberEdit::Changed, this, Command([this] { SplitSum(); }));
    BaseDebtLab = DebtLabel(this, "BaseDebtLab");
    PercDebtLab = DebtLabel(this, "PercDebtLab");
    NoteMemo = MakeNoteMemo(this);
    // The limit is the length of OP_INFO in the table the contract list names, so a note that fits
    // here fits its column; OPERATIONS is used when the context has no contract list.
    LimitLength(NoteMemo, ColumnLength(context_,
                                       context_.Contracts ? context_.Contracts()->OperationsTable()
                                                          : QStringLiteral("OPERATIONS"),
                                       QStringLiteral("OP_INFO")));
    const TDialogButtons buttons = MakeDialogButtons(this);
    AddBtn = buttons.Add;
    CancelBtn = buttons.Cancel;
    connect(AddBtn, &QPushButton::clicked, this, &TAddOpForm::AddBtnClick);

    grid_ = new QGridLayout;
    int row = 0;
    auto addRow = [&](const QString& caption, QWidget* field) { AddGridRow(grid_, row, caption, field); };
    addRow(QStringLiteral("Договор №"), NumEdit);
    addRow(QStringLiteral("Дата"), DateEdit);
    addRow(QStringLiteral("Клиент"), ClientEdit);
    addRow(QStringLiteral("Агент"), AgentEdit);
    addRow(QStringLiteral("Вид операции"), OpTypeCombo);
    addRow(QStringLiteral("Сумма операции"), SumEdit);
    addRow(QStringLiteral("Осн сумма"), BaseDebtLab);
    addRow(QStringLiteral("Проценты"), PercDebtLab);
    debtRow_ = row;
    ++row; // the second variant's penalty line
    grid_->addWidget(TopLabel(QStringLiteral("Примечание"), NoteMemo, this), row, 0);
    grid_->addWidget(NoteMemo, row++, 1);
    grid_->setColumnStretch(1, 1);

    LayOutDialog(this, grid_, buttons, 400);
    SetTabChain({SumEdit, NoteMemo, AddBtn, CancelBtn, NumEdit, DateEdit, OpTypeCombo});

    // FormCreate
    if (context_.LoggedUser)
        AgentEdit->setText(context_.LoggedUser());
    ShowDebts();
    SumEdit->setFocus();
}

TAddOpForm::~TAddOpForm() = default;

void TAddOpForm::showEvent(QShowEvent* event)
{
    {
        // Signals are blocked because Changed would read the debts once more just for showing the
        // window.
        const QSignalBlocker block(DateEdit);
        DateEdit->SetDate(DateEdit->Date()); // FormShow: the shown text and the date agree
    }
    QDialog::showEvent(event);
    SumEdit->setFocus();
}

// The rest is the debt minus the part: 1000 with a part of 300 reads "700 (-300)", and with a part
// of -200 it reads "1200 (+200)".
QString TAddOpForm::DebtText(std::int64_t debt, std::int64_t part)
{
    // An increase takes a negative part: "1200 (+200)", not a double minus.
    if (part < 0)
        return ShortestDecimal(debt - part) + QStringLiteral(" (+") + ShortestDecimal(-part) + QLatin1Char(')');
    return ShortestDecimal(debt - part) + QStringLiteral(" (-") + ShortestDecimal(part) + QLatin1Char(')');
}

void TAddOpForm::ShowDebts()
{
    BaseDebtLab->setText(DebtText(baseDebt_, basePart_));
    PercDebtLab->setText(DebtText(percDebt_, percPart_));
}

// A repayment covers the interest first: 500 against 200 of interest gives percPart_ 200 and
// basePart_ 300. An increase of 500 gives basePart_ -500, and that sign is also what marks an
// increase in the stored record.
void TAddOpForm::SplitSum()
{
    const std::int64_t amount = SumEdit->Value();
    if (OpTypeCombo->currentIndex() == Increase) {
        basePart_ = -amount; // the interest part stays what it was
    } else {
        const TwoSums s = calc::SplitRepayment(amount, percDebt_);
        percPart_ = s.Perc();
        basePart_ = s.Base();
    }
    ShowDebts();
}

void TAddOpForm::TakeDebts(std::int64_t base, std::int64_t perc, std::int64_t)
{
    // An edited operation is already in the computed debt: add its parts back.
    const bool edited = opId_ != -1;
    // A loan of 1000 with a booked repayment of 300 is read as 700, and 700 + 300 is the debt
    // before the operation. A booked increase of 200 has the part -200, so 1200 goes back to 1000.
    baseDebt_ = base + (edited ? basePart_ : 0);
    percDebt_ = perc + (edited ? percPart_ : 0);
}

void TAddOpForm::UpdateDebts()
{
    const QDate date = DateEdit->Date();
    if (contractId_ < 0 || !date.isValid())
        return;
    // The debts and seen_ come from the same call; SaveOperation later hands that stamp to
    // WriteChecked, which ties the write to the figures shown.
    const TwoSums debt = context_.Contracts()->ReadDebt(date, contractId_, seen_);
    TakeDebts(debt.Base(), debt.Perc(), debt.Penalty());
    ShowDebts();
}

void TAddOpForm::SetDate(const QDate& date)
{
    {
        // Without the blocker a changed day would read the debts twice, once through Changed and
        // once below.
        const QSignalBlocker block(DateEdit);
        DateEdit->SetDate(date);
    }
    UpdateDebts(); // also when the field already showed that day
}

void TAddOpForm::SetContract(int id)
{
    // Has to be set before SetDate, since UpdateDebts does nothing while contractId_ is negative.
    contractId_ = id;
    TContracts* contracts = context_.Contracts();
    NumEdit->setText(contracts->NumberById(id));
    ClientEdit->setText(contracts->ClientNameById(id));
    SetDate(TClock::Today());
}

void TAddOpForm::NumEditButtonClick()
{
    if (const std::optional<int> id = ChooseContract(this, context_))
        SetContract(*id);
}

void TAddOpForm::OpTypeComboChange()
{
    if (OpTypeCombo->currentIndex() == Increase && !NoteMemo->toPlainText().isEmpty())
        NoteMemo->appendPlainText(QStringLiteral("Увеличение основной суммы"));
}

// Returns no result, and SaveOperation goes straight on after it, so a failed check has to leave
// by exception.
void TAddOpForm::CheckInput()
{
    if (NumEdit->text().trimmed().isEmpty())
        InputFailure(NumEdit, QStringLiteral("Не выбран договор"));
    if (!DateEdit->Date().isValid())
        InputFailure(DateEdit, QStringLiteral("Не указана дата договора"));
    if (ClientEdit->text().trimmed().isEmpty())
        InputFailure(ClientEdit, QStringLiteral("Не выбран клиент"));
    if (SumEdit->Value() == 0)
        InputFailure(SumEdit, QStringLiteral("Не указана сумма операции"));
    CheckFits(SumEdit, QStringLiteral("Сумма операции"));
    // The parts are checked as well as the typed sum, because they are what goes into the columns.
    CheckFits(basePart_, SumEdit, QStringLiteral("Сумма операции"));
    CheckFits(percPart_, SumEdit, QStringLiteral("Сумма операции"));
}

// Stores the parts with their sign, not the typed sum: an increase of 500 becomes OP_SUM -500, by
// which LoadOperation recognises it. The client and agent ids are looked up from the texts in the
// fields.
void TAddOpForm::FillRecord(TOperationInfo& rec)
{
    auto set = [&rec](const char* column, const QVariant& v) { rec.TDBRecord::SetValue(QLatin1String(column), v); };
    set("DEPOSIT_ID", contractId_);
    set("OP_DATE", DateEdit->Date());
    set("CLIENT_ID", context_.Clients->IdByName(ClientEdit->text()));
    set("AGENT_ID", context_.Agents->IdByLogin(AgentEdit->text()));
    set("OP_SUM", qlonglong(basePart_));
    set("OP_PERC_SUM", qlonglong(percPart_));
    set("OP_INFO", NoteMemo->toPlainText());
}

std::int64_t TAddOpForm::PartsTotal() const
{
    return basePart_ + percPart_;
}

std::int64_t TAddOpForm::DebtsTotal() const
{
    return baseDebt_ + percDebt_;
}

void TAddOpForm::SaveOperation()
{
    CheckInput();
    std::unique_ptr<TOperationInfo> rec = context_.NewOperationInfo();
    rec->SetDatabase(context_.Database);
    FillRecord(*rec);
    bool close = false;
    // With debts of 1000 and 200, a payment of 1200 or more asks about closing. Answering no ends
    // the save before anything is written.
    if (PartsTotal() >= DebtsTotal()) {
        if (!context_.Boxes.YesNo(this, QStringLiteral("Закрыть договор?")))
            return; // the amount can be corrected
        close = true;
    }
    if (opId_ != -1)
        rec->TDBRecord::SetValue(QStringLiteral("OP_ID"), opId_, true);
    // The operation and the closing it causes in one transaction, on the contract as shown.
    TContracts* contracts = context_.Contracts();
    int savedOpId = opId_;
    try {
        // Whether to close was decided from the shown debts, so the write carries their stamp; if
        // it is refused, neither the operation nor the closing is kept.
        contracts->WriteChecked(contractId_, seen_, [&] {
            if (opId_ == -1) {
                context_.Operations()->Add(rec.get());
                // The contract's row is held: its newest operation is the one just added.
                savedOpId = context_.Database
                                ->Scalar(QStringLiteral("select max(OP_ID) from ") + contracts->OperationsTable() +
                                             QStringLiteral(" where DEPOSIT_ID = ?"),
                                         {contractId_})
                                .toInt();
            } else {
                context_.Operations()->Update(rec.get());
            }
            if (close)
                contracts->CloseContract(rec->GetValue(QStringLiteral("DEPOSIT_ID")).toInt(), DateEdit->Date());
        });
    } catch (const EConflict&) {
        // The figures are refreshed before the exception goes on; accept() is not reached, so the
        // user can try again.
        RefreshAfterConflict();
        throw;
    }
    // The operation is stored whatever becomes of the receipt: offered, never forced.
    if (savedOpId > 0 && context_.PrintReceipt && context_.Boxes.YesNo &&
        context_.Boxes.YesNo(this, QStringLiteral("Операция сохранена. Напечатать квитанцию?"))) {
        // A failed receipt must not stop accept(): opId_ is still -1 after an addition, so if the
        // dialog stayed open, another press of the button would book the operation a second time.
        try {
            context_.PrintReceipt(this, contractId_, savedOpId);
        } catch (...) {
            ShowCurrentException();
        }
    }
    accept();
}

void TAddOpForm::RefreshAfterConflict()
{
    // This also renews seen_; with the old stamp the next attempt would be refused again.
    try {
        UpdateDebts();
        if (opId_ == -1)
            SplitSum(); // the typed amount split anew on the debts as they are now
    } catch (...) {
        // The refusal is what the user must read; the figures follow at the next change.
    }
}

void TAddOpForm::AddBtnClick()
{
    RunSave(this, context_, [this] { SaveOperation(); });
}

void TAddOpForm::TakeParts(const TOperationInfo& rec)
{
    basePart_ = RecordNumber(rec, QStringLiteral("OP_SUM"));
    percPart_ = RecordNumber(rec, QStringLiteral("OP_PERC_SUM"));
}

std::int64_t TAddOpForm::RepaymentAmount(const TOperationInfo& rec) const
{
    return RecordNumber(rec, QStringLiteral("OP_SUM")) + RecordNumber(rec, QStringLiteral("OP_PERC_SUM"));
}

void TAddOpForm::LoadOperation(int id)
{
    std::unique_ptr<TOperationInfo> rec = context_.NewOperationInfo();
    rec->SetDatabase(context_.Database);
    rec->TDBRecord::SetValue(QStringLiteral("OP_ID"), id, true);
    // From here on the form treats its data as a change: TakeDebts adds the parts back, and
    // SaveOperation updates instead of adding.
    opId_ = id;
    if (!rec->Load())
        return;
    // The booked parts have to be in place before SetDate below, which leads to TakeDebts and adds
    // them to the debts read.
    TakeParts(*rec);
    {
        const QSignalBlocker block(OpTypeCombo);
        OpTypeCombo->setCurrentIndex(basePart_ < 0 ? Increase : Repayment);
    }
    AddBtn->setText(QStringLiteral("Сохранить"));
    // SetContract is not used here: it would put today's date and the contract's client in place
    // of the operation's own.
    contractId_ = static_cast<int>(RecordNumber(*rec, QStringLiteral("DEPOSIT_ID")));
    NumEdit->setText(context_.Contracts()->NumberById(contractId_));
    SetDate(RecordDate(*rec, QStringLiteral("OP_DATE")));
    ClientEdit->setText(context_.Clients->NameById(static_cast<int>(RecordNumber(*rec, QStringLiteral("CLIENT_ID")))));
    AgentEdit->setText(context_.Agents->LoginById(static_cast<int>(RecordNumber(*rec, QStringLiteral("AGENT_ID")))));
    {
        const QSignalBlocker block(SumEdit);
        // Both kinds show a positive amount: an increase stored as -500 appears as 500, and a
        // repayment of 300 and 200 also as 500. SplitSum is called below, so the field's own
        // signal is not needed.
        SumEdit->SetValue(OpTypeCombo->currentIndex() == Increase ? -RecordNumber(*rec, QStringLiteral("OP_SUM"))
                                                                  : RepaymentAmount(*rec));
    }
    SplitSum();
    NoteMemo->setPlainText(RecordText(*rec, QStringLiteral("OP_INFO")));
}

// ---------------------------------------------------------------------------------------------

TAddPenaltyOpForm::TAddPenaltyOpForm(QWidget* owner, const TEditContext& context) : TAddOpForm(owner, context)
{
    PenaltyDebtLab = DebtLabel(this, "PenaltyDebtLab");
    Grid()->addWidget(new QLabel(QStringLiteral("Штраф"), this), DebtRow(), 0);
    Grid()->addWidget(PenaltyDebtLab, DebtRow(), 1);
    // While the base constructor ran, its call of ShowDebts reached the base version, so the
    // penalty line is filled only now.
    ShowDebts();
}

void TAddPenaltyOpForm::ShowDebts()
{
    TAddOpForm::ShowDebts();
    if (PenaltyDebtLab)
        PenaltyDebtLab->setText(DebtText(penaltyDebt_, penaltyPart_));
}

// The penalty is covered first, then the interest, then the loan: 500 against a penalty of 100 and
// interest of 150 gives 100, 150 and 250. An increase uses the base version, which still refreshes
// all three lines through the virtual ShowDebts.
void TAddPenaltyOpForm::SplitSum()
{
    if (OpTypeCombo->currentIndex() == Increase) {
        TAddOpForm::SplitSum();
        return;
    }
    const TwoSums s = calc::SplitPenaltyRepayment(SumEdit->Value(), percDebt_, penaltyDebt_);
    penaltyPart_ = s.Penalty();
    percPart_ = s.Perc();
    basePart_ = s.Base();
    ShowDebts();
}

void TAddPenaltyOpForm::UpdateDebts()
{
    TAddOpForm::UpdateDebts();
}

void TAddPenaltyOpForm::TakeDebts(std::int64_t base, std::int64_t perc, std::int64_t penalty)
{
    TAddOpForm::TakeDebts(base, perc, penalty);
    // The penalty part of an edited operation is added back too: 50 read with 100 booked means 150
    // before it.
    penaltyDebt_ = penalty + (OpId() != -1 ? penaltyPart_ : 0);
}

void TAddPenaltyOpForm::SaveOperation()
{
    TAddOpForm::SaveOperation();
}

void TAddPenaltyOpForm::FillRecord(TOperationInfo& rec)
{
    TAddOpForm::FillRecord(rec);
    rec.TDBRecord::SetValue(QStringLiteral("OP_PENALTY_SUM"), qlonglong(penaltyPart_));
}

// Both totals include the penalty, so closing is not offered before it is covered: with debts of
// 1000, 150 and 100, a payment of 1150 is too little and 1250 is enough.
std::int64_t TAddPenaltyOpForm::PartsTotal() const
{
    return TAddOpForm::PartsTotal() + penaltyPart_;
}

std::int64_t TAddPenaltyOpForm::DebtsTotal() const
{
    return TAddOpForm::DebtsTotal() + penaltyDebt_;
}

// The base LoadOperation calls this before it reads the debts, so penaltyPart_ is ready when
// TakeDebts adds it back.
void TAddPenaltyOpForm::TakeParts(const TOperationInfo& rec)
{
    penaltyPart_ = RecordNumber(rec, QStringLiteral("OP_PENALTY_SUM"));
    TAddOpForm::TakeParts(rec);
}

// Without the penalty column the loaded amount would be too small, and SplitSum would then divide
// the wrong sum.
std::int64_t TAddPenaltyOpForm::RepaymentAmount(const TOperationInfo& rec) const
{
    return TAddOpForm::RepaymentAmount(rec) + RecordNumber(rec, QStringLiteral("OP_PENALTY_SUM"));
}

void TAddPenaltyOpForm::LoadOperation(int id)
{
    TAddOpForm::LoadOperation(id);
}

} // namespace zalogar::ui
