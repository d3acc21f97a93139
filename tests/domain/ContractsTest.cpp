/*
 * Tests the contract lists of both variants on a real database: filters, ordering, look-ups, the
 * writing operations and the calculation of debts. Contracts are written through a list and a
 * record obtained from it, and the outcome is mostly read back with plain SQL, so that a mistake
 * in the list's own reading cannot hide one in its writing. The calculation is checked against
 * worked figures, and its different routes against each other. Two tests let go of the fixture's
 * database and work on one filled with demonstration data.
 */
#include "DomainFixture.h"

#include "demo/DemoSeed.h"
#include "data/Errors.h"

#include <QSqlQuery>

namespace zalogar::test {
namespace {

class ContractsTest : public DomainTest
{
protected:
    // Gives the first value of the result as a number, so it also serves to read a single state or
    // sum. A null or a missing row reads as 0.
    int CountRows(const QString& sql, const QVariantList& binds = {}) { return db_->Scalar(sql, binds).toInt(); }
};

TEST_F(ContractsTest, FiltersBindTheirValuesAndMatchPrefixesWithAQuote)
{
    TContracts list(db_);
    AddClient(QStringLiteral("O'Brien"));
    AddClient(QStringLiteral("Obama"));
    AddContract(list, QStringLiteral("7'A"), QDate(2024, 1, 10), 100000, 750, QStringLiteral("O'Brien"));
    // The last argument sets the off flag; this is the one contract the flag filter must find.
    AddContract(list, QStringLiteral("7B"), QDate(2024, 1, 11), 100000, 750, QStringLiteral("Obama"), 1);
    AddContract(list, QStringLiteral("8"), QDate(2024, 1, 12), 100000, 750, QStringLiteral("Иванов Иван"));

    struct Case
    {
        const char* name;
        // Gets the list itself rather than a value, so one case can apply several filters in turn.
        std::function<void(TContracts&)> filter;
        QStringList numbers;
    };
    // The texts are matched from the start of the value and in any letter case: o' finds O'Brien
    // but not Obama. The agent filter finds all three, since the contracts share the fixture's
    // agent.
    const std::vector<Case> cases = {
        {"client with quote", [](TContracts& l) { l.FilterByClient(QStringLiteral("o'")); }, {QStringLiteral("7'A")}},
        {"number with quote", [](TContracts& l) { l.FilterByNumber(QStringLiteral("7'")); }, {QStringLiteral("7'A")}},
        {"a quote and a semicolon",
         [](TContracts& l) { l.FilterByClient(QStringLiteral("O'; delete from CLIENTS")); },
         {}},
        {"cyrillic any case", [](TContracts& l) { l.FilterByClient(QStringLiteral("иВАН")); }, {QStringLiteral("8")}},
        {"agent",
         [](TContracts& l) { l.FilterByAgent(QStringLiteral("пет")); },
         {QStringLiteral("7'A"), QStringLiteral("7B"), QStringLiteral("8")}},
        {"date", [](TContracts& l) { l.FilterByDate(QDate(2024, 1, 11)); }, {QStringLiteral("7B")}},
        {"off flag", [](TContracts& l) { l.FilterByOffFlag(1); }, {QStringLiteral("7B")}},
        {"state and number",
         [](TContracts& l) {
             // Filters add up. State 0 alone would leave all three contracts, and the number then
             // drops the one called 8.
             l.FilterByState(0);
             l.FilterByNumber(QStringLiteral("7"));
         },
         {QStringLiteral("7'A"), QStringLiteral("7B")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the conditions of the previous case would still apply.
        list.ClearFilter();
        c.filter(list);
        ASSERT_TRUE(list.Open());
        QStringList numbers;
        for (int i = 0; i < list.DataSet()->RecordCount(); ++i)
            numbers << list.DataSet()->ValueAt(i, QStringLiteral("CONTRACT_NUM")).toString();
        // Both sides are sorted, because the case is about which contracts are found and not about
        // their order.
        numbers.sort();
        QStringList expected = c.numbers;
        expected.sort();
        EXPECT_EQ(numbers, expected);
        // A quote here would mean that a value was written into the SQL text instead of being
        // bound, and a name such as O'Brien would then end the literal early.
        EXPECT_FALSE(list.FilterPart.contains(QLatin1Char('\'')));
    }
    // O'Brien, Obama and Иванов Иван are all still there: the statement hidden in the filter text
    // was treated as part of a name.
    EXPECT_EQ(CountRows(QStringLiteral("select count(*) from CLIENTS")), 3);
}

TEST_F(ContractsTest, OrdersByTheContractIdOfTheContractsTable)
{
    TContracts list(db_);
    // The numbers are given out of step with the ids, so ordering by number (b, c, a) and ordering
    // by id (a, b, c) cannot be confused.
    const int a = AddContract(list, QStringLiteral("30"), QDate(2024, 1, 10), 100000, 750);
    const int b = AddContract(list, QStringLiteral("10"), QDate(2024, 1, 10), 100000, 750);
    const int c = AddContract(list, QStringLiteral("20"), QDate(2024, 1, 10), 100000, 750);
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(Ids(*list.DataSet()), (QList<int>{b, c, a})); // by number

    // The deposits table joined to the list has a CONTRACT_ID as well, so the bare name would be
    // ambiguous and the list must add the alias of the contracts table.
    list.SetOrder(TColumn{QStringLiteral("CONTRACT_ID"), 60, QString()});
    EXPECT_EQ(list.OrderPart, QStringLiteral(" order by C.CONTRACT_ID"));
    // The list was open when the order changed, and it must come back open without a call to Open
    // here.
    EXPECT_TRUE(list.DataSet()->Active());
    EXPECT_EQ(Ids(*list.DataSet()), (QList<int>{a, b, c}));

    // A column other than CONTRACT_ID goes into the order as it is, without an alias.
    list.SetOrder(TColumn{QStringLiteral("DEPOSIT_SUM"), 60, QString()});
    EXPECT_EQ(list.OrderPart, QStringLiteral(" order by DEPOSIT_SUM"));
    EXPECT_TRUE(list.DataSet()->Active());
}

TEST_F(ContractsTest, AConditionOnContractIdIsWrittenForTheContractsTable)
{
    TContracts list(db_);
    AddContract(list, QStringLiteral("1"), QDate(2024, 1, 10), 100000, 750);
    const int b = AddContract(list, QStringLiteral("2"), QDate(2024, 1, 10), 100000, 750);

    // The list puts the alias before the column name and leaves the rest of the text alone, the
    // leading space included.
    list.AddFilter(QStringLiteral(" CONTRACT_ID = ") + QString::number(b));
    EXPECT_EQ(list.FilterPart, QStringLiteral(" C.CONTRACT_ID = ") + QString::number(b));
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(Ids(*list.DataSet()), QList<int>{b});

    // A condition that begins with the column is the contract's as well.
    list.ClearFilter();
    // The second condition already carries an alias. If it were given another one, the statement
    // would be invalid and Open would fail.
    list.AddFilter(QStringLiteral("CONTRACT_ID >= ") + QString::number(b) + QStringLiteral(" and D.CONTRACT_ID > 0"));
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(Ids(*list.DataSet()), QList<int>{b});
}

TEST_F(ContractsTest, NextIdAndLookUps)
{
    TContracts list(db_);
    // An empty table gives 0, not 1; once there are contracts, the next id is one above the last.
    EXPECT_EQ(list.NextId(), 0);
    const int id = AddContract(list, QStringLiteral("A-1"), QDate(2024, 1, 10), 100000, 750);
    EXPECT_EQ(list.NextId(), id + 1);
    EXPECT_EQ(list.NumberById(id), QStringLiteral("A-1"));
    EXPECT_EQ(list.ClientNameById(id), QStringLiteral("Иванов Иван"));
    // The look-ups answer an unknown id differently: the client's name comes back as the text 0,
    // the number is an exception, and the last operation date is ZeroDate.
    EXPECT_EQ(list.ClientNameById(id + 100), QStringLiteral("0"));
    try {
        list.NumberById(id + 100);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral(
            "Не удалось прочитать информацию из базы \n\nInfo: \t\t\t\t\t\tfn: TContracts::NumberById(const int id), "
            "Contracts:")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(list.LastOpDate(id + 100), ZeroDate());
    // With no operations yet, the date of the contract itself is returned.
    EXPECT_EQ(list.LastOpDate(id), QDate(2024, 1, 10));
    AddOp(id, QDate(2024, 2, 1), 1000, 500);
    // A negative sum is an increase of the loan. It counts as the last operation but not as a
    // payment, so the last payment stays on 01.02.
    AddOp(id, QDate(2024, 2, 20), -50000, 0);
    EXPECT_EQ(list.LastOpDate(id), QDate(2024, 2, 20));
    EXPECT_EQ(list.LastPaymentDate(id), QDate(2024, 2, 1));
}

TEST_F(ContractsTest, UpdatingKeepsStateAndCloseDate)
{
    TContracts list(db_);
    const int id = AddContract(list, QStringLiteral("5"), QDate(2024, 1, 10), 100000, 750);
    // Closed first, so that there is a state and a close date which the update could lose.
    list.CloseContract(id, QDate(2024, 3, 1));

    std::unique_ptr<TContractInfo> info = list.NewContractInfo();
    // Field 1 is the contract's id, by which Load finds the row.
    info->SetValue(1, id);
    ASSERT_TRUE(info->Load());
    // Only three fields change after loading: 0 is the number, 8 the sum of the deposit and 14 the
    // note. The others go back as they were read.
    info->SetValue(0, QStringLiteral("5/1"));
    info->SetValue(8, 200000);
    info->SetValue(14, QStringLiteral("новое"));
    list.Update(info.get());

    QSqlQuery q = db_->Exec(QStringLiteral("select CONTRACT_STATE, CONTRACT_CLOSE, CONTRACT_NUM, NOTE from CONTRACTS "
                                           "where CONTRACT_ID = ?"),
                            {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("5/1"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("новое"));
    // Releases the finished query before further statements run on the same connection.
    q.finish();
    // One Update writes two tables: the number and note go to CONTRACTS, the sum to DEPOSITS.
    EXPECT_EQ(CountRows(QStringLiteral("select DEPOSIT_SUM from DEPOSITS where CONTRACT_ID = ?"), {id}), 200000);
    // The record must change its row and not add a second one.
    EXPECT_EQ(CountRows(QStringLiteral("select count(*) from CONTRACTS")), 1);
}

TEST_F(ContractsTest, ReopeningClearsTheCloseDateAndKeepsTheSale)
{
    TContracts list(db_);
    const int id = AddContract(list, QStringLiteral("5"), QDate(2024, 1, 10), 100000, 750);
    AddSale(id, 120000, 10, 5);
    list.SellContract(id, QDate(2024, 3, 1));
    // The states are 0 for open, 1 for redeemed and 2 for sold.
    EXPECT_EQ(CountRows(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ?"), {id}), 2);

    list.ReopenContract(id);
    QSqlQuery q = db_->Exec(
        QStringLiteral("select CONTRACT_STATE, CONTRACT_CLOSE from CONTRACTS where CONTRACT_ID = ?"), {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    // The column must be null again, since any date left in it would belong to a contract that is
    // open.
    EXPECT_TRUE(q.value(1).isNull());
    q.finish();
    // Reopening changes the contract alone; the row of the sale is left in place.
    EXPECT_EQ(CountRows(QStringLiteral("select count(*) from SALES where CONTRACT_ID = ?"), {id}), 1);
}

TEST_F(ContractsTest, AFailingDepositWritesNothing)
{
    TContracts list(db_);
    std::unique_ptr<TContractInfo> info = list.NewContractInfo();
    info->SetValue(0, QStringLiteral("X"));
    info->SetValue(2, QStringLiteral("Иванов Иван"));
    info->SetValue(3, kAgent);
    info->SetValue(4, QDate(2024, 1, 1));
    info->SetValue(8, 1000);
    info->SetValue(9, 750);
    info->SetValue(10, kPlace);
    // This is the one bad value in the record, so the failure comes from the flag and not from a
    // missing client, agent or place.
    info->SetValue(13, 7); // OFF_FLAG is 0 or 1
    EXPECT_THROW(list.Add(info.get()), EDatabaseError);
    // Both tables are empty afterwards, so the contract and its deposit are stored together or not
    // at all.
    EXPECT_EQ(CountRows(QStringLiteral("select count(*) from CONTRACTS")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("select count(*) from DEPOSITS")), 0);
    // The record must not keep an id for a row that does not exist, or it would look like a stored
    // contract.
    EXPECT_EQ(info->GetValue(QStringLiteral("CONTRACT_ID")).toInt(), 0);

    // A changed contract whose deposit fails keeps its old row as well.
    const int id = AddContract(list, QStringLiteral("Y"), QDate(2024, 1, 1), 1000, 750);
    std::unique_ptr<TContractInfo> edit = list.NewContractInfo();
    edit->SetValue(1, id);
    ASSERT_TRUE(edit->Load());
    // The new number is valid by itself. It must still be undone, because the flag set next makes
    // the same Update fail.
    edit->SetValue(0, QStringLiteral("Y2"));
    edit->SetValue(13, 9);
    EXPECT_THROW(list.Update(edit.get()), EDatabaseError);
    EXPECT_EQ(list.NumberById(id), QStringLiteral("Y"));
}

TEST_F(ContractsTest, ADuplicateNumberIsTheServersUniqueKeyError)
{
    TContracts list(db_);
    AddContract(list, QStringLiteral("77"), QDate(2024, 1, 1), 1000, 750);
    try {
        // The date differs, so the number is the only thing the two contracts have in common that
        // can clash.
        AddContract(list, QStringLiteral("77"), QDate(2024, 1, 2), 1000, 750);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The code has to arrive unchanged in the exception, so that a caller can tell a duplicate
        // number from other database errors.
        EXPECT_EQ(e.SqlCode(), -803);
    }
    // The refused contract has left no deposit behind; the one row belongs to the first contract.
    EXPECT_EQ(CountRows(QStringLiteral("select count(*) from DEPOSITS")), 1);
}

TEST_F(ContractsTest, AWriteClosesTheListsForTheirOwnersToReopen)
{
    TContracts list(db_);
    const int id = AddContract(list, QStringLiteral("1"), QDate(2024, 1, 1), 1000, 750);
    // The list is opened first, so that closing it is something the write below can be seen to do.
    ASSERT_TRUE(list.Open());
    list.CloseContract(id, QDate(2024, 2, 1));
    EXPECT_FALSE(list.DataSet()->Active());
    // The closed contract is now found under state 1, with its close date, once the list is opened
    // again.
    list.FilterByState(1);
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(Ids(*list.DataSet()), QList<int>{id});
    EXPECT_EQ(list.DataSet()->Value(QStringLiteral("CONTRACT_CLOSE")).toDate(), QDate(2024, 2, 1));
}

TEST_F(ContractsTest, DeletingTakesDepositAndOperationsAlong)
{
    TContracts list(db_);
    const int id = AddContract(list, QStringLiteral("1"), QDate(2024, 1, 1), 1000, 750);
    AddOp(id, QDate(2024, 1, 5), 100, 10);
    std::unique_ptr<TContractInfo> info = list.NewContractInfo();
    // The id is enough to delete a contract; the record is not loaded first.
    info->SetValue(1, id);
    list.Delete(info.get());
    EXPECT_EQ(CountRows(QStringLiteral("select count(*) from CONTRACTS")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("select count(*) from DEPOSITS")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("select count(*) from OPERATIONS")), 0);
}

TEST_F(ContractsTest, TheCalculationReadsTheStoredContract)
{
    // 10 000,00 at 7,50 % from 01.03.2003: 2 500 a day, 77 688 on the first boundary.
    TContracts list(db_);
    const int id = AddContract(list, QStringLiteral("1"), QDate(2003, 3, 1), 1000000, 750);
    // The day of the contract counts as a full day, so interest starts at 2 500 and not at zero.
    EXPECT_EQ(list.GetDebt(QDate(2003, 3, 1), id), TwoSums(1000000, 2500));
    // 30.03 is the 30th day: 30 x 2 500 = 75 000.
    EXPECT_EQ(list.GetDebt(QDate(2003, 3, 30), id), TwoSums(1000000, 75000));
    // From the 31st day interest runs on 1 075 000, which adds 2 687,5 to the 75 000.
    EXPECT_EQ(list.GetDebt(QDate(2003, 3, 31), id), TwoSums(1000000, 77688));
    // Before its own date a contract owes the loan and no interest.
    EXPECT_EQ(list.GetDebt(QDate(2003, 2, 1), id), TwoSums(1000000, 0));

    const OpItemMap& rows = list.CalcOpItems(QDate(2003, 3, 1), QDate(2003, 4, 30), id, true);
    // The boundaries fall 30 days apart, on 31.03 and 30.04, and the second one is the last day of
    // the range, so the end date is included.
    ASSERT_EQ(rows.size(), 3u); // the first row and two boundaries
    EXPECT_EQ(rows.at(1).Date(), DayOf(QDate(2003, 3, 31)));
    // The loan of 1 000 000 with the 75 000 of the first period added to it.
    EXPECT_EQ(rows.at(1).InterestBase(), 1075000);

    // An unknown contract is an exception and not a debt of zero. The call is made again below to
    // check the text.
    EXPECT_THROW(list.GetDebt(QDate(2003, 3, 1), id + 1000), Exception);
    try {
        list.GetDebt(QDate(2003, 3, 1), id + 1000);
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Не удалось прочитать информацию из базы данных \n\nInfo: Contracts:")));
    }
}

// The list's loading and the program's calculation agree with the day-by-day replay on the
// contracts of the demonstration data, OpDebts and the bulk read included.
TEST_F(ContractsTest, DebtsOfTheDemoDataAgreeWithTheReplay)
{
    TDemoSeedOptions o;
    // Contracts and end date are fixed here, so the results do not depend on the day the test
    // runs.
    o.contracts = 120;
    o.endDate = QDate(2024, 6, 30);
    o.years = 4;
    // The fixture's database is given up before another embedded one is opened. From here on the
    // test goes through db and must not use db_.
    t_.reset();
    auto fresh = TTestDatabase::Embedded(QStringLiteral("demo"));
    TDemoSeed::Run(fresh->Db(), o);
    TDatabase* db = &fresh->Db();

    TContracts first(db);
    TPenaltyContracts second(db);
    // Both variants are driven through the base class, so the penalty list answers with its own
    // calculation and its own tables.
    for (TContracts* list : {static_cast<TContracts*>(&first), static_cast<TContracts*>(&second)}) {
        SCOPED_TRACE(list->ContractsTable().toStdString());
        // The earlier day lies inside the four years of data, so there are operations after it
        // which the calculation has to leave out; the later one is the end of the data.
        for (const QDate& date : {QDate(2022, 1, 15), QDate(2024, 6, 30)}) {
            std::map<int, TwoSums> bulk;
            // Reads the debts in one pass; each is later compared with the one computed for that
            // contract alone.
            list->ForEachDebt(date, [&](int id, const TwoSums& d) { bulk.emplace(id, d); });
            ASSERT_FALSE(bulk.empty());
            int checked = 0;
            for (const auto& [id, debt] : bulk) {
                // A third of the contracts is checked (the 3rd, the 6th and so on), as replaying
                // each one day by day takes time.
                if (++checked % 3 != 0)
                    continue;
                const TwoSums fast = list->GetDebt(date, id, true);
                // Copied straight after the GetDebt call that was asked to keep the debts by
                // operation, before the list is used for another calculation.
                const OpDebtMap opDebts = list->OpDebts();
                // Starts from ZeroDate, so the rows cover the whole life of the contract up to the
                // day asked.
                const OpItemMap rows = list->CalcOpItems(ZeroDate(), date, id, false);
                ASSERT_FALSE(rows.empty());
                // The map is ordered by key, so its last entry is the state on the day asked.
                const OpItem& last = rows.rbegin()->second;
                EXPECT_EQ(fast, last.Sums()) << "contract " << id;
                EXPECT_EQ(debt, fast) << "contract " << id;
                for (const auto& [key, row] : rows) {
                    // A negative id marks a row that is not an operation, such as the start of a
                    // period. Each real operation in the replay must have its debt in the other
                    // result.
                    if (row.OpId() >= 0) {
                        ASSERT_TRUE(opDebts.count(row.OpId())) << "op " << row.OpId();
                    }
                }
                for (const auto& [opId, sums] : opDebts) {
                    if (opId < 0)
                        continue;
                    // An operation can have more than one row. Each match overwrites the one
                    // before, so what remains is the debt after its last row.
                    TwoSums lastOfOp;
                    for (const auto& [key, row] : rows)
                        if (row.OpId() == opId)
                            lastOfOp = row.Sums();
                    EXPECT_EQ(sums, lastOfOp) << "op " << opId;
                }
            }
        }
    }
}

// The demonstration data are booked by the program's own rules: a redeemed contract owes
// nothing, no interest or penalty is ever overpaid, an open contract is young enough that its
// interest has not outgrown the loan, and a pledge is sold for at least what it secured.
TEST_F(ContractsTest, DemoDataIsBookedByTheCalculation)
{
    TDemoSeedOptions o;
    o.contracts = 500;
    o.endDate = QDate(2025, 3, 31);
    t_.reset();
    auto fresh = TTestDatabase::Embedded(QStringLiteral("demo-rules"));
    TDemoSeed::Run(fresh->Db(), o);
    TDatabase* db = &fresh->Db();

    TContracts first(db);
    TPenaltyContracts second(db);
    for (TContracts* list : {static_cast<TContracts*>(&first), static_cast<TContracts*>(&second)}) {
        SCOPED_TRACE(list->ContractsTable().toStdString());
        struct TFacts
        {
            // 0 is open, 1 redeemed and 2 sold; the checks below depend on the state.
            int state;
            QDate close;
            qint64 loan;
            qint64 saleSum;
        };
        std::map<int, TFacts> facts;
        // The sale is joined from the left, so contracts that were not sold are kept. Their null
        // sum reads as 0 and is not looked at.
        QSqlQuery q = db->Exec(
            QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_STATE, C.CONTRACT_CLOSE, D.DEPOSIT_SUM, "
                           "S.SALE_SUM from %1 C join %2 D on D.CONTRACT_ID = C.CONTRACT_ID "
                           "left join SALES S on S.CONTRACT_ID = C.CONTRACT_ID")
                .arg(list->ContractsTable(), list->DepositsTable()));
        while (q.next())
            facts[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toDate(), q.value(3).toLongLong(),
                                         q.value(4).toLongLong()};
        q.finish();
        // Contracts per state, counted as the debts are checked.
        std::map<int, int> seen;
        list->ForEachDebt(o.endDate, [&](int id, const TwoSums& debt) {
            // at() throws for an id the query did not return, so a debt for a contract that does
            // not exist fails the test.
            const TFacts& f = facts.at(id);
            ++seen[f.state];
            EXPECT_GE(debt.Perc(), 0) << "contract " << id;
            EXPECT_GE(debt.Penalty(), 0) << "contract " << id;
            if (f.state == 1) {
                // A redeemed contract owes nothing at the end of the data, so no interest has
                // built up after it was closed.
                EXPECT_EQ(debt, TwoSums(0, 0, 0)) << "redeemed contract " << id;
            } else if (f.state == 0) {
                EXPECT_LT(debt.Perc() + debt.Penalty(), f.loan) << "open contract " << id;
            }
        });
        // Without these counts the checks above would also pass on data that has no contract in
        // some state. Sold ones are expected to be fewer.
        EXPECT_GT(seen[0], 10);
        EXPECT_GT(seen[1], 10);
        EXPECT_GT(seen[2], 5);
        for (const auto& [id, f] : facts) {
            if (f.state == 1) {
                // Also zero on the closing day itself, so the last payment covered the debt
                // exactly on that day.
                EXPECT_EQ(list->GetDebt(f.close, id, false), TwoSums(0, 0, 0)) << "redeemed contract " << id;
            } else if (f.state == 2) {
                const TwoSums settled = list->GetSaleDebt(id);
                // The price is compared with the whole debt the sale settles: loan, interest and
                // penalty together.
                EXPECT_GE(f.saleSum, settled.Base() + settled.Perc() + settled.Penalty()) << "sold contract " << id;
            }
        }
    }
}

// Free texts that look like dates reach their text columns as typed, in every text field the
// program writes, in both variants, on insert and on update; the date column still takes a date.
TEST_F(ContractsTest, DateLikeTextsAreStoredExactlyAsTyped)
{
    // The forms differ so that each kind of conversion would show: 1.3.2024 would gain zeros, a
    // time could be cut off or completed, and 31.02.2024 is no date at all and could turn into
    // null or another day.
    const QStringList texts = {QStringLiteral("15.03.2024"), QStringLiteral("1.3.2024"),
                               QStringLiteral("15.03.2024 10:30"), QStringLiteral("15.03.2024 10:30:15"),
                               QStringLiteral("31.02.2024")};
    struct Variant
    {
        const char* name;
        bool penalty;
        QString contracts, deposits, operations;
    };
    const std::vector<Variant> variants = {
        {"first", false, QStringLiteral("CONTRACTS"), QStringLiteral("DEPOSITS"), QStringLiteral("OPERATIONS")},
        {"penalty", true, QStringLiteral("PENALTY_CONTRACTS"), QStringLiteral("PENALTY_DEPOSITS"),
         QStringLiteral("PENALTY_OPERATIONS")},
    };
    // Runs on through both variants and all texts, so each contract gets a number of its own.
    int n = 0;
    for (const Variant& v : variants) {
        std::unique_ptr<TContracts> list = v.penalty ? std::make_unique<TPenaltyContracts>(db_)
                                                     : std::make_unique<TContracts>(db_);
        for (const QString& text : texts) {
            SCOPED_TRACE(std::string(v.name) + " " + text.toStdString());
            // The text is cut to 12 characters so that it stays within the 20 of the number column
            // with the counter added: the longest one becomes 15.03.2024 1 and the counter.
            const QString number = text.left(12) + QString::number(++n);
            std::unique_ptr<TContractInfo> info = list->NewContractInfo();
            info->SetValue(QStringLiteral("CONTRACT_NUM"), number);
            info->SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Иванов Иван"));
            info->SetValue(QStringLiteral("AGENT_NAME"), kAgent);
            // The first of the texts is this same string. It has to become a date in this column
            // and stay text in the others.
            info->SetValue(QStringLiteral("CONTRACT_DATE"), QStringLiteral("15.03.2024"));
            info->SetValue(QStringLiteral("DEPOSIT_SUBJ"), text);
            info->SetValue(QStringLiteral("SUBJECT_PRICE"), V(200000));
            info->SetValue(QStringLiteral("DEPOSIT_SUM"), V(100000));
            info->SetValue(QStringLiteral("DEPOSIT_PERC"), 750);
            info->SetValue(QStringLiteral("DEPOSIT_PLACE"), kPlace);
            info->SetValue(QStringLiteral("DOLLAR_PRICE"), 3000);
            info->SetValue(QStringLiteral("OFF_FLAG"), 0);
            info->SetValue(QStringLiteral("CONTRACT_NOTE"), text);
            info->SetValue(QStringLiteral("PENALTY_PERC"), 50);
            list->Add(info.get());
            // Add puts the new id into the record, which is why the same record can be updated
            // below without being loaded.
            const int id = info->GetValue(QStringLiteral("CONTRACT_ID")).toInt();
            // Reads one column of the row just written. Names of tables and columns cannot be
            // bound, so they are joined into the text, while the id is bound.
            auto column = [&](const QString& table, const char* col, const char* key = "CONTRACT_ID") {
                return db_->Scalar(QStringLiteral("select ") + QLatin1String(col) + QStringLiteral(" from ") + table +
                                       QStringLiteral(" where ") + QLatin1String(key) + QStringLiteral(" = ?"),
                                   {id});
            };
            EXPECT_EQ(column(v.contracts, "CONTRACT_NUM").toString(), number);
            EXPECT_EQ(column(v.contracts, "NOTE").toString(), text);
            EXPECT_EQ(column(v.deposits, "DEPOSIT_SUBJ").toString(), text);
            EXPECT_EQ(column(v.contracts, "CONTRACT_DATE").toDate(), QDate(2024, 3, 15));

            // Edited: the number itself is a date-like text now.
            info->SetValue(QStringLiteral("CONTRACT_NUM"), text);
            // The space at the end must survive too; a text that is trimmed or parsed on the way
            // would lose it.
            info->SetValue(QStringLiteral("CONTRACT_NOTE"), text + QStringLiteral(" "));
            list->Update(info.get());
            EXPECT_EQ(column(v.contracts, "CONTRACT_NUM").toString(), text);
            EXPECT_EQ(column(v.contracts, "NOTE").toString(), text + QStringLiteral(" "));
            // Loaded back, the record holds the texts as stored.
            std::unique_ptr<TContractInfo> back = list->NewContractInfo();
            // Naming the base class calls its SetValue directly, whatever the derived record
            // declares under the same name.
            back->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
            ASSERT_TRUE(back->Load());
            EXPECT_EQ(back->GetValue(QStringLiteral("CONTRACT_NUM")).toString(), text);
            EXPECT_EQ(back->GetValue(QStringLiteral("DEPOSIT_SUBJ")).toString(), text);
            // Unlike in the table, the date is held in the record as text, in the form dd.MM.yyyy.
            EXPECT_EQ(back->GetValue(QStringLiteral("CONTRACT_DATE")).toString(), QStringLiteral("15.03.2024"));
            // The contract is then deleted, so the number may come again.
            list->Delete(back.get());

            // The operation, the sale and the listing need a contract that stays, as the one above
            // has been deleted.
            const int contract = AddContract(*list, QStringLiteral("N") + QString::number(n), QDate(2024, 3, 1), 100000,
                                             750);
            const int opId = AddOp(contract, QDate(2024, 3, 5), 0, 100, v.penalty);
            std::unique_ptr<TOperationInfo> op = v.penalty ? std::make_unique<TPenaltyOperationInfo>(db_)
                                                           : std::make_unique<TOperationInfo>(db_);
            op->TDBRecord::SetValue(QStringLiteral("OP_ID"), opId, true);
            ASSERT_TRUE(op->Load());
            // Only the note is changed after loading, but Update sends back the loaded date as
            // well, so both columns are checked.
            op->TDBRecord::SetValue(QStringLiteral("OP_INFO"), text);
            op->Update();
            EXPECT_EQ(
                db_->Scalar(QStringLiteral("select OP_INFO from ") + v.operations + QStringLiteral(" where OP_ID = ?"),
                            {opId})
                    .toString(),
                text);
            EXPECT_EQ(
                db_->Scalar(QStringLiteral("select OP_DATE from ") + v.operations + QStringLiteral(" where OP_ID = ?"),
                            {opId})
                    .toDate(),
                QDate(2024, 3, 5))
                << "the loaded date text goes back into its date column";
            // Sales and listings are tried with the first variant's contracts only.
            if (v.penalty)
                continue;

            // The fields are set by position: 0 is the agent, 1 the contract, 2 the price and 5
            // the free text being tested.
            TSaleInfo sale(db_);
            sale.SetValue(0, agentId_);
            sale.SetValue(1, contract);
            sale.SetValue(2, V(150000));
            sale.SetValue(3, 10);
            sale.SetValue(4, 5);
            sale.SetValue(5, text);
            sale.Insert();
            EXPECT_EQ(
                db_->Scalar(QStringLiteral("select SALE_INFO from SALES where CONTRACT_ID = ?"), {contract}).toString(),
                text);

            TToSaleInfo listing;
            // This record is created without a database, so it has to be given one before Insert.
            // Its free text is field 3.
            listing.SetDatabase(db_);
            listing.SetValue(0, agentId_);
            listing.SetValue(1, contract);
            listing.SetValue(2, V(160000));
            listing.SetValue(3, text);
            listing.Insert();
            EXPECT_EQ(db_->Scalar(QStringLiteral("select TOSALE_INFO from TOSALE where CONTRACT_ID = ?"), {contract})
                          .toString(),
                      text);
        }
    }
}

// A debt past the money type is an error naming the contract, in every calculation the
// program runs on it, never a wrapped-round figure.
TEST_F(ContractsTest, ADebtPastTheMoneyTypeIsAnErrorNamingTheContract)
{
    for (bool penalty : {false, true}) {
        SCOPED_TRACE(penalty ? "penalty" : "first");
        std::unique_ptr<TContracts> list = penalty ? std::make_unique<TPenaltyContracts>(db_)
                                                   : std::make_unique<TContracts>(db_);
        // 100 % a month doubles the base every 30 days; 100 % a day of penalty runs away too.
        const QDate start(2003, 3, 1);
        // The loan is 10 000 000,00 and the rate of 10 000 hundredths is 100 %.
        const int id = AddContract(*list, QStringLiteral("Ф-1"), start, 1'000'000'000, 10'000,
                                   QStringLiteral("Иванов Иван"), 0, 2'000'000'000);
        // 2 000 periods of 30 days are far more than needed. 1 000 000 000 doubled 33 times is
        // about 8,6 x 10^18 and the 34th doubling passes the limit of a 64-bit integer, about 9,2
        // x 10^18.
        const QDate late = start.addDays(30 * 2000);
        // Three ways to the same calculation. The rows are asked for the last day alone, yet the
        // history before it has to be computed, so the overflow must be noticed there too.
        const std::vector<std::pair<const char*, std::function<void()>>> calls = {
            {"debt", [&] { list->GetDebt(late, id, true); }},
            {"rows", [&] { list->CalcOpItems(late, late, id, false); }},
            {"every debt", [&] { list->ForEachDebt(late, [](int, const TwoSums&) {}); }},
        };
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(name);
            try {
                call();
                // ADD_FAILURE does not leave the test as FAIL would, so the remaining calls are
                // still tried.
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_TRUE(
                    e.Message().startsWith(QStringLiteral("Долг по договору №Ф-1 не помещается в денежный тип")))
                    << e.Message().toStdString();
            }
        }
        // The day after the first period still fits, so the error depends on the figure reached
        // and not on the contract's terms. It also shows that the list is usable after the errors.
        EXPECT_NO_THROW(list->GetDebt(start.addDays(30), id)) << "the same contract a month on is fine";
        std::unique_ptr<TContractInfo> rec = list->NewContractInfo();
        rec->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
        // Nothing is left behind for the next pass; the id alone is enough to delete.
        list->Delete(rec.get());
    }
}

} // namespace
} // namespace zalogar::test
