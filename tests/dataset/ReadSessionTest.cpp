// Point reads through the client API: the same values as Qt's driver, statements kept
// prepared, a transaction that sees every commit and blocks no writer.

#include "TestDatabase.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/ReadSession.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

// Compares reads made through the read session with the same statements run by Qt's driver, over
// one table that holds a column of each type and a row of nulls. One helper turns the driver's
// answer into the session's result type and another compares the two, columns first and then cell
// by cell. The remaining tests cover what the session keeps between reads: its prepared
// statements, its view of other connections' commits and of the open write transaction, and its
// state after errors and reconnects. The last one brings the comparison up to the level of
// datasets.
class ReadSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t = test::TTestDatabase::Embedded(QStringLiteral("reads"));
        Db().Exec(QStringLiteral("create table READ_TYPES (ID integer not null primary key, SMALL_N smallint, "
                                 "BIG_N bigint, SUM_N numeric(15,2), RATE_N numeric(4,1), D_N double precision, "
                                 "F_N float, DAY_N date, AT_N timestamp, TIME_N time, NAME_N varchar(40), "
                                 "CODE_N char(5), FLAG_N boolean)"));
        // The first row has ordinary values. The second has negatives, zeros, an early date, the
        // last millisecond of a day and quotes inside text. The third is null in everything but
        // its key, so each type is also read as null.
        const QVariantList rows[] = {
            {1, 7, Q_INT64_C(9000000000), 1234.56, 12.5, 0.1, 2.5, QDate(2024, 2, 29),
             QDateTime(QDate(2024, 3, 1), QTime(13, 45, 30, 250)), QTime(8, 0, 1), QStringLiteral("Иванов И.И."),
             QStringLiteral("АБ"), true},
            {2, -3, Q_INT64_C(-1), -0.01, 0.0, -1e10, 0.0, QDate(1900, 1, 1), QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
             QTime(23, 59, 59, 999), QStringLiteral("O'Brien \"ё\""), QStringLiteral("x"), false},
            {3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant(), QVariant()},
        };
        for (const QVariantList& r : rows)
            Db().Exec(QStringLiteral("insert into READ_TYPES values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), r);
    }
    TDatabase& Db() { return t->Db(); }
    std::unique_ptr<test::TTestDatabase> t;
};

// What Qt's driver gives for the statement.
TReadResult ThroughDriver(TDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = db.Exec(sql, binds);
    TReadResult r;
    // Taken before the first row is fetched, so the columns are known even when the statement
    // returns no rows.
    const QSqlRecord rec = q.record();
    // What Qt calls the field's precision is what the session's result calls the scale, and the
    // two are compared as such.
    for (int i = 0; i < rec.count(); ++i)
        r.Columns.push_back({rec.field(i).name(), rec.field(i).metaType().id(), rec.field(i).precision()});
    while (q.next()) {
        std::vector<QVariant> row;
        for (int i = 0; i < rec.count(); ++i)
            row.push_back(q.value(i));
        r.Rows.push_back(row);
    }
    // Releases the driver's statement once all rows have been copied, so it does not stay active
    // next to the session's reads.
    q.finish();
    return r;
}

void ExpectSame(const TReadResult& expected, const TReadResult& actual, const QString& sql)
{
    // Adds the statement to every failure below, since one test passes many statements through
    // this function.
    SCOPED_TRACE(sql.toStdString());
    // The counts are asserted first because the loops run by the expected sizes and index the
    // actual result with them. A failed assertion leaves only this function; the calling test goes
    // on to its next statement.
    ASSERT_EQ(expected.Columns.size(), actual.Columns.size());
    for (size_t c = 0; c < expected.Columns.size(); ++c) {
        EXPECT_EQ(expected.Columns[c].Name, actual.Columns[c].Name);
        EXPECT_EQ(expected.Columns[c].Type, actual.Columns[c].Type) << expected.Columns[c].Name.toStdString();
        EXPECT_EQ(expected.Columns[c].Scale, actual.Columns[c].Scale) << expected.Columns[c].Name.toStdString();
    }
    ASSERT_EQ(expected.Rows.size(), actual.Rows.size());
    for (size_t r = 0; r < expected.Rows.size(); ++r) {
        for (size_t c = 0; c < expected.Columns.size(); ++c) {
            const QVariant& e = expected.Rows[r][c];
            const QVariant& a = actual.Rows[r][c];
            const std::string where = "row " + std::to_string(r) + " " + expected.Columns[c].Name.toStdString();
            // Type and nullness are compared separately because equality of QVariant alone is too
            // lenient: an int 2 equals a 64-bit 2.
            EXPECT_EQ(e.typeId(), a.typeId()) << where;
            EXPECT_EQ(e.isNull(), a.isNull()) << where;
            EXPECT_EQ(e, a) << where << ": " << e.toString().toStdString() << " / " << a.toString().toStdString();
        }
    }
}

} // namespace

