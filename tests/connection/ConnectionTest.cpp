/*
 * Checks how a database name, a login and a settings file become a connection, and what is refused
 * on the way. The first tests work on TDatabase and TFirebirdDialect directly; the later ones take
 * TMainDataMod through its steps: BeforeLogin chooses the database, LoginCheck connects as an
 * agent, and Reconnect connects again with the same parameters. Failures are provoked with paths
 * and servers that are not there, successful logins use embedded databases. Some tests set XDG
 * variables, which stay set for the rest of the process.
 */
#include "data/Books.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "shell/MainData.h"
#include "TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

struct UnreachableCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QString database;
    // GoogleTest finds this by argument-dependent lookup and uses it to show the parameter by name
    // in its output.
    friend void PrintTo(const UnreachableCase& c, std::ostream* os) { *os << c.name; }
};

class Unreachable : public ::testing::TestWithParam<UnreachableCase>
{
};

TEST_P(Unreachable, ErrorNamesThePathAndCreatesNothing)
{
    const UnreachableCase& c = GetParam();
    TDatabase db;
    db.SetDatabaseName(c.database);
    db.SetParams(TDatabase::LoginParams(QStringLiteral("SYSDBA"), QStringLiteral("x")));
    try {
        db.Connect();
        FAIL() << "connected to " << c.database.toStdString();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(c.database)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось подключиться к базе данных")));
    }
    EXPECT_FALSE(db.Connected());
    // For the second case FilePath is the part after the colon, /tmp/zalogar-none.fdb. The server
    // named is this machine, so a file created there would be seen.
    EXPECT_FALSE(QFile::exists(db.FilePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Connection, Unreachable,
    ::testing::Values(UnreachableCase{"missing_local_file", QStringLiteral("/tmp/zalogar-no-such-dir/none.fdb")},
                      UnreachableCase{"server_not_answering", QStringLiteral("127.0.0.1/3999:/tmp/zalogar-none.fdb")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Connection, LocalAndRemoteNames)
{
    struct Case
    {
        QString name;
        bool local;
        QString host;
        QString file;
    };
    const Case cases[] = {
        {QStringLiteral("/home/a/ZALOGAR2.FDB"), true, {}, QStringLiteral("/home/a/ZALOGAR2.FDB")},
        {QStringLiteral("base.fdb"), true, {}, QStringLiteral("base.fdb")},
        {QStringLiteral("C:\\ZalogarDb\\ZALOGAR2.GDB"), true, {}, QStringLiteral("C:\\ZalogarDb\\ZALOGAR2.GDB")},
        {QStringLiteral("127.0.0.1:C:\\ZalogarDb\\ZALOGAR2.GDB"), false, QStringLiteral("127.0.0.1"),
         QStringLiteral("C:\\ZalogarDb\\ZALOGAR2.GDB")},
        {QStringLiteral("server:/var/lib/z.fdb"), false, QStringLiteral("server"), QStringLiteral("/var/lib/z.fdb")},
        {QStringLiteral("localhost/3051:/db.fdb"), false, QStringLiteral("localhost/3051"), QStringLiteral("/db.fdb")},
        {QStringLiteral("./data/base:1.fdb"), true, {}, QStringLiteral("./data/base:1.fdb")},
    };
    for (const Case& c : cases) {
        TDatabase db;
        db.SetDatabaseName(c.name);
        EXPECT_EQ(db.IsLocal(), c.local) << c.name.toStdString();
        // For local names the table holds a null QString, which compares equal to an empty one.
        EXPECT_EQ(db.Host(), c.host) << c.name.toStdString();
        EXPECT_EQ(db.FilePath(), c.file) << c.name.toStdString();
    }
}

TEST(Connection, ParameterListsInOrder)
{
    TDatabase db;
    db.SetParams(TDatabase::LoginParams(QStringLiteral("ivanov"), QStringLiteral("pa=ss!Щ")));
    EXPECT_EQ(db.Params(), (QStringList{QStringLiteral("lc_ctype=WIN1251"), QStringLiteral("user_name=ivanov"),
                                        QStringLiteral("password=pa=ss!Щ")}));
    // Only the first = separates name and value: password=pa=ss!Щ has to give pa=ss!Щ, not pa or
    // ss!Щ.
    EXPECT_EQ(db.ParamValue(QStringLiteral("password")), QStringLiteral("pa=ss!Щ"));
}

// 16 Cyrillic letters are 32 bytes in UTF-8: one byte more than a Firebird user name holds.
const QString k31Latin = QString(31, QLatin1Char('a'));
const QString k32Latin = QString(32, QLatin1Char('a'));
// This letter takes two bytes in UTF-8, so 15 of them are 30 bytes and still fit.
const QString k15Cyrillic = QString(15, QChar(0x0436)); // "ж"
const QString k16Cyrillic = QString(16, QChar(0x0436));

TEST(Connection, LoginsAreMeasuredInBytesAndTravelDelimited)
{
    struct Case
    {
        const char* name;
        QString login;
        QString connectAs; // empty: refused
    };
    // The login is put in upper case, its quotes are doubled and the whole is wrapped in quotes:
    // o"neil becomes O"NEIL, then O""NEIL, then "O""NEIL". Delimited like this, a quote stays part
    // of the name.
    const Case cases[] = {
        {"31 Latin letters", k31Latin, QLatin1Char('"') + k31Latin.toUpper() + QLatin1Char('"')},
        {"32 Latin letters", k32Latin, {}},
        {"15 Cyrillic letters (30 bytes)", k15Cyrillic, QLatin1Char('"') + k15Cyrillic.toUpper() + QLatin1Char('"')},
        {"16 Cyrillic letters (32 bytes)", k16Cyrillic, {}},
        {"lower case", QStringLiteral("master"), QStringLiteral("\"MASTER\"")},
        {"Cyrillic in lower case", QStringLiteral("агент"), QStringLiteral("\"АГЕНТ\"")},
        {"a quote inside", QStringLiteral("o\"neil"), QStringLiteral("\"O\"\"NEIL\"")},
        {"a quote first", QStringLiteral("\"x"), QStringLiteral("\"\"\"X\"")},
        {"empty", QString(), {}},
    };
    for (const Case& c : cases) {
        // Both functions must refuse by themselves, so a caller of ConnectUserName need not have
        // called CheckLogin.
        if (c.connectAs.isEmpty()) {
            EXPECT_THROW(TFirebirdDialect::CheckLogin(c.login), Exception) << c.name;
            EXPECT_THROW(TFirebirdDialect::ConnectUserName(c.login), Exception) << c.name;
        } else {
            EXPECT_NO_THROW(TFirebirdDialect::CheckLogin(c.login)) << c.name;
            EXPECT_EQ(TFirebirdDialect::ConnectUserName(c.login), c.connectAs) << c.name;
        }
    }
    // The loop above has already required the exception for this login; this part looks only at
    // its text, which repeats the login as typed and names the limit.
    try {
        TFirebirdDialect::CheckLogin(k16Cyrillic);
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Логин \"%1\" слишком длинный").arg(k16Cyrillic)))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("31 байта"))) << e.Message().toStdString();
    }
}

