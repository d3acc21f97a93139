/*
 * Runs a table record against a real embedded database and checks what it inserts, loads, updates
 * and deletes, and which form the values take on the way. A test gives a TDBRecord a database and
 * a table name, sets columns with SetValue, where a third argument of true marks the key, and then
 * calls Insert, Load, Update or Delete. Written rows are read back through another record or by
 * plain SQL, so a record does not vouch for itself. The records get a pointer to the fixture's
 * database, so they must not outlive it.
 */
#include "data/DBRecord.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "TestDatabase.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

// gtest builds a new fixture object for every test, so t_ is not shared between them. The tests
// count on CLIENTS being empty at the start: one insert has to give a count of exactly 1.
class DBRecordDb : public ::testing::Test
{
protected:
    void SetUp() override { t_ = test::TTestDatabase::Embedded(QStringLiteral("record")); }

    // Gives a record with no values and no key yet; the caller adds them. Several such records may
    // work on the one connection at the same time.
    TDBRecord Client()
    {
        TDBRecord r;
        r.SetDatabase(&t_->Db());
        r.SetTableName(QStringLiteral("CLIENTS"));
        return r;
    }
    // The table name is joined into the SQL because a parameter can stand only for a value, so
    // pass nothing but names written in the tests.
    int Count(const QString& table) { return t_->Db().Scalar(QStringLiteral("select count(*) from ") + table).toInt(); }

    std::unique_ptr<test::TTestDatabase> t_;
};

TEST_F(DBRecordDb, RoundTripWithCyrillicQuotesAndMaximumLengths)
{
    // The prefix has 15 characters, so 65 repeated letters bring it to 80. In UTF-8 the same name
    // takes 157 bytes (77 Cyrillic letters of two bytes and 3 ASCII characters), so a limit
    // counted in bytes would refuse it.
    const QString name = QStringLiteral("О'Брайен-Щукин ") + QString(80 - 15, QChar(0x0416)); // 80 chars
    // Quotes, a semicolon and a double dash would change the statement if the value were pasted
    // into the SQL; they must come back as plain text. The prefix has 18 characters and 62 more
    // make 80.
    const QString address = QStringLiteral("ул. \"Ленина\"; 1 --") + QString(80 - 18, QLatin1Char('x'));
    const QString phone = QString(20, QLatin1Char('9'));
    // Guards the hand-counted 15 and 18: editing a prefix without its count stops the test here,
    // not later with a confusing database error.
    ASSERT_EQ(name.size(), 80);
    ASSERT_EQ(address.size(), 80);

    TDBRecord ins = Client();
    // A key of 0 asks for a generated one. The test learns the real key from the row it loads by
    // name.
    ins.SetValue(QStringLiteral("CLIENT_ID"), 0, true);
    ins.SetValue(QStringLiteral("CLIENT_NAME"), name);
    ins.SetValue(QStringLiteral("CLIENT_ADDRESS"), address);
    ins.SetValue(QStringLiteral("CLIENT_PHONE"), phone);
    ins.Insert();
    ASSERT_EQ(Count(QStringLiteral("CLIENTS")), 1);

    // Look the row up by name, as the books do.
    TDBRecord byName = Client();
    byName.SetValue(QStringLiteral("CLIENT_NAME"), name, true);
    ASSERT_TRUE(byName.Load());
    EXPECT_EQ(byName.Value(QStringLiteral("CLIENT_ADDRESS")).toString(), address);
    EXPECT_EQ(byName.Value(QStringLiteral("CLIENT_PHONE")).toString(), phone);
    EXPECT_TRUE(TDBRecord::IsEmpty(byName.GetValue(QStringLiteral("CLIENT_INFO")))) << "a NULL column stays absent";
    const QString id = byName.Value(QStringLiteral("CLIENT_ID")).toString();
    EXPECT_NE(id, QStringLiteral("0")) << "the generator gives the key";

    // An update does not need a load first: the key picks the row and the other values are written
    // to it. CLIENT_PHONE is not set here, and its content after the update is not checked.
    TDBRecord upd = Client();
    upd.SetValue(QStringLiteral("CLIENT_ID"), id, true);
    upd.SetValue(QStringLiteral("CLIENT_NAME"), name);
    upd.SetValue(QStringLiteral("CLIENT_ADDRESS"), address);
    upd.SetValue(QStringLiteral("CLIENT_INFO"), QStringLiteral("постоянный клиент"));
    upd.Update();

    TDBRecord check = Client();
    check.SetValue(QStringLiteral("CLIENT_ID"), id, true);
    ASSERT_TRUE(check.Load());
    EXPECT_EQ(check.Value(QStringLiteral("CLIENT_INFO")).toString(), QStringLiteral("постоянный клиент"));
    EXPECT_EQ(check.Value(QStringLiteral("CLIENT_NAME")).toString(), name);

    // The record still holds its key after the delete, so the Load below really asks for the
    // removed row and has to answer false without throwing.
    check.Delete();
    EXPECT_EQ(Count(QStringLiteral("CLIENTS")), 0);
    EXPECT_FALSE(check.Load()) << "a missing row is not an error";
}

