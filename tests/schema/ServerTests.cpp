// Roles and server users. The role checks run on the embedded engine (which checks SQL
// privileges but no passwords) and on the server (which checks both).

#include "SchemaHelpers.h"
#include "TestDatabase.h"

#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/Schema.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zalogar;
using namespace zalogar::test;

namespace {

using Kind = TTestDatabase::Kind;

// Passwords with quotes of both kinds: they enter CREATE USER as literals.
const QString kAgentPassword = QStringLiteral("ag'ent\"1!");
// Two quotes stand side by side here, so escaping has to double each of them; if the pair went
// through unchanged, the server would store a single quote and a login with this text would fail.
const QString kMasterPassword = QStringLiteral("ma'st''er");

// Reads the role names granted to a login. The login is upper-cased because Firebird stores
// unquoted names that way, so callers may pass any letter case; a login without grants gives an
// empty list.
QStringList Roles(TDatabase& db, const QString& login)
{
    QSqlQuery q = db.ExecNamed(TFirebirdDialect::UserRolesSql(), {{QStringLiteral("Usr_N"), login.toUpper()}});
    QStringList roles;
    while (q.next())
        roles << q.value(0).toString().trimmed();
    // Sorting makes the comparisons independent of row order. The master's expected list names
    // kAgentRole first, so that constant has to sort before kMasterRole.
    roles.sort();
    return roles;
}

// A named statement that takes its connection as an argument, so the same list can run under the
// agent's role and under the master's. The name only labels failure messages.
struct TWrite
{
    const char* name;
    std::function<void(TDatabase&)> run;
};

class RolesTest : public ::testing::TestWithParam<Kind>
{
protected:
    // Runs before each test on each engine, so a test may delete or change these rows without
    // affecting another. It leaves two agents, one client and one contract with one operation per
    // variant, which the counts in the tests rely on.
    void SetUp() override
    {
        t_ = GetParam() == Kind::Server ? TTestDatabase::Server(QStringLiteral("roles"))
                                        : TTestDatabase::Embedded(QStringLiteral("roles"));
        agent_ = t_->AddAgent(QStringLiteral("agent"), 0, kAgentPassword);
        master_ = t_->AddAgent(QStringLiteral("master"), 1, kMasterPassword);
        TDatabase& db = t_->Db();
        client_ = AddClient(db, QStringLiteral("Клиент"));
        // AddAgent hands back the login and not the key, so the id that contracts and operations
        // refer to is looked up here.
        agentId_ = db.Scalar(QStringLiteral("SELECT AGENT_ID FROM AGENTS WHERE AGENT_LOGIN = ?"), {agent_}).toInt();
        // The order of this list fixes the indexes: contracts_[0] is the kFirstVariant contract
        // and contracts_[1] the kPenaltyVariant one. The tests pair them with tables on that
        // basis.
        for (const TVariantTables* v : {&kFirstVariant, &kPenaltyVariant}) {
            const int c = AddContract(db, *v, QStringLiteral("1"), client_, agentId_);
            AddOperation(db, *v, c, client_, agentId_, 100, 50);
            contracts_ << c;
        }
    }

    // Writes a master may do and an agent may not.
    std::vector<TWrite> MasterOnlyWrites()
    {
        const int c1 = contracts_[0];
        const int c2 = contracts_[1];
        // Order matters when the master runs this list. Deleting a contract cascades to its
        // operation, so the later DELETE on that operation matches no row and only proves the
        // privilege, which Firebird checks whether or not rows match.
        return {
            {"delete a contract",
             [c1](TDatabase& db) { db.Exec(QStringLiteral("DELETE FROM CONTRACTS WHERE CONTRACT_ID = ?"), {c1}); }},
            {"delete a penalty contract",
             [c2](TDatabase& db) {
                 db.Exec(QStringLiteral("DELETE FROM PENALTY_CONTRACTS WHERE CONTRACT_ID = ?"), {c2});
             }},
            {"delete an operation",
             [c1](TDatabase& db) { db.Exec(QStringLiteral("DELETE FROM OPERATIONS WHERE DEPOSIT_ID = ?"), {c1}); }},
            {"delete a penalty operation",
             [c2](TDatabase& db) {
                 db.Exec(QStringLiteral("DELETE FROM PENALTY_OPERATIONS WHERE DEPOSIT_ID = ?"), {c2});
             }},
            {"insert an agent", [](TDatabase& db) { AddAgentRow(db, QStringLiteral("NEWBIE"), 0); }},
            {"change the pawnshop's details",
             [](TDatabase& db) {
                 db.Exec(QStringLiteral("UPDATE PAWNSHOP_DETAILS SET PHONE = '+7 000' WHERE ID = 1"));
             }},
            {"change an agent's group",
             [this](TDatabase& db) {
                 // This lambda captures the fixture, unlike the ones above that copy ids, so the
                 // list must not outlive the running test. Run by the agent, it would be an
                 // attempt to promote himself.
                 db.Exec(QStringLiteral("UPDATE AGENTS SET GROUP_ID = 1 WHERE AGENT_LOGIN = ?"), {agent_});
             }},
        };
    }

