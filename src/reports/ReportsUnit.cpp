/*
 * Builds the period reports window and runs its tabs. The constructor creates one print action per
 * tab, then the pages whose buttons trigger those actions, then fills in the current month as the
 * default period. TTab indexes the inputs, buttons, pages and captions alike, so its order ties
 * them together. The first show restores the saved placement and opens the starting tab, and until
 * then tab changes are ignored. Failures in print handlers, month choices and tab openings are
 * shown to the user instead of unwinding through Qt.
 */
#include "reports/ReportsUnit.h"

#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/Sales.h"
#include "reports/ReportErrors.h"
#include "reports/PeriodPercData.h"
#include "reports/ReportPeriod.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zalogar::report {

const QStringList& ReportTabCaptions()
{
    // The order must follow TTab, because BuildTabs picks the caption by tab index.
    static const QStringList captions = {
        QStringLiteral("Проценты за период"),   QStringLiteral("Суммы в договорах"),
        QStringLiteral("Закрытые договоры"),    QStringLiteral("Складская ведомость"),
        QStringLiteral("Заключенные договоры"), QStringLiteral("Реализованные договоры"),
        QStringLiteral("Логирование"),          QStringLiteral("Проценты за период - детализация"),
    };
    return captions;
}

TReportDateEdit::TReportDateEdit(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
}

QDate TPeriodInputs::StartDate() const
{
    // A tab without period inputs, such as the storage tab, answers an invalid date here instead
    // of dereferencing null.
    return StartDateEdit ? StartDateEdit->date() : QDate();
}

QDate TPeriodInputs::EndDate() const
{
    return EndDateEdit ? EndDateEdit->date() : QDate();
}

bool TPeriodInputs::OffOnly() const
{
    return OffCheck && OffCheck->isChecked();
}

