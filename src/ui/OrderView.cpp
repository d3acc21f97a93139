#include "ui/OrderView.h"

#include "data/Books.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "domain/Contracts.h"
#include "shell/MainData.h"
#include "shell/Version.h"
#include "ui/AboutForm.h"
#include "reports/RepAncestorUnit.h"
#include "reports/ReportErrors.h"
#include "reports/ToSaleReportUnit.h"
#include "backup/Backup.h"
#include "domain/Clock.h"
#include "data/DbIni.h"
#include "reports/CounterPapersPreview.h"
#include "ui/AppLock.h"
#include "ui/BackupForms.h"
#include "ui/BookForm.h"
#include "ui/ContractCommands.h"
#include "ui/ContractInfoFrame.h"
#include "ui/Convert2Excel.h"
#include "ui/DBGrid.h"
#include "ui/DateEdit.h"
#include "ui/ErrorDisplay.h"
#include "ui/HelpForm.h"
#include "ui/LoginDialog.h"
#include "ui/SettingsForm.h"
#include "ui/dialogs/DialogBoxes.h"
#include "ui/dialogs/EditContext.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zalogar::ui {

namespace {

// A flat tool-bar button bound to an action; its own (wrapped) text, the action's hint,
// visibility and enabled state.
class TActionButton : public QToolButton
{
public:
    TActionButton(QAction* action, const QString& text, QWidget* parent) : QToolButton(parent)
    {
        setText(text);
        setAutoRaise(true);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(action->objectName() + QStringLiteral("Button"));
        // A little smaller than the menus' font and no wider than the text needs, so that all
        // four sections fit the window at its design width of 746 pixels.
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        setFont(f);
        int width = 60;
        for (const QString& line : text.split(QLatin1Char('\n')))
            width = std::max(width, fontMetrics().horizontalAdvance(line) + 10);
        setFixedSize(width, std::max(40, 2 * fontMetrics().height() + 8));
        auto sync = [this, action] {
            setEnabled(action->isEnabled());
            setVisible(action->isVisible());
            setToolTip(action->statusTip());
            setStatusTip(action->statusTip());
        };
        sync();
        connect(action, &QAction::changed, this, sync);
        connect(this, &QToolButton::clicked, action, &QAction::trigger);
    }
};

QWidget* ToolSection(const QString& title, const QList<TActionButton*>& buttons)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(2, 0, 2, 0);
    v->setSpacing(0);
    auto* caption = new QLabel(title);
    QFont f = caption->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    caption->setFont(f);
    caption->setAlignment(Qt::AlignCenter);
    caption->setEnabled(false);
    v->addWidget(caption);
    auto* h = new QHBoxLayout;
    h->setSpacing(0);
    for (TActionButton* b : buttons)
        h->addWidget(b);
    v->addLayout(h);
    return w;
}

QLabel* BoldLabel()
{
    auto* l = new QLabel;
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TViewContractsForm::TViewContractsForm(TMainDataMod& data, QWidget* parent) : QMainWindow(parent), data_(data)
{
    setObjectName(QStringLiteral("ViewContractsForm"));
    setWindowTitle(QStringLiteral("Залогар2"));
    resize(746, 607);
    boxes_ = std::make_unique<TMessageBoxes>(TMessageBoxes::Standard());
    // A report window's failure is shown like any other command's.
    previousReportSink_ = report::SetReportErrorSink([](const QString& text) { ShowErrorText(text); });
    previousLostHandler_ = SetConnectionLostHandler([this](const QString& text) { return OnConnectionLost(text); });

    BuildActions();
    BuildMenu();
    BuildToolBar();

    MainSplitter = new QSplitter(Qt::Horizontal);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    auto* left = new QWidget;
    BuildGrids(left);
    MainSplitter->addWidget(left);
    MainSplitter->addWidget(BuildFilterPanel());
    MainSplitter->setStretchFactor(0, 1);
    MainSplitter->setStretchFactor(1, 0);
    MainSplitter->setCollapsible(0, false);
    setCentralWidget(MainSplitter);
    statusBar();

    ConnectGrids();
    lock_ = new TAppLock(this, [this] { return LoggedUser(); },
                         [this] { return data_.ZalogarDb.ParamValue(QStringLiteral("password")); });
    RestoreLayout();

    // The last step: the login. Errors of the step before the dialog leave the constructor.
    loginAccepted_ = Login(true);
}

TViewContractsForm::~TViewContractsForm()
{
    closing_ = true;
    report::SetReportErrorSink(previousReportSink_);
    SetConnectionLostHandler(previousLostHandler_);
    commands_.reset();
    // Book windows first: closing them closes their lists, which must still exist.
    for (TBookForm* book : findChildren<TBookForm*>(QString(), Qt::FindDirectChildrenOnly))
        delete book;
    UnbindGrids();
    delete infoFrame_;
    infoFrame_ = nullptr;
    clients_.reset();
    agents_.reset();
    versionConfig_.reset();
    places_.reset();
}

// ---------------------------------------------------------------------------------------------
// Building

QAction* TViewContractsForm::NewAction(const QString& name, const QString& caption, const QString& hint,
                                       const QList<QKeySequence>& keys, int tag)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setStatusTip(hint);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setProperty("tag", tag);
    addAction(a);
    actions_ << a;
    return a;
}

int TViewContractsForm::Tag(const QAction* action)
{
    return action->property("tag").toInt();
}

