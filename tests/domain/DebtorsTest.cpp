/*
 * Checks which contracts the two debtor lists select and what they show, with the clock held at
 * one day. The tests add contracts and operations to the fixture's database, open a TDebitors or
 * TPenaltyDebitors and read the rows back from its data set. Expected debts come from GetDebt of
 * the matching contracts class, so list and calculation must agree. The first list's cutoff lies
 * 31 days back and the second's 30, and a contract whose last operation falls on the cutoff stays
 * out. The last test compares whole lists with golden files.
 */
#include "DomainFixture.h"
#include "Golden.h"

#include "demo/DemoSeed.h"
#include "domain/MoneyText.h"

#include <optional>

namespace zalogar::test {
namespace {

// Both cutoffs follow from this day: 31 days back is 15 May 2024, 30 days back is 16 May. The
// demonstration data ends on it too, so moving it can change the golden texts.
const QDate kToday(2024, 6, 15);

class DebtorsTest : public DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        // Set after the base set-up, so this day holds when a test body starts, whatever the base
        // does with the date.
        TClock::SetToday(kToday);
    }

    static QDate Ago(int days) { return kToday.addDays(-days); }

    // CONTRACT_NUM -> the row's shown texts of a field.
    static std::map<QString, QString> Texts(TDebitors& list, const QString& field)
    {
        // The map sorts by number, so the row order is lost, and two rows with the same number
        // would leave only the later one. Checks of the order read the data set by index instead.
        std::map<QString, QString> texts;
        TDataSet& ds = *list.DataSet();
        for (int i = 0; i < ds.RecordCount(); ++i)
            texts[ds.ValueAt(i, QStringLiteral("CONTRACT_NUM")).toString()] = ds.TextAt(i, field);
        return texts;
    }
    static QStringList Numbers(TDebitors& list)
    {
        QStringList n;
        for (const auto& [number, text] : Texts(list, QStringLiteral("CONTRACT_NUM")))
            n << number;
        return n;
    }
};

