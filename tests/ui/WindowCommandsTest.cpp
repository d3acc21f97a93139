// The main window's editing and report commands reaching their dialogs, on a small local
// database: one open contract with three operations and one closed contract with one.

#include "UiFixture.h"

#include "data/Books.h"
#include "data/DataSet.h"
#include "data/Errors.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/Debitors.h"
#include "domain/MoneyText.h"
#include "reports/GeneralRepUnit.h"
#include "reports/OpsReportUnit.h"
#include "reports/PenaltyOpsReportUnit.h"
#include "reports/ReportErrors.h"
#include "reports/ReportsUnit.h"
#include "reports/ToSaleReportUnit.h"
#include "ui/Version.h"
#include "ui/ContractCommands.h"
#include "ui/BookForm.h"
#include "ui/ContractInfoFrame.h"
#include "ui/DBGrid.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/DialogBoxes.h"
#include "ui/dialogs/OrderEditForm.h"
#include "ui/dialogs/SaleForm.h"
#include "ui/dialogs/ToSaleForm.h"
#include "ui/widgets/NumberEdit.h"

#include "demo/DemoSeed.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace zalogar;
using namespace zalogar::test;

namespace {

// The fixture hands this date to TFixedToday and dates its own rows by offsets from it, so
// expected debts do not depend on the day the tests run.
const QDate Today(2024, 6, 14);
const QString Password = QStringLiteral("secret");
// The ids are written explicitly so that tests can name the rows. The deletion test repeats 1001
// and 1002 inside SQL text, so a change here has to be made there too.
const int OpenId = 1001;
const int ClosedId = 1002;
const int PenaltyId = 2001;

// Each test gets its own database, program and, once it calls Window, a logged-in main window.
// Questions from the window are answered from answers_, its texts are collected in boxTexts_, and
// its dialogs pass through onShow_, where a test inspects or fills them while the command that
// opened them is still running. A test that needs the second variant calls UseVariant before
// Window, because the window is started from program_.
class WindowCommandsTest : public ::testing::Test
{
protected:
    // Fills the tables before building the program. The window is left to the tests, which can
    // then add rows or choose a variant and a login first.
    void SetUp() override
    {
        App();
        today_ = std::make_unique<TFixedToday>(Today);
        db_ = TTestDatabase::Embedded(QStringLiteral("wincmd"));
        // The second argument separates the two logins: the 0 login is refused the editor for
        // operations of a closed contract, the 1 login gets it.
        agent_ = db_->AddAgent(QStringLiteral("agent"), 0, Password);
        master_ = db_->AddAgent(QStringLiteral("master"), 1, Password);
        TDatabase& d = db_->Db();
        d.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (0, ?, ?)"),
               {QStringLiteral("Иванов Иван"), QStringLiteral("ул. Ленина, 1")});
        d.Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values (?)"), {QStringLiteral("Сейф")});
        // The client, agent and place ids are read back instead of assumed, since only the
        // contracts are given fixed ids here.
        const int client = d.Scalar(QStringLiteral("select min(CLIENT_ID) from CLIENTS")).toInt();
        const int agent = d.Scalar(QStringLiteral("select min(AGENT_ID) from AGENTS")).toInt();
        const int place = d.Scalar(QStringLiteral("select min(PLACE_ID) from PLACES")).toInt();
        // A contract is two rows sharing one id, one in CONTRACTS and one in DEPOSITS. The tests
        // below meet state 0 for open, 1 for closed and 2 for sold. Sums are in hundredths: 100000
        // is 1 000,00 lent against a subject priced at 2 000,00.
        auto contract = [&](int id, const QString& num, int state, const QDate& date) {
            d.Exec(QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                                  "CONTRACT_STATE, CONTRACT_NUM) values (?, ?, ?, ?, ?, ?)"),
                   {id, client, agent, date, state, num});
            d.Exec(QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, "
                                  "SUBJECT_PRICE, DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE) values (?, 100000, 1000, "
                                  "100, 200000, 'Кольцо', 0, ?)"),
                   {id, place});
        };
        // DEPOSIT_ID takes the contract's id, as the deposit row has no other key here. OP_ID is
        // passed as 0, so tests that need an operation's real id read it from the window.
        auto op = [&](int contractId, const QDate& date, int sum, int perc) {
            d.Exec(QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                  "OP_PERC_SUM, OP_DATE) values (0, ?, ?, ?, ?, ?, ?)"),
                   {agent, contractId, client, sum, perc, date});
        };
        contract(OpenId, QStringLiteral("А-100"), 0, Today.addDays(-90));
        // The three OP_SUM values are 0, 20000 and 10000, together 30000 of the 100000 lent, so
        // the contract still has a debt.
        op(OpenId, Today.addDays(-60), 0, 10000);
        op(OpenId, Today.addDays(-30), 20000, 10000);
        op(OpenId, Today.addDays(-10), 10000, 5000);
        contract(ClosedId, QStringLiteral("Б-200"), 1, Today.addDays(-200));
        // One operation with OP_SUM 100000 matches the whole deposit, in keeping with state 1.
        op(ClosedId, Today.addDays(-100), 100000, 30000);
        // The second variant's contract.
        d.Exec(QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                              "CONTRACT_STATE, CONTRACT_NUM) values (?, ?, ?, ?, 0, 'П-300')"),
               {PenaltyId, client, agent, Today.addDays(-40)});
        d.Exec(QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, "
                              "SUBJECT_PRICE, DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE, PENALTY_PERC) values (?, 50000, "
                              "600, 100, 90000, 'Часы', 0, ?, 50)"),
               {PenaltyId, place});
        UseVariant(1);
    }

    // The program's settings name the variant: 1 the first, 2 the second.
    void UseVariant(int active) { program_ = std::make_unique<TProgram>(*db_, active); }

    // Takes things down in reverse order of use: the window before the program that started it,
    // the program before the database it was given, the fixed date last.
    void TearDown() override
    {
        // A test may have opened no window, or may have reset it already.
        if (w_)
            w_->close();
        w_.reset();
        program_.reset();
        db_.reset();
        today_.reset();
    }

    // The window logged in, its message boxes answered from answers_ and its modal windows
    // handed to onShow_ (then closed as cancelled).
    ui::TViewContractsForm& Window(const QString& login)
    {
        // The new window is started before the assignment destroys an earlier one, so a test that
        // logs in twice closes and resets the first window itself.
        w_ = program_->StartShown(login, Password);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(w_->LoginAccepted());
        // The prefixes error, warning and ask let a test tell the kind of box from the collected
        // text alone.
        ui::TMessageBoxes boxes;
        boxes.Error = [this](QWidget*, const QString& t) { boxTexts_ << QStringLiteral("error: ") + t; };
        boxes.Warning = [this](QWidget*, const QString& t) { boxTexts_ << QStringLiteral("warning: ") + t; };
        boxes.YesNo = [this](QWidget*, const QString& t) { return Answer(t); };
        boxes.OkCancel = [this](QWidget*, const QString& t) { return Answer(t); };
        w_->SetMessageBoxes(boxes);
        // The hook replaces the modal loop, so trigger() returns without anybody closing the
        // dialog. Rejected is returned even when onShow_ pressed the save button; what was stored
        // shows in the database, not in this result. The pointers in shown_ serve for counting and
        // are not to be followed after the command ends.
        w_->SetShowModal([this](QDialog& d) {
            shown_ << &d;
            if (onShow_)
                onShow_(d);
            return int(QDialog::Rejected);
        });
        // Key clicks reach the window's shortcuts only while it is the active window, so the tests
        // with F3, F4, F8 or Ctrl keys depend on this wait.
        w_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w_.get()));
        return *w_;
    }

    // Each question takes one answer from the front of the queue. With the queue empty the answer
    // is false, so a test that prepares nothing declines whatever it is asked.
    bool Answer(const QString& question)
    {
        boxTexts_ << QStringLiteral("ask: ") + question;
        if (answers_.empty())
            return false;
        const bool a = answers_.front();
        answers_.pop_front();
        return a;
    }

    // How often each of the three grids' datasets was (re)opened or reset while counting.
    struct TRefreshCount
    {
        int contracts = 0, ops = 0, sales = 0;
        int Total() const { return contracts + ops + sales; }
    };
    // Counts into refreshed_, which outlives the window (closing it closes the lists).
    void CountRefreshes()
    {
        // The slots keep pointers into the member, not into a local copy, because signals still
        // arrive when TearDown closes the window.
        TRefreshCount& c = refreshed_;
        // The datasets are taken at the moment of the call. Debtor mode puts another dataset
        // behind ContractsDS(), so a test has to pick its list before it starts counting.
        for (auto [ds, n] : {std::pair{w_->ContractsDS(), &c.contracts}, std::pair{w_->OpsGrid->DataSet(), &c.ops},
                             std::pair{w_->SalesGrid->DataSet(), &c.sales}}) {
            // Closing and reopening a dataset adds two to its counter, so tests compare with zero
            // and do not expect an exact number of refreshes.
            QObject::connect(ds, &TDataSet::Opened, [n] { ++*n; });
            QObject::connect(ds, &TDataSet::Closed, [n] { ++*n; });
        }
    }

    // Button 0 lifts the state filter. Without it the closed contract is not in the list and
    // SelectContract(ClosedId) fails.
    void ShowAllStates() { w_->Filter->ContFilterButtons->button(0)->click(); }

    // A contract of the first variant without operations, issued daysAgo days before today.
    void AddContract(int id, const QString& num, Money sum, int daysAgo)
    {
        // The client, agent and place come from the rows SetUp stored. AddContract(3001, "Д-1",
        // 100000, 60) gives 1 000,00 lent on 15 April 2024 against a subject priced at 2 000,00.
        TDatabase& d = db_->Db();
        d.Exec(QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
                              "CONTRACT_NUM) values (?, (select min(CLIENT_ID) from CLIENTS), (select min(AGENT_ID) "
                              "from AGENTS), ?, 0, ?)"),
               {id, Today.addDays(-daysAgo), num});
        d.Exec(
            QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, SUBJECT_PRICE, "
                           "DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE) values (?, ?, 1000, 100, ?, 'Цепь', 0, "
                           "(select min(PLACE_ID) from PLACES))"),
            {id, qlonglong(sum), qlonglong(sum * 2)});
    }

    // The panel names the current row of the list shown and shows that contract's debt today.
    void ExpectPanelShowsTheRow(const std::string& step)
    {
        // Names the step in each failure message, since the same checks run after every command of
        // the sequence.
        SCOPED_TRACE(step);
        ui::TContractInfoFrame* f = w_->InfoFrame();
        // A failed ASSERT leaves only this helper; the calling sequence goes on with its next
        // step.
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(w_->ContractsDS()->Active());
        // The id comes from the list's current row, so the checks below compare the panel with the
        // row the user sees selected.
        const int id = w_->CurrentContractId();
        ASSERT_GT(id, 0);
        EXPECT_EQ(f->DBText2->text(), w_->ContractsDS()->Text(QStringLiteral("CONTRACT_NUM")));
        EXPECT_EQ(f->DBText3->text(), w_->ContractsDS()->Text(QStringLiteral("CLIENT_NAME")));
        // The debt is computed anew from the contract's id, so a panel that changed its names but
        // kept the previous row's sums is caught.
        const TwoSums d = w_->VersionConfig()->Contracts()->GetDebt(Today, id);
        EXPECT_EQ(f->Label1->text(), TwoDecimals(d.Base()));
        EXPECT_EQ(f->Label2->text(), TwoDecimals(d.Perc()));
        EXPECT_EQ(f->TotalLabel->text(), TwoDecimals(d.Base() + d.Perc()));
    }

    // In debtor mode, every command that writes and a book window that stores and closes:
    // after each the panel shows the debt of the row it names.
    void DebtorModeWriteSequence()
    {
        // Needs a window opened by Window. Each step acts on the row that the step before left
        // current, so the order of the steps matters.
        ui::TViewContractsForm& w = *w_;
        // Button 4 switches the window to the debtor list, which is a different dataset from the
        // ordinary contract list.
        w.Filter->ContFilterButtons->button(4)->click();
        ASSERT_EQ(w.ContractsDS(), w.VersionConfig()->Debitors()->DataSet());
        // The payment, the sale and the deletion below each use up one contract; four rows leave
        // one to check after the third.
        ASSERT_GE(w.ContractsDS()->RecordCount(), 4);
        ExpectPanelShowsTheRow("debtors shown");
        // Moving off the first row matters: a refresh that fell back to row 1 could otherwise go
        // unnoticed.
        w.ContractsDS()->SetRecNo(2);
        ExpectPanelShowsTheRow("second debtor");

        // Saves the contract unchanged. The write is enough to make the window refresh its lists.
        onShow_ = [](QDialog& d) {
            if (auto* f = dynamic_cast<ui::TOrderEditForm*>(&d))
                f->SaveBtnClick();
        };
        w.EditContractAct->trigger();
        ExpectPanelShowsTheRow("contract edited");

        // Existing names are read from the database, because this sequence runs on the small
        // database and on the demo one, which hold different names.
        const QString client = db_->Db().Scalar(QStringLiteral("select min(CLIENT_NAME) from CLIENTS")).toString();
        const QString place = db_->Db().Scalar(QStringLiteral("select min(PLACE_NAME) from PLACES")).toString();
        // The lambda captures locals by reference, which works because the hook is called inside
        // trigger() while they are alive. An ASSERT in it returns from the lambda only.
        onShow_ = [&](QDialog& d) {
            auto* f = dynamic_cast<ui::TOrderEditForm*>(&d);
            ASSERT_NE(f, nullptr);
            f->NumEdit->setText(QStringLiteral("НОВ-1"));
            f->ClientEdit->setText(client);
            f->PlaceEdit->setText(place);
            QTest::keyClicks(f->SubjPriceEdit, QStringLiteral("3000"));
            QTest::keyClicks(f->DepositSumEdit, QStringLiteral("1000"));
            QTest::keyClicks(f->PercEdit, QStringLiteral("3"));
            QTest::keyClicks(f->DollarPriceEdit, QStringLiteral("90"));
            f->SubjEdit->setText(QStringLiteral("Часы"));
            f->SaveBtnClick();
        };
        w.CreateContractAct->trigger();
        // The hook reports Rejected for the dialog, so the stored row is the proof that the save
        // went through.
        ASSERT_EQ(Count(QStringLiteral("select count(*) from CONTRACTS where CONTRACT_NUM = 'НОВ-1'")), 1);
        ExpectPanelShowsTheRow("contract added");

        // A payment of the whole debt closes the contract: it leaves the debtor list.
        const int paid = w.CurrentContractId();
        // The debt is read before the payment dialog opens and the full amount is typed into it:
        // base and percent together.
        const TwoSums owed = w.VersionConfig()->Contracts()->GetDebt(Today, paid);
        onShow_ = [&](QDialog& d) {
            auto* f = dynamic_cast<ui::TAddOpForm*>(&d);
            ASSERT_NE(f, nullptr);
            f->OpTypeCombo->setCurrentIndex(ui::TAddOpForm::Repayment);
            QTest::keyClicks(f->SumEdit, ui::TNumberEdit::Plain(owed.Base() + owed.Perc()));
            // The answer is queued just before the click, for the confirmation that the button
            // raises.
            answers_ = {true};
            f->AddBtnClick();
        };
        w.AddOpAct->trigger();
        // State 1 is a closed contract. Count returns the single value selected, here the state
        // and not a number of rows.
        ASSERT_EQ(
            Count(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ") + QString::number(paid)),
            1);
        ExpectPanelShowsTheRow("contract closed by a payment");

        // The paid contract is gone from the list, so the current row is now another contract.
        const int sold = w.CurrentContractId();
        onShow_ = [&](QDialog& d) {
            auto* f = dynamic_cast<ui::TSaleForm*>(&d);
            ASSERT_NE(f, nullptr);
            QTest::keyClicks(f->SumEdit, QStringLiteral("5000"));
            answers_ = {true};
            f->AddBtnClick();
        };
        w.AddSaleAct->trigger();
        // State 2 is a contract whose subject has been sold.
        ASSERT_EQ(
            Count(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ") + QString::number(sold)),
            2);
        ExpectPanelShowsTheRow("contract sold");

        // The id is kept because the current row changes once the contract is deleted.
        const int deleted = w.CurrentContractId();
        answers_ = {true};
        w.DeleteContractAct->trigger();
        ASSERT_EQ(
            Count(QStringLiteral("select count(*) from CONTRACTS where CONTRACT_ID = ") + QString::number(deleted)), 0);
        ExpectPanelShowsTheRow("contract deleted");

        // A book window that stores a row (which closes every list) and is closed.
        w.ContractsDS()->SetRecNo(2);
        // The book window is returned to the test and does not pass through onShow_, so the test
        // stores and closes it directly.
        ui::TBookForm* book = w.OpenBook(w.Clients());
        ASSERT_NE(book, nullptr);
        TDataSet* clients = w.Clients()->DataSet();
        clients->SetValue(QStringLiteral("CLIENT_PHONE"), QStringLiteral("555-01"));
        clients->ApplyUpdates();
        // Shows that the lists really were closed by the write, so the panel check after the book
        // window closes proves that they were opened again.
        EXPECT_FALSE(w.VersionConfig()->Contracts()->DataSet()->Active());
        book->close();
        // Qt holds back deferred deletions until control returns to the event loop. Sending them
        // here finishes the book window's removal before the panel is checked; book must not be
        // used afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ExpectPanelShowsTheRow("book window closed");
        // The last hook refers to locals of this function and must not outlive it.
        onShow_ = {};
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
        // Questions and warnings are expected on the way; only texts with the error prefix count
        // as a failure.
        EXPECT_TRUE(std::none_of(boxTexts_.begin(), boxTexts_.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("error"));
        })) << boxTexts_.join(QLatin1Char('\n')).toStdString();
    }
    // The contract must be in the list now shown. A failed ASSERT ends this helper but not the
    // test that called it.
    void SelectContract(int id) { ASSERT_TRUE(w_->ContractsDS()->Locate(QStringLiteral("CONTRACT_ID"), id)); }
    int Count(const QString& sql) { return db_->Db().Scalar(sql).toInt(); }
    QStringList Errors() const { return program_->Errors.Texts; }

    // Members are destroyed in reverse order, so those declared after w_ would go before it.
    // TearDown resets the window first because its hooks and signals still use them.
    std::unique_ptr<TFixedToday> today_;
    std::unique_ptr<TTestDatabase> db_;
    QString agent_, master_;
    std::unique_ptr<TProgram> program_;
    std::unique_ptr<ui::TViewContractsForm> w_;
    QStringList boxTexts_;
    // Answers for the coming questions, first one first. Assigning a new list also drops answers
    // left from an earlier step.
    std::deque<bool> answers_;
    QList<QDialog*> shown_;
    // Called for each dialog the window shows through the hook; when empty, the dialog is only
    // recorded and counts as cancelled.
    std::function<void(QDialog&)> onShow_;
    TRefreshCount refreshed_;
};

