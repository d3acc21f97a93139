// The agents' book on the Firebird server: every stored row is a server user with the roles
// of its group, and a failure leaves rows and users in step.

#include "TestDatabase.h"

#include "data/Books.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include <gtest/gtest.h>

#include <map>

using namespace zalogar;

namespace {

// Each test works on a fresh database and an opened agents book. Edits go through the book's
// dataset, while the checks read the server directly: Rows looks at the table, and ServerUser,
// Roles, Grants and CanLogIn look at the server user. A test can therefore see when one side
// changed without the other.
class AgentsServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database comes first because the book is given a pointer to it. The administrator
        // password is set before any edit, since storing an agent needs it to manage server users.
        s = test::TTestDatabase::Server(QStringLiteral("agents"));
        agents = std::make_unique<TAgents>(&s->Db());
        agents->SetAdminPassword(test::SysdbaPassword());
        agents->Open();
    }
    // The book goes before the database it points to, which is still held by s at this point.
    void TearDown() override { agents.reset(); }

    TDatabase& Db() { return s->Db(); }
    TDataSet* Ds() { return agents->DataSet(); }

    // role -> RDB$GRANT_OPTION (2 = with admin option)
    std::map<QString, int> Roles(const QString& login)
    {
        // The map is keyed by role alone, so the same role granted by two grantors collapses into
        // one entry and the last row read wins. Use Grants where the grantor matters. The login is
        // upper-cased to match the stored user name, and the role is trimmed because system name
        // columns are padded with blanks.
        std::map<QString, int> roles;
        QSqlQuery q = Db().Exec(QStringLiteral("select RDB$RELATION_NAME, coalesce(RDB$GRANT_OPTION, 0) from "
                                               "RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' and RDB$USER = ?"),
                                {login.toUpper()});
        while (q.next())
            roles[q.value(0).toString().trimmed()] = q.value(1).toInt();
        // Ends the read, so that no open cursor stays on the connection that the book also uses.
        q.finish();
        return roles;
    }
    // "ROLE by GRANTOR" of every grant the user holds, sorted.
    QStringList Grants(const QString& login)
    {
        // Unlike Roles, this keeps one entry per grantor, but it does not show the admin option.
        // Sorting makes the list comparable with a literal, which must therefore be written in the
        // same order: by role, then by grantor.
        QStringList grants;
        QSqlQuery q = Db().Exec(QStringLiteral("select trim(RDB$RELATION_NAME) || ' by ' || trim(RDB$GRANTOR) from "
                                               "RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' and RDB$USER = ?"),
                                {login.toUpper()});
        while (q.next())
            grants << q.value(0).toString();
        q.finish();
        grants.sort();
        return grants;
    }
    bool ServerUser(const QString& login) { return TFirebirdDialect::UserExists(Db(), login); }
    bool CanLogIn(const QString& login, const QString& password, const QString& role)
    {
        // The connection is dropped as soon as it is made, so a successful check leaves no session
        // behind. Every Exception counts as a refusal, whatever its cause, so a negative check
        // says more when paired with a positive one for the same user.
        try {
            s->Connect(login, password, role);
            return true;
        } catch (const Exception&) {
            return false;
        }
    }
    int Rows(const QString& login)
    {
        // The login is compared exactly as given, without the upper-casing done in Roles and
        // Grants, so callers must pass it in the case in which the row would hold it.
        return Db().Scalar(QStringLiteral("select count(*) from AGENTS where AGENT_LOGIN = ?"), {login}).toInt();
    }
    // Appends and stores a new agent; the server user is dropped when the test ends.
    QString StoreNew(const QString& base, int group, const QString& password)
    {
        const QString login = s->UniqueLogin(base);
        // Registered before the store, so the user is still cleaned up if ApplyUpdates creates it
        // and then throws.
        s->ForgetUserOnExit(login);
        Ds()->Append();
        Ds()->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("Агент ") + base);
        Ds()->SetValue(QStringLiteral("AGENT_LOGIN"), login);
        Ds()->SetValue(QStringLiteral("AGENT_PASSWORD"), password);
        Ds()->SetValue(QStringLiteral("GROUP_ID"), group);
        Ds()->ApplyUpdates();
        return login;
    }
    void Edit(const QString& login, const QString& field, const QVariant& value)
    {
        // Locate needs an open dataset, so a closed book is opened again first.
        if (!Ds()->Active())
            agents->Open();
        // A failed ASSERT returns from this helper only: the row is left alone, but the calling
        // test goes on to its next line. It also requires the helper to return void.
        ASSERT_TRUE(Ds()->Locate(QStringLiteral("AGENT_LOGIN"), login));
        Ds()->SetValue(field, value);
        Ds()->ApplyUpdates();
    }

    // Members are destroyed in reverse order, so agents must stay declared after s, whose database
    // it uses.
    std::unique_ptr<test::TTestDatabase> s;
    std::unique_ptr<TAgents> agents;
};

