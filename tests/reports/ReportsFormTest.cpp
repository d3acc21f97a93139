// The period reports window of both variants: tabs, inputs, defaults, placement and printing.

#include "PeriodPercFixture.h"
#include "ReportFixture.h"

#include "domain/Clock.h"
#include "reports/PenaltyReportsUnit.h"
#include "reports/ReportErrors.h"
#include "reports/engine/ReportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace zalogar;
using namespace zalogar::report;

namespace {

// Builds the reports window in both variants and drives it as a user would, through tabs, month
// boxes, typed dates and buttons, then reads the widgets back. The bool test parameter picks the
// window class in NewForm, so each test body runs once per variant. Every test starts from a fixed
// day, cleared window settings and an error sink that collects messages into errors_. The printing
// test follows the whole path from a tab's inputs to the prepared report, which PrintToPreview
// takes out of the modal preview.
class ReportsFormTest : public ::testing::TestWithParam<bool>
{
protected:
    // Test mode moves Qt's standard paths to test locations. Both settings groups are cleared
    // because either variant may have left a window position behind, and a remembered geometry
    // would make one test depend on another.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings().remove(QStringLiteral("TReportsForm"));
        QSettings().remove(QStringLiteral("TPenaltyReportsForm"));
        // The lambda captures this, so the sink must not outlive the fixture. The call hands back
        // the sink that was in place, which is kept for TearDown.
        previousSink_ = SetReportErrorSink([this](const QString& text) { errors_ << text; });
    }
    // Puts the earlier sink back before the fixture and its errors_ list are destroyed.
    void TearDown() override { SetReportErrorSink(previousSink_); }

    // The window of the variant under test (the parameter: second variant).
    std::unique_ptr<TReportsForm> NewForm(TDatabase* db = &test::TReportDb::Db()) const
    {
        // Both classes come back as a TReportsForm pointer, so the tests use one set of members
        // for either variant. The caller owns the window; the database is only lent to it.
        if (GetParam())
            return std::make_unique<TPenaltyReportsForm>(nullptr, db);
        return std::make_unique<TReportsForm>(nullptr, db);
    }

    // The search is recursive, so labels inside group boxes and nested layouts of the page are
    // found too. Callers test for presence and not for position.
    static QStringList Labels(QWidget* page)
    {
        QStringList l;
        for (QLabel* label : page->findChildren<QLabel*>())
            l << label->text();
        return l;
    }

    // Holds the current day at 11 February 2003 for as long as the fixture lives. The default
    // period expected by the tests, 01.02.2003 to 28.02.2003, follows from it.
    TFixedToday today_{QDate(2003, 2, 11)};
    QStringList errors_;
    TErrorSink previousSink_;
};

