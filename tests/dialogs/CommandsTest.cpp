/*
 * Runs the editing commands against a real test database and checks what they leave behind: rows
 * written, messages raised and the grid's current row. A test stores its contracts and operations
 * first, then calls Bind to open the lists, because rows inserted directly into the database do
 * not appear in a list that is already open. A command shows its dialog through ShowModal, which
 * counts it in shown_ and hands it to answer_, where the test fills the form and presses its
 * button. Confirmations take their replies from answers_, and an empty queue means "no".
 */
#include "CommandsFixture.h"

#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include "ui/DateEdit.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/OrderEditForm.h"
#include "ui/dialogs/SaleForm.h"
#include "ui/dialogs/ToSaleForm.h"
#include "ui/widgets/NumberEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>

namespace zalogar::test {
namespace {

// The refusal for an agent has to come before the dialog and before any refresh of the debts, so
// both counters stay at zero on the first call.
TEST_F(CommandsTest, AgentGetsTheWarningForAClosedContractMasterGetsTheDialog)
{
    const int id = AddContract(QStringLiteral("K-7"), QDate(2024, 1, 10), 100000, 500);
    const int op = AddOp(id, QDate(2024, 2, 1), 0, 1000);
    config_->Contracts()->CloseContract(id, QDate(2024, 2, 1));
    Bind(config_->Contracts());
    Select(id);

    // The commands were built in SetUp, but the context reads login_ and master_ through lambdas,
    // so the change of user takes effect without building them again.
    LogInAsAgent();
    commands_->EditOperation();
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0], QStringLiteral("Редактирование закрытых договоров запрещено\nдля пользователей группы "
                                           "\"Админ\""));
    EXPECT_EQ(shown_, 0);
    EXPECT_EQ(debtRefreshes_, 0);

    // login_ still holds the agent's login here; the master_ flag alone turns the refusal into a
    // dialog.
    master_ = true;
    int shownOp = 0;
    // The cast is to a reference, so a dialog of another type throws std::bad_cast and fails the
    // test. The handler leaves the dialog unaccepted, and one debt refresh is still expected after
    // it.
    answer_ = [&](QDialog& d) { shownOp = dynamic_cast<ui::TAddOpForm&>(d).OpId(); };
    commands_->EditOperation();
    EXPECT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(shown_, 1);
    EXPECT_EQ(shownOp, op);
    EXPECT_EQ(debtRefreshes_, 1);
}

TEST_F(CommandsTest, AgentMayEditOperationsOfAnOpenContract)
{
    LogInAsAgent();
    const int id = AddContract(QStringLiteral("K-7"), QDate(2024, 1, 10), 100000, 500);
    AddOp(id, QDate(2024, 2, 1), 0, 1000);
    Bind(config_->Contracts());
    // No Select is needed, since the only contract is the current row once the list is open. With
    // answer_ empty the dialog counts as shown and returns at once.
    commands_->EditOperation();
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(shown_, 1);
}

TEST_F(CommandsTest, EditingAnOperationKeepsTheOperationsRow)
{
    const int id = AddContract(QStringLiteral("K-7"), QDate(2024, 1, 10), 100000, 500);
    AddOp(id, QDate(2024, 1, 20), 0, 100);
    const int second = AddOp(id, QDate(2024, 1, 25), 0, 200);
    AddOp(id, QDate(2024, 1, 30), 0, 300);
    Bind(config_->Contracts());
    // Record numbers start at 1, so 2 is the operation of 25 January. The middle row is used
    // because a reload that jumped to the first or the last row would then be noticed.
    Ops()->SetRecNo(2);
    int shownOp = 0;
    answer_ = [&](QDialog& d) {
        auto& f = dynamic_cast<ui::TAddOpForm&>(d);
        shownOp = f.OpId();
        // The amount is in hundredths, so 250 is 2.50. The operation held interest only (sum 0,
        // interest 200), and the new amount must land in OP_PERC_SUM again.
        f.SumEdit->SetValue(250);
        f.AddBtnClick();
    };
    commands_->EditOperation();
    EXPECT_EQ(shownOp, second);
    EXPECT_EQ(Ops()->RecNo(), 2);
    EXPECT_EQ(Ops()->Value(QStringLiteral("OP_ID")).toInt(), second);
    EXPECT_EQ(Scalar(QStringLiteral("select OP_PERC_SUM from OPERATIONS where OP_ID = ?"), {second}).toInt(), 250);
}

