/*
 * Runs TMainDataMod::LoginCheck against a real server and checks who gets in, under which role and
 * user name, and what remains after a refusal. A test creates its users through server_, then
 * points a fresh TMainDataMod at the same database, logs in and examines the role, user and
 * connection. The database is shared by the whole suite, so whatever a test alters in common
 * tables has to be restored. Refusals come in two kinds: EDatabaseError for what the server
 * rejects, and the program's own messages for what it decides itself.
 */
#include "data/Books.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/Schema.h"
#include "shell/MainData.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

// One server database for the suite: creating users and databases on the server is slow.
class LoginCheck : public ::testing::Test
{
protected:
    // release() hands the object over to a plain static pointer, so the suite has to delete it
    // itself at the end.
    static void SetUpTestSuite() { server_ = test::TTestDatabase::Server(QStringLiteral("login")).release(); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    static test::TTestDatabase* server_;
};

test::TTestDatabase* LoginCheck::server_ = nullptr;

TEST_F(LoginCheck, RoleFollowsTheServersGrants)
{
    // Group 0 gives an agent and group 1 a master. Later steps use the returned login, which is
    // the name the server knows.
    const QString agent = server_->AddAgent(QStringLiteral("agent"), 0, QStringLiteral("Пароль!1"));
    const QString master = server_->AddAgent(QStringLiteral("master"), 1, QStringLiteral("m@st3r"));
    // A user holding no role at all still gets the agents' role.
    const QString bare = server_->AddAgent(QStringLiteral("bare"), 0, QStringLiteral("bare"));
    // Only the grant is taken away. The user is still an agent of this database, so LoginCheck
    // accepts the login and asks for AGENTROLE.
    server_->Db().Exec(QStringLiteral("REVOKE AGENTROLE FROM ") + TFirebirdDialect::QuoteLogin(bare));

    struct Case
    {
        QString login;
        QString password;
        // The role LoginCheck settles on and sends with the connection; empty when it asks for
        // none.
        QString role;
        QString serverRole; // what the server grants: a role never granted is dropped
    };
    const Case cases[] = {
        {agent, QStringLiteral("Пароль!1"), QStringLiteral("AGENTROLE"), QStringLiteral("AGENTROLE")},
        {master, QStringLiteral("m@st3r"), QStringLiteral("MASTERROLE"), QStringLiteral("MASTERROLE")},
        {bare, QStringLiteral("bare"), QStringLiteral("AGENTROLE"), QStringLiteral("NONE")},
        {QStringLiteral("sysdba"), test::SysdbaPassword(), QString(), QStringLiteral("NONE")},
    };
    for (const Case& c : cases) {
        // A new module for each case, so that no connection, role or parameter carries over from
        // the one before.
        TMainDataMod dm;
        dm.ZalogarDb.SetDatabaseName(server_->Name());
        dm.LoginCheck(c.login, c.password);
        EXPECT_TRUE(dm.ZalogarDb.Connected()) << c.login.toStdString();
        EXPECT_EQ(dm.Role(), c.role) << c.login.toStdString();
        // Shows which role was requested; the query after it shows which one is in force. For bare
        // they differ: AGENTROLE was asked for and the server reports NONE.
        EXPECT_EQ(dm.ZalogarDb.ParamValue(QStringLiteral("sql_role_name")), c.role);
        EXPECT_EQ(dm.ZalogarDb.Scalar(QStringLiteral("select trim(CURRENT_ROLE) from RDB$DATABASE")).toString(),
                  c.serverRole)
            << c.login.toStdString();
        // LoginParams is given no role, so only the three leading entries are compared.
        EXPECT_EQ(dm.ZalogarDb.Params().mid(0, 3), TDatabase::LoginParams(c.login, c.password));
    }
}

// The server compares user names without regard to case: a login typed in any case is the
// same user, and one that is not a plain identifier logs in as it was created.
TEST_F(LoginCheck, LoginsInAnyCaseCyrillicOrWithAQuoteLogInAsCreated)
{
    const QString master = server_->AddAgent(QStringLiteral("master"), 1, QStringLiteral("m1"));
    const QString cyrillic = server_->AddAgent(QStringLiteral("кассир"), 0, QStringLiteral("Пароль"));
    const QString quoted = server_->AddAgent(QStringLiteral("o\"brien"), 0, QStringLiteral("q1"));
    // Right at the limit: 31 bytes must pass, while the next test has 32 refused.
    const QString longest = server_->AddAgent(QString(31, QLatin1Char('l')), 0, QStringLiteral("l1"));
    // Stops the test if the name came back with another length, because the case would then no
    // longer sit on the limit.
    ASSERT_EQ(longest.toUtf8().size(), 31);

    // One made by the agents' book, typed there in lower case.
    TAgents book(&server_->Db());
    // Creating a server user needs administrator rights, so the password is handed over before
    // ApplyUpdates stores the agent.
    book.SetAdminPassword(test::SysdbaPassword());
    book.Open();
    const QString viaBook = server_->UniqueLogin(QStringLiteral("продавец"));
    // The book creates this user and not AddAgent, so the login is registered by hand, before the
    // user exists.
    server_->ForgetUserOnExit(viaBook);
    book.DataSet()->Append();
    book.DataSet()->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("Продавец"));
    // Entered in lower case on purpose: the stored row must come out in the spelling of viaBook.
    book.DataSet()->SetValue(QStringLiteral("AGENT_LOGIN"), viaBook.toLower());
    book.DataSet()->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("b1"));
    book.DataSet()->SetValue(QStringLiteral("GROUP_ID"), 1);
    book.DataSet()->ApplyUpdates();
    EXPECT_EQ(
        server_->Db()
            .Scalar(QStringLiteral("select AGENT_LOGIN from AGENTS where AGENT_NAME = ?"), {QStringLiteral("Продавец")})
            .toString(),
        viaBook)
        << "stored as the server stores the user name";

    struct Case
    {
        const char* name;
        QString typed;
        QString password;
        // The stored spelling, expected from LoggedUser as well as from the server's CURRENT_USER.
        QString user;
        QString role;
    };
    const Case cases[] = {
        {"lower case", master.toLower(), QStringLiteral("m1"), master, QStringLiteral("MASTERROLE")},
        {"as created", master, QStringLiteral("m1"), master, QStringLiteral("MASTERROLE")},
        {"Cyrillic in lower case", cyrillic.toLower(), QStringLiteral("Пароль"), cyrillic, QStringLiteral("AGENTROLE")},
        {"a quote, lower case", quoted.toLower(), QStringLiteral("q1"), quoted, QStringLiteral("AGENTROLE")},
        {"31 bytes", longest.toLower(), QStringLiteral("l1"), longest, QStringLiteral("AGENTROLE")},
        {"made by the book", viaBook.toLower(), QStringLiteral("b1"), viaBook, QStringLiteral("MASTERROLE")},
    };
    for (const Case& c : cases) {
        TMainDataMod dm;
        dm.ZalogarDb.SetDatabaseName(server_->Name());
        try {
            dm.LoginCheck(c.typed, c.password);
        } catch (const Exception& e) {
            ADD_FAILURE() << c.name << ": " << e.Message().toStdString();
            // The checks below need a connection, so a failed login is recorded and the loop goes
            // on with the next case.
            continue;
        }
        EXPECT_EQ(dm.LoggedUser(), c.user) << c.name;
        EXPECT_EQ(dm.ZalogarDb.Scalar(QStringLiteral("select trim(CURRENT_USER) from RDB$DATABASE")).toString(), c.user)
            << c.name;
        EXPECT_EQ(dm.ZalogarDb.Scalar(QStringLiteral("select trim(CURRENT_ROLE) from RDB$DATABASE")).toString(), c.role)
            << c.name;
        TAgents agents(&dm.ZalogarDb);
        // The lookup in AGENTS has to ignore case as the server does, so the typed and the stored
        // spelling must lead to the same id.
        EXPECT_EQ(agents.IdByLogin(c.typed), agents.IdByLogin(c.user)) << c.name;
        // The password is still checked, whatever the case of the login.
        TMainDataMod wrong;
        // A separate module, so the failed attempt does not disturb the session held by dm.
        wrong.ZalogarDb.SetDatabaseName(server_->Name());
        EXPECT_THROW(wrong.LoginCheck(c.typed, c.password + QLatin1Char('x')), EDatabaseError) << c.name;
    }
}