void TViewContractsForm::BuildActions()
{
    using K = QKeySequence;
    LockAppAct = NewAction("LockAppAct", "Заблокировать", "Заблокировать приложение", {K("Ctrl+L")}, 0);
    ReloginAct = NewAction("ReloginAct", "Смена агента", "Сменить текущего пользователя программы",
                           {K("Shift+Ctrl+A")}, 0);
    ReconnectAct = NewAction("ReconnectAct", "Подключиться к базе",
                             "Отключиться от базы данных и подключиться заново", {K("Shift+Ctrl+B")}, 0);
    ShowSettingsAct = NewAction("ShowSettingsAct", "Настройки", "", {}, 1);
    ExitAct = NewAction("ExitAct", "Выход", "Завершение работы с программой", {K("Alt+X")}, 0);
    CreateContractAct = NewAction("CreateContractAct", "Новый договор", "Создает новый договор",
                                  {K("Alt+N"), K("Alt+F3")}, 0);
    EditContractAct = NewAction("EditContractAct", "Редактировать договор", "Редактировать информацию о договоре",
                                {K("Alt+E")}, 0); // Alt+F4 stays the desktop's key for closing
    DeleteContractAct = NewAction("DeleteContractAct", "Удалить договор",
                                  "Удаляет договор и все операции по данному договору", {K("Alt+D"), K("Alt+F8")}, 1);
    AddOpAct = NewAction("AddOpAct", "Новая операция", "Внести новую операцию", {K("Ctrl+N"), K("F3")}, 0);
    EditOpAct = NewAction("EditOpAct", "Редактировать операцию", "Редактировать выбранную операцию",
                          {K("Ctrl+E"), K("F4")}, 0);
    DeleteOpAct = NewAction("DeleteOpAct", "Удалить операцию", "Удалить операцию по договору",
                            {K("Ctrl+D"), K("F8")}, 1);
    AddToSaleAct = NewAction("AddToSaleAct", "Выставить на реализацию", "Выставить залог на реализацию",
                             {K("Alt+R")}, 0);
    EditToSaleAct = NewAction("EditToSaleAct", "Редактировать выставленный на реализацию",
                              "Изменить информацию о реализации", {K("Ctrl+R")}, 0);
    DeleteToSaleAct = NewAction("DeleteToSaleAct", "Снять с реализации", "Снять залог с реализации",
                                {K("Shift+Ctrl+R")}, 0);
    AddSaleAct = NewAction("AddSaleAct", "Реализация залога", "Внести запись о реализации", {K("Alt+S")}, 0);
    EditSaleAct = NewAction("EditSaleAct", "Редактировать реализацию", "Изменить запись о реализации",
                            {K("Ctrl+S")}, 0);
    ClientsBookAct = NewAction("ClientsBookAct", "Клиенты", "Справочник клиентов", {K("Alt+C")}, 0);
    AgentsBookAct = NewAction("AgentsBookAct", "Агенты", "Справочник агентов", {K("Alt+A")}, 1);
    PlaceBookAct = NewAction("PlaceBookAct", "Нахождение залогов", "Справочник местонахождений залогов",
                             {K("Alt+W")}, 0);
    ShowPercReport = NewAction("ShowPercReport", "Расчет процентов", "Расчет процентов по дням", {K("Ctrl+P")}, 0);
    ShowDebitorsRep = NewAction("ShowDebitorsRep", "Залоги к реализации",
                                "Список залогов, выставленных на реализацию", {K("Ctrl+Z")}, 0);
    PrintTicketAct = NewAction("PrintTicketAct", "Залоговый билет", "Залоговый билет текущего договора", {}, 0);
    PrintReceiptAct = NewAction("PrintReceiptAct", "Квитанция", "Квитанция по текущей операции", {}, 0);
    CallsListAct = NewAction("CallsListAct", "Клиенты для обзвона",
                             "Должники с телефонами, дни просрочки и долг на сегодня", {}, 0);
    ShowGenRep = NewAction("ShowGenRep", "Общий отчет", "Сводный отчет", {K("Ctrl+O")}, 1);
    // The menu item shows Ctrl+U; Ctrl+I works as well.
    OtherReportsAct = NewAction("OtherReportsAct", "Другие", "Другие отчеты", {K("Ctrl+U"), K("Ctrl+I")}, 1);
    helpAct = NewAction("helpAct", "Содержание справки", "", {K("F1")}, 0);
    aboutAct = NewAction("aboutAct", "О программе", "", {}, 0);
    Export2ExcelAct = NewAction("Export2ExcelAct", "Экспорт", "", {}, 1);

    // Masters only, as the tagged commands, but kept apart from their list.
    BackupAct = new QAction(QStringLiteral("Резервная копия…"), this);
    BackupAct->setObjectName(QStringLiteral("BackupAct"));
    BackupAct->setStatusTip(QStringLiteral("Сделать резервную копию базы данных"));
    RestoreAct = new QAction(QStringLiteral("Восстановить из копии…"), this);
    RestoreAct->setObjectName(QStringLiteral("RestoreAct"));
    RestoreAct->setStatusTip(QStringLiteral("Восстановить базу данных из резервной копии в новый файл"));

    connect(LockAppAct, &QAction::triggered, this, Command([this] { Lock(); }));
    connect(ReloginAct, &QAction::triggered, this, Command([this] { Relogin(); }));
    connect(ReconnectAct, &QAction::triggered, this, Command([this] { Reconnect(); }));
    connect(ShowSettingsAct, &QAction::triggered, this, Command([this] { ShowSettings(); }));
    connect(ExitAct, &QAction::triggered, this, &QWidget::close);
    connect(CreateContractAct, &QAction::triggered, this, Command([this] { CreateContractActExecute(); }));
    connect(EditContractAct, &QAction::triggered, this, Command([this] { EditContractActExecute(); }));
    connect(DeleteContractAct, &QAction::triggered, this, Command([this] { DeleteContractActExecute(); }));
    connect(AddOpAct, &QAction::triggered, this, Command([this] { AddOpActExecute(); }));
    connect(EditOpAct, &QAction::triggered, this, Command([this] { EditOpActExecute(); }));
    connect(DeleteOpAct, &QAction::triggered, this, Command([this] { DeleteOpActExecute(); }));
    connect(AddToSaleAct, &QAction::triggered, this, Command([this] { AddToSaleActExecute(); }));
    connect(EditToSaleAct, &QAction::triggered, this, Command([this] { EditToSaleActExecute(); }));
    connect(DeleteToSaleAct, &QAction::triggered, this, Command([this] { DeleteToSaleActExecute(); }));
    connect(AddSaleAct, &QAction::triggered, this, Command([this] { AddSaleActExecute(); }));
    connect(EditSaleAct, &QAction::triggered, this, Command([this] { EditSaleActExecute(); }));
    connect(ShowPercReport, &QAction::triggered, this, Command([this] { ShowPercReportExecute(); }));
    connect(ShowDebitorsRep, &QAction::triggered, this, Command([this] { ShowDebitorsRepExecute(); }));
    connect(PrintTicketAct, &QAction::triggered, this, Command([this] { PrintTicketActExecute(); }));
    connect(PrintReceiptAct, &QAction::triggered, this, Command([this] { PrintReceiptActExecute(); }));
    connect(CallsListAct, &QAction::triggered, this, Command([this] { CallsListActExecute(); }));
    connect(OtherReportsAct, &QAction::triggered, this, Command([this] { OtherReportsActExecute(); }));
    connect(Export2ExcelAct, &QAction::triggered, this, Command([this] { Export2ExcelActExecute(); }));
    connect(ShowGenRep, &QAction::triggered, this, Command([this] { ShowGenRepExecute(); }));
    connect(ClientsBookAct, &QAction::triggered, this, Command([this] { OpenBook(clients_.get()); }));
    connect(AgentsBookAct, &QAction::triggered, this, Command([this] { OpenBook(agents_.get()); }));
    connect(PlaceBookAct, &QAction::triggered, this, Command([this] { OpenBook(places_.get()); }));
    connect(BackupAct, &QAction::triggered, this, Command([this] { BackupActExecute(); }));
    connect(RestoreAct, &QAction::triggered, this, Command([this] { RestoreActExecute(); }));
    connect(helpAct, &QAction::triggered, this, Command([this] { ShowHelp(); }));
    connect(aboutAct, &QAction::triggered, this, Command([this] { ShowAbout(); }));
}

