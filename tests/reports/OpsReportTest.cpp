// The interest calculation: the printed "percRep" against golden files, the window's fields,
// its screen table and its errors, for both variants.

#include "ReportFixture.h"

#include "data/Errors.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"
#include "reports/OpsReportUnit.h"
#include "reports/PenaltyOpsReportUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <QTableWidget>

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::report;

namespace {

// The caller supplies the text of the error for a contract that cannot be read. A text used
// nowhere else shows that exactly this one comes back.
const QString kFailure = QStringLiteral("нет договора");

// Prints with test::kToday as the current day, because the title shows the day of printing and
// would otherwise differ from the golden files on every run.
TPreparedReport Prepare(TContracts& list, int id, QDate from, QDate to, bool opsOnly = false)
{
    return PrepareOpsReport(list, id, from, to, opsOnly, test::kToday, kFailure);
}

// The detail rows of page 1 (after the title's five lines and the two header copies).
QStringList DetailRows(const TPreparedReport& rep)
{
    QStringList rows = rep.pages.at(0).RowTexts();
    // The two header copies stand side by side and form one row of text, so five title lines and
    // one header line are skipped. A title with more or fewer lines needs another number here.
    return rows.mid(6);
}

// Holds a contract list for each variant on the shared report database; the lists are made anew
// for every test.
class PercRepTest : public ::testing::Test
{
protected:
    TContracts contracts{&test::TReportDb::Db()};
    TPenaltyContracts penalty{&test::TReportDb::Db()};
};

TEST_F(PercRepTest, OpeningRowInSilverThenTheThreeDaysOfThePeriod)
{
    const TPreparedReport rep = Prepare(contracts, 101, QDate(2003, 4, 10), QDate(2003, 4, 12));
    test::ExpectGolden(rep, QStringLiteral("percRep_101_period"));
    EXPECT_TRUE(rep.landscape);
    ASSERT_EQ(rep.pages.size(), 1u);
}

// None of the three days is a boundary of the calculation, so with opsOnly their rows drop out.
// The opening row does not depend on the switch.
TEST_F(PercRepTest, OpsOnlyWithoutBoundariesInThePeriodPrintsTheOpeningRowAlone)
{
    const TPreparedReport rep = Prepare(contracts, 101, QDate(2003, 4, 10), QDate(2003, 4, 12), true);
    test::ExpectGolden(rep, QStringLiteral("percRep_101_opsonly"));
    const QStringList rows = DetailRows(rep);
    // One detail row, then the two footer copies (a column without rows gets no footer).
    ASSERT_GE(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1 | 01.03.2003 | 10000,00")));
}

// The contract starts on 01.03.2003 and the period ends in January. The opening row still carries
// the contract's own day, and no January date may appear below it.
TEST_F(PercRepTest, APeriodEndingBeforeTheContractGivesTheOpeningRowOnly)
{
    const TPreparedReport rep = Prepare(contracts, 101, QDate(2003, 1, 1), QDate(2003, 1, 31));
    const QStringList rows = DetailRows(rep);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1 | 01.03.2003 |")));
    EXPECT_FALSE(rows.join(QLatin1Char('\n')).contains(QStringLiteral(".01.2003")));
}

// A one-day period gives four detail rows: the opening row, the day itself and its two operations.
// An operation row has 0 in the first cell, which tells it from the day row with its count of 10.
TEST_F(PercRepTest, TwoOperationsOfOneDayFollowTheDayRowInOpIdOrder)
{
    const TPreparedReport rep = Prepare(contracts, 102, QDate(2003, 3, 10), QDate(2003, 3, 10));
    test::ExpectGolden(rep, QStringLiteral("percRep_102_two_ops"));
    const QStringList rows = DetailRows(rep);
    ASSERT_GE(rows.size(), 4);
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("10 | 10.03.2003 |")));
    // OP_ID 20 (interest 200,00) was stored after OP_ID 21 (loan 1000,00) but comes first.
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("0 | 10.03.2003 |")));
    // Of these two cells the first is the principal paid and the second the interest paid, so the
    // pair shows which operation was printed.
    EXPECT_TRUE(rows[2].contains(QStringLiteral("| 0,00 | 200,00 |")));
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("0 | 10.03.2003 |")));
    EXPECT_TRUE(rows[3].contains(QStringLiteral("| 1000,00 | 0,00 |")));
}