// The loop goes by tab index and leaves early for tabs with fewer inputs: the storage tab has no
// period at all, and the log tab has a period but no "O" box. What belongs to a single tab is
// checked after the loop.
TEST_P(ReportsFormTest, EightTabsInTheirOrderEachWithPrintAndClose)
{
    auto form = NewForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Отчеты"));
    const QStringList captions = {
        QStringLiteral("Проценты за период"),   QStringLiteral("Суммы в договорах"),
        QStringLiteral("Закрытые договоры"),    QStringLiteral("Складская ведомость"),
        QStringLiteral("Заключенные договоры"), QStringLiteral("Реализованные договоры"),
        QStringLiteral("Логирование"),          QStringLiteral("Проценты за период - детализация"),
    };
    // A wrong count stops the test here, before the loop asks for a page that may not exist.
    ASSERT_EQ(form->PageControl->count(), captions.size());
    for (int t = 0; t < captions.size(); ++t) {
        SCOPED_TRACE(captions[t].toStdString());
        EXPECT_EQ(form->PageControl->tabText(t), captions[t]);
        // The enum value doubles as the page index. Moving a tab without moving its enum value
        // breaks the comparison of the two pages below.
        const auto tab = TReportsForm::TTab(t);
        EXPECT_EQ(form->PageControl->widget(t), form->TabPage(tab));
        ASSERT_NE(form->PrintButton(tab), nullptr);
        EXPECT_EQ(form->PrintButton(tab)->text(), QStringLiteral("Печать"));
        EXPECT_EQ(form->CloseButton(tab)->text(), QStringLiteral("Закрыть"));
        EXPECT_TRUE(form->TabPage(tab)->isAncestorOf(form->PrintButton(tab)));
        EXPECT_TRUE(form->TabPage(tab)->isAncestorOf(form->CloseButton(tab)));

        const TPeriodInputs& in = form->Inputs(tab);
        const QStringList labels = Labels(form->TabPage(tab));
        if (tab == TReportsForm::StorageTab) {
            // A null MonthCombo is how a tab says it has no period inputs; other tests rely on the
            // same sign to skip it.
            EXPECT_EQ(in.MonthCombo, nullptr);
            EXPECT_TRUE(labels.isEmpty());
            continue;
        }
        ASSERT_NE(in.MonthCombo, nullptr);
        EXPECT_EQ(in.MonthCombo->count(), 12);
        EXPECT_EQ(in.MonthCombo->itemText(0), QStringLiteral("Январь"));
        EXPECT_EQ(in.MonthCombo->itemText(11), QStringLiteral("Декабрь"));
        EXPECT_TRUE(labels.contains(QStringLiteral("Начальная дата")));
        EXPECT_TRUE(labels.contains(QStringLiteral("Конечная дата")));
        // The list is searched for the whole text, so "Начальная дата" does not count as "Дата".
        // The opened contracts tab is the one period tab without that label.
        EXPECT_EQ(labels.contains(QStringLiteral("Дата")), tab != TReportsForm::OpenedTab);
        // The date fields take typing as well as the calendar.
        EXPECT_TRUE(in.StartDateEdit->calendarPopup());
        EXPECT_FALSE(in.StartDateEdit->isReadOnly());
        if (tab == TReportsForm::LogTab) {
            EXPECT_EQ(in.OffCheck, nullptr);
            continue;
        }
        ASSERT_NE(in.OffCheck, nullptr);
        EXPECT_EQ(in.OffCheck->text(), QStringLiteral("O"));
        EXPECT_FALSE(in.OffCheck->isChecked());
    }

    EXPECT_EQ(form->DBGrid1->columnCount(), 5);
    EXPECT_EQ(form->DBGrid1->horizontalHeaderItem(1)->text(), QStringLiteral("№ Договора"));
    const QStringList logLabels = Labels(form->TabPage(TReportsForm::LogTab));
    EXPECT_TRUE(logLabels.contains(QStringLiteral("Агент")));
    EXPECT_TRUE(logLabels.contains(QStringLiteral("Объект")));
    EXPECT_EQ(form->TypeGroup->title(), QStringLiteral("Тип записей"));
    EXPECT_EQ(form->Type1Check->text(), QStringLiteral("Добавление"));
    EXPECT_EQ(form->Type2Check->text(), QStringLiteral("Изменение"));
    EXPECT_EQ(form->Type3Check->text(), QStringLiteral("Удаление"));
    // All three record types start ticked, so the log begins unfiltered by type, just as the two
    // empty lookups below name no agent and no object.
    for (QCheckBox* c : {form->Type1Check, form->Type2Check, form->Type3Check})
        EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(form->LogLookup->currentText(), QString());
    EXPECT_EQ(form->LogTablesLookup->currentText(), QString());
}

// With the day fixed at 11.02.2003 the period must run over the whole month, not up to today: 2003
// is no leap year, so it ends on the 28th.
TEST_P(ReportsFormTest, EveryPeriodTabStartsOnTheCurrentMonth)
{
    auto form = NewForm();
    for (int t = 0; t < TReportsForm::TabCount; ++t) {
        const TPeriodInputs& in = form->Inputs(TReportsForm::TTab(t));
        if (!in.MonthCombo)
            continue;
        SCOPED_TRACE(t);
        EXPECT_EQ(in.MonthCombo->currentText(), QStringLiteral("Февраль"));
        EXPECT_EQ(in.StartDate(), QDate(2003, 2, 1));
        EXPECT_EQ(in.EndDate(), QDate(2003, 2, 28));
        // Checks the display format as well as the value: two-digit day and month, four-digit
        // year, separated by dots.
        EXPECT_EQ(in.EndDateEdit->text(), QStringLiteral("28.02.2003"));
    }
}