TEST_F(DebtorsTest, FirstVariantListsOpenContractsQuietForMoreThan31Days)
{
    TContracts contracts(db_);
    // The last operation falls on the cutoff day itself, which keeps this contract out; "32" is
    // one day older and gets in.
    const int at31 = AddContract(contracts, QStringLiteral("31"), Ago(100), 100000, 750);
    AddOp(at31, Ago(31), 0, 100);
    const int at32 = AddContract(contracts, QStringLiteral("32"), Ago(100), 100000, 750);
    AddOp(at32, Ago(32), 0, 100);
    // Without operations the contract's own date decides: made 31 days ago is out, 32 days ago is
    // in.
    AddContract(contracts, QStringLiteral("new"), Ago(31), 100000, 750);                 // no operations
    const int old = AddContract(contracts, QStringLiteral("old"), Ago(32), 100000, 750); // no operations
    // This contract and "sold" were made long before the cutoff; they are expected to be absent
    // because they are closed or sold.
    const int closed = AddContract(contracts, QStringLiteral("closed"), Ago(200), 100000, 750);
    contracts.CloseContract(closed, Ago(150));
    const int sold = AddContract(contracts, QStringLiteral("sold"), Ago(200), 100000, 750);
    AddSale(sold, 50000, 10, 5);
    contracts.SellContract(sold, Ago(150));
    // Increased 35 days ago, last paid 60 days ago: selected by the increase, overdue from the payment.
    const int grown = AddContract(contracts, QStringLiteral("grown"), Ago(100), 100000, 750);
    AddOp(grown, Ago(60), 1000, 5000);
    AddOp(grown, Ago(35), -20000, 0);
    // Same old payment as "grown", but the increase is only 20 days old. The latest operation
    // decides the selection, even when it is not a payment.
    const int grownRecently = AddContract(contracts, QStringLiteral("recent"), Ago(100), 100000, 750);
    AddOp(grownRecently, Ago(60), 1000, 5000);
    AddOp(grownRecently, Ago(20), -20000, 0);
    // Listed for sale.
    db_->Exec(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO) values (?, ?, ?, ?)"),
              {at32, agentId_, 123450, QStringLiteral("витрина")});

    TDebitors list(db_);
    EXPECT_EQ(list.Cutoff(), Ago(31));
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(Numbers(list), (QStringList{QStringLiteral("32"), QStringLiteral("grown"), QStringLiteral("old")}));

    // Sums are held in hundredths: 123450 shows as 1234,5 without the trailing zero. A contract
    // with no TOSALE row shows the waiting text instead of a price.
    const auto price = Texts(list, QStringLiteral("TOSALE_SUM"));
    EXPECT_EQ(price.at(QStringLiteral("32")), QStringLiteral("1234,5"));
    EXPECT_EQ(price.at(QStringLiteral("old")), QStringLiteral("Ждем"));
    // Overdue days start after the first 30: "32" gives 32 - 30 = 2, and "grown" gives 60 - 30 =
    // 30 from its payment, not 35 - 30 = 5 from its increase. "old" has no operations and counts
    // from its own date.
    const auto overdue = Texts(list, QStringLiteral("DEBT_TIME"));
    EXPECT_EQ(overdue.at(QStringLiteral("32")), QStringLiteral("2"));
    EXPECT_EQ(overdue.at(QStringLiteral("grown")), QStringLiteral("30"));
    EXPECT_EQ(overdue.at(QStringLiteral("old")), QStringLiteral("2"));
    const auto perc = Texts(list, QStringLiteral("PERC_DEBT"));
    EXPECT_EQ(perc.at(QStringLiteral("old")), ShortestDecimal(contracts.GetDebt(kToday, old).Perc()));
    EXPECT_EQ(perc.at(QStringLiteral("grown")), ShortestDecimal(contracts.GetDebt(kToday, grown).Perc()));
    EXPECT_EQ(list.Columns().At(6).Title, QStringLiteral("Цена реализации"));

    // A title click orders the union by the position of its output column.
    list.SetOrder(TColumn{QStringLiteral("CONTRACT_NUM"), 40, QString()});
    ASSERT_TRUE(list.DataSet()->Active());
    QStringList ordered;
    for (int i = 0; i < list.DataSet()->RecordCount(); ++i)
        ordered << list.DataSet()->ValueAt(i, QStringLiteral("CONTRACT_NUM")).toString();
    EXPECT_EQ(ordered, (QStringList{QStringLiteral("32"), QStringLiteral("grown"), QStringLiteral("old")}));
    // FieldIndex counts from zero while SQL output positions count from one, hence the added 1.
    EXPECT_EQ(list.OrderPart, QStringLiteral(" order by ") +
                                  QString::number(list.DataSet()->FieldIndex(QStringLiteral("CONTRACT_NUM")) + 1));
    list.SetOrder(TColumn{QStringLiteral("PERC_DEBT"), 60, QString()});
    EXPECT_TRUE(
        list.OrderPart.endsWith(QString::number(list.DataSet()->FieldIndex(QStringLiteral("CONTRACT_NUM")) + 1)));
    // "32" and "grown" were made on the same day, so the date does not settle their order; only
    // the newest contract, "old", has a certain place, the last.
    list.SetOrder(TColumn{QStringLiteral("CONTRACT_DATE"), 60, QString()});
    EXPECT_EQ(list.DataSet()->ValueAt(2, QStringLiteral("CONTRACT_NUM")).toString(), QStringLiteral("old"));
}