TEST_F(ReadSessionTest, ValuesAndColumnsAreThoseOfQtsDriver)
{
    // In turn: each column as stored, then calculated columns including a window count and a bare
    // null, then aggregates, whose types differ from those of their columns, and last a statement
    // without rows, where only the columns can be compared.
    const QString statements[] = {
        QStringLiteral("select * from READ_TYPES order by ID"),
        QStringLiteral("select ID, SUM_N / 100.00 as SCALED, SUM_N * 2 as TWICE, ID + 0.5 as HALF, "
                       "cast(SUM_N * 100 as integer) as CENTS, upper(NAME_N) as UPPER_NAME, "
                       "count(*) over () as N, null as NOTHING from READ_TYPES order by ID"),
        QStringLiteral("select max(DAY_N) as LAST_DAY, sum(SUM_N) as TOTAL, min(BIG_N) as LEAST from READ_TYPES"),
        QStringLiteral("select ID from READ_TYPES where ID = -1"),
    };
    TReadSession& reads = *Db().Reads();
    for (const QString& sql : statements)
        ExpectSame(ThroughDriver(Db(), sql, {}), reads.Read(sql, {}), sql);
}

TEST_F(ReadSessionTest, ParametersOfEachKindSelectTheSameRows)
{
    struct Case
    {
        // Plain ASCII SQL with one placeholder, which is put after "where".
        const char* condition;
        QVariant value;
        // The expected row count is stated as well, so the two paths cannot pass merely by
        // agreeing on the same wrong answer.
        int rows;
    };
    // The value's type need not be the column's: the key is also given as a 64-bit number and as
    // text. Rows with nulls drop out of comparisons, so SUM_N < 0 finds only -0.01 in row 2, and
    // DAY_N <= 28.02.2024 only 1900 in the same row. With a null parameter both sides of the
    // coalesce condition become '' for row 3, the one without a name.
    const Case cases[] = {
        {"ID = ?", 2, 1},
        {"ID = ?", Q_INT64_C(1), 1},
        {"ID = ?", QStringLiteral("3"), 1},
        {"SUM_N = ?", 1234.56, 1},
        {"SUM_N < ?", 0, 1},
        {"DAY_N = ?", QDate(2024, 2, 29), 1},
        {"DAY_N <= ?", QDate(2024, 2, 28), 1},
        {"AT_N = ?", QDateTime(QDate(2024, 3, 1), QTime(13, 45, 30, 250)), 1},
        {"NAME_N = ?", QStringLiteral("Иванов И.И."), 1},
        {"NAME_N starting with ?", QStringLiteral("O'"), 1},
        {"coalesce(NAME_N, '') = coalesce(?, '')", QVariant(), 1},
        {"FLAG_N = ?", true, 1},
    };
    for (const Case& c : cases) {
        const QString sql = QStringLiteral("select ID, NAME_N from READ_TYPES where ") + QLatin1String(c.condition) +
                            QStringLiteral(" order by ID");
        const TReadResult direct = Db().Reads()->Read(sql, {c.value});
        EXPECT_EQ(static_cast<int>(direct.Rows.size()), c.rows) << c.condition;
        ExpectSame(ThroughDriver(Db(), sql, {c.value}), direct, sql);
    }
}