TEST_F(PercRepTest, TheTitleShowsTheRateInItsNaturalForm)
{
    const TPreparedReport rep = Prepare(contracts, 102, QDate(2003, 3, 10), QDate(2003, 3, 10));
    const QStringList rows = rep.pages.at(0).RowTexts();
    // The rate loses its trailing zero: 10,5 and not 10,50.
    EXPECT_TRUE(rows.contains(QStringLiteral("Процентная ставка: 10,5%")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Расчет процентов с 10.03.2003 по 10.03.2003")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Расчет сформирован 15.04.2003")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Иванов Иван Иванович")));
}

// On paper interest and penalty share a column. Before the payment it is 100,00 + 15,50 = 115,50;
// the payment of 20,00 + 5,00 takes off 25,00 and leaves 90,50.
TEST_F(PercRepTest, PenaltyVariantPrintsInterestWithPenalty)
{
    const TPreparedReport rep = Prepare(penalty, 201, QDate(2003, 3, 31), QDate(2003, 3, 31));
    test::ExpectGolden(rep, QStringLiteral("percRep_201_penalty"));
    const QStringList rows = DetailRows(rep);
    ASSERT_GE(rows.size(), 3);
    // Interest 100,00 and penalty 15,50 owed on the day the penalty starts.
    EXPECT_EQ(rows[1], QStringLiteral("1 | 31.03.2003 | 1000,00 | 115,50 | 0,00 | 0,00 | 0,00 | 1000,00"));
    // A payment of 20,00 interest and 5,00 penalty.
    EXPECT_EQ(rows[2], QStringLiteral("0 | 31.03.2003 | 1000,00 | 90,50 | 0,00 | 25,00 | 0,00 | 1000,00"));
}

// The message must equal the given text, with nothing added. The window behaves differently and
// appends its unit and a number.
TEST_F(PercRepTest, AMissingContractRaisesTheGivenError)
{
    try {
        Prepare(contracts, 999, QDate(2003, 3, 1), QDate(2003, 3, 2));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), kFailure);
    }
}

// The period has 122 days, which with the opening row makes 123 rows. The first page takes 58 of
// them, so both its columns must be full and therefore equal, and the rest goes to the second
// page.
TEST_F(PercRepTest, ALongPeriodRunsDownTheFirstColumnThenTheSecondAndOnToTheNextPage)
{
    const TPreparedReport rep = Prepare(contracts, 101, QDate(2003, 3, 1), QDate(2003, 6, 30));
    ASSERT_GE(rep.pages.size(), 2u);
    int col0 = 0, col1 = 0;
    for (const TPreparedCell& c : rep.pages[0].cells)
        if (c.band == TBandKind::Detail)
            (c.column == 0 ? col0 : col1)++;
    EXPECT_GT(col0, 0);
    EXPECT_EQ(col0, col1);
    // The header is not repeated on later pages.
    for (const TPreparedCell& c : rep.pages[1].cells)
        EXPECT_NE(c.band, TBandKind::DetailHeader);
}

