// A list read a packet of rows at a time: the same rows and texts as a full read for every
// reader (counts, navigation, locate, look-ups, the item model), the cursor kept in a
// transaction that blocks no writer, and the cases that fall back to a full read.

#include "TestDatabase.h"

#include "data/DataSetModel.h"
#include "data/Errors.h"
#include "data/ReadSession.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

constexpr int kRows = 250;
constexpr int kPacket = 100;

class DataSetPacketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t = test::TTestDatabase::Embedded(QStringLiteral("packets"));
        // Names repeat (ties in the order), some are null, and the sums are scaled numbers.
        Db().Begin();
        for (int i = 1; i <= kRows; ++i)
            Db().Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (?, ?, ?)"),
                      {i, QStringLiteral("Клиент %1").arg(i % 37), i % 11 == 0 ? QVariant() : QVariant(i * 7)});
        Db().Commit();
    }
    TDatabase& Db() { return t->Db(); }

    // The texts of every row, field by field, as a grid shows them.
    static std::vector<QStringList> Texts(const TDataSet& ds)
    {
        std::vector<QStringList> rows;
        for (int r = 0; r < ds.RecordCount(); ++r) {
            QStringList row;
            for (int f = 0; f < ds.FieldCount(); ++f)
                row << ds.TextAt(r, f);
            rows.push_back(row);
        }
        return rows;
    }

    std::unique_ptr<TDataSet> Open(const QString& sql, int packet, const QVariant& prefix = {})
    {
        auto ds = std::make_unique<TDataSet>(&Db());
        ds->SetSql(sql);
        ds->SetPacketRecords(packet);
        if (prefix.isValid())
            ds->SetParam(QStringLiteral("P"), prefix);
        ds->Open();
        return ds;
    }

    std::unique_ptr<test::TTestDatabase> t;
};

const QString kSelect = QStringLiteral("select CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_ID / 100.00 AS SUM1, "
                                       "dateadd(CLIENT_ID day to date '2024-01-01') AS D from CLIENTS");

TEST_F(DataSetPacketTest, EveryOrderAndFilterGivesTheRowsAndTextsOfAFullRead)
{
    struct Case
    {
        QString tail;
        QVariant prefix;
        int rows;
    };
    const Case cases[] = {
        {QStringLiteral(" order by CLIENT_ID"), {}, kRows},
        {QStringLiteral(" order by CLIENT_ID desc"), {}, kRows},
        // Ties: the cursor of one statement gives them in the order of a full read.
        {QStringLiteral(" order by CLIENT_NAME"), {}, kRows},
        {QStringLiteral(" order by CLIENT_ADDRESS"), {}, kRows},
        {QStringLiteral(" where CLIENT_NAME like :P order by CLIENT_NAME"), QStringLiteral("Клиент 1%"), 0},
        {QStringLiteral(" where CLIENT_NAME like :P order by CLIENT_ID"), QStringLiteral("Нет такого%"), 0},
        {QStringLiteral(" where CLIENT_ID <= :P order by CLIENT_ID"), kPacket, kPacket},
        {QStringLiteral(" where CLIENT_ID <= :P order by CLIENT_ID"), kPacket + 1, kPacket + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail.toStdString());
        const auto full = Open(kSelect + c.tail, 0, c.prefix);
        const auto packets = Open(kSelect + c.tail, kPacket, c.prefix);
        EXPECT_TRUE(full->AllFetched());
        EXPECT_LE(packets->FetchedCount(), kPacket);
        EXPECT_EQ(packets->FieldNames(), full->FieldNames());
        EXPECT_EQ(Texts(*packets), Texts(*full));
        if (c.rows > 0) {
            EXPECT_EQ(packets->RecordCount(), c.rows);
        }
        EXPECT_TRUE(packets->AllFetched());
    }
}

TEST_F(DataSetPacketTest, ReadersOfTheWholeListReadTheRestFirst)
{
    const QString sql = kSelect + QStringLiteral(" order by CLIENT_ID");
    {
        auto ds = Open(sql, kPacket);
        EXPECT_EQ(ds->FetchedCount(), kPacket);
        EXPECT_FALSE(ds->AllFetched());
        EXPECT_FALSE(ds->IsEmpty());
        int seen = 0;
        for (ds->First(); !ds->Eof(); ds->Next())
            ++seen;
        EXPECT_EQ(seen, kRows);
        EXPECT_EQ(ds->RecNo(), kRows);
    }
    {
        auto ds = Open(sql, kPacket);
        ds->Last();
        EXPECT_EQ(ds->RecNo(), kRows);
        EXPECT_EQ(ds->Value(QStringLiteral("CLIENT_ID")).toInt(), kRows);
    }
    {
        // A row number past the rows read reads only as far as that row; past the end, the last.
        auto ds = Open(sql, kPacket);
        ds->SetRecNo(kPacket + 30);
        EXPECT_EQ(ds->RecNo(), kPacket + 30);
        EXPECT_EQ(ds->FetchedCount(), 2 * kPacket);
        ds->SetRecNo(kRows + 50);
        EXPECT_EQ(ds->RecNo(), kRows);
    }
    {
        auto ds = Open(sql, kPacket);
        EXPECT_TRUE(ds->Locate(QStringLiteral("CLIENT_ID"), 240));
        EXPECT_EQ(ds->RecNo(), 240);
        EXPECT_FALSE(ds->Locate(QStringLiteral("CLIENT_ID"), kRows + 1));
        EXPECT_EQ(ds->RecNo(), 240);
    }
    {
        auto ds = Open(sql, kPacket);
        EXPECT_EQ(ds->LookupValue(QStringLiteral("CLIENT_ID"), 222, QStringLiteral("CLIENT_ADDRESS")).toInt(), 222 * 7);
        auto other = Open(sql, kPacket);
        EXPECT_EQ(other->ValueAt(kRows - 1, QStringLiteral("CLIENT_ID")).toInt(), kRows);
        EXPECT_EQ(other->TextAt(kRows - 1, 0), QString::number(kRows));
        EXPECT_TRUE(other->ValueAt(kRows, QStringLiteral("CLIENT_ID")).isNull());
    }
}

