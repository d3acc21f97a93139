// Login, groups and lock against the local Firebird server (passwords are checked there).

#include "UiFixture.h"

#include "ui/AppLock.h"
#include "ui/LoginDialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::test;

namespace {

// All tests of the suite share one server database and two users, an agent and a master. Each test
// makes its own program on it, so a login in one test does not carry its connection over to the
// next.
class LoginTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        App();
        // Released into a plain static pointer so that the database is deleted in
        // TearDownTestSuite and not left to the end of the process.
        db_ = TTestDatabase::Server(QStringLiteral("login")).release();
        // AddAgent returns the login to use. The tests go by this value and not by the name passed
        // in.
        agent_ = db_->AddAgent(QStringLiteral("agent"), 0, QStringLiteral("agentpw"));
        master_ = db_->AddAgent(QStringLiteral("master"), 1, QStringLiteral("masterpw"));
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    // The commands marked with tag 1, which are for masters only.
    static QList<QAction*> Restricted(const ui::TViewContractsForm& w)
    {
        QList<QAction*> r;
        for (QAction* a : w.Actions())
            if (ui::TViewContractsForm::Tag(a) == 1)
                r << a;
        return r;
    }

    static TTestDatabase* db_;
    static QString agent_;
    static QString master_;
};

TTestDatabase* LoginTest::db_ = nullptr;
QString LoginTest::agent_;
QString LoginTest::master_;

TEST_F(LoginTest, AgentIsAcceptedAndSeesNoRestrictedCommands)
{
    TProgram p(*db_);
    // Shown, as the user sees it: the tool bar lays its buttons out only then.
    auto w = p.StartShown(agent_, QStringLiteral("agentpw"));
    ASSERT_TRUE(w->LoginAccepted()) << p.Errors.Texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Залогар (%1)").arg(agent_));
    EXPECT_EQ(p.Data().Role(), QStringLiteral("AGENTROLE"));
    EXPECT_FALSE(w->IsMasterUser());
    const QList<QAction*> restricted = Restricted(*w);
    // The count keeps the loop below from passing on an empty list; it changes when a command
    // gains or loses the tag.
    EXPECT_EQ(restricted.size(), 7);
    for (QAction* a : restricted) {
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }
    // A command without the tag stays available, so the agent's window is not simply disabled as a
    // whole.
    EXPECT_TRUE(w->AddOpAct->isVisible());
    EXPECT_TRUE(w->AddOpAct->isEnabled());
    // The tool-bar button follows its command.
    auto* button = w->findChild<QWidget*>(QStringLiteral("DeleteContractActButton"));
    ASSERT_NE(button, nullptr);
    // isVisibleTo asks whether the button would show if the window did, so the result depends on
    // the button's own state.
    EXPECT_FALSE(button->isVisibleTo(w.get()));
}