// The first variant opens on the storage tab, the second on the detailed interest tab. The caption
// is compared too, so a shifted enum value cannot pass unnoticed.
TEST_P(ReportsFormTest, OpensOnTheVariantsTab)
{
    auto form = NewForm();
    form->show();
    EXPECT_EQ(form->PageControl->currentIndex(),
              GetParam() ? TReportsForm::PeriodPercDetTab : TReportsForm::StorageTab);
    EXPECT_EQ(form->PageControl->tabText(form->PageControl->currentIndex()),
              GetParam() ? QStringLiteral("Проценты за период - детализация") : QStringLiteral("Складская ведомость"));
}

// Changes the first tab, then the last, and looks back at the first and at the tabs between.
// Shared state between the period inputs would show as a changed date, month or box.
TEST_P(ReportsFormTest, TheInputsOfTwoTabsAreIndependent)
{
    auto form = NewForm();
    form->show();
    // A month picked on the first tab with the mouse keeps the year of its start date.
    form->StartDateEdit1->setDate(QDate(2004, 7, 15));
    form->PageControl->setCurrentIndex(TReportsForm::PeriodPercTab);
    form->MonthCombo1->setCurrentIndex(1);
    // Setting the index from code does not send activated, which Qt keeps for a choice made by the
    // user, so the test sends it by hand. With the start date at 15.07.2004, picking February
    // gives 01.02.2004 to 29.02.2004, the leap day included.
    emit form->MonthCombo1->activated(1);
    EXPECT_EQ(form->StartDateEdit1->date(), QDate(2004, 2, 1));
    EXPECT_EQ(form->EndDateEdit1->date(), QDate(2004, 2, 29));
    form->OffCheck1->setChecked(true);

    form->PageControl->setCurrentIndex(TReportsForm::PeriodPercDetTab);
    EXPECT_EQ(form->MonthCombo7->currentText(), QStringLiteral("Февраль"));
    EXPECT_EQ(form->StartDateEdit7->date(), QDate(2003, 2, 1));
    EXPECT_FALSE(form->OffCheck7->isChecked());
    form->MonthCombo7->setCurrentIndex(11);
    // This tab still has its default start in 2003, so December falls in 2003 and not in the 2004
    // set on the first tab.
    emit form->MonthCombo7->activated(11);
    EXPECT_EQ(form->StartDateEdit7->date(), QDate(2003, 12, 1));
    EXPECT_EQ(form->EndDateEdit7->date(), QDate(2003, 12, 31));

    EXPECT_EQ(form->StartDateEdit1->date(), QDate(2004, 2, 1));
    EXPECT_EQ(form->EndDateEdit1->date(), QDate(2004, 2, 29));
    EXPECT_TRUE(form->OffCheck1->isChecked());
    for (QComboBox* other :
         {form->MonthCombo2, form->MonthCombo3, form->MonthCombo4, form->MonthCombo5, form->MonthCombo6})
        EXPECT_EQ(other->currentText(), QStringLiteral("Февраль"));
}

// Keys go to the selected section of the date field. Selecting the day first makes "17" replace
// "01" and leaves month and year alone, so 01.02.2003 becomes 17.02.2003.
TEST_P(ReportsFormTest, TypedDatesAreTaken)
{
    auto form = NewForm();
    form->show();
    form->PageControl->setCurrentIndex(TReportsForm::PeriodPercDetTab);
    form->StartDateEdit7->setFocus();
    form->StartDateEdit7->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(form->StartDateEdit7, QStringLiteral("17"));
    EXPECT_EQ(form->Inputs(TReportsForm::PeriodPercDetTab).StartDate(), QDate(2003, 2, 17));
}