TEST_F(ReadSessionTest, AStatementIsPreparedOnceAndEveryReadSeesWhatWasCommitted)
{
    TReadSession& reads = *Db().Reads();
    const QString sql = QStringLiteral("select NAME_N from READ_TYPES where ID = ?");
    EXPECT_EQ(reads.Read(sql, {1}).Rows.at(0).at(0).toString(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(reads.Read(sql, {2}).Rows.at(0).at(0).toString(), QStringLiteral("O'Brien \"ё\""));
    // Two reads with different keys share one prepared statement: it is kept by its text, and the
    // values are bound anew each time.
    EXPECT_EQ(reads.PreparedCount(), 1);
    // Nothing stays open on the server between reads.
    ASSERT_FALSE(reads.InTransaction());

    // Another connection writes and commits; the reads neither block it nor miss it.
    std::unique_ptr<TDatabase> other = t->Connect(t->Admin().user, t->Admin().password);
    other->Exec(QStringLiteral("update READ_TYPES set NAME_N = ? where ID = 1"), {QStringLiteral("Петров")});
    other->Exec(QStringLiteral("insert into READ_TYPES (ID, NAME_N) values (4, ?)"), {QStringLiteral("Новый")});
    // The same prepared statement now returns the new name. A statement kept from earlier must not
    // bring back the state of the data at the time it was prepared.
    EXPECT_EQ(reads.Read(sql, {1}).Rows.at(0).at(0).toString(), QStringLiteral("Петров"));
    EXPECT_EQ(reads.Read(sql, {4}).Rows.at(0).at(0).toString(), QStringLiteral("Новый"));
    EXPECT_EQ(reads.PreparedCount(), 1);

    // Its own connection's writes too.
    Db().Exec(QStringLiteral("delete from READ_TYPES where ID = 4"));
    // Row 4 was visible a moment ago. Its deletion through the driver on this same connection must
    // show in the very next read.
    EXPECT_TRUE(reads.Read(sql, {4}).Rows.empty());
}

TEST_F(ReadSessionTest, InsideAWritersTransactionAReadSeesWhatItWrote)
{
    Db().Begin();
    Db().Exec(QStringLiteral("update READ_TYPES set NAME_N = ? where ID = 2"), {QStringLiteral("Пока не сохранено")});
    // The change is not committed, so only a read made within the writer's own transaction can
    // return it.
    const TReadResult inside = Db().Read(QStringLiteral("select NAME_N from READ_TYPES where ID = ?"), {2});
    // Rolled back before the result is examined: if there were no row, at() would throw, and the
    // transaction would otherwise still be open.
    Db().Rollback();
    EXPECT_EQ(inside.Rows.at(0).at(0).toString(), QStringLiteral("Пока не сохранено"));
    // After the rollback the same statement must give the stored name again and not the abandoned
    // one.
    const TReadResult after = Db().Read(QStringLiteral("select NAME_N from READ_TYPES where ID = ?"), {2});
    EXPECT_EQ(after.Rows.at(0).at(0).toString(), QStringLiteral("O'Brien \"ё\""));
}

TEST_F(ReadSessionTest, ErrorsReachTheCallerAndTheSessionGoesOn)
{
    try {
        Db().Read(QStringLiteral("select * from NO_SUCH_TABLE"));
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // Firebird's SQLCODE for an unknown table, reported when the statement is prepared.
        EXPECT_EQ(e.SqlCode(), -204);
    }
    try {
        // This one prepares without trouble and fails only when it runs: row 1 comes first and its
        // ID - 1 is zero. An error at this later stage must reach the caller as the same exception
        // type.
        Db().Read(QStringLiteral("select 1 / (ID - 1) from READ_TYPES order by ID"));
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.SqlCode(), 0);
    }
    // A good read after both failures shows that neither left the session stuck; the three seeded
    // rows are counted.
    EXPECT_EQ(Db().Read(QStringLiteral("select count(*) from READ_TYPES")).Rows.at(0).at(0).toLongLong(), 3);
}

TEST_F(ReadSessionTest, ReconnectingStartsAfreshAndDisconnectingLeavesNoTransaction)
{
    const QString sql = QStringLiteral("select ID from READ_TYPES where ID = ?");
    EXPECT_EQ(Db().Read(sql, {3}).Rows.size(), 1u);
    Db().Disconnect();
    EXPECT_FALSE(Db().Reads()->InTransaction());
    // Prepared statements belong to the attachment that made them, so none may be kept once it has
    // ended.
    EXPECT_EQ(Db().Reads()->PreparedCount(), 0);
    // Reading while disconnected is an error; the session does not reconnect by itself.
    EXPECT_THROW(Db().Read(sql, {3}), EDatabaseError);
    Db().Connect();
    EXPECT_EQ(Db().Read(sql, {3}).Rows.size(), 1u);
    // The statement was prepared again on the new connection, and it is the only one there.
    EXPECT_EQ(Db().Reads()->PreparedCount(), 1);
}

TEST_F(ReadSessionTest, ADetailDataSetShowsWhatItShowedThroughTheDriver)
{
    const QString sql = QStringLiteral("select ID, SMALL_N, BIG_N, SUM_N, SUM_N / 100.00 as SCALED, RATE_N, D_N, "
                                       "DAY_N, AT_N, NAME_N, CODE_N from READ_TYPES where ID >= :FROM_ID order by ID");
    TDataSet master(&Db());
    // A one-row master whose only job is to supply FROM_ID = 1, so that the detail gets its
    // parameter from a master while the plain dataset below is given the same value by hand.
    master.SetSql(QStringLiteral("select 1 as FROM_ID from RDB$DATABASE"));
    master.Open();
    TDataSet detail(&Db());
    detail.SetSql(sql);
    detail.SetMaster(&master);
    detail.Open();
    TDataSet plain(&Db());
    plain.SetSql(sql);
    plain.SetParam(QStringLiteral("FROM_ID"), 1);
    plain.Open();
    // Asserted because the loops below compare the two datasets by field position, which means
    // nothing unless the names agree.
    ASSERT_EQ(detail.FieldNames(), plain.FieldNames());
    ASSERT_EQ(detail.RecordCount(), 3);
    ASSERT_EQ(plain.RecordCount(), 3);
    for (int f = 0; f < plain.FieldCount(); ++f) {
        EXPECT_EQ(detail.Field(f).Type, plain.Field(f).Type) << f;
        EXPECT_EQ(detail.Field(f).Scale, plain.Field(f).Scale) << f;
        for (int r = 0; r < plain.RecordCount(); ++r) {
            // Text and value are both compared, since a wrong type or scale could show in the
            // formatted text while the values still count as equal.
            EXPECT_EQ(detail.TextAt(r, f), plain.TextAt(r, f)) << r << " " << f;
            EXPECT_EQ(detail.ValueAt(r, f), plain.ValueAt(r, f)) << r << " " << f;
        }
    }
    // A statement prepared in the session shows that it was really used here, and the comparison
    // was not between two reads through the driver.
    EXPECT_GE(Db().Reads()->PreparedCount(), 1);
}
