/*
 * Pins the SQL text and the bound values that TDBRecord builds from a table name, a set of column
 * values and a key flag. A test fills a record through SetValue, whose third argument marks a key
 * column, and compares the insert, select, update and delete texts with literals. Expected
 * parameter lists follow the order of the question marks, so a change of column order has to
 * change both together. The record tests work without a connection, and one table of cases checks
 * BindValue, which turns a value into what is bound for a given column kind.
 */
#include "data/DBRecord.h"
#include "data/Database.h"
#include "data/Errors.h"

#include <QDate>

#include <gtest/gtest.h>

using zalogar::TDBRecord;

namespace {

// Gives a record with a table name but no columns and no key, so the SQL a test expects depends
// only on its own SetValue calls.
TDBRecord Clients()
{
    TDBRecord r;
    r.SetTableName(QStringLiteral("CLIENTS"));
    return r;
}

TEST(DBRecordStatements, OnlyKeyGivesInsertOfTheKeyAndNoUpdate)
{
    TDBRecord r = Clients();
    // Zero is a real key value here: it stays in the insert and still yields a where clause,
    // unlike the null QVariant used in later tests.
    r.SetValue(QStringLiteral("CLIENT_ID"), 0, true);
    EXPECT_EQ(r.InsertSql(), QStringLiteral("insert into CLIENTS ( CLIENT_ID ) values ( ? )"));
    EXPECT_EQ(r.InsertParams(), QVariantList{0});
    EXPECT_EQ(r.SelectSql(), QStringLiteral("select * from CLIENTS where CLIENT_ID = ?"));
    EXPECT_EQ(r.DeleteSql(), QStringLiteral("delete from CLIENTS where CLIENT_ID = ?"));
    // With the key as the only column nothing is left for the set list, so the update text is
    // empty instead of a malformed statement.
    EXPECT_TRUE(r.UpdateSql().isEmpty());
}

TEST(DBRecordStatements, ColumnsInByteOrderKeyExcludedFromSet)
{
    TDBRecord r = Clients();
    // The columns are set as name, address, id, but expected as address, id, name: the statements
    // sort them by name and ignore the order of the calls.
    r.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Иванов"));
    r.SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Тверская, 1"));
    r.SetValue(QStringLiteral("CLIENT_ID"), 5, true);
    EXPECT_EQ(r.InsertSql(), QStringLiteral("insert into CLIENTS ( CLIENT_ADDRESS,CLIENT_ID,CLIENT_NAME ) "
                                            "values ( ?,?,? )"));
    EXPECT_EQ(r.UpdateSql(),
              QStringLiteral("update CLIENTS set CLIENT_ADDRESS = ?,CLIENT_NAME = ? where CLIENT_ID = ?"));
    // The set values come first in column order, then the key for the where clause. The key went
    // in as the number 5 and is expected back as the text "5".
    EXPECT_EQ(r.UpdateParams(),
              (QVariantList{QStringLiteral("Тверская, 1"), QStringLiteral("Иванов"), QStringLiteral("5")}));
}

TEST(DBRecordStatements, EmptyValueLeavesStatements)
{
    TDBRecord r = Clients();
    r.SetValue(QStringLiteral("CLIENT_ID"), 5, true);
    r.SetValue(QStringLiteral("CLIENT_INFO"), QStringLiteral("x"));
    // A null value replaces the "x" and takes the column out of the insert, along with its
    // question mark.
    r.SetValue(QStringLiteral("CLIENT_INFO"), QVariant());
    EXPECT_EQ(r.InsertSql(), QStringLiteral("insert into CLIENTS ( CLIENT_ID ) values ( ? )"));
}

TEST(DBRecordStatements, SettingAKeyColumnChangesTheKeyWithoutFlag)
{
    TDBRecord r = Clients();
    r.SetValue(QStringLiteral("CLIENT_ID"), 5, true);
    // The call leaves out the key flag, yet the where value must move from 5 to 9; otherwise the
    // statements would still address the old row.
    r.SetValue(QStringLiteral("CLIENT_ID"), 9);
    EXPECT_EQ(r.Key().WhereValues(), QVariantList{QStringLiteral("9")});
}

TEST(DBRecordStatements, NoKeyMeansNoDeleteNoUpdateAndUnconditionalSelect)
{
    TDBRecord r = Clients();
    r.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("А"));
    EXPECT_TRUE(r.DeleteSql().isEmpty());
    EXPECT_TRUE(r.UpdateSql().isEmpty());
    EXPECT_EQ(r.SelectSql(), QStringLiteral("select * from CLIENTS"));
    r.Delete(); // no connection needed: nothing is executed
    r.Update();
}

