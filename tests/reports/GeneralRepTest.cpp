// "Общий отчет" of both variants on a small fixture: the printed templates against golden files,
// the rows and totals they hold, the read failure and the window.
//
// The period is November 2003. First variant (OFF_FLAG 0 unless said), loans of 1 000,00 at 10 %:
//   501  closed 31.10.2003, before the start                         -> not listed
//   502  closed 20.11.2003 with 1 050,00 paid back (50,00 too much)  -> over 50, missing 0
//   503  closed 25.11.2003 with 950,00 paid back (50,00 still owed)  -> over 0, missing -50
//   504  opened 05.12.2003, after the end                            -> not listed
//   505  closed on the start day, 01.11.2003, paying 25,00 interest  -> listed with it
//   506  OFF_FLAG 1, open, 2 000,00; pays 60,00 interest on 10.11.2003 -> the N columns only
//   507  sold 20.11.2003 for 1 500,00                                 -> income and profit
//   508  sold 05.12.2003, after the end                               -> its principal, no sale
//   509  closed 10.11.2003 with a SALES row left behind               -> the sale counts nothing
//   510  open, pays 10,00 interest and a row with no interest sum    -> 10
// Second variant: 601 pays 20,00 interest and 5,00 penalty, 602 only 7,00 penalty (no interest
// sum), 603 is sold in the period.

#include "ReportFixture.h"

#include "data/Errors.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"
#include "reports/GeneralRepData.h"
#include "reports/GeneralRepUnit.h"
#include "reports/PenaltyGeneralRepUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::report;