TEST_F(CommandsTest, CancelledConfirmationsChangeAndRefreshNothing)
{
    const int id = AddContract(QStringLiteral("K-7"), QDate(2024, 1, 10), 100000, 500);
    AddContract(QStringLiteral("K-8"), QDate(2024, 1, 10), 100000, 500);
    AddOp(id, QDate(2024, 1, 20), 0, 100);
    db_->Exec(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM) values (?, ?, 5000)"),
              {id, agents_->IdByLogin(kMaster)});
    Bind(config_->Contracts());
    Select(id);
    const int row = master_list_->DataSet()->RecNo();

    // answers_ is empty, so Answer replies "no" to all three commands, and each must have asked
    // exactly one question.
    commands_->DeleteContract();
    commands_->DeleteToSale();
    commands_->DeleteOperation();
    ASSERT_EQ(questions_.size(), 3u);
    EXPECT_EQ(questions_[0], QStringLiteral("Удалить договор №K-7?"));
    EXPECT_EQ(questions_[1], QStringLiteral("Договор №K-7 будет снят с реализации"));
    EXPECT_EQ(questions_[2], QStringLiteral("Удалить операцию?"));
    EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 2);
    EXPECT_EQ(Count(QStringLiteral("TOSALE")), 1);
    EXPECT_EQ(Count(QStringLiteral("OPERATIONS")), 1);
    EXPECT_EQ(debtRefreshes_, 0);
    EXPECT_TRUE(master_list_->DataSet()->Active());
    EXPECT_EQ(master_list_->DataSet()->RecNo(), row);

    // One reply is used up by each of the three deletions that follow. The operation and the
    // listing go before the contract they belong to.
    answers_ = {true, true, true};
    commands_->DeleteOperation();
    EXPECT_EQ(Count(QStringLiteral("OPERATIONS")), 0);
    EXPECT_EQ(debtRefreshes_, 1);
    // Selecting again makes K-7 the target whatever row the previous command left current;
    // otherwise K-8 could be the one deleted.
    Select(id);
    commands_->DeleteToSale();
    EXPECT_EQ(Count(QStringLiteral("TOSALE")), 0);
    Select(id);
    commands_->DeleteContract();
    EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 1);
    EXPECT_TRUE(master_list_->DataSet()->Active());
    EXPECT_EQ(master_list_->DataSet()->RecordCount(), 1);
}

TEST_F(CommandsTest, ASaleKeepsTheContractsRow)
{
    for (int i = 1; i <= 3; ++i)
        AddContract(QStringLiteral("K-%1").arg(i), QDate(2024, 1, 10), 100000, 500);
    Bind(config_->Contracts());
    // The second of three contracts is used so that a reload falling back to either end of the
    // list would show up as a changed row number.
    master_list_->DataSet()->SetRecNo(2);
    const int id = commands_->SelectedContractId();
    answer_ = [&](QDialog& d) {
        auto& f = dynamic_cast<ui::TSaleForm&>(d);
        EXPECT_EQ(f.ContractId(), id);
        f.SumEdit->SetValue(120000);
        // The reply is queued just before the button is pressed, because saving a sale asks for a
        // confirmation and an empty queue would refuse it.
        answers_ = {true};
        f.AddBtnClick();
    };
    commands_->Sale();
    EXPECT_EQ(master_list_->DataSet()->RecNo(), 2);
    EXPECT_EQ(commands_->SelectedContractId(), id);
    // State 2 marks a sold contract; a contract closed by repayment has state 1.
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ?"), {id}).toInt(), 2);
    EXPECT_EQ(config_->Sales()->DataSet()->RecordCount(), 1);
}