TEST_F(LoginCheck, TooLongLoginsAreRefusedBeforeTheServerAndItStaysUp)
{
    // Both logins take 32 bytes in UTF-8: 32 Latin letters of one byte, and 16 Cyrillic letters of
    // two bytes each. The limit counts bytes, so a check by characters would let the second one
    // through.
    for (const QString& login : {QString(32, QLatin1Char('l')), QString(16, QChar(0x0436))}) {
        TMainDataMod dm;
        dm.ZalogarDb.SetDatabaseName(server_->Name());
        try {
            dm.LoginCheck(login, QStringLiteral("x"));
            ADD_FAILURE() << "accepted " << login.toStdString();
        } catch (const EDatabaseError& e) {
            // This handler stands before the one for Exception, which would otherwise take the
            // error too and hide that the server had been asked.
            ADD_FAILURE() << "sent to the server: " << e.Message().toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("слишком длинный"))) << e.Message().toStdString();
        }
        EXPECT_FALSE(dm.ZalogarDb.Connected());
    }
    // 15 Cyrillic letters fit.
    const QString fifteen = QString(15, QChar(0x0436));
    server_->ForgetUserOnExit(fifteen);
    // The login is fixed and not made by UniqueLogin, so a user left by an earlier run could be in
    // the way of creating it.
    TFirebirdDialect::DropUserIfExists(server_->Db(), fifteen);
    TNewAgent a;
    a.login = fifteen;
    a.name = QStringLiteral("Пятнадцать букв");
    a.password = QStringLiteral("p15");
    TSchema::AddAgent(server_->Db(), a, true);
    TMainDataMod dm;
    dm.ZalogarDb.SetDatabaseName(server_->Name());
    dm.LoginCheck(fifteen, QStringLiteral("p15"));
    // Created in lower case and reported in upper case: the folding covers Cyrillic letters too.
    EXPECT_EQ(dm.LoggedUser(), fifteen.toUpper());
    EXPECT_TRUE(server_->Db().Connected());
    // A round trip proves more than Connected(): the server must still answer on the connection
    // opened before the refused logins.
    EXPECT_EQ(server_->Db().Scalar(QStringLiteral("select 1 from RDB$DATABASE")).toInt(), 1);
}