TEST(Connection, ATooLongLoginNeverReachesTheServer)
{
    // A server that is not there: had the login been sent, the error would be the refused
    // connection. A local file with such a login would reach the engine just the same.
    for (const QString& name :
         {QStringLiteral("127.0.0.1/3999:/tmp/zalogar-none.fdb"), test::UniqueTempPath(QStringLiteral("long-login"))}) {
        // Both are 32 bytes, but the second has only 16 characters, so a check that counted
        // characters would let it through.
        for (const QString& login : {k32Latin, k16Cyrillic}) {
            TDatabase db;
            db.SetDatabaseName(name);
            db.SetParams(TDatabase::LoginParams(login, QStringLiteral("x")));
            try {
                db.Connect();
                ADD_FAILURE() << "connected as " << login.toStdString();
            } catch (const EDatabaseError& e) {
                // Handled apart from the general Exception, because an engine error means the
                // login was sent, whatever its text says.
                ADD_FAILURE() << "reached the engine: " << e.Message().toStdString();
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("слишком длинный"))) << e.Message().toStdString();
            }
            EXPECT_FALSE(db.Connected());
        }
        // The data module checks before it even drops the connection it has.
        TMainDataMod dm;
        dm.ZalogarDb.SetDatabaseName(name);
        EXPECT_THROW(dm.LoginCheck(k16Cyrillic, QStringLiteral("x")), Exception);
        EXPECT_TRUE(dm.LoggedUser().isEmpty());
    }
}

