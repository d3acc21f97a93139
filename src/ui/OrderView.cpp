/*
 * Runs the main window from login to closing. The constructor builds the widgets, restores the
 * layout and logs in; the first show event then creates the data lists, sets the filter and binds
 * the grids. Changing the user or losing the connection leads back through Reconnect, which
 * reopens the same lists on a fresh connection. Flags such as closing_, connectionLost_ and
 * lossTold_ tie these paths together. The lists all use the database of data_, and the destructor
 * releases them in a fixed order.
 */
#include "ui/OrderView.h"

#include "backup/Backup.h"
#include "data/Books.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "domain/Contracts.h"
#include "domain/Debitors.h"
#include "domain/Operations.h"
#include "reports/ReportErrors.h"
#include "shell/MainData.h"
#include "ui/Version.h"
#include "ui/AboutForm.h"
#include "ui/AppLock.h"
#include "ui/BookForm.h"
#include "ui/ContractCommands.h"
#include "ui/ContractInfoFrame.h"
#include "ui/DBGrid.h"
#include "ui/ErrorDisplay.h"
#include "ui/FilterPanel.h"
#include "ui/HelpForm.h"
#include "ui/LoginDialog.h"
#include "ui/SettingsForm.h"
#include "ui/dialogs/DialogBoxes.h"
#include "ui/widgets/Named.h"

#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zalogar::ui {