TEST_F(AgentsServerTest, ANewAgentLogsInWithItsPasswordAndHoldsAgentRole)
{
    // The password holds both a single and a double quote, which would break a user statement
    // built without proper quoting. Logging in with the same text shows that it arrived unchanged.
    const QString login = StoreNew(QStringLiteral("NEW"), 0, QStringLiteral("Pw-1'\"x"));
    EXPECT_TRUE(ServerUser(login));
    EXPECT_TRUE(CanLogIn(login, QStringLiteral("Pw-1'\"x"), QStringLiteral("AGENTROLE")));
    EXPECT_EQ(Roles(login), (std::map<QString, int>{{QStringLiteral("AGENTROLE"), 0}}));
    // The row keeps only the mask. The real password lives with the server user, which is why
    // later edits can tell an untouched password column from a new one.
    EXPECT_EQ(
        Db().Scalar(QStringLiteral("select AGENT_PASSWORD from AGENTS where AGENT_LOGIN = ?"), {login}).toString(),
        TAgents::kPasswordMask);
    EXPECT_TRUE(agents->Note().isEmpty());
    EXPECT_TRUE(Ds()->Active()); // read again after the commit
}

TEST_F(AgentsServerTest, GroupChangesGrantAndRevokeTheRolesAndKeepThePassword)
{
    const QString login = StoreNew(QStringLiteral("GRP"), 0, QStringLiteral("first"));
    Edit(login, QStringLiteral("GROUP_ID"), 1); // the password column still shows the mask
    // Group 1 means both roles with admin option, group 0 means AGENTROLE alone without it.
    // Comparing the whole map also catches a role too many.
    EXPECT_EQ(Roles(login),
              (std::map<QString, int>{{QStringLiteral("AGENTROLE"), 2}, {QStringLiteral("MASTERROLE"), 2}}));
    EXPECT_TRUE(CanLogIn(login, QStringLiteral("first"), QStringLiteral("MASTERROLE")));

    Edit(login, QStringLiteral("GROUP_ID"), 0);
    // Demotion has two parts: MASTERROLE disappears, and AGENTROLE stays but drops from 2 to 0.
    // Checking only which roles are present would miss a leftover admin option.
    EXPECT_EQ(Roles(login), (std::map<QString, int>{{QStringLiteral("AGENTROLE"), 0}}));
    EXPECT_TRUE(CanLogIn(login, QStringLiteral("first"), QStringLiteral("AGENTROLE")));

    Edit(login, QStringLiteral("AGENT_PASSWORD"), QStringLiteral("second"));
    // The old password must stop working and the new one must work. The second check shows that
    // the first refusal was not caused by a lost user or role.
    EXPECT_FALSE(CanLogIn(login, QStringLiteral("first"), QStringLiteral("AGENTROLE")));
    EXPECT_TRUE(CanLogIn(login, QStringLiteral("second"), QStringLiteral("AGENTROLE")));
}

