/*
 * Edits a contract or enters a new one, with a derived form that adds a penalty rate. The
 * constructor prepares a new contract; LoadContract, called afterwards, switches to editing when
 * the record is found. Saving runs from SaveBtnClick through RunSave to SaveContract, which checks
 * the input, copies the controls into a fresh record and passes it to the contract list. editMode_
 * and contractId_ decide between update and add, and loadedState_ tells whether a master changed
 * the state. The derived form extends the single steps and leaves the sequence to the base.
 */
#include "ui/dialogs/OrderEditForm.h"

#include "data/Books.h"
#include "data/DataSet.h"
#include "data/DataSetWrapper.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "ui/DateEdit.h"
#include "ui/ErrorDisplay.h"
#include "ui/dialogs/DialogParts.h"
#include "ui/dialogs/DialogUtil.h"
#include "ui/widgets/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zalogar::ui {

namespace {

const QString kDuplicateNumber = QStringLiteral("Договор с таким номером \nуже существует.\nУкажите другой номер.");

// The list of contract states for the master's state choice.
class TStates : public TTableWrapper
{
public:
    explicit TStates(TDatabase* db) : TTableWrapper(QStringLiteral("CONTRACT_STATES"), db) {}
    // The states are read row by row through DataSet, so the record operations have nothing to do.
    void GetById(int, TDBRecord*) override {}
    void Add(TDBRecord*) override {}
};

} // namespace

