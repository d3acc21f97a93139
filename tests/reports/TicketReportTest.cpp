// The pledge ticket of both variants: its texts from the contract, the pawnshop's details and
// the calculation, two copies on an A4 sheet or one on A5, and the sum in words kept inside.

#include "ReportFixture.h"

#include "data/PawnshopDetails.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"
#include "domain/Clock.h"
#include "domain/MoneyText.h"
#include "reports/CallsReport.h"
#include "reports/ReceiptReport.h"
#include "reports/TicketReport.h"

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::report;

namespace {

// Prepares tickets, receipts and the list of clients to call, and checks them against the debt
// calculation and stored golden texts. Data flows from a contract list through a loading step,
// such as LoadTicket or LoadReceipt, into a plain data record, and from there into a prepared
// report whose cells are examined. All tests share one seeded database made once for the suite, so
// a test that changes it must put the old values back. Sums are whole hundredths throughout.
class TicketReportTest : public ::testing::Test
{
protected:
    // Runs once before the first test. The seed data comes first because the updates below alter
    // its rows; on an empty database they would match nothing and pass silently.
    static void SetUpTestSuite()
    {
        // The suite takes ownership from the smart pointer and keeps it in a static member, which
        // TearDownTestSuite deletes.
        db_ = test::TTestDatabase::Embedded(QStringLiteral("ticket")).release();
        TDatabase& db = db_->Db();
        test::SeedReportDb(db);
        db.Exec(QStringLiteral("update CLIENTS set CLIENT_PHONE = '+7 900 123-45-67' where CLIENT_ID = 1"));
        db.Exec(QStringLiteral("update DEPOSITS set SUBJECT_PRICE = 1500000 where CONTRACT_ID = 102"));
        // A loan whose words take more than one line.
        db.Exec(QStringLiteral("update DEPOSITS set DEPOSIT_SUM = 1777777777 where CONTRACT_ID = 101"));
        db.Exec(QStringLiteral("update PENALTY_DEPOSITS set SUBJECT_PRICE = 250000 where CONTRACT_ID = 201"));
        // The debtor list shows pledges with a place only.
        db.Exec(QStringLiteral("insert into PLACES (PLACE_ID, PLACE_NAME) values (1, 'Сейф')"));
        db.Exec(QStringLiteral("update DEPOSITS set DEPOSIT_PLACE = 1"));
        db.Exec(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_PLACE = 1"));
        TPawnshopDetails d;
        d.name = QStringLiteral("ООО \"Ломбард Надежный\"");
        d.address = QStringLiteral("г. Москва, ул. Тверская, д. 7, офис 12");
        d.taxNumber = QStringLiteral("7701234567");
        d.phone = QStringLiteral("+7 495 111-22-33");
        d.Save(db);
    }
    // Clearing the pointer lets a repeated run of the suite start from a known state.
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    static TDatabase& Db() { return db_->Db(); }
    static test::TTestDatabase* db_;
};

test::TTestDatabase* TicketReportTest::db_ = nullptr;

// Returns the nth cell, counted from zero, whose text starts with the prefix, or null. The counter
// drops only on a match, because the second condition is not evaluated otherwise. The pointer
// leads into the page, so the report must outlive it.
const TPreparedCell* FindCell(const TPreparedPage& page, const QString& prefix, int nth = 0)
{
    for (const TPreparedCell& c : page.cells)
        if (c.text.startsWith(prefix) && nth-- == 0)
            return &c;
    return nullptr;
}

// Checks the figures first and the sheet afterwards, so a wrong sum is told apart from a wrong
// layout.
TEST_F(TicketReportTest, FirstVariantTwoCopiesOnOneA4Sheet)
{
    TContracts list(&Db());
    const TTicketData t = LoadTicket(list, 102);
    EXPECT_EQ(t.number, QStringLiteral("А-102"));
    // Thirty days with the first one counted: 01.03 plus 29 days is 30.03.
    EXPECT_EQ(t.firstPeriodEnd, QDate(2003, 3, 30));
    // The calculation's own answer for the last of the 30 days without operations.
    const calc::TwoSums expected = list.Calculator().GetDebt(list.LoadTerms(102), {}, DayOf(QDate(2003, 3, 30)));
    EXPECT_EQ(t.owedAtPeriodEnd.Base(), expected.Base());
    // A fixed figure beside the calculation's own answer: 1 000 000 of principal plus 105 000 of
    // interest, in hundredths. Without it, ticket and calculation could be wrong together and
    // still agree.
    EXPECT_EQ(t.owedAtPeriodEnd.Perc(), expected.Perc());
    // 10 000,00 at 10,50 % a month: a month's interest is 1 050,00.
    EXPECT_EQ(expected.Base() + expected.Perc(), 1'105'000);

    const TPreparedReport rep = PrepareTicketReport(t, TTicketPaper::TwoCopiesA4);
    test::ExpectGolden(rep, QStringLiteral("ticketRep_102_a4"));
    ASSERT_EQ(rep.pages.size(), 1u);
    EXPECT_FALSE(rep.landscape);
    EXPECT_FALSE(rep.a5);
    const TPreparedPage& page = rep.pages[0];
    const TPreparedCell* shopCopy = FindCell(page, QStringLiteral("Экземпляр ломбарда"));
    const TPreparedCell* clientCopy = FindCell(page, QStringLiteral("Экземпляр клиента"));
    ASSERT_NE(shopCopy, nullptr);
    ASSERT_NE(clientCopy, nullptr);
    // The copies are told apart by height on the one sheet: the client's heading must lie more
    // than 470 pixels below the pawnshop's.
    EXPECT_GT(clientCopy->rect.top(), shopCopy->rect.top() + 470);
    // Nothing of either copy lies outside the printable part of the sheet.
    const double right = rep.pageSize.width() - MmToPx(rep.marginsMm.right()) + 0.01;
    const double bottom = rep.pageSize.height() - MmToPx(rep.marginsMm.bottom()) + 0.01;
    for (const TPreparedCell& c : page.cells) {
        EXPECT_LE(c.rect.right(), right) << c.text.toStdString();
        EXPECT_LE(c.rect.bottom(), bottom) << c.text.toStdString();
    }
    // Index 1 asks for the second cell with these words, so they must occur at least twice on the
    // sheet.
    const TPreparedCell* words = FindCell(page, QStringLiteral("(Десять тысяч у.е. 00 коп.)"), 1);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->lines.size(), 1);
}

// Uses the enlarged loan of contract 101, whose words need two lines, where the 10 000,00 of
// contract 102 fits on one.
TEST_F(TicketReportTest, LongWordsOfTheSumWrapInsideTheirCell)
{
    TContracts list(&Db());
    const TPreparedReport rep = PrepareTicketReport(LoadTicket(list, 101), TTicketPaper::TwoCopiesA4);
    test::ExpectGolden(rep, QStringLiteral("ticketRep_101_long_words"));
    const TPreparedCell* words = FindCell(rep.pages.at(0), QStringLiteral("(Семнадцать миллионов семьсот"));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->lines.size(), 2);
    // Each line is measured with the cell's own font and must fit between the left and right
    // padding, hence twice kPadX off the width.
    for (const QString& line : words->lines)
        EXPECT_LE(TReportLayout::TextWidth(line, words->fontSize, words->bold),
                  words->rect.width() - 2 * TReportLayout::kPadX + 0.01);
}

