/*
 * Lists the pledges that are up for sale and not yet sold, in a window's grid and as a printed
 * report, both fed by one SQL statement. The window owns its query: the first showing opens it and
 * fills the grid, and the print button passes the same open query to the report. A separate
 * function prepares that report without the window, from a query its caller owns.
 */
#include "reports/ToSaleReportUnit.h"

#include "data/SchemaNames.h"
#include "reports/ReportErrors.h"
#include "reports/engine/Expression.h"
#include "reports/engine/Report.h"
#include "reports/engine/TemplateLoader.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zalogar::report {

const QString& DebitorsSql()
{
    // The price is stored in hundredths, and the decimal divisor keeps the fraction: 12345 becomes
    // 123.45. Sold pledges are excluded by "not exists" tests rather than joins, so a listing is
    // not repeated when several rows match, nor lost when a contract table has none.
    static const QString sql = QStringLiteral(
        // A listing may belong to a contract of either variant: its subject is in the deposits
        // table of that variant, so a price list of the second variant's pledges is not blank.
        "select coalesce(D.deposit_subj, PD.deposit_subj) AS DEPOSIT_SUBJ, TS.TOSALE_SUM/100.00 AS TOSALE_SUM,\n"
        "TS.TOSALE_INFO\n"
        "from TOSALE TS\n"
        "left join DEPOSITS D on TS.contract_id = D.contract_id\n"
        "left join PENALTY_DEPOSITS PD on TS.contract_id = PD.contract_id\n"
        // A sold pledge is no longer for sale, though its listing row stays.
        "where not exists (select 1 from SALES S where S.contract_id = TS.contract_id)\n"
        "and not exists (select 1 from CONTRACTS C where C.contract_id = TS.contract_id and C.contract_state = 2)\n"
        "and not exists (select 1 from PENALTY_CONTRACTS PC where PC.contract_id = TS.contract_id "
        "and PC.contract_state = 2)");
    return sql;
}

TPreparedReport PrepareDebitorsReport(TSqlDataSource& debitorsQuery, const QLocale& locale)
{
    if (!debitorsQuery.IsActive())
        debitorsQuery.Open();
    TReport rep(TTemplateLoader::Load(QStringLiteral("debitorsRep")));
    rep.SetLocale(locale);
    rep.RegisterDataSource(QStringLiteral("DebitorsQuery"), &debitorsQuery);
    rep.PrepareQuietly();
    return rep.Prepared();
}

TToSaleReportForm::TToSaleReportForm(QWidget* owner, TDatabase* db)
    : TRepAncestorForm(owner), DebitorsQuery(db, DebitorsSql())
{
    setWindowTitle(QStringLiteral("Залоги к реализации"));

    // Widgets get this window as parent, so Qt deletes them with it.
    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Предмет залога"), QStringLiteral("Цена")});
    DBGrid1->setColumnWidth(0, 230);
    DBGrid1->setColumnWidth(1, 80);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);

    ToSaleReportBtn = new QPushButton(QStringLiteral("Печать"), this);
    Button1 = new QPushButton(QStringLiteral("Закрыть"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ToSaleReportBtn);
    buttons->addWidget(Button1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(DBGrid1, 1);
    main->addLayout(buttons);
    setFixedSize(380, 360);

    connect(ToSaleReportBtn, &QPushButton::clicked, this, ReportCommand(this, [this] { ToSaleReportBtnClick(); }));
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

void TToSaleReportForm::showEvent(QShowEvent* e)
{
    TRepAncestorForm::showEvent(e);
    if (opened_)
        return;
    // Show events can come more than once. The flag is set before the read, so a failed read is
    // not repeated at the next showing; the print button tries again, because it tests the query
    // itself.
    opened_ = true;
    try {
        OpenQuery();
    } catch (...) {
        // Exceptions must not escape into Qt's event loop, so a failed read is reported here and
        // the window stays open with an empty grid.
        ShowReportError(this, std::current_exception());
    }
}

void TToSaleReportForm::OpenQuery()
{
    DebitorsQuery.Open();
    FillGrid();
}

void TToSaleReportForm::FillGrid()
{
    const QLocale locale;
    // The row count comes first, since the table accepts items only at rows that exist. It then
    // owns the items and deletes those they replace.
    DBGrid1->setRowCount(DebitorsQuery.RowCount());
    for (int r = 0; r < DebitorsQuery.RowCount(); ++r) {
        DBGrid1->setItem(r, 0, new QTableWidgetItem(DebitorsQuery.ValueAt(r, col::kDepositSubj).toString()));
        const QVariant sum = DebitorsQuery.ValueAt(r, col::kToSaleSum);
        // A listing without a price shows a blank cell instead of a zero.
        auto* price = new QTableWidgetItem(sum.isNull() ? QString() : FormatMoney(sum.toDouble(), locale));
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBGrid1->setItem(r, 1, price);
    }
}

void TToSaleReportForm::ToSaleReportBtnClick()
{
    // After a failed first read this opens the query and fills the grid as well, so the screen
    // shows what is printed.
    if (!DebitorsQuery.IsActive())
        OpenQuery();
    TReport rep(TTemplateLoader::Load(QStringLiteral("debitorsRep")));
    rep.RegisterDataSource(QStringLiteral("DebitorsQuery"), &DebitorsQuery);
    if (rep.Prepare(this))
        rep.ShowPreview(this);
}

} // namespace zalogar::report
