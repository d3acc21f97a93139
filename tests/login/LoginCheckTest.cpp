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
