// zalogar2-admin as the administrator runs it: exit codes, messages, and what it leaves behind.

#include "SchemaHelpers.h"
#include "TestDatabase.h"

#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::test;

namespace {

// The outcome of one run of the tool. A code of -1 stands for a process that did not exit
// normally, which no expected code in these tests equals.
struct TRun
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the tool once and blocks until it ends. The input is the whole of its standard input; both
// output streams are read afterwards as UTF-8, so Cyrillic messages can be compared.
TRun Admin(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral(ZALOGAR_ADMIN_EXE), args);
    p.write(input);
    // Ends the tool's standard input. Without it a run that reads a password from there would wait
    // for more until the time limit; the case with no password on standard input relies on this
    // end.
    p.closeWriteChannel();
    // Milliseconds: two minutes.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns the path of a new file holding the text; removing it is up to the caller. The file is
// closed when f goes out of scope, so its text is on disk before the tool is started.
QString WriteFile(const QString& prefix, const QByteArray& text)
{
    const QString path = UniqueTempPath(prefix, QStringLiteral(".txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

} // namespace

// Two failure codes are told apart: 2 when the command line itself is refused, 1 when the command
// is understood but cannot be carried out. A login that is too long counts as the second kind.
TEST(AdminTool, BadArgumentsAndMissingThingsFailClearlyAndChangeNothing)
{
    const QString missingFolderDb = TestTempDir() + QStringLiteral("/absent-folder/new.fdb");
    const QString missingDb = UniqueTempPath(QStringLiteral("absent"));
    const QString deadServerDb = QStringLiteral("127.0.0.2:/tmp/zalogar-dead.fdb");
    // One file serves as both the administrator's and the master's password. The cases that pass
    // it get beyond reading passwords, so their failure comes from what they are named for.
    const QString pwFile = WriteFile(QStringLiteral("pw"), "secret\n");
    struct Case
    {
        const char* name;
        QStringList args;
        QByteArray input;
        int code;
        // Sought in standard error only; text on standard output does not count.
        QString mentions;
    };
    // The too-long logins are aimed at the server that does not answer. Had the tool tried to
    // connect first, the message would name the server and not the length, so these cases also
    // prove the order of the checks. The master login reaches the same 32 bytes with 32 one-byte
    // letters.
    const Case cases[] = {
        {"no arguments", {}, {}, 2, QStringLiteral("create-db")},
        {"unknown command", {QStringLiteral("drop-db"), missingDb}, {}, 2, QStringLiteral("drop-db")},
        {"create-db without a path", {QStringLiteral("create-db")}, {}, 2, QStringLiteral("create-db")},
        {"unknown option",
         {QStringLiteral("create-db"), missingDb, QStringLiteral("--password"), QStringLiteral("x")},
         {},
         2,
         QStringLiteral("--password")},
        {"folder does not exist", {QStringLiteral("create-db"), missingFolderDb}, {}, 1, missingFolderDb},
        {"server does not answer",
         {QStringLiteral("create-db"), deadServerDb, QStringLiteral("--password-file"), pwFile,
          QStringLiteral("--master-password-file"), pwFile},
         {},
         1,
         deadServerDb},
        {"password file missing",
         {QStringLiteral("create-db"), deadServerDb, QStringLiteral("--password-file"),
          TestTempDir() + QStringLiteral("/no-pw.txt")},
         {},
         1,
         QStringLiteral("no-pw.txt")},
        {"no password on standard input", {QStringLiteral("create-db"), deadServerDb}, {}, 1, QStringLiteral("SYSDBA")},
        {"seed a file that does not exist",
         {QStringLiteral("seed-demo"), missingDb, QStringLiteral("--contracts"), QStringLiteral("10")},
         {},
         1,
         missingDb},
        {"contracts not a number",
         {QStringLiteral("seed-demo"), missingDb, QStringLiteral("--contracts"), QStringLiteral("many")},
         {},
         2,
         QStringLiteral("many")},
        {"bad end date",
         {QStringLiteral("seed-demo"), missingDb, QStringLiteral("--contracts"), QStringLiteral("5"),
          QStringLiteral("--end-date"), QStringLiteral("31.12.2024")},
         {},
         2,
         QStringLiteral("31.12.2024")},
        {"add-agent without login",
         {QStringLiteral("add-agent"), missingDb, QStringLiteral("--name"), QStringLiteral("Иванов")},
         {},
         2,
         QStringLiteral("--login")},
        {"add-agent bad group",
         {QStringLiteral("add-agent"), missingDb, QStringLiteral("--login"), QStringLiteral("x"),
          QStringLiteral("--name"), QStringLiteral("Иванов"), QStringLiteral("--group"), QStringLiteral("5")},
         {},
         2,
         QStringLiteral("--group")},
        // 16 Cyrillic letters are 32 bytes: refused before anything reaches the server.
        {"add-agent login of 32 bytes",
         {QStringLiteral("add-agent"), deadServerDb, QStringLiteral("--login"), QString(16, QChar(0x0436)),
          QStringLiteral("--name"), QStringLiteral("Иванов"), QStringLiteral("--password-file"), pwFile,
          QStringLiteral("--agent-password-file"), pwFile},
         {},
         1,
         QStringLiteral("слишком длинный")},
        {"create-db master login of 32 bytes",
         {QStringLiteral("create-db"), deadServerDb, QStringLiteral("--master-login"), QString(32, QLatin1Char('m')),
          QStringLiteral("--password-file"), pwFile, QStringLiteral("--master-password-file"), pwFile},
         {},
         1,
         QStringLiteral("слишком длинный")},
        {"administrator of 32 bytes",
         {QStringLiteral("create-db"), deadServerDb, QStringLiteral("--user"), QString(16, QChar(0x0436)),
          QStringLiteral("--password-file"), pwFile, QStringLiteral("--master-password-file"), pwFile},
         {},
         1,
         QStringLiteral("слишком длинный")},
    };
    // The checks inside are non-fatal, so one failing case does not hide the others.
    for (const Case& c : cases) {
        const TRun r = Admin(c.args, c.input);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.mentions)) << c.name << ": " << r.err.toStdString();
    }
    // Checked once after all the cases, so a file left by any of them is caught. The folder is
    // looked for too: a tool that made the missing folder and then failed would also have changed
    // something.
    EXPECT_FALSE(QFileInfo::exists(missingFolderDb));
    EXPECT_FALSE(QFileInfo::exists(missingDb));
    EXPECT_FALSE(QFileInfo::exists(TestTempDir() + QStringLiteral("/absent-folder")));
    QFile::remove(pwFile);
}

TEST(AdminTool, LocalCreateAddAgentAndSeed)
{
    // Help that is asked for goes to standard output with code 0, while a run without arguments
    // writes to standard error with code 2.
    const TRun help = Admin({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("seed-demo")));

    const QString path = UniqueTempPath(QStringLiteral("admin-local"));
    const TRun created = Admin({QStringLiteral("create-db"), path});
    // Fatal, because all later steps work on this database.
    ASSERT_EQ(created.code, 0) << created.err.toStdString();
    EXPECT_TRUE(created.out.contains(QStringLiteral("MASTER")));
    // The same path is used again below, so the refused second run must also leave the first
    // database usable.
    EXPECT_EQ(Admin({QStringLiteral("create-db"), path}).code, 1) << "an existing database is not overwritten";

    const TRun added = Admin({QStringLiteral("add-agent"), path, QStringLiteral("--login"), QStringLiteral("kassir"),
                              QStringLiteral("--name"), QStringLiteral("Кассирова Ирина")});
    EXPECT_EQ(added.code, 0) << added.err.toStdString();
    // The login differs from the one just added only in case. Logins are stored in upper case, as
    // the queries below show by finding KASSIR, so "kassir" and "KASSIR" are one login and the
    // second is refused.
    EXPECT_EQ(Admin({QStringLiteral("add-agent"), path, QStringLiteral("--login"), QStringLiteral("KASSIR"),
                     QStringLiteral("--name"), QStringLiteral("Другая")})
                  .code,
              1)
        << "a login is taken once";

    const TRun seeded = Admin({QStringLiteral("seed-demo"), path, QStringLiteral("--contracts"), QStringLiteral("50"),
                               QStringLiteral("--end-date"), QStringLiteral("2025-01-31")});
    EXPECT_EQ(seeded.code, 0) << seeded.err.toStdString();
    {
        // The braces end this connection before the database is dropped.
        TDatabase db;
        TSchema::ConnectAdmin(db, path, {});
        struct Case
        {
            const char* sql;
            // Results are compared as text, so numbers and strings can share one list: the number
            // 2 and the fetched count both become "2".
            QVariant expected;
        };
        // Privilege 'M' is membership in a role: the master has two, the agent only AGENTROLE. The
        // role name is trimmed because the system table pads it with blanks. The demo spreads its
        // contracts over two tables, so only their sum is tied to the 50 that were asked for.
        const Case cases[] = {
            {"SELECT GROUP_ID FROM AGENTS WHERE AGENT_LOGIN = 'MASTER'", 1},
            {"SELECT AGENT_NAME FROM AGENTS WHERE AGENT_LOGIN = 'KASSIR'", QStringLiteral("Кассирова Ирина")},
            {"SELECT AGENT_PASSWORD FROM AGENTS WHERE AGENT_LOGIN = 'KASSIR'", QStringLiteral("*******")},
            {"SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'MASTER' AND RDB$PRIVILEGE = 'M'", 2},
            {"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'KASSIR' AND RDB$PRIVILEGE = 'M'",
             QStringLiteral("AGENTROLE")},
            {"SELECT (SELECT COUNT(*) FROM CONTRACTS) + (SELECT COUNT(*) FROM PENALTY_CONTRACTS) FROM RDB$DATABASE",
             50},
        };
        for (const Case& c : cases)
            EXPECT_EQ(db.Scalar(QString::fromLatin1(c.sql)).toString(), c.expected.toString()) << c.sql;
    }
    TSchema::DropDatabase(path, {});
}

TEST(AdminTool, ServerCreateMakesTheMasterAServerUser)
{
    const QString admin = WriteFile(QStringLiteral("admin-pw"), SysdbaPassword().toUtf8() + "\n");
    // Only the file name of the unique path is kept and put into the server's data folder, because
    // the path after the host is opened by the server and not by this process.
    const QString name = QStringLiteral("localhost:/var/lib/firebird/3.0/data/") +
                         QFileInfo(UniqueTempPath(QStringLiteral("zalogar-test-admin"))).fileName();
    // Server users are shared by all databases of a server, so the process id keeps test runs
    // going on at the same time from taking each other's login.
    const QString login = QStringLiteral("ZTM_%1").arg(QCoreApplication::applicationPid());
    // Holds both kinds of quote, so a statement that pasted it in unescaped would fail or set
    // another password; the connection below shows that it arrived whole.
    const QString password = QStringLiteral("Ma'ster\"pw!");
    const TAdminCredentials sysdba{QStringLiteral("SYSDBA"), SysdbaPassword()};

    // Master's password on standard input, the administrator's from a file.
    const TRun r = Admin({QStringLiteral("create-db"), name, QStringLiteral("--password-file"), admin,
                          QStringLiteral("--master-login"), login},
                         password.toUtf8() + "\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Kept for the last line instead of asserting at once: a fatal check here would return before
    // the server user and the database are removed.
    bool connected = false;
    {
        TDatabase db;
        db.SetDatabaseName(name);
        // The role is named at connection because in Firebird 3 membership alone does not put a
        // role's rights in force.
        db.SetParams(TDatabase::LoginParams(login, password) << QStringLiteral("sql_role_name=MASTERROLE"));
        EXPECT_NO_THROW(db.Connect());
        connected = db.Connected();
        if (connected) {
            EXPECT_EQ(db.Scalar(QStringLiteral("SELECT GROUP_ID FROM AGENTS WHERE AGENT_LOGIN = ?"), {login}).toInt(),
                      1);
            // Done as the master and not as SYSDBA, so it shows that the role carries the right to
            // delete.
            EXPECT_NO_THROW(db.Exec(QStringLiteral("DELETE FROM PLACES")));
        }
    }
    // A second database for the same master fails while the server user exists, and leaves nothing.
    const QString second = name + QStringLiteral("2");
    const TRun again = Admin({QStringLiteral("create-db"), second, QStringLiteral("--password-file"), admin,
                              QStringLiteral("--master-login"), login},
                             password.toUtf8() + "\n");
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(login)) << again.err.toStdString();
    // Dropping is the probe: it can only throw when there is no such database. Had one been left
    // behind, this call would remove it and the check would fail.
    EXPECT_THROW(TSchema::DropDatabase(second, sysdba), Exception) << "the failed database was dropped";

    TDatabase db;
    TSchema::ConnectAdmin(db, name, sysdba);
    // The user is dropped through a connection to the database, so this comes before the database
    // goes. A true result also shows that the failed second run did not take the first master's
    // login away with it.
    EXPECT_TRUE(TFirebirdDialect::DropUserIfExists(db, login));
    db.Disconnect();
    TSchema::DropDatabase(name, sysdba);
    QFile::remove(admin);
    EXPECT_TRUE(connected);
}
