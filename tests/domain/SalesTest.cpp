#include "DomainFixture.h"

#include "data/Errors.h"

namespace zalogar::test {
namespace {

class SalesTest : public DomainTest
{
};

TEST_F(SalesTest, ASaleForTheLoanOwedHasNoIncomeAndLosesTheSaleInterest)
{
    TContracts contracts(db_);
    const int id = AddContract(contracts, QStringLiteral("1"), QDate(2003, 3, 1), 1000000, 750);
    AddSale(id, 1000000, 10, 5);
    // 30.03.2003 is the 30th day from the contract day: one month at 10 %.
    contracts.SellContract(id, QDate(2003, 3, 30));

    TSales sales(db_);
    EXPECT_EQ(sales.GetIncome(id), 0);
    EXPECT_EQ(sales.GetProfit(id), -100000);
    EXPECT_EQ(contracts.GetSaleDebt(id), TwoSums(1000000, 100000));
    EXPECT_EQ(contracts.CalcSaleInterest(QDate(2003, 2, 1), id, 10, 5), TwoSums(1000000, 0));

    sales.DataSet()->SetParam(QStringLiteral("CONTRACT_ID"), id);
    ASSERT_TRUE(sales.Open());
    TDataSet& ds = *sales.DataSet();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.Text(QStringLiteral("SALE_SUM2")), QStringLiteral("0"));
    EXPECT_EQ(ds.Text(QStringLiteral("SALE_SUM3")), QStringLiteral("-1000"));
    EXPECT_EQ(ds.Value(QStringLiteral("CONTRACT_CLOSE")).toDate(), QDate(2003, 3, 30));
    EXPECT_EQ(sales.Columns().At(1).Title, QStringLiteral("Cумма"));
}

TEST_F(SalesTest, WithoutASaleRowTheFiguresFailAndTheListIsEmpty)
{
    TContracts contracts(db_);
    const int id = AddContract(contracts, QStringLiteral("1"), QDate(2003, 3, 1), 1000000, 750);
    TSales sales(db_);
    for (auto figure : {&TSales::GetIncome, &TSales::GetProfit}) {
        try {
            (sales.*figure)(id);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral(
                "Не удалось прочитать информацию из базы \n\nInfo: \t\t\t\t\t\tfn: TSales::GetProfit, Contracts:")))
                << e.Message().toStdString();
        }
    }
    // The settlement itself needs both the contract and its sale row.
    for (int missing : {id, id + 100}) {
        try {
            contracts.GetSaleDebt(missing);
            ADD_FAILURE() << "no error for " << missing;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Не удалось прочитать информацию из базы данных \n\nInfo: Contracts:")))
                << e.Message().toStdString();
        }
    }
    sales.DataSet()->SetParam(QStringLiteral("CONTRACT_ID"), id);
    ASSERT_TRUE(sales.Open());
    EXPECT_EQ(sales.DataSet()->RecordCount(), 0);
}

TEST_F(SalesTest, ListingForSaleChangesNeitherStateNorDebt)
{
    TContracts contracts(db_);
    const int id = AddContract(contracts, QStringLiteral("1"), QDate(2003, 3, 1), 1000000, 750);
    const TwoSums before = contracts.GetDebt(QDate(2003, 5, 1), id);
    TToSaleInfo listing;
    listing.SetDatabase(db_);
    listing.SetValue(0, agentId_);
    listing.SetValue(1, id);
    listing.SetValue(2, 150000);
    listing.SetValue(3, QStringLiteral("витрина"));
    listing.Insert();
    EXPECT_EQ(contracts.GetDebt(QDate(2003, 5, 1), id), before);
    EXPECT_EQ(db_->Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ?"), {id}).toInt(),
              0);
}

// The second variant settles a sale at the debts of its own replay on the day of the sale, and
// its sales list reads its own contracts.
TEST_F(SalesTest, TheSecondVariantSettlesAtThePenaltyReplay)
{
    TPenaltyContracts contracts(db_);
    const int id = AddContract(contracts, QStringLiteral("P1"), QDate(2003, 3, 1), 1000000, 750);
    AddSale(id, 1200000, 10, 5);
    contracts.SellContract(id, QDate(2003, 3, 31));
    EXPECT_EQ(contracts.GetSaleDebt(id), TwoSums(1000000, 75000, 5000));

    TSales sales(db_, std::make_unique<TPenaltyContracts>(db_));
    EXPECT_EQ(sales.GetIncome(id), 200000);
    EXPECT_EQ(sales.GetProfit(id), 120000);
    sales.DataSet()->SetParam(QStringLiteral("CONTRACT_ID"), id);
    ASSERT_TRUE(sales.Open());
    ASSERT_EQ(sales.DataSet()->RecordCount(), 1);
    EXPECT_EQ(sales.DataSet()->Text(QStringLiteral("SALE_SUM3")), QStringLiteral("1200"));

    TSales firstVariant(db_);
    firstVariant.DataSet()->SetParam(QStringLiteral("CONTRACT_ID"), id);
    ASSERT_TRUE(firstVariant.Open());
    EXPECT_EQ(firstVariant.DataSet()->RecordCount(), 0);
}

} // namespace
} // namespace zalogar::test

namespace zalogar::test {
namespace {

// What the sale dialog asks while the rates are typed: the second variant's list settles at the
// debts of its replay on the day of the sale, whatever the rates; the first variant's list does
// not know the contract at all.
TEST_F(SalesTest, TheSaleDialogsSettlementOfASecondVariantContract)
{
    TPenaltyContracts contracts(db_);
    const int id = AddContract(contracts, QStringLiteral("P1"), QDate(2003, 3, 1), 1000000, 750);
    AddOp(id, QDate(2003, 4, 2), 200000, 0, true, 15000); // penalty of three days paid, 2 000,00 repaid
    AddOp(id, QDate(2003, 5, 10), 0, 75000, true, 0);     // after the sale day: not counted

    struct Case
    {
        QDate date;
        int rate1;
        int rate2;
        TwoSums debts;
    };
    const Case cases[] = {
        {QDate(2003, 3, 30), 10, 5, TwoSums(1000000, 75000, 0)},
        {QDate(2003, 3, 31), 10, 5, TwoSums(1000000, 75000, 5000)},
        {QDate(2003, 4, 2), 0, 0, TwoSums(800000, 75000, 0)},
        // The interest owed is still a month's: the penalty restarts on the smaller loan.
        {QDate(2003, 4, 4), 10, 5, TwoSums(800000, 75000, 8000)},
        {QDate(2003, 2, 1), 10, 5, TwoSums(1000000, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(contracts.CalcSaleInterest(c.date, id, c.rate1, c.rate2), c.debts);
        EXPECT_EQ(contracts.CalcSaleInterest(c.date, id, c.rate1, c.rate2), contracts.GetDebt(c.date, id));
    }
    TContracts first(db_);
    EXPECT_THROW(first.CalcSaleInterest(QDate(2003, 4, 4), id, 10, 5), Exception);
}

} // namespace
} // namespace zalogar::test