TOrderEditForm::TOrderEditForm(QWidget* owner, const TEditContext& context) : QDialog(owner), context_(context)
{
    setWindowTitle(QStringLiteral("Редактировать договор"));
    setObjectName(QStringLiteral("OrderEditForm"));

    // The variant's tables, whose text columns bound what the fields take.
    TContracts* contracts = context_.Contracts ? context_.Contracts() : nullptr;
    // Without a contract list these default names still let ColumnLength look up the limits.
    const QString contractsTable = contracts ? contracts->ContractsTable() : QStringLiteral("CONTRACTS");
    const QString depositsTable = contracts ? contracts->DepositsTable() : QStringLiteral("DEPOSITS");
    NumEdit = new QLineEdit(this);
    NumEdit->setObjectName(QStringLiteral("NumEdit"));
    LimitToColumn(NumEdit, context_, contractsTable, QStringLiteral("CONTRACT_NUM"));
    DateEdit = new TDateEdit(this);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->setReadOnly(true); // the calendar only
    // RunSave is used here for its handlers: a failure while choosing is shown and does not escape
    // from the slot.
    ClientEdit = MakeChoiceEdit(this, QStringLiteral("Выбрать"),
                                [this] { RunSave(this, context_, [this] { ClientEditButtonClick(); }); });
    ClientEdit->setObjectName(QStringLiteral("ClientEdit"));
    AgentEdit = MakeDisplayEdit(this, "AgentEdit");
    SubjPriceEdit = new TNumberEdit(TNumberEdit::TKind::Money, this);
    SubjPriceEdit->setObjectName(QStringLiteral("SubjPriceEdit"));
    DepositSumEdit = new TNumberEdit(TNumberEdit::TKind::Money, this);
    DepositSumEdit->setObjectName(QStringLiteral("DepositSumEdit"));
    PercEdit = new TNumberEdit(TNumberEdit::TKind::Rate, this);
    PercEdit->setObjectName(QStringLiteral("PercEdit"));
    DollarPriceEdit = new TNumberEdit(TNumberEdit::TKind::Money, this);
    DollarPriceEdit->setObjectName(QStringLiteral("DollarPriceEdit"));
    SubjEdit = new QLineEdit(this);
    SubjEdit->setObjectName(QStringLiteral("SubjEdit"));
    LimitToColumn(SubjEdit, context_, depositsTable, QStringLiteral("DEPOSIT_SUBJ"));
    PlaceEdit = MakeChoiceEdit(this, QStringLiteral("Выбрать"),
                               [this] { RunSave(this, context_, [this] { PlaceEditButtonClick(); }); });
    PlaceEdit->setObjectName(QStringLiteral("PlaceEdit"));
    NoteMemo = MakeNoteMemo(this);
    LimitLength(NoteMemo, ColumnLength(context_, contractsTable, QStringLiteral("NOTE")));
    OffCheck = new QCheckBox(QStringLiteral("(_!_)"), this);
    OffCheck->setObjectName(QStringLiteral("OffCheck"));
    // The default for a new contract; ShowRecord replaces it with the stored OFF_FLAG.
    OffCheck->setChecked(true);
    StateLab = new QLabel(QStringLiteral("Состояние"), this);
    StateLookup = new QComboBox(this);
    StateLookup->setObjectName(QStringLiteral("StateLookup"));
    // The state row stays hidden for a new contract. LoadContract shows it, and then only to a
    // master.
    StateLab->hide();
    StateLookup->hide();
    const TDialogButtons buttons = MakeDialogButtons(this, "SaveBtn", "Button2");
    SaveBtn = buttons.Add;
    Button2 = buttons.Cancel;
    connect(SaveBtn, &QPushButton::clicked, this, &TOrderEditForm::SaveBtnClick);

    // The grid has no parent until LayOutDialog adds it to the dialog's layout.
    grid_ = new QGridLayout;
    int row = 0;
    // Fields span columns 1 to 3, with the captions in column 0.
    auto addRow = [&](const QString& caption, QWidget* field) { AddGridRow(grid_, row, caption, field, 3); };
    addRow(QStringLiteral("Договор №"), NumEdit);
    addRow(QStringLiteral("Дата"), DateEdit);
    addRow(QStringLiteral("Клиент"), ClientEdit);
    addRow(QStringLiteral("Агент"), AgentEdit);
    addRow(QStringLiteral("Оценочная стоимость"), SubjPriceEdit);
    addRow(QStringLiteral("Сумма кредита"), DepositSumEdit);
    addRow(QStringLiteral("Процентная ставка"), PercEdit);
    addRow(QStringLiteral("Курс $"), DollarPriceEdit);
    // Eight rows come before, so offRow_ is 8. OffCheck takes column 1 alone, which leaves columns
    // 2 and 3 of this row to the derived form's penalty rate.
    offRow_ = row;
    grid_->addWidget(OffCheck, row++, 1);
    addRow(QStringLiteral("Предмет залога"), SubjEdit);
    addRow(QStringLiteral("Место нахождения"), PlaceEdit);
    grid_->addWidget(TopLabel(QStringLiteral("Примечание"), NoteMemo, this), row, 0);
    grid_->addWidget(NoteMemo, row++, 1, 1, 3);
    grid_->addWidget(StateLab, row, 0);
    grid_->addWidget(StateLookup, row, 1, 1, 3);
    grid_->setColumnStretch(1, 1);
    grid_->setColumnMinimumWidth(1, 110);
    grid_->setColumnMinimumWidth(3, 110);

    LayOutDialog(this, grid_, buttons, 420);

    // Inside this constructor the call runs this class's version; the derived constructor calls
    // its own once its extra field exists.
    SetTabOrder();

    // FormCreate
    DateEdit->SetDate(TClock::Today());
    // Only a suggestion that the user may overwrite. The number is text and separate from
    // CONTRACT_ID.
    if (context_.Contracts)
        NumEdit->setText(QString::number(context_.Contracts()->NextId()));
    if (context_.Agents && context_.LoggedUser) {
        try {
            AgentEdit->setText(context_.Agents->NameByLogin(context_.LoggedUser()));
        } catch (const Exception&) {
            // A login without an agent row (the administrator) leaves the field empty; the
            // save then fails on the missing agent with the record's own message.
        }
    }
    NumEdit->setFocus();
}

TOrderEditForm::~TOrderEditForm() = default;

void TOrderEditForm::SetTabOrder()
{
    // AgentEdit is missing because it never takes the focus by Tab. PercEdit comes last, after the
    // buttons and the state list, and the derived form relies on that ending.
    SetTabChain({NumEdit, DateEdit, ClientEdit, SubjPriceEdit, DepositSumEdit, DollarPriceEdit, OffCheck, SubjEdit,
                 PlaceEdit, NoteMemo, SaveBtn, Button2, StateLookup, PercEdit});
}

void TOrderEditForm::showEvent(QShowEvent* event)
{
    DateEdit->SetDate(DateEdit->Date()); // FormShow: the shown text and the date agree
    QDialog::showEvent(event);
}