TEST_F(LoginCheck, AServerUserWhoIsNoAgentHereIsRefused)
{
    // A user of the server with the agents' role but no row in this database.
    const QString stranger = server_->UniqueLogin(QStringLiteral("stranger"));
    server_->ForgetUserOnExit(stranger);
    TFirebirdDialect::DropUserIfExists(server_->Db(), stranger);
    // Created with separate statements because AddAgent would also add the agent to this database,
    // which is just what the test has to do without.
    TFirebirdDialect::ExecAdminStatement(server_->Db(), TFirebirdDialect::CreateUserSql(stranger, QStringLiteral("s1")),
                                         QStringLiteral("create user"));
    server_->Db().Exec(TFirebirdDialect::GrantRoleSql(TFirebirdDialect::kAgentRole, stranger, false));
    TMainDataMod dm;
    dm.ZalogarDb.SetDatabaseName(server_->Name());
    try {
        // Name and password are right, so the server has no reason to refuse; the refusal has to
        // come from the program. The login is typed in lower case, while the message must name the
        // stored spelling.
        dm.LoginCheck(stranger.toLower(), QStringLiteral("s1"));
        FAIL() << "accepted";
    } catch (const EDatabaseError& e) {
        FAIL() << "raw database error: " << e.Message().toStdString();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Пользователь \"%1\" не является агентом этой базы данных").arg(stranger)))
            << e.Message().toStdString();
    }
    // A refusal after the server has accepted the password must still end with the connection
    // closed.
    EXPECT_FALSE(dm.ZalogarDb.Connected());
}

TEST_F(LoginCheck, WrongPasswordIsRefusedWithTheServersErrorAndLeavesNoConnection)
{
    const QString agent = server_->AddAgent(QStringLiteral("wrong"), 0, QStringLiteral("right"));
    TMainDataMod dm;
    dm.ZalogarDb.SetDatabaseName(server_->Name());
    try {
        dm.LoginCheck(agent, QStringLiteral("wrong"));
        FAIL() << "accepted a wrong password";
    } catch (const EDatabaseError& e) {
        // The wording belongs to the server, so only the exception type and a non-empty text are
        // checked.
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(dm.ZalogarDb.Connected());
    // A failed login must not leave the name behind as if that user were logged in.
    EXPECT_TRUE(dm.LoggedUser().isEmpty());
}

TEST_F(LoginCheck, AgentRoleIsRefusedWhatOnlyMastersMayDo)
{
    const QString agent = server_->AddAgent(QStringLiteral("del"), 0, QStringLiteral("pw"));
    TMainDataMod dm;
    dm.ZalogarDb.SetDatabaseName(server_->Name());
    dm.LoginCheck(agent, QStringLiteral("pw"));
    // Firebird checks privileges when it prepares a statement, so the rows addressed here need not
    // exist for the refusal.
    EXPECT_THROW(dm.ZalogarDb.Exec(QStringLiteral("delete from CONTRACTS where CONTRACT_ID = ?"), {1}), EDatabaseError);
    EXPECT_THROW(dm.ZalogarDb.Exec(QStringLiteral("update AGENTS set AGENT_NAME = ? where AGENT_ID = ?"),
                                   {QStringLiteral("x"), 1}),
                 EDatabaseError);
}

} // namespace