TEST_F(AgentsServerTest, RenamingALoginMovesTheUserAndTheRoles)
{
    // Group 1 gives the old user both roles with admin option, so the test sees whether the
    // complete set reaches the new name.
    const QString oldLogin = StoreNew(QStringLiteral("OLD"), 1, QStringLiteral("pw"));
    const QString newLogin = s->UniqueLogin(QStringLiteral("RENAMED"));
    s->ForgetUserOnExit(newLogin);
    ASSERT_TRUE(Ds()->Locate(QStringLiteral("AGENT_LOGIN"), oldLogin));
    Ds()->SetValue(QStringLiteral("AGENT_LOGIN"), newLogin);
    // The new login needs a password of its own, because the row holds only the mask and the old
    // password cannot be read back from it.
    Ds()->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("newpw"));
    Ds()->ApplyUpdates();

    EXPECT_FALSE(ServerUser(oldLogin));
    // Grants are listed apart from users, so rows left behind for the old name would show up here
    // even though the user is gone.
    EXPECT_TRUE(Roles(oldLogin).empty());
    EXPECT_TRUE(CanLogIn(newLogin, QStringLiteral("newpw"), QStringLiteral("MASTERROLE")));
    EXPECT_EQ(Roles(newLogin),
              (std::map<QString, int>{{QStringLiteral("AGENTROLE"), 2}, {QStringLiteral("MASTERROLE"), 2}}));
}

TEST_F(AgentsServerTest, RenamingWithoutANewPasswordIsRefusedAndChangesNothing)
{
    const QString oldLogin = StoreNew(QStringLiteral("KEEP"), 0, QStringLiteral("pw"));
    const QString newLogin = s->UniqueLogin(QStringLiteral("NOPW"));
    s->ForgetUserOnExit(newLogin);
    ASSERT_TRUE(Ds()->Locate(QStringLiteral("AGENT_LOGIN"), oldLogin));
    Ds()->SetValue(QStringLiteral("AGENT_LOGIN"), newLogin); // the password column keeps the mask
    EXPECT_THROW(Ds()->ApplyUpdates(), Exception);
    // The refused edit stays in the dataset, so it can still be completed with a password or
    // cancelled.
    EXPECT_TRUE(Ds()->UpdatesPending());
    EXPECT_TRUE(ServerUser(oldLogin));
    EXPECT_FALSE(ServerUser(newLogin));
    EXPECT_EQ(Rows(oldLogin), 1);
    EXPECT_EQ(Rows(newLogin), 0);
}

TEST_F(AgentsServerTest, AWrongAdministratorPasswordCancelsTheStoreCleanly)
{
    // Replaces the working password from SetUp, so the store fails at the step that needs the
    // administrator.
    agents->SetAdminPassword(QStringLiteral("wrong-password"));
    const QString login = s->UniqueLogin(QStringLiteral("NOADM"));
    s->ForgetUserOnExit(login);
    Ds()->Append();
    Ds()->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("Без администратора"));
    Ds()->SetValue(QStringLiteral("AGENT_LOGIN"), login);
    Ds()->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("pw"));
    Ds()->SetValue(QStringLiteral("GROUP_ID"), 0);
    EXPECT_THROW(Ds()->ApplyUpdates(), EDatabaseError);
    EXPECT_EQ(Rows(login), 0);
    EXPECT_FALSE(ServerUser(login));
    EXPECT_TRUE(Roles(login).empty());
    // The new row is still pending with all its fields, which lets the second ApplyUpdates below
    // retry it without entering anything again.
    EXPECT_TRUE(Ds()->UpdatesPending());

    // The refused password is forgotten: the next attempt asks again and goes through.
    int asked = 0;
    agents->SetAdminPasswordSource([&] {
        ++asked;
        return test::SysdbaPassword();
    });
    Ds()->ApplyUpdates();
    // One question covers the whole store, however many steps of it need the administrator.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Rows(login), 1);
    EXPECT_TRUE(ServerUser(login));
}