namespace {

// Both days are fixed, since the fixture's dates are set around them: 501 closes the day before
// kStart, 505 on kStart itself, and 504 and 508 have their dates five days after kEnd. Moving
// either day changes which contracts are listed.
const QDate kStart(2003, 11, 1);
const QDate kEnd(2003, 11, 30);

// Fills an empty database with one client and one agent, both with id 1, to whom the contracts
// below belong. Sums are stored in hundredths, so 100000 is 1 000,00, and the rate is in
// hundredths of a percent, so 1000 is 10 %. The ids are fixed, so this must run once per database.
void SeedGeneralDb(TDatabase& db)
{
    db.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (1, ?, ?)"),
            {QStringLiteral("Сидоров"), QStringLiteral("ул. Мира, 2")});
    db.Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, GROUP_ID) values (1, ?, 0)"),
            {QStringLiteral("Петров")});
    // Inserts a contract and its deposit for either variant. An empty prefix leads to CONTRACTS
    // and DEPOSITS, "PENALTY_" to the tables of the second variant. State 0 is open, 1 closed and
    // 2 sold. The contract number is built from the id, so 501 becomes "Г-501" and 603 becomes
    // "Ш-603".
    auto contract = [&](const QString& prefix, int id, const QDate& date, int state, const QVariant& close, int sum,
                        int off) {
        db.Exec(QStringLiteral("insert into %1CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                               "CONTRACT_STATE, CONTRACT_CLOSE, CONTRACT_NUM) values (?, 1, 1, ?, ?, ?, ?)")
                    .arg(prefix),
                {id, date, state, close,
                 QStringLiteral("%1-%2").arg(prefix.isEmpty() ? QStringLiteral("Г") : QStringLiteral("Ш")).arg(id)});
        // The deposits need separate statements, because the second variant's row also carries
        // PENALTY_PERC.
        if (prefix.isEmpty())
            db.Exec(QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, OFF_FLAG) "
                                   "values (?, ?, 1000, ?)"),
                    {id, sum, off});
        else
            db.Exec(QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, OFF_FLAG, "
                                   "PENALTY_PERC) values (?, ?, 1000, ?, 50)"),
                    {id, sum, off});
    };
    // A null that still has the date type, used as CONTRACT_CLOSE for contracts in state 0.
    const QVariant open(QMetaType(QMetaType::QDate));
    const QDate sep(2003, 9, 1);
    contract(QString(), 501, sep, 1, QDate(2003, 10, 31), 100000, 0);
    contract(QString(), 502, sep, 1, QDate(2003, 11, 20), 100000, 0);
    contract(QString(), 503, sep, 1, QDate(2003, 11, 25), 100000, 0);
    contract(QString(), 504, QDate(2003, 12, 5), 0, open, 100000, 0);
    contract(QString(), 505, QDate(2003, 10, 1), 1, kStart, 100000, 0);
    contract(QString(), 506, QDate(2003, 10, 1), 0, open, 200000, 1);
    contract(QString(), 507, QDate(2003, 8, 1), 2, QDate(2003, 11, 20), 100000, 0);
    contract(QString(), 508, QDate(2003, 8, 1), 2, QDate(2003, 12, 5), 100000, 0);
    contract(QString(), 509, sep, 1, QDate(2003, 11, 10), 100000, 0);
    contract(QString(), 510, QDate(2003, 10, 1), 0, open, 100000, 0);

    // One counter serves both operation tables. The first variant takes 1 to 12, so the first
    // penalty operation gets 13.
    int opId = 1;
    auto op = [&](int id, const QDate& date, const QVariant& sum, const QVariant& perc) {
        db.Exec(QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, OP_PERC_SUM, "
                               "OP_DATE) values (?, 1, ?, 1, ?, ?, ?)"),
                {opId++, id, sum, perc, date});
    };
    // Paid the day before the start. If 501 were listed by mistake, its 200,00 of interest would
    // show up in the totals.
    op(501, QDate(2003, 10, 31), 100000, 20000);
    // The 100,00 paid in October lies before the period, so 502 must show 30,00 of interest
    // received and not 130,00.
    op(502, QDate(2003, 10, 1), 0, 10000);
    // Principal paid back is 105000 against a loan of 100000; the 5000 left over is what the row
    // test expects in the over field.
    op(502, QDate(2003, 11, 20), 105000, 3000);
    op(503, QDate(2003, 10, 1), 0, 10000);
    // 95000 paid against 100000 leaves -5000 in underBase. As with 502, the October interest stays
    // out, so the row holds 8000 and not 18000.
    op(503, QDate(2003, 11, 25), 95000, 8000);
    op(505, kStart, 100000, 2500);
    op(506, QDate(2003, 11, 10), 0, 6000);
    // A part payment before the period: it lowers the principal of 508 to 90000 at the end date,
    // while its 30,00 of interest belongs to September and is not counted.
    op(508, QDate(2003, 9, 1), 10000, 3000);
    op(509, QDate(2003, 11, 10), 100000, 7000);
    op(510, QDate(2003, 11, 3), 0, 1000);
    // The null interest sum must add nothing and must not spoil the total: 510 keeps the 1000 of
    // the day before.
    op(510, QDate(2003, 11, 4), 0, QVariant(QMetaType(QMetaType::Int)));
    // After the end: no part of November's interest.
    op(510, QDate(2003, 12, 1), 0, 1000);

    // Both variants share the SALES table, which is why this text has no prefix and why the
    // contract ids of the two variants must not overlap. The last two values are the percentages
    // 10 and 15 that the second variant's sale check passes again.
    const QString sale = QStringLiteral("insert into SALES (CONTRACT_ID, AGENT_ID, SALE_SUM, SALE_PERC1, SALE_PERC2) "
                                        "values (?, 1, ?, 10, 15)");
    db.Exec(sale, {507, 150000});
    db.Exec(sale, {508, 150000});
    db.Exec(sale, {509, 150000});

    const QString p = QStringLiteral("PENALTY_");
    contract(p, 601, QDate(2003, 10, 1), 0, open, 100000, 0);
    // OFF_FLAG 1 here gives the second variant a contract for the N columns too, next to 601 and
    // 603 with OFF_FLAG 0.
    contract(p, 602, QDate(2003, 10, 1), 0, open, 100000, 1);
    contract(p, 603, QDate(2003, 9, 1), 2, QDate(2003, 11, 15), 100000, 0);
    auto pop = [&](int id, const QDate& date, const QVariant& perc, const QVariant& penalty) {
        db.Exec(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                               "OP_PERC_SUM, OP_PENALTY_SUM, OP_DATE) values (?, 1, ?, 1, 0, ?, ?, ?)"),
                {opId++, id, perc, penalty, date});
    };
    pop(601, QDate(2003, 11, 5), 2000, 500);
    pop(602, QDate(2003, 11, 6), QVariant(QMetaType(QMetaType::Int)), 700);
    db.Exec(sale, {603, 200000});
}

