// The report query: parameters bound by name, rows read in full, NULL printed empty, a linked
// query following its master.

#include "ReportFixture.h"

#include "data/Errors.h"
#include "reports/engine/SqlDataSource.h"

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::report;

namespace {

// Runs small queries through TSqlDataSource against the shared report database and reads the
// results by field name. A query takes its parameters first, from SetParam or from a linked
// master, and only then runs; after that its rows are walked with Next until Eof. Linked queries
// are run by MasterMoved, which must follow each move of the master. The expected figures rest on
// the seeded contracts and their operations.
TEST(SqlDataSourceTest, BindsParametersAndReadsEveryRow)
{
    TSqlDataSource q(&test::TReportDb::Db(),
                     QStringLiteral("select CONTRACT_ID, DEPOSIT_SUM/100.00 AS DEPOSIT_SUM from DEPOSITS "
                                    "where DEPOSIT_PERC >= :MINPERC order by CONTRACT_ID"));
    // Names are known from the statement text alone, before any value is set or the query is
    // opened.
    EXPECT_EQ(q.ParamNames(), QStringList{QStringLiteral("MINPERC")});
    q.SetParam(QStringLiteral("MINPERC"), 1000);
    q.Open();
    ASSERT_TRUE(q.IsActive());
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldValue(QStringLiteral("CONTRACT_ID")).toInt(), 102);
    // The column is asked for in lower case on purpose: field names are matched without regard to
    // case.
    EXPECT_DOUBLE_EQ(q.FieldValue(QStringLiteral("deposit_sum")).toDouble(), 10000.0);
    q.Next();
    EXPECT_TRUE(q.Eof());
    // Past the last row a field gives an invalid value, not the value of the row just left.
    EXPECT_FALSE(q.FieldValue(QStringLiteral("CONTRACT_ID")).isValid());
}

// EndDate stands in two places and is set once, so both must receive the value. With both bounds
// at 01.03.2003 the conditions leave that single day, which has two contracts, 101 being the lower
// number.
TEST(SqlDataSourceTest, AParameterWrittenInMixedCaseIsBoundWhereverItStands)
{
    // Used twice and written as the reports write their period bounds.
    TSqlDataSource q(&test::TReportDb::Db(),
                     QStringLiteral("select CONTRACT_ID from CONTRACTS where CONTRACT_DATE <= :EndDate and "
                                    "CONTRACT_DATE >= :StartDate and CONTRACT_DATE = :EndDate order by CONTRACT_ID"));
    q.SetParam(QStringLiteral("StartDate"), QDate(2003, 3, 1));
    q.SetParam(QStringLiteral("EndDate"), QDate(2003, 3, 1));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldValue(QStringLiteral("CONTRACT_ID")).toInt(), 101);
}

// The value is compared as one whole string, quotes included, and no contract has such a number.
// Pasted into the statement, the same text would make the condition true for every row.
TEST(SqlDataSourceTest, AParameterValueNeverBecomesStatementText)
{
    TSqlDataSource q(&test::TReportDb::Db(),
                     QStringLiteral("select CONTRACT_NUM from CONTRACTS where CONTRACT_NUM = :NUM"));
    q.SetParam(QStringLiteral("NUM"), QStringLiteral("А-101' or '1' = '1"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
    q.SetParam(QStringLiteral("NUM"), QStringLiteral("А-101"));
    // Opening again runs the statement anew with the changed value; no explicit close is needed
    // between the two.
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
}

// The row itself is there, so an invalid value means NULL in the column and not a missing record.
TEST(SqlDataSourceTest, NullReadsAsNoValue)
{
    TSqlDataSource q(&test::TReportDb::Db(), QStringLiteral("select TOSALE_INFO from TOSALE where CONTRACT_ID = 201"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_FALSE(q.FieldValue(QStringLiteral("TOSALE_INFO")).isValid());
}

// The link goes by name: the master's field CONTRACT_ID fills the parameter :CONTRACT_ID. The
// detail query is not opened here; MasterMoved runs it for the current master row. The first
// contract has no operations, the second has two.
TEST(SqlDataSourceTest, ALinkedQueryTakesItsParametersFromTheMaster)
{
    TDatabase& db = test::TReportDb::Db();
    TSqlDataSource master(&db, QStringLiteral("select CONTRACT_ID from CONTRACTS order by CONTRACT_ID"));
    TSqlDataSource detail(&db, QStringLiteral("select count(*) AS N from OPERATIONS where DEPOSIT_ID = :CONTRACT_ID"));
    detail.SetMaster(&master);
    master.Open();
    detail.MasterMoved();
    EXPECT_EQ(detail.FieldValue(QStringLiteral("N")).toInt(), 0);
    master.Next();
    detail.MasterMoved();
    EXPECT_EQ(detail.FieldValue(QStringLiteral("N")).toInt(), 2);
}

// An empty key must replace the previous one. If 102 stayed bound, the count would still be 2;
// with NULL the comparison matches no row and the count is 0.
TEST(SqlDataSourceTest, AnEmptyMasterKeyRunsTheLinkedQueryWithoutTheLastRowsKey)
{
    TDatabase& db = test::TReportDb::Db();
    // Contract 102 has two operations; the next master row has no key.
    TListDataSource master({QStringLiteral("CONTRACT_ID")}, {{102}, {QVariant()}});
    TSqlDataSource detail(&db, QStringLiteral("select count(*) AS N, max(DEPOSIT_ID) AS ID from OPERATIONS "
                                              "where DEPOSIT_ID = :CONTRACT_ID"));
    detail.SetMaster(&master);
    master.Open();
    detail.MasterMoved();
    EXPECT_EQ(detail.FieldValue(QStringLiteral("N")).toInt(), 2);
    master.Next();
    detail.MasterMoved();
    EXPECT_EQ(detail.FieldValue(QStringLiteral("N")).toInt(), 0);
    EXPECT_FALSE(detail.Param(QStringLiteral("CONTRACT_ID")).isValid());
}

// Names differ in case between statement and SetParam. With MinOp at 20 the range is 20 to 21,
// which takes in both operations of contract 102.
TEST(SqlDataSourceTest, ParametersAreNamedInAnyCaseAndMayRepeat)
{
    TSqlDataSource q(&test::TReportDb::Db(),
                     QStringLiteral("select count(*) AS N from OPERATIONS where DEPOSIT_ID = :ContractId "
                                    "and OP_ID >= :MinOp and OP_ID <= :MinOp + 1"));
    q.SetParam(QStringLiteral("CONTRACTID"), 102);
    q.SetParam(QStringLiteral("minop"), 20);
    q.Open();
    EXPECT_EQ(q.FieldValue(QStringLiteral("N")).toInt(), 2);
}

// The error reaches the caller as an exception, and the source must not look open afterwards with
// no rows read.
TEST(SqlDataSourceTest, ADatabaseErrorLeavesTheQueryClosed)
{
    TSqlDataSource q(&test::TReportDb::Db(), QStringLiteral("select NO_SUCH_COLUMN from TOSALE"));
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_FALSE(q.IsActive());
}

} // namespace
