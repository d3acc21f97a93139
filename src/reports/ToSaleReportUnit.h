#pragma once
// "Залоги к реализации": every listing for sale with its asking price and note, on screen and
// printed as "debitorsRep". The same in both variants; the main window creates it directly:
//
//   TToSaleReportForm form(mainWindow, &database);
//   form.exec();

#include "reports/RepAncestorUnit.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/SqlDataSource.h"

class QPushButton;
class QTableWidget;

namespace zalogar {
class TDatabase;
}

namespace zalogar::report {

// The statement of DebitorsQuery: one row per listing, in the database's order.
const QString& DebitorsSql();

// "debitorsRep" over an open query (opened here when it is not).
TPreparedReport PrepareDebitorsReport(TSqlDataSource& debitorsQuery, const QLocale& locale = QLocale());

class TToSaleReportForm : public TRepAncestorForm
{
    Q_OBJECT
public:
    TToSaleReportForm(QWidget* owner, TDatabase* db);

    // "Печать": the rows already shown, into the preview.
    void ToSaleReportBtnClick();
    // Reads the listings and shows them (done when the window is shown).
    void OpenQuery();

    TSqlDataSource DebitorsQuery;
    QTableWidget* DBGrid1;
    QPushButton* ToSaleReportBtn;
    QPushButton* Button1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FillGrid();
    bool opened_ = false;
};

} // namespace zalogar::report