// Creates and seeds the database on the first call and keeps it until the program ends. Later
// tests get the same rows, so a test that needs different data must make a database of its own, as
// the one for the missing sale does.
TDatabase& GeneralDb()
{
    static std::unique_ptr<test::TTestDatabase> db = [] {
        auto t = test::TTestDatabase::Embedded(QStringLiteral("general"));
        SeedGeneralDb(t->Db());
        return t;
    }();
    return db->Db();
}

// One run of the parameterised tests. The name becomes the last part of the test's name, so it has
// to be unique and made of letters, digits or underscores.
struct TVariantCase
{
    const char* name;
    bool second;
};

// Runs the same checks on both variants. The parameter picks the contract list and the query set
// together, since the calculator comes from the list and has to fit the tables that the queries
// read.
class GeneralRepTest : public ::testing::TestWithParam<TVariantCase>
{
protected:
    std::unique_ptr<TContracts> List()
    {
        if (GetParam().second)
            return std::make_unique<TPenaltyContracts>(&GeneralDb());
        return std::make_unique<TContracts>(&GeneralDb());
    }
    const TGenRepQueries& Queries() const { return GetParam().second ? PenaltyGenRepQueries() : GenRepQueries(); }
    // Builds a new list and new report data on every call, so a test can prepare several templates
    // in a row without rows of one reaching the next.
    TPreparedReport Prepare(bool full, bool off, TGenRepData** out = nullptr)
    {
        list_ = List();
        data_ = std::make_unique<TGenRepData>(&GeneralDb(), Queries(), list_->Calculator());
        if (out)
            *out = data_.get();
        return PrepareGeneralReport(*data_, kStart, kEnd, full, off);
    }
    // Declared before data_ so that it is destroyed after it: data_ is built with this list's
    // calculator.
    std::unique_ptr<TContracts> list_;
    std::unique_ptr<TGenRepData> data_;
};

// Every page's rows after the title and the header.
QStringList BodyRows(const TPreparedReport& rep)
{
    QStringList out;
    for (const TPreparedPage& page : rep.pages) {
        const QStringList rows = page.RowTexts();
        for (int i = 0; i < rows.size(); ++i) {
            // The rows arrive as plain text without their band, so the title and header are known
            // by how they begin. They may occur on any page and are dropped there; the "Итого" row
            // stays and is the last one in the result.
            if (rows[i].startsWith(QStringLiteral("Общий отчет")) || rows[i].startsWith(QStringLiteral("№ Договора")))
                continue;
            out << rows[i];
        }
    }
    return out;
}

// Splits a printed row at the separator between its cells: "506 | 0,00" gives "506" and "0,00".
QStringList Cells(const QString& row)
{
    return row.split(QStringLiteral(" | "));
}

double Number(const QString& text)
{
    bool ok = false;
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return v;
}

TEST_P(GeneralRepTest, TemplatesMatchTheirGoldenFiles)
{
    for (bool off : {false, true}) {
        for (bool full : {true, false}) {
            // Both variants print from templates of the same names, so the suffix keeps their
            // golden files apart, as in "generalRep" and "generalRep_penalty".
            const QString name = GenRepTemplateName(full, off) +
                                 (GetParam().second ? QStringLiteral("_penalty") : QString());
            SCOPED_TRACE(name.toStdString());
            const TPreparedReport rep = Prepare(full, off);
            // The forms limited to O have fewer columns and stay upright; the others are printed
            // across the page.
            EXPECT_EQ(rep.landscape, !off);
            test::ExpectGolden(rep, name);
        }
    }
}