TEST_F(CommandsTest, InDebtorModeTheCommandsActOnTheDebtorRow)
{
    // Both contracts are stored, but only the one opened 90 days ago may appear among the debtors;
    // the one opened yesterday is not overdue. The dialog must therefore receive the id of K-2.
    AddContract(QStringLiteral("K-1"), kToday.addDays(-1), 100000, 500);
    const int overdue = AddContract(QStringLiteral("K-2"), kToday.addDays(-90), 100000, 500);
    Bind(config_->Debitors());
    ASSERT_EQ(master_list_->DataSet()->RecordCount(), 1);
    int shownContract = 0;
    answer_ = [&](QDialog& d) { shownContract = dynamic_cast<ui::TAddOpForm&>(d).ContractId(); };
    commands_->NewOperation();
    EXPECT_EQ(shownContract, overdue);
}

// Without a contract in the grid (an empty list) or without an operation under it, the operation
// delete has nothing to act on: it asks nothing, writes nothing and says nothing, in both variants
// and in debtor mode. (It once asked and then said the contract had been deleted meanwhile, a
// failure told as if the row had gone.) The other commands on the current row work on id 0 and
// report the missing row in their own words; none of them writes anything.
TEST_F(CommandsTest, WithoutARowTheCommandsOnItWriteNothing)
{
    using TRun = void (ui::TContractCommands::*)();
    // Each entry pairs a name for the failure trace with a member function pointer, so one loop
    // can run all the commands on the same object.
    const std::vector<std::pair<const char*, TRun>> reporting = {
        {"EditContract", &ui::TContractCommands::EditContract},
        {"DeleteContract", &ui::TContractCommands::DeleteContract},
        {"NewOperation", &ui::TContractCommands::NewOperation},
        {"EditOperation", &ui::TContractCommands::EditOperation},
        {"ToSale", &ui::TContractCommands::ToSale},
        {"EditToSale", &ui::TContractCommands::EditToSale},
        {"DeleteToSale", &ui::TContractCommands::DeleteToSale},
        {"Sale", &ui::TContractCommands::Sale},
        {"EditSale", &ui::TContractCommands::EditSale},
    };
    const std::vector<std::pair<const char*, TRun>> silent = {
        {"DeleteOperation", &ui::TContractCommands::DeleteOperation},
    };
    // Adds up the row counts of all user tables, so an insert or a delete changes the total
    // whichever table it touches. The names come from the database itself, so a table added to the
    // schema later is counted without changing the test.
    auto rows = [&] {
        QStringList tables;
        QSqlQuery q = db_->Exec(TFirebirdDialect::UserTablesSql());
        while (q.next())
            tables << q.value(0).toString();
        qint64 n = 0;
        for (const QString& t : tables)
            n += Scalar(QStringLiteral("select count(*) from \"%1\"").arg(t)).toLongLong();
        return n;
    };
    auto expectNoWrite = [&](const std::vector<std::pair<const char*, TRun>>& commands, const char* where, bool quiet) {
        // Counted once for the whole batch: since no command may write, the total must still be
        // the same after every one of them.
        const qint64 before = rows();
        for (const auto& [name, run] : commands) {
            SCOPED_TRACE(std::string(where) + ": " + name);
            // Questions are answered "no" and a dialog shown anyway is cancelled: nothing the user
            // agreed to may be written, and the row does not exist.
            answers_ = {false, false, false};
            answer_ = [](QDialog& d) { d.reject(); };
            bool raised = false;
            // A command in the reporting group may raise its refusal as an exception. It is caught
            // here so that the loop goes on, and it counts as a failure only in the quiet group.
            try {
                (commands_.get()->*run)();
            } catch (const Exception&) {
                raised = true;
            }
            if (quiet) {
                EXPECT_FALSE(raised);
                EXPECT_EQ(shown_, 0);
                // Google Test evaluates the streamed text only when the check fails, so front() is
                // not called on an empty list.
                EXPECT_TRUE(questions_.empty()) << questions_.front().toStdString();
                EXPECT_TRUE(warnings_.empty()) << warnings_.front().toStdString();
                EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
            }
            // The stem "удал" belongs to the words for "deleted". A warning about a row that was
            // not there to begin with must not claim that it was deleted.
            for (const QString& w : warnings_)
                EXPECT_FALSE(w.contains(QStringLiteral("удал"))) << w.toStdString();
            EXPECT_EQ(rows(), before);
            // The records are emptied after each command, or a message from one would be held
            // against the next.
            shown_ = 0;
            questions_.clear();
            warnings_.clear();
            errors_.clear();
        }
    };
    // The second pass runs on the same database, where the first has already stored K-1. The
    // empty-list checks therefore also require that the second variant does not list the first
    // one's contracts.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second variant" : "first variant");
        if (second)
            UseSecondVariant();
        Bind(config_->Contracts());
        ASSERT_EQ(master_list_->DataSet()->RecordCount(), 0);
        expectNoWrite(silent, "empty list", true);
        expectNoWrite(reporting, "empty list", false);
        Bind(config_->Debitors());
        ASSERT_EQ(master_list_->DataSet()->RecordCount(), 0);
        expectNoWrite(silent, "no debtors", true);
        expectNoWrite(reporting, "no debtors", false);

        AddContract(second ? QStringLiteral("P-1") : QStringLiteral("K-1"), QDate(2024, 1, 10), 100000, 500);
        Bind(config_->Contracts());
        ASSERT_EQ(master_list_->DataSet()->RecordCount(), 1);
        ASSERT_EQ(Ops()->RecordCount(), 0);
        // Only the quiet group runs here, because there is now a contract for the others to act
        // on.
        expectNoWrite(silent, "no operation", true);
    }
}