TEST_F(AgentsServerTest, NoAnswerForTheAdministratorPasswordCancelsTheStore)
{
    // SetUp has already supplied a password, so it must be forgotten before the book has a reason
    // to call the source.
    agents->ForgetAdminPassword();
    agents->SetAdminPasswordSource([] { return QString(); });
    const QString login = s->UniqueLogin(QStringLiteral("CANCEL"));
    Ds()->Append();
    Ds()->SetValue(QStringLiteral("AGENT_LOGIN"), login);
    Ds()->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("pw"));
    Ds()->SetValue(QStringLiteral("GROUP_ID"), 0);
    EXPECT_THROW(Ds()->ApplyUpdates(), Exception);
    EXPECT_EQ(Rows(login), 0);
}

TEST_F(AgentsServerTest, AnExistingServerUserIsNotTakenOver)
{
    // A server user without an agent row: storing an agent under its name must not reset
    // its password.
    const QString taken = s->UniqueLogin(QStringLiteral("TAKEN"));
    s->ForgetUserOnExit(taken);
    // The user is made by plain SQL, past the book, so no AGENTS row knows about it.
    Db().Exec(TFirebirdDialect::CreateUserSql(taken, QStringLiteral("pw"))).finish();
    Db().Exec(TFirebirdDialect::GrantRoleSql(TFirebirdDialect::kAgentRole, taken, false)).finish();
    Ds()->Append();
    // The lower-case spelling still names the same server user, so a check that compared the case
    // would miss the clash. The row count below uses the same spelling, as Rows matches exactly.
    Ds()->SetValue(QStringLiteral("AGENT_LOGIN"), taken.toLower());
    Ds()->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("hijack"));
    // Group 1 differs from the plain AGENTROLE the user already holds. A grant made before the
    // refusal would show in Roles as MASTERROLE or as option 2.
    Ds()->SetValue(QStringLiteral("GROUP_ID"), 1);
    EXPECT_THROW(Ds()->ApplyUpdates(), EDatabaseError);
    EXPECT_TRUE(CanLogIn(taken, QStringLiteral("pw"), QStringLiteral("AGENTROLE")));
    EXPECT_EQ(Rows(taken.toLower()), 0);
    EXPECT_EQ(Roles(taken), (std::map<QString, int>{{QStringLiteral("AGENTROLE"), 0}}));
}

TEST_F(AgentsServerTest, DeletingAnAgentDropsItsUserAndRoles)
{
    const QString login = StoreNew(QStringLiteral("DEL"), 1, QStringLiteral("pw"));
    ASSERT_TRUE(Ds()->Locate(QStringLiteral("AGENT_LOGIN"), login));
    // Delete only marks the row in the dataset; the row, the user and the grants go when
    // ApplyUpdates runs.
    Ds()->Delete();
    Ds()->ApplyUpdates();
    EXPECT_EQ(Rows(login), 0);
    EXPECT_FALSE(ServerUser(login));
    EXPECT_TRUE(Roles(login).empty());
}

TEST_F(AgentsServerTest, AReferencedAgentKeepsItsUserWhenItsRowCannotGo)
{
    const QString login = StoreNew(QStringLiteral("REF"), 0, QStringLiteral("pw"));
    const int id = agents->IdByLogin(login);
    // The client goes in first because the contract refers to it as client 1; the contract in turn
    // refers to the agent by id.
    Db().Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (1, 'К', 'А')"));
    Db().Exec(QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_NUM) "
                             "values (1, 1, ?, current_date, '1')"),
              {id});
    agents->Open();
    ASSERT_TRUE(Ds()->Locate(QStringLiteral("AGENT_LOGIN"), login));
    Ds()->Delete();
    // Refused before the statement, naming the contract, so nothing on the server is touched.
    EXPECT_THROW(Ds()->ApplyUpdates(), EExplained);
    // Row, user and login are checked separately: dropping the user before the row's delete was
    // refused would leave the row in place with nobody behind it.
    EXPECT_EQ(Rows(login), 1);
    EXPECT_TRUE(ServerUser(login));
    EXPECT_TRUE(CanLogIn(login, QStringLiteral("pw"), QStringLiteral("AGENTROLE")));
}