// On a local file the engine lets any name in: only the agents of the database may log in,
// in whatever case they type their login, and the program knows them as the server does.
TEST(MainData, LocalLoginsCompareWithoutCaseAndOnlyAgentsGetIn)
{
    auto t = test::TTestDatabase::Embedded(QStringLiteral("logins"));
    // The second argument decides the role expected below: 1 for MASTERROLE, 0 for AGENTROLE. The
    // returned login is the form the server is expected to report, and the cases derive what is
    // typed from it.
    const QString master = t->AddAgent(QStringLiteral("boss"), 1, QStringLiteral("pw"));
    const QString cyrillic = t->AddAgent(QStringLiteral("агент"), 0, QStringLiteral("pw"));
    const QString quoted = t->AddAgent(QStringLiteral("o\"neil"), 0, QStringLiteral("pw"));
    const QString longest = t->AddAgent(k31Latin, 1, QStringLiteral("pw"));
    // If the helper returned a shorter login, the 31-byte case would pass without touching the
    // limit.
    ASSERT_EQ(longest.toUtf8().size(), 31);
    struct Case
    {
        const char* name;
        QString typed;
        QString user; // as the program and the server know it
        QString role;
    };
    const Case cases[] = {
        {"master in lower case", master.toLower(), master, QStringLiteral("MASTERROLE")},
        {"master in mixed case", master.left(1) + master.mid(1).toLower(), master, QStringLiteral("MASTERROLE")},
        {"Cyrillic in lower case", cyrillic.toLower(), cyrillic, QStringLiteral("AGENTROLE")},
        {"Cyrillic as created", cyrillic, cyrillic, QStringLiteral("AGENTROLE")},
        {"a quote in lower case", quoted.toLower(), quoted, QStringLiteral("AGENTROLE")},
        {"31 bytes", longest.toLower(), longest, QStringLiteral("MASTERROLE")},
        {"sysdba", QStringLiteral("sysdba"), QStringLiteral("SYSDBA"), QString()},
    };
    for (const Case& c : cases) {
        // A new module for each case, so neither a connection nor a user is carried over from the
        // one before.
        TMainDataMod dm;
        dm.ZalogarDb.SetDatabaseName(t->Name());
        try {
            dm.LoginCheck(c.typed, QStringLiteral("pw"));
        } catch (const Exception& e) {
            ADD_FAILURE() << c.name << ": " << e.Message().toStdString();
            continue;
        }
        EXPECT_EQ(dm.LoggedUser(), c.user) << c.name;
        EXPECT_EQ(dm.Role(), c.role) << c.name;
        // Asks the server itself, since LoggedUser shows only what the program believes.
        EXPECT_EQ(dm.ZalogarDb.Scalar(QStringLiteral("select trim(CURRENT_USER) from RDB$DATABASE")).toString(), c.user)
            << c.name;
        // The role is the one granted, not one the server dropped.
        EXPECT_EQ(dm.ZalogarDb.Scalar(QStringLiteral("select trim(CURRENT_ROLE) from RDB$DATABASE")).toString(),
                  c.role.isEmpty() ? QStringLiteral("NONE") : c.role)
            << c.name;
        // SYSDBA is not among the agents added above, so the lookups are made only for cases with
        // a role.
        if (!c.role.isEmpty()) {
            TAgents book(&dm.ZalogarDb);
            // Two failed lookups could also agree with each other, so the id must first be shown
            // to be a real one before the two are compared.
            EXPECT_GT(book.IdByLogin(c.typed), 0) << c.name;
            EXPECT_EQ(book.IdByLogin(c.typed), book.IdByLogin(c.user)) << c.name;
            EXPECT_TRUE(book.NameByLogin(c.typed).endsWith(c.user)) << c.name;
        }
    }

    // A name that is no agent here: refused with a sentence, not the engine's refusal to read.
    for (const QString& stranger : {QStringLiteral("stranger"), QStringLiteral("Чужой")}) {
        TMainDataMod dm;
        dm.ZalogarDb.SetDatabaseName(t->Name());
        try {
            dm.LoginCheck(stranger, QStringLiteral("x"));
            ADD_FAILURE() << "accepted " << stranger.toStdString();
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << "raw database error: " << e.Message().toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Пользователь \"%1\" не является агентом этой базы данных").arg(stranger.toUpper())))
                << e.Message().toStdString();
        }
        // The engine admits any name to a local file, so the refusal is the program's own and must
        // also leave no connection open.
        EXPECT_FALSE(dm.ZalogarDb.Connected());
        EXPECT_TRUE(dm.LoggedUser().isEmpty());
    }
}

TEST(MainData, WithoutSettingsTheLocalDatabaseIsUsed)
{
    QTemporaryDir dir;
    // Both variables are set before the module is built and point into the temporary folder, which
    // keeps the user's own settings and database out of the test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    // The bin folder is not created here, so there is no db.ini beside the executable to be found.
    TMainDataMod dm(dir.filePath(QStringLiteral("bin")));
    dm.BeforeLogin();
    EXPECT_FALSE(dm.VersionFlag());
    EXPECT_EQ(dm.ZalogarDb.DatabaseName(), dir.filePath(QStringLiteral("data/zalogar2/ZALOGAR2.FDB")));
    EXPECT_EQ(dm.SettingsPath(), dir.filePath(QStringLiteral("config/zalogar2/db.ini")));
    // SettingsPath only says where the settings would be; BeforeLogin must not create the file.
    EXPECT_FALSE(QFile::exists(dm.SettingsPath()));
}

