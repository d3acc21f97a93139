// The storage grid and the log tab of the period reports window, in both variants, on the
// fixture of PeriodListsFixture.h.

#include "PeriodListsFixture.h"

#include "domain/Clock.h"
#include "reports/PenaltyReportsUnit.h"
#include "reports/PeriodListsData.h"
#include "reports/ReportErrors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace zalogar;
using namespace zalogar::report;

namespace {

// The parameter chooses the variant: false is the first, true the second. Any report error raised
// during a test fails it at the end, even if its own checks passed.
class PeriodListsFormTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Qt then resolves its writable standard locations to test directories instead of the
        // user's own.
        QStandardPaths::setTestModeEnabled(true);
        // The sink captures this fixture, so it must be taken out again before the fixture is
        // destroyed.
        previousSink_ = SetReportErrorSink([this](const QString& text) { errors_ << text; });
    }
    void TearDown() override
    {
        SetReportErrorSink(previousSink_);
        EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    }

    // The penalty window is handed back through its base class, so the tests drive both variants
    // with the same code.
    std::unique_ptr<TReportsForm> NewForm(TDatabase& db) const
    {
        if (GetParam())
            return std::make_unique<TPenaltyReportsForm>(nullptr, &db);
        return std::make_unique<TReportsForm>(nullptr, &db);
    }

    static QStringList GridRows(const QTableWidget* grid)
    {
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->columnCount(); ++c)
                cells << (grid->item(r, c) ? grid->item(r, c)->text() : QStringLiteral("<none>"));
            rows << cells.join(QStringLiteral(" | "));
        }
        return rows;
    }

    static QStringList Items(const QComboBox* box)
    {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }

    // Fixed before any window is made, because the window's default period is the month of today:
    // 15.03.2003 gives 01.03 to 31.03.
    TFixedToday today_{QDate(2003, 3, 15)};
    QStringList errors_;
    TErrorSink previousSink_;
};

TEST_P(PeriodListsFormTest, TheStorageGridShowsTheCurrentStockOfTheVariant)
{
    // A database of its own, because the test closes a contract below and the shared one must stay
    // as seeded for the other tests.
    auto t = test::TTestDatabase::Embedded(QStringLiteral("storage-grid"));
    test::SeedPeriodListsDb(t->Db());
    auto form = NewForm(t->Db());
    form->show();
    form->PageControl->setCurrentIndex(TReportsForm::StorageTab);
    // Only contracts in state 0 are in stock: 1, 2 and 11 of the first variant, 202 of the second.
    // А-2 has no place and is still listed, with that cell empty.
    const QStringList expected =
        GetParam() ? QStringList{QStringLiteral("Петрова Анна Сергеевна | Ш-202 | Планшет | Сейф 1 | ")}
                   : QStringList{QStringLiteral("Петрова Анна Сергеевна | А-11 | Перфоратор | Сейф 1 | Проверить"),
                                 QStringLiteral("Иванов Иван Иванович | А-1 | Кольцо золотое | Сейф 1 | "),
                                 QStringLiteral("Петрова Анна Сергеевна | А-2 | Часы наручные |  | ")};
    EXPECT_EQ(GridRows(form->DBGrid1), expected);
    EXPECT_EQ(form->DBGrid1->horizontalHeaderItem(1)->text(), QStringLiteral("№ Договора"));

    // Closing a contract and showing the tab again: the grid shows the stock as it is now.
    const QString prefix = GetParam() ? QStringLiteral("PENALTY_") : QString();
    t->Db().Exec(QStringLiteral("update %1CONTRACTS set CONTRACT_STATE = 1 where CONTRACT_NUM = ?").arg(prefix),
                 {GetParam() ? QStringLiteral("Ш-202") : QStringLiteral("А-11")});
    // Leaving the tab first is needed: setting the index it already has would signal no change,
    // and the grid would not be read again.
    form->PageControl->setCurrentIndex(TReportsForm::LogTab);
    form->PageControl->setCurrentIndex(TReportsForm::StorageTab);
    // From 3 rows to 2 in the first variant, from 1 to none in the second.
    EXPECT_EQ(form->DBGrid1->rowCount(), expected.size() - 1);
    form->close();
}