void TOrderEditForm::CheckRequired()
{
    // InputFailure throws, so the first missing field ends the check and the user sees one message
    // at a time.
    if (NumEdit->text().trimmed().isEmpty())
        InputFailure(NumEdit, QStringLiteral("Не указан номер договора"));
    if (!DateEdit->Date().isValid())
        InputFailure(DateEdit, QStringLiteral("Не указана дата договора"));
    if (ClientEdit->text().trimmed().isEmpty())
        InputFailure(ClientEdit, QStringLiteral("Не выбран клиент"));
    if (SubjEdit->text().trimmed().isEmpty())
        InputFailure(SubjEdit, QStringLiteral("Не указан предмет залога"));
    // Zero counts as not entered, here and for the sum, the rate and the dollar price, so none of
    // them can be saved as 0.
    if (SubjPriceEdit->Value() == 0)
        InputFailure(SubjPriceEdit, QStringLiteral("Не указана оценочная стоимость"));
    if (DepositSumEdit->Value() == 0)
        InputFailure(DepositSumEdit, QStringLiteral("Не указана сумма кредита"));
    if (PercEdit->Value() == 0)
        InputFailure(PercEdit, QStringLiteral("Не указана процентная ставка"));
    if (DollarPriceEdit->Value() == 0)
        InputFailure(DollarPriceEdit, QStringLiteral("Не указан курс доллара"));
    if (PlaceEdit->text().trimmed().isEmpty())
        InputFailure(PlaceEdit, QStringLiteral("Не указано место нахождения залога"));
}

void TOrderEditForm::CheckRanges()
{
    CheckFits(SubjPriceEdit, QStringLiteral("Оценочная стоимость"));
    CheckFits(DepositSumEdit, QStringLiteral("Сумма кредита"));
    CheckFits(PercEdit, QStringLiteral("Процентная ставка"));
    CheckFits(DollarPriceEdit, QStringLiteral("Курс $"));
}

void TOrderEditForm::CheckInput()
{
    // Missing values are reported before oversized ones. Both steps throw on failure, so returning
    // means the input passed.
    CheckRequired();
    CheckRanges();
}

void TOrderEditForm::ShowRecord(const TContractInfo& rec)
{
    // Columns the record lacks come out as empty text, 0 or an invalid date, so each control is
    // overwritten and nothing of the new-contract defaults remains.
    ClientEdit->setText(RecordText(rec, QStringLiteral("CLIENT_NAME")));
    AgentEdit->setText(RecordText(rec, QStringLiteral("AGENT_NAME")));
    DateEdit->SetDate(RecordDate(rec, QStringLiteral("CONTRACT_DATE")));
    NumEdit->setText(RecordText(rec, QStringLiteral("CONTRACT_NUM")));
    SubjEdit->setText(RecordText(rec, QStringLiteral("DEPOSIT_SUBJ")));
    PlaceEdit->setText(RecordText(rec, QStringLiteral("DEPOSIT_PLACE")));
    SubjPriceEdit->SetValue(RecordNumber(rec, QStringLiteral("SUBJECT_PRICE")));
    DepositSumEdit->SetValue(RecordNumber(rec, QStringLiteral("DEPOSIT_SUM")));
    PercEdit->SetValue(RecordNumber(rec, QStringLiteral("DEPOSIT_PERC")));
    DollarPriceEdit->SetValue(RecordNumber(rec, QStringLiteral("DOLLAR_PRICE")));
    OffCheck->setChecked(RecordNumber(rec, QStringLiteral("OFF_FLAG")) != 0);
    NoteMemo->setPlainText(RecordText(rec, QStringLiteral("CONTRACT_NOTE")));
}

void TOrderEditForm::LoadContract(int id)
{
    std::unique_ptr<TContractInfo> rec = context_.NewContractInfo();
    // The key has to be in the record before Load. The qualified name calls TDBRecord's own
    // SetValue, whatever TContractInfo may define.
    rec->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    rec->SetDatabase(context_.Database);
    if (!rec->Load())
        return; // deleted meanwhile: the dialog adds a new contract

    // Set only after a successful load, since SaveContract chooses between Update and Add by this
    // flag.
    editMode_ = true;
    contractId_ = id;
    SaveBtn->setText(QStringLiteral("Сохранить"));
    ShowRecord(*rec);

    if (context_.IsMasterUser && context_.IsMasterUser()) {
        StateLab->show();
        StateLookup->show();
        FillStates(static_cast<int>(RecordNumber(*rec, QStringLiteral("CONTRACT_STATE"))));
        // Taken from the list, not from the record, because FillStates may have fallen back to
        // another row. With states 0, 1 and 2 and a stored 7, the list shows 2 and loadedState_ is
        // 2, so an untouched list is not taken for a change.
        loadedState_ = StateLookup->currentData().toInt();
    }
}