TEST(MainData, SettingsBesideTheExecutableWin)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    {
        // The inner block closes the file at its end, which writes it out before BeforeLogin reads
        // it.
        QFile f(bin + QStringLiteral("/db.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // ACTIVE=2 selects the section DB2 and sets VersionFlag. The lines end in CR LF, and the
        // CR must not end up in the path.
        f.write("[VER]\r\nACTIVE=2\r\n[DB2]\r\nPATH=srv:/data/z2.fdb\r\n");
    }
    TMainDataMod dm(bin);
    dm.BeforeLogin();
    EXPECT_TRUE(dm.VersionFlag());
    EXPECT_EQ(dm.ZalogarDb.DatabaseName(), QStringLiteral("srv:/data/z2.fdb"));
    EXPECT_EQ(dm.SettingsPath(), bin + QStringLiteral("/db.ini"));
}

TEST(MainData, AnAbsentPathMeansTheLocalDatabase)
{
    struct Case
    {
        const char* name;
        const char* contents;
        bool second;
        const char* path; // nullptr: the local database
    };
    // The path is taken only from the active section. With ACTIVE=2 and no DB2, srv:/a.fdb from DB
    // is not borrowed; with no VER the first variant applies, and its empty PATH does not fall
    // through to srv:/b.fdb.
    const Case cases[] = {
        {"first variant with its path", "[VER]\nACTIVE=1\n[DB]\nPATH=srv:/a.fdb\n", false, "srv:/a.fdb"},
        {"second variant without its path", "[VER]\nACTIVE=2\n[DB]\nPATH=srv:/a.fdb\n", true, nullptr},
        {"empty path", "[DB]\nPATH=\n[DB2]\nPATH=srv:/b.fdb\n", false, nullptr},
        {"no sections at all", "; nothing here\n", false, nullptr},
    };
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    for (const Case& c : cases) {
        {
            QFile f(bin + QStringLiteral("/db.ini"));
            // Each case replaces what the one before wrote to the same file.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.contents);
        }
        TMainDataMod dm(bin);
        dm.BeforeLogin();
        EXPECT_EQ(dm.VersionFlag(), c.second) << c.name;
        EXPECT_EQ(dm.ZalogarDb.DatabaseName(),
                  c.path ? QString::fromUtf8(c.path) : dir.filePath(QStringLiteral("data/zalogar2/ZALOGAR2.FDB")))
            << c.name;
        EXPECT_FALSE(dm.ZalogarDb.Connected()) << c.name << ": the before-login step does not connect";
    }
}

TEST(MainData, LoginCheckThenReconnectKeepTheListAndTheRole)
{
    auto t = test::TTestDatabase::Embedded(QStringLiteral("reconnect"));
    const QString master = t->AddAgent(QStringLiteral("boss"), 1, QStringLiteral("pw"));
    TMainDataMod dm;
    dm.ZalogarDb.SetDatabaseName(t->Name());
    dm.LoginCheck(master, QStringLiteral("pw"));
    // Four entries in this order: character set, user, password, role. The role is not passed to
    // LoginCheck, which has to find it for the agent and append it.
    const QStringList expected = TDatabase::LoginParams(master, QStringLiteral("pw"))
                                 << QStringLiteral("sql_role_name=MASTERROLE");
    EXPECT_EQ(dm.ZalogarDb.Params(), expected);
    EXPECT_EQ(dm.LoggedUser(), master);
    // Two rounds, so that a list that grows or loses an entry with each Reconnect is noticed.
    for (int i = 0; i < 2; ++i) {
        dm.Reconnect();
        // ASSERT rather than EXPECT, because the query below needs the connection.
        ASSERT_TRUE(dm.ZalogarDb.Connected());
        EXPECT_EQ(dm.ZalogarDb.Params(), expected);
        EXPECT_EQ(dm.ZalogarDb.Scalar(QStringLiteral("select trim(CURRENT_ROLE) from RDB$DATABASE")).toString(),
                  QStringLiteral("MASTERROLE"));
    }
    // The embedded engine keeps its lock files in a folder of the user's own.
    EXPECT_FALSE(qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"));
    EXPECT_TRUE(QFileInfo(qEnvironmentVariable("FIREBIRD_LOCK")).isWritable());
}

} // namespace