    // Owns the database. The tests keep their extra connections in local variables, so those are
    // closed before this member is destroyed.
    std::unique_ptr<TTestDatabase> t_;
    QString agent_;
    QString master_;
    int client_ = 0;
    int agentId_ = 0;
    QList<int> contracts_;
};

} // namespace

TEST_P(RolesTest, RoleGrantsFollowTheAgentsGroup)
{
    EXPECT_EQ(Roles(t_->Db(), agent_), QStringList{TFirebirdDialect::kAgentRole});
    EXPECT_EQ(Roles(t_->Db(), master_), (QStringList{TFirebirdDialect::kAgentRole, TFirebirdDialect::kMasterRole}));
    // The role query is readable by the agent himself.
    auto db = t_->Connect(agent_, kAgentPassword, TFirebirdDialect::kAgentRole);
    EXPECT_EQ(Roles(*db, agent_), QStringList{TFirebirdDialect::kAgentRole});
    // Firebird lets a user connect with a role he was not granted and then reports NONE, so a
    // successful connection proves nothing by itself and the active role is read back.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")).toString().trimmed(),
              TFirebirdDialect::kAgentRole);
}

TEST_P(RolesTest, AgentRoleIsRefusedMastersWritesButDoesTheDailyWork)
{
    auto db = t_->Connect(agent_, kAgentPassword, TFirebirdDialect::kAgentRole);
    for (const TWrite& w : MasterOnlyWrites()) {
        // A plain EXPECT_THROW would also accept a mistyped table name or a broken constraint.
        // Catching the exception lets the SQL code be compared, so only a missing privilege counts
        // as a refusal.
        try {
            w.run(*db);
            // ADD_FAILURE records the failure without leaving the loop, so one forbidden write
            // that gets through does not hide the result of the others.
            ADD_FAILURE() << w.name << ": the server allowed it";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.SqlCode(), TFirebirdDialect::kNoPermission) << w.name << ": " << e.what();
        }
    }
    // Counted over the fixture's own connection, the rows are still those from SetUp: one
    // contract, one operation and two agents, with no NEWBIE among them.
    EXPECT_EQ(Count(t_->Db(), QStringLiteral("CONTRACTS")), 1);
    EXPECT_EQ(Count(t_->Db(), QStringLiteral("OPERATIONS")), 1);
    EXPECT_EQ(Count(t_->Db(), QStringLiteral("AGENTS")), 2);

    // What the agents' own commands write: new contracts of both variants with operations,
    // closing, listing and selling, clients and places.
    const std::vector<TWrite> daily = {
        {"new contract",
         [this](TDatabase& d) {
             const int c = AddContract(d, kFirstVariant, QStringLiteral("2"), client_, agentId_);
             AddOperation(d, kFirstVariant, c, client_, agentId_, 0, 300);
             d.Exec(QStringLiteral("UPDATE OPERATIONS SET OP_PERC_SUM = 310 WHERE DEPOSIT_ID = ?"), {c});
             d.Exec(QStringLiteral("UPDATE DEPOSITS SET DEPOSIT_SUM = 5000 WHERE CONTRACT_ID = ?"), {c});
         }},
        {"new penalty contract",
         [this](TDatabase& d) {
             const int c = AddContract(d, kPenaltyVariant, QStringLiteral("2"), client_, agentId_);
             AddOperation(d, kPenaltyVariant, c, client_, agentId_, 100, 300);
         }},
        {"close a contract",
         [this](TDatabase& d) {
             d.Exec(QStringLiteral("UPDATE CONTRACTS SET CONTRACT_STATE = 1, CONTRACT_CLOSE = ? WHERE CONTRACT_ID = ?"),
                    {QDate(2024, 6, 1), contracts_[0]});
         }},
        {"list, withdraw, sell",
         [this](TDatabase& d) {
             // The three TOSALE statements depend on each other: the row must exist to be updated,
             // and it is removed again before the same contract goes into SALES.
             d.Exec(QStringLiteral("INSERT INTO TOSALE VALUES (?, ?, 9000, NULL)"), {contracts_[1], agentId_});
             d.Exec(QStringLiteral("UPDATE TOSALE SET TOSALE_SUM = 8000 WHERE CONTRACT_ID = ?"), {contracts_[1]});
             d.Exec(QStringLiteral("DELETE FROM TOSALE WHERE CONTRACT_ID = ?"), {contracts_[1]});
             d.Exec(QStringLiteral("INSERT INTO SALES VALUES (?, ?, 9000, 7, 9, NULL)"), {contracts_[1], agentId_});
             d.Exec(QStringLiteral("UPDATE SALES SET SALE_SUM = 9100 WHERE CONTRACT_ID = ?"), {contracts_[1]});
         }},
        {"clients and places",
         [](TDatabase& d) {
             // The client and the place deleted here are the ones just created, so the fixture's
             // client, which the contracts refer to, is left alone.
             const int c = AddClient(d, QStringLiteral("Новый клиент"));
             d.Exec(QStringLiteral("UPDATE CLIENTS SET CLIENT_PHONE = '123' WHERE CLIENT_ID = ?"), {c});
             d.Exec(QStringLiteral("DELETE FROM CLIENTS WHERE CLIENT_ID = ?"), {c});
             const int p = AddPlace(d, QStringLiteral("Полка"));
             d.Exec(QStringLiteral("DELETE FROM PLACES WHERE PLACE_ID = ?"), {p});
         }},
        {"read every list",
         [](TDatabase& d) {
             // A count needs no more than the SELECT privilege. The names are joined into the text
             // because SQL cannot bind a table name as a parameter.
             for (const char* t : {"ALLCONTRACTS", "ALLPENALTYCONTRACTS", "SALES_VIEW", "LOG", "TABLES_TABLE", "AGENTS",
                                   "AGENTS_GROUP", "CONTRACT_STATES", "SALES", "TOSALE", "PAWNSHOP_DETAILS"})
                 d.Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(t));
         }},
    };
    for (const TWrite& w : daily)
        EXPECT_NO_THROW(w.run(*db)) << w.name;
    // The log names the agent, whose role may not write LOG itself.
    EXPECT_GT(Count(t_->Db(), QStringLiteral("LOG"), QStringLiteral("LOG_USER = ?"), {agent_}), 5);
    // Reading LOG succeeded in the list above, so what is refused here is deleting from it and not
    // access to the table as a whole.
    EXPECT_THROW(db->Exec(QStringLiteral("DELETE FROM LOG")), EDatabaseError);
}