TEST_F(AgentsServerTest, AMasterManagesAgentsButNotHimself)
{
    const QString master = s->AddAgent(QStringLiteral("MASTER"), 1, QStringLiteral("mpw"));
    // The connection is declared before the book, so the book is destroyed first and never
    // outlives the database it points to.
    std::unique_ptr<TDatabase> conn = s->Connect(master, QStringLiteral("mpw"), QStringLiteral("MASTERROLE"));
    TAgents book(conn.get());
    book.SetAdminPassword(test::SysdbaPassword());
    book.Open();
    TDataSet* ds = book.DataSet();

    // A new agent stored from the master's session: the roles are granted by the master.
    const QString login = s->UniqueLogin(QStringLiteral("BYMASTER"));
    s->ForgetUserOnExit(login);
    ds->Append();
    ds->SetValue(QStringLiteral("AGENT_LOGIN"), login);
    ds->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("apw"));
    ds->SetValue(QStringLiteral("GROUP_ID"), 0);
    ds->ApplyUpdates();
    EXPECT_TRUE(CanLogIn(login, QStringLiteral("apw"), QStringLiteral("AGENTROLE")));

    ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), master, {true, false}));
    ds->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("Сам себе"));
    // The message is checked as well as the throw, hence try and catch. FAIL returns from the test
    // if nothing is thrown. Only the start of the message is compared, so the detail after the
    // prefix may vary.
    try {
        ds->ApplyUpdates();
        FAIL() << "expected the refusal";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Нельзя изменить параметры для текущего пользователя \n\nInfo: TClients:")));
    }
    // The refused name change is still pending. Without cancelling it, the next ApplyUpdates would
    // meet it again, and the refusal of the delete would not be tested on its own.
    ds->CancelUpdates();
    ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), master, {true, false}));
    ds->Delete();
    try {
        ds->ApplyUpdates();
        FAIL() << "expected the refusal";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Нельзя удалить текущего пользователя \n\nInfo: TClients:")));
    }
    // After both refusals the master must still have his password, his role and his row.
    EXPECT_TRUE(CanLogIn(master, QStringLiteral("mpw"), QStringLiteral("MASTERROLE")));
    EXPECT_EQ(Rows(master), 1);
}

