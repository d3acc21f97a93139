// "Проценты за период" and its detailed form, both variants, on the fixture of March 2003.

#include "PeriodPercFixture.h"
#include "ReportFixture.h"

#include "data/Errors.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"
#include "reports/PeriodPercData.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace zalogar;
using namespace zalogar::report;

namespace {

// Both ends belong to the period, so these two dates give 31 daily rows.
const QDate kMarch1(2003, 3, 1);
const QDate kMarch31(2003, 3, 31);

// Picks one of four report classes from the two flags. The report gets pointers to the database
// and the settlement, so callers keep both alive while they use it; the second variant's reports
// take no settlement.
std::unique_ptr<TInterestReport> MakeReport(TDatabase& db, TContracts& settlement, bool second, bool detailed)
{
    // The combined case must be tested first: with both flags set, the plain test for detailed
    // below would also match and return the first variant's report.
    if (detailed && second)
        return std::make_unique<TPenaltyPeriodPercDetReport>(&db);
    if (detailed)
        return std::make_unique<TPeriodPercDetReport>(&db, &settlement);
    if (second)
        return std::make_unique<TPenaltyPeriodPercReport>(&db);
    return std::make_unique<TPeriodPercReport>(&db, &settlement);
}

// Every record of the report's event dataset, each as field -> value.
std::vector<std::map<QString, QVariant>> Records(TInterestReport& rep)
{
    TEventDataSet& ds = rep.DataSet();
    std::vector<std::map<QString, QVariant>> out;
    // Tests call this both on a fresh report and after Prepare, so the dataset is opened only if
    // it is not active yet.
    if (!ds.IsActive())
        ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Callers read the map with at(), so a field name the dataset lacks throws instead of
        // passing for zero.
        std::map<QString, QVariant> r;
        for (const QString& f : ds.FieldNames())
            r[f] = ds.FieldValue(f);
        out.push_back(r);
    }
    return out;
}

// The rows printed by the detail band, and the footer's row.
QStringList DetailRows(const TPreparedReport& rep)
{
    // Takes cells of the Detail band only; the footers are read through BandTexts.
    QStringList rows;
    for (const TPreparedPage& page : rep.pages) {
        // Cells of one row share the column and the top edge in tenths: tops of 12.31 and 12.34
        // both become 123. The map sorts by column first, so a page with several columns reads
        // down one before the next. It is made anew for each page, or rows at the same height on
        // two pages would merge.
        std::map<std::pair<int, int>, QStringList> byTop;
        for (const TPreparedCell& c : page.cells)
            if (c.band == TBandKind::Detail)
                byTop[{c.column, qRound(c.rect.top() * 10)}] << c.text;
        for (const auto& [key, texts] : byTop)
            rows << texts.join(QStringLiteral(" | "));
    }
    return rows;
}

// Gives one entry per cell in page order, without joining cells into rows. The list is empty if
// the band was not printed.
QStringList BandTexts(const TPreparedReport& rep, TBandKind kind)
{
    QStringList texts;
    for (const TPreparedPage& page : rep.pages)
        for (const TPreparedCell& c : page.cells)
            if (c.band == kind)
                texts << c.text;
    return texts;
}

// The test framework builds a new object of this class for each test, so contracts_ is fresh every
// time while the database behind db_ is shared by the whole run.
class PeriodPercTest : public ::testing::Test
{
protected:
    // Must stay above contracts_: members are initialised in the order of declaration, and
    // contracts_ needs this reference.
    TDatabase& db_ = test::TPeriodPercDb::Db();
    TContracts contracts_{&db_};
};

// One print to compare with its stored text. The three flags choose the report and its contents,
// and the name says what must come out.
struct TGoldenCase
{
    // Used three ways: as the expected template name, as the start of the golden file's name and
    // as the test's name. The last use allows only letters, digits and underscores, and no
    // duplicates.
    const char* golden;
    bool second;
    bool detailed;
    // Passed on as the last input of SetInputs; true keeps only contracts of kind О.
    bool off;
};

// PeriodPercTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PeriodPercGoldenTest : public PeriodPercTest, public ::testing::WithParamInterface<TGoldenCase>
{
};

