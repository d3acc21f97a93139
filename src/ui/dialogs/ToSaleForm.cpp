#include "ui/dialogs/ToSaleForm.h"

#include "data/Books.h"
#include "domain/Contracts.h"
#include "ui/ErrorDisplay.h"
#include "ui/dialogs/DialogUtil.h"
#include "ui/widgets/NumberEdit.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zalogar::ui {

TToSaleForm::TToSaleForm(QWidget* owner, const TEditContext& context) : QDialog(owner), context_(context)
{
    setWindowTitle(QStringLiteral("Выставить на реализацию"));
    setObjectName(QStringLiteral("ToSaleForm"));

    NumEdit = new QLineEdit(this);
    NumEdit->setObjectName(QStringLiteral("NumEdit"));
    NumEdit->setReadOnly(true);
    QAction* browse = NumEdit->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                         QLineEdit::TrailingPosition);
    browse->setToolTip(QStringLiteral("Выбрать договор"));
    connect(browse, &QAction::triggered, this, Command([this] { NumEditButtonClick(); }));
    AgentEdit = new QLineEdit(this);
    AgentEdit->setObjectName(QStringLiteral("AgentEdit"));
    MakeDisplayField(AgentEdit);
    SumEdit = new TNumberEdit(TNumberEdit::TKind::Money, this);
    SumEdit->setObjectName(QStringLiteral("SumEdit"));
    SubjPriceEdit = new QLineEdit(this);
    SubjPriceEdit->setObjectName(QStringLiteral("SubjPriceEdit"));
    MakeDisplayField(SubjPriceEdit);
    SubjPriceEdit->setFocusPolicy(Qt::StrongFocus); // last in the tab order, for copying
    SubjPriceEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NoteMemo = new QPlainTextEdit(this);
    NoteMemo->setObjectName(QStringLiteral("NoteMemo"));
    NoteMemo->setTabChangesFocus(true);
    NoteMemo->setFixedHeight(60);
    AddBtn = new QPushButton(QStringLiteral("Добавить"), this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    AddBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(AddBtn, &QPushButton::clicked, this, &TToSaleForm::AddBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Договор №"), NumEdit);
    form->addRow(QStringLiteral("Агент"), AgentEdit);
    form->addRow(QStringLiteral("Цена реализации"), SumEdit);
    form->addRow(QStringLiteral("Оценочная стоимость"), SubjPriceEdit);
    form->addRow(TopLabel(QStringLiteral("Примечание"), NoteMemo, this), NoteMemo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(380);

    QWidget* order[] = {NumEdit, SumEdit, NoteMemo, AddBtn, CancelBtn, SubjPriceEdit};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    if (context_.LoggedUser)
        AgentEdit->setText(context_.LoggedUser());
    SumEdit->setFocus();
}

TToSaleForm::~TToSaleForm() = default;

QString TToSaleForm::EstimatedValueText(std::int64_t subjectPrice)
{
    return QString::number(subjectPrice / 100);
}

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
}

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
}

void TToSaleForm::NumEditButtonClick()
{
    std::unique_ptr<TContracts> list = context_.NewContracts();
    const QVariantMap row = context_.Choose(this, *list, true);
    list->Close();
    const QVariant id = row.value(QStringLiteral("CONTRACT_ID"));
    if (!TDBRecord::IsEmpty(id))
        NewListing(id.toInt());
}

void TToSaleForm::CheckInput()
{
    if (NumEdit->text().trimmed().isEmpty())
        InputFailure(NumEdit, QStringLiteral("Не указан номер договора"));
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
    bool exists = false;
    if (editMode_) {
        // Editing a contract that has no listing yet lists it.
        TToSaleInfo stored;
        stored.SetDatabase(context_.Database);
        stored.TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), contractId_, true);
        exists = stored.Load();
    }
    rec.TDBRecord::SetValue(QStringLiteral("TOSALE_SUM"), qlonglong(SumEdit->Value()));
    rec.TDBRecord::SetValue(QStringLiteral("AGENT_ID"), context_.Agents->IdByLogin(AgentEdit->text()));
    rec.TDBRecord::SetValue(QStringLiteral("TOSALE_INFO"), NoteMemo->toPlainText());
    if (exists)
        rec.Update();
    else
        rec.Insert();
    accept();
}

void TToSaleForm::AddBtnClick()
{
    RunSave(this, context_, [this] { Save(); });
}

} // namespace zalogar::ui
