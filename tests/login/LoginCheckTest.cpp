#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "shell/MainData.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

// One server database for the suite: creating users and databases on the server is slow.
class LoginCheck : public ::testing::Test
{
protected:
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
    const QString agent = server_->AddAgent(QStringLiteral("agent"), 0, QStringLiteral("Пароль!1"));
    const QString master = server_->AddAgent(QStringLiteral("master"), 1, QStringLiteral("m@st3r"));
    // A user holding no role at all still gets the agents' role.
    const QString bare = server_->AddAgent(QStringLiteral("bare"), 0, QStringLiteral("bare"));
    server_->Db().Exec(QStringLiteral("REVOKE AGENTROLE FROM ") + TFirebirdDialect::QuoteLogin(bare));

    struct Case
    {
        QString login;
        QString password;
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
        TMainDataMod dm;
        dm.ZalogarDb.SetDatabaseName(server_->Name());
        dm.LoginCheck(c.login, c.password);
        EXPECT_TRUE(dm.ZalogarDb.Connected()) << c.login.toStdString();
        EXPECT_EQ(dm.Role(), c.role) << c.login.toStdString();
        EXPECT_EQ(dm.ZalogarDb.ParamValue(QStringLiteral("sql_role_name")), c.role);
        EXPECT_EQ(dm.ZalogarDb.Scalar(QStringLiteral("select trim(CURRENT_ROLE) from RDB$DATABASE")).toString(),
                  c.serverRole)
            << c.login.toStdString();
        EXPECT_EQ(dm.ZalogarDb.Params().mid(0, 3),
                  TDatabase::LoginParams(c.login, c.password));
    }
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
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(dm.ZalogarDb.Connected());
    EXPECT_TRUE(dm.LoggedUser().isEmpty());
}

TEST_F(LoginCheck, AgentRoleIsRefusedWhatOnlyMastersMayDo)
{
    const QString agent = server_->AddAgent(QStringLiteral("del"), 0, QStringLiteral("pw"));
    TMainDataMod dm;
    dm.ZalogarDb.SetDatabaseName(server_->Name());
    dm.LoginCheck(agent, QStringLiteral("pw"));
    EXPECT_THROW(dm.ZalogarDb.Exec(QStringLiteral("delete from CONTRACTS where CONTRACT_ID = ?"), {1}),
                 EDatabaseError);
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
    const Case cases[] = {
        {"same", program, agent, QStringLiteral("apw"), {}},
        {"newer, agent", program + 1, agent, QStringLiteral("apw"),
         QStringLiteral("База данных создана более новой версией программы (версия схемы %1, эта программа знает только %2)")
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
        admin.Exec(QStringLiteral("delete from SCHEMA_VERSION where VERSION > ?"), {program});
        if (c.version > program)
            admin.Exec(QStringLiteral("insert into SCHEMA_VERSION (VERSION, SCRIPT) values (?, 'future.sql')"), {c.version});
        TMainDataMod dm;
        dm.ZalogarDb.SetDatabaseName(server_->Name());
        // The older schema is the same one seen without its latest script.
        const QVariant script = admin.Scalar(QStringLiteral("select SCRIPT from SCHEMA_VERSION where VERSION = ?"), {program});
        if (c.version < program)
            admin.Exec(QStringLiteral("delete from SCHEMA_VERSION where VERSION = ?"), {program});
        try {
            dm.LoginCheck(c.login, c.password);
            EXPECT_TRUE(c.start.isEmpty()) << "accepted";
            EXPECT_TRUE(dm.ZalogarDb.Connected());
        } catch (const EExplained& e) {
            EXPECT_FALSE(c.start.isEmpty()) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().startsWith(c.start)) << e.Message().toStdString();
            EXPECT_FALSE(dm.ZalogarDb.Connected());
        }
        if (c.version < program)
            admin.Exec(QStringLiteral("insert into SCHEMA_VERSION (VERSION, SCRIPT) values (?, ?)"), {program, script});
    }
    admin.Exec(QStringLiteral("delete from SCHEMA_VERSION where VERSION > ?"), {program});
}

} // namespace
