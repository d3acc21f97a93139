/*
 * Builds the debt panel and keeps its figures in step with the current contract row and the date
 * chosen below them. The sources are functions asked again at each refresh, so the lists behind
 * them can be replaced. A refresh goes through PrepareRefresh, which settles the date and captions
 * and returns an id, then DebtOf, which computes the sums, and then the labels are filled. A
 * negative id stops the refresh, while 0 means an empty list and shows zeros. The penalty panel
 * adds one line and runs the same steps with a third sum.
 */
#include "ui/ContractInfoFrame.h"

#include "data/DataSet.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/MoneyText.h"
#include "ui/DateEdit.h"
#include "ui/ErrorDisplay.h"
#include "ui/widgets/Named.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zalogar::ui {

namespace {

QLabel* Bold(const QString& text, int pointDelta = 0)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    if (pointDelta)
        f.setPointSize(f.pointSize() + pointDelta);
    l->setFont(f);
    return l;
}

QLabel* Figure()
{
    QLabel* l = Bold(QStringLiteral("0,00"));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TContractInfoFrame::TContractInfoFrame(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("ContractInfoFrame"));
    DBText2 = Named(Bold(QString()), "DBText2");
    DBText3 = Named(Bold(QString(), 1), "DBText3");
    DBText3->setWordWrap(true);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Договор")), 0, 0);
    top->addWidget(DBText2, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Клиент")), 1, 0, Qt::AlignTop);
    top->addWidget(DBText3, 1, 1);
    top->setColumnStretch(1, 1);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    figures_ = new QGridLayout;
    figures_->addWidget(Bold(QStringLiteral("Долг")), 0, 0, 1, 2);
    Label1 = Named(Figure(), "Label1");
    Label2 = Named(Figure(), "Label2");
    TotalLabel = Named(Figure(), "TotalLabel");
    // Clear blanks the labels in this list, so a figure missing from it would keep its old number.
    figureLabels_ = {Label1, Label2, TotalLabel};
    figures_->addWidget(new QLabel(QStringLiteral("Осн сумма")), 1, 0);
    figures_->addWidget(Label1, 1, 1);
    figures_->addWidget(new QLabel(QStringLiteral("Проценты")), 2, 0);
    figures_->addWidget(Label2, 2, 1);
    // AddFigureLine inserts above this row and moves it down, so it must match where the total
    // really stands.
    totalRow_ = 3;
    figures_->addWidget(new QLabel(QStringLiteral("Итого")), totalRow_, 0);
    figures_->addWidget(TotalLabel, totalRow_, 1);
    figures_->setColumnStretch(1, 1);

    DebtDateEdit = Named(new TDateEdit, "DebtDateEdit");
    connect(DebtDateEdit, &TDateEdit::Changed, this, Command([this] { DebtDateEditChange(); }));

    // The widgets above were created without a parent; installing this layout on the panel makes
    // the panel their owner.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(figures_);
    layout->addWidget(new QLabel(QStringLiteral("Данные на дату")));
    layout->addWidget(DebtDateEdit);
    layout->addStretch();
}

void TContractInfoFrame::SetSources(std::function<TContracts*()> contracts, std::function<TDataSet*()> contractsDS)
{
    contracts_ = std::move(contracts);
    contractsDS_ = std::move(contractsDS);
}

TContracts* TContractInfoFrame::Contracts() const
{
    return contracts_ ? contracts_() : nullptr;
}

TDataSet* TContractInfoFrame::ContractsDS() const
{
    return contractsDS_ ? contractsDS_() : nullptr;
}

// Puts the new line where the total stands and moves the total one row down. On the first call the
// total is in row 3: the new figure takes row 3, totalRow_ becomes 4 and the total is added again
// there.
QLabel* TContractInfoFrame::AddFigureLine(const QString& caption)
{
    QLayoutItem* totalCaption = figures_->itemAtPosition(totalRow_, 0);
    QLayoutItem* total = figures_->itemAtPosition(totalRow_, 1);
    // Fetched before the layout item is deleted, as the item is the way to reach the caption
    // widget.
    QWidget* totalCaptionWidget = totalCaption->widget();
    figures_->removeItem(totalCaption);
    figures_->removeItem(total);
    // removeItem hands the item over without deleting it. Deleting the item leaves its widget
    // alive, so both widgets can be added again below.
    delete totalCaption;
    delete total;
    QLabel* figure = Figure();
    figureLabels_ << figure;
    figures_->addWidget(new QLabel(caption), totalRow_, 0);
    figures_->addWidget(figure, totalRow_, 1);
    ++totalRow_;
    figures_->addWidget(totalCaptionWidget, totalRow_, 0);
    figures_->addWidget(TotalLabel, totalRow_, 1);
    return figure;
}

void TContractInfoFrame::ShowContractRow()
{
    TDataSet* ds = ContractsDS();
    const bool row = ds && ds->Active() && !ds->IsEmpty();
    DBText2->setText(row ? ds->Text(QStringLiteral("CONTRACT_NUM")) : QString());
    DBText3->setText(row ? ds->Text(QStringLiteral("CLIENT_NAME")) : QString());
}

void TContractInfoFrame::Clear()
{
    DBText2->clear();
    DBText3->clear();
    for (QLabel* figure : figureLabels_)
        figure->clear();
}

// Returns -1 when the caller must stop and leave the labels alone, 0 when the list is open but
// empty, and otherwise the id of the current contract.
int TContractInfoFrame::PrepareRefresh()
{
    // The figures follow the row the panel names, in the list the main window shows (the
    // contract list, or the debtor list in debtor mode). Contracts() only computes: its own list
    // may stay closed after a write, which closes every list, while the debtor list is reopened.
    TContracts* contracts = Contracts();
    TDataSet* ds = ContractsDS();
    if (!contracts || !ds || !ds->Active()) {
        Clear();
        return -1;
    }
    // An empty date is replaced by today, a partly typed one blanks the figures, and a valid one
    // is used as it is.
    if (DebtDateEdit->IsEmpty() || !DebtDateEdit->Date().isValid()) {
        if (!DebtDateEdit->IsEmpty()) {
            // A date still being typed: no figures until it is whole.
            Clear();
            ShowContractRow();
            return -1;
        }
        // The flag makes DebtDateEditChange ignore a change signalled by SetDate; otherwise
        // RefreshDebt would be entered again from inside itself.
        refreshing_ = true;
        DebtDateEdit->SetDate(TClock::Today());
        refreshing_ = false;
    }
    ShowContractRow();
    if (ds->IsEmpty())
        return 0;
    return ds->Value(QStringLiteral("CONTRACT_ID")).toInt();
}

// The caller passes the zero value, so it carries two or three sums to suit the panel.
TwoSums TContractInfoFrame::DebtOf(int id, const TwoSums& none)
{
    if (id == 0)
        return none; // no contract row (an empty list): nothing is owed
    try {
        return Contracts()->GetDebt(DebtDateEdit->Date(), id, false);
    } catch (...) {
        // Blanks the captions and figures before passing the error on, so sums of the previous
        // contract do not stay beside the new one.
        Clear();
        throw;
    }
}

void TContractInfoFrame::RefreshDebt()
{
    const int id = PrepareRefresh();
    if (id < 0)
        return;
    const TwoSums d = DebtOf(id, TwoSums(0, 0));
    Label1->setText(TwoDecimals(d.Base()));
    Label2->setText(TwoDecimals(d.Perc()));
    // The total is added up here: a base of 1000 and interest of 50 show 1050.
    TotalLabel->setText(TwoDecimals(d.Base() + d.Perc()));
}

void TContractInfoFrame::DebtDateEditChange()
{
    if (!refreshing_)
        RefreshDebt();
}

// The base constructor has already placed the total in row 3, so the penalty line takes that row
// and the total moves to row 4.
TPenaltyContractInfoFrame::TPenaltyContractInfoFrame(QWidget* owner) : TContractInfoFrame(owner)
{
    setObjectName(QStringLiteral("PenaltyContractInfoFrame"));
    Label3 = Named(AddFigureLine(QStringLiteral("Штраф")), "Label3");
}

// Repeats the base steps with a third sum, which also enters the total: 1000, 50 and 20 show 1070.
void TPenaltyContractInfoFrame::RefreshDebt()
{
    const int id = PrepareRefresh();
    if (id < 0)
        return;
    const TwoSums d = DebtOf(id, TwoSums(0, 0, 0));
    Label1->setText(TwoDecimals(d.Base()));
    Label2->setText(TwoDecimals(d.Perc()));
    Label3->setText(TwoDecimals(d.Penalty()));
    TotalLabel->setText(TwoDecimals(d.Base() + d.Perc() + d.Penalty()));
}

} // namespace zalogar::ui
