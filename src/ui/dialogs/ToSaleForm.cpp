/*
 * Puts a contract's pledge up for sale at an asking price, or changes the price and note of a
 * listing. NewListing or LoadListing comes first and sets contractId_ and the stamp seen_;
 * LoadListing also sets editMode_, which decides whether Save may overwrite a stored listing. Save
 * checks the fields and writes under the stamp, and closes the dialog only when the write has gone
 * through.
 */
#include "ui/dialogs/ToSaleForm.h"

#include "data/Books.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "domain/Contracts.h"
#include "ui/dialogs/DialogParts.h"
#include "ui/dialogs/DialogUtil.h"
#include "ui/widgets/NumberEdit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zalogar::ui {

TToSaleForm::TToSaleForm(QWidget* owner, const TEditContext& context) : QDialog(owner), context_(context)
{
    setWindowTitle(QStringLiteral("Выставить на реализацию"));
    setObjectName(QStringLiteral("ToSaleForm"));

    NumEdit = MakeContractNumberEdit(this, [this] { NumEditButtonClick(); });
    AgentEdit = MakeDisplayEdit(this, "AgentEdit");
    SumEdit = new TNumberEdit(TNumberEdit::TKind::Money, this);
    SumEdit->setObjectName(QStringLiteral("SumEdit"));
    SubjPriceEdit = MakeSubjectPriceDisplay(this);
    NoteMemo = MakeNoteMemo(this);
    // Save stores the note in TOSALE.TOSALE_INFO, so its length is held to that column's.
    LimitLength(NoteMemo, ColumnLength(context_, QStringLiteral("TOSALE"), QStringLiteral("TOSALE_INFO")));
    const TDialogButtons buttons = MakeDialogButtons(this);
    AddBtn = buttons.Add;
    CancelBtn = buttons.Cancel;
    connect(AddBtn, &QPushButton::clicked, this, &TToSaleForm::AddBtnClick);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Договор №"), NumEdit);
    form->addRow(QStringLiteral("Агент"), AgentEdit);
    form->addRow(QStringLiteral("Цена реализации"), SumEdit);
    form->addRow(QStringLiteral("Оценочная стоимость"), SubjPriceEdit);
    form->addRow(TopLabel(QStringLiteral("Примечание"), NoteMemo, this), NoteMemo);
    LayOutDialog(this, form, buttons, 380);
    SetTabChain({NumEdit, SumEdit, NoteMemo, AddBtn, CancelBtn, SubjPriceEdit});

    if (context_.LoggedUser)
        AgentEdit->setText(context_.LoggedUser());
    SumEdit->setFocus();
}

TToSaleForm::~TToSaleForm() = default;

// Integer division drops the last two digits without rounding: 123456 becomes "1234" and 199
// becomes "1".
QString TToSaleForm::EstimatedValueText(std::int64_t subjectPrice)
{
    return QString::number(subjectPrice / 100);
}

// A contract that does not load leaves the field as it was. Save calls this again after a conflict
// to show the current value.
void TToSaleForm::ShowEstimatedValue(int id)
{
    std::unique_ptr<TContractInfo> rec = context_.NewContractInfo();
    rec->SetDatabase(context_.Database);
    rec->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    if (rec->Load())
        SubjPriceEdit->setText(EstimatedValueText(RecordNumber(*rec, QStringLiteral("SUBJECT_PRICE"))));
}

void TToSaleForm::NewListing(int id)
{
    NumEdit->setText(context_.Contracts()->NumberById(id));
    ShowEstimatedValue(id);
    contractId_ = id;
    // The stamp stands for the contract as shown to the user; Save passes it to WriteChecked.
    seen_ = context_.Contracts()->Stamp(id);
}