void TViewContractsForm::BuildMenu()
{
    QMenuBar* bar = menuBar();
    QMenu* app = bar->addMenu(QStringLiteral("Приложение"));
    app->addActions({LockAppAct, ReloginAct, ReconnectAct});
    app->addSeparator();
    app->addAction(ShowSettingsAct);
    app->addSeparator();
    app->addAction(ExitAct);

    QMenu* contracts = bar->addMenu(QStringLiteral("Договоры"));
    contracts->addActions({CreateContractAct, EditContractAct, DeleteContractAct});
    contracts->addSeparator();
    contracts->addActions({AddOpAct, EditOpAct, DeleteOpAct});
    contracts->addSeparator();
    contracts->addActions({AddToSaleAct, EditToSaleAct, DeleteToSaleAct});
    contracts->addSeparator();
    contracts->addActions({AddSaleAct, EditSaleAct});

    QMenu* books = bar->addMenu(QStringLiteral("Справочники"));
    books->addActions({ClientsBookAct, AgentsBookAct, PlaceBookAct});

    QMenu* reports = bar->addMenu(QStringLiteral("Отчеты"));
    reports->addActions({ShowPercReport, ShowDebitorsRep, ShowGenRep, OtherReportsAct});
    reports->addSeparator();
    reports->addActions({PrintTicketAct, PrintReceiptAct, CallsListAct});

    ServiceMenu = bar->addMenu(QStringLiteral("Сервис"));
    ServiceMenu->setObjectName(QStringLiteral("ServiceMenu"));
    ServiceMenu->addActions({BackupAct, RestoreAct});

    QMenu* help = bar->addMenu(QStringLiteral("Помощь"));
    help->addActions({helpAct, aboutAct});

    bar->addAction(Export2ExcelAct);
    for (QMenu* m : {app, contracts, books, reports, ServiceMenu, help})
        m->setToolTipsVisible(false);
}

void TViewContractsForm::BuildToolBar()
{
    SpeedBar = addToolBar(QStringLiteral("Панель инструментов"));
    SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
    SpeedBar->setMovable(false);
    SpeedBar->setFloatable(false);
    auto b = [this](QAction* a, const char* text) { return new TActionButton(a, QString::fromUtf8(text), SpeedBar); };
    SpeedBar->addWidget(ToolSection(QStringLiteral("Договоры"),
                                    {b(CreateContractAct, "Новый\nдоговор"), b(EditContractAct, "Редактировать\nдоговор"),
                                     b(DeleteContractAct, "Удалить\nдоговор")}));
    SpeedBar->addSeparator();
    SpeedBar->addWidget(ToolSection(QStringLiteral("Операции"),
                                    {b(AddOpAct, "Новая\nоперация"), b(EditOpAct, "Редактировать\nоперацию"),
                                     b(DeleteOpAct, "Удалить\nоперацию")}));
    SpeedBar->addSeparator();
    SpeedBar->addWidget(ToolSection(QStringLiteral("Реализация"), {b(AddSaleAct, "Реализация\nзалога")}));
    SpeedBar->addSeparator();
    SpeedBar->addWidget(ToolSection(QStringLiteral("Приложение"),
                                    {b(ReconnectAct, "Подключиться\nк базе"), b(ExitAct, "Выход")}));
}

void TViewContractsForm::BuildGrids(QWidget* left)
{
    ContractsGrid = new TDBGrid;
    ContractsGrid->setObjectName(QStringLiteral("ContractsGrid"));
    ContractsGrid->setWhatsThis(QStringLiteral("help:1")); // help context 1
    OpsGrid = new TDBGrid;
    OpsGrid->setObjectName(QStringLiteral("OpsGrid"));
    SalesGrid = new TDBGrid;
    SalesGrid->setObjectName(QStringLiteral("SalesGrid"));

    OpsNumLabel = BoldLabel();
    OpsNumLabel->setObjectName(QStringLiteral("OpsNumLabel"));
    OpsClientLabel = BoldLabel();
    OpsClientLabel->setObjectName(QStringLiteral("OpsClientLabel"));
    SalesNumLabel = BoldLabel();
    SalesNumLabel->setObjectName(QStringLiteral("SalesNumLabel"));
    SalesClientLabel = BoldLabel();
    SalesClientLabel->setObjectName(QStringLiteral("SalesClientLabel"));

    auto caption = [](const QString& title, QLabel* num, QLabel* client) {
        auto* h = new QHBoxLayout;
        h->setContentsMargins(2, 2, 2, 2);
        // The enclosing layout has no spacing; a caption and its bold value must not run together.
        h->setSpacing(4);
        h->addWidget(new QLabel(title));
        h->addWidget(num);
        h->addSpacing(16);
        h->addWidget(new QLabel(QStringLiteral("Клиент")));
        h->addWidget(client, 1);
        return h;
    };

    auto* ops = new QWidget;
    auto* opsLayout = new QVBoxLayout(ops);
    opsLayout->setContentsMargins(0, 0, 0, 0);
    opsLayout->setSpacing(0);
    opsLayout->addLayout(caption(QStringLiteral("Операции по договору"), OpsNumLabel, OpsClientLabel));
    opsLayout->addWidget(OpsGrid);

    auto* sales = new QWidget;
    auto* salesLayout = new QVBoxLayout(sales);
    salesLayout->setContentsMargins(0, 0, 0, 0);
    salesLayout->setSpacing(0);
    salesLayout->addLayout(caption(QStringLiteral("Реализация договора"), SalesNumLabel, SalesClientLabel));
    salesLayout->addWidget(SalesGrid);

    DetailSplitter = new QSplitter(Qt::Vertical);
    DetailSplitter->setObjectName(QStringLiteral("DetailSplitter"));
    DetailSplitter->addWidget(ops);
    DetailSplitter->addWidget(sales);
    DetailSplitter->setStretchFactor(0, 3);
    DetailSplitter->setStretchFactor(1, 1);

    GridsSplitter = new QSplitter(Qt::Vertical);
    GridsSplitter->setObjectName(QStringLiteral("GridsSplitter"));
    GridsSplitter->addWidget(ContractsGrid);
    GridsSplitter->addWidget(DetailSplitter);
    GridsSplitter->setStretchFactor(0, 3);
    GridsSplitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GridsSplitter);

    auto popup = [this](const QString& name) {
        auto* m = new QMenu(this);
        m->setObjectName(name);
        QAction* fix = m->addAction(QStringLiteral("Фиксировать"));
        QAction* free = m->addAction(QStringLiteral("Освободить"));
        connect(fix, &QAction::triggered, this, [this] {
            if (menuGrid_)
                menuGrid_->FixColumn(menuColumn_);
        });
        connect(free, &QAction::triggered, this, [this] {
            if (menuGrid_)
                menuGrid_->FreeColumn(menuColumn_);
        });
        return m;
    };
    ContPopup = popup(QStringLiteral("ContPopup"));
    OpsPopup = popup(QStringLiteral("OpsPopup"));
}

