// The main window when its connection to the server breaks: the server ends the program's
// attachment (as a stopped server or a broken network would), the user moves to another
// contract, and then connects again.

#include "UiFixture.h"

#include "data/DataSet.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/MoneyText.h"
#include "ui/Version.h"
#include "ui/ContractInfoFrame.h"
#include "ui/DBGrid.h"
#include "ui/dialogs/DialogBoxes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::test;

namespace {

// All dates count back from this day: the contracts are made 40 days earlier, on 5 May 2024, and
// their operations start 20 days earlier, on 25 May.
const QDate Today(2024, 6, 14);
const QString Password = QStringLiteral("lostpw");

// The database and its agent are made once for the suite, while each test gets its own program and
// window, so a connection broken in one test is not carried into the next. The message box for a
// lost connection is replaced by a recorder, which lets a test count the messages and choose the
// answer without a dialog waiting for a user.
class LostConnectionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        App();
        // The suite owns the database through a plain static pointer, so it is released here and
        // deleted by hand in TearDownTestSuite.
        db_ = TTestDatabase::Server(QStringLiteral("lost")).release();
        master_ = db_->AddAgent(QStringLiteral("lostmaster"), 1, Password);
        TDatabase& d = db_->Db();
        d.Exec(QStringLiteral(
            "insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (0, 'Иванов', 'Тула')"));
        d.Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values ('Сейф')"));
        // The keys are read back from the tables instead of being assumed, as the inserts above do
        // not fix them.
        const int client = d.Scalar(QStringLiteral("select min(CLIENT_ID) from CLIENTS")).toInt();
        const int agent = d.Scalar(QStringLiteral("select min(AGENT_ID) from AGENTS")).toInt();
        const int place = d.Scalar(QStringLiteral("select min(PLACE_ID) from PLACES")).toInt();
        // Two open contracts with different debts; the first has two operations, the second one.
        const struct
        {
            int id;
            const char* num;
            int sum;
            int ops;
        } contracts[] = {{501, "Л-1", 100000, 2}, {502, "Л-2", 300000, 1}};
        // Each contract gets one deposit with a subject price of twice the sum (100000 gives
        // 200000). Its operations carry the contract's number in DEPOSIT_ID and fall on successive
        // days: contract 501 has them 20 and 19 days before Today.
        for (const auto& c : contracts) {
            d.Exec(QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                                  "CONTRACT_STATE, CONTRACT_NUM) values (?, ?, ?, ?, 0, ?)"),
                   {c.id, client, agent, Today.addDays(-40), QString::fromUtf8(c.num)});
            d.Exec(QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, "
                                  "SUBJECT_PRICE, DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE) values (?, ?, 1000, 100, "
                                  "?, 'Кольцо', 0, ?)"),
                   {c.id, c.sum, c.sum * 2, place});
            for (int i = 0; i < c.ops; ++i)
                d.Exec(QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                      "OP_PERC_SUM, OP_DATE) values (0, ?, ?, ?, 0, 1000, ?)"),
                       {agent, c.id, client, Today.addDays(-20 + i)});
        }
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    void SetUp() override
    {
        // The fixed day is set before the program and the window exist and is removed after them
        // in TearDown, so it covers their whole life.
        today_ = std::make_unique<TFixedToday>(Today);
        program_ = std::make_unique<TProgram>(*db_);
        w_ = program_->StartShown(master_, Password);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // members must be fit for clean-up from here on.
        ASSERT_TRUE(w_->LoginAccepted()) << program_->Errors.Texts.join(QLatin1Char('\n')).toStdString();
        // Starting from the standard set replaces one box and leaves the others as they are. The
        // lambda reads reconnect_ when the message comes, so a test may still change the answer
        // after SetUp.
        ui::TMessageBoxes boxes = ui::TMessageBoxes::Standard();
        boxes.ConnectionLost = [this](QWidget*, const QString& text) {
            lostTexts_ << text;
            return reconnect_;
        };
        w_->SetMessageBoxes(boxes);
        w_->Filter->ContFilterButtons->button(0)->click();
        ASSERT_EQ(w_->ContractsDS()->RecordCount(), 2);
    }
    void TearDown() override
    {
        // The window goes first because it works on the data module that the program owns. The
        // pointer is null if SetUp ended before the window was made.
        if (w_)
            w_->close();
        w_.reset();
        program_.reset();
        today_.reset();
    }

    // The server ends every attachment of the program's user, as when it is stopped.
    void BreakTheConnection()
    {
        // In Firebird, deleting a row of MON$ATTACHMENTS ends that attachment. The connection
        // running the statement is left out so that it cannot end itself, and the name is put in
        // upper case to match the form in which the server keeps it.
        db_->Db().Exec(QStringLiteral("delete from MON$ATTACHMENTS where MON$USER = ? and MON$ATTACHMENT_ID <> "
                                      "CURRENT_CONNECTION"),
                       {master_.toUpper()});
    }
    // Moving the data set's cursor stands for the user picking a row. The assertion leaves this
    // helper alone, not the calling test, which goes on after a failed search.
    void Select(int id) { ASSERT_TRUE(w_->ContractsDS()->Locate(QStringLiteral("CONTRACT_ID"), id)); }

    // Grids and panel show the current contract: its operations, its debt.
    void ExpectTheCurrentContractShown(int id, int ops)
    {
        // These two checks are fatal because the rest would compare figures of the wrong contract
        // or count rows of a closed data set.
        ASSERT_EQ(w_->CurrentContractId(), id);
        ASSERT_TRUE(w_->OpsGrid->DataSet()->Active());
        EXPECT_EQ(w_->OpsGrid->DataSet()->RecordCount(), ops);
        ui::TContractInfoFrame* f = w_->InfoFrame();
        EXPECT_EQ(f->DBText2->text(), w_->ContractsDS()->Text(QStringLiteral("CONTRACT_NUM")));
        // The expected debt is calculated afresh for the fixed day, so the labels are checked
        // against the database and not against numbers written here: Label1 holds the base,
        // TotalLabel the base plus the percent.
        const TwoSums d = w_->VersionConfig()->Contracts()->GetDebt(Today, id);
        EXPECT_EQ(f->Label1->text(), TwoDecimals(d.Base()));
        EXPECT_EQ(f->TotalLabel->text(), TwoDecimals(d.Base() + d.Perc()));
        EXPECT_EQ(w_->OpsNumLabel->text(), f->DBText2->text());
    }
    // Nothing of any contract: no operations, no sale, no number, no figures.
    void ExpectNothingShown()
    {
        for (ui::TDBGrid* grid : {w_->OpsGrid, w_->SalesGrid}) {
            TDataSet* ds = grid->DataSet();
            // A grid counts as empty in three states: without a data set, with a closed one, or
            // with an open one of no rows.
            EXPECT_TRUE(!ds || !ds->Active() || ds->RecordCount() == 0);
        }
        ui::TContractInfoFrame* f = w_->InfoFrame();
        for (QLabel* l : {f->DBText2, f->DBText3, f->Label1, f->Label2, f->TotalLabel, w_->OpsNumLabel,
                          w_->OpsClientLabel, w_->SalesNumLabel})
            EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString() << ": " << l->text().toStdString();
    }

    static TTestDatabase* db_;
    static QString master_;
    std::unique_ptr<TFixedToday> today_;
    std::unique_ptr<TProgram> program_;
    std::unique_ptr<ui::TViewContractsForm> w_;
    QStringList lostTexts_;
    // False declines the offer to connect again, so the window stays disconnected until a test
    // acts.
    bool reconnect_ = false;
};