namespace {

// A database whose schema is not the program's is refused at login with a message for the
// user: a newer one needs a newer program; an older one is upgraded by a master.
TEST_F(LoginCheck, ASchemaOtherThanTheProgramsIsRefusedWithWhatToDo)
{
    const QString agent = server_->AddAgent(QStringLiteral("ver_agent"), 0, QStringLiteral("apw"));
    const QString master = server_->AddAgent(QStringLiteral("ver_master"), 1, QStringLiteral("mpw"));
    const int program = TSchema::ProgramVersion();
    // The cases are built around ProgramVersion(), so it must equal the highest version the schema
    // scripts reach.
    ASSERT_EQ(program, TSchema().LatestVersion());
    TDatabase& admin = server_->Db();
    struct Case
    {
        const char* name;
        int version; // the highest SCHEMA_VERSION row
        QString login;
        QString password;
        QString start; // of the message; empty: accepted
    };
    // Versions are relative to the program's, so the table stays valid when the schema grows. If
    // the program's version were 7, the cases would run with 7, 8, 8, 6 and 6.
    const Case cases[] = {
        {"same", program, agent, QStringLiteral("apw"), {}},
        {"newer, agent", program + 1, agent, QStringLiteral("apw"),
         QStringLiteral(
             "База данных создана более новой версией программы (версия схемы %1, эта программа знает только %2)")
             .arg(program + 1)
             .arg(program)},
        {"newer, master", program + 1, master, QStringLiteral("mpw"),
         QStringLiteral("База данных создана более новой версией программы")},
        {"older, master", program - 1, master, QStringLiteral("mpw"),
         QStringLiteral("База данных устарела (версия схемы %1, программе нужна %2): обновите её командой "
                        "\"zalogar2-admin upgrade-db %3\"")
             .arg(program - 1)
             .arg(program)
             .arg(server_->Name())},
        {"older, agent", program - 1, agent, QStringLiteral("apw"),
         QStringLiteral("База данных устарела (версия схемы %1, программе нужна %2): попросите мастера обновить её")
             .arg(program - 1)
             .arg(program)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the extra row of a preceding newer case, so each case starts from the program's
        // own version.
        admin.Exec(QStringLiteral("delete from SCHEMA_VERSION where VERSION > ?"), {program});
        // One additional row is enough to make the database newer, since the highest VERSION
        // counts.
        if (c.version > program)
            admin.Exec(QStringLiteral("insert into SCHEMA_VERSION (VERSION, SCRIPT) values (?, 'future.sql')"),
                       {c.version});
        TMainDataMod dm;
        dm.ZalogarDb.SetDatabaseName(server_->Name());
        // The older schema is the same one seen without its latest script.
        const QVariant script = admin.Scalar(QStringLiteral("select SCRIPT from SCHEMA_VERSION where VERSION = ?"),
                                             {program});
        // The script name was read just above, before this deletion, so the same row can be put
        // back after the login.
        if (c.version < program)
            admin.Exec(QStringLiteral("delete from SCHEMA_VERSION where VERSION = ?"), {program});
        try {
            dm.LoginCheck(c.login, c.password);
            // Reached only when LoginCheck returns, which is right just for a case without a
            // message.
            EXPECT_TRUE(c.start.isEmpty()) << "accepted";
            EXPECT_TRUE(dm.ZalogarDb.Connected());
        } catch (const EExplained& e) {
            // Needed besides the next check, because startsWith is true for an empty start and
            // would let an unexpected refusal pass.
            EXPECT_FALSE(c.start.isEmpty()) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().startsWith(c.start)) << e.Message().toStdString();
            EXPECT_FALSE(dm.ZalogarDb.Connected());
        }
        // Restored before the next case and the next test: without this row the shared database
        // counts as outdated and LoginCheck refuses its users.
        if (c.version < program)
            admin.Exec(QStringLiteral("insert into SCHEMA_VERSION (VERSION, SCRIPT) values (?, ?)"), {program, script});
    }
    // The loop clears newer rows only at the start of a case, so one would remain for the other
    // tests if a newer case came last.
    admin.Exec(QStringLiteral("delete from SCHEMA_VERSION where VERSION > ?"), {program});
}

} // namespace
