/*
 * Checks the debts shown beside each operation, the row order and deletion. A contract list acts
 * as the master and the operations list shows the rows of its current contract, so the contracts
 * are opened before the operations. The rows are written first, with sums in hundredths, while the
 * grid texts are in whole units: 11750 is shown as 117,5.
 */
#include "DomainFixture.h"

namespace zalogar::test {
namespace {

class OperationsTest : public DomainTest
{
};

// 10 000,00 at 7,50 % from 01.03.2003 (2 500 a day).
TEST_F(OperationsTest, EachOperationShowsTheDebtsRightAfterIt)
{
    TContracts contracts(db_);
    const int id = AddContract(contracts, QStringLiteral("1"), QDate(2003, 3, 1), 1000000, 750);
    const int other = AddContract(contracts, QStringLiteral("2"), QDate(2003, 3, 1), 500000, 750);
    const int early = AddOp(id, QDate(2003, 2, 20), 100, 0);        // before the contract
    const int interest = AddOp(id, QDate(2003, 3, 10), 0, 22500);   // leaves 2 500 of 25 000
    const int repay = AddOp(id, QDate(2003, 3, 10), 100000, 2500);  // same day, after it
    const int increase = AddOp(id, QDate(2003, 3, 15), -200000, 0); // the loan grows by 2 000,00
    const int otherOp = AddOp(other, QDate(2003, 3, 5), 0, 1000);

    TOperations ops(db_);
    ops.SetMasterList(&contracts);
    ASSERT_TRUE(contracts.Open());
    // Two contracts are listed, so the master has to stand on the right one before ops reads its
    // rows.
    ASSERT_TRUE(contracts.DataSet()->Locate(QStringLiteral("CONTRACT_ID"), id));
    ASSERT_TRUE(ops.Open());
    TDataSet& ds = *ops.DataSet();

    // Operations of the same day follow by id, which puts interest before repay.
    EXPECT_EQ(Ids(ds, QStringLiteral("OP_ID")), (QList<int>{early, interest, repay, increase}));
    // The repayment takes 1 000,00 off the loan and the negative operation adds 2 000,00, hence
    // 9000 and then 11000. The operation dated before the contract has blank debts.
    EXPECT_EQ(ColumnTexts(ds, QStringLiteral("BASE_DEBT")),
              (QStringList{QString(), QStringLiteral("10000"), QStringLiteral("9000"), QStringLiteral("11000")}));
    // After the repayment no interest is owed; the increase day bears interest on the new base:
    // 4 days at 2 250 and one at 2 750.
    EXPECT_EQ(ColumnTexts(ds, QStringLiteral("PERC_DEBT")),
              (QStringList{QString(), QStringLiteral("25"), QStringLiteral("0"), QStringLiteral("117,5")}));
    // The record was given -200000 hundredths; the data set returns whole units.
    EXPECT_DOUBLE_EQ(ds.ValueAt(3, QStringLiteral("OP_SUM")).toDouble(), -2000.0);
    EXPECT_FALSE(ops.ShownDebts().count(early));

    // Another contract row: the list follows it and computes that contract's debts.
    ASSERT_TRUE(contracts.DataSet()->Locate(QStringLiteral("CONTRACT_ID"), other));
    EXPECT_EQ(Ids(ds, QStringLiteral("OP_ID")), QList<int>{otherOp});
    EXPECT_EQ(ColumnTexts(ds, QStringLiteral("PERC_DEBT")),
              QStringList{QStringLiteral("52,5")}); // 5 days at 1 250 less 1 000
}

TEST_F(OperationsTest, TheComputedColumnsAreNotSorted)
{
    TContracts contracts(db_);
    const int id = AddContract(contracts, QStringLiteral("1"), QDate(2003, 3, 1), 1000000, 750);
    // The later date is inserted first, so id order and date order differ and the check below can
    // tell them apart.
    const int a = AddOp(id, QDate(2003, 3, 20), 0, 100);
    const int b = AddOp(id, QDate(2003, 3, 10), 500, 100);
    TOperations ops(db_, &contracts);
    ASSERT_TRUE(contracts.Open());
    ASSERT_TRUE(ops.Open());
    for (const char* field : {"BASE_DEBT", "PERC_DEBT"}) {
        // These debts are computed from the operations and are not columns of the query, so a
        // request to sort by them must leave the date order in place.
        ops.SetOrder(TColumn{QLatin1String(field), 70, QString()});
        EXPECT_EQ(ops.OrderPart, QStringLiteral(" order by OP_DATE, OP_ID"));
    }
    EXPECT_EQ(Ids(*ops.DataSet(), QStringLiteral("OP_ID")), (QList<int>{b, a}));
    ops.SetOrder(TColumn{QStringLiteral("OP_PERC_SUM"), 70, QString()});
    EXPECT_EQ(ops.OrderPart, QStringLiteral(" order by OP_PERC_SUM"));

    // Operations add, change and delete through the list.
    TOperationInfo op;
    // Position 0 is OP_ID, the one field filled in for the deletion; the row of a remains.
    op.SetValue(0, b);
    ops.Delete(&op);
    EXPECT_EQ(db_->Scalar(QStringLiteral("select count(*) from OPERATIONS")).toInt(), 1);
}

TEST_F(OperationsTest, TheSecondVariantShowsThePenaltyDebt)
{
    // 10 000,00 at 7,50 % and 0,50 % a day from 01.03.2003: the penalty runs from 31.03.
    TPenaltyContracts contracts(db_);
    const int id = AddContract(contracts, QStringLiteral("P1"), QDate(2003, 3, 1), 1000000, 750);
    // From 31.03 to 05.04 are six days at 5 000 hundredths, 0,50 % of the loan, so 30000 clears
    // the penalty exactly.
    const int pay = AddOp(id, QDate(2003, 4, 5), 0, 0, true, 30000);
    TPenaltyOperations ops(db_, &contracts);
    ASSERT_TRUE(contracts.Open());
    ASSERT_TRUE(ops.Open());
    TDataSet& ds = *ops.DataSet();
    ASSERT_EQ(Ids(ds, QStringLiteral("OP_ID")), QList<int>{pay});
    EXPECT_EQ(ColumnTexts(ds, QStringLiteral("BASE_DEBT")), QStringList{QStringLiteral("10000")});
    // Interest stays at one month's 75 000 hundredths once the penalty runs, although 36 days at 2
    // 500 would make 90 000.
    EXPECT_EQ(ColumnTexts(ds, QStringLiteral("PERC_DEBT")), QStringList{QStringLiteral("750")});
    EXPECT_EQ(ColumnTexts(ds, QStringLiteral("PENALTY_DEBT")), QStringList{QStringLiteral("0")});
    // The day before the payment five penalty days are owed: 5 x 5 000 = 25 000.
    EXPECT_EQ(contracts.GetDebt(QDate(2003, 4, 4), id), TwoSums(1000000, 75000, 25000));
    ops.SetOrder(TColumn{QStringLiteral("PENALTY_DEBT"), 70, QString()});
    EXPECT_EQ(ops.OrderPart, QStringLiteral(" order by OP_DATE, OP_ID"));
    EXPECT_EQ(ops.Columns().At(3).Title, QStringLiteral("Погашено штрафа"));
}

} // namespace
} // namespace zalogar::test
