// Deleting an operation and the listing commands on a server while another workstation books a
// payment or sells the same contract: they take the contract's row as the payment and the sale
// do, and are refused in the same words when the contract changed in between.

#include "CommandsFixture.h"

#include "data/Errors.h"
#include "ui/dialogs/ToSaleForm.h"
#include "ui/widgets/NumberEdit.h"

#include <chrono>
#include <future>
#include <thread>

namespace zalogar::test {
namespace {

class ConcurrentCommandsTest : public CommandsTest
{
protected:
    bool OnServer() const override { return true; }

    // Another workstation's connection.
    std::unique_ptr<TDatabase> Other() const { return t_->Connect(QStringLiteral("SYSDBA"), SysdbaPassword()); }

    int State(int id)
    {
        return Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ?"), {id}).toInt();
    }

    // A payment of the whole debt that closes the contract, written as the operation editor
    // writes it; `held` runs while the contract's row is taken, before the commit.
    static void RepayAll(TDatabase& db, int id, const std::function<void()>& held = {})
    {
        TContracts list(&db);
        TOperations ops(&db);
        TContractStamp seen;
        const TwoSums debt = list.ReadDebt(kToday, id, seen);
        TOperationInfo op(&db);
        auto set = [&op](const char* c, const QVariant& v) { op.TDBRecord::SetValue(QLatin1String(c), v); };
        set("DEPOSIT_ID", id);
        set("OP_DATE", kToday);
        // Read on its own connection: this may run in a thread of its own.
        set("CLIENT_ID", db.Scalar(QStringLiteral("select min(CLIENT_ID) from CLIENTS")));
        set("AGENT_ID", db.Scalar(QStringLiteral("select min(AGENT_ID) from AGENTS")));
        set("OP_SUM", qlonglong(debt.Base()));
        set("OP_PERC_SUM", qlonglong(debt.Perc()));
        set("OP_INFO", QStringLiteral("другое место"));
        list.WriteChecked(id, seen, [&] {
            ops.Add(&op);
            if (held)
                held();
            list.CloseContract(id, kToday);
        });
    }

    // A sale, written as the sale dialog writes it.
    static void Sell(TDatabase& db, int id)
    {
        TContracts list(&db);
        const TContractStamp seen = list.Stamp(id);
        list.WriteChecked(id, seen, [&] {
            db.Exec(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_PERC1, SALE_PERC2) "
                                   "values (?, ?, 120000, 5, 2)"),
                    {db.Scalar(QStringLiteral("select min(AGENT_ID) from AGENTS")), id});
            list.SellContract(id, kToday);
        });
    }

    // The refusal a command raised, or "" when it raised none.
    template <class F>
    static QString Refusal(F&& command)
    {
        try {
            command();
        } catch (const EConflict& e) {
            return e.Message();
        }
        return {};
    }

    static bool Says(const QString& text, const QString& what)
    {
        return text.startsWith(QStringLiteral("Пока было открыто это окно, ") + what +
                               QStringLiteral(": ничего не сохранено"));
    }
};

TEST_F(ConcurrentCommandsTest, DeletingAnOperationWaitsForAPaymentThatHoldsTheContractAndIsRefused)
{
    const int id = AddContract(QStringLiteral("K-1"), QDate(2024, 1, 10), 100000, 500);
    const int op = AddOp(id, QDate(2024, 2, 1), 0, 1000);
    Bind(config_->Contracts());
    Select(id);
    ASSERT_EQ(commands_->SelectedOpId(), op);

    // The other workstation takes the contract and writes its payment; it commits a moment
    // after the question was answered, while the delete waits for the contract's row.
    std::promise<void> taken;
    std::promise<void> asked;
    std::future<void> written = std::async(std::launch::async, [&] {
        std::unique_ptr<TDatabase> other = Other();
        RepayAll(*other, id, [&] {
            taken.set_value();
            asked.get_future().wait_for(std::chrono::seconds(10)); // bounded, should the question never come
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
    });
    taken.get_future().wait();

    whileAsked_ = [&](const QString&) { asked.set_value(); };
    answers_ = {true};
    const QString refusal = Refusal([&] { commands_->DeleteOperation(); });
    whileAsked_ = nullptr;
    written.get();
    EXPECT_TRUE(Says(refusal, QStringLiteral("договор закрыт"))) << refusal.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from OPERATIONS where OP_ID = ?"), {op}).toInt(), 1);
    EXPECT_EQ(Count(QStringLiteral("OPERATIONS")), 2);
    EXPECT_EQ(State(id), 1);
    // The lists show the contract as it is now.
    EXPECT_EQ(Ops()->RecordCount(), 2);

    // Asked again on the contract as it is, the delete goes through.
    answers_ = {true};
    EXPECT_EQ(Refusal([&] { commands_->DeleteOperation(); }), QString());
    EXPECT_EQ(Count(QStringLiteral("OPERATIONS")), 1);
}

TEST_F(ConcurrentCommandsTest, ListingAContractSoldMeanwhileIsRefusedAndNothingIsListed)
{
    const int id = AddContract(QStringLiteral("K-2"), QDate(2024, 1, 10), 100000, 500);
    ui::TToSaleForm f(nullptr, ctx_);
    f.NewListing(id);
    f.SumEdit->SetValue(90000);

    std::unique_ptr<TDatabase> other = Other();
    Sell(*other, id);

    f.AddBtnClick();
    EXPECT_NE(f.result(), QDialog::Accepted);
    ASSERT_EQ(shownErrors_.size(), 1u);
    EXPECT_TRUE(Says(shownErrors_[0], QStringLiteral("договор продан"))) << shownErrors_[0].toStdString();
    EXPECT_EQ(Count(QStringLiteral("TOSALE")), 0);
}

TEST_F(ConcurrentCommandsTest, ChangingOrRemovingAListingOfAContractRepaidOrSoldMeanwhileIsRefused)
{
    const int id = AddContract(QStringLiteral("K-3"), QDate(2024, 1, 10), 100000, 500);
    db_->Exec(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM) values (?, ?, 5000)"),
              {id, agents_->IdByLogin(kMaster)});
    Bind(config_->Contracts());
    Select(id);

    // The dialog on the listing; the contract is repaid and closed before it saves.
    answer_ = [&](QDialog& d) {
        auto& f = dynamic_cast<ui::TToSaleForm&>(d);
        f.SumEdit->SetValue(7000);
        std::unique_ptr<TDatabase> other = Other();
        RepayAll(*other, id);
        f.AddBtnClick();
    };
    commands_->EditToSale();
    ASSERT_EQ(shownErrors_.size(), 1u);
    EXPECT_TRUE(Says(shownErrors_[0], QStringLiteral("договор закрыт"))) << shownErrors_[0].toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select TOSALE_SUM from TOSALE where CONTRACT_ID = ?"), {id}).toInt(), 5000);

    // Removing it while the question is on the screen and the contract is sold meanwhile.
    Select(id);
    whileAsked_ = [&](const QString&) {
        std::unique_ptr<TDatabase> other = Other();
        Sell(*other, id);
    };
    answers_ = {true};
    const QString refusal = Refusal([&] { commands_->DeleteToSale(); });
    EXPECT_TRUE(Says(refusal, QStringLiteral("договор продан"))) << refusal.toStdString();
    EXPECT_EQ(Count(QStringLiteral("TOSALE")), 1);
    EXPECT_EQ(State(id), 2);
}

} // namespace
} // namespace zalogar::test