TTestDatabase* LostConnectionTest::db_ = nullptr;
QString LostConnectionTest::master_;

TEST_F(LostConnectionTest, OneMessageNoOtherContractsFiguresAndAllBackAfterReconnect)
{
    // The first contract is checked while the connection works, so the later emptiness is known to
    // come from the loss.
    Select(501);
    ExpectTheCurrentContractShown(501, 2);

    BreakTheConnection();
    Select(502);
    // The wait runs the event loop, giving queued work the chance to show a second message before
    // they are counted.
    QTest::qWait(20);
    // Fatal, since the next line reads the first text. The error list must stay empty as well: the
    // loss is told through its own box and not a second time as an error.
    ASSERT_EQ(lostTexts_.size(), 1) << lostTexts_.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lostTexts_[0].contains(QStringLiteral("Подключиться к базе"))) << lostTexts_[0].toStdString();
    EXPECT_TRUE(program_->Errors.Texts.isEmpty()) << program_->Errors.Texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(w_->ConnectionLost());
    ExpectNothingShown();

    // Moving on while the connection is lost asks nothing more and shows nothing old.
    Select(501);
    QTest::qWait(20);
    EXPECT_EQ(lostTexts_.size(), 1);
    ExpectNothingShown();

    // A command that needs the database tells it again, once.
    w_->AddOpAct->trigger();
    QTest::qWait(20);
    EXPECT_EQ(lostTexts_.size(), 2);
    EXPECT_TRUE(program_->Errors.Texts.isEmpty()) << program_->Errors.Texts.join(QLatin1Char('\n')).toStdString();

    // No events are processed between the command and the check, so reconnecting has to be
    // complete when trigger() returns.
    w_->ReconnectAct->trigger();
    EXPECT_FALSE(w_->ConnectionLost());
    EXPECT_TRUE(program_->Errors.Texts.isEmpty()) << program_->Errors.Texts.join(QLatin1Char('\n')).toStdString();
    w_->Filter->ContFilterButtons->button(0)->click();
    Select(502);
    ExpectTheCurrentContractShown(502, 1);
    // Both contracts are visited, with one and two operations, to show that grids and panel follow
    // the cursor again.
    Select(501);
    ExpectTheCurrentContractShown(501, 2);
}

TEST_F(LostConnectionTest, TheMessagesButtonConnectsAgain)
{
    // Set before the break, because the answer is taken at the moment the message appears.
    reconnect_ = true;
    BreakTheConnection();
    Select(502);
    QTest::qWait(50);
    // One message and a working connection show that the accepted offer was enough, without
    // ReconnectAct being triggered.
    ASSERT_EQ(lostTexts_.size(), 1);
    EXPECT_FALSE(w_->ConnectionLost());
    EXPECT_TRUE(program_->Errors.Texts.isEmpty()) << program_->Errors.Texts.join(QLatin1Char('\n')).toStdString();
    w_->Filter->ContFilterButtons->button(0)->click();
    Select(502);
    ExpectTheCurrentContractShown(502, 1);
}

} // namespace
