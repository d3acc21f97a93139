// The pledges for sale: the grid and the printed price list "debitorsRep".

#include "ReportFixture.h"

#include "reports/ToSaleReportUnit.h"
#include "reports/engine/ReportPreview.h"
#include "reports/engine/TemplateLoader.h"

#include <QDir>
#include <QStandardPaths>

#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::report;

namespace {

TEST(DebitorsRepTest, WithoutListingsThePageHoldsTheHeaderAlone)
{
    auto empty = test::TTestDatabase::Embedded(QStringLiteral("tosale-empty"));
    TSqlDataSource q(&empty->Db(), DebitorsSql());
    const TPreparedReport rep = PrepareDebitorsReport(q);
    test::ExpectGolden(rep, QStringLiteral("debitorsRep_empty"));
    ASSERT_EQ(rep.pages.size(), 1u);
    EXPECT_EQ(rep.pages[0].RowTexts(), QStringList{QStringLiteral("Наименование | Цена | Примечание")});
    EXPECT_FALSE(rep.landscape);

    TToSaleReportForm form(nullptr, &empty->Db());
    form.OpenQuery();
    EXPECT_EQ(form.DBGrid1->rowCount(), 0);
}

TEST(DebitorsRepTest, PricesWithTwoDecimalsAndLongTextsWrapping)
{
    TSqlDataSource q(&test::TReportDb::Db(), DebitorsSql());
    const TPreparedReport rep = PrepareDebitorsReport(q);
    test::ExpectGolden(rep, QStringLiteral("debitorsRep_listings"));
    const QStringList rows = rep.pages.at(0).RowTexts();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], QStringLiteral("Кольцо золотое | 1500,00 | Торг уместен"));
    // A second-variant contract's subject comes from its own deposits table.
    EXPECT_EQ(rows[3], QStringLiteral("Телевизор | 700,00 | "));

    // The long subject wraps, its row grows and pushes the next one down.
    const TPreparedCell* subject = nullptr;
    const TPreparedCell* next = nullptr;
    for (const TPreparedCell& c : rep.pages[0].cells) {
        if (c.text.startsWith(QStringLiteral("Часы")))
            subject = &c;
        if (c.text == QStringLiteral("700,00"))
            next = &c;
    }
    ASSERT_NE(subject, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_GE(subject->lines.size(), 3);
    EXPECT_GT(subject->rect.height(), 27.0);
    EXPECT_NEAR(next->rect.top(), subject->rect.bottom(), 0.01);
    for (const QString& line : subject->lines)
        EXPECT_LE(TReportLayout::TextWidth(line, subject->fontSize, subject->bold),
                  subject->rect.width() - 2 * TReportLayout::kPadX + 0.01);
}

// A sold pledge leaves the list and the price list, whether the sale was recorded or the
// contract was only set to sold.
TEST(DebitorsRepTest, SoldPledgesAreNoLongerForSale)
{
    auto t = test::TTestDatabase::Embedded(QStringLiteral("tosale-sold"));
    TDatabase& db = t->Db();
    test::SeedReportDb(db);
    db.Exec(QStringLiteral("update CONTRACTS set CONTRACT_STATE = 2 where CONTRACT_ID = 102"));
    db.Exec(QStringLiteral("insert into SALES (CONTRACT_ID, AGENT_ID, SALE_SUM) values (102, 1, 123456)"));
    db.Exec(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 2 where CONTRACT_ID = 201"));

    TSqlDataSource q(&db, DebitorsSql());
    const TPreparedReport rep = PrepareDebitorsReport(q);
    EXPECT_EQ(rep.pages.at(0).RowTexts(), (QStringList{QStringLiteral("Наименование | Цена | Примечание"),
                                                       QStringLiteral("Кольцо золотое | 1500,00 | Торг уместен")}));
    TToSaleReportForm form(nullptr, &db);
    form.OpenQuery();
    ASSERT_EQ(form.DBGrid1->rowCount(), 1);
    EXPECT_EQ(form.DBGrid1->item(0, 0)->text(), QStringLiteral("Кольцо золотое"));

    // A sale row alone (the contract's state not yet written) is a sale too.
    db.Exec(QStringLiteral("insert into SALES (CONTRACT_ID, AGENT_ID, SALE_SUM) values (101, 1, 150000)"));
    db.Exec(QStringLiteral("update CONTRACTS set CONTRACT_STATE = 1 where CONTRACT_ID = 101"));
    TSqlDataSource again(&db, DebitorsSql());
    again.Open();
    EXPECT_EQ(again.RowCount(), 0);
}

// The PDF dialog proposes the report's Russian name and the day, in the documents folder; a
// report without a title of its own takes the caption of the window that showed it.
TEST(DebitorsRepTest, PdfFileNameIsRussianWithTheDayInTheDocumentsFolder)
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QDir documents(QDir(docs).exists() ? docs : QDir::homePath());
    const QDate day(2024, 6, 14);
    TSqlDataSource q(&test::TReportDb::Db(), DebitorsSql());
    EXPECT_EQ(TReportPreviewForm::ProposedPdfPath(PrepareDebitorsReport(q), QStringLiteral("Окно"), day),
              documents.filePath(QStringLiteral("Залоги к реализации 14.06.2024.pdf")));
    // Every report has a name of its own for its file.
    ASSERT_GE(TTemplateLoader::Names().size(), 2);
    for (const QString& name : TTemplateLoader::Names())
        EXPECT_FALSE(TTemplateLoader::Load(name).title.isEmpty()) << name.toStdString();

    TPreparedReport untitled;
    untitled.templateName = QStringLiteral("someRep");
    EXPECT_EQ(TReportPreviewForm::ProposedPdfPath(untitled, QStringLiteral("Отчеты: сумма/день"), day),
              documents.filePath(QStringLiteral("Отчеты_ сумма_день 14.06.2024.pdf")));
    EXPECT_EQ(TReportPreviewForm::ProposedPdfPath(untitled, QString(), day),
              documents.filePath(QStringLiteral("Отчет 14.06.2024.pdf")));
}

TEST(DebitorsRepTest, TheWindowShowsSubjectAndPrice)
{
    TToSaleReportForm form(nullptr, &test::TReportDb::Db());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Залоги к реализации"));
    EXPECT_EQ(form.ToSaleReportBtn->text(), QStringLiteral("Печать"));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Закрыть"));
    EXPECT_EQ(form.DBGrid1->horizontalHeaderItem(0)->text(), QStringLiteral("Предмет залога"));
    EXPECT_EQ(form.DBGrid1->horizontalHeaderItem(1)->text(), QStringLiteral("Цена"));
    EXPECT_EQ(form.DBGrid1->columnWidth(0), 230);
    EXPECT_EQ(form.DBGrid1->columnWidth(1), 80);
    form.show(); // the query opens when the window is shown
    ASSERT_EQ(form.DBGrid1->rowCount(), 3);
    EXPECT_EQ(form.DBGrid1->item(0, 0)->text(), QStringLiteral("Кольцо золотое"));
    EXPECT_EQ(form.DBGrid1->item(0, 1)->text(), QStringLiteral("1500,00"));
    EXPECT_EQ(form.DBGrid1->item(2, 0)->text(), QStringLiteral("Телевизор"));
    form.close();
}

} // namespace