// Prepares one report for March and compares both the template it chose and its whole text. For
// periodPercOffReport the text is held in periodPercOffReport_march.txt.
TEST_P(PeriodPercGoldenTest, MarchAsPrinted)
{
    const TGoldenCase& c = GetParam();
    auto rep = MakeReport(db_, contracts_, c.second, c.detailed);
    rep->SetInputs(kMarch1, kMarch31, c.off);
    // The locale is given outright so that the stored texts, with their decimal commas, do not
    // depend on the machine's settings.
    const TPreparedReport pages = rep->Prepare(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(pages.templateName, QString::fromLatin1(c.golden));
    EXPECT_FALSE(pages.landscape);
    test::ExpectGolden(pages, QString::fromLatin1(c.golden) + QStringLiteral("_march"));
}

// All eight combinations of the three flags. The template names are compared with case, and those
// of the first variant start with a small letter.
INSTANTIATE_TEST_SUITE_P(Templates, PeriodPercGoldenTest,
                         ::testing::Values(TGoldenCase{"periodPercReport", false, false, false},
                                           TGoldenCase{"periodPercOffReport", false, false, true},
                                           TGoldenCase{"periodPercDetReport", false, true, false},
                                           TGoldenCase{"periodPercOffDetReport", false, true, true},
                                           TGoldenCase{"PenaltyPeriodPercReport", true, false, false},
                                           TGoldenCase{"PenaltyPeriodPercOffReport", true, false, true},
                                           TGoldenCase{"PenaltyPeriodPercDetReport", true, true, false},
                                           TGoldenCase{"PenaltyPeriodPercOffDetReport", true, true, true}),
                         [](const ::testing::TestParamInfo<TGoldenCase>& i) { return std::string(i.param.golden); });

// A daily report must print a row for a day without payments too. Counting 0,00 on 02.03 checks
// the amount cells: nine in the first variant, six in the second. The count looks for the text
// inside the row, so an amount like 10,00 would be counted as well; the day must stay empty in the
// fixture.
TEST_F(PeriodPercTest, EveryDayOfTheMonthIsARowAlsoWithoutOperations)
{
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second variant" : "first variant");
        auto rep = MakeReport(db_, contracts_, second, false);
        rep->SetInputs(kMarch1, kMarch31, false);
        const QStringList rows = DetailRows(rep->Prepare(QLocale(QLocale::Russian, QLocale::Russia)));
        // Stops the test here if the count is wrong, since rows[30] below would otherwise read
        // past the end.
        ASSERT_EQ(rows.size(), 31);
        EXPECT_TRUE(rows[0].startsWith(QStringLiteral("01.03.2003 | 0,00 | 0,00 | 0,00"))) << rows[0].toStdString();
        EXPECT_TRUE(rows[30].startsWith(QStringLiteral("31.03.2003"))) << rows[30].toStdString();
        // 02.03 has no operation at all.
        EXPECT_EQ(rows[1].count(QStringLiteral("0,00")), second ? 6 : 9) << rows[1].toStdString();
    }
}