TEST_P(PeriodListsFormTest, TheLogTabListsAgentsAndTablesAndGivesItsFilter)
{
    auto form = NewForm(test::TPeriodListsDb::Db());
    form->show();
    form->PageControl->setCurrentIndex(TReportsForm::LogTab);
    EXPECT_EQ(Items(form->LogLookup), (QStringList{QString(), QStringLiteral("Петров"), QStringLiteral("Сидоров Пётр"),
                                                   QStringLiteral("Сидоров Пётр Иванович")}));
    const QStringList tables = Items(form->LogTablesLookup);
    // The blank entry and eleven tables. A wrong size stops the test here, before front() could
    // meet an empty list.
    ASSERT_EQ(tables.size(), 12);
    EXPECT_EQ(tables.front(), QString());
    EXPECT_TRUE(tables.contains(QStringLiteral("Операции")));
    // Nothing chosen at first; all three kinds checked; the period is the current month.
    EXPECT_EQ(form->LogLookup->currentText(), QString());
    // Read from the controls at the time of the call, so it has to be fetched again after they
    // change.
    TLogFilter f = form->LogFilter();
    EXPECT_EQ(f.start, test::kMarchStart);
    EXPECT_EQ(f.end, test::kMarchEnd);
    EXPECT_TRUE(f.agentText.isEmpty());
    EXPECT_TRUE(f.tableText.isEmpty());
    EXPECT_TRUE(f.added && f.changed && f.deleted);

    // findText matches the whole text by default, so this picks agent 2 and not the longer name
    // that begins the same way.
    form->LogLookup->setCurrentIndex(form->LogLookup->findText(QStringLiteral("Сидоров Пётр")));
    form->LogTablesLookup->setCurrentIndex(form->LogTablesLookup->findText(QStringLiteral("Операции")));
    // Boxes 2 and 3 stand for changed and deleted; with both off only additions remain.
    form->Type2Check->setChecked(false);
    form->Type3Check->setChecked(false);
    f = form->LogFilter();
    EXPECT_EQ(f.agentText, QStringLiteral("Сидоров Пётр"));
    // The box shows a Russian title, while the filter carries the name of the table as LOG_TABLE
    // stores it.
    EXPECT_EQ(f.tableKey, QStringLiteral("OPERATIONS"));
    EXPECT_TRUE(f.added);
    EXPECT_FALSE(f.changed || f.deleted);
    // What the report then selects: the one addition to the operations by either Сидоров.
    TLogReport log(&test::TPeriodListsDb::Db());
    // The name fits SIDOROV and SIDOROV2, but the latter's only entry is a deletion in SALES, so
    // table and kind both drop it and OP_ID=12 is left.
    log.Run(f);
    ASSERT_EQ(log.LogQuery().RowCount(), 1);
    EXPECT_EQ(log.LogQuery().ValueAt(0, QStringLiteral("LOG_USER")).toString(), QStringLiteral("SIDOROV"));

    // The lists are read once: a second visit keeps the choice.
    form->PageControl->setCurrentIndex(TReportsForm::OpenedTab);
    // If the lists were filled again on this visit, the selection would fall back to the blank
    // entry.
    form->PageControl->setCurrentIndex(TReportsForm::LogTab);
    EXPECT_EQ(form->LogLookup->currentText(), QStringLiteral("Сидоров Пётр"));
    form->close();
}

// Bool() yields false and then true, so every test above runs once per variant.
INSTANTIATE_TEST_SUITE_P(Variants, PeriodListsFormTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the runs the readable suffixes First and Second in place of
                             // the default index.
                             return std::string(info.param ? "Second" : "First");
                         });

} // namespace