// A day of an agent through the commands only.
TEST_F(CommandsTest, EndToEnd)
{
    const QDate opened(2024, 1, 10);
    // The contract is to be opened on 10 January, so the clock is moved back from the fixture's
    // date first; later steps move it forward before they ask for a debt.
    TClock::SetToday(opened);
    Bind(config_->Contracts());

    // A new contract of 1000.00 at 3 % a month.
    answer_ = [&](QDialog& d) {
        auto& f = dynamic_cast<ui::TOrderEditForm&>(d);
        f.NumEdit->setText(QStringLiteral("E-1"));
        // The chooser reads pickField_ and pickValue_ at the moment the button is clicked, so they
        // are set before each click.
        pickField_ = QStringLiteral("CLIENT_NAME");
        pickValue_ = kClient;
        f.ClientEditButtonClick();
        TypeText(f.SubjPriceEdit, QStringLiteral("3000"));
        TypeText(f.DepositSumEdit, QStringLiteral("1000"));
        TypeText(f.PercEdit, QStringLiteral("3"));
        TypeText(f.DollarPriceEdit, QStringLiteral("90"));
        TypeText(f.SubjEdit, QStringLiteral("Часы"));
        pickField_ = QStringLiteral("PLACE_NAME");
        pickValue_ = kPlace;
        f.PlaceEditButtonClick();
        f.SaveBtnClick();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    };
    commands_->NewContract();
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    ASSERT_EQ(master_list_->DataSet()->RecordCount(), 1);
    const int id = commands_->SelectedContractId();

    // Interest paid a month later.
    const QDate paid = opened.addDays(30);
    TClock::SetToday(paid);
    const TwoSums owed = config_->Contracts()->GetDebt(paid, id);
    ASSERT_GT(owed.Perc(), 0);
    auto pay = [&](int kind, Money amount, bool expectClose) {
        // The amounts are captured by value because answer_ outlives this call of pay, while the
        // parameters do not.
        answer_ = [&, kind, amount, expectClose](QDialog& d) {
            auto& f = dynamic_cast<ui::TAddOpForm&>(d);
            f.OpTypeCombo->setCurrentIndex(kind);
            TypeText(f.SumEdit, ui::TNumberEdit::Plain(amount));
            answers_ = {true};
            // Emptying the list makes the count below cover this payment alone: one question when
            // it closes the contract, none otherwise.
            questions_.clear();
            f.AddBtnClick();
            EXPECT_EQ(questions_.size(), expectClose ? 1u : 0u);
            EXPECT_EQ(f.result(), QDialog::Accepted);
        };
        commands_->NewOperation();
    };
    pay(ui::TAddOpForm::Repayment, owed.Perc(), false);
    EXPECT_EQ(config_->Contracts()->GetDebt(paid, id), TwoSums(100000, 0));

    // The loan increased by 500.00 ten days later.
    const QDate increased = paid.addDays(10);
    TClock::SetToday(increased);
    pay(ui::TAddOpForm::Increase, 50000, false);
    EXPECT_EQ(config_->Contracts()->GetDebt(increased, id).Base(), 150000);

    // Everything repaid twenty days later closes the contract.
    const QDate repaid = increased.addDays(20);
    TClock::SetToday(repaid);
    const TwoSums final = config_->Contracts()->GetDebt(repaid, id);
    // Paying base and interest together leaves nothing owed, which is what brings up the question
    // about closing.
    pay(ui::TAddOpForm::Repayment, final.Base() + final.Perc(), true);
    EXPECT_EQ(config_->Contracts()->GetDebt(repaid, id), TwoSums(0, 0));
    EXPECT_EQ(Count(QStringLiteral("OPERATIONS")), 3);
    QSqlQuery ops = db_->Exec(QStringLiteral("select OP_SUM, OP_PERC_SUM, OP_DATE from OPERATIONS order by OP_ID"));
    // OP_SUM is the change to the loan seen as a repayment: positive reduces it, negative adds to
    // it. The increase is stored as -50000, which takes the base from 100000 to 150000.
    const std::vector<std::tuple<long long, long long, QDate>> expected = {
        {0, owed.Perc(), paid}, {-50000, 0, increased}, {final.Base(), final.Perc(), repaid}};
    for (const auto& [sum, perc, date] : expected) {
        ASSERT_TRUE(ops.next());
        EXPECT_EQ(ops.value(0).toLongLong(), sum);
        EXPECT_EQ(ops.value(1).toLongLong(), perc);
        EXPECT_EQ(ops.value(2).toDate(), date);
    }
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ?"), {id}).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS where CONTRACT_ID = ?"), {id}).toDate(),
              repaid);

    // Another contract is listed for sale and sold.
    const int other = AddContract(QStringLiteral("E-2"), opened, 80000, 500);
    // E-2 was stored past the open list, so the list is reopened before Select can find it.
    master_list_->Close();
    master_list_->Open();
    Select(other);
    answer_ = [&](QDialog& d) {
        auto& f = dynamic_cast<ui::TToSaleForm&>(d);
        TypeText(f.SumEdit, QStringLiteral("1200"));
        f.AddBtnClick();
    };
    commands_->ToSale();
    EXPECT_EQ(Scalar(QStringLiteral("select TOSALE_SUM from TOSALE where CONTRACT_ID = ?"), {other}).toLongLong(),
              120000);
    EXPECT_EQ(commands_->SelectedContractId(), other);
    // Worked out before the sale, while the contract is still open. The form's percentages are
    // left untouched, so 5 and 2 must agree with what it saves or the profit below would not
    // match.
    const TwoSums atSale = config_->Contracts()->CalcSaleInterest(repaid, other, 5, 2);
    answer_ = [&](QDialog& d) {
        auto& f = dynamic_cast<ui::TSaleForm&>(d);
        TypeText(f.SumEdit, QStringLiteral("1150"));
        answers_ = {true};
        f.AddBtnClick();
    };
    commands_->Sale();
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ?"), {other}).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select SALE_SUM from SALES where CONTRACT_ID = ?"), {other}).toLongLong(), 115000);
    // Income is the price less the base, and profit also takes off the interest. With a base of
    // 80000, a sale at 115000 gives an income of 35000.
    EXPECT_EQ(config_->Sales()->GetIncome(other), 115000 - atSale.Base());
    EXPECT_EQ(config_->Sales()->GetProfit(other), 115000 - atSale.Base() - atSale.Perc());
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(shownErrors_.empty()) << shownErrors_.front().toStdString();
}

} // namespace
} // namespace zalogar::test