TEST_F(DebtorsTest, TheInterestThresholdIsStrict)
{
    // A base of 1 350,00 at 7,50 %: the rate counts as 8 %, so the threshold is exactly
    // 10,00 of interest (1 000 x 10 x 108 = 135 000 x 8). Find an interest payment that leaves
    // exactly that much owed today, and one that leaves a hundredth or two more.
    const calc::FirstVariantCalc calc;
    struct Found
    {
        int contractAgo;
        int payAgo;
        Money paid;
    };
    std::optional<Found> exact;
    std::optional<Found> above;
    // The search runs on the calculator alone, without the database. Payments start at 32 days
    // back so that both contracts pass the date cutoff, leaving the interest as the only thing
    // that can separate them.
    for (int contractAgo = 40; contractAgo < 70 && !(exact && above); ++contractAgo) {
        for (int payAgo = 32; payAgo < contractAgo && !(exact && above); ++payAgo) {
            const calc::ContractTerms terms{DayOf(Ago(contractAgo)), 135000, 750, 0};
            for (Money paid = 0; paid < 20000; ++paid) {
                const calc::Operation op{1, DayOf(Ago(payAgo)), 0, paid, 0};
                const TwoSums d = calc.GetDebt(terms, std::span(&op, 1), DayOf(kToday));
                // The first match is kept: later sums in the same pass cannot replace it, since
                // the loops over days stop only once both cases are found.
                if (d.Perc() == 1000 && !exact)
                    exact = Found{contractAgo, payAgo, paid};
                if (d.Perc() > 1000 && d.Perc() <= 1002 && !above)
                    above = Found{contractAgo, payAgo, paid};
            }
        }
    }
    // Both optionals are dereferenced below, so the test has to end here if the search came up
    // short.
    ASSERT_TRUE(exact && above);

    TContracts contracts(db_);
    const int a = AddContract(contracts, QStringLiteral("exact"), Ago(exact->contractAgo), 135000, 750);
    AddOp(a, Ago(exact->payAgo), 0, exact->paid);
    const int b = AddContract(contracts, QStringLiteral("above"), Ago(above->contractAgo), 135000, 750);
    AddOp(b, Ago(above->payAgo), 0, above->paid);
    // Confirms that the stored contract owes the same 10,00 as the calculated one; otherwise its
    // absence from the list would prove nothing about the threshold.
    EXPECT_EQ(contracts.GetDebt(kToday, a).Perc(), 1000);

    TDebitors list(db_);
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(Numbers(list), QStringList{QStringLiteral("above")});
}

TEST_F(DebtorsTest, SecondVariantListsContractsQuietForMoreThan30DaysThatOweAPenalty)
{
    TPenaltyContracts contracts(db_);
    // The cutoff here is one day nearer than in the first variant: an operation 30 days ago keeps
    // the contract out, 31 days ago lets it in.
    const int at30 = AddContract(contracts, QStringLiteral("30"), Ago(100), 100000, 750);
    AddOp(at30, Ago(30), 0, 100, true, 0);
    const int at31 = AddContract(contracts, QStringLiteral("31"), Ago(100), 100000, 750);
    AddOp(at31, Ago(31), 0, 100, true, 0);
    // Made 100 days ago with no operations, so its age would select it; owing no penalty is what
    // keeps it out.
    AddContract(contracts, QStringLiteral("nopenalty"), Ago(100), 100000, 750, QStringLiteral("Иванов Иван"), 0, 0);
    const int closed = AddContract(contracts, QStringLiteral("closed"), Ago(100), 100000, 750);
    contracts.CloseContract(closed, Ago(50));
    // The first variant's tables hold a debtor too; this list never shows it.
    TContracts first(db_);
    AddContract(first, QStringLiteral("first"), Ago(100), 100000, 750);

    TPenaltyDebitors list(db_);
    EXPECT_EQ(list.Cutoff(), Ago(30));
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(Numbers(list), QStringList{QStringLiteral("31")});
    const TwoSums debt = contracts.GetDebt(kToday, at31);
    // A penalty above zero makes the text comparison below meaningful, as a row showing zero could
    // not pass it.
    EXPECT_GT(debt.Penalty(), 0);
    EXPECT_EQ(Texts(list, QStringLiteral("PENALTY_DEBT")).at(QStringLiteral("31")), ShortestDecimal(debt.Penalty()));
    EXPECT_EQ(Texts(list, QStringLiteral("PERC_DEBT")).at(QStringLiteral("31")), ShortestDecimal(debt.Perc()));
    EXPECT_EQ(Texts(list, QStringLiteral("DEBT_TIME")).at(QStringLiteral("31")), QStringLiteral("1"));
    EXPECT_EQ(list.Columns().At(9).Title, QStringLiteral("Штраф"));
    // The rate was given as 750 hundredths and reads back as 7.5 percent. The list has a single
    // row, so there is no doubt which one is read.
    EXPECT_EQ(list.DataSet()->Value(QStringLiteral("DEPOSIT_PERC")).toDouble(), 7.5);
}