TEST_F(DBRecordDb, TooLongValueFailsClearlyAndWritesNothing)
{
    TDBRecord ins = Client();
    ins.SetValue(QStringLiteral("CLIENT_ID"), 0, true);
    // 81 characters, one more than the column takes. The message must name both the column and the
    // limit of 80, so the user can tell what to shorten.
    ins.SetValue(QStringLiteral("CLIENT_NAME"), QString(81, QChar(0x0416)));
    ins.SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Москва"));
    try {
        ins.Insert();
        // FAIL() records the failure and returns from the test, so the count below is checked only
        // after the exception was caught.
        FAIL() << "an 81-character name was stored";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("CLIENT_NAME"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("80")));
    }
    EXPECT_EQ(Count(QStringLiteral("CLIENTS")), 0);
}

TEST_F(DBRecordDb, ServerErrorRollsBackAndKeepsValues)
{
    // Both passes use the same name and address with a key of 0. Since the key is generated, the
    // second insert clashes on the client's data, not on the key.
    for (int i = 0; i < 2; ++i) {
        TDBRecord ins = Client();
        ins.SetValue(QStringLiteral("CLIENT_ID"), 0, true);
        ins.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Петров"));
        ins.SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Тула"));
        if (i == 0) {
            ins.Insert();
            continue;
        }
        try {
            ins.Insert();
            FAIL() << "duplicate client stored";
        } catch (const EDatabaseError& e) {
            // -803 is Firebird's SQLCODE for a duplicate value in a unique index or constraint, so
            // another server error does not pass for this one.
            EXPECT_EQ(e.SqlCode(), -803);
        }
        // After the failure the values are still in the record and no transaction is left open, so
        // the caller can correct the data and insert again.
        EXPECT_EQ(ins.GetValue(QStringLiteral("CLIENT_NAME")).toString(), QStringLiteral("Петров"));
        EXPECT_FALSE(t_->Db().InTransaction());
    }
    EXPECT_EQ(Count(QStringLiteral("CLIENTS")), 1);
}

