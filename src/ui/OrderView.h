#pragma once
// The main contracts window: the contract (or debtor) list with its filter panel, the
// operations and the sale of the selected contract, the debt panel, and every command. Its
// parts are defined in OrderView*.cpp, one file a part; the filter panel is TFilterPanel.

#include <QDate>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

namespace zalogar {
class TBackupJob;
struct TAdminCredentials;
class TMainDataMod;
class TDataSet;
class TDataSetWrapper;
class TQueryWrapper;
class TContracts;
class TVersionConfig;
class TClients;
class TAgents;
class TPlaces;
} // namespace zalogar

namespace zalogar::ui {

class TAppLock;
class TContractCommands;
struct TExportShell;
struct TMessageBoxes;
class TBookForm;
class TContractInfoFrame;
class TDBGrid;
class TFilterPanel;
class THelpForm;

class TViewContractsForm : public QMainWindow
{
    Q_OBJECT
public:
    // The construction ends with the login; see LoginAccepted().
    explicit TViewContractsForm(TMainDataMod& data, QWidget* parent = nullptr);
    ~TViewContractsForm() override;

    // False when the login at start was cancelled or failed three times: the program ends.
    bool LoginAccepted() const { return loginAccepted_; }
    // True once a login that was not accepted (at start or at relogin) ended the program.
    bool Terminated() const { return terminated_; }

    TMainDataMod& Data() const { return data_; }
    const QString& LoggedUser() const;
    bool IsMasterUser() const;

    // The variant objects and the books (nullptr until the window is first shown).
    TVersionConfig* VersionConfig() const { return versionConfig_.get(); }
    TClients* Clients() const { return clients_.get(); }
    TAgents* Agents() const { return agents_.get(); }
    TPlaces* Places() const { return places_.get(); }

    // The current row of the contracts grid: the dataset it shows.
    TDataSet* ContractsDS() const;
    // CONTRACT_ID of the current contract row, 0 when there is none.
    int CurrentContractId() const;
    int CurrentOpId() const;

    bool VersionFlag() const;
    void SetVersionFlag(bool second);
    bool DebtorsMode() const { return debtorsMode_; }

    void ApplyFilter();
    // The contract list or the debtor list of the variant.
    void BindGrids(TContracts* masterList);
    TBookForm* OpenBook(TDataSetWrapper* book);
    void ReopenLists();
    void SwitchVersion();
    void RecreateInfoFrame();
    TContractInfoFrame* InfoFrame() const { return infoFrame_; }

    // The shell commands.
    void Reconnect();
    // True from an error of a lost connection until the next successful Reconnect: the window
    // shows no operations, sale or debt meanwhile.
    bool ConnectionLost() const { return connectionLost_; }
    void Relogin();
    void Lock();
    TAppLock* AppLock() const { return lock_; }

    // Every action of the window, with the tag of restricted commands as property "tag".
    QList<QAction*> Actions() const { return actions_; }
    static int Tag(const QAction* action);

    // Where an ended program goes instead of quitting (tests); default: QCoreApplication::exit(1).
    void SetTerminateHandler(std::function<void()> handler) { terminate_ = std::move(handler); }

    // Commands, made from one table (OrderViewActions.cpp).
    QAction* LockAppAct;
    QAction* ReloginAct;
    QAction* ReconnectAct;
    QAction* ShowSettingsAct;
    QAction* ExitAct;
    QAction* CreateContractAct;
    QAction* EditContractAct;
    QAction* DeleteContractAct;
    QAction* AddOpAct;
    QAction* EditOpAct;
    QAction* DeleteOpAct;
    QAction* AddToSaleAct;
    QAction* EditToSaleAct;
    QAction* DeleteToSaleAct;
    QAction* AddSaleAct;
    QAction* EditSaleAct;
    QAction* ClientsBookAct;
    QAction* AgentsBookAct;
    QAction* PlaceBookAct;
    QAction* ShowPercReport;
    QAction* ShowDebitorsRep;
    QAction* PrintTicketAct;
    QAction* PrintReceiptAct;
    QAction* CallsListAct;
    QAction* ShowGenRep;
    QAction* OtherReportsAct;
    QAction* helpAct;
    QAction* aboutAct;
    QAction* Export2ExcelAct;
    // "Сервис" (masters only): backup copies of the database.
    QMenu* ServiceMenu = nullptr;
    QAction* BackupAct = nullptr;
    QAction* RestoreAct = nullptr;
    void BackupActExecute();
    void RestoreActExecute();
    // The automatic copy of the day running in the background (nullptr when none).
    TBackupJob* AutoBackupJob() const { return autoBackup_.get(); }

    // Grids and labels.
    TDBGrid* ContractsGrid;
    TDBGrid* OpsGrid;
    TDBGrid* SalesGrid;
    QLabel* OpsNumLabel;
    QLabel* OpsClientLabel;
    QLabel* SalesNumLabel;
    QLabel* SalesClientLabel;
    QSplitter* MainSplitter;   // grids | filter panel
    QSplitter* GridsSplitter;  // contracts | operations and sale
    QSplitter* DetailSplitter; // operations | sale
    QToolBar* SpeedBar;

