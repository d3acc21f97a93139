/*
 * Shows the interest calculation of one contract in a grid and prints it from the same rows.
 * SetContract fills the fields and the contract held in rows_; the calculation copies the dates
 * from the fields into rows_, replaces its rows and redraws the grid. Printing opens myDS_, whose
 * open callback is that same calculation, so the paper and the grid follow the current fields.
 * rows_ is the state shared by the grid, the dataset and the report header.
 */
#include "reports/OpsReportUnit.h"

#include "data/Errors.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "reports/ReportErrors.h"
#include "reports/ReportPeriod.h"
#include "reports/engine/Report.h"
#include "reports/engine/TemplateLoader.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zalogar::report {

namespace {

// The grid's row 0 and column 0 are fixed: the header row carries Days, the header column
// stays empty, so the data part has one row and one column less.
constexpr int kInitialColCount = 10;

// The button triggers the action, so a click and the action's shortcut reach the same handler.
// Text and tooltip are copied once; later changes to the action do not show on the button.
QPushButton* ActionButton(QAction* action, QWidget* parent)
{
    auto* b = new QPushButton(action->text(), parent);
    b->setToolTip(action->toolTip());
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    return b;
}

} // namespace

TPickDateEdit::TPickDateEdit(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
}

void TPickDateEdit::keyPressEvent(QKeyEvent* e)
{
    // Only the calendar changes the date; keys that leave the field still work.
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An ignored key event passes on to the parent, which lets the dialog handle Escape and
        // Enter.
        e->ignore();
        return;
    case Qt::Key_Down:
        // Alt+Down is handed to QDateEdit; a plain Down, which would step the date, falls through
        // to be swallowed.
        if (e->modifiers() & Qt::AltModifier) {
            QDateEdit::keyPressEvent(e);
            return;
        }
        break;
    default:
        break;
    }
    // Accepting without calling the base class drops the key: digits and arrows neither edit the
    // date nor travel on to the dialog.
    e->accept();
}