// The opening row takes one place, so 57 days fill the 58 places of page one exactly, 56 leave one
// free, and 131 fill two pages. If the closing line did not fit under full columns, it would move
// to a page of its own and the page count would be one too high.
TEST_F(PercRepTest, TheClosingLineStaysOnThePageOfTheLastRows)
{
    // 58 rows fill both columns of the first page; 58 + 74 the second page as well.
    for (const auto& [days, pages] : {std::pair{57, 1u}, std::pair{56, 1u}, std::pair{57 + 74, 2u}}) {
        const QDate from(2003, 3, 1);
        // Both ends of the period count, hence days - 1: 57 days from 01.03.2003 end on
        // 26.04.2003.
        const TPreparedReport rep = Prepare(contracts, 101, from, from.addDays(days - 1));
        ASSERT_EQ(rep.pages.size(), pages) << days << " days";
        int closing = 0;
        for (const TPreparedCell& c : rep.pages.back().cells)
            if (c.band == TBandKind::DetailFooter)
                ++closing;
        // One closing line for each of the two columns.
        EXPECT_EQ(closing, 2) << days << " days";
    }
}

// ---------------------------------------------------------------------------------------------
// The window

class OpsReportFormTest : public ::testing::Test
{
protected:
    // Fixes the current day for the whole test. Being the first member, it is in place before the
    // lists and the window are made.
    TFixedToday today{test::kToday};
    TContracts contracts{&test::TReportDb::Db()};
    TPenaltyContracts penalty{&test::TReportDb::Db()};
};