TEST_F(DBRecordDb, LoadedValuesAreTexts)
{
    // PLACE_ID is not given here, so the positive number read back below comes from the database.
    t_->Db().Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values (?)"), {QStringLiteral("Сейф №1")});
    TDBRecord place;
    place.SetDatabase(&t_->Db());
    place.SetTableName(QStringLiteral("PLACES"));
    place.SetValue(QStringLiteral("PLACE_NAME"), QStringLiteral("Сейф №1"), true);
    ASSERT_TRUE(place.Load());
    const QVariant id = place.Value(QStringLiteral("PLACE_ID"));
    EXPECT_EQ(id.typeId(), QMetaType::QString);
    // toInt() gives 0 for a text that is no number, so this also proves that the key's text is
    // numeric.
    EXPECT_GT(id.toString().toInt(), 0);

    // A date read back is the day.month.year text, and binds again as a date.
    TDBRecord log;
    // RDB$DATABASE is Firebird's system table with a single row, so it can be loaded without a key
    // and also serves for selecting a constant.
    log.SetDatabase(&t_->Db());
    log.SetTableName(QStringLiteral("RDB$DATABASE"));
    ASSERT_TRUE(log.Load());
    const QVariant d = t_->Db().Scalar(QStringLiteral("select cast('2003-03-01' as date) from RDB$DATABASE"));
    EXPECT_EQ(TDBRecord::TextOf(d), QStringLiteral("01.03.2003"));
    // The text goes back through BindValue as a Date parameter. The table has one row, so the
    // count is 1 when the dates match and 0 when they do not.
    EXPECT_EQ(t_->Db()
                  .Scalar(QStringLiteral("select count(*) from RDB$DATABASE where cast(? as date) = '2003-03-01'"),
                          {BindValue(TDBRecord::TextOf(d), TColumnKind::Date)})
                  .toInt(),
              1);
}

TEST_F(DBRecordDb, DatesAndNumbersTravelAsTextsBothWays)
{
    TDBRecord ins;
    ins.SetDatabase(&t_->Db());
    ins.SetTableName(QStringLiteral("CONTRACTS"));
    ins.SetValue(QStringLiteral("CONTRACT_ID"), 77, true);
    ins.SetValue(QStringLiteral("CONTRACT_DATE"), QDate(2024, 3, 1));
    ins.SetValue(QStringLiteral("CONTRACT_STATE"), 0);
    ins.SetValue(QStringLiteral("CONTRACT_NUM"), QStringLiteral("А-1"));
    ins.Insert();

    // A loaded record keeps texts: the date in day.month.year, the number in decimals.
    TDBRecord r;
    r.SetDatabase(&t_->Db());
    r.SetTableName(QStringLiteral("CONTRACTS"));
    // The key is a number in the insert and a text here; both must find the same row.
    r.SetValue(QStringLiteral("CONTRACT_ID"), QStringLiteral("77"), true);
    ASSERT_TRUE(r.Load());
    // Comparing whole QVariants checks the type too: in Qt 6 a variant holding a QDate or an int
    // does not equal one holding a string.
    EXPECT_EQ(r.Value(QStringLiteral("CONTRACT_DATE")), QVariant(QStringLiteral("01.03.2024")));
    EXPECT_EQ(r.Value(QStringLiteral("CONTRACT_STATE")), QVariant(QStringLiteral("0")));
    EXPECT_TRUE(TDBRecord::IsEmpty(r.GetValue(QStringLiteral("CONTRACT_CLOSE"))));
    // The record now holds the loaded columns as well, yet the condition must still name only the
    // key.
    EXPECT_EQ(r.SelectSql(), QStringLiteral("select * from CONTRACTS where CONTRACT_ID = ?"))
        << "loading does not rebuild the statements";

    // The update writes every loaded text back unchanged, and a date given as text reaches its
    // DATE column.
    r.SetValue(QStringLiteral("CONTRACT_CLOSE"), QStringLiteral("15.04.2024"));
    r.Update();
    TDBRecord back;
    back.SetDatabase(&t_->Db());
    back.SetTableName(QStringLiteral("CONTRACTS"));
    back.SetValue(QStringLiteral("CONTRACT_ID"), 77, true);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Value(QStringLiteral("CONTRACT_CLOSE")), QVariant(QStringLiteral("15.04.2024")));
    EXPECT_EQ(back.Value(QStringLiteral("CONTRACT_DATE")), QVariant(QStringLiteral("01.03.2024")));
    EXPECT_EQ(back.Value(QStringLiteral("CONTRACT_NUM")), QVariant(QStringLiteral("А-1")));
    // CONTRACTS holds one row, so no condition is needed. Reading past the record shows that the
    // column has a real date, not just a text that looks right.
    EXPECT_EQ(t_->Db().Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS")).toDate(), QDate(2024, 4, 15));
}