TEST_F(LoginTest, MasterSeesRestrictedCommands)
{
    TProgram p(*db_);
    auto w = p.StartShown(master_, QStringLiteral("masterpw"));
    ASSERT_TRUE(w->LoginAccepted());
    EXPECT_EQ(p.Data().Role(), QStringLiteral("MASTERROLE"));
    EXPECT_TRUE(w->IsMasterUser());
    // Only visibility is checked for all of them; enabling is checked below on three commands.
    for (QAction* a : Restricted(*w))
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(w->DeleteContractAct->isEnabled());
    EXPECT_TRUE(w->AgentsBookAct->isEnabled());
    EXPECT_TRUE(w->ShowSettingsAct->isEnabled());
    auto* button = w->findChild<QWidget*>(QStringLiteral("DeleteContractActButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisibleTo(w.get()));
}

TEST_F(LoginTest, MasterTypedInLowerCaseIsTheSameMaster)
{
    TProgram p(*db_);
    auto w = p.Start({{master_.toLower(), QStringLiteral("masterpw")}});
    ASSERT_TRUE(w->LoginAccepted()) << p.Errors.Texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(p.Errors.Texts.isEmpty()) << p.Errors.Texts.join(QLatin1Char('\n')).toStdString();
    // The title has the login as it was created, not as it was typed.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Залогар (%1)").arg(master_));
    // The role must be found for the lower-case spelling too; otherwise the master would be logged
    // in with an agent's rights.
    EXPECT_EQ(p.Data().Role(), QStringLiteral("MASTERROLE"));
    EXPECT_TRUE(w->IsMasterUser());
    for (QAction* a : Restricted(*w))
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
}

TEST_F(LoginTest, LowerCaseSysdbaIsMasterWithoutRole)
{
    TProgram p(*db_);
    auto w = p.Start({{QStringLiteral("sysdba"), SysdbaPassword()}});
    ASSERT_TRUE(w->LoginAccepted()) << p.Errors.Texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(p.Data().Role().isEmpty());
    // Here the rights come from the user itself, since there is no role to go by.
    EXPECT_TRUE(w->IsMasterUser());
    EXPECT_TRUE(w->DeleteOpAct->isVisible());
    // No role name may be left in the connection parameters either.
    EXPECT_EQ(p.Data().ZalogarDb.ParamValue(QStringLiteral("sql_role_name")), QString());
}

TEST_F(LoginTest, RefusalShowsTheServerErrorAndLeavesTheDialogOpen)
{
    TProgram p(*db_);
    // Two answers for one dialog: the wrong password is refused, the dialog stays, and the second
    // attempt gets in.
    auto w = p.Start({{agent_, QStringLiteral("wrong")}, {agent_, QStringLiteral("agentpw")}});
    ASSERT_TRUE(w->LoginAccepted());
    // Exactly one error, so the accepted attempt added none.
    ASSERT_EQ(p.Errors.Texts.size(), 1);
    EXPECT_TRUE(p.Errors.Texts[0].startsWith(QStringLiteral("EDatabaseError: "))) << p.Errors.Texts[0].toStdString();
    // The dialog offers the login accepted last time.
    EXPECT_EQ(ui::TLoginDialog::LastLogin(), agent_);
}

TEST_F(LoginTest, ThreeFailuresEndTheProgramAndCancelToo)
{
    {
        TProgram p(*db_);
        // Four wrong answers are ready but three errors are expected, which shows that the dialog
        // gives up after the third and never takes the fourth.
        TLoginDriver::Attempts wrong(4, {agent_, QStringLiteral("wrong")});
        auto w = p.Start(wrong);
        EXPECT_FALSE(w->LoginAccepted());
        EXPECT_EQ(p.Errors.Texts.size(), 3);
        EXPECT_FALSE(p.Data().ZalogarDb.Connected());
    }
    {
        TProgram p(*db_);
        // With no attempts to type, the driver cancels the dialog: the login is not accepted, but
        // there is no error to show.
        auto w = p.Start({});
        EXPECT_FALSE(w->LoginAccepted());
        EXPECT_TRUE(p.Errors.Texts.isEmpty());
    }
}

TEST_F(LoginTest, ReloginThatFailsEndsTheProgram)
{
    TProgram p(*db_);
    auto w = p.Start({{agent_, QStringLiteral("agentpw")}});
    ASSERT_TRUE(w->LoginAccepted());
    bool ended = false;
    // The handler stands in for ending the program, so the test can go on and check that it was
    // called.
    w->SetTerminateHandler([&] { ended = true; });
    {
        // The driver must live while Relogin runs, and its three wrong answers use up the
        // permitted attempts.
        TLoginDriver wrong(TLoginDriver::Attempts(3, {agent_, QStringLiteral("x")}));
        w->Relogin();
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(w->Terminated());
}

TEST_F(LoginTest, ServerLoginDialogSaysNothingAboutUncheckedPasswords)
{
    TProgram p(*db_);
    // Called before the dialog is made, as the note depends on how the data module is set up for
    // the login.
    p.Data().BeforeLogin();
    ui::TLoginDialog d(p.Data());
    // isHidden and not isVisible: the dialog is never shown here, so isVisible would be false even
    // for a note meant to be seen.
    EXPECT_TRUE(d.LocalNote()->isHidden());
}

} // namespace