TEST_F(DataSetPacketTest, TheRecordFilterHoldsForEveryPacket)
{
    auto ds = std::make_unique<TDataSet>(&Db());
    ds->SetSql(kSelect + QStringLiteral(" order by CLIENT_ID"));
    ds->SetPacketRecords(kPacket);
    // Only the rows of the last packet pass: the open reads on until it has a first row.
    ds->SetFilterRecord([](const TRow& row) { return row.Value(QStringLiteral("CLIENT_ID")).toInt() > 2 * kPacket; });
    ds->SetFiltered(true);
    ds->Open();
    ASSERT_FALSE(ds->IsEmpty());
    EXPECT_EQ(ds->Value(QStringLiteral("CLIENT_ID")).toInt(), 2 * kPacket + 1);
    EXPECT_EQ(ds->RecordCount(), kRows - 2 * kPacket);
    ds->SetFilterRecord([](const TRow& row) { return row.Value(QStringLiteral("CLIENT_ID")).toInt() % 2 == 0; });
    EXPECT_EQ(ds->RecordCount(), kRows / 2);
}

TEST_F(DataSetPacketTest, TheModelGrowsAsTheViewAsksForMore)
{
    auto ds = Open(kSelect + QStringLiteral(" order by CLIENT_ID"), kPacket);
    TColumns columns;
    columns.Add(QStringLiteral("CLIENT_ID"), 40, QStringLiteral("№"));
    columns.Add(QStringLiteral("SUM1"), 40, QStringLiteral("Сумма"));
    TDataSetModel model(ds.get(), columns);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    EXPECT_EQ(model.rowCount(), kPacket);
    EXPECT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * kPacket);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), kPacket);
    EXPECT_EQ(inserted[0][2].toInt(), 2 * kPacket - 1);
    EXPECT_EQ(model.data(model.index(2 * kPacket - 1, 1)).toString(), QStringLiteral("2.00"));

    // A reader of the whole list shows its rows in the view too.
    EXPECT_EQ(ds->RecordCount(), kRows);
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_FALSE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), kRows);

    ds->Open(); // a reopen starts again with one packet
    EXPECT_EQ(model.rowCount(), kPacket);
    {
        // Qt's own checks of a model, which read on with fetchMore while there is more.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(model.rowCount(), kRows);
    }
    ds->Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST_F(DataSetPacketTest, AnOpenCursorBlocksNoWriterAndRowsReadLaterShowItsCommit)
{
    auto ds = Open(kSelect + QStringLiteral(" order by CLIENT_ID"), kPacket);
    ASSERT_FALSE(ds->AllFetched());
    auto writer = t->Connect(t->Admin().user, t->Admin().password);
    // Neither the update nor the garbage it leaves behind waits for the open list.
    writer->Exec(QStringLiteral("update CLIENTS set CLIENT_ADDRESS = -1 where CLIENT_ID = ?"), {kRows});
    EXPECT_EQ(ds->ValueAt(kRows - 1, QStringLiteral("CLIENT_ADDRESS")).toInt(), -1);
}

TEST_F(DataSetPacketTest, ReopeningRunsTheSameStatementAgainWithNewValues)
{
    auto ds = Open(kSelect + QStringLiteral(" where CLIENT_ID > :P order by CLIENT_ID"), kPacket, 0);
    EXPECT_EQ(ds->RecordCount(), kRows);
    ds->SetParam(QStringLiteral("P"), kRows - 10);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 10);
    ds->Close();
    ds->SetParam(QStringLiteral("P"), 0);
    ds->Open();
    EXPECT_EQ(ds->FetchedCount(), kPacket);
    EXPECT_EQ(ds->Value(QStringLiteral("CLIENT_ID")).toInt(), 1);
}

TEST_F(DataSetPacketTest, InsideACallersTransactionEveryRowIsReadWithItsOwnWrites)
{
    Db().Begin();
    Db().Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (?, ?, ?)"),
              {kRows + 1, QStringLiteral("Новый"), 1});
    auto ds = Open(kSelect + QStringLiteral(" order by CLIENT_ID"), kPacket);
    EXPECT_TRUE(ds->AllFetched());
    EXPECT_EQ(ds->FetchedCount(), kRows + 1);
    Db().Rollback();
}

TEST_F(DataSetPacketTest, AReconnectLeavesTheListClosedAndItOpensAgain)
{
    auto ds = Open(kSelect + QStringLiteral(" order by CLIENT_ID"), kPacket);
    ASSERT_FALSE(ds->AllFetched());
    Db().Disconnect();
    EXPECT_FALSE(ds->Active());
    EXPECT_THROW(ds->Open(), EDatabaseError);
    Db().Connect();
    ds->Open();
    EXPECT_EQ(ds->FetchedCount(), kPacket);
    EXPECT_EQ(ds->RecordCount(), kRows);
}

} // namespace