TEST_F(DebtorsTest, EachRowIsComputedOncePerOpening)
{
    TContracts contracts(db_);
    const int id = AddContract(contracts, QStringLiteral("old"), Ago(60), 100000, 750);
    TDebitors list(db_);
    ASSERT_TRUE(list.Open());
    const QString before = Texts(list, QStringLiteral("PERC_DEBT")).at(QStringLiteral("old"));
    // A payment booked meanwhile shows only after the list is opened again.
    AddOp(id, Ago(40), 0, 1000);
    EXPECT_EQ(Texts(list, QStringLiteral("PERC_DEBT")).at(QStringLiteral("old")), before);
    list.Refresh();
    // Shows that the payment really changes the figure, without which the unchanged text above
    // would prove nothing.
    EXPECT_NE(Texts(list, QStringLiteral("PERC_DEBT")).at(QStringLiteral("old")), before);
    EXPECT_EQ(Texts(list, QStringLiteral("PERC_DEBT")).at(QStringLiteral("old")),
              ShortestDecimal(contracts.GetDebt(kToday, id).Perc()));
}

// Every row and every shown text of both debtor lists on a demonstration database with the
// edges of the selection added, in the list's own order and ordered by a column, against
// golden files (ZALOGAR_UPDATE_GOLDEN=1 rewrites them).
TEST_F(DebtorsTest, ListsOfADemoDatabaseMatchTheirGoldenFiles)
{
    // The seed runs before the edge cases are added, and its size, span and end date shape the
    // golden rows; changing one of them can call for new golden files.
    TDemoSeedOptions o;
    o.contracts = 600;
    o.endDate = kToday;
    o.years = 2;
    TDemoSeed::Run(*db_, o);

    TContracts first(db_);
    TPenaltyContracts second(db_);
    // Copies the client from the contract itself and leaves OP_DATE null. Table names go in
    // through arg and values through placeholders. An id absent from the contract table would
    // insert no row and raise no error.
    auto undatedOp = [&](const QString& table, int id) {
        db_->Exec(
            QStringLiteral("insert into %1 (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, OP_PERC_SUM, OP_DATE) "
                           "select 0, ?, CONTRACT_ID, CLIENT_ID, 0, 100, null from %2 where CONTRACT_ID = ?")
                .arg(table, table == QLatin1String("OPERATIONS") ? QStringLiteral("CONTRACTS")
                                                                 : QStringLiteral("PENALTY_CONTRACTS")),
            {agentId_, id});
    };
    // Operations without a date only, and one beside an old dated one; the last operation (or
    // two of them) on the cutoff day and the day before; no operations and the contract made on
    // the cutoff day or the day before.
    undatedOp(QStringLiteral("OPERATIONS"), AddContract(first, QStringLiteral("undated"), Ago(90), 100000, 700));
    const int blankFirst = AddContract(first, QStringLiteral("blank-and-old"), Ago(90), 100000, 700);
    undatedOp(QStringLiteral("OPERATIONS"), blankFirst);
    AddOp(blankFirst, Ago(40), 0, 100);
    AddOp(AddContract(first, QStringLiteral("on-cutoff"), Ago(90), 100000, 700), Ago(31), 0, 100);
    // The operation 45 days ago must not select the contract while newer ones lie on the cutoff,
    // and two on the same day must not change that.
    const int twiceFirst = AddContract(first, QStringLiteral("twice-on-cutoff"), Ago(90), 100000, 700);
    AddOp(twiceFirst, Ago(45), 0, 100);
    AddOp(twiceFirst, Ago(31), 0, 100);
    AddOp(twiceFirst, Ago(31), 1000, 0);
    AddOp(AddContract(first, QStringLiteral("before-cutoff"), Ago(90), 100000, 700), Ago(32), 0, 100);
    AddContract(first, QStringLiteral("made-at-cutoff"), Ago(31), 100000, 700);
    AddContract(first, QStringLiteral("made-before-cutoff"), Ago(32), 100000, 700);
    // The same edges for the second variant, each measured from its cutoff of 30 days: on it means
    // 30 days ago, before it means 31.
    undatedOp(QStringLiteral("PENALTY_OPERATIONS"),
              AddContract(second, QStringLiteral("undated"), Ago(90), 100000, 700));
    const int blankSecond = AddContract(second, QStringLiteral("blank-and-old"), Ago(90), 100000, 700);
    undatedOp(QStringLiteral("PENALTY_OPERATIONS"), blankSecond);
    AddOp(blankSecond, Ago(40), 0, 100, true);
    AddOp(AddContract(second, QStringLiteral("on-cutoff"), Ago(90), 100000, 700), Ago(30), 0, 100, true);
    const int twiceSecond = AddContract(second, QStringLiteral("twice-on-cutoff"), Ago(90), 100000, 700);
    AddOp(twiceSecond, Ago(45), 0, 100, true);
    AddOp(twiceSecond, Ago(30), 0, 100, true);
    AddOp(twiceSecond, Ago(30), 1000, 0, true);
    AddOp(AddContract(second, QStringLiteral("before-cutoff"), Ago(90), 100000, 700), Ago(31), 0, 100, true);
    AddContract(second, QStringLiteral("made-at-cutoff"), Ago(30), 100000, 700);
    AddContract(second, QStringLiteral("made-before-cutoff"), Ago(31), 100000, 700);

    // Writes a line of titles, then one line per row in the data set's current order, so a changed
    // column, text or row order shows up as a difference.
    auto dump = [](TDebitors& list) {
        TDataSet& ds = *list.DataSet();
        QStringList lines;
        QStringList titles;
        for (int c = 0; c < list.Columns().Count(); ++c)
            titles << list.Columns().At(c).Title;
        lines << titles.join(QStringLiteral(" | "));
        for (int i = 0; i < ds.RecordCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < list.Columns().Count(); ++c)
                cells << ds.TextAt(i, list.Columns().At(c).FieldName);
            lines << cells.join(QStringLiteral(" | "));
        }
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    };
    TDebitors firstDebtors(db_);
    TPenaltyDebitors secondDebtors(db_);
    // The pairs name the base pointer type explicitly so that both lists fit one initializer list
    // and share the same checks.
    for (auto [list, name] : {std::pair<TDebitors*, const char*>{&firstDebtors, "debtors1"},
                              std::pair<TDebitors*, const char*>{&secondDebtors, "debtors2"}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(list->Open());
        QString text = dump(*list);
        // Guards against a nearly empty list being accepted, or written out as a new golden file.
        ASSERT_GT(list->DataSet()->RecordCount(), 20);
        for (int c = 0; c < list->Columns().Count(); ++c) {
            if (list->Columns().At(c).FieldName == QLatin1String("CONTRACT_NUM"))
                list->SetOrder(list->Columns().At(c));
        }
        // Both dumps sit in one text, so the checks below cover the list in its own order and
        // after sorting.
        text += QStringLiteral("-- ordered by the number\n") + dump(*list);
        EXPECT_TRUE(text.contains(QStringLiteral("before-cutoff")));
        // Also covers "twice-on-cutoff", which contains this text. These checks do not depend on
        // the golden files, so rewriting those cannot hide a shifted cutoff.
        EXPECT_FALSE(text.contains(QStringLiteral("on-cutoff")));
        EXPECT_FALSE(text.contains(QStringLiteral("undated")));
        EXPECT_TRUE(text.contains(QStringLiteral("made-before-cutoff")));
        EXPECT_FALSE(text.contains(QStringLiteral("made-at-cutoff")));

        ExpectGolden(QStringLiteral(ZALOGAR_GOLDEN_DIR), QLatin1String(name) + QStringLiteral(".txt"), text);
    }
}

} // namespace
} // namespace zalogar::test
