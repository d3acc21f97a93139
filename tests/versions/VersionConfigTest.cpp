/*
 * Checks that a TVersionConfig gives out the lists, records, editors and reports of the variant
 * chosen with SelectVersion: false for the first, true for the one with penalties. The variant is
 * recognized mostly by dynamic_cast, where a null result means the plain class. Selecting a
 * variant builds the lists anew, so what Contracts(), Operations() or Debitors() returned earlier
 * must be fetched again afterwards. Both variants work on one database but keep their contracts
 * apart, which the tests show by adding a contract under each.
 */
#include "TestDatabase.h"

#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"
#include "ui/Version.h"
#include "ui/ContractInfoFrame.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/OrderEditForm.h"
#include "reports/OpsReportUnit.h"
#include "reports/PenaltyOpsReportUnit.h"
#include "reports/GeneralRepUnit.h"
#include "reports/PenaltyGeneralRepUnit.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace zalogar::test {
namespace {

class VersionConfigTest : public ::testing::Test
{
protected:
    // Enters the agent, client and place that AddContract refers to by name: A, C and P. They must
    // exist before a contract can be added.
    void SetUp() override
    {
        t_ = TTestDatabase::Embedded(QStringLiteral("versions"));
        TDatabase& db = t_->Db();
        db.Exec(
            QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (0, 'A', 'A', 1)"));
        db.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (0, 'C', 'X')"));
        db.Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values ('P')"));
    }

    // Stores a contract through the variant chosen at the moment and returns its id. The record
    // comes from the same config as the list, so the two agree on the variant.
    int AddContract(TVersionConfig& config, const QString& number)
    {
        std::unique_ptr<TContractInfo> info = config.NewContractInfo();
        info->SetValue(QStringLiteral("CONTRACT_NUM"), number);
        info->SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("C"));
        info->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("A"));
        info->SetValue(QStringLiteral("CONTRACT_DATE"), QDate(2024, 1, 1));
        info->SetValue(QStringLiteral("DEPOSIT_SUM"), 100000);
        info->SetValue(QStringLiteral("DEPOSIT_PERC"), 750);
        info->SetValue(QStringLiteral("DEPOSIT_PLACE"), QStringLiteral("P"));
        info->SetValue(QStringLiteral("OFF_FLAG"), 0);
        // Set under both variants, so one helper serves the plain record and the penalty record
        // alike.
        info->SetValue(QStringLiteral("PENALTY_PERC"), 50);
        config.Contracts()->Add(info.get());
        // Read after Add, when the record carries the id of the stored contract.
        return info->GetValue(QStringLiteral("CONTRACT_ID")).toInt();
    }

    // Reads the rows the list holds now, so the list has to be opened first.
    static QStringList Numbers(TContracts& list)
    {
        QStringList numbers;
        for (int i = 0; i < list.DataSet()->RecordCount(); ++i)
            numbers << list.DataSet()->ValueAt(i, QStringLiteral("CONTRACT_NUM")).toString();
        return numbers;
    }

    // Owned by the fixture and outlives the configs, which are locals of the tests and hold a
    // pointer to its database.
    std::unique_ptr<TTestDatabase> t_;
};

TEST_F(VersionConfigTest, StartsWithTheFirstVariant)
{
    TVersionConfig config(&t_->Db());
    EXPECT_NE(dynamic_cast<TFirstVersion*>(config.Version()), nullptr);
    EXPECT_EQ(config.Contracts()->ContractsTable(), QStringLiteral("CONTRACTS"));
    // The penalty lists pass as plain ones through these pointers, so the plain variant is
    // recognized by the cast failing.
    EXPECT_EQ(dynamic_cast<TPenaltyContracts*>(config.Contracts()), nullptr);
    EXPECT_EQ(dynamic_cast<TPenaltyOperations*>(config.Operations()), nullptr);
    EXPECT_EQ(dynamic_cast<TPenaltyDebitors*>(config.Debitors()), nullptr);
    EXPECT_NE(config.Sales(), nullptr);
    EXPECT_EQ(dynamic_cast<TPenaltyContractInfo*>(config.NewContractInfo().get()), nullptr);
    // The record names ALLCONTRACTS while the list names CONTRACTS: the two use different table
    // names even within one variant.
    EXPECT_EQ(config.NewContractInfo()->TableName(), QStringLiteral("ALLCONTRACTS"));
    EXPECT_EQ(config.NewOperationInfo()->TableName(), QStringLiteral("OPERATIONS"));
}