TEST(DBRecordStatements, ValueOfAbsentColumnRaisesAndStaysOutOfStatements)
{
    TDBRecord r = Clients();
    r.SetValue(QStringLiteral("CLIENT_ID"), 1, true);
    try {
        r.Value(QStringLiteral("CLIENT_PHONE"));
        FAIL() << "expected the record error";
    } catch (const zalogar::Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Отсутствует поле с именем CLIENT_PHONE в объекте TDBRecord \n\nInfo: DBRecord:")))
            << e.Message().toStdString();
    }
    // The failed read leaves an entry for the column in Fields(), so having an entry there does
    // not mean that the column has a value.
    EXPECT_EQ(r.Fields().count(QStringLiteral("CLIENT_PHONE")), 1u);
    // Another column is set first, so the insert text is checked after a change made while the
    // valueless entry is present.
    r.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Б"));
    EXPECT_FALSE(r.InsertSql().contains(QStringLiteral("CLIENT_PHONE")));
}

TEST(DBRecordStatements, ValuesBindByTheirColumnsKind)
{
    using zalogar::BindValue;
    using K = zalogar::TColumnKind;
    struct Case
    {
        QVariant value;
        K kind;
        QVariant bound;
    };
    // The column kind decides the binding, not the look of the text: "01.03.2003" becomes a QDate
    // for Date, midnight of that day for Timestamp, and stays text for Text, Number and Unknown.
    // Text in another layout, such as "2003-03-01", passes through unchanged even for Date.
    const std::vector<Case> cases = {
        {QStringLiteral("01.03.2003"), K::Date, QDate(2003, 3, 1)},
        {QStringLiteral("1.3.2003"), K::Date, QDate(2003, 3, 1)},
        {QStringLiteral("01.03.2003 10:30:15"), K::Timestamp, QDateTime(QDate(2003, 3, 1), QTime(10, 30, 15))},
        {QStringLiteral("01.03.2003"), K::Timestamp, QDateTime(QDate(2003, 3, 1), QTime(0, 0))},
        {QStringLiteral("2003-03-01"), K::Date, QStringLiteral("2003-03-01")},
        // A text column keeps the text exactly, whatever it looks like.
        {QStringLiteral("01.03.2003"), K::Text, QStringLiteral("01.03.2003")},
        {QStringLiteral("01.03.2003 10:30"), K::Text, QStringLiteral("01.03.2003 10:30")},
        {QStringLiteral("Иванов"), K::Text, QStringLiteral("Иванов")},
        {QDate(2003, 3, 1), K::Text, QStringLiteral("01.03.2003")},
        {QStringLiteral("01.03.2003"), K::Number, QStringLiteral("01.03.2003")},
        {QStringLiteral("01.03.2003"), K::Unknown, QStringLiteral("01.03.2003")},
        {QStringLiteral("15"), K::Number, QStringLiteral("15")},
        {15, K::Number, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " kind " + std::to_string(int(c.kind)));
        const QVariant b = BindValue(c.value, c.kind);
        EXPECT_EQ(b, c.bound);
        // QVariant can find numbers of different types equal, so the type is compared as well as
        // the value.
        EXPECT_EQ(b.typeId(), c.bound.typeId());
    }
    for (K kind : {K::Text, K::Date, K::Number, K::Unknown})
        EXPECT_TRUE(BindValue(QStringLiteral(""), kind).isNull());
    EXPECT_EQ(TDBRecord::TextOf(QDate(2004, 2, 29)), QStringLiteral("29.02.2004"));
}