TReportsForm::TReportsForm(QWidget* owner, TDatabase* db) : TRepAncestorForm(owner), db_(db)
{
    setWindowTitle(QStringLiteral("Отчеты"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    // The handler is a pointer to a virtual member, so calling it through this reaches the
    // override of a derived window. ReportCommand catches whatever it throws, and the action is
    // owned by the window.
    auto action = [this](const char* name, auto handler) {
        auto* a = new QAction(QStringLiteral("Печать"), this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, ReportCommand(this, [this, handler] { (this->*handler)(); }));
        return a;
    };
    periodPercAct = action("periodPercAct", &TReportsForm::periodPercActExecute);
    contractsSumsAct = action("contractsSumsAct", &TReportsForm::contractsSumsActExecute);
    closedAct = action("closedAct", &TReportsForm::closedActExecute);
    storageAct = action("storageAct", &TReportsForm::storageActExecute);
    openedAct = action("openedAct", &TReportsForm::openedActExecute);
    saledAct = action("saledAct", &TReportsForm::saledActExecute);
    logAct = action("logAct", &TReportsForm::logActExecute);
    periodPercDetAct = action("periodPercDetAct", &TReportsForm::periodPercDetActExecute);

    // The actions must exist by now, since AddButtons connects each print button to its action.
    // The default periods come after, as they write into the date fields made here.
    BuildTabs();
    SetDefaultPeriods();

    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl);
    // Wide enough for every tab's caption to show at once.
    resize(std::max(560, PageControl->tabBar()->sizeHint().width() + 40), 280);
}

// Defined here because the header only forward-declares TSales and TInterestReport, and their
// unique_ptr members need the complete types to be destroyed.
TReportsForm::~TReportsForm() = default;

QWidget* TReportsForm::TabPage(TTab tab) const
{
    return pages_[tab];
}

void TReportsForm::BuildTabs()
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Pages are added in TTab order, so a tab's index in PageControl equals its TTab value.
    // TabShown and showEvent rely on this.
    for (int t = 0; t < TabCount; ++t) {
        const auto tab = TTab(t);
        QWidget* page = nullptr;
        if (tab == StorageTab)
            page = StoragePage();
        else if (tab == LogTab)
            page = LogPage();
        else
            page = PeriodPage(tab, true, tab != OpenedTab);
        pages_[t] = page;
        PageControl->addTab(page, ReportTabCaptions()[t]);
    }

    // Copies the pointers from inputs_ into the named public members, so both refer to the same
    // widgets. The log tab passes null for off because it has no "O" box, and the storage tab is
    // not bound at all.
    auto bind = [this](TTab tab, QComboBox*& month, TReportDateEdit*& start, TReportDateEdit*& end, QCheckBox** off) {
        month = inputs_[tab].MonthCombo;
        start = inputs_[tab].StartDateEdit;
        end = inputs_[tab].EndDateEdit;
        if (off)
            *off = inputs_[tab].OffCheck;
    };
    bind(PeriodPercTab, MonthCombo1, StartDateEdit1, EndDateEdit1, &OffCheck1);
    bind(ContractsSumsTab, MonthCombo2, StartDateEdit2, EndDateEdit2, &OffCheck2);
    bind(ClosedTab, MonthCombo3, StartDateEdit3, EndDateEdit3, &OffCheck3);
    bind(OpenedTab, MonthCombo4, StartDateEdit4, EndDateEdit4, &OffCheck4);
    bind(SaledTab, MonthCombo5, StartDateEdit5, EndDateEdit5, &OffCheck5);
    bind(LogTab, MonthCombo6, StartDateEdit6, EndDateEdit6, nullptr);
    bind(PeriodPercDetTab, MonthCombo7, StartDateEdit7, EndDateEdit7, &OffCheck7);
    // Object names number only the tabs with period inputs, matching the member names. The opened
    // tab has index 4 and gets MonthCombo4, while its print button, numbered over all tabs, is
    // PrintBtn5.
    const char* const suffix[TabCount] = {"1", "2", "3", "", "4", "5", "6", "7"};
    for (int t = 0; t < TabCount; ++t) {
        TPeriodInputs& in = inputs_[t];
        // Skips the storage tab, whose inputs are all null.
        if (!in.MonthCombo)
            continue;
        const QString n = QLatin1String(suffix[t]);
        in.MonthCombo->setObjectName(QStringLiteral("MonthCombo") + n);
        in.StartDateEdit->setObjectName(QStringLiteral("StartDateEdit") + n);
        in.EndDateEdit->setObjectName(QStringLiteral("EndDateEdit") + n);
        if (in.OffCheck)
            in.OffCheck->setObjectName(QStringLiteral("OffCheck") + n);
    }

    // Connected after the pages are added, because adding the first tab already changes the
    // current index.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) { TabShown(index); });
}