// The penalty is compared apart from the interest, since a total alone would hide a sum put in the
// wrong part.
TEST_F(TicketReportTest, SecondVariantStatesThePenaltyOnOneA5Sheet)
{
    TPenaltyContracts list(&Db());
    const TTicketData t = LoadTicket(list, 201);
    EXPECT_TRUE(t.penaltyVariant);
    const calc::TwoSums expected = list.Calculator().GetDebt(list.LoadTerms(201), {}, DayOf(QDate(2003, 3, 30)));
    EXPECT_EQ(t.owedAtPeriodEnd.Penalty(), expected.Penalty());
    EXPECT_EQ(t.owedAtPeriodEnd.Perc(), expected.Perc());

    const TPreparedReport rep = PrepareTicketReport(t, TTicketPaper::OneCopyA5);
    test::ExpectGolden(rep, QStringLiteral("PenaltyTicketRep_201_a5"));
    ASSERT_EQ(rep.pages.size(), 1u);
    EXPECT_TRUE(rep.a5);
    EXPECT_TRUE(rep.landscape);
    // A5 lying on its side: the width is the longer edge, 210 mm, and the height 148 mm.
    EXPECT_NEAR(rep.pageSize.width(), MmToPx(210), 0.01);
    EXPECT_NEAR(rep.pageSize.height(), MmToPx(148), 0.01);
    // The copy headings belong to the sheet with two copies; a single copy has none for the
    // pawnshop.
    EXPECT_EQ(FindCell(rep.pages[0], QStringLiteral("Экземпляр ломбарда")), nullptr);
    EXPECT_NE(FindCell(rep.pages[0], QStringLiteral("1,55 % от суммы займа в день")), nullptr);
    const double bottom = rep.pageSize.height() - MmToPx(rep.marginsMm.bottom()) + 0.01;
    for (const TPreparedCell& c : rep.pages[0].cells)
        EXPECT_LE(c.rect.bottom(), bottom) << c.text.toStdString();
}