QWidget* TViewContractsForm::BuildFilterPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("FilterPanel"));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 0, 2, 0);

    FilterBox = new QGroupBox(QStringLiteral("Фильтр"));
    auto* f = new QVBoxLayout(FilterBox);
    f->setSpacing(2);
    FilterCheck = new QCheckBox(QStringLiteral("Включить фильтр"));
    FilterCheck->setObjectName(QStringLiteral("FilterCheck"));
    FilterCheck->setChecked(true);
    f->addWidget(FilterCheck);

    auto field = [f](QLabel*& label, const QString& caption, QWidget* edit) {
        label = new QLabel(caption);
        label->setBuddy(edit);
        f->addWidget(label);
        f->addWidget(edit);
    };
    NumFilterEdit = new QLineEdit;
    NumFilterEdit->setObjectName(QStringLiteral("NumFilterEdit"));
    field(NumLabel, QStringLiteral("Номер договора"), NumFilterEdit);
    FIOFilterEdit = new QLineEdit;
    FIOFilterEdit->setObjectName(QStringLiteral("FIOFilterEdit"));
    field(FIOLabel, QStringLiteral("Фамилия клиента"), FIOFilterEdit);
    DateFilterEdit = new TDateEdit;
    DateFilterEdit->setObjectName(QStringLiteral("DateFilterEdit"));
    field(DateLabel, QStringLiteral("Дата договора"), DateFilterEdit);
    AgentFilterEdit = new QLineEdit;
    AgentFilterEdit->setObjectName(QStringLiteral("AgentFilterEdit"));
    field(AgentLabel, QStringLiteral("Фамилия агента"), AgentFilterEdit);

    ContFilterGroup = new QGroupBox(QStringLiteral("Состояние договоров"));
    ContFilterGroup->setObjectName(QStringLiteral("ContFilterGroup"));
    ContFilterButtons = new QButtonGroup(this);
    auto* cg = new QVBoxLayout(ContFilterGroup);
    cg->setSpacing(0);
    int id = 0;
    for (const char* item : {"Все", "Открытые", "Закрытые", "Реализованные", "Должники"}) {
        auto* r = new QRadioButton(QString::fromUtf8(item));
        ContFilterButtons->addButton(r, id++);
        cg->addWidget(r);
    }
    f->addWidget(ContFilterGroup);

    OffFilterGroup = new QGroupBox(QStringLiteral("Тип договоров"));
    OffFilterGroup->setObjectName(QStringLiteral("OffFilterGroup"));
    OffFilterButtons = new QButtonGroup(this);
    auto* og = new QHBoxLayout(OffFilterGroup);
    id = 0;
    for (const char* item : {"О", "Н", "Все"}) {
        auto* r = new QRadioButton(QString::fromUtf8(item));
        OffFilterButtons->addButton(r, id++);
        og->addWidget(r);
    }
    OffFilterButtons->button(2)->setChecked(true);
    f->addWidget(OffFilterGroup);

    v->addWidget(FilterBox);
    InfoFramePlace = new QWidget;
    InfoFramePlace->setObjectName(QStringLiteral("InfoFramePlace"));
    auto* infoLayout = new QVBoxLayout(InfoFramePlace);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(InfoFramePlace, 1);

    const int width = std::max(152, FilterBox->sizeHint().width());
    panel->setMinimumWidth(width);

    connect(NumFilterEdit, &QLineEdit::textChanged, this, Command([this] { FilterChange(false); }));
    connect(FIOFilterEdit, &QLineEdit::textChanged, this, Command([this] { FilterChange(false); }));
    connect(DateFilterEdit, &TDateEdit::Changed, this, Command([this] { FilterChange(false); }));
    connect(AgentFilterEdit, &QLineEdit::textChanged, this, Command([this] { FilterChange(false); }));
    connect(ContFilterButtons, &QButtonGroup::idClicked, this, Command([this] { FilterChange(true); }));
    connect(OffFilterButtons, &QButtonGroup::idClicked, this, Command([this] { OffFilterGroupClick(); }));
    connect(FilterCheck, &QCheckBox::clicked, this, Command([this] { FilterCheckClick(); }));
    return panel;
}

void TViewContractsForm::ConnectGrids()
{
    connect(ContractsGrid, &TDBGrid::RowActivated, EditContractAct, &QAction::trigger);
    connect(OpsGrid, &TDBGrid::RowActivated, EditOpAct, &QAction::trigger);
    connect(SalesGrid, &TDBGrid::RowActivated, EditSaleAct, &QAction::trigger);
    connect(OpsGrid, &TDBGrid::TextTyped, this, [this](const QString& text) {
        if (text == QStringLiteral("."))
            DeleteOpAct->trigger();
    });
    connect(ContractsGrid, &TDBGrid::TitleMenuRequested, this,
            [this](int visual, const QPoint& pos) { ShowColumnMenu(ContractsGrid, ContPopup, visual, pos); });
    connect(OpsGrid, &TDBGrid::TitleMenuRequested, this,
            [this](int visual, const QPoint& pos) { ShowColumnMenu(OpsGrid, OpsPopup, visual, pos); });
    // The sale grid shows one row at most; its title row offers the same menu.
    connect(SalesGrid, &TDBGrid::TitleMenuRequested, this,
            [this](int visual, const QPoint& pos) { ShowColumnMenu(SalesGrid, OpsPopup, visual, pos); });
}

void TViewContractsForm::ShowColumnMenu(TDBGrid* grid, QMenu* menu, int visual, const QPoint& pos)
{
    menuGrid_ = grid;
    menuColumn_ = visual;
    menu->popup(pos);
}

// ---------------------------------------------------------------------------------------------
// Login, lock, shell commands

const QString& TViewContractsForm::LoggedUser() const
{
    return data_.LoggedUser();
}

bool TViewContractsForm::IsMasterUser() const
{
    if (TFirebirdDialect::ServerUserName(LoggedUser()) == TFirebirdDialect::kAdminLogin)
        return true;
    TAgentInfo agent;
    TAgents::LoadByLogin(data_.ZalogarDb, LoggedUser(), agent);
    return agent.Value(QStringLiteral("GROUP_ID")).toInt() == 1;
}