QWidget* TReportsForm::PeriodPage(TTab tab, bool withOffCheck, bool withDateLabel)
{
    auto* page = new QWidget(this);
    TPeriodInputs& in = inputs_[tab];
    in.MonthCombo = new QComboBox(page);
    in.MonthCombo->addItems(MonthNames());
    in.MonthCombo->setCurrentIndex(0);
    in.StartDateEdit = new TReportDateEdit(page);
    in.EndDateEdit = new TReportDateEdit(page);
    if (withOffCheck)
        in.OffCheck = new QCheckBox(QStringLiteral("O"), page);
    // activated is emitted when the user picks an entry, even the one already selected, but not by
    // setCurrentIndex. Picking the same month again therefore resets edited dates to the whole
    // month.
    connect(in.MonthCombo, &QComboBox::activated, this, ReportCommand(this, [this, tab] { MonthComboChange(tab); }));

    auto* grid = new QGridLayout;
    if (withDateLabel)
        grid->addWidget(new QLabel(QStringLiteral("Дата"), page), 0, 0);
    grid->addWidget(in.MonthCombo, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Начальная дата"), page), 0, 1);
    grid->addWidget(in.StartDateEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Конечная дата"), page), 0, 2);
    grid->addWidget(in.EndDateEdit, 1, 2);
    if (in.OffCheck)
        grid->addWidget(in.OffCheck, 1, 3);
    // The empty fifth column takes the spare width, so the fields stay together on the left.
    grid->setColumnStretch(4, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch(1);
    AddButtons(page, layout, tab);
    return page;
}

// Only lays out the grid, with five columns and no rows. It leaves the tab's entry in inputs_
// null, which the loops over the tabs use to skip it.
QWidget* TReportsForm::StoragePage()
{
    auto* page = new QWidget(this);
    DBGrid1 = new QTableWidget(0, 5, page);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("ФИО Клиента"), QStringLiteral("№ Договора"),
                                        QStringLiteral("Предмет залога"), QStringLiteral("Местонахождение"),
                                        QStringLiteral("Примечание")});
    // The given widths, but never narrower than the column's caption.
    const int widths[] = {70, 70, 70, 40, 70};
    for (int c = 0; c < DBGrid1->columnCount(); ++c) {
        // The 16 pixels leave room around the caption. A caption 90 pixels wide makes its column
        // 106 instead of 70, while one of 40 leaves it at 70.
        const int caption =
            DBGrid1->horizontalHeader()->fontMetrics().horizontalAdvance(DBGrid1->horizontalHeaderItem(c)->text()) + 16;
        DBGrid1->setColumnWidth(c, std::max(widths[c], caption));
    }
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(DBGrid1, 1);
    AddButtons(page, layout, StorageTab);
    return page;
}

QWidget* TReportsForm::LogPage()
{
    auto* page = new QWidget(this);
    // Fills the same inputs as PeriodPage so that the month handling works here too, but leaves
    // OffCheck null, which makes OffOnly answer false for this tab.
    TPeriodInputs& in = inputs_[LogTab];
    in.MonthCombo = new QComboBox(page);
    in.MonthCombo->addItems(MonthNames());
    in.MonthCombo->setCurrentIndex(0);
    in.StartDateEdit = new TReportDateEdit(page);
    in.EndDateEdit = new TReportDateEdit(page);
    connect(in.MonthCombo, &QComboBox::activated, this, ReportCommand(this, [this] { MonthComboChange(LogTab); }));

    LogLookup = new QComboBox(page);
    LogLookup->setObjectName(QStringLiteral("LogLookup"));
    LogTablesLookup = new QComboBox(page);
    LogTablesLookup->setObjectName(QStringLiteral("LogTablesLookup"));
    TypeGroup = new QGroupBox(QStringLiteral("Тип записей"), page);
    Type1Check = new QCheckBox(QStringLiteral("Добавление"), TypeGroup);
    Type2Check = new QCheckBox(QStringLiteral("Изменение"), TypeGroup);
    Type3Check = new QCheckBox(QStringLiteral("Удаление"), TypeGroup);
    Type1Check->setObjectName(QStringLiteral("Type1Check"));
    Type2Check->setObjectName(QStringLiteral("Type2Check"));
    Type3Check->setObjectName(QStringLiteral("Type3Check"));
    auto* types = new QVBoxLayout(TypeGroup);
    for (QCheckBox* c : {Type1Check, Type2Check, Type3Check}) {
        // All three record types start checked.
        c->setChecked(true);
        types->addWidget(c);
    }

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Дата"), page), 0, 0);
    grid->addWidget(in.MonthCombo, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Начальная дата"), page), 0, 1);
    grid->addWidget(in.StartDateEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Конечная дата"), page), 0, 2);
    grid->addWidget(in.EndDateEdit, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Агент"), page), 2, 0);
    grid->addWidget(LogLookup, 3, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Объект"), page), 4, 0);
    grid->addWidget(LogTablesLookup, 5, 0, 1, 2);
    // Spans rows 2 to 5 of the third column, beside the agent and object lists.
    grid->addWidget(TypeGroup, 2, 2, 4, 1);
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch(1);
    AddButtons(page, layout, LogTab);
    return page;
}

void TReportsForm::AddButtons(QWidget* page, QBoxLayout* layout, TTab tab)
{
    // In TTab order, as it is indexed by tab. The pointers are read when the page is built, so an
    // action created later would not be connected.
    QAction* const actions[TabCount] = {periodPercAct, contractsSumsAct, closedAct, storageAct,
                                        openedAct,     saledAct,         logAct,    periodPercDetAct};
    auto* print = new QPushButton(QStringLiteral("Печать"), page);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), page);
    print->setObjectName(QStringLiteral("PrintBtn%1").arg(int(tab) + 1));
    close->setObjectName(QStringLiteral("CloseBtn%1").arg(int(tab) + 1));
    // Goes through the action, so a click gets the same error handling as any other trigger of it.
    connect(print, &QPushButton::clicked, actions[tab], &QAction::trigger);
    // Every tab's "Закрыть" closes the window, the log tab's too.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    printButtons_[tab] = print;
    closeButtons_[tab] = close;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

// Gives each tab with period inputs the whole current month. On 17.05.2024 the start is first set
// to that day, the combo to index 4, and the dates then become 01.05.2024 and 31.05.2024.
void TReportsForm::SetDefaultPeriods()
{
    const QDate today = TClock::Today();
    for (int t = 0; t < TabCount; ++t) {
        if (!inputs_[t].MonthCombo)
            continue;
        // Must come before MonthComboChange, which takes the year from this field.
        inputs_[t].StartDateEdit->setDate(today);
        {
            // Keeps the combo silent while its index is set; the dates are filled by the direct
            // call below.
            const QSignalBlocker block(inputs_[t].MonthCombo);
            inputs_[t].MonthCombo->setCurrentIndex(today.month() - 1);
        }
        MonthComboChange(TTab(t));
    }
}

void TReportsForm::MonthComboChange(TTab tab)
{
    const TPeriodInputs& in = inputs_[tab];
    if (!in.MonthCombo)
        return;
    // Both ends are worked out before either field is written. The year comes from the start field
    // alone: with 10.03.2023 there and February chosen, the period is 01.02.2023 to 28.02.2023,
    // whatever year the end field showed.
    const auto [first, last] = MonthPeriod(in.StartDateEdit->date(), in.MonthCombo->currentIndex());
    in.StartDateEdit->setDate(first);
    in.EndDateEdit->setDate(last);
}

QString TReportsForm::PlacementKey() const
{
    // metaObject() is virtual, so a derived window with its own Q_OBJECT gets its own key. The
    // namespaces are cut off, which gives "TReportsForm/geometry" for this class.
    return QString::fromLatin1(metaObject()->className()).split(QStringLiteral("::")).last() +
           QStringLiteral("/geometry");
}

void TReportsForm::showEvent(QShowEvent* e)
{
    // Runs once, on the first show asked for by the program; spontaneous events come from the
    // window system, as when a minimised window is restored. It is not done in the constructor,
    // where OpeningTab would not yet reach a derived class's override.
    if (!shown_ && !e->spontaneous()) {
        // Set before the tab is chosen, since TabShown does nothing while it is false.
        shown_ = true;
        // With nothing saved yet the array is empty and the size set in the constructor stays.
        restoreGeometry(QSettings().value(PlacementKey()).toByteArray());
        const TTab opening = OpeningTab();
        // setCurrentIndex emits no signal when the tab is already current, so that case has to
        // call TabShown itself.
        if (PageControl->currentIndex() != opening)
            PageControl->setCurrentIndex(opening); // runs the tab's own opening
        else
            TabShown(opening);
    }
    TRepAncestorForm::showEvent(e);
}

void TReportsForm::hideEvent(QHideEvent* e)
{
    // A window that was never properly shown would otherwise overwrite the stored placement.
    if (shown_)
        QSettings().setValue(PlacementKey(), saveGeometry());
    TRepAncestorForm::hideEvent(e);
}

// Runs the opening step of the storage and log tabs; the other tabs have none. The calls are
// virtual, so a derived window can supply its own.
void TReportsForm::TabShown(int index)
{
    if (!shown_)
        return;
    // The tab signal is connected without ReportCommand, so exceptions have to be stopped here.
    try {
        if (index == StorageTab)
            storageTabShow();
        else if (index == LogTab)
            logTabShow();
    } catch (...) {
        ShowReportError(this, std::current_exception());
    }
}

std::unique_ptr<TSales> TReportsForm::NewSales() const
{
    return std::make_unique<TSales>(db_);
}

// Made on the first call and then reused. Waiting until then also lets a derived window's NewSales
// be used, which a call from the constructor would not reach.
TSales& TReportsForm::Sales()
{
    if (!sales_)
        sales_ = NewSales();
    return *sales_;
}

} // namespace zalogar::report