// Agents made by the administrator tool (TSchema::AddAgent, as create-db and add-agent do) or
// promoted by another master hold grants that the master at the book did not make; demoting,
// renaming and deleting them still takes every grant away.
TEST_F(AgentsServerTest, AMasterDemotesRenamesAndDeletesAgentsWhoeverGrantedTheirRoles)
{
    // BOSS will work at the book. The others are his subjects, with different starting grants:
    // BYTOOL, TORENAME and GONE begin in group 1, while BYOTHER begins in group 0 and is promoted
    // by OTHER below.
    const QString boss = s->AddAgent(QStringLiteral("BOSS"), 1, QStringLiteral("bpw"));
    const QString other = s->AddAgent(QStringLiteral("OTHER"), 1, QStringLiteral("opw"));
    const QString byTool = s->AddAgent(QStringLiteral("BYTOOL"), 1, QStringLiteral("pw1"));
    const QString byOther = s->AddAgent(QStringLiteral("BYOTHER"), 0, QStringLiteral("pw2"));
    const QString renamed = s->AddAgent(QStringLiteral("TORENAME"), 1, QStringLiteral("pw3"));
    const QString gone = s->AddAgent(QStringLiteral("GONE"), 1, QStringLiteral("pw4"));
    const QString newName = s->UniqueLogin(QStringLiteral("RENAMED"));
    s->ForgetUserOnExit(newName);
    {
        // The other master promotes BYOTHER on his own connection.
        std::unique_ptr<TDatabase> conn = s->Connect(other, QStringLiteral("opw"), TFirebirdDialect::kMasterRole);
        // BYOTHER already holds AGENTROLE from SYSDBA. A grant from a second grantor is recorded
        // beside the first instead of replacing it, so he ends up with three grants for two roles.
        conn->Exec(TFirebirdDialect::GrantRoleSql(TFirebirdDialect::kAgentRole, byOther, true));
        conn->Exec(TFirebirdDialect::GrantRoleSql(TFirebirdDialect::kMasterRole, byOther, true));
        // The promotion bypasses the book, so the row is brought into line by hand. The later edit
        // to group 0 is then a real change from 1.
        conn->Exec(QStringLiteral("update AGENTS set GROUP_ID = 1 where AGENT_LOGIN = ?"), {byOther});
    }
    // This is the precondition of the test: without grants from different grantors, the demotions
    // below would prove nothing. The literal follows the sorted order of Grants, with OTHER's
    // login ahead of SYSDBA.
    ASSERT_EQ(Grants(byOther),
              (QStringList{QStringLiteral("AGENTROLE by ") + other, QStringLiteral("AGENTROLE by SYSDBA"),
                           QStringLiteral("MASTERROLE by ") + other}));
    ASSERT_EQ(Grants(byTool),
              (QStringList{QStringLiteral("AGENTROLE by SYSDBA"), QStringLiteral("MASTERROLE by SYSDBA")}));

    // None of the grants listed above came from BOSS, whose session now has to take them away.
    std::unique_ptr<TDatabase> conn = s->Connect(boss, QStringLiteral("bpw"), TFirebirdDialect::kMasterRole);
    TAgents book(conn.get());
    book.SetAdminPassword(test::SysdbaPassword());
    book.Open();
    TDataSet* ds = book.DataSet();
    // Does the work of the fixture's Edit, but on the book opened by BOSS. A change of login also
    // sets a password, since a rename that keeps the mask is refused.
    auto edit = [&](const QString& login, const QString& field, const QVariant& value) {
        if (!ds->Active())
            book.Open();
        ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), login));
        ds->SetValue(field, value);
        if (field == QLatin1String("AGENT_LOGIN"))
            ds->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("newpw"));
        ds->ApplyUpdates();
    };
    // What a demoted agent must be left with: one plain role and one grantor. BYTOOL goes from two
    // grants to this one, and BYOTHER from three, losing both that OTHER made.
    const QStringList agentOnly{QStringLiteral("AGENTROLE by SYSDBA")};

    edit(byTool, QStringLiteral("GROUP_ID"), 0);
    EXPECT_EQ(Grants(byTool), agentOnly);
    edit(byOther, QStringLiteral("GROUP_ID"), 0);
    EXPECT_EQ(Grants(byOther), agentOnly);
    // The demotion left the password column alone, so the password given by AddAgent must still
    // work.
    EXPECT_TRUE(CanLogIn(byOther, QStringLiteral("pw2"), QStringLiteral("AGENTROLE")));

    edit(renamed, QStringLiteral("AGENT_LOGIN"), newName);
    EXPECT_TRUE(Grants(renamed).isEmpty());
    // The renamed agent was in group 1 and keeps both roles. Their grantor is SYSDBA, although the
    // book runs on the connection of BOSS.
    EXPECT_EQ(Grants(newName),
              (QStringList{QStringLiteral("AGENTROLE by SYSDBA"), QStringLiteral("MASTERROLE by SYSDBA")}));
    EXPECT_FALSE(ServerUser(renamed));

    // The delete does not go through the edit lambda, so the book has to be reopened here if the
    // last store left it closed.
    if (!ds->Active())
        book.Open();
    ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), gone));
    ds->Delete();
    ds->ApplyUpdates();
    // Grants, user and row are all checked, as each could be left behind without the others.
    EXPECT_TRUE(Grants(gone).isEmpty());
    EXPECT_FALSE(ServerUser(gone));
    EXPECT_EQ(Rows(gone), 0);
}

} // namespace
