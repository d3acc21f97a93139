#pragma once
// "Отчеты": the period reports of the pawnshop on eight tabs, each with its own inputs and its
// "Печать" and "Закрыть". Created by the variant (CreateReports) and shown modally:
//
//   std::unique_ptr<TRepAncestorForm> form(version.CreateReports(mainWindow));
//   form->exec();
//
// Every tab prints through its own handler (the …ActExecute operations below, one per tab,
// virtual so that the second variant's window can print its own forms); the handlers read the
// tab's inputs and hand them to the report's preparation, which runs no widgets.

#include "reports/RepAncestorUnit.h"

#include <QDateEdit>

#include <memory>

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zalogar {
class TDatabase;
class TSales;
} // namespace zalogar

namespace zalogar::report {

class TInterestReport;
class TLogReport;
class TStorageList;
struct TListVariant;
struct TLogFilter;

// A date field of the period tabs: typed or picked from its calendar.
class TReportDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit TReportDateEdit(QWidget* parent = nullptr);
};

// The period inputs of one tab. OffCheck is null on the log tab.
struct TPeriodInputs
{
    QComboBox* MonthCombo = nullptr;
    TReportDateEdit* StartDateEdit = nullptr;
    TReportDateEdit* EndDateEdit = nullptr;
    QCheckBox* OffCheck = nullptr;

    QDate StartDate() const;
    QDate EndDate() const;
    // The "O" box: checked restricts the report to OFF_FLAG 0.
    bool OffOnly() const;
};

class TReportsForm : public TRepAncestorForm
{
    Q_OBJECT
public:
    // The tabs in the order they are shown.
    enum TTab : int {
        PeriodPercTab,
        ContractsSumsTab,
        ClosedTab,
        StorageTab,
        OpenedTab,
        SaledTab,
        LogTab,
        PeriodPercDetTab,
        TabCount
    };

    TReportsForm(QWidget* owner, TDatabase* db);
    ~TReportsForm() override;

    TDatabase* Database() const { return db_; }

    // The tab's month list, date fields and "O" box; empty for the storage tab.
    const TPeriodInputs& Inputs(TTab tab) const { return inputs_[tab]; }
    QPushButton* PrintButton(TTab tab) const { return printButtons_[tab]; }
    QPushButton* CloseButton(TTab tab) const { return closeButtons_[tab]; }
    QWidget* TabPage(TTab tab) const;

    // The month list of a tab: the whole chosen month of its start date's year.
    void MonthComboChange(TTab tab);

    // "Печать" of each tab.
    virtual void periodPercActExecute();
    virtual void contractsSumsActExecute();
    virtual void closedActExecute();
    virtual void storageActExecute();
    virtual void openedActExecute();
    virtual void saledActExecute();
    virtual void logActExecute();
    virtual void periodPercDetActExecute();

    // A tab brought to the front (also the one the window opens on).
    virtual void storageTabShow();
    virtual void logTabShow();

    // The log report's filter as the log tab's controls give it.
    TLogFilter LogFilter() const;

    QTabWidget* PageControl;

    // Tab "Проценты за период".
    QComboBox* MonthCombo1;
    TReportDateEdit* StartDateEdit1;
    TReportDateEdit* EndDateEdit1;
    QCheckBox* OffCheck1;
    // "Суммы в договорах".
    QComboBox* MonthCombo2;
    TReportDateEdit* StartDateEdit2;
    TReportDateEdit* EndDateEdit2;
    QCheckBox* OffCheck2;
    // "Закрытые договоры".
    QComboBox* MonthCombo3;
    TReportDateEdit* StartDateEdit3;
    TReportDateEdit* EndDateEdit3;
    QCheckBox* OffCheck3;
    // "Складская ведомость".
    QTableWidget* DBGrid1;
    // "Заключенные договоры".
    QComboBox* MonthCombo4;
    TReportDateEdit* StartDateEdit4;
    TReportDateEdit* EndDateEdit4;
    QCheckBox* OffCheck4;
    // "Реализованные договоры".
    QComboBox* MonthCombo5;
    TReportDateEdit* StartDateEdit5;
    TReportDateEdit* EndDateEdit5;
    QCheckBox* OffCheck5;
    // "Логирование".
    QComboBox* MonthCombo6;
    TReportDateEdit* StartDateEdit6;
    TReportDateEdit* EndDateEdit6;
    QComboBox* LogLookup;
    QComboBox* LogTablesLookup;
    QGroupBox* TypeGroup;
    QCheckBox* Type1Check;
    QCheckBox* Type2Check;
    QCheckBox* Type3Check;
    // "Проценты за период - детализация".
    QComboBox* MonthCombo7;
    TReportDateEdit* StartDateEdit7;
    TReportDateEdit* EndDateEdit7;
    QCheckBox* OffCheck7;

    QAction* periodPercAct;
    QAction* contractsSumsAct;
    QAction* closedAct;
    QAction* storageAct;
    QAction* openedAct;
    QAction* saledAct;
    QAction* logAct;
    QAction* periodPercDetAct;

protected:
    // The tab the window opens on.
    virtual TTab OpeningTab() const { return StorageTab; }
    // The sales of this variant, settled by its replay (made on first use).
    virtual std::unique_ptr<TSales> NewSales() const;
    TSales& Sales();
    // The variant's "Проценты за период" and its detailed form.
    virtual std::unique_ptr<TInterestReport> NewPeriodPercReport();
    virtual std::unique_ptr<TInterestReport> NewPeriodPercDetReport();
    // The tables and the first column of this variant's contract lists.
    virtual const TListVariant& ListVariant() const;

    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void BuildTabs();
    QWidget* PeriodPage(TTab tab, bool withOffCheck, bool withDateLabel);
    QWidget* StoragePage();
    QWidget* LogPage();
    void AddButtons(QWidget* page, QBoxLayout* layout, TTab tab);
    void SetDefaultPeriods();
    void PrintInterestReport(TTab tab, std::unique_ptr<TInterestReport>& report,
                             std::unique_ptr<TInterestReport> (TReportsForm::*make)());
    void TabShown(int index);
    QString PlacementKey() const;

    TDatabase* db_;
    TPeriodInputs inputs_[TabCount];
    QPushButton* printButtons_[TabCount] = {};
    QPushButton* closeButtons_[TabCount] = {};
    QWidget* pages_[TabCount] = {};
    std::unique_ptr<TSales> sales_;
    std::unique_ptr<TInterestReport> periodPerc_;
    std::unique_ptr<TInterestReport> periodPercDet_;
    bool shown_ = false;
    // The storage list the grid shows and the log report with the tab's lists.
    std::shared_ptr<TStorageList> storage_;
    std::shared_ptr<TLogReport> log_;
};

// Tab captions in their order.
const QStringList& ReportTabCaptions();

} // namespace zalogar::report