// The final log check expects exactly one deletion per table. Each contract takes its deposit and
// operation with it, and the direct deletes that follow find nothing left to log a second time.
TEST_P(RolesTest, MasterRoleMayDeleteContractsOperationsAndWriteAgents)
{
    {
        // Without the role the master's login alone has no rights on the data.
        auto bare = t_->Connect(master_, kMasterPassword);
        // This must come before the master's writes, while the contract still exists. The inner
        // block closes the connection without a role before the one with the role is opened.
        EXPECT_THROW(bare->Exec(QStringLiteral("DELETE FROM CONTRACTS WHERE CONTRACT_ID = ?"), {contracts_[0]}),
                     EDatabaseError);
    }
    auto db = t_->Connect(master_, kMasterPassword, TFirebirdDialect::kMasterRole);
    for (const TWrite& w : MasterOnlyWrites())
        EXPECT_NO_THROW(w.run(*db)) << w.name;
    EXPECT_EQ(Count(t_->Db(), QStringLiteral("CONTRACTS")), 0);
    EXPECT_EQ(Count(t_->Db(), QStringLiteral("PENALTY_CONTRACTS")), 0);
    // The cascades are logged under the master's name as well.
    for (const char* table :
         {"CONTRACTS", "DEPOSITS", "OPERATIONS", "PENALTY_CONTRACTS", "PENALTY_DEPOSITS", "PENALTY_OPERATIONS"})
        EXPECT_EQ(Count(t_->Db(), QStringLiteral("LOG"),
                        QStringLiteral("LOG_USER = ? AND LOG_TYPE = 3 AND LOG_TABLE = ?"),
                        {master_, QString::fromLatin1(table)}),
                  1)
            << table;
}