// A contract without a listing leaves the price and note untouched but still enters edit mode, so
// Save inserts the row instead of refusing.
void TToSaleForm::LoadListing(int id)
{
    NumEdit->setText(context_.Contracts()->NumberById(id));
    contractId_ = id;
    TToSaleInfo listing;
    listing.SetDatabase(context_.Database);
    listing.TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    if (listing.Load()) {
        SumEdit->SetValue(RecordNumber(listing, QStringLiteral("TOSALE_SUM")));
        NoteMemo->setPlainText(RecordText(listing, QStringLiteral("TOSALE_INFO")));
    }
    ShowEstimatedValue(id);
    editMode_ = true;
    seen_ = context_.Contracts()->Stamp(id);
}

void TToSaleForm::NumEditButtonClick()
{
    if (const std::optional<int> id = ChooseContract(this, context_))
        NewListing(*id);
}

void TToSaleForm::CheckInput()
{
    if (NumEdit->text().trimmed().isEmpty())
        InputFailure(NumEdit, QStringLiteral("Не указан номер договора"));
    // A price of 0 counts as not entered.
    if (SumEdit->Value() == 0)
        InputFailure(SumEdit, QStringLiteral("Не указана цена реализации"));
    CheckFits(SumEdit, QStringLiteral("Цена реализации"));
}

void TToSaleForm::Save()
{
    CheckInput();
    TToSaleInfo rec;
    rec.SetDatabase(context_.Database);
    rec.TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), contractId_, true);
    rec.TDBRecord::SetValue(QStringLiteral("TOSALE_SUM"), qlonglong(SumEdit->Value()));
    rec.TDBRecord::SetValue(QStringLiteral("AGENT_ID"), context_.Agents->IdByLogin(AgentEdit->text()));
    rec.TDBRecord::SetValue(QStringLiteral("TOSALE_INFO"), NoteMemo->toPlainText());
    // Under the contract's row lock, on the contract as the dialog read it: a sale, a closing or
    // a payment from another workstation in between refuses the listing.
    TContracts* contracts = context_.Contracts();
    try {
        contracts->WriteChecked(contractId_, seen_, [&] {
            // Editing a contract that has no listing yet lists it; a new listing of a contract
            // that is listed already is refused with what to do instead.
            TToSaleInfo stored;
            stored.SetDatabase(context_.Database);
            stored.TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), contractId_, true);
            const bool exists = stored.Load();
            // A stored row is updated in edit mode and refused otherwise; with no stored row both
            // modes insert. AlreadyListed must leave by an exception, or the refused listing would
            // go on to the update below.
            if (exists && !editMode_)
                AlreadyListed();
            if (exists) {
                rec.Update();
            } else {
                // The lookup above found no row, yet the insert can still meet one. Only a unique
                // violation gets the message about an existing listing; other database errors pass
                // on unchanged.
                try {
                    rec.Insert();
                } catch (const EDatabaseError& e) {
                    // Another workstation listed it in the meantime.
                    if (!TFirebirdDialect::IsUniqueViolation(e))
                        throw;
                    AlreadyListed();
                }
            }
        });
    } catch (const EConflict&) {
        try {
            // Renewed so that the next try is checked against the contract as it is now; the typed
            // price and note stay in the dialog.
            seen_ = contracts->Stamp(contractId_);
            ShowEstimatedValue(contractId_);
        } catch (...) {
            // The refusal is what the user must read.
        }
        // Rethrows the EConflict, not an error from the refresh, whose handler has already ended.
        throw;
    }
    accept();
}

void TToSaleForm::AlreadyListed()
{
    InputFailure(NumEdit, QStringLiteral("Договор № %1 уже выставлен на реализацию. Чтобы изменить цену или "
                                         "примечание, закройте это окно и выберите «Редактировать выставленный "
                                         "на реализацию» (Ctrl+R).")
                              .arg(NumEdit->text().trimmed()));
}

void TToSaleForm::AddBtnClick()
{
    // Save lets its exceptions out, so the button runs it through RunSave instead of calling it
    // directly.
    RunSave(this, context_, [this] { Save(); });
}

} // namespace zalogar::ui
