// The dataset underneath the lists: rows fetched and the statement released, fields by name,
// the record filter, list-supplied texts, the after-open handler, master–detail, the table's
// batch editing and the item model.

#include "TestDatabase.h"

#include "data/DataSetModel.h"
#include "data/TableDataSet.h"
#include "data/Errors.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

// Runs the datasets, the editable table and the item model against an embedded database that is
// built anew for each test and seeded with five clients. The query tests set the SQL, open, then
// read the rows by name, by index or through the current record. The table tests change rows in
// memory and compare the table's view with what a direct query finds before and after the changes
// are applied. The model tests check that opening, closing and editing the dataset underneath
// reach the view's side. Expected values rest on the seeded clients having keys 1 to 5, so a
// change to the seed affects nearly the whole suite.
class DataSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new database per test lets a test delete or rename clients without disturbing the next
        // one.
        t = test::TTestDatabase::Embedded(QStringLiteral("dataset"));
        for (int i = 1; i <= 5; ++i)
            t->Db().Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) "
                                        "values (0, ?, ?)"),
                         {QStringLiteral("Клиент %1").arg(i), QStringLiteral("Улица %1").arg(i)});
    }
    TDatabase& Db() { return t->Db(); }
    int OpenTransactions()
    {
        // The monitoring query's own transaction is the one counted.
        return Db()
            .Scalar(
                QStringLiteral("select count(*) from MON$TRANSACTIONS where MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
            .toInt();
    }
    std::unique_ptr<test::TTestDatabase> t;
};

TEST_F(DataSetTest, AnOpenDataSetHoldsNoTransactionOnTheServer)
{
    TDataSet ds(&Db());
    ds.SetSql(QStringLiteral("select * from CLIENTS order by CLIENT_ID"));
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 5);
    // A count of 1 is the counting query alone, so opening the dataset left no transaction of its
    // own behind, although its five rows are still readable.
    EXPECT_EQ(OpenTransactions(), 1);
}

TEST_F(DataSetTest, FieldsByNameNavigationAndLocate)
{
    TDataSet ds(&Db());
    // SUM1 gives a scaled number that differs per row, 2/100.00 = 0.02 for client 2, and D gives a
    // real date, so the text formatting of both kinds can be checked below.
    ds.SetSql(QStringLiteral("select CLIENT_ID, CLIENT_NAME, CLIENT_ID/100.00 AS SUM1, "
                             "cast('2024-03-05' as date) AS D from CLIENTS order by CLIENT_ID"));
    ds.Open();
    EXPECT_EQ(ds.FieldNames(), (QStringList{QStringLiteral("CLIENT_ID"), QStringLiteral("CLIENT_NAME"),
                                            QStringLiteral("SUM1"), QStringLiteral("D")}));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_FALSE(ds.Eof());
    int seen = 0;
    // Next on the last row raises Eof but does not move past it: the loop counts five rows and
    // RecNo still reads 5 afterwards.
    for (ds.First(); !ds.Eof(); ds.Next())
        ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(ds.RecNo(), 5);

    // With these options the lower-case text finds "Клиент 3". RecNo counts from 1, so the match
    // is record 3.
    EXPECT_TRUE(ds.Locate(QStringLiteral("CLIENT_NAME"), QStringLiteral("клиент 3"), {true, false}));
    EXPECT_EQ(ds.RecNo(), 3);
    // The field name is given in lower case here: names are matched without regard to case.
    EXPECT_TRUE(ds.Locate(QStringLiteral("client_id"), 2));
    EXPECT_EQ(ds.Value(QStringLiteral("CLIENT_NAME")).toString(), QStringLiteral("Клиент 2"));
    EXPECT_FALSE(ds.Locate(QStringLiteral("CLIENT_NAME"), QStringLiteral("Нет такого")));
    // A search that finds nothing must leave the current record where the last successful one put
    // it, here on client 2.
    EXPECT_EQ(ds.RecNo(), 2);

    EXPECT_EQ(ds.Text(QStringLiteral("SUM1")), QStringLiteral("0.02"));
    // Text gives the form shown to the user, day first with dots, while Value on the next line
    // still gives the date itself.
    EXPECT_EQ(ds.Text(QStringLiteral("D")), QStringLiteral("05.03.2024"));
    EXPECT_EQ(ds.Value(QStringLiteral("D")).toDate(), QDate(2024, 3, 5));
    EXPECT_THROW(ds.Value(QStringLiteral("NO_FIELD")), Exception);
}