bool TViewContractsForm::Login(bool atStart)
{
    data_.BeforeLogin();
    TLoginDialog dialog(data_, atStart ? nullptr : this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setWindowTitle(QStringLiteral("%1 (%2)").arg(ApplicationTitle(), LoggedUser()));
    if (atStart) {
        AfterLogin();
    } else {
        try {
            AfterLogin();
        } catch (...) {
            ShowCurrentException();
        }
    }
    return true;
}

void TViewContractsForm::AfterLogin()
{
    const bool master = IsMasterUser();
    for (QAction* a : actions_) {
        if (Tag(a) != 1)
            continue;
        a->setVisible(master);
        a->setEnabled(master && !a->property("unavailable").toBool());
    }
    if (ServiceMenu)
        ServiceMenu->menuAction()->setVisible(master);
    for (QAction* a : {BackupAct, RestoreAct}) {
        a->setVisible(master);
        a->setEnabled(master);
    }
    if (master) {
        try {
            StartAutoBackup();
        } catch (const Exception& e) {
            statusBar()->showMessage(QStringLiteral("Автоматическая резервная копия не сделана: ") + e.Message());
        }
    }
}

void TViewContractsForm::Terminate()
{
    terminated_ = true;
    if (terminate_) {
        terminate_();
        return;
    }
    hide();
    QCoreApplication::exit(1);
}

void TViewContractsForm::Reconnect()
{
    data_.ZalogarDb.Disconnect();
    if (versionConfig_)
        SwitchVersion();
    data_.ZalogarDb.Connect();
    connectionLost_ = false;
    if (!versionConfig_)
        return;
    if (FilterCheck->isChecked())
        BuildFilter();
    BindGrids(debtorsMode_ ? versionConfig_->Debitors() : ContractList());
}

bool TViewContractsForm::OnConnectionLost(const QString& text)
{
    connectionLost_ = true;
    ClearDetails();
    // One action may run into the loss several times (the panel, each detail list): it is told
    // once, and the next action is told again.
    if (lossTold_)
        return true;
    lossTold_ = true;
    const bool reconnect = boxes_->ConnectionLost && boxes_->ConnectionLost(this, text);
    QTimer::singleShot(0, this, [this] { lossTold_ = false; });
    if (reconnect)
        QTimer::singleShot(0, this, Command([this] { Reconnect(); }));
    return true;
}

void TViewContractsForm::ClearDetails()
{
    if (versionConfig_) {
        if (TOperations* ops = versionConfig_->Operations(); ops && ops->DataSet())
            ops->DataSet()->Close();
        if (TSales* sales = versionConfig_->Sales(); sales && sales->DataSet())
            sales->DataSet()->Close();
    }
    UpdateContractLabels();
    if (infoFrame_)
        infoFrame_->Clear();
}

void TViewContractsForm::Relogin()
{
    // The next user is not the master who typed it.
    if (agents_)
        agents_->ForgetAdminPassword();
    data_.ZalogarDb.Disconnect();
    bool accepted = false;
    try {
        accepted = Login(false);
    } catch (...) {
        // The settings could not be read: shown, and the connection stays closed.
        ShowCurrentException();
        return;
    }
    if (!accepted) {
        Terminate();
        return;
    }
    Reconnect();
}

void TViewContractsForm::Lock()
{
    // Whoever unlocks may not be the master who typed it.
    if (agents_)
        agents_->ForgetAdminPassword();
    lock_->Lock();
}

bool TViewContractsForm::VersionFlag() const
{
    return data_.VersionFlag();
}

void TViewContractsForm::SetVersionFlag(bool second)
{
    data_.SetVersionFlag(second);
}

void TViewContractsForm::ShowSettings()
{
    TSettingsForm form(data_, [this](bool second) {
        SetVersionFlag(second);
        Relogin();
    }, this);
    if (LoginAccepted() && data_.ZalogarDb.Connected()) {
        try {
            form.ShowDetails(&data_.ZalogarDb, IsMasterUser());
        } catch (...) {
            ShowCurrentException();
        }
    }
    form.exec();
}

bool TViewContractsForm::BackupCredentials(TAdminCredentials& admin)
{
    TDatabase& db = data_.ZalogarDb;
    admin = TAdminCredentials{};
    if (db.IsLocal())
        return true;
    if (TFirebirdDialect::ServerUserName(LoggedUser()) == TFirebirdDialect::kAdminLogin) {
        admin.password = db.ParamValue(QStringLiteral("password"));
        return true;
    }
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("BackupPasswordDialog"));
    ask.setWindowTitle(QStringLiteral("Пароль администратора сервера"));
    ask.setLabelText(QStringLiteral("Копию базы на сервере делает и восстанавливает только её владелец или SYSDBA.\n"
                                    "Пароль SYSDBA (не сохраняется):"));
    ask.setTextEchoMode(QLineEdit::Password);
    if (ShowModal(ask) != QDialog::Accepted || ask.textValue().isEmpty())
        return false;
    admin.password = ask.textValue();
    return true;
}

void TViewContractsForm::BackupActExecute()
{
    const QString ini = data_.SettingsPath().isEmpty() ? data_.FindSettingsPath() : data_.SettingsPath();
    const TBackupSettings settings = TBackupSettings::Read(TIniFile(ini));
    const QString folder = settings.FolderFor(ini);
    if (!QDir().mkpath(folder))
        throw EExplained(QStringLiteral("Не удалось создать папку для копий \"%1\"").arg(folder));
    TAdminCredentials admin;
    if (!BackupCredentials(admin))
        return;
    const QString file = TBackup::NewCopyPath(folder, QDateTime::currentDateTime());
    const QString where = data_.ZalogarDb.IsLocal()
                              ? QStringLiteral("База %1\nКопия: %2").arg(data_.ZalogarDb.DatabaseName(), QDir::toNativeSeparators(file))
                              : QStringLiteral("База на сервере %1 копируется по сети; копия сохраняется на этом компьютере:\n%2")
                                    .arg(data_.ZalogarDb.DatabaseName(), QDir::toNativeSeparators(file));
    TBackupJob job;
    job.StartBackup(data_.ZalogarDb.DatabaseName(), file, admin);
    TBackupProgressForm form(job, QStringLiteral("Резервная копия"), where, this);
    if (ShowModal(form) != QDialog::Accepted || job.Running()) {
        job.Cancel();
        if (!job.Error().isEmpty() && !job.Error().endsWith(QStringLiteral("отменено")))
            throw EExplained(job.Error(), job.ErrorDetails());
        return;
    }
    const QStringList removed = TBackup::Rotate(folder, settings.Keep);
    QString text = QStringLiteral("Резервная копия сохранена:\n%1 (%2)").arg(QDir::toNativeSeparators(file), SizeText(QFileInfo(file).size()));
    if (!removed.isEmpty())
        text += QStringLiteral("\n\nСтарых копий удалено: %1 (хранится %2).").arg(removed.size()).arg(settings.Keep);
    statusBar()->showMessage(QStringLiteral("Резервная копия сохранена: %1").arg(QDir::toNativeSeparators(file)), 10000);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Резервная копия"), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("BackupDoneBox"));
    ShowModal(box);
}