TEST_F(OpsReportFormTest, SetContractShowsTheContractFromItsDayToToday)
{
    TOpsReportForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Расчет процентов"));
    EXPECT_EQ(form.ContractId(), -1);
    // The size of the table before any calculation. The count includes column 0, the one for
    // captions, so figures start at column 1.
    EXPECT_EQ(form.GridColCount(), 10);
    form.SetSources(&contracts);
    form.SetContract(101);
    EXPECT_EQ(form.ContractId(), 101);
    EXPECT_EQ(form.NumEdit->text(), QStringLiteral("А-101"));
    EXPECT_EQ(form.ClientEdit->text(), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(form.MonthCombo->currentText(), QStringLiteral("Март"));
    EXPECT_EQ(form.StartDateEdit->date(), QDate(2003, 3, 1));
    EXPECT_EQ(form.EndDateEdit->date(), test::kToday);
    EXPECT_DOUBLE_EQ(form.Rate(), 7.5);
    // Nothing is calculated yet.
    EXPECT_EQ(form.GridCell(1, 1), QString());
}

// The on-screen table is readable: every figure fits its column and the rows say what they hold.
TEST_F(OpsReportFormTest, TheTableShowsWholeFiguresAndRowCaptions)
{
    TOpsReportForm form;
    form.SetSources(&contracts);
    form.SetContract(101);
    form.CalcPercentsActExecute();
    QTableWidget* g = form.StringGrid1;
    // From 01.03 to 15.04.2003 there are 46 days. The check makes sure that the loops below really
    // see a long table.
    ASSERT_GT(g->columnCount(), 30);
    const QFontMetrics fm(g->font());
    // The widget keeps the captions in its vertical header, so its column c is column c + 1 for
    // GridCell. A width equal to the text is not enough, as the cell needs some margin.
    for (int c = 0; c < g->columnCount(); ++c)
        for (int r = 0; r < kOpsGridRows; ++r)
            EXPECT_GT(g->columnWidth(c), fm.horizontalAdvance(form.GridCell(c + 1, r)))
                << "column " << c + 1 << " row " << r << ": " << form.GridCell(c + 1, r).toStdString();
    QStringList captions;
    // A row without a header item adds an empty string, which the last check then finds.
    for (int r = 0; r < g->rowCount(); ++r)
        captions << (g->verticalHeaderItem(r) ? g->verticalHeaderItem(r)->text() : QString());
    EXPECT_EQ(captions.first(), QStringLiteral("Долг по осн. сумме"));
    EXPECT_FALSE(captions.contains(QString())) << captions.join('|').toStdString();
}

TEST_F(OpsReportFormTest, CalculationFillsOneColumnPerRowAndLeavesNoStaleColumns)
{
    TOpsReportForm form;
    form.SetSources(&contracts);
    form.SetContract(101);
    form.StartDateEdit->setDate(QDate(2003, 4, 10));
    form.EndDateEdit->setDate(QDate(2003, 4, 12));
    form.CalcPercentsActExecute();
    // Captions, the opening row and three days make five columns.
    ASSERT_EQ(form.GridColCount(), 5);
    const QStringList opening = {"1", "10000", "0", "0", "0", "0", "10000", "%"};
    for (int r = 0; r < kOpsGridRows; ++r)
        EXPECT_EQ(form.GridCell(1, r), opening[r]) << "row " << r;
    // 10.04.2003: the 11th day of the run on 10 750,00 after the boundary of 31.03.
    const QStringList day = {"11", "10000", "1045,62", "0", "0", "0", "10750", ""};
    for (int r = 0; r < kOpsGridRows; ++r)
        EXPECT_EQ(form.GridCell(2, r), day[r]) << "row " << r;
    // The boundary added 750,00 to the 10 000,00. At 7,5 % over 30 days, 10 750,00 brings 26,875 a
    // day: 13 days and the earlier 750,00 make 1099,375, shown as 1099,38, just as 11 days make
    // 1045,625, shown as 1045,62.
    EXPECT_EQ(form.GridCell(4, 2), QStringLiteral("1099,38"));

    // The second calculation is shorter than the first. Only the captions and the opening row
    // remain, and column 2, which held 10.04.2003 before, must now read as empty.
    form.OpsOnlyCheck->setChecked(true);
    form.CalcPercentsActExecute();
    EXPECT_EQ(form.GridColCount(), 2);
    EXPECT_EQ(form.GridCell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(form.GridCell(2, 2), QString());
}

TEST_F(OpsReportFormTest, OperationRowsShowWhatWasPaid)
{
    TOpsReportForm form;
    form.SetSources(&contracts);
    form.SetContract(102);
    form.StartDateEdit->setDate(QDate(2003, 3, 10));
    form.EndDateEdit->setDate(QDate(2003, 3, 10));
    form.CalcPercentsActExecute();
    // The columns are captions, opening row, day, and the two operations in the order of OP_ID.
    // Interest of 200 is paid in column 3; the 1000 of principal in column 4 brings the debt down
    // to 9000.
    ASSERT_EQ(form.GridColCount(), 5);
    EXPECT_EQ(form.GridCell(3, 0), QStringLiteral("0"));
    EXPECT_EQ(form.GridCell(3, 4), QStringLiteral("200"));
    EXPECT_EQ(form.GridCell(4, 3), QStringLiteral("1000"));
    EXPECT_EQ(form.GridCell(4, 1), QStringLiteral("9000"));
}

// The screen table keeps the penalty out: 100 owed, 20 paid, 80 left. The dataset behind the
// printed form adds it, so the same rows give 115.5 owed and 25.0 paid there. A change to one view
// must not carry over to the other.
TEST_F(OpsReportFormTest, PenaltyWindowShowsInterestWithoutPenaltyOnScreen)
{
    TPenaltyOpsReportForm form;
    form.SetSources(&penalty);
    form.SetContract(201);
    EXPECT_DOUBLE_EQ(form.Rate(), 10.0);
    form.StartDateEdit->setDate(QDate(2003, 3, 31));
    form.EndDateEdit->setDate(QDate(2003, 3, 31));
    form.CalcPercentsActExecute();
    ASSERT_EQ(form.GridColCount(), 4);
    EXPECT_EQ(form.GridCell(2, 2), QStringLiteral("100"));
    EXPECT_EQ(form.GridCell(2, 7), QStringLiteral("%"));
    EXPECT_EQ(form.GridCell(3, 4), QStringLiteral("20"));
    EXPECT_EQ(form.GridCell(3, 2), QStringLiteral("80"));
    // The event dataset of the same window answers with the penalty included.
    form.MyDS().First();
    // From the opening row, the first step leads to the day and the second to the payment.
    form.MyDS().Next();
    EXPECT_DOUBLE_EQ(form.MyDS().FieldValue(QStringLiteral("PERC")).toDouble(), 115.5);
    form.MyDS().Next();
    EXPECT_DOUBLE_EQ(form.MyDS().FieldValue(QStringLiteral("PERC_SUM_OUT")).toDouble(), 25.0);
}

// Changing a date field does not recalculate by itself. Opening the dataset does, so the table
// shrinks from five columns to three: captions, opening row and 10.04.2003. This keeps a printout
// in step with the dates on the screen.
TEST_F(OpsReportFormTest, OpeningMyDSRecalculatesWithTheCurrentInputs)
{
    TOpsReportForm form;
    form.SetSources(&contracts);
    form.SetContract(101);
    form.StartDateEdit->setDate(QDate(2003, 4, 10));
    form.EndDateEdit->setDate(QDate(2003, 4, 12));
    form.CalcPercentsActExecute();
    form.EndDateEdit->setDate(QDate(2003, 4, 10));
    form.MyDS().Open();
    EXPECT_EQ(form.GridColCount(), 3);
    EXPECT_TRUE(form.MyDS().IsActive());
    // After Open the cursor stands on the opening row, which is marked as a reference row; an
    // ordinary day has an empty string there.
    EXPECT_EQ(form.MyDS().FieldValue(QStringLiteral("IS_REF")).toString(), QStringLiteral("Да"));
    EXPECT_EQ(form.MyDS().FieldValue(QStringLiteral("DATE")).toDate(), QDate(2003, 3, 1));
    // The period and the current day come as finished text for the title, whereas DATE of a row is
    // a real date.
    EXPECT_EQ(form.MyDS().FieldValue(QStringLiteral("STARTDATE")).toString(), QStringLiteral("10.04.2003"));
    EXPECT_EQ(form.MyDS().FieldValue(QStringLiteral("TODAY")).toString(), QStringLiteral("15.04.2003"));
    EXPECT_FALSE(form.MyDS().FieldValue(QStringLiteral("OTHER")).isValid());
    EXPECT_EQ(form.MyDS().FieldNames(), TOpsReportRows::FieldsList());
    form.MyDS().Next();
    EXPECT_EQ(form.MyDS().FieldValue(QStringLiteral("IS_REF")).toString(), QString());
    // There are two rows, so the second step reaches the end. A further step must stay there, and
    // stepping back three times must stop at the first row without running past it.
    form.MyDS().Next();
    EXPECT_TRUE(form.MyDS().Eof());
    form.MyDS().Next();
    EXPECT_TRUE(form.MyDS().Eof());
    form.MyDS().Prior();
    form.MyDS().Prior();
    form.MyDS().Prior();
    EXPECT_EQ(form.MyDS().FieldValue(QStringLiteral("DATE")).toDate(), QDate(2003, 3, 1));
}

// The year is taken from the start date and the old end date is ignored: 2004 gives 29 days in
// February although the end stood in 2006. No contract is needed for this.
TEST_F(OpsReportFormTest, PickingAMonthKeepsTheStartYear)
{
    TOpsReportForm form;
    form.StartDateEdit->setDate(QDate(2004, 7, 15));
    form.EndDateEdit->setDate(QDate(2006, 1, 1));
    form.MonthCombo->setCurrentIndex(1);
    form.MonthComboChange();
    EXPECT_EQ(form.StartDateEdit->date(), QDate(2004, 2, 1));
    EXPECT_EQ(form.EndDateEdit->date(), QDate(2004, 2, 29));
    EXPECT_EQ(form.StartDateEdit->text(), QStringLiteral("01.02.2004"));
}

// Pairs a window with the unit name that its error message must contain.
struct TUnitCase
{
    bool penaltyWindow;
    const char* unit;
};

// Adds a parameter to the existing fixture, so the fixed day and both contract lists stay
// available.
class ReadFailureTest : public OpsReportFormTest, public ::testing::WithParamInterface<TUnitCase>
{
};

// A readable contract is loaded first, so that there are field contents to keep. After the failed
// call the window still shows the old number but already holds the new id.
TEST_P(ReadFailureTest, AMissingContractNamesTheWindowsUnitAndKeepsTheFields)
{
    std::unique_ptr<TOpsReportForm> form;
    if (GetParam().penaltyWindow) {
        form = std::make_unique<TPenaltyOpsReportForm>();
        form->SetSources(&penalty);
        form->SetContract(201);
    } else {
        form = std::make_unique<TOpsReportForm>();
        form->SetSources(&contracts);
        form->SetContract(101);
    }
    const QString num = form->NumEdit->text();
    try {
        form->SetContract(999);
        FAIL() << "no error";
    } catch (const Exception& e) {
        const QString prefix = QStringLiteral("Не удалось прочитать информацию из базы данных \n\nInfo: ") +
                               QString::fromLatin1(GetParam().unit) + QLatin1Char(':');
        EXPECT_TRUE(e.Message().startsWith(prefix)) << e.Message().toStdString();
        bool lineOk = false;
        // What follows the colon must be a whole number and nothing else. Its value is left open,
        // so edits to the unit do not break the test.
        e.Message().mid(prefix.size()).toInt(&lineOk);
        EXPECT_TRUE(lineOk) << e.Message().toStdString();
    }
    EXPECT_EQ(form->NumEdit->text(), num);
    EXPECT_EQ(form->ContractId(), 999);
    // The calculation now fails on the new id until a readable contract is chosen.
    EXPECT_THROW(form->CalcPercentsActExecute(), Exception);
}

INSTANTIATE_TEST_SUITE_P(Variants, ReadFailureTest,
                         ::testing::Values(TUnitCase{false, "OpsReportUnit"}, TUnitCase{true, "PenaltyOpsReportUnit"}),
                         [](const ::testing::TestParamInfo<TUnitCase>& info) {
                             // The names end up in the test list, as in "Variants/ReadFailureTest"
                             // with "First" or "Penalty" at the end.
                             return std::string(info.param.penaltyWindow ? "Penalty" : "First");
                         });

// The button stays disabled until SetSources also gets a way to make a list and a chooser. The
// chooser receives a newly made list, so whatever it does there leaves the window's own list
// alone.
TEST_F(OpsReportFormTest, TheChooserGivesAnotherContractOnAListOfItsOwn)
{
    TOpsReportForm form;
    EXPECT_FALSE(form.NumEditButton->isEnabled());
    TContracts* handed = nullptr;
    form.SetSources(
        &contracts, [] { return std::make_unique<TContracts>(&test::TReportDb::Db()); },
        [&](QWidget*, TContracts& list) {
            // The address is kept for comparison only and is not followed later, since the list
            // may be gone once the chooser has returned.
            handed = &list;
            return 102;
        });
    EXPECT_TRUE(form.NumEditButton->isEnabled());
    form.SetContract(101);
    form.NumEditButtonClick();
    EXPECT_NE(handed, nullptr);
    EXPECT_NE(handed, &contracts);
    EXPECT_EQ(form.NumEdit->text(), QStringLiteral("А-102"));
    EXPECT_DOUBLE_EQ(form.Rate(), 10.5);
}

// A chooser answers -1 when nothing was picked. The window must then keep its contract and not try
// to load that id.
TEST_F(OpsReportFormTest, AChooserThatPicksNothingChangesNothing)
{
    TOpsReportForm form;
    form.SetSources(
        &contracts, [] { return std::make_unique<TContracts>(&test::TReportDb::Db()); },
        [](QWidget*, TContracts&) { return -1; });
    form.SetContract(101);
    form.NumEditButtonClick();
    EXPECT_EQ(form.ContractId(), 101);
    EXPECT_EQ(form.NumEdit->text(), QStringLiteral("А-101"));
}

} // namespace