TEST_F(DataSetTest, RepeatedColumnNamesStayReachable)
{
    TDataSet ds(&Db());
    // Both halves of the join return the same column names. The first keeps the plain name and the
    // second gets the suffix _1, so CLIENT_ID is 1 from C and CLIENT_ID_1 is 2 from D.
    ds.SetSql(QStringLiteral("select C.*, D.* from CLIENTS C, CLIENTS D where C.CLIENT_ID = 1 and D.CLIENT_ID = 2"));
    ds.Open();
    EXPECT_EQ(ds.Value(QStringLiteral("CLIENT_ID")).toInt(), 1);
    EXPECT_EQ(ds.Value(QStringLiteral("CLIENT_ID_1")).toInt(), 2);
}

TEST_F(DataSetTest, NamedParametersAreBoundAndQuotesAreNotParameters)
{
    // Only A and B are parameters: X stands in a string, Y in a quoted identifier and C in a
    // comment that ends at the line break. The :A after that break shows scanning resumes there,
    // and since A is already listed it is not added twice. The lower-case :b comes back as B.
    EXPECT_EQ(
        TDataSet::ParamNames(QStringLiteral("select ':X', \":Y\" from T where A = :A and B = :b -- :C\n and A = :A")),
        (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    TDataSet ds(&Db());
    ds.SetSql(QStringLiteral("select CLIENT_NAME, ':NOT' AS T from CLIENTS where CLIENT_ID between :LO and :HI"));
    ds.SetParam(QStringLiteral("LO"), 2);
    // The leading colon and the lower case are both accepted, so this sets the same parameter that
    // the statement calls :HI.
    ds.SetParam(QStringLiteral(":hi"), 3);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    // The quoted :NOT must come back as text, not be replaced by a bound value. Trimming keeps the
    // comparison independent of padding in a fixed-length literal.
    EXPECT_EQ(ds.Value(QStringLiteral("T")).toString().trimmed(), QStringLiteral(":NOT"));
}

TEST_F(DataSetTest, RecordFilterHidesRowsAndCanBeSwitchedOff)
{
    TDataSet ds(&Db());
    ds.SetSql(QStringLiteral("select * from CLIENTS order by CLIENT_ID"));
    // Keeps the odd keys 1, 3 and 5, hence three records.
    ds.SetFilterRecord([](const TRow& row) { return row.Value(QStringLiteral("CLIENT_ID")).toInt() % 2 == 1; });
    ds.SetFiltered(true);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    // Indexes count from 0 and over the visible rows only: index 1 is client 3, since client 2 is
    // hidden.
    EXPECT_EQ(ds.ValueAt(1, QStringLiteral("CLIENT_ID")).toInt(), 3);
    // The dataset stays open here. All five rows come back without another Open, so the filter
    // hides rows rather than discarding them.
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(DataSetTest, AFailingFilterLeavesTheDataSetClosed)
{
    TDataSet ds(&Db());
    ds.SetSql(QStringLiteral("select * from CLIENTS"));
    // The return type has to be written out, because a body that only throws would otherwise be
    // deduced as returning void.
    ds.SetFilterRecord([](const TRow&) -> bool { throw Exception(QStringLiteral("расчёт не удался")); });
    ds.SetFiltered(true);
    EXPECT_THROW(ds.Open(), Exception);
    // The exception leaves Open before it completes, and the dataset must not remain active with a
    // partly filtered set of rows.
    EXPECT_FALSE(ds.Active());
}

TEST_F(DataSetTest, AfterOpenInstallsTextsForPlaceholderColumns)
{
    TDataSet ds(&Db());
    ds.SetSql(QStringLiteral("select CLIENT_ID, CLIENT_ID AS DEBT from CLIENTS order by CLIENT_ID"));
    int opened = 0;
    int computed = 0;
    // The handler counts its own calls in opened, and the text function it installs counts in
    // computed. Both counters are captured by reference, so they have to live as long as the
    // dataset may call either function.
    ds.SetAfterOpen([&](TDataSet& set) {
        ++opened;
        EXPECT_EQ(set.RecordCount(), 5); // rows are there when the handler runs
        set.SetGetText(QStringLiteral("DEBT"), [&](const TRow& row) {
            ++computed;
            return QStringLiteral("долг %1").arg(row.Value(QStringLiteral("CLIENT_ID")).toInt() * 10);
        });
    });
    ds.Open();
    EXPECT_EQ(opened, 1);
    // Index 2 is the third row, client 3, so the text is built from 3 * 10. The second call must
    // return the same text without running the function again, which the counter confirms.
    EXPECT_EQ(ds.TextAt(2, QStringLiteral("DEBT")), QStringLiteral("долг 30"));
    EXPECT_EQ(ds.TextAt(2, QStringLiteral("DEBT")), QStringLiteral("долг 30"));
    EXPECT_EQ(computed, 1); // kept until the next open
    EXPECT_EQ(ds.TextAt(2, QStringLiteral("CLIENT_ID")), QStringLiteral("3"));
    // Removing the handler: the next open runs nothing.
    ds.SetAfterOpen({});
    ds.ClearGetText(QStringLiteral("DEBT"));
    ds.Open();
    EXPECT_EQ(opened, 1);
    // With the text function cleared, the column shows its own value again, which the query takes
    // from CLIENT_ID: 3 for the third row.
    EXPECT_EQ(ds.TextAt(2, QStringLiteral("DEBT")), QStringLiteral("3"));
}

TEST_F(DataSetTest, DetailFollowsTheMastersCurrentRow)
{
    TDataSet master(&Db());
    master.SetSql(QStringLiteral("select CLIENT_ID from CLIENTS order by CLIENT_ID"));
    TDataSet detail(&Db());
    // The parameter has the name of the master's column, and that is how it gets its value: no
    // SetParam call is made on the detail.
    detail.SetSql(QStringLiteral("select CLIENT_NAME from CLIENTS where CLIENT_ID = :CLIENT_ID"));
    detail.SetMaster(&master);
    int reads = 0;
    detail.SetAfterOpen([&](TDataSet&) { ++reads; });

    master.Open();
    EXPECT_FALSE(detail.Active()); // its owner opens it
    detail.Open();
    EXPECT_EQ(detail.Value(QStringLiteral("CLIENT_NAME")).toString(), QStringLiteral("Клиент 1"));
    // Moving the master is enough: the detail is read again within the call, before Next returns,
    // so its value can be checked at once.
    master.Next();
    EXPECT_EQ(detail.Value(QStringLiteral("CLIENT_NAME")).toString(), QStringLiteral("Клиент 2"));
    master.Locate(QStringLiteral("CLIENT_ID"), 5);
    EXPECT_EQ(detail.Value(QStringLiteral("CLIENT_NAME")).toString(), QStringLiteral("Клиент 5"));
    master.SetRecNo(5); // no move, no read
    // Three reads: the detail's own Open, the master's Next and its Locate. Opening the master did
    // not open the detail, and SetRecNo(5) stays on the row that Locate had already reached.
    EXPECT_EQ(reads, 3);

    detail.SetMaster(nullptr);
    master.First();
    // Once detached, the detail stays open on its last rows. The master is back on client 1, but
    // the detail still shows client 5.
    EXPECT_EQ(detail.Value(QStringLiteral("CLIENT_NAME")).toString(), QStringLiteral("Клиент 5"));
}

TEST_F(DataSetTest, DestroyingAMasterOrADetailFirstIsHarmless)
{
    // Held by pointer so that the master can be destroyed while the detail is still open and
    // linked to it.
    auto master = std::make_unique<TDataSet>(&Db());
    master->SetSql(QStringLiteral("select CLIENT_ID from CLIENTS"));
    auto detail = std::make_unique<TDataSet>(&Db());
    detail->SetSql(QStringLiteral("select * from CLIENTS where CLIENT_ID = :CLIENT_ID"));
    detail->SetMaster(master.get());
    master->Open();
    detail->Open();
    master.reset();
    // The detail holds a plain pointer to its master, so the link has to be cleared when the
    // master goes. Otherwise the Refresh below would use a destroyed object.
    EXPECT_EQ(detail->Master(), nullptr);
    detail->Refresh(); // the parameter now has no source: no rows
    EXPECT_EQ(detail->RecordCount(), 0);
}

// --- the table dataset ---------------------------------------------------------------------

QStringList Names(TDataSet& ds)
{
    QStringList names;
    // Collects the names in the order the dataset shows them. ValueAt counts from 0, unlike RecNo
    // and SetRecNo, which count from 1.
    for (int i = 0; i < ds.RecordCount(); ++i)
        names << ds.ValueAt(i, QStringLiteral("CLIENT_NAME")).toString();
    return names;
}

TEST_F(DataSetTest, TableOrdersByTheColumnsOfAnIndex)
{
    // "Я" sorts after every "Улица ...", so client 1 comes last when ordered by address. Ordered
    // by key or by name it would come first, so the check below can only pass if the index's
    // column is used.
    Db().Exec(QStringLiteral("update CLIENTS set CLIENT_ADDRESS = 'Я' where CLIENT_ID = 1"));
    TTableDataSet table(QStringLiteral("CLIENTS"), &Db());
    EXPECT_EQ(table.IndexColumns(QStringLiteral("CLIENTS_AK")),
              (QStringList{QStringLiteral("CLIENT_NAME"), QStringLiteral("CLIENT_ADDRESS")}));
    table.SetIndexName(QStringLiteral("CLIENT_ADDRESS_IDX"));
    table.Open();
    EXPECT_EQ(Names(table).last(), QStringLiteral("Клиент 1"));
    // An unknown index is refused when it is set, and not at some later Open.
    EXPECT_THROW(table.SetIndexName(QStringLiteral("NO_SUCH_IDX")), Exception);
}

TEST_F(DataSetTest, EditsStayInMemoryUntilApplied)
{
    TTableDataSet table(QStringLiteral("CLIENTS"), &Db());
    // Ordering by name keeps the seeded clients in positions 1 to 5 and puts "Новый" after every
    // "Клиент ...", which the position changes and the last check rely on.
    table.SetIndexName(QStringLiteral("CLIENT_NAME_IDX"));
    table.Open();
    table.Append();
    // Zero again leaves the key to the database; after applying, the new row is found under a
    // number above 5.
    table.SetValue(QStringLiteral("CLIENT_ID"), 0);
    table.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Новый"));
    table.SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Новая"));
    // Leaving the appended row must keep its values as a pending insert. Record 1 is client 1,
    // which gets the phone, and record 2 below is client 2, which is deleted.
    table.SetRecNo(1);
    table.SetValue(QStringLiteral("CLIENT_PHONE"), QStringLiteral("123"));
    table.SetRecNo(2);
    table.Delete();
    EXPECT_TRUE(table.UpdatesPending());
    // Asks the database directly: with an insert, an edit and a delete all pending, it still has
    // the five original rows.
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from CLIENTS")).toInt(), 5);

    table.ApplyUpdates();
    EXPECT_FALSE(table.UpdatesPending());
    EXPECT_TRUE(table.Active()); // read again after the commit
    // Five plus one inserted minus one deleted is five again, so the three queries that follow
    // look for each change separately.
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from CLIENTS")).toInt(), 5);
    EXPECT_EQ(Db().Scalar(QStringLiteral("select CLIENT_PHONE from CLIENTS where CLIENT_ID = 1")).toString(),
              QStringLiteral("123"));
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from CLIENTS where CLIENT_ID = 2")).toInt(), 0);
    EXPECT_GT(Db().Scalar(QStringLiteral("select CLIENT_ID from CLIENTS where CLIENT_NAME = 'Новый'")).toInt(), 5);
    EXPECT_EQ(Names(table).last(), QStringLiteral("Новый"));
}

TEST_F(DataSetTest, AFailedApplyRollsEverythingBackAndKeepsTheChanges)
{
    TTableDataSet table(QStringLiteral("CLIENTS"), &Db());
    table.Open();
    // The phone edit is valid by itself. It is made along with an insert that must fail, to show
    // that the two are stored together or not at all.
    table.SetValue(QStringLiteral("CLIENT_PHONE"), QStringLiteral("555"));
    table.Append();
    table.SetValue(QStringLiteral("CLIENT_ID"), 0);
    table.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Клиент 2"));
    table.SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Улица 2")); // CLIENTS_AK
    try {
        table.ApplyUpdates();
        FAIL() << "expected the unique key error";
    } catch (const EDatabaseError& e) {
        // Firebird's SQLCODE for a duplicate value under a unique key. The name and address pair
        // repeats that of client 2.
        EXPECT_EQ(e.SqlCode(), -803);
    }
    EXPECT_TRUE(table.UpdatesPending());
    // Five stored rows and the appended one: the failed insert is still in memory, so the user can
    // correct it instead of typing it again.
    EXPECT_EQ(table.RecordCount(), 6);
    // The phone edit was rolled back along with the insert that failed.
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from CLIENTS where CLIENT_PHONE = '555'")).toInt(), 0);

    // Corrected, it goes through.
    table.SetRecNo(6);
    // Record 6 is the appended row. The new address makes its name and address pair unique, so
    // this apply stores both the insert and the phone edit still pending from the first attempt.
    table.SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Улица 22"));
    table.ApplyUpdates();
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from CLIENTS")).toInt(), 6);
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from CLIENTS where CLIENT_PHONE = '555'")).toInt(), 1);
}

TEST_F(DataSetTest, CancelDropsThePendingChanges)
{
    TTableDataSet table(QStringLiteral("CLIENTS"), &Db());
    table.Open();
    table.Delete();
    table.Append();
    // Undoes both kinds of change: the deleted row returns and the appended one disappears, which
    // brings the count back to the seeded five.
    table.CancelUpdates();
    EXPECT_FALSE(table.UpdatesPending());
    EXPECT_EQ(table.RecordCount(), 5);
}

TEST_F(DataSetTest, PendingEditsSurviveTheEndOfTheReadingTransaction)
{
    TTableDataSet editing(QStringLiteral("CLIENTS"), &Db());
    TTableDataSet idle(QStringLiteral("CLIENTS"), &Db());
    editing.Open();
    idle.Open();
    editing.SetValue(QStringLiteral("CLIENT_INFO"), QStringLiteral("набрано"));
    // Ends the transaction with both tables open. The one without edits is closed by it, while the
    // one with a pending edit has to stay open, or the text typed into it would be lost.
    Db().DefaultTransaction()->Commit();
    EXPECT_FALSE(idle.Active());
    ASSERT_TRUE(editing.Active());
    EXPECT_EQ(editing.Value(QStringLiteral("CLIENT_INFO")).toString(), QStringLiteral("набрано"));
}

TEST_F(DataSetTest, HooksSeeEveryStoredAndDeletedRowInOrder)
{
    TTableDataSet table(QStringLiteral("PLACES"), &Db());
    QStringList log;
    TUpdateHooks hooks;
    // Logs the name before changing it, so the log has "сейф" while the database receives "СЕЙФ":
    // what the hook sets is what gets stored.
    hooks.BeforeStore = [&](TRowChange& r) {
        log << (r.IsNew() ? QStringLiteral("before insert ") : QStringLiteral("before edit ")) +
                   r.Value(QStringLiteral("PLACE_NAME")).toString();
        r.SetValue(QStringLiteral("PLACE_NAME"), r.Value(QStringLiteral("PLACE_NAME")).toString().toUpper());
    };
    hooks.AfterStore = [&](TRowChange& r) {
        // By now the row carries the key the database generated. The comparison is logged as 1
        // when that key is positive.
        log << QStringLiteral("after store ") + QString::number(r.Value(QStringLiteral("PLACE_ID")).toInt() > 0);
    };
    hooks.BeforeDelete = [&](TRowChange& r) {
        // A row being deleted is identified by its old values, those it had when it was read.
        log << QStringLiteral("before delete ") + r.OldValue(QStringLiteral("PLACE_NAME")).toString();
    };
    hooks.AfterDelete = [&](TRowChange&) { log << QStringLiteral("after delete"); };
    table.SetUpdateHooks(hooks);
    // Inserted directly and before the table opens, so it passes through no hook and leaves
    // nothing in the log.
    Db().Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values ('Склад')"));
    table.Open();
    table.Append(); // a place carries no key: the database gives it one
    table.SetValue(QStringLiteral("PLACE_NAME"), QStringLiteral("сейф"));
    // Goes back from the appended row to "Склад", the only stored place, so that one is deleted.
    table.First();
    table.Delete();
    table.ApplyUpdates();
    // Each before hook is followed at once by its after hook, row by row, and here the insert
    // comes before the delete, in the order the changes were made.
    EXPECT_EQ(log, (QStringList{QStringLiteral("before insert сейф"), QStringLiteral("after store 1"),
                                QStringLiteral("before delete Склад"), QStringLiteral("after delete")}));
    EXPECT_EQ(Db().Scalar(QStringLiteral("select PLACE_NAME from PLACES")).toString(), QStringLiteral("СЕЙФ"));
}

TEST_F(DataSetTest, AQueryCannotBeEdited)
{
    TDataSet ds(&Db());
    ds.SetSql(QStringLiteral("select * from CLIENTS"));
    ds.Open();
    EXPECT_FALSE(ds.CanModify());
    // A plain query refuses the change at the call itself, so an edit cannot be collected that
    // would have no table to go to.
    EXPECT_THROW(ds.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("x")), Exception);
    EXPECT_THROW(ds.Append(), Exception);
}

// --- the model -----------------------------------------------------------------------------

TEST_F(DataSetTest, ModelShowsTheColumnSetAndFollowsOpenAndClose)
{
    TDataSet ds(&Db());
    ds.SetSql(
        QStringLiteral("select CLIENT_ID, CLIENT_NAME, CLIENT_ID/100.00 AS SUM1 from CLIENTS order by CLIENT_ID"));
    // The set names two of the query's three columns. CLIENT_ID is left out of view but stays in
    // the rows, and the model can still report it through IdRole.
    TColumns columns;
    columns.Add(QStringLiteral("CLIENT_NAME"), 120, QStringLiteral("ФИО"));
    columns.Add(QStringLiteral("SUM1"), 80, QStringLiteral("Сумма"));
    // Built on a closed dataset: the model starts with no rows and has to learn of the opening
    // from the dataset itself.
    TDataSetModel model(&ds, columns);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&]() { ++resets; });

    EXPECT_EQ(model.rowCount(), 0);
    ds.Open();
    EXPECT_GE(resets, 1);
    // Asserted rather than expected, because the checks below index into rows and columns that
    // must exist.
    ASSERT_EQ(model.rowCount(), 5);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ФИО"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, TDataSetModel::WidthRole).toInt(), 80);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, TDataSetModel::FieldNameRole).toString(), QStringLiteral("SUM1"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("Клиент 2"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("0.02"));
    // The number is aligned right and the name in the next check is not. Only the right-hand flag
    // is compared, so vertical alignment may be added freely.
    EXPECT_EQ(model.data(model.index(1, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::Alignment());
    // Model row 3 is the fourth client. IdRole gives its key and RecNoRole its record number,
    // which is the row plus one; both are 4 here.
    EXPECT_EQ(model.data(model.index(3, 0), TDataSetModel::IdRole).toInt(), 4);
    EXPECT_EQ(model.data(model.index(3, 0), TDataSetModel::RecNoRole).toInt(), 4);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

    // Opening may cause more than one reset, so closing is checked against the count reached so
    // far and not against a fixed number.
    const int before = resets;
    ds.Close();
    EXPECT_GT(resets, before);
    EXPECT_EQ(model.rowCount(), 0);
    // Row 0 no longer exists after closing, and the model must answer with an invalid value
    // instead of reading a row that is gone.
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
}

TEST_F(DataSetTest, ModelEditsATableInMemory)
{
    TTableDataSet table(QStringLiteral("CLIENTS"), &Db());
    TColumns columns;
    columns.Add(QStringLiteral("CLIENT_NAME"), 120, QStringLiteral("ФИО"));
    TDataSetModel model(&table, columns);
    // Editing has to be switched on: in the previous test the model, left at its default, reports
    // its items as not editable.
    model.SetEditable(true);
    table.Open();
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // The new name goes into the table's memory and is read back through the model. No
    // ApplyUpdates follows, so the database is not touched.
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("Переименован")));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Переименован"));
    int inserted = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&]() { ++inserted; });
    table.Append();
    // An append has to be announced as exactly one inserted row.
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(model.rowCount(), 6);
}

} // namespace