void TViewContractsForm::RestoreActExecute()
{
    const QString ini = data_.SettingsPath().isEmpty() ? data_.FindSettingsPath() : data_.SettingsPath();
    const TBackupSettings settings = TBackupSettings::Read(TIniFile(ini));
    const QString folder = settings.FolderFor(ini);
    const QString current = data_.ZalogarDb.DatabaseName();
    TRestoreForm list(folder, current, this);
    if (ShowModal(list) != QDialog::Accepted || list.SelectedCopy().isEmpty())
        return;
    const QString copy = list.SelectedCopy();
    const QString target = TBackup::RestoreTargetBeside(current, copy, QDateTime::currentDateTime());
    TAdminCredentials admin;
    if (!BackupCredentials(admin))
        return;
    TBackupJob job;
    job.StartRestore(copy, target, admin);
    TBackupProgressForm form(job, QStringLiteral("Восстановление из копии"),
                             QStringLiteral("Копия %1\nвосстанавливается в новую базу %2").arg(QDir::toNativeSeparators(copy), target), this);
    if (ShowModal(form) != QDialog::Accepted || job.Running()) {
        job.Cancel();
        if (!job.Error().isEmpty() && !job.Error().endsWith(QStringLiteral("отменено")))
            throw EExplained(job.Error(), job.ErrorDetails());
        return;
    }
    TDbSnapshot check;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct TRestoreCursor
        {
            ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restoreCursor;
        check = TBackup::Check(target, admin, TClock::Today());
    }
    qint64 rows = 0;
    for (const auto& [table, n] : check.rows)
        rows += n;
    const QString text = QStringLiteral("База восстановлена и проверена: %1\n"
                                        "таблиц %2, строк %3, договоров %4 и %5 со штрафом, долги на сегодня посчитаны.\n\n"
                                        "Переключить программу на восстановленную базу?\n"
                                        "Текущая база %6 остаётся на месте.")
                             .arg(target)
                             .arg(check.rows.size())
                             .arg(rows)
                             .arg(check.contracts)
                             .arg(check.penaltyContracts)
                             .arg(current);
    if (!boxes_->YesNo(this, text))
        return;
    TIniFile file(ini);
    TDbSettings s = TDbSettings::Read(file);
    if (s.SecondVariant())
        s.Path2 = target;
    else
        s.Path1 = target;
    s.Write(file);
    Relogin();
}

void TViewContractsForm::StartAutoBackup()
{
    // Once a day, at the first master login, into the folder chosen in the settings; a copy of
    // a server database needs its administrator's password, which is not kept.
    if (autoBackup_ && autoBackup_->Running())
        return;
    TDatabase& db = data_.ZalogarDb;
    if (!db.IsLocal())
        return;
    const QString ini = data_.SettingsPath().isEmpty() ? data_.FindSettingsPath() : data_.SettingsPath();
    TIniFile file(ini);
    TBackupSettings settings = TBackupSettings::Read(file);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    if (!settings.AutoEnabled() || settings.LastAuto == today)
        return;
    const QString folder = settings.FolderFor(ini);
    if (!TBackup::CopyDue(folder, QDateTime::currentDateTime()))
        return;
    settings.LastAuto = today;
    settings.Write(file);
    if (!QDir().mkpath(folder)) {
        boxes_->Warning(this, QStringLiteral("Автоматическая резервная копия не сделана: не удалось создать папку \"%1\"").arg(folder));
        return;
    }
    const QString path = TBackup::NewCopyPath(folder, QDateTime::currentDateTime());
    autoBackup_ = std::make_unique<TBackupJob>();
    connect(autoBackup_.get(), &TBackupJob::Finished, this, [this, folder, path, keep = settings.Keep](bool ok) {
        if (ok) {
            TBackup::Rotate(folder, keep);
            statusBar()->showMessage(QStringLiteral("Резервная копия сохранена: %1").arg(QDir::toNativeSeparators(path)), 15000);
        } else if (!closing_) {
            boxes_->Warning(this, QStringLiteral("Автоматическая резервная копия не сделана: %1").arg(autoBackup_->Error()));
        }
    });
    autoBackup_->StartBackup(db.DatabaseName(), path, {});
    statusBar()->showMessage(QStringLiteral("Резервная копия базы делается в фоне…"));
}

void TViewContractsForm::ShowHelp()
{
    if (!help_) {
        help_ = new THelpForm(this);
        help_->setAttribute(Qt::WA_DeleteOnClose);
    }
    help_->ShowContents();
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TViewContractsForm::ShowAbout()
{
    TAboutForm about(TAboutContact::Read(data_.FindSettingsPath()), this);
    about.exec();
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TViewContractsForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_ || !loginAccepted_)
        return;
    shown_ = true;
    try {
        FormShow();
    } catch (...) {
        ShowCurrentException();
    }
}

void TViewContractsForm::FormShow()
{
    versionConfig_ = std::make_unique<TVersionConfig>(&data_.ZalogarDb);
    SwitchVersion();
    clients_ = std::make_unique<TClients>(&data_.ZalogarDb);
    agents_ = std::make_unique<TAgents>(&data_.ZalogarDb);
    agents_->SetAdminPasswordSource([this] {
        return QInputDialog::getText(
            QApplication::activeWindow() ? QApplication::activeWindow() : this, QStringLiteral("Агенты"),
            QStringLiteral("Агенты — это пользователи сервера базы данных.\n"
                           "Пароль администратора сервера (SYSDBA):"),
            QLineEdit::Password);
    });
    places_ = std::make_unique<TPlaces>(&data_.ZalogarDb);
    UpdateEditContext();
    debtorsMode_ = false;
    // "Открытые" is selected before the list first opens, so it opens once, already filtered:
    // the same rows as opening it whole and then running the filter-change handler.
    ContFilterButtons->button(1)->setChecked(true);
    BuildFilter();
    BindGrids(versionConfig_->Contracts());
}

void TViewContractsForm::closeEvent(QCloseEvent* event)
{
    // However the window is closed (the command, the frame, the desktop's key), the program
    // ends: book windows left open apply their changes and close with it, and the lists are
    // not opened again behind them.
    closing_ = true;
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isWindow() && w->isVisible())
            w->close();
    SaveLayout();
    if (versionConfig_) {
        try {
            if (versionConfig_->Operations())
                versionConfig_->Operations()->DataSet()->SetAfterOpen({});
            versionConfig_->Contracts()->Close();
            versionConfig_->Operations()->Close();
            versionConfig_->Debitors()->Close();
        } catch (...) {
            ShowCurrentException();
        }
    }
    QMainWindow::closeEvent(event);
}

void TViewContractsForm::SaveLayout()
{
    QSettings s;
    s.setValue(QStringLiteral("MainWindow/geometry"), saveGeometry());
    s.setValue(QStringLiteral("MainWindow/state"), saveState());
    s.setValue(QStringLiteral("MainWindow/MainSplitter"), MainSplitter->saveState());
    s.setValue(QStringLiteral("MainWindow/GridsSplitter"), GridsSplitter->saveState());
    s.setValue(QStringLiteral("MainWindow/DetailSplitter"), DetailSplitter->saveState());
}

void TViewContractsForm::RestoreLayout()
{
    QSettings s;
    restoreGeometry(s.value(QStringLiteral("MainWindow/geometry")).toByteArray());
    restoreState(s.value(QStringLiteral("MainWindow/state")).toByteArray());
    if (!MainSplitter->restoreState(s.value(QStringLiteral("MainWindow/MainSplitter")).toByteArray()))
        MainSplitter->setSizes({width() - 190, 190});
    GridsSplitter->restoreState(s.value(QStringLiteral("MainWindow/GridsSplitter")).toByteArray());
    DetailSplitter->restoreState(s.value(QStringLiteral("MainWindow/DetailSplitter")).toByteArray());
}

