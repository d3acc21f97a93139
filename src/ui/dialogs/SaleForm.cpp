/*
 * Works out what the sale of a pledge brings and records that sale. NewSale or LoadSale sets
 * contractId_ and the stamp seen_ and fills the fields; the contract chooser also ends in NewSale.
 * From then on a change of the number, day, sum or either rate leads to NumEditChange, which
 * refreshes the four figures. AddBtnClick starts Save, which checks the fields, asks the user and
 * writes under the stamp; if the contract has changed meanwhile, the stamp is renewed and the
 * dialog stays open for another try.
 */
#include "ui/dialogs/SaleForm.h"

#include "data/Books.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/MoneyText.h"
#include "domain/Sales.h"
#include "ui/DateEdit.h"
#include "ui/ErrorDisplay.h"
#include "ui/dialogs/DialogParts.h"
#include "ui/dialogs/DialogUtil.h"
#include "ui/widgets/NumberEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <optional>

namespace zalogar::ui {

namespace {

// A whole number of percent, or nothing.
std::optional<int> WholeNumber(const QString& text)
{
    // " 10 " gives 10, while "10.5", "10%", an empty text or a number too large for int gives
    // nullopt.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QLabel* Figure(QWidget* parent, const char* name)
{
    return MakeFigureLabel(parent, name, 90, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

TSaleForm::TSaleForm(QWidget* owner, const TEditContext& context) : QDialog(owner), context_(context)
{
    setWindowTitle(QStringLiteral("Реализация залога"));
    setObjectName(QStringLiteral("SaleForm"));

    NumEdit = MakeContractNumberEdit(this, [this] { NumEditButtonClick(); });
    AgentEdit = MakeDisplayEdit(this, "AgentEdit");
    SalePercEdit = new QLineEdit(QStringLiteral("10"), this);
    SalePercEdit->setObjectName(QStringLiteral("SalePercEdit"));
    SalePerc2Edit = new QLineEdit(QStringLiteral("2"), this);
    SalePerc2Edit->setObjectName(QStringLiteral("SalePerc2Edit"));
    for (QLineEdit* e : {SalePercEdit, SalePerc2Edit}) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMaximumWidth(60);
    }
    BaseDebtLab = Figure(this, "BaseDebtLab");
    PercDebtLab = Figure(this, "PercDebtLab");
    CSaldoLab = Figure(this, "CSaldoLab");
    SaldoLab = Figure(this, "SaldoLab");
    DateEdit = new TDateEdit(this);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    SumEdit = new TNumberEdit(TNumberEdit::TKind::Money, this);
    SumEdit->setObjectName(QStringLiteral("SumEdit"));
    SubjPriceEdit = MakeSubjectPriceDisplay(this);
    NoteMemo = MakeNoteMemo(this);
    LimitLength(NoteMemo, ColumnLength(context_, QStringLiteral("SALES"), QStringLiteral("SALE_INFO")));
    const TDialogButtons buttons = MakeDialogButtons(this);
    AddBtn = buttons.Add;
    CancelBtn = buttons.Cancel;

    auto* grid = new QGridLayout;
    auto label = [this](const QString& text, QWidget* buddy) { return BuddyLabel(text, buddy, this); };
    grid->addWidget(label(QStringLiteral("Договор №"), NumEdit), 0, 0);
    grid->addWidget(NumEdit, 0, 1);
    grid->addWidget(label(QStringLiteral("Дата"), DateEdit), 0, 2);
    grid->addWidget(DateEdit, 0, 3);
    grid->addWidget(label(QStringLiteral("Агент"), AgentEdit), 1, 0);
    grid->addWidget(AgentEdit, 1, 1);
    grid->addWidget(label(QStringLiteral("Оценочная стоимость"), SubjPriceEdit), 1, 2);
    grid->addWidget(SubjPriceEdit, 1, 3);
    grid->addWidget(label(QStringLiteral("Сумма реализации"), SumEdit), 2, 0);
    grid->addWidget(SumEdit, 2, 1);

    auto* rates = new QHBoxLayout;
    rates->addWidget(label(QStringLiteral("% ставка\nпервый месяц"), SalePercEdit));
    rates->addWidget(SalePercEdit);
    rates->addSpacing(12);
    rates->addWidget(label(QStringLiteral("% ставка\nдальше"), SalePerc2Edit));
    rates->addWidget(SalePerc2Edit);
    rates->addStretch(1);
    grid->addLayout(rates, 3, 0, 1, 4);

    // The figures: a caption with its value to the right.
    auto figure = [this, grid](const QString& caption, QLabel* value, int row, int column) {
        // A figure takes two grid columns: given column 2, the caption is in 2 and the value in 3.
        grid->addWidget(new QLabel(caption, this), row, column);
        grid->addWidget(value, row, column + 1);
    };
    figure(QStringLiteral("Долг по осн сумме"), BaseDebtLab, 4, 0);
    figure(QStringLiteral("Доход"), SaldoLab, 4, 2);
    figure(QStringLiteral("Долг по процентам"), PercDebtLab, 5, 0);
    figure(QStringLiteral("Прибыль"), CSaldoLab, 5, 2);
    grid->addWidget(TopLabel(QStringLiteral("Примечание"), NoteMemo, this), 6, 0);
    grid->addWidget(NoteMemo, 6, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    LayOutDialog(this, grid, buttons, 520);
    SetTabChain({DateEdit, NumEdit, SumEdit, NoteMemo, AddBtn, CancelBtn, SalePercEdit, SalePerc2Edit, SubjPriceEdit});

    // FormCreate
    DateEdit->SetDate(TClock::Today());
    if (context_.LoggedUser)
        AgentEdit->setText(context_.LoggedUser());
    // IsMasterUser is a callback that may be unset; without it the user counts as an agent and the
    // rates stay locked.
    if (!context_.IsMasterUser || !context_.IsMasterUser()) {
        // Agents sell at the rates the dialog proposes.
        SalePercEdit->setEnabled(false);
        SalePerc2Edit->setEnabled(false);
    }

    connect(AddBtn, &QPushButton::clicked, this, &TSaleForm::AddBtnClick);
    // Connected only now, so the initial day set above starts no recomputation. The rate fields go
    // through RateChange, which ends in NumEditChange too.
    connect(NumEdit, &QLineEdit::textChanged, this, Command([this] { NumEditChange(); }));
    connect(SumEdit, &TNumberEdit::Changed, this, Command([this] { NumEditChange(); }));
    connect(DateEdit, &TDateEdit::Changed, this, Command([this] { NumEditChange(); }));
    connect(SalePercEdit, &QLineEdit::textChanged, this, Command([this] { RateChange(SalePercEdit, rate1_); }));
    connect(SalePerc2Edit, &QLineEdit::textChanged, this, Command([this] { RateChange(SalePerc2Edit, rate2_); }));
    DateEdit->setFocus();
}

TSaleForm::~TSaleForm() = default;

void TSaleForm::showEvent(QShowEvent* event)
{
    {
        // With the signals blocked, setting the day again on showing cannot reach NumEditChange.
        const QSignalBlocker block(DateEdit);
        DateEdit->SetDate(DateEdit->Date());
    }
    QDialog::showEvent(event);
}

// Keeps rate, a reference to rate1_ or rate2_, at the last whole number typed. After 12 was
// accepted, typing 12x puts 12 back; clearing the field stores 0, so a letter typed next turns the
// empty field into 0.
void TSaleForm::RateChange(QLineEdit* edit, int& rate)
{
    if (settingRate_)
        return;
    const QString text = edit->text().trimmed();
    if (const std::optional<int> v = WholeNumber(text)) {
        rate = *v;
    } else if (!text.isEmpty()) {
        // setText emits textChanged at once and would enter this method again; the flag makes that
        // nested call return, and the call at the end does the one recomputation.
        settingRate_ = true;
        edit->setText(QString::number(rate)); // back to the last whole number accepted
        settingRate_ = false;
    } else {
        rate = 0;
    }
    NumEditChange();
}

// When a field is missing or unusable this returns early and the labels keep their last values.
// The contract comes from contractId_; the number's text only has to be non-empty.
void TSaleForm::NumEditChange()
{
    if (NumEdit->text().trimmed().isEmpty() || SalePercEdit->text().trimmed().isEmpty() ||
        SalePerc2Edit->text().trimmed().isEmpty())
        return;
    const std::optional<int> r1 = WholeNumber(SalePercEdit->text());
    const std::optional<int> r2 = WholeNumber(SalePerc2Edit->text());
    const QDate date = DateEdit->Date();
    if (!r1 || !r2 || !date.isValid() || contractId_ < 0)
        return; // nothing to compute until the fields hold a day and whole rates
    // The debts depend on the day and the rates, not on the sale sum, so they are shown even while
    // the sum is still 0.
    const TwoSums d = context_.Contracts()->CalcSaleInterest(date, contractId_, *r1, *r2);
    const std::int64_t sum = SumEdit->Value();
    BaseDebtLab->setText(ShortestDecimal(d.Base()));
    PercDebtLab->setText(ShortestDecimal(d.Perc()));
    // The profit also pays off the penalty (0 in the first variant), as in the sales list.
    CSaldoLab->setText(ShortestDecimal(calc::SaleProfit(sum, d)));
    // SaldoLab holds the income and CSaldoLab the profit, as their captions in the constructor
    // say.
    SaldoLab->setText(ShortestDecimal(calc::SaleIncome(sum, d)));
}

// QLineEdit emits textChanged only when its text really changes, hence the direct call for an
// equal number. contractId_ must be set before, or the figures would belong to the previous
// contract.
void TSaleForm::SetNumber(const QString& number)
{
    if (NumEdit->text() == number)
        NumEditChange(); // the same number of another list still recomputes
    else
        NumEdit->setText(number);
}

// Setting the proposed rate can start a recomputation while contractId_ still names the previous
// contract, or is -1, for which NumEditChange returns. SetNumber therefore comes last and leaves
// the figures of the new contract.
void TSaleForm::NewSale(int id)
{
    std::unique_ptr<TContractInfo> rec = context_.NewContractInfo();
    rec->SetDatabase(context_.Database);
    rec->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    if (rec->Load()) {
        SubjPriceEdit->setText(ShortestDecimal(RecordNumber(*rec, QStringLiteral("SUBJECT_PRICE"))));
        // The contract's own rate is proposed for the first month.
        SalePercEdit->setText(ShortestDecimal(RecordNumber(*rec, QStringLiteral("DEPOSIT_PERC"))));
    }
    rec.reset();
    contractId_ = id;
    // Save hands this stamp to WriteChecked, which refuses with EConflict when the contract is no
    // longer as it was here.
    seen_ = context_.Contracts()->Stamp(id);
    SetNumber(context_.Contracts()->NumberById(id));
}

// contractId_ is set first, so recomputations started while the fields are filled already concern
// this contract. Without a sale row the sum, rates and day stay as they were, and Save adds the
// row.
void TSaleForm::LoadSale(int id)
{
    contractId_ = id;
    std::unique_ptr<TContractInfo> rec = context_.NewContractInfo();
    rec->SetDatabase(context_.Database);
    rec->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    const bool contractFound = rec->Load();
    if (contractFound)
        SubjPriceEdit->setText(ShortestDecimal(RecordNumber(*rec, QStringLiteral("SUBJECT_PRICE"))));
    std::unique_ptr<TSaleInfo> sale = context_.NewSaleInfo();
    sale->SetDatabase(context_.Database);
    sale->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    if (sale->Load()) {
        SumEdit->SetValue(RecordNumber(*sale, QStringLiteral("SALE_SUM")));
        SalePercEdit->setText(QString::number(RecordNumber(*sale, QStringLiteral("SALE_PERC1"))));
        SalePerc2Edit->setText(QString::number(RecordNumber(*sale, QStringLiteral("SALE_PERC2"))));
        // The day of the sale is read from the contract's closing date, not from the sale row, so
        // both records must have been found.
        if (contractFound)
            DateEdit->SetDate(RecordDate(*rec, QStringLiteral("CONTRACT_CLOSE")));
    }
    editMode_ = true;
    seen_ = context_.Contracts()->Stamp(id);
    SetNumber(context_.Contracts()->NumberById(id));
}

void TSaleForm::NumEditButtonClick()
{
    if (const std::optional<int> id = ChooseContract(this, context_))
        NewSale(*id);
}

// Stops at the first field that fails. InputFailure must not return: Save dereferences both
// optional rates without testing them again.
void TSaleForm::CheckInput()
{
    if (NumEdit->text().trimmed().isEmpty())
        InputFailure(NumEdit, QStringLiteral("Не указан номер договора"));
    if (!DateEdit->Date().isValid())
        InputFailure(DateEdit, QStringLiteral("Не указана дата договора"));
    if (SumEdit->Value() == 0)
        InputFailure(SumEdit, QStringLiteral("Не указана сумма операции"));
    CheckFits(SumEdit, QStringLiteral("Сумма реализации"));
    // The rates are stored as whole numbers; an empty field is none.
    if (!WholeNumber(SalePercEdit->text()))
        InputFailure(SalePercEdit, QStringLiteral("Ставка первого месяца должна быть целым числом процентов"));
    if (!WholeNumber(SalePerc2Edit->text()))
        InputFailure(SalePerc2Edit, QStringLiteral("Ставка после первого месяца должна быть целым числом процентов"));
}

// The record is filled before the question and written only after a yes; a no leaves the dialog
// open with nothing stored. An exception from a check or from the write skips accept, so the
// dialog closes only after a complete sale.
void TSaleForm::Save()
{
    CheckInput();
    std::unique_ptr<TSaleInfo> rec = context_.NewSaleInfo();
    rec->SetDatabase(context_.Database);
    auto set = [&rec](const char* column, const QVariant& v) { rec->TDBRecord::SetValue(QLatin1String(column), v); };
    set("CONTRACT_ID", contractId_);
    set("SALE_SUM", qlonglong(SumEdit->Value()));
    set("SALE_PERC1", *WholeNumber(SalePercEdit->text()));
    set("SALE_PERC2", *WholeNumber(SalePerc2Edit->text()));
    set("AGENT_ID", context_.Agents->IdByLogin(AgentEdit->text()));
    set("SALE_INFO", NoteMemo->toPlainText());

    if (!context_.Boxes.YesNo(this, QStringLiteral("Произвести реализацию и закрыть договор?")))
        return;

    // The sale row and the sold state in one transaction, on the contract as the dialog read it.
    TContracts* contracts = context_.Contracts();
    try {
        contracts->WriteChecked(contractId_, seen_, [&] {
            // A contract marked sold must have its sale row: without one, editing inserts it. A
            // row beside a contract still as the dialog read it unsold is what a sale cut off
            // half-way left: it is rewritten, so that the pledge can be sold at all.
            std::unique_ptr<TSaleInfo> stored = context_.NewSaleInfo();
            stored->SetDatabase(context_.Database);
            stored->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), contractId_, true);
            // Looked up inside the checked write, not taken from editMode_, so a new sale and an
            // edited one share the same path.
            const bool exists = stored->Load();
            if (exists)
                context_.Sales()->Update(rec.get());
            else
                context_.Sales()->Add(rec.get());
            contracts->SellContract(contractId_, DateEdit->Date());
        });
    } catch (const EConflict&) {
        try {
            // With the old stamp each further try would be refused again. The new one lets the
            // user save after seeing the recomputed figures.
            seen_ = contracts->Stamp(contractId_);
            NumEditChange();
        } catch (...) {
            // The refusal is what the user must read.
        }
        // The inner handler has ended by now, so this rethrows the EConflict even if the refresh
        // above failed with something else.
        throw;
    }
    accept();
}

void TSaleForm::AddBtnClick()
{
    RunSave(this, context_, [this] { Save(); });
}

} // namespace zalogar::ui