// Reads the records rather than the print, so sums are compared as numbers. The first variant
// drops a sold contract's interest from the day of sale on, while the second keeps it.
TEST_F(PeriodPercTest, InterestOfASoldContractCountsOnlyBeforeItsDayOfSale)
{
    TPeriodPercReport rep(&db_, &contracts_);
    rep.SetInputs(kMarch1, kMarch31, false);
    const auto days = Records(rep);
    ASSERT_EQ(days.size(), 31u);
    // Turns a day of the month into an index: day 10 is days[9]. It relies on the 31 rows checked
    // above.
    auto day = [&](int d) { return days[size_t(d - 1)]; };
    // 303 paid 40,00 on 10.03, before its sale on 15.03; 302's repayment carried no interest.
    EXPECT_DOUBLE_EQ(day(10).at("O_SUM").toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(day(10).at("N_SUM").toDouble(), 0.0);
    // 25,00 on the day of sale and 10,00 after it are left out; 301's 30,00 stays.
    EXPECT_DOUBLE_EQ(day(15).at("O_SUM").toDouble(), 0.0);
    // With 303's payment the sum would be 40,00.
    EXPECT_DOUBLE_EQ(day(20).at("O_SUM").toDouble(), 30.0);
    // Two payments of one day add up; О and Н apart.
    EXPECT_DOUBLE_EQ(day(5).at("O_SUM").toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(day(5).at("N_SUM").toDouble(), 70.0);
    EXPECT_EQ(day(31).at("OP_DATE").toDate(), kMarch31);
    // The last day is included, and the 12,00 paid on 01.04 is not added to it.
    EXPECT_DOUBLE_EQ(day(31).at("O_SUM").toDouble(), 15.0);

    // The second variant leaves nothing out: 401 paid 3,00 on its day of sale.
    TPenaltyPeriodPercReport penalty(&db_);
    penalty.SetInputs(kMarch1, kMarch31, false);
    const auto pdays = Records(penalty);
    // Indexes count from 0 here: 14 is 15.03, 11 is 12.03 and 17 is 18.03.
    EXPECT_DOUBLE_EQ(pdays[14].at("O_SUM").toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(pdays[11].at("O_SUM").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(pdays[11].at("O_PENALTY_SUM").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(pdays[17].at("N_PENALTY_SUM").toDouble(), 7.5);
}

// Expected values come from TSales instead of being written out, so the test checks that report
// and settlement agree. It does so first on the daily rows, then on the detailed ones.
TEST_F(PeriodPercTest, SaleFiguresAreThoseOfTheSaleSettlement)
{
    // What the sale list computes for each sale, contract by contract.
    TSales sales(&db_);
    // TSales returns whole hundredths, the report's fields hold full units.
    const double income303 = double(sales.GetIncome(303)) / 100;
    const double profit303 = double(sales.GetProfit(303)) / 100;
    const double income304 = double(sales.GetIncome(304)) / 100;
    const double profit304 = double(sales.GetProfit(304)) / 100;
    // Makes sure the fixture still holds a loss, so that a negative result is covered.
    ASSERT_LT(income304, 0); // sold below the loan
    // If the two were equal, a report that swapped the PROFIT and CPROFIT fields would go
    // unnoticed.
    ASSERT_NE(income303, profit303);

    TPeriodPercReport daily(&db_, &contracts_);
    daily.SetInputs(kMarch1, kMarch31, false);
    const auto days = Records(daily);
    // Index 14 is 15.03, the day both 303 and 304 were sold. Their figures stay apart because 303
    // is of kind О and 304 of kind Н.
    const auto& sale = days[14];
    EXPECT_DOUBLE_EQ(sale.at("O_SALE_PROFIT").toDouble(), income303);
    EXPECT_DOUBLE_EQ(sale.at("O_SALE_CPROFIT").toDouble(), profit303);
    EXPECT_DOUBLE_EQ(sale.at("N_SALE_PROFIT").toDouble(), income304);
    EXPECT_DOUBLE_EQ(sale.at("N_SALE_CPROFIT").toDouble(), profit304);
    // No other day may show sale income, 25.03 included, where 305 was closed with its sale row
    // still present.
    for (size_t d = 0; d < days.size(); ++d) {
        if (d != 14) {
            EXPECT_DOUBLE_EQ(days[d].at("O_SALE_PROFIT").toDouble() + days[d].at("N_SALE_PROFIT").toDouble(), 0.0)
                << "day " << d + 1;
        }
    }

    // The detailed report: a 0,00 row on the day of sale carrying the sale.
    TPeriodPercDetReport detailed(&db_, &contracts_);
    detailed.SetInputs(kMarch1, kMarch31, false);
    int saleRows = 0;
    for (const auto& r : Records(detailed)) {
        // NUM converts to the bare contract number in the first variant; in the second it is text
        // such as "Ш-402".
        const int num = r.at("NUM").toInt();
        // The date is needed besides the number, since 303 also has a row for its payment of
        // 10.03.
        const bool saleRow = r.at("OP_DATE").toDate() == QDate(2003, 3, 15) && (num == 303 || num == 304);
        if (!saleRow) {
            EXPECT_DOUBLE_EQ(r.at("O_SALE_PROFIT").toDouble() + r.at("N_SALE_PROFIT").toDouble() +
                                 r.at("O_SALE_CPROFIT").toDouble() + r.at("N_SALE_CPROFIT").toDouble(),
                             0.0)
                << num;
            continue;
        }
        ++saleRows;
        // The 25,00 that 303 paid on the day of sale must not turn up in the sale's row.
        EXPECT_DOUBLE_EQ(r.at("O_SUM").toDouble() + r.at("N_SUM").toDouble(), 0.0);
        // Each sale fills only the pair of fields of its own kind and leaves the other pair at
        // zero.
        EXPECT_DOUBLE_EQ(r.at("O_SALE_PROFIT").toDouble(), num == 303 ? income303 : 0.0);
        EXPECT_DOUBLE_EQ(r.at("O_SALE_CPROFIT").toDouble(), num == 303 ? profit303 : 0.0);
        EXPECT_DOUBLE_EQ(r.at("N_SALE_PROFIT").toDouble(), num == 304 ? income304 : 0.0);
        EXPECT_DOUBLE_EQ(r.at("N_SALE_CPROFIT").toDouble(), num == 304 ? profit304 : 0.0);
    }
    // Proves that the checks above ran, once for each sale. A separate row for 303's payment of
    // 15.03 would make it three.
    EXPECT_EQ(saleRows, 2);
}

// The view gives two sales of kind О for 15.03, 303 and 401; 304 is of kind Н. A report that
// handed 401 to the settlement would fail with the exception shown here, so both forms are
// prepared to prove that they don't.
TEST_F(PeriodPercTest, TheFirstVariantLeavesOutTheSecondVariantsSales)
{
    // The sales of both variants share the view: 401 (second variant) was sold on 15.03 too,
    // and the first variant's settlement cannot read it.
    EXPECT_EQ(db_.Scalar(QStringLiteral("select count(*) from SALES_VIEW where SALE_DATE = ? and OFF_FLAG = 0"),
                         {QDate(2003, 3, 15)})
                  .toInt(),
              2);
    TSales firstVariantSales(&db_);
    EXPECT_THROW(firstVariantSales.GetIncome(401), Exception);

    for (const bool detailed : {false, true}) {
        auto rep = MakeReport(db_, contracts_, false, detailed);
        rep->SetInputs(kMarch1, kMarch31, false);
        EXPECT_NO_THROW(rep->Prepare()) << detailed;
    }
    TPeriodPercReport daily(&db_, &contracts_);
    // Start and end may be the same day, which gives exactly one row.
    daily.SetInputs(QDate(2003, 3, 15), QDate(2003, 3, 15), false);
    const auto day = Records(daily);
    ASSERT_EQ(day.size(), 1u);
    TSales sales(&db_);
    // The income of 303 alone, with nothing added for 401.
    EXPECT_DOUBLE_EQ(day[0].at("O_SALE_PROFIT").toDouble(), double(sales.GetIncome(303)) / 100);
}

// A sale row alone does not make a sale: 305 is in state 1, while the sold contracts are in state
// 2. Its 50,00 of interest on 25.03 still counts.
TEST_F(PeriodPercTest, AContractReopenedAfterItsSaleCountsNoSaleOnItsClosingDay)
{
    // 305 still has its sale row, but was reopened and then closed (state 1) on 25.03.
    TPeriodPercReport daily(&db_, &contracts_);
    daily.SetInputs(kMarch1, kMarch31, false);
    const auto days = Records(daily);
    // Index 24 is 25.03.
    EXPECT_DOUBLE_EQ(days[24].at("O_SUM").toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(days[24].at("O_SALE_PROFIT").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(days[24].at("O_SALE_CPROFIT").toDouble(), 0.0);

    TPeriodPercDetReport detailed(&db_, &contracts_);
    detailed.SetInputs(kMarch1, kMarch31, false);
    int rows305 = 0;
    for (const auto& r : Records(detailed)) {
        if (r.at("NUM").toInt() != 305)
            continue;
        ++rows305;
        EXPECT_EQ(r.at("OP_DATE").toDate(), QDate(2003, 3, 25));
        EXPECT_DOUBLE_EQ(r.at("O_SUM").toDouble(), 50.0);
        EXPECT_DOUBLE_EQ(r.at("O_SALE_PROFIT").toDouble(), 0.0);
    }
    // One row for the payment. A sale counted by mistake would show as another, like the 0,00 rows
    // of 303 and 304.
    EXPECT_EQ(rows305, 1);
}

TEST_F(PeriodPercTest, DetailedRowsComeDayByDayThenByKindAndContract)
{
    for (const bool second : {false, true}) {
        auto rep = MakeReport(db_, contracts_, second, true);
        rep->SetInputs(kMarch1, kMarch31, false);
        QList<QVariantList> keys;
        // Records opens the dataset, so this loop runs before the query's rows are read below.
        for (const auto& r : Records(*rep))
            keys << QVariantList{r.at("OP_DATE"), r.at("NUM")};
        std::vector<std::tuple<QDate, int, int>> order;
        for (int i = 0; i < rep->Query().RowCount(); ++i)
            order.emplace_back(rep->Query().ValueAt(i, QStringLiteral("OP_DATE")).toDate(),
                               rep->Query().ValueAt(i, QStringLiteral("OFF_FLAG")).toInt(),
                               rep->Query().ValueAt(i, QStringLiteral("CONTRACT_ID")).toInt());
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << second;
        // The dataset must pass on each row of the query, dropping and adding none.
        EXPECT_EQ(keys.size(), int(order.size()));
    }
}

// Notes each row as number and day, for instance "Ш-402 18.03", and compares the whole list, so a
// missing row, an extra one and a wrong order all fail.
TEST_F(PeriodPercTest, PenaltyOnlyPaymentsMakeARowPaymentsOfNeitherNone)
{
    TPenaltyPeriodPercDetReport rep(&db_);
    rep.SetInputs(kMarch1, kMarch31, false);
    QStringList seen;
    for (const auto& r : Records(rep)) {
        seen << r.at("NUM").toString() + QLatin1Char(' ') + r.at("OP_DATE").toDate().toString(QStringLiteral("dd.MM"));
        // These checks are skipped if the row is absent, but then the comparison of the list at
        // the end fails.
        if (r.at("NUM").toString() == QLatin1String("Ш-402")) {
            EXPECT_EQ(r.at("CLIENT").toString(), QStringLiteral("Константинопольская Александра Вячеславовна"));
            EXPECT_DOUBLE_EQ(r.at("N_SUM").toDouble(), 0.0);
            EXPECT_DOUBLE_EQ(r.at("N_PENALTY_SUM").toDouble(), 7.5);
            EXPECT_DOUBLE_EQ(r.at("O_PENALTY_SUM").toDouble(), 0.0);
        }
    }
    // 401: its payments of 12.03 and 15.03 and the 0,00 row of its sale on 15.03; 403's
    // repayment without interest or penalty makes no row.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Ш-401 12.03"), QStringLiteral("Ш-401 15.03"),
                                 QStringLiteral("Ш-401 15.03"), QStringLiteral("Ш-402 18.03")}));
}

// A reversed period is no error: all eight reports still print one page with title, header and a
// footer of zeros, but without rows or group footers.
TEST_F(PeriodPercTest, AStartAfterTheEndGivesNoRowsAndZeroTotals)
{
    for (const bool second : {false, true})
        for (const bool detailed : {false, true})
            for (const bool off : {false, true}) {
                SCOPED_TRACE(testing::Message() << "second " << second << " detailed " << detailed << " off " << off);
                auto rep = MakeReport(db_, contracts_, second, detailed);
                rep->SetInputs(kMarch31, kMarch1, off);
                const TPreparedReport pages = rep->Prepare(QLocale(QLocale::Russian, QLocale::Russia));
                ASSERT_EQ(pages.pages.size(), 1u);
                EXPECT_TRUE(DetailRows(pages).isEmpty());
                EXPECT_TRUE(BandTexts(pages, TBandKind::GroupFooter).isEmpty());
                const QStringList footer = BandTexts(pages, TBandKind::DetailFooter);
                // Stops here on an empty list, because first() below needs an element.
                ASSERT_FALSE(footer.isEmpty());
                EXPECT_EQ(footer.first(), QStringLiteral("Итого"));
                // Everything after the label must be a zero amount or an empty cell.
                for (const QString& t : footer.mid(1))
                    EXPECT_TRUE(t == QStringLiteral("0,00") || t.isEmpty()) << t.toStdString();
                EXPECT_FALSE(BandTexts(pages, TBandKind::Title).isEmpty());
                EXPECT_FALSE(BandTexts(pages, TBandKind::DetailHeader).isEmpty());
            }
}

// Uses one report object for three prints, to show that SetInputs replaces the earlier choice
// completely, in the template as well as in the data.
TEST_F(PeriodPercTest, TheOBoxBetweenTwoPrintsChangesTheSecond)
{
    for (const bool second : {false, true})
        for (const bool detailed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "second " << second << " detailed " << detailed);
            auto rep = MakeReport(db_, contracts_, second, detailed);
            rep->SetInputs(kMarch1, kMarch31, false);
            const TPreparedReport all = rep->Prepare(QLocale(QLocale::Russian, QLocale::Russia));
            rep->SetInputs(kMarch1, kMarch31, true);
            const TPreparedReport oOnly = rep->Prepare(QLocale(QLocale::Russian, QLocale::Russia));
            EXPECT_FALSE(all.templateName.contains(QStringLiteral("Off"))) << all.templateName.toStdString();
            EXPECT_TRUE(oOnly.templateName.contains(QStringLiteral("Off"))) << oOnly.templateName.toStdString();
            // No contract of kind Н is left in the O-only print.
            for (const auto& r : Records(*rep)) {
                // Read after the second Prepare, so these are the records of the О-only print.
                EXPECT_DOUBLE_EQ(r.at("N_SUM").toDouble(), 0.0);
                // N_PENALTY_SUM is asked for only in the second variant.
                if (second) {
                    EXPECT_DOUBLE_EQ(r.at("N_PENALTY_SUM").toDouble(), 0.0);
                }
            }
            if (detailed)
                EXPECT_LT(DetailRows(oOnly).size(), DetailRows(all).size());
            else
                EXPECT_EQ(DetailRows(oOnly).size(), 31);
            // And back: the full report again.
            rep->SetInputs(kMarch1, kMarch31, false);
            // Comparing the whole text with the first print reveals anything left over from the
            // О-only one.
            EXPECT_EQ(test::GoldenText(rep->Prepare(QLocale(QLocale::Russian, QLocale::Russia))),
                      test::GoldenText(all));
        }
}

// Prints, books a payment and prints again with the same object and inputs. A report that kept the
// rows of its first print would miss the new amount.
TEST(PeriodPercSnapshotTest, EachPrintSeesWhatWasBookedMeanwhile)
{
    // This test writes, so it has its own database. The pointer is declared first and thus
    // destroyed last, after the contracts object that uses the database.
    auto t = test::TTestDatabase::Embedded(QStringLiteral("periodperc-snapshot"));
    test::SeedPeriodPercDb(t->Db());
    TDatabase& db = t->Db();
    TContracts contracts(&db);
    for (const bool second : {false, true})
        for (const bool detailed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "second " << second << " detailed " << detailed);
            // A day of its own for each report, so that one's booking is not another's.
            const QDate day(2003, 3, detailed ? 3 : 2);
            auto rep = MakeReport(db, contracts, second, detailed);
            rep->SetInputs(day, day, false);
            const QLocale ru(QLocale::Russian, QLocale::Russia);
            // The fixture has no payment on 02.03 or 03.03, so 9,99 can come only from the insert
            // below, where 999 is in hundredths.
            EXPECT_FALSE(test::GoldenText(rep->Prepare(ru)).contains(QStringLiteral("9,99")));
            db.Exec(QStringLiteral("insert into %1OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                   "OP_PERC_SUM, OP_DATE) values (0, 1, ?, 1, 0, 999, ?)")
                        .arg(second ? QStringLiteral("PENALTY_") : QString()),
                    {second ? 403 : 301, day});
            // The inputs are set again although they are the same, as before every print in this
            // test.
            rep->SetInputs(day, day, false);
            EXPECT_TRUE(test::GoldenText(rep->Prepare(ru)).contains(QStringLiteral("9,99")));
        }
}

} // namespace