TEST_F(WindowCommandsTest, NewOperationOpensTheVariantsEditorForTheCurrentContract)
{
    ui::TViewContractsForm& w = Window(agent_);
    // The list starts with open contracts only, so the open one is current without any selection.
    ASSERT_EQ(w.CurrentContractId(), OpenId);
    CountRefreshes();
    const TRefreshCount& refreshed = refreshed_;
    int contract = 0;
    QString shownNumber;
    // Starts as true so that the final check for false also proves that the hook ran.
    bool penaltyEditor = true;
    onShow_ = [&](QDialog& d) {
        auto* op = dynamic_cast<ui::TAddOpForm*>(&d);
        ASSERT_NE(op, nullptr);
        penaltyEditor = dynamic_cast<ui::TAddPenaltyOpForm*>(&d) != nullptr;
        contract = op->ContractId();
        shownNumber = op->NumEdit->text();
        EXPECT_EQ(d.parent(), &w);
    };
    QTest::keyClick(&w, Qt::Key_F3);
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(contract, OpenId);
    EXPECT_EQ(shownNumber, QStringLiteral("А-100"));
    EXPECT_FALSE(penaltyEditor);
    // The operations and the sale are read again; the contract list was open and stays so.
    EXPECT_GT(refreshed.ops, 0);
    EXPECT_GT(refreshed.sales, 0);
    EXPECT_EQ(refreshed.contracts, 0);
    EXPECT_EQ(w.CurrentContractId(), OpenId);
    EXPECT_TRUE(boxTexts_.isEmpty()) << boxTexts_.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// The toolkit's modal loop, as the program runs: the editor is the active modal window.
TEST_F(WindowCommandsTest, WithoutHooksTheEditorRunsModally)
{
    ui::TViewContractsForm& w = Window(agent_);
    // An empty function takes out the hook set by Window, so the dialog runs its real modal loop.
    w.SetShowModal({});
    QString modalClass;
    int contract = 0;
    // The driver has to exist before the command is triggered, because trigger() does not return
    // until the modal window is closed.
    TModalDriver driver([&](QWidget* modal) {
        modalClass = QString::fromLatin1(modal->metaObject()->className());
        if (auto* op = qobject_cast<ui::TAddOpForm*>(modal))
            contract = op->ContractId();
        // Ends the modal loop; without it the trigger below would wait on.
        modal->close();
        return true;
    });
    w.AddOpAct->trigger();
    // Qt gives the class name with its namespaces, and the exact match rules out a derived editor.
    EXPECT_EQ(modalClass, QStringLiteral("zalogar::ui::TAddOpForm"));
    EXPECT_EQ(contract, OpenId);
    // Destroyed after it closed.
    EXPECT_TRUE(w.findChildren<ui::TAddOpForm*>().isEmpty());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowCommandsTest, TheSecondVariantGetsItsOwnEditorAndReport)
{
    // Replaces the program built by SetUp. It has to happen before Window, which starts the window
    // from the current program.
    UseVariant(2);
    ui::TViewContractsForm& w = Window(agent_);
    // The second variant reads its own PENALTY_ tables, so contract 2001 is current and the two
    // contracts of the first variant do not appear.
    ASSERT_EQ(w.CurrentContractId(), PenaltyId);
    bool penaltyEditor = false, penaltyReport = false;
    int editorContract = 0, reportContract = 0;
    onShow_ = [&](QDialog& d) {
        if (auto* op = dynamic_cast<ui::TAddPenaltyOpForm*>(&d)) {
            penaltyEditor = true;
            editorContract = op->ContractId();
        }
        if (auto* r = dynamic_cast<report::TPenaltyOpsReportForm*>(&d)) {
            penaltyReport = true;
            reportContract = r->ContractId();
        }
    };
    w.AddOpAct->trigger();
    w.ShowPercReport->trigger();
    // Two dialogs in all, so each command opened its own and nothing besides.
    EXPECT_EQ(shown_.size(), 2);
    EXPECT_TRUE(penaltyEditor);
    EXPECT_EQ(editorContract, PenaltyId);
    EXPECT_TRUE(penaltyReport);
    EXPECT_EQ(reportContract, PenaltyId);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowCommandsTest, OperationOfAClosedContractAgentIsWarnedMasterGetsTheEditor)
{
    const QString warning = QStringLiteral("warning: Редактирование закрытых договоров запрещено\n"
                                           "для пользователей группы \"Админ\"");
    {
        // The inner block ends the life of this reference together with the window it names,
        // before the second login.
        ui::TViewContractsForm& w = Window(agent_);
        ShowAllStates();
        SelectContract(ClosedId);
        // An operation has to be there to edit, or the warning would prove nothing.
        ASSERT_EQ(w.OpsGrid->DataSet()->RecordCount(), 1);
        QTest::keyClick(w.OpsGrid, Qt::Key_Return); // Enter in the operations grid edits the operation
        EXPECT_EQ(boxTexts_, QStringList{warning});
        EXPECT_TRUE(shown_.isEmpty());
        // The open contract's operations are the agent's to edit.
        boxTexts_.clear();
        SelectContract(OpenId);
        w.EditOpAct->trigger();
        EXPECT_TRUE(boxTexts_.isEmpty()) << boxTexts_.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(shown_.size(), 1);
        // The agent's window is closed and destroyed before the master's is started in its place.
        w_->close();
        w_.reset();
    }
    // The first login left one recorded dialog; clearing it lets the check below expect exactly
    // one.
    shown_.clear();
    boxTexts_.clear();
    ui::TViewContractsForm& w = Window(master_);
    ShowAllStates();
    SelectContract(ClosedId);
    // The id was assigned on insert, so it is read from the grid and compared with the one the
    // editor loads.
    const int op = w.CurrentOpId();
    ASSERT_GT(op, 0);
    int loaded = 0;
    // A cast to a reference throws std::bad_cast if another kind of dialog arrives, so no null
    // check is needed.
    onShow_ = [&](QDialog& d) { loaded = dynamic_cast<ui::TAddOpForm&>(d).OpId(); };
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_TRUE(boxTexts_.isEmpty()) << boxTexts_.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(loaded, op);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowCommandsTest, CancelledConfirmationsChangeAndRefreshNothing)
{
    ui::TViewContractsForm& w = Window(master_);
    ShowAllStates();
    SelectContract(OpenId);
    // Row 2 is chosen because a refresh that returned to the first row would then be visible.
    w.OpsGrid->DataSet()->SetRecNo(2);
    const int contractRow = w.ContractsDS()->RecNo();
    // Puts the contract on the for-sale list directly, so that the third command has something to
    // withdraw.
    db_->Db().Exec(QStringLiteral("insert into TOSALE (CONTRACT_ID, TOSALE_SUM, TOSALE_INFO) values (?, 150000, '')"),
                   {OpenId});
    // Counting starts after the selections above, so only the three commands can add to it.
    CountRefreshes();
    const TRefreshCount& refreshed = refreshed_;

    // No answers are queued, so each of the three questions is declined.
    w.DeleteContractAct->trigger();
    QTest::keyClicks(w.OpsGrid, QStringLiteral(".")); // "." in the operations grid deletes the operation
    w.DeleteToSaleAct->trigger();

    // The texts name the contract by its number, not by its id.
    EXPECT_EQ(boxTexts_,
              (QStringList{QStringLiteral("ask: Удалить договор №А-100?"), QStringLiteral("ask: Удалить операцию?"),
                           QStringLiteral("ask: Договор №А-100 будет снят с реализации")}));
    EXPECT_TRUE(shown_.isEmpty());
    EXPECT_EQ(refreshed.Total(), 0);
    // Both contracts of the first variant are still there; the second variant's contract is kept
    // in another table and is not counted.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CONTRACTS")), 2);
    // Three operations of the open contract and one of the closed contract.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from OPERATIONS")), 4);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from TOSALE")), 1);
    EXPECT_EQ(w.ContractsDS()->RecNo(), contractRow);
    EXPECT_EQ(w.OpsGrid->DataSet()->RecNo(), 2);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowCommandsTest, ConfirmedDeletesWriteAndRefresh)
{
    ui::TViewContractsForm& w = Window(master_);
    ShowAllStates();
    SelectContract(OpenId);
    w.OpsGrid->DataSet()->SetRecNo(2);
    // Must be read before the deletion, after which another row is current.
    const int op = w.CurrentOpId();
    answers_ = {true};
    QTest::keyClick(&w, Qt::Key_F8);
    // Three operations less the deleted one leave two.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from OPERATIONS where DEPOSIT_ID = 1001")), 2);
    EXPECT_EQ(db_->Db().Scalar(QStringLiteral("select count(*) from OPERATIONS where OP_ID = ?"), {op}).toInt(), 0);
    EXPECT_EQ(w.OpsGrid->DataSet()->RecordCount(), 2);
    // The grid's dataset was read again too: a dataset still holding the old rows would find the
    // id.
    EXPECT_FALSE(w.OpsGrid->DataSet()->Locate(QStringLiteral("OP_ID"), op));

    answers_ = {true};
    SelectContract(ClosedId);
    w.DeleteContractAct->trigger();
    // Only the last text is compared, as the question about the operation is already in the list.
    EXPECT_EQ(boxTexts_.last(), QStringLiteral("ask: Удалить договор №Б-200?"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CONTRACTS where CONTRACT_ID = 1002")), 0);
    // The contract list is read again without it.
    ASSERT_TRUE(w.ContractsDS()->Active());
    // Even with all states shown, only the open contract remains of the two.
    EXPECT_EQ(w.ContractsDS()->RecordCount(), 1);
    EXPECT_EQ(w.CurrentContractId(), OpenId);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowCommandsTest, RowPositionsAreKept)
{
    ui::TViewContractsForm& w = Window(master_);
    ShowAllStates();
    SelectContract(OpenId);
    w.OpsGrid->DataSet()->SetRecNo(2);
    w.EditOpAct->trigger();
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(w.OpsGrid->DataSet()->RecNo(), 2);

    // The listing and the sale dialogs get the selected contract; the contract row stays.
    SelectContract(ClosedId);
    const int row = w.ContractsDS()->RecNo();
    // If the closed contract were the first row, an unchanged position would not prove that it was
    // kept.
    ASSERT_EQ(row, 2);
    QList<int> contracts;
    onShow_ = [&](QDialog& d) {
        if (auto* l = dynamic_cast<ui::TToSaleForm*>(&d))
            contracts << l->ContractId();
        else if (auto* s = dynamic_cast<ui::TSaleForm*>(&d))
            contracts << s->ContractId();
    };
    // Both dialogs end as cancelled, so the second command starts from the same row as the first.
    for (QAction* a : {w.AddToSaleAct, w.AddSaleAct}) {
        SCOPED_TRACE(a->text().toStdString());
        a->trigger();
        EXPECT_EQ(w.ContractsDS()->RecNo(), row);
        EXPECT_EQ(w.CurrentContractId(), ClosedId);
    }
    // Two entries show that both dialogs opened, each with the selected contract and not the first
    // row's.
    EXPECT_EQ(contracts, (QList<int>{ClosedId, ClosedId}));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// Read a row at a time, the contract list keeps a row past the first row read through an edit,
// which reads the list again.
TEST_F(WindowCommandsTest, AContractRowPastTheFirstRowsReadIsKeptThroughAnEdit)
{
    ui::TViewContractsForm& w = Window(master_);
    TDataSet* ds = w.ContractsDS();
    // Set before the filter click, so the list that the click reads again already arrives one row
    // at a time.
    ds->SetPacketRecords(1);
    ShowAllStates();
    // Confirms that the list is only partly read; with every row in memory the test would not
    // reach the case it is about.
    ASSERT_FALSE(ds->AllFetched());
    ASSERT_GE(ds->RecordCount(), 2);
    ds->SetRecNo(2);
    const int id = w.CurrentContractId();
    // Saving unchanged is still a write, which makes the window read the list again.
    onShow_ = [](QDialog& d) {
        if (auto* f = dynamic_cast<ui::TOrderEditForm*>(&d))
            f->SaveBtnClick();
    };
    w.EditContractAct->trigger();
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(w.CurrentContractId(), id);
    // The grid counts rows from 0 and the dataset from 1, so record 2 is grid row 1.
    EXPECT_EQ(w.ContractsGrid->CurrentRow(), 1);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowCommandsTest, ReportCommandsOpenTheirWindows)
{
    ui::TViewContractsForm& w = Window(master_);
    EXPECT_TRUE(w.ShowPercReport->isEnabled());
    EXPECT_TRUE(w.ShowDebitorsRep->isEnabled());
    EXPECT_TRUE(w.ShowGenRep->isEnabled());
    EXPECT_TRUE(w.Export2ExcelAct->isVisible());
    EXPECT_TRUE(w.Export2ExcelAct->isEnabled());

    int reportContract = 0;
    QString reportNumber;
    bool toSale = false;
    bool periodReports = false;
    bool general = false;
    onShow_ = [&](QDialog& d) {
        // The hook runs once for each command, so the flag is combined with its earlier value; a
        // later dialog must not clear it.
        periodReports = periodReports || dynamic_cast<report::TReportsForm*>(&d) != nullptr;
        if (auto* r = dynamic_cast<report::TOpsReportForm*>(&d)) {
            reportContract = r->ContractId();
            reportNumber = r->NumEdit->text();
        }
        toSale = toSale || dynamic_cast<report::TToSaleReportForm*>(&d) != nullptr;
        general = general || dynamic_cast<report::TGenRepForm*>(&d) != nullptr;
        EXPECT_EQ(d.parent(), &w);
    };
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(reportContract, OpenId);
    EXPECT_EQ(reportNumber, QStringLiteral("А-100"));
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(toSale);
    // A hidden or disabled action does not react to its shortcut, so these checks tell that case
    // apart from a window that failed to open.
    ASSERT_TRUE(w.OtherReportsAct->isVisible());
    ASSERT_TRUE(w.OtherReportsAct->isEnabled());
    QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(periodReports);
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(general);
    // One window for each of the four shortcuts.
    EXPECT_EQ(shown_.size(), 4);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowCommandsTest, ReportErrorsReachTheProgramsErrorDisplay)
{
    ui::TViewContractsForm& w = Window(agent_);
    // No contract row: the window cannot read its contract, and is not shown.
    QTest::keyClicks(w.Filter->NumFilterEdit, QStringLiteral("X"));
    // No contract number contains X, so the filter leaves the list empty and no row is current.
    ASSERT_EQ(w.ContractsDS()->RecordCount(), 0);
    w.ShowPercReport->trigger();
    EXPECT_TRUE(shown_.isEmpty());
    ASSERT_EQ(Errors().size(), 1);
    // The text names the unit in which the error arose, so the display is seen to receive its
    // origin as well.
    EXPECT_TRUE(Errors()[0].contains(QStringLiteral("OpsReportUnit"))) << Errors()[0].toStdString();

    // A failure inside a report window's own command goes to the same display.
    report::ShowReportError(&w, std::make_exception_ptr(Exception(QStringLiteral("нет данных"))));
    // The error from the empty list is still recorded, so this one is the second.
    ASSERT_EQ(Errors().size(), 2);
    EXPECT_TRUE(Errors()[1].contains(QStringLiteral("нет данных"))) << Errors()[1].toStdString();
}

TEST_F(WindowCommandsTest, InDebtorModeThePanelShowsTheDebtOfTheRowItNamesAfterEveryWrite)
{
    // Four debtors with different debts: two months and more without a payment.
    AddContract(3001, QStringLiteral("Д-1"), 100000, 60);
    AddContract(3002, QStringLiteral("Д-2"), 250000, 75);
    AddContract(3003, QStringLiteral("Д-3"), 400000, 90);
    AddContract(3004, QStringLiteral("Д-4"), 70000, 120);
    AddContract(3005, QStringLiteral("Д-5"), 90000, 150);
    // Opened only after the contracts are stored, so the window's first reading of the lists
    // already includes them.
    Window(master_);
    DebtorModeWriteSequence();
}

// The same sequence on a large demo database when one is asked for (ZALOGAR_DEBT_PANEL_CONTRACTS
// gives the number of contracts; the test is skipped otherwise: seeding takes minutes).
TEST_F(WindowCommandsTest, InDebtorModeThePanelFollowsTheRowOnALargeDemoDatabase)
{
    // Gives 0 when the variable is unset or is not a number, so both cases skip the test.
    const int contracts = qEnvironmentVariableIntValue("ZALOGAR_DEBT_PANEL_CONTRACTS");
    if (contracts <= 0)
        GTEST_SKIP() << "ZALOGAR_DEBT_PANEL_CONTRACTS not set";
    db_ = TTestDatabase::Embedded(QStringLiteral("bigpanel"));
    TDemoSeedOptions o;
    o.contracts = contracts;
    // The demo data ends on the fixed date, so its debts fit the day the program takes as today.
    o.endDate = Today;
    TDemoSeed::Run(db_->Db(), o);
    // Logins belong to a database, so the master is added again to the new one.
    master_ = db_->AddAgent(QStringLiteral("master"), 1, Password);
    // The program from SetUp was built on the small database; the window has to start from one
    // built on the new database.
    UseVariant(1);
    Window(master_);
    DebtorModeWriteSequence();
}

} // namespace
