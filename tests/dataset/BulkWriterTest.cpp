// Bulk inserts through the client API: the values stored as Qt's driver stores the same rows,
// parents written before their children, nothing kept without a commit, and a failed batch
// named by its table.

#include "TestDatabase.h"

#include "data/BulkWriter.h"
#include "data/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

// Turns a result into one text per row, with the fields joined by "|". Nulls are spelled out, so a
// null and an empty string give different texts.
QStringList Rows(TDatabase& db, const QString& sql)
{
    QStringList rows;
    QSqlQuery q = db.Exec(sql);
    while (TDatabase::Next(q)) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The table name is joined into the text because a statement parameter cannot stand for a table.
int Count(TDatabase& db, const QString& table)
{
    return db.Scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

} // namespace

// The same rows go into one table through ordinary inserts and into its twin through TBulkWriter.
// Both are read back through Qt and compared as text, so the driver's result is the standard and
// no stored value is written out here.
TEST(BulkWriter, StoresEveryTypeAsTheDriverDoes)
{
    auto t = test::TTestDatabase::Embedded(QStringLiteral("bulk-types"));
    TDatabase& db = t->Db();
    const QString columns = QStringLiteral(
        "(ID INTEGER NOT NULL, S SMALLINT, B BIGINT, N NUMERIC(15,2), F DOUBLE PRECISION, D DATE, TS TIMESTAMP, "
        "TM TIME, C CHAR(5), V VARCHAR(20), FLAG BOOLEAN)");
    db.Exec(QStringLiteral("create table BY_DRIVER ") + columns);
    db.Exec(QStringLiteral("create table IN_BULK ") + columns);
    // The ordinary insert names no columns and relies on the order in the table, so this list has
    // to keep that same order for one row to serve both ways.
    const QStringList names{QStringLiteral("ID"), QStringLiteral("S"), QStringLiteral("B"),   QStringLiteral("N"),
                            QStringLiteral("F"),  QStringLiteral("D"), QStringLiteral("TS"),  QStringLiteral("TM"),
                            QStringLiteral("C"),  QStringLiteral("V"), QStringLiteral("FLAG")};

    // A null that carries the string type; the rows below also use untyped nulls and a null of
    // type bool, since the writer may be handed each of these.
    const QVariant nullText{QMetaType(QMetaType::QString)};
    // Ten values a row, without the ID. They reach for the edges: both ends of SMALLINT,
    // milliseconds, a CHAR(5) filled fully and partly, and a text of exactly 20 Cyrillic
    // characters for VARCHAR(20), which takes more than 20 bytes in UTF-8.
    const QVariantList cases[] = {
        {-32768, Q_INT64_C(-9000000000000000000), 12.34, -0.5, QDate(1858, 11, 17),
         QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)), QTime(0, 0, 0, 1), QStringLiteral("ab"),
         QStringLiteral("Ёлка «вторая»"), true},
        {32767, 0, -0.01, 1e300, QDate(2026, 12, 19), QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QTime(12, 30),
         QStringLiteral("пять!"), QString(), false},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), nullText, nullText,
         QVariant()},
        {7, 42, 100, 3, QDate(1999, 12, 31), QDateTime(QDate(1999, 12, 31), QTime(1, 2, 3)), QTime(23, 59, 59),
         QStringLiteral("x"), QStringLiteral("двадцать знаков ровн"), QVariant(QMetaType(QMetaType::Bool))},
    };
    // 71 rows: full batches and every smaller size for the rest.
    const int n = 71;
    {
        TBulkWriter w(db);
        const int table = w.AddTable(QStringLiteral("IN_BULK"), names);
        for (int i = 0; i < n; ++i) {
            QVariantList row{i};
            // The four rows repeat in turn: row 70 gets case 70 % 4 = 2, the one made of nulls.
            row += cases[i % std::size(cases)];
            db.Exec(QStringLiteral("insert into BY_DRIVER values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), row);
            w.Add(table, row);
        }
        w.Commit();
        // At most 7 batches for 71 rows means more than ten rows a batch on average.
        EXPECT_LT(w.Batches(), 8) << "rows go many at a time";
    }
    const QStringList expected = Rows(db, QStringLiteral("select * from BY_DRIVER order by ID"));
    // Both sizes are asserted before the loop indexes the two lists.
    ASSERT_EQ(expected.size(), n);
    const QStringList actual = Rows(db, QStringLiteral("select * from IN_BULK order by ID"));
    ASSERT_EQ(actual.size(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString());
}

TEST(BulkWriter, ParentsGoFirstAndOnlyACommitKeepsTheRows)
{
    auto t = test::TTestDatabase::Embedded(QStringLiteral("bulk-order"));
    TDatabase& db = t->Db();
    // Loads the same clients and contracts through a new writer. Without the commit the writer
    // simply goes out of scope, and its rows must go with it.
    auto load = [&](bool commit) {
        TBulkWriter w(db);
        const int clients = w.AddTable(
            QStringLiteral("CLIENTS"),
            {QStringLiteral("CLIENT_ID"), QStringLiteral("CLIENT_NAME"), QStringLiteral("CLIENT_ADDRESS")});
        const int contracts = w.AddTable(QStringLiteral("CONTRACTS"),
                                         {QStringLiteral("CONTRACT_ID"), QStringLiteral("CLIENT_ID"),
                                          QStringLiteral("CONTRACT_DATE"), QStringLiteral("CONTRACT_NUM")});
        // Each contract right after its client, past the rows that make the writer write.
        for (int i = 1; i <= 5000; ++i) {
            w.Add(clients, {i, QStringLiteral("Клиент %1").arg(i), QStringLiteral("Улица %1").arg(i)});
            // Contract i points to client i, so a batch of contracts must not be written ahead of
            // the clients it refers to, even though the two kinds of row arrive mixed.
            w.Add(contracts, {i, i, QDate(2025, 1, 1), QString::number(i)});
        }
        if (commit)
            w.Commit();
    };
    load(false);
    EXPECT_EQ(Count(db, QStringLiteral("CLIENTS")), 0) << "rows written but not committed are gone";
    EXPECT_EQ(Count(db, QStringLiteral("CONTRACTS")), 0);
    // The same ids are loaded again, so rows left from the first load would clash or double the
    // counts.
    load(true);
    EXPECT_EQ(Count(db, QStringLiteral("CLIENTS")), 5000);
    EXPECT_EQ(Count(db, QStringLiteral("CONTRACTS")), 5000);
}

TEST(BulkWriter, AFailedBatchNamesItsTableAndLeavesNothing)
{
    auto t = test::TTestDatabase::Embedded(QStringLiteral("bulk-fail"));
    TDatabase& db = t->Db();
    const QStringList clientColumns{QStringLiteral("CLIENT_ID"), QStringLiteral("CLIENT_NAME"),
                                    QStringLiteral("CLIENT_ADDRESS")};
    struct Case
    {
        const char* name;
        const char* table;
        QStringList columns;
        // One value for each entry in columns, in the same order.
        QVariantList bad;
    };
    // The bad rows fail for different reasons: 300 characters for a client name, a contract for
    // client 999 when only client 1 is added, and 70000 in a flag column.
    const Case cases[] = {
        {"text longer than its column",
         "CLIENTS",
         clientColumns,
         {2, QString(300, QLatin1Char('x')), QStringLiteral("Улица")}},
        {"the engine refuses the row",
         "CONTRACTS",
         {QStringLiteral("CONTRACT_ID"), QStringLiteral("CLIENT_ID"), QStringLiteral("CONTRACT_DATE"),
          QStringLiteral("CONTRACT_NUM")},
         {1, 999, QDate(2025, 1, 1), QStringLiteral("1")}},
        {"a number out of its column's range",
         "DEPOSITS",
         {QStringLiteral("CONTRACT_ID"), QStringLiteral("OFF_FLAG")},
         {1, 70000}},
    };
    for (const Case& c : cases) {
        try {
            // Declared inside the try block, so the writer is destroyed before the handler runs
            // and before the count below.
            TBulkWriter w(db);
            const int clients = w.AddTable(QStringLiteral("CLIENTS"), clientColumns);
            // The CLIENTS case reuses the number it already has instead of adding the table a
            // second time.
            const int bad = QLatin1String(c.table) == QLatin1String("CLIENTS")
                                ? clients
                                : w.AddTable(QString::fromLatin1(c.table), c.columns);
            // A good row goes in first; its absence afterwards shows that the failure undid the
            // whole load and not just the bad row.
            w.Add(clients, {1, QStringLiteral("Клиент"), QStringLiteral("Улица")});
            w.Add(bad, c.bad);
            // The error may come from Add or from Commit; the test accepts either as long as the
            // message names the table.
            w.Commit();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.table))) << c.name << ": " << e.what();
        }
        EXPECT_EQ(Count(db, QStringLiteral("CLIENTS")), 0) << c.name;
    }
}
