// The contract-list tabs of the period reports window ("Суммы в договорах", "Закрытые договоры",
// "Складская ведомость", "Заключенные договоры", "Реализованные договоры", "Логирование"): the
// handlers read the tab's inputs and hand them to the reports of PeriodListsData, which hold the
// queries. The second variant's window differs only in its ListVariant().

#include "reports/PenaltyReportsUnit.h"
#include "reports/PeriodListsData.h"

#include "domain/Contracts.h"
#include "domain/Sales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

#include <algorithm>

namespace zalogar::report {

namespace {

TPeriod PeriodOf(const TPeriodInputs& in)
{
    return {in.StartDate(), in.EndDate(), in.OffOnly()};
}

// The rows of a list into a combo box after an empty first item (nothing chosen).
void FillLookup(QComboBox* box, const TSqlDataSource& q, int keyColumn, int textColumn)
{
    box->clear();
    box->addItem(QString(), QVariant());
    for (int r = 0; r < q.RowCount(); ++r)
        box->addItem(q.ValueAt(r, textColumn).toString().trimmed(), q.ValueAt(r, keyColumn));
}

} // namespace

const TListVariant& TReportsForm::ListVariant() const
{
    return FirstListVariant();
}

const TListVariant& TPenaltyReportsForm::ListVariant() const
{
    return PenaltyListVariant();
}

void TReportsForm::contractsSumsActExecute()
{
    TOpenedReport(Database(), ListVariant(), true).Print(PeriodOf(Inputs(ContractsSumsTab)), this);
}

void TReportsForm::openedActExecute()
{
    TOpenedReport(Database(), ListVariant()).Print(PeriodOf(Inputs(OpenedTab)), this);
}

void TReportsForm::closedActExecute()
{
    TClosedReport(Database(), ListVariant()).Print(PeriodOf(Inputs(ClosedTab)), this);
}

void TReportsForm::saledActExecute()
{
    TSaledReport(Database(), ListVariant(), Sales().Settlement()).Print(PeriodOf(Inputs(SaledTab)), this);
}

void TReportsForm::storageTabShow()
{
    if (!storage_)
        storage_ = std::make_shared<TStorageList>(Database(), ListVariant());
    // The current stock each time the tab comes to the front.
    DBGrid1->setRowCount(0);
    storage_->Open();
    const TSqlDataSource& q = storage_->StorageQuery();
    static const char* const columns[] = {"CLIENT_NAME", "CONTRACT_NUM", "DEPOSIT_SUBJ", "PLACE_NAME", "NOTE"};
    DBGrid1->setRowCount(q.RowCount());
    for (int r = 0; r < q.RowCount(); ++r)
        for (int c = 0; c < 5; ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(q.ValueAt(r, QLatin1String(columns[c])).toString()));
    // Names, subjects and places readable in full (measured on the first rows); the note
    // takes the rest of the width.
    for (int c = 0; c < 4; ++c) {
        const int given = DBGrid1->columnWidth(c);
        DBGrid1->resizeColumnToContents(c);
        DBGrid1->setColumnWidth(c, std::clamp(DBGrid1->columnWidth(c), given, std::max(given, 260)));
    }
}

void TReportsForm::storageActExecute()
{
    if (!storage_)
        storageTabShow();
    storage_->Print(this);
}

void TReportsForm::logTabShow()
{
    // The lists are read when the tab is first shown and kept.
    if (log_)
        return;
    auto log = std::make_shared<TLogReport>(Database());
    log->AgentsQuery().Open();
    log->TablesQuery().Open();
    FillLookup(LogLookup, log->AgentsQuery(), 0, 1);
    FillLookup(LogTablesLookup, log->TablesQuery(), 0, 1);
    log_ = std::move(log);
}

TLogFilter TReportsForm::LogFilter() const
{
    TLogFilter f;
    f.start = Inputs(LogTab).StartDate();
    f.end = Inputs(LogTab).EndDate();
    f.agentText = LogLookup->currentText();
    f.tableText = LogTablesLookup->currentText();
    f.tableKey = LogTablesLookup->currentData().toString();
    f.added = Type1Check->isChecked();
    f.changed = Type2Check->isChecked();
    f.deleted = Type3Check->isChecked();
    return f;
}

void TReportsForm::logActExecute()
{
    if (!log_)
        logTabShow();
    log_->Print(LogFilter(), this);
}

} // namespace zalogar::report