// Adds "first" under the plain variant and "second" under the other, then switches back. Each list
// must show its own contract alone, and "first" must still be there at the end.
TEST_F(VersionConfigTest, SwitchingReplacesTheFourListsAndTheRecords)
{
    TVersionConfig config(&t_->Db());
    AddContract(config, QStringLiteral("first"));

    config.SelectVersion(true);
    EXPECT_NE(dynamic_cast<TSecondVersion*>(config.Version()), nullptr);
    EXPECT_NE(dynamic_cast<TPenaltyContracts*>(config.Contracts()), nullptr);
    EXPECT_NE(dynamic_cast<TPenaltyOperations*>(config.Operations()), nullptr);
    EXPECT_NE(dynamic_cast<TPenaltyDebitors*>(config.Debitors()), nullptr);
    EXPECT_NE(dynamic_cast<TPenaltyContractInfo*>(config.NewContractInfo().get()), nullptr);
    EXPECT_NE(dynamic_cast<TPenaltyOperationInfo*>(config.NewOperationInfo().get()), nullptr);
    EXPECT_EQ(config.NewSaleInfo()->TableName(), QStringLiteral("SALES"));
    EXPECT_NE(dynamic_cast<TPenaltyContracts*>(config.NewContracts().get()), nullptr);
    // The sales are settled against the variant's own contract table, so this object has to change
    // along with the lists.
    EXPECT_EQ(config.Sales()->Settlement()->ContractsTable(), QStringLiteral("PENALTY_CONTRACTS"));

    // The contract grid now shows the other variant's contracts.
    AddContract(config, QStringLiteral("second"));
    // After a switch the new list is closed and must be opened before its rows are read.
    ASSERT_TRUE(config.Contracts()->Open());
    EXPECT_EQ(Numbers(*config.Contracts()), QStringList{QStringLiteral("second")});

    config.SelectVersion(false);
    EXPECT_NE(dynamic_cast<TFirstVersion*>(config.Version()), nullptr);
    ASSERT_TRUE(config.Contracts()->Open());
    EXPECT_EQ(Numbers(*config.Contracts()), QStringList{QStringLiteral("first")});
}

TEST_F(VersionConfigTest, TheListsAreRebuiltEvenWithoutAChange)
{
    TVersionConfig config(&t_->Db());
    AddContract(config, QStringLiteral("1"));
    config.Contracts()->FilterByNumber(QStringLiteral("1"));
    ASSERT_TRUE(config.Contracts()->Open());
    // The first variant is already chosen, yet the lists are built again. The filter, the open
    // state and the link to the master list are lost, so whoever calls this must set them up once
    // more.
    config.SelectVersion(false);
    EXPECT_TRUE(config.Contracts()->FilterPart.isEmpty());
    EXPECT_FALSE(config.Contracts()->DataSet()->Active());
    EXPECT_EQ(config.Operations()->MasterList(), nullptr);
}

TEST_F(VersionConfigTest, TheWindowsAreThoseOfTheVariant)
{
    TVersionConfig config(&t_->Db());
    // Declared before the windows and so destroyed after them. Each window is deleted first and
    // leaves its parent, which then has nothing to delete twice.
    QWidget owner;
    std::unique_ptr<ui::TContractInfoFrame> frame(config.CreateInfoFrame(&owner));
    EXPECT_EQ(frame->parentWidget(), &owner);
    EXPECT_EQ(dynamic_cast<ui::TPenaltyContractInfoFrame*>(frame.get()), nullptr);
    std::unique_ptr<QDialog> op(config.CreateOpEditor(&owner));
    // Two casts are needed: the first shows that this is an operation editor, the second that it
    // isn't the penalty one.
    EXPECT_NE(dynamic_cast<ui::TAddOpForm*>(op.get()), nullptr);
    EXPECT_EQ(dynamic_cast<ui::TAddPenaltyOpForm*>(op.get()), nullptr);
    std::unique_ptr<QDialog> editor(config.CreateContractEditor(&owner));
    EXPECT_EQ(dynamic_cast<ui::TPenaltyOrderEditForm*>(editor.get()), nullptr);
    std::unique_ptr<report::TRepAncestorForm> report(config.CreateOpsReport(&owner));
    EXPECT_EQ(dynamic_cast<report::TPenaltyOpsReportForm*>(report.get()), nullptr);
    std::unique_ptr<report::TRepAncestorForm> general(config.CreateGenReport(&owner));
    EXPECT_NE(dynamic_cast<report::TGenRepForm*>(general.get()), nullptr);
    EXPECT_EQ(dynamic_cast<report::TPenaltyGenRepForm*>(general.get()), nullptr);

    config.SelectVersion(true);
    // The new frame is created before reset deletes the old one, so for a moment the owner holds
    // both.
    frame.reset(config.CreateInfoFrame(&owner));
    EXPECT_NE(dynamic_cast<ui::TPenaltyContractInfoFrame*>(frame.get()), nullptr);
    op.reset(config.CreateOpEditor(&owner));
    EXPECT_NE(dynamic_cast<ui::TAddPenaltyOpForm*>(op.get()), nullptr);
    editor.reset(config.CreateContractEditor(&owner));
    EXPECT_NE(dynamic_cast<ui::TPenaltyOrderEditForm*>(editor.get()), nullptr);
    report.reset(config.CreateOpsReport(&owner));
    EXPECT_NE(dynamic_cast<report::TPenaltyOpsReportForm*>(report.get()), nullptr);
    general.reset(config.CreateGenReport(&owner));
    EXPECT_NE(dynamic_cast<report::TPenaltyGenRepForm*>(general.get()), nullptr);
    // The edit context must point to the list made by the last switch, not to the one it replaced.
    EXPECT_EQ(config.EditContext().Contracts(), config.Contracts());
}

} // namespace
} // namespace zalogar::test