// A text column keeps a date-like text exactly, as a value and as a key; the record looks a
// row up by such a name too.
TEST_F(DBRecordDb, DateLikeTextsStayTextsAsValuesAndKeys)
{
    // The third text has no leading zeros: had it been turned into a date and back, it would
    // return as 01.03.2024 and the comparison would fail.
    for (const QString& text :
         {QStringLiteral("15.03.2024"), QStringLiteral("15.03.2024 10:30"), QStringLiteral("1.3.2024 10:30:15")}) {
        SCOPED_TRACE(text.toStdString());
        TDBRecord ins = Client();
        ins.SetValue(QStringLiteral("CLIENT_ID"), 0, true);
        ins.SetValue(QStringLiteral("CLIENT_NAME"), text);
        ins.SetValue(QStringLiteral("CLIENT_ADDRESS"), text);
        ins.SetValue(QStringLiteral("CLIENT_INFO"), text);
        ins.Insert();

        TDBRecord byName = Client();
        byName.SetValue(QStringLiteral("CLIENT_NAME"), text, true);
        ASSERT_TRUE(byName.Load());
        EXPECT_EQ(byName.Value(QStringLiteral("CLIENT_ADDRESS")).toString(), text);
        // Ten characters give the whole date for the first two texts but "1.3.2024 1" for the
        // third, which is no date at all.
        byName.SetValue(QStringLiteral("CLIENT_PHONE"), text.left(10));
        byName.Update();
        EXPECT_EQ(t_->Db()
                      .Scalar(QStringLiteral("select CLIENT_INFO || '|' || CLIENT_PHONE from CLIENTS where "
                                             "CLIENT_NAME = ?"),
                              {text})
                      .toString(),
                  text + QLatin1Char('|') + text.left(10));
        // Clears the table through the name key, so the next text starts from no rows and the
        // count of 0 holds in every pass.
        byName.Delete();
        EXPECT_EQ(Count(QStringLiteral("CLIENTS")), 0);
    }
}

// A key given with an empty value names no row: no first row of the table, nothing updated.
TEST_F(DBRecordDb, AnEmptyKeyLoadsNothing)
{
    // This row is the bait: a Load that dropped the empty key from its condition would find it and
    // return true.
    TDBRecord ins = Client();
    ins.SetValue(QStringLiteral("CLIENT_ID"), 0, true);
    ins.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Первый"));
    ins.SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Тула"));
    ins.Insert();

    TDBRecord byName = Client();
    byName.SetValue(QStringLiteral("CLIENT_NAME"), QString(), true);
    EXPECT_FALSE(byName.Load());
    EXPECT_TRUE(TDBRecord::IsEmpty(byName.GetValue(QStringLiteral("CLIENT_ID"))));

    // A record with no key at all still reads the first row (a one-row table).
    TDBRecord one;
    one.SetDatabase(&t_->Db());
    one.SetTableName(QStringLiteral("RDB$DATABASE"));
    EXPECT_TRUE(one.Load());
}

TEST_F(DBRecordDb, LoadOfAMissingRowLeavesTheValuesAsTheyWere)
{
    TDBRecord r = Client();
    r.SetValue(QStringLiteral("CLIENT_ID"), 12345, true);
    r.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Не из базы"));
    EXPECT_FALSE(r.Load());
    // Only the key and the name set above are there: a failed load adds no columns. The
    // transaction it used must be closed as well.
    EXPECT_EQ(r.Fields().size(), 2u);
    EXPECT_EQ(r.Value(QStringLiteral("CLIENT_NAME")).toString(), QStringLiteral("Не из базы"));
    EXPECT_FALSE(t_->Db().InTransaction());
}

} // namespace