void TOrderEditForm::FillStates(int state)
{
    StateLookup->clear();
    TStates states(context_.Database);
    states.Open();
    TDataSet* set = states.DataSet();
    int found = -1;
    for (int i = 0; i < set->RecordCount(); ++i) {
        const int stateId = set->ValueAt(i, QStringLiteral("STATE_ID")).toInt();
        StateLookup->addItem(set->ValueAt(i, QStringLiteral("STATE_NAME")).toString(), stateId);
        // The list was cleared and gets one item per row, so the row index is also the item index.
        if (stateId == state)
            found = i;
    }
    states.Close();
    // An unknown state selects the last item. With no rows the index is -1, nothing is selected
    // and currentData().toInt() gives 0, the same value SaveContract uses for an empty choice.
    StateLookup->setCurrentIndex(found >= 0 ? found : StateLookup->count() - 1);
}

void TOrderEditForm::FillRecord(TContractInfo& rec)
{
    // The qualified call goes straight to TDBRecord::SetValue. A new contract carries 1 as
    // CONTRACT_ID until Add, after which SaveContract reads the id back from the record.
    // CONTRACT_STATE is 0 whatever the state list shows; a changed state is handled by separate
    // calls in SaveContract. The amounts go in as the raw integers of Value(), the form in which
    // ShowRecord reads them.
    auto set = [&rec](const char* column, const QVariant& v) { rec.TDBRecord::SetValue(QLatin1String(column), v); };
    set("CONTRACT_NUM", NumEdit->text().trimmed());
    set("CONTRACT_ID", editMode_ ? contractId_ : 1);
    set("CLIENT_NAME", ClientEdit->text());
    set("AGENT_NAME", AgentEdit->text());
    set("CONTRACT_DATE", DateEdit->Date());
    set("DEPOSIT_SUBJ", SubjEdit->text());
    set("SUBJECT_PRICE", qlonglong(SubjPriceEdit->Value()));
    set("DEPOSIT_SUM", qlonglong(DepositSumEdit->Value()));
    set("DEPOSIT_PERC", qlonglong(PercEdit->Value()));
    set("DOLLAR_PRICE", qlonglong(DollarPriceEdit->Value()));
    set("DEPOSIT_PLACE", PlaceEdit->text());
    set("CONTRACT_STATE", 0);
    set("OFF_FLAG", OffCheck->isChecked() ? 1 : 0);
    set("CONTRACT_NOTE", NoteMemo->toPlainText());
}

void TOrderEditForm::SaveContract()
{
    // Throws EInputError to RunSave before a record is made or the database is touched.
    CheckInput();
    std::unique_ptr<TContractInfo> rec = context_.NewContractInfo();
    rec->SetDatabase(context_.Database);
    FillRecord(*rec);
    TContracts* contracts = context_.Contracts();
    // Stays -1 after an update, so the ticket is offered only for a newly added contract.
    int addedId = -1;
    try {
        if (editMode_) {
            contracts->Update(rec.get());
            // The right is asked for again at the save instead of being inferred from the visible
            // state row.
            if (context_.IsMasterUser && context_.IsMasterUser()) {
                int state = 0;
                if (!StateLookup->currentText().trimmed().isEmpty())
                    state = StateLookup->currentData().toInt();
                // Compared with the state shown after loading, so an ordinary edit neither closes
                // nor reopens. Loaded 0 and now 1 closes with today's date; loaded 1 and now 0
                // reopens.
                if (state != loadedState_) {
                    // A sale is recorded only by the sale dialog: choosing "sold" here closes.
                    if (state == 0)
                        contracts->ReopenContract(contractId_);
                    else
                        contracts->CloseContract(contractId_, TClock::Today());
                }
            }
        } else {
            contracts->Add(rec.get());
            addedId = rec->GetValue(QStringLiteral("CONTRACT_ID")).toInt();
        }
    } catch (const EDatabaseError& e) {
        // A unique violation is presented as a number already in use. Any other database error is
        // rethrown unchanged and reaches RunSave's general handler.
        if (!TFirebirdDialect::IsUniqueViolation(e))
            throw;
        rec.reset();
        NumEdit->setFocus();
        if (context_.Boxes.Error)
            context_.Boxes.Error(this, kDuplicateNumber);
        // Leaving without accept() keeps the dialog open with the input intact, so another number
        // can be tried.
        return;
    }
    // The contract is stored whatever becomes of the ticket: offered, never forced.
    if (addedId >= 0 && context_.PrintTicket && context_.Boxes.YesNo &&
        context_.Boxes.YesNo(this, QStringLiteral("Договор сохранен. Напечатать залоговый билет?"))) {
        // A printing failure is caught here because in RunSave it would skip accept(): the dialog
        // would stay open in add mode with the contract already stored, and another press would
        // add it again.
        try {
            context_.PrintTicket(this, addedId);
        } catch (...) {
            ShowCurrentException();
        }
    }
    accept();
}