    // The filter and the place of the debt panel, right of the grids.
    TFilterPanel* Filter;
    QMenu* ContPopup;
    QMenu* OpsPopup;

    // The filter panel's changes: a field (fromStateGroup false) or the state of the contracts.
    void FilterChange(bool fromStateGroup);
    void FilterCheckClick();
    void OffFilterGroupClick();

    // "Расчет процентов", "Залоги к реализации", "Другие" and "Общий отчет".
    void ShowPercReportExecute();
    void ShowDebitorsRepExecute();
    // The pledge ticket of the current contract, the receipt of the current operation and the
    // clients to call from the debtor list, into the preview.
    void PrintTicketActExecute();
    void PrintReceiptActExecute();
    void CallsListActExecute();
    void OtherReportsActExecute();
    void ShowGenRepExecute();
    // "Экспорт": the contracts grid to a spreadsheet.
    void Export2ExcelActExecute();
    // The export's dialogs, the save dialog under fileCaption, with the file hooks tests set.
    TExportShell ExportShell(const QString& fileCaption);

    // The editing commands on the current lists, which the editing actions run (nullptr until
    // the window is first shown).
    TContractCommands* Commands() const { return commands_.get(); }

    // How the commands and report windows show their modal windows and message boxes (tests
    // answer them here). Both default to the toolkit's own.
    using ModalShower = std::function<int(QDialog& dialog)>;
    void SetShowModal(ModalShower show);
    void SetMessageBoxes(const TMessageBoxes& boxes);
    // How "Экспорт" asks for the file to write and opens it afterwards (tests answer here);
    // empty functions: the toolkit's save dialog and the desktop's default application.
    using FileChooser = std::function<QString(QWidget* parent, const QString& proposed)>;
    using FileOpener = std::function<bool(const QString& path)>;
    void SetExportFiles(FileChooser choose, FileOpener open);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // OrderViewActions.cpp: every command from one table.
    void BuildActions();

    // OrderViewMenus.cpp: the menu bar, the tool bar, the column menus and the grids' commands.
    void BuildMenu();
    void BuildToolBar();
    void BuildColumnMenus();
    void ConnectGrids();
    void ShowColumnMenu(TDBGrid* grid, QMenu* menu, int visual, const QPoint& pos);

    // OrderView.cpp: building, login and the shell commands, showing and closing.
    void BuildGrids(QWidget* left);
    bool Login(bool atStart);
    void AfterLogin();
    void Terminate();
    void FormShow();
    void ShowHelp();
    void ShowAbout();
    void ShowSettings();
    void SaveLayout();
    void RestoreLayout();
    // An error of a lost connection: the details and the debt panel are emptied, and the user is
    // told once for the action that found it, with the offer to connect again.
    bool OnConnectionLost(const QString& text);

    // OrderViewLists.cpp: the lists in the grids, the debtor mode, the debt panel.
    TContracts* ContractList() const;
    void BuildFilter();
    void UnbindGrids();
    void ContractRowChanged();
    // The number and client of the current contract, without its debt.
    void ContractRowShown();
    void UpdateContractLabels();
    void RefreshDebt();
    void ClearDetails();

    // OrderViewCommands.cpp: the editing commands' context, reports and export.
    void UpdateEditContext();
    int ShowModal(QDialog& dialog);

    // OrderViewBackup.cpp.
    void StartAutoBackup();
    // Who makes the copy: the embedded engine's SYSDBA for a local file; on a server its
    // administrator, whose password is asked (never stored). False when the master declined.
    bool BackupCredentials(TAdminCredentials& admin);
    // Shows the progress of `job` until it ends; false when it was cancelled or failed (a failure
    // is raised; what a cancel could not clean up is shown as a warning).
    bool RunBackupJob(TBackupJob& job, const QString& title, const QString& where);

    TMainDataMod& data_;
    bool loginAccepted_ = false;
    bool terminated_ = false;
    bool shown_ = false;
    bool debtorsMode_ = false;
    QList<QAction*> actions_;
    std::unique_ptr<TBackupJob> autoBackup_;
    std::function<void()> terminate_;
    ModalShower showModal_;
    std::unique_ptr<TMessageBoxes> boxes_;
    FileChooser chooseFile_;
    FileOpener openFile_;
    std::unique_ptr<TContractCommands> commands_;
    std::function<void(const QString&)> previousReportSink_;
    TAppLock* lock_ = nullptr;
    QPointer<THelpForm> help_;
    TContractInfoFrame* infoFrame_ = nullptr;
    int menuColumn_ = -1;
    TDBGrid* menuGrid_ = nullptr;

    std::unique_ptr<TClients> clients_;
    std::unique_ptr<TAgents> agents_;
    std::unique_ptr<TVersionConfig> versionConfig_;
    std::unique_ptr<TPlaces> places_;
    TContracts* masterList_ = nullptr;
    QMetaObject::Connection rowChanged_;
    QMetaObject::Connection rowsReset_;
    bool closing_ = false;
    bool connectionLost_ = false;
    bool lossTold_ = false;
    std::function<bool(const QString&)> previousLostHandler_;
};

} // namespace zalogar::ui