// ---------------------------------------------------------------------------------------------
// Lists, filter, books

TContracts* TViewContractsForm::ContractList() const
{
    return versionConfig_ ? versionConfig_->Contracts() : nullptr;
}

TDataSet* TViewContractsForm::ContractsDS() const
{
    return ContractsGrid->DataSet();
}

int TViewContractsForm::CurrentContractId() const
{
    TDataSet* ds = ContractsDS();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return 0;
    return ds->Value(QStringLiteral("CONTRACT_ID")).toInt();
}

int TViewContractsForm::CurrentOpId() const
{
    TDataSet* ds = OpsGrid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return 0;
    return ds->Value(QStringLiteral("OP_ID")).toInt();
}

void TViewContractsForm::UnbindGrids()
{
    disconnect(rowChanged_);
    disconnect(rowsReset_);
    const TColumns none;
    ContractsGrid->Bind(nullptr, none);
    OpsGrid->Bind(nullptr, none);
    SalesGrid->Bind(nullptr, none);
    masterList_ = nullptr;
}

void TViewContractsForm::BindGrids(TContracts* masterList)
{
    UnbindGrids();
    masterList_ = masterList;
    TOperations* ops = versionConfig_->Operations();
    TSales* sales = versionConfig_->Sales();

    ContractsGrid->Bind(masterList->DataSet(), masterList->Columns());
    ContractsGrid->SetTitleClick([masterList](const TColumn& c) { masterList->SetOrder(c); });
    ops->SetMasterList(masterList);
    OpsGrid->Bind(ops->DataSet(), ops->Columns());
    OpsGrid->SetTitleClick([ops](const TColumn& c) { ops->SetOrder(c); });
    SalesGrid->Bind(sales->DataSet(), sales->Columns());
    SalesGrid->SetTitleClick([sales](const TColumn& c) { sales->SetOrder(c); });
    sales->DataSet()->SetMaster(masterList->DataSet());

    rowChanged_ = connect(masterList->DataSet(), &TDataSet::CurrentChanged, this,
                          Command([this] { ContractRowChanged(); }));
    // Every reset of a list that stays open is followed at once by CurrentChanged, which computes
    // the debt; a reset alone (a failed open) leaves no row, so it only clears the contract shown.
    rowsReset_ = connect(masterList->DataSet(), &TDataSet::Reset, this, Command([this] { ContractRowShown(); }));

    masterList->Open();
    ops->Open();
    sales->Open();
    ContractRowChanged();
}

void TViewContractsForm::ContractRowChanged()
{
    UpdateContractLabels();
    if (connectionLost_) {
        // Nothing can be read until the connection is made again: no figures rather than old ones.
        if (infoFrame_)
            infoFrame_->Clear();
        return;
    }
    RefreshDebt();
}

void TViewContractsForm::ContractRowShown()
{
    UpdateContractLabels();
    if (!infoFrame_)
        return;
    TDataSet* ds = ContractsDS();
    if (ds && ds->Active())
        infoFrame_->ShowContractRow();
    else
        infoFrame_->Clear(); // no row is named: no figures either
}

void TViewContractsForm::UpdateContractLabels()
{
    TDataSet* ds = ContractsDS();
    const bool row = !connectionLost_ && ds && ds->Active() && !ds->IsEmpty();
    const QString num = row ? ds->Text(QStringLiteral("CONTRACT_NUM")) : QString();
    const QString client = row ? ds->Text(QStringLiteral("CLIENT_NAME")) : QString();
    OpsNumLabel->setText(num);
    SalesNumLabel->setText(num);
    OpsClientLabel->setText(client);
    SalesClientLabel->setText(client);
}

void TViewContractsForm::RefreshDebt()
{
    if (infoFrame_ && connectionLost_) {
        infoFrame_->Clear();
        return;
    }
    if (infoFrame_) {
        infoFrame_->ShowContractRow();
        infoFrame_->RefreshDebt();
    }
}

void TViewContractsForm::BuildFilter()
{
    TContracts* c = ContractList();
    c->ClearFilter();
    const QString num = NumFilterEdit->text().trimmed();
    if (!num.isEmpty())
        c->FilterByNumber(num);
    if (!FIOFilterEdit->text().isEmpty())
        c->FilterByClient(FIOFilterEdit->text());
    if (!AgentFilterEdit->text().isEmpty())
        c->FilterByAgent(AgentFilterEdit->text());
    // A date counts once it is whole and valid; the empty mask (or a date half typed) adds nothing.
    if (!DateFilterEdit->IsEmpty() && DateFilterEdit->Date().isValid())
        c->FilterByDate(DateFilterEdit->Date());
    const int state = ContFilterButtons->checkedId();
    if (state >= 1 && state <= 3)
        c->FilterByState(state - 1);
    const int off = OffFilterButtons->checkedId();
    if (off == 0 || off == 1)
        c->FilterByOffFlag(off);
}

void TViewContractsForm::ApplyFilter()
{
    if (!ContractList())
        return;
    BuildFilter();
    ContractList()->Refresh();
}

void TViewContractsForm::FilterChange(bool fromStateGroup)
{
    if (!versionConfig_)
        return;
    const bool debtors = ContFilterButtons->checkedId() == 4;
    if (fromStateGroup && debtors) {
        // The debtor list takes no filter, and the hidden contract list is read again, with the
        // filter of the moment, only on the way back.
        if (!debtorsMode_) {
            debtorsMode_ = true;
            BindGrids(versionConfig_->Debitors()); // opens the debtor list
        }
        return;
    }
    if (fromStateGroup && ContractsDS() != ContractList()->DataSet()) {
        BuildFilter();
        BindGrids(ContractList()); // opens the contract list with the filter
        if (debtorsMode_) {
            debtorsMode_ = false;
            versionConfig_->Debitors()->Close();
        }
        return;
    }
    if (fromStateGroup && debtorsMode_) {
        debtorsMode_ = false;
        versionConfig_->Debitors()->Close();
    }
    ApplyFilter();
}

void TViewContractsForm::OffFilterGroupClick()
{
    ApplyFilter();
}

void TViewContractsForm::FilterCheckClick()
{
    const bool on = FilterCheck->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{FIOFilterEdit, DateFilterEdit, AgentFilterEdit, ContFilterGroup,
                                                      FIOLabel, DateLabel, AgentLabel})
        w->setEnabled(on);
    if (!ContractList())
        return;
    if (on) {
        ApplyFilter();
    } else {
        ContractList()->ClearFilter();
        ContractList()->Refresh();
    }
}