void TOrderEditForm::SaveBtnClick()
{
    RunSave(this, context_, [this] { SaveContract(); });
}

void TOrderEditForm::ClientEditButtonClick()
{
    const QVariantMap row = context_.Choose(this, *context_.Clients, false);
    const QVariant id = row.value(QStringLiteral("CLIENT_ID"));
    if (TDBRecord::IsEmpty(id))
        return; // an empty list leaves the field as it was
    // The chosen row supplies just the id; the name comes from the client's record. FillRecord
    // later stores this text as CLIENT_NAME.
    TClientInfo client;
    context_.Clients->GetById(id.toInt(), &client);
    ClientEdit->setText(RecordText(client, QStringLiteral("CLIENT_NAME")));
}

void TOrderEditForm::PlaceEditButtonClick()
{
    TPlaces places(context_.Database);
    const QVariantMap row = context_.Choose(this, places, false);
    // The row is a separate map of values, so the local list can be closed before the name is read
    // from it.
    places.Close();
    const QVariant name = row.value(QStringLiteral("PLACE_NAME"));
    if (!TDBRecord::IsEmpty(name))
        PlaceEdit->setText(name.toString());
}

// ---------------------------------------------------------------------------------------------

TPenaltyOrderEditForm::TPenaltyOrderEditForm(QWidget* owner, const TEditContext& context)
    : TOrderEditForm(owner, context)
{
    // The base constructor has already built the grid and the dialog's layout, so the new field
    // only has to fill the free cells beside OffCheck.
    PenaltyPercEdit = new TNumberEdit(TNumberEdit::TKind::Rate, this);
    PenaltyPercEdit->setObjectName(QStringLiteral("PenaltyPercEdit"));
    QLabel* label = BuddyLabel(QStringLiteral("% штрафа"), PenaltyPercEdit, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Grid()->addWidget(label, OffRow(), 2);
    Grid()->addWidget(PenaltyPercEdit, OffRow(), 3);
    SetTabOrder();
}

void TPenaltyOrderEditForm::SetTabOrder()
{
    TOrderEditForm::SetTabOrder();
    // The base chain ends with StateLookup, then PercEdit; this puts the penalty rate between the
    // two.
    SetTabChain({StateLookup, PenaltyPercEdit, PercEdit});
}

void TPenaltyOrderEditForm::CheckRequired()
{
    TOrderEditForm::CheckRequired();
    // Runs after the base checks, so a missing base field is reported first.
    if (PenaltyPercEdit->Value() == 0)
        InputFailure(PenaltyPercEdit, QStringLiteral("Не указана процентная ставка"));
}

void TPenaltyOrderEditForm::CheckRanges()
{
    TOrderEditForm::CheckRanges();
    CheckFits(PenaltyPercEdit, QStringLiteral("% штрафа"));
}

void TPenaltyOrderEditForm::CheckInput()
{
    // Forwards unchanged, as do LoadContract and SaveContract below; the penalty rate is dealt
    // with in CheckRequired, CheckRanges, FillRecord and ShowRecord.
    TOrderEditForm::CheckInput();
}

void TPenaltyOrderEditForm::LoadContract(int id)
{
    TOrderEditForm::LoadContract(id);
}

void TPenaltyOrderEditForm::SaveContract()
{
    TOrderEditForm::SaveContract();
}

void TPenaltyOrderEditForm::FillRecord(TContractInfo& rec)
{
    TOrderEditForm::FillRecord(rec);
    // Added to the record the base has filled, as the raw integer that ShowRecord reads back.
    rec.TDBRecord::SetValue(QStringLiteral("PENALTY_PERC"), qlonglong(PenaltyPercEdit->Value()));
}

void TPenaltyOrderEditForm::ShowRecord(const TContractInfo& rec)
{
    // A record without this value shows 0, which CheckRequired refuses, so a rate has to be
    // entered before such a contract can be saved.
    PenaltyPercEdit->SetValue(RecordNumber(rec, QStringLiteral("PENALTY_PERC")));
    TOrderEditForm::ShowRecord(rec);
}

} // namespace zalogar::ui