TEST(DBRecordStatements, SeveralKeyPartsAreJoinedWithAnd)
{
    TDBRecord r = Clients();
    r.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Иванов"), true);
    r.SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Тверская, 1"), true);
    r.SetValue(QStringLiteral("CLIENT_PHONE"), QStringLiteral("123"));
    // The key parts are sorted by column name too: the address precedes the name although the name
    // was set first.
    const QString where = QStringLiteral(" where CLIENT_ADDRESS = ? and CLIENT_NAME = ?");
    EXPECT_EQ(r.SelectSql(), QStringLiteral("select * from CLIENTS") + where);
    EXPECT_EQ(r.UpdateSql(), QStringLiteral("update CLIENTS set CLIENT_PHONE = ?") + where);
    EXPECT_EQ(r.DeleteSql(), QStringLiteral("delete from CLIENTS") + where);
    // One value for the set list, then two for the where clause in its own order; swapping the
    // last two would search for the name in the address column.
    EXPECT_EQ(r.UpdateParams(),
              (QVariantList{QStringLiteral("123"), QStringLiteral("Тверская, 1"), QStringLiteral("Иванов")}));
}

TEST(DBRecordStatements, EmptyingTheKeyValueEmptiesDeleteAndUpdate)
{
    TDBRecord r = Clients();
    r.SetValue(QStringLiteral("CLIENT_ID"), 5, true);
    r.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("А"));
    // Shows that a delete text existed before the key was emptied; without this the later
    // emptiness checks would prove little.
    ASSERT_FALSE(r.DeleteSql().isEmpty());
    // A null key value must not leave a delete or update without a condition, which would hit the
    // whole table. Both texts become empty, while the select just loses its where clause.
    r.SetValue(QStringLiteral("CLIENT_ID"), QVariant());
    EXPECT_TRUE(r.DeleteSql().isEmpty());
    EXPECT_TRUE(r.UpdateSql().isEmpty());
    EXPECT_EQ(r.SelectSql(), QStringLiteral("select * from CLIENTS"));
    EXPECT_EQ(r.InsertSql(), QStringLiteral("insert into CLIENTS ( CLIENT_NAME ) values ( ? )"));
}

TEST(DBRecordStatements, SetTableNameRebuildsEveryStatement)
{
    TDBRecord r;
    r.SetValue(QStringLiteral("PLACE_ID"), 3, true);
    r.SetValue(QStringLiteral("PLACE_NAME"), QStringLiteral("Сейф"));
    // The name arrives after the columns, so texts already built without it have to be built
    // again.
    r.SetTableName(QStringLiteral("PLACES"));
    EXPECT_EQ(r.InsertSql(), QStringLiteral("insert into PLACES ( PLACE_ID,PLACE_NAME ) values ( ?,? )"));
    EXPECT_EQ(r.SelectSql(), QStringLiteral("select * from PLACES where PLACE_ID = ?"));
    EXPECT_EQ(r.UpdateSql(), QStringLiteral("update PLACES set PLACE_NAME = ? where PLACE_ID = ?"));
    EXPECT_EQ(r.DeleteSql(), QStringLiteral("delete from PLACES where PLACE_ID = ?"));
}

TEST(DBRecordStatements, ColumnOrderIsByteWiseNotAlphabeticalIgnoringCase)
{
    // By character codes: "B" (0x42) < "_" (0x5F) < "b" (0x62).
    TDBRecord r = Clients();
    r.SetValue(QStringLiteral("A_B"), 1);
    r.SetValue(QStringLiteral("AB"), 2);
    r.SetValue(QStringLiteral("Ab"), 3);
    EXPECT_EQ(r.InsertSql(), QStringLiteral("insert into CLIENTS ( AB,A_B,Ab ) values ( ?,?,? )"));
}

} // namespace
