#pragma once
// "Расчет процентов": the day-by-day calculation of one contract over a period, on screen as a
// table with one column per replay row and printed as "percRep".
//
//   auto* form = version.CreateOpsReport(mainWindow);         // TOpsReportForm or the penalty one
//   form->SetSources(&contracts, newContractsOfVariant, chooser);
//   form->SetContract(contractId);                             // raises when it cannot be read
//   form->exec();

#include "reports/OpsReportData.h"
#include "reports/RepAncestorUnit.h"
#include "reports/engine/DataSource.h"

#include <QDateEdit>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QToolButton;

namespace zalogar::report {

// A date field that is changed with its calendar only.
class TPickDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit TPickDateEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class TOpsReportForm : public TRepAncestorForm
{
    Q_OBJECT
public:
    explicit TOpsReportForm(QWidget* owner = nullptr);

    // Shows the contract (number, client, its month and day to today); does not calculate.
    void SetContract(int contractId) override;

    // "Расчет": the rows of the period into StringGrid1.
    void CalcPercentsActExecute();
    // "Печать": calculates again, prepares "percRep" and shows its preview.
    void PrintActExecute();
    // The month list: the whole chosen month of the start date's year.
    void MonthComboChange();
    // The ellipsis of NumEdit: another contract from the chooser.
    void NumEditButtonClick();

    int ContractId() const { return rows_.contract.id; }
    double Rate() const { return rows_.contract.rate; }
    const TOpsReportRows& Rows() const { return rows_; }
    TEventDataSet& MyDS() { return myDS_; }

    // The on-screen table addressed as a grid whose row 0 and column 0 are fixed: row 0 is the
    // header row (Days), column 0 the empty header column.
    int GridColCount() const;
    QString GridCell(int col, int row) const;

    QLineEdit* NumEdit;
    QToolButton* NumEditButton;
    QLineEdit* ClientEdit;
    QComboBox* MonthCombo;
    TPickDateEdit* StartDateEdit;
    TPickDateEdit* EndDateEdit;
    QTableWidget* StringGrid1;
    QCheckBox* OpsOnlyCheck;
    QAction* CalcPercentsAct;
    QAction* PrintAct;
    QAction* CloseAct;

protected:
    // The error raised when the contract cannot be read; names this window's unit.
    virtual QString ReadFailure() const;
    void SourcesChanged() override;

private:
    void FillGrid();
    void RequireContracts() const;

    TOpsReportRows rows_;
    TEventDataSet myDS_;
};

} // namespace zalogar::report