TOpsReportForm::TOpsReportForm(QWidget* owner) : TRepAncestorForm(owner)
{
    setWindowTitle(QStringLiteral("Расчет процентов"));

    NumEdit = new QLineEdit(this);
    NumEdit->setReadOnly(true);
    NumEditButton = new QToolButton(this);
    NumEditButton->setText(QStringLiteral("..."));
    NumEditButton->setEnabled(false);
    ClientEdit = new QLineEdit(this);
    ClientEdit->setReadOnly(true);
    MonthCombo = new QComboBox(this);
    MonthCombo->addItems(MonthNames());
    MonthCombo->setCurrentIndex(0);
    StartDateEdit = new TPickDateEdit(this);
    EndDateEdit = new TPickDateEdit(this);
    StartDateEdit->setDate(TClock::Today());
    EndDateEdit->setDate(TClock::Today());

    // Seven rows and nine columns of cells: the table's own headers stand in for the fixed row and
    // column.
    StringGrid1 = new QTableWidget(kOpsGridRows - 1, kInitialColCount - 1, this);
    QFont gridFont(QStringLiteral("Arial"));
    gridFont.setPixelSize(9);
    StringGrid1->setFont(gridFont);
    StringGrid1->horizontalHeader()->setFont(gridFont);
    StringGrid1->verticalHeader()->setFont(gridFont);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(25);
    StringGrid1->horizontalHeader()->setMinimumSectionSize(5);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->verticalHeader()->setMinimumSectionSize(5);
    StringGrid1->verticalHeader()->setDefaultSectionSize(16);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With no rows held yet, this sets the row captions and blank column headers; it needs the
    // grid to exist already.
    FillGrid();

    OpsOnlyCheck = new QCheckBox(QStringLiteral("Только операции"), this);

    CalcPercentsAct = new QAction(QStringLiteral("Расчет"), this);
    CalcPercentsAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    CalcPercentsAct->setToolTip(QStringLiteral("Произвести расчет процентов"));
    PrintAct = new QAction(QStringLiteral("Печать"), this);
    PrintAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PrintAct->setToolTip(QStringLiteral("Вывести отчет с расчетом процентов"));
    CloseAct = new QAction(QStringLiteral("Закрыть"), this);
    CloseAct->setToolTip(QStringLiteral("Закрыть окно"));
    for (QAction* a : {CalcPercentsAct, PrintAct, CloseAct}) {
        // A window shortcut works only for an action that has been added to a widget of that
        // window, hence addAction even though the buttons trigger the actions too.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    auto* top = new QGridLayout;
    auto* numBox = new QHBoxLayout;
    numBox->setSpacing(0);
    numBox->addWidget(NumEdit);
    numBox->addWidget(NumEditButton);
    top->addWidget(new QLabel(QStringLiteral("Договор"), this), 0, 0);
    top->addLayout(numBox, 1, 0);
    top->addWidget(new QLabel(QStringLiteral("Клиент"), this), 0, 1);
    top->addWidget(ClientEdit, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Дата"), this), 0, 2);
    top->addWidget(MonthCombo, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Начальная дата"), this), 0, 3);
    top->addWidget(StartDateEdit, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Конечная дата"), this), 0, 4);
    top->addWidget(EndDateEdit, 1, 4);
    top->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(OpsOnlyCheck);
    bottom->addStretch(1);
    bottom->addWidget(ActionButton(CalcPercentsAct, this));
    bottom->addWidget(ActionButton(PrintAct, this));
    QPushButton* closeBtn = ActionButton(CloseAct, this);
    bottom->addWidget(closeBtn);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(StringGrid1, 1);
    main->addLayout(bottom);
    resize(760, 330);

    // Opening the dataset runs the whole calculation handler, including the copy of the dates and
    // the redraw of the grid.
    BindOpsDataSet(myDS_, rows_, [this] { CalcPercentsActExecute(); });

    connect(CalcPercentsAct, &QAction::triggered, this, ReportCommand(this, [this] { CalcPercentsActExecute(); }));
    connect(PrintAct, &QAction::triggered, this, ReportCommand(this, [this] { PrintActExecute(); }));
    connect(CloseAct, &QAction::triggered, this, &QDialog::reject);
    connect(MonthCombo, &QComboBox::activated, this, ReportCommand(this, [this] { MonthComboChange(); }));
    connect(NumEditButton, &QToolButton::clicked, this, ReportCommand(this, [this] { NumEditButtonClick(); }));
}

QString TOpsReportForm::ReadFailure() const
{
    return QStringLiteral("Не удалось прочитать информацию из базы данных ") + Z_INFO("OpsReportUnit");
}

void TOpsReportForm::SourcesChanged()
{
    NumEditButton->setEnabled(CanChooseContract());
}

void TOpsReportForm::RequireContracts() const
{
    if (!Contracts())
        throw EAssertionFailed(QStringLiteral("Окну расчета процентов не задан список договоров") +
                               Z_INFO("OpsReportUnit"));
}

void TOpsReportForm::SetContract(int contractId)
{
    RequireContracts();
    // The id changes even when the contract cannot be read: the fields keep showing the
    // previous contract, and a calculation then fails on the new id.
    rows_.contract.id = contractId;
    const TOpsContract c = LoadOpsContract(*Contracts(), contractId, ReadFailure());
    {
        // Showing the contract's month must not set off a change of period: the dates below run
        // from the contract date to today, not over a whole month. A contract of May gets index 4;
        // one without a valid date shows January.
        const QSignalBlocker block(MonthCombo);
        MonthCombo->setCurrentIndex(c.contractDate.isValid() ? c.contractDate.month() - 1 : 0);
    }
    StartDateEdit->setDate(c.contractDate);
    EndDateEdit->setDate(TClock::Today());
    NumEdit->setText(c.number);
    ClientEdit->setText(c.clientName);
    // The full record replaces the bare id only after loading has succeeded; the report takes its
    // number, client and rate from here.
    rows_.contract = c;
}

void TOpsReportForm::MonthComboChange()
{
    // The year comes from the start date, and the end date's year plays no part: a start in 2023
    // with index 1 selects February 2023.
    const auto [first, last] = MonthPeriod(StartDateEdit->date(), MonthCombo->currentIndex());
    StartDateEdit->setDate(first);
    EndDateEdit->setDate(last);
}

void TOpsReportForm::NumEditButtonClick()
{
    if (!CanChooseContract())
        return;
    std::unique_ptr<TContracts> list = NewContracts();
    if (!list)
        return;
    const int id = ChooseContract(*list);
    // The list made for choosing is released before SetContract, which loads the contract through
    // the form's own list. A negative id means no choice, and the present contract stays.
    list.reset();
    if (id >= 0)
        SetContract(id);
}

void TOpsReportForm::CalcPercentsActExecute()
{
    RequireContracts();
    // The dates go into rows_ first because CalculateOpsRows reads them there, and the report
    // header prints them from there as well. If the calculation throws, FillGrid is not reached
    // and the grid keeps its earlier figures.
    rows_.startDate = StartDateEdit->date();
    rows_.endDate = EndDateEdit->date();
    rows_.today = TClock::Today();
    CalculateOpsRows(*Contracts(), rows_, OpsOnlyCheck->isChecked());
    FillGrid();
}

// The grid is transposed: each replay row becomes a column, its days go to the column header and
// its other seven texts run down the cells. Text row r lands in table row r - 1, so interest paid,
// text row 4, is in table row 3.
void TOpsReportForm::FillGrid()
{
    const std::vector<calc::OpItem>& rows = rows_.Rows();
    // Earlier columns go; the first data column stays and is overwritten.
    StringGrid1->setColumnCount(rows.empty() ? kInitialColCount - 1 : 1);
    if (rows.empty()) {
        // clearContents leaves the headers alone, so they are blanked one by one; otherwise old
        // day counts or Qt's default column numbers would show.
        StringGrid1->clearContents();
        for (int c = 0; c < StringGrid1->columnCount(); ++c)
            StringGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    } else {
        StringGrid1->setColumnCount(int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            StringGrid1->setHorizontalHeaderItem(i, new QTableWidgetItem(OpsGridText(rows[size_t(i)], 0)));
            for (int r = 1; r < kOpsGridRows; ++r) {
                // The table takes ownership of the item and deletes the one it replaces, so
                // overwriting the remaining first column leaks nothing.
                auto* item = new QTableWidgetItem(OpsGridText(rows[size_t(i)], r));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                StringGrid1->setItem(r - 1, i, item);
            }
        }
    }
    // Row captions name the figures; every column is as wide as its widest figure, so that
    // sums show whole instead of "3…".
    StringGrid1->setVerticalHeaderLabels({QStringLiteral("Долг по осн. сумме"), QStringLiteral("Долг по %"),
                                          QStringLiteral("Погашено осн."), QStringLiteral("Погашено %"),
                                          QStringLiteral("Увеличение"), QStringLiteral("Начисление на"),
                                          QStringLiteral("Граница 30 дн.")});
    const QFontMetrics fm(StringGrid1->font());
    const int pad = 8;
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        // No column is narrower than 25 pixels. A widest text of 40 pixels gives 48 with the
        // padding, while one of 10 stays at 25. Cells without an item are skipped.
        int w = 25;
        if (const QTableWidgetItem* h = StringGrid1->horizontalHeaderItem(c))
            w = std::max(w, fm.horizontalAdvance(h->text()) + pad);
        for (int r = 0; r < StringGrid1->rowCount(); ++r)
            if (const QTableWidgetItem* item = StringGrid1->item(r, c))
                w = std::max(w, fm.horizontalAdvance(item->text()) + pad);
        StringGrid1->setColumnWidth(c, w);
    }
}

int TOpsReportForm::GridColCount() const
{
    // Counts the caption column too: nine data columns give 10.
    return StringGrid1->columnCount() + 1;
}

// Takes coordinates that include the header row and the caption column. Column 3, row 2 reads
// table cell (1, 2), the interest debt of the third replay row. Column 0 and positions outside the
// grid give an empty string.
QString TOpsReportForm::GridCell(int col, int row) const
{
    if (col <= 0 || col >= GridColCount() || row < 0 || row >= kOpsGridRows)
        return {};
    if (row == 0) {
        const QTableWidgetItem* h = StringGrid1->horizontalHeaderItem(col - 1);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* item = StringGrid1->item(row - 1, col - 1);
    return item ? item->text() : QString();
}

void TOpsReportForm::PrintActExecute()
{
    // Opening the dataset recalculates (and refreshes the grid) even when rows are held.
    myDS_.Open();
    myDS_.First();
    TReport rep(TTemplateLoader::Load(QStringLiteral("percRep")));
    // The report is given a pointer to the member dataset, which outlives the local rep.
    rep.RegisterDataSource(QStringLiteral("myDS"), &myDS_);
    if (rep.Prepare(this))
        rep.ShowPreview(this);
}

} // namespace zalogar::report