TBookForm* TViewContractsForm::OpenBook(TDataSetWrapper* book)
{
    if (!book)
        return nullptr;
    for (TBookForm* open : findChildren<TBookForm*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (open->Wrapper() == book) {
            open->SetMode(true);
            open->show();
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* form = new TBookForm(this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->SetMessageBoxes(*boxes_);
    try {
        form->SetMode(true);
        form->SetWrapper(book);
        connect(form, &QObject::destroyed, this, Command([this] { ReopenLists(); }));
        form->show();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}

void TViewContractsForm::ReopenLists()
{
    if (closing_ || !versionConfig_)
        return;
    TDataSet* ds = ContractsDS();
    if (ds && ds->Active())
        return;
    BindGrids(debtorsMode_ ? versionConfig_->Debitors() : ContractList());
}

void TViewContractsForm::SwitchVersion()
{
    // The grids show datasets of the lists about to be replaced.
    UnbindGrids();
    versionConfig_->SelectVersion(VersionFlag());
    RecreateInfoFrame();
}

void TViewContractsForm::RecreateInfoFrame()
{
    delete infoFrame_;
    infoFrame_ = versionConfig_->CreateInfoFrame(InfoFramePlace);
    infoFrame_->SetSources([this] { return ContractList(); }, [this] { return ContractsDS(); });
    infoFrame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    InfoFramePlace->layout()->addWidget(infoFrame_);
}

// ---------------------------------------------------------------------------------------------
// Editing commands and reports

void TViewContractsForm::UpdateEditContext()
{
    if (!versionConfig_)
        return;
    TEditContext edit;
    edit.Clients = clients_.get();
    edit.Agents = agents_.get();
    edit.LoggedUser = [this] { return LoggedUser(); };
    edit.IsMasterUser = [this] { return IsMasterUser(); };
    edit.Boxes = *boxes_;
    edit.PrintTicket = [this](QWidget* parent, int id) {
        if (versionConfig_)
            report::ShowTicketPreview(parent, *versionConfig_->Contracts(), id);
    };
    edit.PrintReceipt = [this](QWidget* parent, int id, int opId) {
        if (versionConfig_)
            report::ShowReceiptPreview(parent, *versionConfig_->Contracts(), id, opId);
    };
    // The lists and record factories are left to the holder, so they follow the variant.
    versionConfig_->SetEditContext(edit);
    TVersionConfig* config = versionConfig_.get();
    TCommandContext c = VersionCommandContext(
        config->EditContext(), [config] { return config; },
        [this]() -> TDataSetWrapper* { return masterList_; }, [this] { RefreshDebt(); });
    c.ShowModal = [this](QDialog& dialog) { return ShowModal(dialog); };
    if (commands_)
        commands_->SetContext(std::move(c));
    else
        commands_ = std::make_unique<TContractCommands>(this, std::move(c));
}

void TViewContractsForm::SetShowModal(ModalShower show)
{
    showModal_ = std::move(show);
}

void TViewContractsForm::SetMessageBoxes(const TMessageBoxes& boxes)
{
    *boxes_ = boxes;
    UpdateEditContext();
}

void TViewContractsForm::SetExportFiles(FileChooser choose, FileOpener open)
{
    chooseFile_ = std::move(choose);
    openFile_ = std::move(open);
}

int TViewContractsForm::ShowModal(QDialog& dialog)
{
    return showModal_ ? showModal_(dialog) : dialog.exec();
}

void TViewContractsForm::CreateContractActExecute()
{
    if (commands_)
        commands_->NewContract();
}

void TViewContractsForm::EditContractActExecute()
{
    if (commands_)
        commands_->EditContract();
}

void TViewContractsForm::DeleteContractActExecute()
{
    if (commands_)
        commands_->DeleteContract();
}

void TViewContractsForm::AddOpActExecute()
{
    if (commands_)
        commands_->NewOperation();
}

void TViewContractsForm::EditOpActExecute()
{
    if (commands_)
        commands_->EditOperation();
}

void TViewContractsForm::DeleteOpActExecute()
{
    if (commands_)
        commands_->DeleteOperation();
}

void TViewContractsForm::AddToSaleActExecute()
{
    if (commands_)
        commands_->ToSale();
}

void TViewContractsForm::EditToSaleActExecute()
{
    if (commands_)
        commands_->EditToSale();
}

void TViewContractsForm::DeleteToSaleActExecute()
{
    if (commands_)
        commands_->DeleteToSale();
}

void TViewContractsForm::AddSaleActExecute()
{
    if (commands_)
        commands_->Sale();
}

void TViewContractsForm::EditSaleActExecute()
{
    if (commands_)
        commands_->EditSale();
}

void TViewContractsForm::ShowPercReportExecute()
{
    if (!versionConfig_)
        return;
    TVersionConfig* config = versionConfig_.get();
    // The window is destroyed however it ends, also when preparing or showing it fails.
    std::unique_ptr<report::TRepAncestorForm> form(config->CreateOpsReport(this));
    form->SetSources(
        config->Contracts(), [config] { return config->NewContracts(); },
        [config](QWidget* parent, TContracts& list) {
            const QVariantMap row = config->EditContext().Choose(parent, list, true);
            return row.contains(QStringLiteral("CONTRACT_ID")) ? row.value(QStringLiteral("CONTRACT_ID")).toInt() : -1;
        });
    form->SetContract(CurrentContractId());
    ShowModal(*form);
}

void TViewContractsForm::OtherReportsActExecute()
{
    if (!versionConfig_)
        return;
    std::unique_ptr<report::TRepAncestorForm> form(versionConfig_->CreateReports(this));
    ShowModal(*form);
}

void TViewContractsForm::ShowGenRepExecute()
{
    if (!versionConfig_)
        return;
    TVersionConfig* config = versionConfig_.get();
    std::unique_ptr<report::TRepAncestorForm> form(config->CreateGenReport(this));
    form->SetSources(config->Contracts());
    ShowModal(*form);
}

void TViewContractsForm::ShowDebitorsRepExecute()
{
    report::TToSaleReportForm form(this, &data_.ZalogarDb);
    ShowModal(form);
}

void TViewContractsForm::Export2ExcelActExecute()
{
    TExportShell shell = TExportShell::Standard();
    shell.ShowModal = [this](QDialog& dialog) { return ShowModal(dialog); };
    shell.Boxes = *boxes_;
    if (chooseFile_)
        shell.ChooseFile = chooseFile_;
    if (openFile_)
        shell.OpenFile = openFile_;
    Export2Excel(ContractsGrid, shell);
}

void TViewContractsForm::PrintTicketActExecute()
{
    const int id = CurrentContractId();
    if (!versionConfig_ || id <= 0)
        return;
    report::ShowTicketPreview(this, *versionConfig_->Contracts(), id);
}

void TViewContractsForm::PrintReceiptActExecute()
{
    const int id = CurrentContractId();
    const int opId = CurrentOpId();
    if (!versionConfig_ || id <= 0 || opId <= 0)
        return;
    report::ShowReceiptPreview(this, *versionConfig_->Contracts(), id, opId);
}

void TViewContractsForm::CallsListActExecute()
{
    if (!versionConfig_)
        return;
    // A list of its own, so the grid's debtor list keeps its state.
    std::unique_ptr<TDebitors> debtors = versionConfig_->Version()->NewDebitors();
    report::ShowCallsPreview(this, *debtors);
}

} // namespace zalogar::ui