TEST_P(GeneralRepTest, TotalsAreTheSumsOfThePrintedRowsAndTheShortFormsPrintTheSame)
{
    for (bool off : {false, true}) {
        SCOPED_TRACE(off ? "off" : "all");
        const QStringList full = BodyRows(Prepare(true, off));
        const QStringList brief = BodyRows(Prepare(false, off));
        // A full form needs at least one contract row besides the totals. Both size checks stop
        // the test here, because the lines below index into the lists.
        ASSERT_GE(full.size(), 2);
        ASSERT_EQ(brief.size(), 1);
        const QStringList footer = Cells(full.last());
        EXPECT_EQ(footer[0], QStringLiteral("Итого"));
        EXPECT_EQ(brief[0], full.last());
        // Column 0 is skipped: it holds the contract in the rows and "Итого" in the footer.
        for (int col = 1; col < footer.size(); ++col) {
            double sum = 0;
            // The bound r + 1 leaves out the last row, which is the footer being checked.
            for (int r = 0; r + 1 < full.size(); ++r)
                sum += Number(Cells(full[r]).at(col));
            // The tolerance is a tenth of the smallest printed step of 0,01, so it absorbs binary
            // rounding but not a wrong hundredth.
            EXPECT_NEAR(sum, Number(footer[col]), 0.001) << "column " << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothVariants, GeneralRepTest,
                         ::testing::Values(TVariantCase{"first", false}, TVariantCase{"second", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What each case of the first variant's fixture shows, in hundredths.
TEST(GeneralRepRowsTest, EachCaseOfTheFirstVariant)
{
    TContracts list(&GeneralDb());
    TGenRepData data(&GeneralDb(), GenRepQueries(), list.Calculator());
    data.Open(kStart, kEnd);
    // Expected figures of one contract. The table below must stay in the order of the report's
    // rows, which is by contract id, because the two are compared by index.
    struct TCase
    {
        int id;
        calc::Money sum, perc, profit, cprofit, over, underBase;
    };
    const TCase cases[] = {
        {502, 0, 3000, 0, 0, 5000, 0},   // overpaid by 50,00
        {503, 0, 8000, 0, 0, 0, -5000},  // 50,00 still owed
        {505, 0, 2500, 0, 0, 0, 0},      // closed on the start day
        {506, 200000, 6000, 0, 0, 0, 0}, // OFF_FLAG 1
        {507, 0, 0, 50000, -5100, 0, 0}, // sold in the period
        {508, 90000, 0, 0, 0, 0, 0},     // sold after the end
        {509, 0, 7000, 0, 0, 0, 0},      // closed, a SALES row left behind
        {510, 100000, 1000, 0, 0, 0, 0}, // an operation without an interest sum
    };
    // Ten contracts less two make eight rows. A different count ends the test before the loop can
    // index past the end.
    ASSERT_EQ(data.Rows().size(), std::size(cases)); // 501 (closed before) and 504 (opened after) left out
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TGenRepRow& r = data.Rows()[i];
        const TCase& c = cases[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(r.contractId, c.id);
        EXPECT_EQ(r.sum, c.sum);
        EXPECT_EQ(r.perc, c.perc);
        EXPECT_EQ(r.profit, c.profit);
        EXPECT_EQ(r.cprofit, c.cprofit);
        EXPECT_EQ(r.over, c.over);
        EXPECT_EQ(r.underBase, c.underBase);
        // Only closed contracts miss interest.
        EXPECT_EQ(r.underPerc < 0, c.id == 502 || c.id == 503 || c.id == 505 || c.id == 509);
    }

    // The variables follow the row's OFF_FLAG.
    data.PercQuery().First();
    // Variable answers for the row on which PercQuery stands, so the query is first moved to 506.
    // The Eof check ends the search if that contract is not there.
    while (!data.PercQuery().Eof() && data.PercQuery().FieldValue(QStringLiteral("CONTRACT_ID")).toInt() != 506)
        data.PercQuery().Next();
    // The row holds 200000 hundredths and the variable gives 2000.0. With OFF_FLAG 1 the sum goes
    // to the N variable and the O one stays zero.
    EXPECT_EQ(data.Variable(QStringLiteral("N_SUM")).toDouble(), 2000.0);
    EXPECT_EQ(data.Variable(QStringLiteral("O_SUM")).toDouble(), 0.0);
    EXPECT_EQ(data.Variable(QStringLiteral("StartDate")).toDate(), kStart);
    // An unknown name gives an invalid value and raises no error.
    EXPECT_FALSE(data.Variable(QStringLiteral("O_NOTHING")).isValid());
}

TEST(GeneralRepRowsTest, TheSecondVariantCountsPenaltyAsInterestReceived)
{
    TPenaltyContracts list(&GeneralDb());
    TGenRepData data(&GeneralDb(), PenaltyGenRepQueries(), list.Calculator());
    data.Open(kStart, kEnd);
    ASSERT_EQ(data.Rows().size(), 3u);
    EXPECT_EQ(data.Rows()[0].perc, 2500); // 20,00 interest + 5,00 penalty
    EXPECT_EQ(data.Rows()[1].perc, 700);  // penalty alone, the interest sum empty
    // The sale settled as the sale dialog settles it: the penalty replay's debts on the day.
    const calc::TwoSums s = list.CalcSaleInterest(QDate(2003, 11, 15), 603, 10, 15);
    // The expected figures are calculated from the fixture's own sale: closing day 15.11.2003,
    // price 200000, percentages 10 and 15. The check therefore holds the report to the settlement
    // used elsewhere and not to a fixed number; changing the seeded sale means changing these
    // arguments too.
    EXPECT_EQ(data.Rows()[2].profit, calc::SaleIncome(200000, s));
    EXPECT_EQ(data.Rows()[2].cprofit, calc::SaleProfit(200000, s));
    EXPECT_EQ(data.PercQuery().ValueAt(2, QStringLiteral("CONTRACT_NUM")).toString(), QStringLiteral("Ш-603"));
}

// A contract with OFF_FLAG 1 is not filtered out of the O form. Its line is printed with seven
// zero figures, and the first cell is the bare id, not the stored number "Г-506".
TEST(GeneralRepRowsTest, AnOffFlagOneContractPrintsALineOfZerosInTheOOnlyTemplate)
{
    TContracts list(&GeneralDb());
    TGenRepData data(&GeneralDb(), GenRepQueries(), list.Calculator());
    const QStringList rows = PrepareGeneralReport(data, kStart, kEnd, true, true).pages.at(0).RowTexts();
    EXPECT_TRUE(rows.contains(QStringLiteral("506 | 0,00 | 0,00 | 0,00 | 0,00 | 0,00 | 0,00 | 0,00")));
}

// State 2 with a closing day inside the period makes the report look for a sale, and none is
// stored. Opening the data must then raise an error and not report a profit of zero.
TEST(GeneralRepRowsTest, ASoldContractWithoutItsSaleCannotBeRead)
{
    for (bool second : {false, true}) {
        SCOPED_TRACE(second);
        auto t = test::TTestDatabase::Embedded(QStringLiteral("general-nosale"));
        TDatabase& db = t->Db();
        db.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (1, 'К', 'А')"));
        const QString prefix = second ? QStringLiteral("PENALTY_") : QString();
        db.Exec(QStringLiteral("insert into %1CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
                               "CONTRACT_CLOSE, CONTRACT_NUM) values (1, 1, ?, 2, ?, 'Б-1')")
                    .arg(prefix),
                {QDate(2003, 10, 1), QDate(2003, 11, 10)});
        // No PENALTY_PERC is given here, so one statement fits both deposit tables.
        db.Exec(QStringLiteral("insert into %1DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, OFF_FLAG) "
                               "values (1, 100000, 1000, 0)")
                    .arg(prefix));
        std::unique_ptr<TContracts> list = second ? std::make_unique<TPenaltyContracts>(&db)
                                                  : std::make_unique<TContracts>(&db);
        TGenRepData data(&db, second ? PenaltyGenRepQueries() : GenRepQueries(), list->Calculator());
        try {
            data.Open(kStart, kEnd);
            // FAIL leaves the whole test, so if the first variant raises nothing the second one is
            // not tried.
            FAIL() << "no error";
        } catch (const Exception& e) {
            // The two variants differ only in the unit named at the end. The message goes on after
            // the colon, so its beginning alone is compared.
            const QString expected = QStringLiteral("Не удалось прочитать информацию из базы \n\nInfo: fn: "
                                                    "TGenRepForm::GetSumClosedSum(, ") +
                                     (second ? QStringLiteral("PenaltyGeneralRepUnit:")
                                             : QStringLiteral("generalRepUnit:"));
            EXPECT_TRUE(e.Message().startsWith(expected)) << e.Message().toStdString();
        }
    }
}

TEST(GeneralRepWindowTest, DefaultsMonthPickerAndTemplates)
{
    // Set before the window is made, so that its default month and dates come from 10.02.2004 and
    // not from the real day.
    const TFixedToday today(QDate(2004, 2, 10));
    TContracts list(&GeneralDb());
    TGenRepForm form;
    form.SetSources(&list);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Общий отчет"));
    EXPECT_EQ(form.MonthCombo->count(), 12);
    EXPECT_TRUE(form.fullRepCheck->isChecked());
    EXPECT_EQ(form.fullRepCheck->text(), QStringLiteral("Полный отчет"));
    EXPECT_FALSE(form.OffCheck->isChecked());
    EXPECT_EQ(form.OffCheck->text(), QStringLiteral("O"));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Печать"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Закрыть"));
    form.show();
    // The current month of the leap year.
    EXPECT_EQ(form.MonthCombo->currentText(), QStringLiteral("Февраль"));
    EXPECT_EQ(form.StartDateEdit->date(), QDate(2004, 2, 1));
    EXPECT_EQ(form.EndDateEdit->date(), QDate(2004, 2, 29));
    EXPECT_EQ(form.EndDateEdit->text(), QStringLiteral("29.02.2004"));
    // Another year in the start date, February picked again.
    form.StartDateEdit->setDate(QDate(2003, 7, 15));
    // The index counts from zero, so 1 is February. The handler takes the year from the start
    // date, 2003 here, and so ends the month on the 28th.
    form.MonthCombo->setCurrentIndex(1);
    form.MonthComboChange();
    EXPECT_EQ(form.StartDateEdit->date(), QDate(2003, 2, 1));
    EXPECT_EQ(form.EndDateEdit->date(), QDate(2003, 2, 28));
    // Escape must close the window as a cancelled dialog.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);

    // Pictures are saved only when the variable names a folder. The wait lets the event loop draw
    // the window before it is grabbed.
    const QString shots = qEnvironmentVariable("ZALOGAR_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        form.show();
        QTest::qWait(200);
        form.grab().save(shots + QStringLiteral("/general-rep.png"));
        form.close();
    }

    // The arguments are the full and the O switch. Golden files are named after these results, so
    // a renamed template needs its files renamed as well.
    EXPECT_EQ(GenRepTemplateName(true, false), QStringLiteral("generalRep"));
    EXPECT_EQ(GenRepTemplateName(false, false), QStringLiteral("generalShortRep"));
    EXPECT_EQ(GenRepTemplateName(true, true), QStringLiteral("generalOffRep"));
    EXPECT_EQ(GenRepTemplateName(false, true), QStringLiteral("generalOffShortRep"));
}

} // namespace