// Saving overwrites the one row instead of adding another, and spaces around the phone are dropped
// on the way.
TEST_F(TicketReportTest, PawnshopDetailsAreStoredInTheirOneRow)
{
    const TPawnshopDetails d = TPawnshopDetails::Load(Db());
    EXPECT_EQ(d.taxNumber, QStringLiteral("7701234567"));
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from PAWNSHOP_DETAILS")).toInt(), 1);
    TPawnshopDetails changed = d;
    changed.phone = QStringLiteral("  +7 495 000-00-00  ");
    changed.Save(Db());
    EXPECT_EQ(TPawnshopDetails::Load(Db()).phone, QStringLiteral("+7 495 000-00-00"));
    // Restores the shared details, since other tests print them and compare with golden texts.
    d.Save(Db());
    // Another row cannot be made beside it.
    EXPECT_ANY_THROW(Db().Exec(QStringLiteral("insert into PAWNSHOP_DETAILS (ID) values (2)")));
}

// Each case names a contract, one of its operations and the parts expected, so the three kinds of
// receipt pass through the same checks. The words state the total received: 2000 of interest and
// 500 of penalty make 2500, which is twenty-five with no hundredths.
TEST_F(TicketReportTest, ReceiptStatesThePartsPaidAndTheDebtLeftOfEachVariant)
{
    struct Case
    {
        const char* name;
        bool penalty;
        int contract;
        int op;
        TTicketPaper paper;
        const char* golden;
        calc::Money base, perc, penaltySum;
        const char* words;
    };
    const Case cases[] = {
        {"first variant, a repayment of the principal", false, 102, 21, TTicketPaper::TwoCopiesA4,
         "receiptRep_102_op21", 100000, 0, 0, "Принято: Одна тысяча у.е. 00 коп."},
        {"first variant, interest only", false, 102, 20, TTicketPaper::TwoCopiesA4, "receiptRep_102_op20", 0, 20000, 0,
         "Принято: Двести у.е. 00 коп."},
        {"second variant, interest and penalty on A5", true, 201, 30, TTicketPaper::OneCopyA5,
         "PenaltyReceiptRep_201_op30", 0, 2000, 500, "Принято: Двадцать пять у.е. 00 коп."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variant is chosen at run time behind the base type, so loading and calculation below
        // go through whichever list the case needs.
        std::unique_ptr<TContracts> list = c.penalty ? std::make_unique<TPenaltyContracts>(&Db())
                                                     : std::make_unique<TContracts>(&Db());
        const TReceiptData r = LoadReceipt(*list, c.contract, c.op);
        EXPECT_EQ(r.opSum, c.base);
        EXPECT_EQ(r.opPercSum, c.perc);
        EXPECT_EQ(r.opPenaltySum, c.penaltySum);
        // The debt left is the calculation's own figure right after that operation.
        calc::OpDebtMap after;
        const std::vector<calc::Operation> ops = list->LoadOperations(c.contract);
        // All operations of the contract are passed in, and the map receives the debt after each,
        // keyed by operation number. Later operations therefore do not blur the figure for this
        // one.
        list->Calculator().GetDebt(list->LoadTerms(c.contract), ops, DayOf(r.opDate), &after);
        // Stops before at() is called, which would throw for an operation the calculation did not
        // record.
        ASSERT_TRUE(after.count(c.op));
        EXPECT_EQ(r.debtAfter.Base(), after.at(c.op).Base());
        EXPECT_EQ(r.debtAfter.Perc(), after.at(c.op).Perc());
        EXPECT_EQ(r.debtAfter.Penalty(), after.at(c.op).Penalty());

        const TPreparedReport rep = PrepareReceiptReport(r, c.paper);
        test::ExpectGolden(rep, QString::fromLatin1(c.golden));
        ASSERT_EQ(rep.pages.size(), 1u);
        // Matched by prefix, so the cell may go on after these words.
        EXPECT_NE(FindCell(rep.pages[0], QString::fromUtf8(c.words)), nullptr);
        // Nothing was issued: no line about it.
        EXPECT_EQ(FindCell(rep.pages[0], QStringLiteral("Выдано")), nullptr);
        const double bottom = rep.pageSize.height() - MmToPx(rep.marginsMm.bottom()) + 0.01;
        for (const TPreparedCell& cell : rep.pages[0].cells)
            EXPECT_LE(cell.rect.bottom(), bottom) << cell.text.toStdString();
    }
    TContracts list(&Db());
    EXPECT_ANY_THROW(LoadReceipt(list, 101, 21)); // an operation of another contract

    // A loan increase: nothing of the principal received, the sum issued said on its own line.
    TReceiptData increase = LoadReceipt(list, 102, 21);
    // A negative principal part stands for money handed out: -150000 is printed as an issue of 1
    // 500,00, without the minus sign. The change is made to the loaded record and not to the
    // database.
    increase.opSum = -150000;
    const TPreparedReport rep = PrepareReceiptReport(increase, TTicketPaper::OneCopyA5);
    EXPECT_NE(FindCell(rep.pages.at(0),
                       QStringLiteral("Выдано в увеличение суммы займа: %1 у.е.").arg(GroupedDecimals(150000))),
              nullptr);
    // Index 1 finds nothing, so the issue is stated once and not repeated elsewhere on the page.
    EXPECT_EQ(FindCell(rep.pages.at(0), QStringLiteral("Выдано"), 1), nullptr);
}

// The days overdue are what goes beyond a 30-day period: 45 less 30 gives 15, and 36 less 30 gives
// 6. The larger number comes first.
TEST_F(TicketReportTest, ClientsToCallAreTheDebtorsLongestOverdueFirst)
{
    TFixedToday today(test::kToday);
    TDebitors debtors(&Db());
    const std::vector<TCallRow> rows = CollectCalls(debtors);
    // Stops here on a wrong count, because the rows are then read by index.
    ASSERT_EQ(rows.size(), 2u);
    // 101 has no payment since its day (45 days), 102 paid on 10.03 (36 days).
    EXPECT_EQ(rows[0].number, QStringLiteral("А-101"));
    EXPECT_EQ(rows[0].daysOverdue, 15);
    EXPECT_EQ(rows[1].number, QStringLiteral("А-102"));
    EXPECT_EQ(rows[1].daysOverdue, 6);
    EXPECT_EQ(rows[0].phone, QStringLiteral("+7 900 123-45-67"));
    for (const TCallRow& r : rows) {
        const TDebitors::TRowDebt& d = debtors.RowDebt(r.contractId);
        // In the first variant the sum owed is principal plus interest, taken from the same debtor
        // list that produced the rows.
        EXPECT_EQ(r.owed, d.debt.Base() + d.debt.Perc());
    }
    const TPreparedReport rep = PrepareCallsReport(rows, test::kToday);
    test::ExpectGolden(rep, QStringLiteral("callsRep_first"));

    // The second variant's only contract paid on 31.03: nobody to call.
    TPenaltyDebitors penalty(&Db());
    // From 31.03 to the fixed day is 15 days, still within the 30-day period.
    const std::vector<TCallRow> none = CollectCalls(penalty);
    EXPECT_TRUE(none.empty());
    // An empty list is still a printable report, with a golden text of its own.
    test::ExpectGolden(PrepareCallsReport(none, test::kToday), QStringLiteral("callsRep_none"));
}

} // namespace
