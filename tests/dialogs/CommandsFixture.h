#pragma once
// The main window's editing commands on the variant's lists, with the grids' lists bound as the
// main window binds them; the dialogs they show are answered by the test.

#include "DialogFixture.h"

#include "ui/ContractCommands.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/OrderEditForm.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace zalogar::test {

class CommandsTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The main window's wiring: the variant's dialogs, given the holder's context.
        ui::TCommandContext c = ui::VersionCommandContext(
            config_->EditContext(), [this] { return config_.get(); },
            [this]() -> TDataSetWrapper* { return master_list_; }, [this] { ++debtRefreshes_; });
        c.ShowModal = [this](QDialog& d) {
            ++shown_;
            if (answer_)
                answer_(d);
            return d.result();
        };
        commands_ = std::make_unique<ui::TContractCommands>(nullptr, c);
    }

    void TearDown() override
    {
        commands_.reset();
        DialogTest::TearDown();
    }

    // The grids' lists as the main window binds them.
    void Bind(TContracts* list)
    {
        master_list_ = list;
        config_->Operations()->SetMasterList(list);
        config_->Sales()->DataSet()->SetMaster(list->DataSet());
        list->Open();
        config_->Operations()->Open();
        config_->Sales()->Open();
    }

    // Moves the contracts grid to the contract with that id.
    void Select(int id) { ASSERT_TRUE(master_list_->DataSet()->Locate(QStringLiteral("CONTRACT_ID"), id)); }

    int AddOp(int contractId, const QDate& date, Money sum, Money perc)
    {
        db_->Exec(QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, OP_PERC_SUM, "
                                 "OP_INFO, OP_DATE) values (0, ?, ?, ?, ?, ?, '', ?)"),
                  {agents_->IdByLogin(kMaster), contractId, clients_->IdByName(kClient), qlonglong(sum),
                   qlonglong(perc), date});
        return Scalar(QStringLiteral("select max(OP_ID) from OPERATIONS")).toInt();
    }

    TDataSet* Ops() { return config_->Operations()->DataSet(); }

    std::unique_ptr<ui::TContractCommands> commands_;
    TContracts* master_list_ = nullptr;
    int debtRefreshes_ = 0;
    int shown_ = 0;
    std::function<void(QDialog&)> answer_;
};

} // namespace zalogar::test