INSTANTIATE_TEST_SUITE_P(Engines, RolesTest, ::testing::Values(Kind::Embedded, Kind::Server),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             // Without this function the cases would be numbered 0 and 1.
                             // Googletest accepts only letters, digits and underscores here, and
                             // each name must be unique within the suite.
                             return info.param == Kind::Server ? "Server" : "Embedded";
                         });

TEST(ServerSchema, BuildsOnTheServerAndChecksPasswords)
{
    auto t = TTestDatabase::Server(QStringLiteral("schema"));
    EXPECT_EQ(TSchema::Version(t->Db()), TSchema().LatestVersion());
    // RDB$RELATIONS lists tables and views alike and holds a name once, so 18 means that every
    // listed name exists. Relations outside the list, such as PAWNSHOP_DETAILS, do not affect the
    // count.
    EXPECT_EQ(Count(t->Db(), QStringLiteral("RDB$RELATIONS"),
                    QStringLiteral("RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_NAME IN ('CONTRACTS', 'PENALTY_CONTRACTS', "
                                   "'DEPOSITS', 'PENALTY_DEPOSITS', 'OPERATIONS', 'PENALTY_OPERATIONS', 'SALES', "
                                   "'TOSALE', 'CLIENTS', 'AGENTS', 'AGENTS_GROUP', 'PLACES', 'CONTRACT_STATES', "
                                   "'LOG', 'TABLES_TABLE', 'ALLCONTRACTS', 'ALLPENALTYCONTRACTS', 'SALES_VIEW')")),
              18);
    EXPECT_EQ(t->Db().Scalar(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")).toString(),
              QStringLiteral("WIN1251"));

    const QString login = t->AddAgent(QStringLiteral("pw"), 0, kAgentPassword);
    EXPECT_TRUE(TFirebirdDialect::UserExists(t->Db(), login));
    EXPECT_THROW(t->Connect(login, QStringLiteral("wrong"), TFirebirdDialect::kAgentRole), EDatabaseError);
    // The same login and role with the right password must work, which shows that the refusal
    // above came from the password and not from a missing user or grant.
    EXPECT_NO_THROW(t->Connect(login, kAgentPassword, TFirebirdDialect::kAgentRole));
}

// Covers both places where adding an agent can fail: before the server user is made and after it.
// Only the server kind is used, as the outcome is judged by whether that user exists.
TEST(ServerSchema, AddAgentLeavesNothingWhenAStepFails)
{
    auto t = TTestDatabase::Server(QStringLiteral("addagent"));
    const QString login = t->UniqueLogin(QStringLiteral("dup"));
    // Server users live outside the test database and would outlast it, so the login is registered
    // before the attempt, in case an expectation below fails with the user already created.
    t->ForgetUserOnExit(login);
    // An AGENTS row with the login already there: the server user must not be created.
    AddAgentRow(t->Db(), login, 0);
    TNewAgent a{login, QStringLiteral("Дубль"), 0, QStringLiteral("pw")};
    EXPECT_THROW(TSchema::AddAgent(t->Db(), a, true), Exception);
    EXPECT_FALSE(TFirebirdDialect::UserExists(t->Db(), login));
    // A group that does not exist fails the row; the user made before it is dropped again.
    const QString other = t->UniqueLogin(QStringLiteral("grp"));
    t->ForgetUserOnExit(other);
    TNewAgent b{other, QStringLiteral("Группа"), 1, QStringLiteral("pw")};
    // Agents of group 1 go first because their rows refer to the group. With the group gone, the
    // new agent's GROUP_ID of 1 points to nothing and the insert fails.
    t->Db().Exec(QStringLiteral("DELETE FROM AGENTS WHERE GROUP_ID = 1"));
    t->Db().Exec(QStringLiteral("DELETE FROM AGENTS_GROUP WHERE GROUP_ID = 1"));
    EXPECT_THROW(TSchema::AddAgent(t->Db(), b, true), EDatabaseError);
    EXPECT_FALSE(TFirebirdDialect::UserExists(t->Db(), other));
    // Firebird keeps role grants in the database by user name, and dropping a user does not remove
    // them, so they are checked separately from the user.
    EXPECT_TRUE(Roles(t->Db(), other).isEmpty());
}