namespace {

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

// The order matters: the grids and the filter must exist before their signals are connected and
// before RestoreLayout sizes them. The login may be refused, so a caller has to look at
// loginAccepted_ afterwards.
TViewContractsForm::TViewContractsForm(TMainDataMod& data, QWidget* parent) : QMainWindow(parent), data_(data)
{
    setObjectName(QStringLiteral("ViewContractsForm"));
    setWindowTitle(QStringLiteral("Залогар2"));
    resize(746, 607);
    boxes_ = std::make_unique<TMessageBoxes>(TMessageBoxes::Standard());
    // A report window's failure is shown like any other command's.
    previousReportSink_ = report::SetReportErrorSink([](const QString& text) { ShowErrorText(text); });
    // Both handlers are global to the program and this one captures the window, so the former ones
    // are kept and put back in the destructor.
    previousLostHandler_ = SetConnectionLostHandler([this](const QString& text) { return OnConnectionLost(text); });

    BuildActions();
    BuildMenu();
    BuildToolBar();

    MainSplitter = Named(new QSplitter(Qt::Horizontal), "MainSplitter");
    auto* left = new QWidget;
    BuildGrids(left);
    BuildColumnMenus();
    MainSplitter->addWidget(left);
    Filter = new TFilterPanel;
    MainSplitter->addWidget(Filter);
    MainSplitter->setStretchFactor(0, 1);
    MainSplitter->setStretchFactor(1, 0);
    MainSplitter->setCollapsible(0, false);
    setCentralWidget(MainSplitter);
    statusBar();

    ConnectGrids();
    connect(Filter, &TFilterPanel::FieldChanged, this, Command([this] { FilterChange(false); }));
    connect(Filter, &TFilterPanel::StateClicked, this, Command([this] { FilterChange(true); }));
    connect(Filter, &TFilterPanel::TypeClicked, this, Command([this] { OffFilterGroupClick(); }));
    connect(Filter, &TFilterPanel::Switched, this, Command([this] { FilterCheckClick(); }));
    // The lock gets functions, not values, because a new login changes both the name and the
    // password during the window's life.
    lock_ = new TAppLock(
        this, [this] { return LoggedUser(); },
        [this] { return data_.ZalogarDb.ParamValue(QStringLiteral("password")); });
    RestoreLayout();

    // The last step: the login. Errors of the step before the dialog leave the constructor.
    loginAccepted_ = Login(true);
}

TViewContractsForm::~TViewContractsForm()
{
    closing_ = true;
    // The handlers go first, so that an error during the teardown no longer reaches a
    // half-destroyed window.
    report::SetReportErrorSink(previousReportSink_);
    SetConnectionLostHandler(previousLostHandler_);
    commands_.reset();
    // Book windows first: closing them closes their lists, which must still exist.
    for (TBookForm* book : findChildren<TBookForm*>(QString(), Qt::FindDirectChildrenOnly))
        delete book;
    // The grids let go of their data sets before the lists that own them are destroyed.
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

void TViewContractsForm::BuildGrids(QWidget* left)
{
    ContractsGrid = Named(new TDBGrid, "ContractsGrid");
    ContractsGrid->setWhatsThis(QStringLiteral("help:1")); // help context 1
    OpsGrid = Named(new TDBGrid, "OpsGrid");
    SalesGrid = Named(new TDBGrid, "SalesGrid");
    OpsNumLabel = Named(BoldLabel(), "OpsNumLabel");
    OpsClientLabel = Named(BoldLabel(), "OpsClientLabel");
    SalesNumLabel = Named(BoldLabel(), "SalesNumLabel");
    SalesClientLabel = Named(BoldLabel(), "SalesClientLabel");

    // A detail grid under its caption: the title, the contract's number and its client.
    auto detail = [](const QString& title, QLabel* num, QLabel* client, TDBGrid* grid) {
        auto* h = new QHBoxLayout;
        h->setContentsMargins(2, 2, 2, 2);
        // The enclosing layout has no spacing; a caption and its bold value must not run together.
        h->setSpacing(4);
        h->addWidget(new QLabel(title));
        h->addWidget(num);
        h->addSpacing(16);
        h->addWidget(new QLabel(QStringLiteral("Клиент")));
        h->addWidget(client, 1);
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addLayout(h);
        v->addWidget(grid);
        return w;
    };

    DetailSplitter = Named(new QSplitter(Qt::Vertical), "DetailSplitter");
    DetailSplitter->addWidget(detail(QStringLiteral("Операции по договору"), OpsNumLabel, OpsClientLabel, OpsGrid));
    DetailSplitter->addWidget(
        detail(QStringLiteral("Реализация договора"), SalesNumLabel, SalesClientLabel, SalesGrid));
    DetailSplitter->setStretchFactor(0, 3);
    DetailSplitter->setStretchFactor(1, 1);

    GridsSplitter = Named(new QSplitter(Qt::Vertical), "GridsSplitter");
    GridsSplitter->addWidget(ContractsGrid);
    GridsSplitter->addWidget(DetailSplitter);
    GridsSplitter->setStretchFactor(0, 3);
    GridsSplitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GridsSplitter);
}

// ---------------------------------------------------------------------------------------------
// Login, lock, shell commands

const QString& TViewContractsForm::LoggedUser() const
{
    return data_.LoggedUser();
}

// A master is either the server administrator, compared by the name as the server writes it, or an
// agent whose GROUP_ID is 1. A group that is not a number reads as 0 and gives no master rights.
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
    // Must run before the dialog is built, since the dialog's caption already shows the database
    // name.
    data_.BeforeLogin();
    TLoginDialog dialog(data_, atStart ? nullptr : this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setWindowTitle(QStringLiteral("%1 (%2)").arg(ApplicationTitle(), LoggedUser()));
    // At the start an error in AfterLogin leaves through the constructor. Later it is only shown,
    // and Login still returns true, because the user has been accepted and the window is already
    // in use.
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

// Applies the rights of the current user. It runs after every accepted login and sets both states,
// so a master's commands disappear again when an ordinary agent logs in next.
void TViewContractsForm::AfterLogin()
{
    const bool master = IsMasterUser();
    for (QAction* a : actions_) {
        // Tag 1 marks the commands for masters; the others are left as they are.
        if (Tag(a) != 1)
            continue;
        a->setVisible(master);
        // A command marked "unavailable" stays visible to a master but greyed out.
        a->setEnabled(master && !a->property("unavailable").toBool());
    }
    if (ServiceMenu)
        ServiceMenu->menuAction()->setVisible(master);
    for (QAction* a : {BackupAct, RestoreAct}) {
        a->setVisible(master);
        a->setEnabled(master);
    }
    if (master) {
        // A failed backup must not spoil the login, so it is reported in the status bar only.
        // Exceptions of other types still go to the caller.
        try {
            StartAutoBackup();
        } catch (const Exception& e) {
            statusBar()->showMessage(QStringLiteral("Автоматическая резервная копия не сделана: ") + e.Message());
        }
    }
}

// A function in terminate_ replaces the real exit. Without one the window is hidden and the event
// loop ends with code 1.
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

// Closes the connection and opens it again with the current settings, then refills the grids.
// SwitchVersion runs in between, while the connection is closed, so the lists match the chosen
// version before anything is opened.
void TViewContractsForm::Reconnect()
{
    data_.ZalogarDb.Disconnect();
    if (versionConfig_)
        SwitchVersion();
    data_.ZalogarDb.Connect();
    connectionLost_ = false;
    // Before FormShow has run there are no lists, and connecting is all there is to do.
    if (!versionConfig_)
        return;
    if (Filter->On())
        BuildFilter();
    // The user comes back to the list that was on screen: the debtors, or the contracts.
    BindGrids(debtorsMode_ ? versionConfig_->Debitors() : ContractList());
}

// Called whenever a command meets a lost connection. The details are cleared every time, but the
// question is asked once per action; the result is true either way, even when the user declines to
// reconnect.
bool TViewContractsForm::OnConnectionLost(const QString& text)
{
    connectionLost_ = true;
    ClearDetails();
    // One action may run into the loss several times (the panel, each detail list): it is told
    // once, and the next action is told again.
    if (lossTold_)
        return true;
    // Set before the box opens, so that further losses reported while it is on screen stay silent.
    lossTold_ = true;
    const bool reconnect = boxes_->ConnectionLost && boxes_->ConnectionLost(this, text);
    // A zero timer fires once control is back in the event loop, when the failed action is over.
    QTimer::singleShot(0, this, [this] { lossTold_ = false; });
    // Reconnecting waits in the same way: reopening the lists at once would happen underneath the
    // call that has just failed.
    if (reconnect)
        QTimer::singleShot(0, this, Command([this] { Reconnect(); }));
    return true;
}

// Changes the user without leaving the program: the old connection is closed, the login is asked,
// and the lists are reopened. Cancelling the login ends the program, since the former user's data
// is still on the screen.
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
    // The callback stores the version flag before Relogin, because the new login and SwitchVersion
    // have to work with the new choice.
    TSettingsForm form(
        data_,
        [this](bool second) {
            SetVersionFlag(second);
            Relogin();
        },
        this);
    // The details need a live connection. If reading them fails, the form still opens, so the
    // settings can be corrected.
    if (LoginAccepted() && data_.ZalogarDb.Connected()) {
        try {
            form.ShowDetails(&data_.ZalogarDb, IsMasterUser());
        } catch (...) {
            ShowCurrentException();
        }
    }
    form.exec();
}

void TViewContractsForm::ShowHelp()
{
    if (!help_) {
        help_ = new THelpForm(this);
        // Closing deletes the help window; the test above relies on help_ reading as null after
        // that, so that the next call creates a new one.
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
    // Show events also come after a minimize or hide, but the lists are set up once, and not at
    // all after a refused login.
    if (shown_ || !loginAccepted_)
        return;
    // Set before FormShow, so a failure is shown once and not repeated at the next show.
    shown_ = true;
    try {
        FormShow();
    } catch (...) {
        ShowCurrentException();
    }
}

// Creates the lists, which needs an accepted login. The version is switched before the first list
// opens, and the filter is built before the grids are bound.
void TViewContractsForm::FormShow()
{
    versionConfig_ = std::make_unique<TVersionConfig>(&data_.ZalogarDb);
    SwitchVersion();
    clients_ = std::make_unique<TClients>(&data_.ZalogarDb);
    agents_ = std::make_unique<TAgents>(&data_.ZalogarDb);
    // The agents list calls this when it needs the administrator's password; a cancelled prompt
    // returns an empty string. The active window is the parent, so the prompt appears above an
    // open book window.
    agents_->SetAdminPasswordSource([this] {
        return QInputDialog::getText(QApplication::activeWindow() ? QApplication::activeWindow() : this,
                                     QStringLiteral("Агенты"),
                                     QStringLiteral("Агенты — это пользователи сервера базы данных.\n"
                                                    "Пароль администратора сервера (SYSDBA):"),
                                     QLineEdit::Password);
    });
    places_ = std::make_unique<TPlaces>(&data_.ZalogarDb);
    UpdateEditContext();
    debtorsMode_ = false;
    // "Открытые" is selected before the list first opens, so it opens once, already filtered:
    // the same rows as opening it whole and then running the filter-change handler.
    Filter->ContFilterButtons->button(TFilterPanel::kOpen)->setChecked(true);
    BuildFilter();
    BindGrids(versionConfig_->Contracts());
}

void TViewContractsForm::closeEvent(QCloseEvent* event)
{
    // However the window is closed (the command, the frame, the desktop's key), the program
    // ends: book windows left open apply their changes and close with it, and the lists are
    // not opened again behind them.
    closing_ = true;
    // Direct children include the central widget and bars too, so only visible windows of their
    // own are closed.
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
            // An error while closing the lists is shown but does not keep the window open.
            ShowCurrentException();
        }
    }
    QMainWindow::closeEvent(event);
}

// The keys are the same ones RestoreLayout reads, so a renamed key must change in both.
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
    // restoreState matches toolbars by object name, so they must already be built.
    restoreState(s.value(QStringLiteral("MainWindow/state")).toByteArray());
    // With nothing saved the restore fails and the filter gets 190 pixels: at the initial width of
    // 746 the grids take 556.
    if (!MainSplitter->restoreState(s.value(QStringLiteral("MainWindow/MainSplitter")).toByteArray()))
        MainSplitter->setSizes({width() - 190, 190});
    // These two need no fallback: if the restore fails, their stretch factors decide the sizes.
    GridsSplitter->restoreState(s.value(QStringLiteral("MainWindow/GridsSplitter")).toByteArray());
    DetailSplitter->restoreState(s.value(QStringLiteral("MainWindow/DetailSplitter")).toByteArray());
}

} // namespace zalogar::ui