// A click ends the window, so each round needs a new one. The page is made current first, because
// a button on a hidden page cannot be clicked as a user would.
TEST_P(ReportsFormTest, EveryCloseButtonClosesTheWindow)
{
    for (int t = 0; t < TReportsForm::TabCount; ++t) {
        SCOPED_TRACE(t);
        auto form = NewForm();
        form->show();
        form->PageControl->setCurrentIndex(t);
        QTest::mouseClick(form->CloseButton(TReportsForm::TTab(t)), Qt::LeftButton);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
}

// The first window is closed and destroyed in its own block before the second is built, so the
// geometry can only come from what was stored and not from a living window.
TEST_P(ReportsFormTest, PositionAndSizeAreKeptBetweenOpenings)
{
    QRect placed;
    {
        auto form = NewForm();
        form->show();
        form->setGeometry(QRect(QPoint(40, 50), QSize(700, 420)));
        // Reads the geometry back instead of reusing the requested rectangle, since the window may
        // adjust it to its own size limits.
        placed = form->geometry();
        form->close();
    }
    auto again = NewForm();
    again->show();
    EXPECT_EQ(again->geometry(), placed);
}

// Presses "Печать" and closes the preview it opens; the prepared report it showed.
std::optional<TPreparedReport> PrintToPreview(QPushButton* print)
{
    // Stays empty when no preview came up, which lets callers tell a failed print from an empty
    // report.
    std::optional<TPreparedReport> shown;
    // The click does not return while the modal preview is open, so the work has to be done by a
    // timer running in the preview's own event loop.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Until the preview is the active modal widget the cast gives null and the next tick, 20
        // ms later, tries again. The report is taken before reject, while the preview is certainly
        // still there.
        if (auto* preview = qobject_cast<TReportPreviewForm*>(QApplication::activeModalWidget())) {
            shown = preview->Report();
            preview->reject();
        }
    });
    poll.start();
    QTest::mouseClick(print, Qt::LeftButton);
    poll.stop();
    return shown;
}

// Prints each interest tab twice with the same March period, first with the "O" box clear and then
// ticked, so a difference between the two texts comes from the box alone.
TEST_P(ReportsFormTest, PrintOfTheInterestTabsReachesThePreviewWithTheTabsInputs)
{
    auto form = NewForm(&test::TPeriodPercDb::Db());
    form->show();
    // The second variant's templates carry the prefix "Penalty".
    auto name = [](const char* base) {
        const QString n = QString::fromLatin1(base);
        // The first letter is raised after the prefix: "periodPercReport" becomes
        // "PenaltyPeriodPercReport" in the second variant and stays as it is in the first.
        return GetParam() ? QStringLiteral("Penalty") + n.left(1).toUpper() + n.mid(1) : n;
    };
    for (const auto tab : {TReportsForm::PeriodPercTab, TReportsForm::PeriodPercDetTab}) {
        SCOPED_TRACE(int(tab));
        form->PageControl->setCurrentIndex(tab);
        const TPeriodInputs& in = form->Inputs(tab);
        in.StartDateEdit->setDate(QDate(2003, 3, 1));
        in.EndDateEdit->setDate(QDate(2003, 3, 31));
        const bool daily = tab == TReportsForm::PeriodPercTab;

        const std::optional<TPreparedReport> all = PrintToPreview(form->PrintButton(tab));
        ASSERT_TRUE(all.has_value());
        EXPECT_EQ(all->templateName, name(daily ? "periodPercReport" : "periodPercDetReport"));
        const QString allText = test::GoldenText(*all);
        // The tab's period: the daily report has its last day, the detailed one its sale day.
        EXPECT_TRUE(allText.contains(daily ? QStringLiteral("31.03.2003") : QStringLiteral("Итого за 15.03.2003")))
            << allText.toStdString();
        // A date in April would mean that the end date of the tab did not reach the query.
        EXPECT_FALSE(allText.contains(QStringLiteral(".04.2003"))) << allText.toStdString();

        // Only the "O" box changes: the second print is the O-only form.
        in.OffCheck->setChecked(true);
        const std::optional<TPreparedReport> oOnly = PrintToPreview(form->PrintButton(tab));
        ASSERT_TRUE(oOnly.has_value());
        EXPECT_EQ(oOnly->templateName, name(daily ? "periodPercOffReport" : "periodPercOffDetReport"));
        EXPECT_NE(test::GoldenText(*oOnly), allText);
        in.OffCheck->setChecked(false);
    }
    // Report errors go to the sink and not to the caller, so a failure during printing would
    // otherwise leave no trace here.
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// Bool() yields false and then true, and the names "First" and "Second" replace the bare numbers
// in the test output.
INSTANTIATE_TEST_SUITE_P(Variants, ReportsFormTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Second" : "First"; });
