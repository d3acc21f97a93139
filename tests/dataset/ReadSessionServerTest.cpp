// The read session when the server ends its attachment (as an administrator deleting it from
// MON$ATTACHMENTS, or a server going down, does): whatever runs next says the connection is
// lost, on either path, and a reconnect reads again on a session of the new attachment.

#include "TestDatabase.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/ReadSession.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zalogar;

namespace {

class ReadSessionServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        t_ = test::TTestDatabase::Server(QStringLiteral("readlost")).release();
        t_->Db().Exec(QStringLiteral("create table LOST_ROWS (ID integer not null primary key, NAME varchar(20))"));
        t_->Db().Exec(QStringLiteral("insert into LOST_ROWS values (1, 'первая')"));
        t_->Db().Exec(QStringLiteral("insert into LOST_ROWS values (2, 'вторая')"));
    }
    static void TearDownTestSuite()
    {
        delete t_;
        t_ = nullptr;
    }

    std::unique_ptr<TDatabase> Connect() const { return t_->Connect(t_->Admin().user, t_->Admin().password); }
    // The server ends the connection's attachment.
    static void Kill(TDatabase& db)
    {
        const QVariant id = db.Scalar(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
        t_->Db().Exec(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = ?"), {id});
    }

    static test::TTestDatabase* t_;
};

test::TTestDatabase* ReadSessionServerTest::t_ = nullptr;

const QString kPointRead = QStringLiteral("select NAME from LOST_ROWS where ID = ?");
const QString kOtherRead = QStringLiteral("select ID from LOST_ROWS where NAME = ?");

TEST_F(ReadSessionServerTest, AfterTheAttachmentIsEndedEveryPathSaysLostAndAReconnectReadsAgain)
{
    // What the program does next after the server ended the attachment. Each goes through
    // several kills on one connection: the fault this guards against showed in some of them.
    const struct
    {
        const char* name;
        std::function<void(TDatabase&)> next;
    } cases[] = {
        {"a point read", [](TDatabase& db) { db.Read(kPointRead, {1}); }},
        {"a statement through the driver",
         [](TDatabase& db) { db.Scalar(QStringLiteral("select count(*) from LOST_ROWS")); }},
        {"a point read, then the driver",
         [](TDatabase& db) {
             try {
                 db.Read(kOtherRead, {QStringLiteral("вторая")});
             } catch (const EDatabaseError& e) {
                 EXPECT_TRUE(TFirebirdDialect::IsConnectionLost(e)) << e.Message().toStdString();
             }
             db.Exec(QStringLiteral("update LOST_ROWS set NAME = NAME where ID = 2"));
         }},
        {"a transaction through the driver",
         [](TDatabase& db) {
             db.Begin();
             db.Commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TDatabase> db = Connect();
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            // The session holds two prepared statements.
            ASSERT_EQ(db->Read(kPointRead, {1}).Rows.at(0).at(0).toString(), QStringLiteral("первая"));
            ASSERT_EQ(db->Read(kOtherRead, {QStringLiteral("вторая")}).Rows.at(0).at(0).toInt(), 2);
            ASSERT_EQ(db->Reads()->PreparedCount(), 2);
            Kill(*db);
            try {
                c.next(*db);
                ADD_FAILURE() << "no error after the attachment was ended";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(TFirebirdDialect::IsConnectionLost(e)) << e.Message().toStdString();
            }
            // "Подключиться к базе".
            db->Disconnect();
            EXPECT_FALSE(db->Reads()->InTransaction());
            EXPECT_EQ(db->Reads()->PreparedCount(), 0);
            ASSERT_NO_THROW(db->Connect());
            EXPECT_EQ(db->Read(kPointRead, {2}).Rows.at(0).at(0).toString(), QStringLiteral("вторая"));
            EXPECT_EQ(db->Reads()->PreparedCount(), 1);
            EXPECT_EQ(db->Scalar(QStringLiteral("select count(*) from LOST_ROWS")).toInt(), 2);
        }
        db->Disconnect();
    }
}

// Reconnecting straight after the kill, with nothing run in between.
TEST_F(ReadSessionServerTest, AReconnectRightAfterTheAttachmentIsEndedReadsAgain)
{
    std::unique_ptr<TDatabase> db = Connect();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(db->Read(kPointRead, {1}).Rows.size(), 1u);
        Kill(*db);
        db->Disconnect();
        ASSERT_NO_THROW(db->Connect());
        EXPECT_EQ(db->Read(kPointRead, {1}).Rows.at(0).at(0).toString(), QStringLiteral("первая"));
        EXPECT_EQ(db->Reads()->PreparedCount(), 1);
    }
}

// A list read a row at a time holds its cursor (and its transaction) open when the server ends
// the attachment: the next read of the list and the next statement of the driver say the
// connection is lost instead of waiting, and after a reconnect the list reads again.
TEST_F(ReadSessionServerTest, AListWithItsCursorOpenWhenTheAttachmentIsEndedSaysLostAndReadsAgain)
{
    const struct
    {
        const char* name;
        std::function<void(TDatabase&, TDataSet&)> next;
    } cases[] = {
        // The client may hand out the rest from rows it fetched ahead; the next statement sees.
        {"the list's other rows, then the driver",
         [](TDatabase& db, TDataSet& list) {
             try {
                 list.FetchAll();
             } catch (const EDatabaseError& e) {
                 EXPECT_TRUE(TFirebirdDialect::IsConnectionLost(e)) << e.Message().toStdString();
             }
             db.Scalar(QStringLiteral("select count(*) from LOST_ROWS"));
         }},
        {"a statement through the driver",
         [](TDatabase& db, TDataSet&) { db.Scalar(QStringLiteral("select count(*) from LOST_ROWS")); }},
        {"a point read", [](TDatabase& db, TDataSet&) { db.Read(kPointRead, {1}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TDatabase> db = Connect();
        TDataSet list(db.get());
        list.SetSql(QStringLiteral("select ID, NAME from LOST_ROWS order by ID"));
        list.SetPacketRecords(1);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            list.Open();
            ASSERT_FALSE(list.AllFetched());
            Kill(*db);
            try {
                c.next(*db, list);
                ADD_FAILURE() << "no error after the attachment was ended";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(TFirebirdDialect::IsConnectionLost(e)) << e.Message().toStdString();
            }
            db->Disconnect();
            EXPECT_FALSE(list.Active());
            ASSERT_NO_THROW(db->Connect());
            list.Open();
            EXPECT_EQ(list.RecordCount(), 2);
            EXPECT_EQ(list.ValueAt(1, QStringLiteral("NAME")).toString(), QStringLiteral("вторая"));
        }
        db->Disconnect();
    }
}

} // namespace
