/*
 * Gives a test its own Firebird database and takes it away again. An embedded database is a copy
 * of a template file built once from the schema scripts, while a server database is created from
 * the scripts each time; both paths end with the admin connection open. Names carry the process
 * id, a time part and a counter, so tests running side by side do not collide. Server logins made
 * along the way are collected in users_, and the destructor drops them before it drops the
 * database. Failures while setting up are raised, failures while cleaning up are printed.
 */
#include "TestDatabase.h"

#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QLockFile>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cstdio>
#include <unistd.h>

namespace zalogar::test {

namespace {

// Shared by all names made in this process, hence atomic.
QAtomicInt counter;

// Every test process gets lock files of its own for the embedded engine (the programs it starts
// inherit them). Processes that share a lock folder share the engine's tables in it, so one
// killed at the wrong moment (a timed-out test, a cancelled child) could leave the others
// waiting for ever; a folder per process keeps such a fault in its own test.
const bool kOwnLockFolder = [] {
    // Runs during static initialization, so the variable is set before main starts and before a
    // test can open a database.
    QString dir = qEnvironmentVariable("ZALOGAR_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/zalogar-tests");
    dir += QStringLiteral("/firebird-lock-") + QString::number(::getpid());
    QDir().mkpath(dir);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    return true;
}();

QString UniquePart()
{
    // The pid separates processes, the counter separates calls within one millisecond. The time
    // part wraps after 100 000 seconds, about 28 hours: 1 700 000 123 456 ms gives 123456. It
    // keeps a reused pid from meeting the names of an earlier run.
    return QStringLiteral("%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
        .arg(counter.fetchAndAddRelaxed(1));
}

QString ServerDir()
{
    const QString env = qEnvironmentVariable("ZALOGAR_TEST_SERVER_DIR");
    return env.isEmpty() ? QStringLiteral("/var/lib/firebird/3.0/data") : env;
}

// Creating a database from the scripts takes seconds; every embedded test copies one made
// once per version of the scripts instead. The file name carries a hash of the scripts, so a
// changed script makes a new template.
QString EmbeddedTemplate(const TSchema& schema, const QString& dir)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The name is hashed along with the content, so renaming or reordering scripts also leads to a
    // new template.
    for (const TSchemaScript& script : schema.Scripts()) {
        QFile f(script.path);
        if (f.open(QIODevice::ReadOnly))
            hash.addData(f.readAll());
        hash.addData(script.fileName.toUtf8());
    }
    const QString path = dir + QStringLiteral("/template-") + QString::fromLatin1(hash.result().toHex().left(16)) +
                         QStringLiteral(".fdb");
    // Taken without the lock: the final name appears only through the rename below, so a file
    // found here is complete.
    if (QFileInfo::exists(path))
        return path;
    QLockFile lock(path + QStringLiteral(".lock"));
    // Zero turns off expiry by age. With Qt's default of 30 seconds a slow build could have its
    // lock taken over by a waiting process.
    lock.setStaleLockTime(0);
    lock.lock();
    // Looked at again because another process may have finished the template while this one waited
    // for the lock.
    if (!QFileInfo::exists(path)) {
        const QString building = path + QStringLiteral(".building-") +
                                 QString::number(QCoreApplication::applicationPid());
        // A process with the same pid may have died halfway through a build and left this file.
        QFile::remove(building);
        schema.CreateDatabase(building, TAdminCredentials{});
        // Both names are in the same folder, so this is a plain rename. QFile::rename does not
        // overwrite an existing target.
        if (!QFile::rename(building, path))
            throw Exception(QStringLiteral("Could not move the template database to %1").arg(path));
    }
    return path;
}

} // namespace

QString TestTempDir()
{
    QString dir = qEnvironmentVariable("ZALOGAR_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/zalogar-tests");
    QDir().mkpath(dir);
    return dir;
}

QString UniqueTempPath(const QString& prefix, const QString& suffix)
{
    // Only the name is made here, not the file: prefix "db" gives something like
    // db-4711-123456-0.fdb.
    return TestTempDir() + QLatin1Char('/') + prefix + QLatin1Char('-') + UniquePart() + suffix;
}

QString SysdbaPassword()
{
    const QString env = qEnvironmentVariable("ZALOGAR_SYSDBA_PASSWORD");
    if (!env.isEmpty())
        return env;
    const QString path = QStringLiteral("/etc/firebird/3.0/SYSDBA.password");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Server tests need SYSDBA's password: set ZALOGAR_SYSDBA_PASSWORD or make %1 "
                                       "readable (%2)")
                            .arg(path, f.errorString()));
    // The quotes are optional and stay outside the capture, so ISC_PASSWORD="abc" yields abc. A
    // line starting with # does not match.
    static const QRegularExpression re(QStringLiteral("^\\s*ISC_PASSWORD\\s*=\\s*\"?([^\"\\r\\n]*)\"?\\s*$"));
    while (!f.atEnd()) {
        const auto m = re.match(QString::fromUtf8(f.readLine()));
        // An empty value is passed over and the search goes on to the next line.
        if (m.hasMatch() && !m.captured(1).isEmpty())
            return m.captured(1);
    }
    throw Exception(QStringLiteral("No ISC_PASSWORD line in %1; set ZALOGAR_SYSDBA_PASSWORD").arg(path));
}

QString ServerHost()
{
    return QStringLiteral("localhost");
}

std::unique_ptr<TTestDatabase> TTestDatabase::Embedded(const QString& tag)
{
    return std::make_unique<TTestDatabase>(Kind::Embedded, tag);
}

std::unique_ptr<TTestDatabase> TTestDatabase::Server(const QString& tag)
{
    return std::make_unique<TTestDatabase>(Kind::Server, tag);
}

TTestDatabase::TTestDatabase(Kind kind, const QString& tag) : kind_(kind), db_(std::make_unique<TDatabase>())
{
    const TSchema schema;
    if (kind == Kind::Embedded) {
        name_ = UniqueTempPath(tag);
        const QString tmpl = EmbeddedTemplate(schema, TestTempDir());
        if (!QFile::copy(tmpl, name_))
            throw Exception(QStringLiteral("Could not copy the template database to %1").arg(name_));
        // The copy takes over the template's permissions; these are set explicitly so that owner
        // and group can write to it.
        QFile::setPermissions(name_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    } else {
        admin_.password = SysdbaPassword();
        name_ = ServerHost() + QLatin1Char(':') + ServerDir() + QStringLiteral("/zalogar-test-") + tag +
                QLatin1Char('-') + UniquePart() + QStringLiteral(".fdb");
        // Raised again with a hint, since a server that is not running is the likely cause; the
        // original message is kept at the end.
        try {
            schema.CreateDatabase(name_, admin_);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Could not create a database on the Firebird server at %1 (is it running? "
                                           "tools/start-firebird.sh starts it):\n%2")
                                .arg(ServerHost(), e.Message()));
        }
    }
    TSchema::ConnectAdmin(*db_, name_, admin_);
}

TTestDatabase::~TTestDatabase()
{
    // An exception must not leave a destructor, so a failed cleanup becomes a warning.
    try {
        // The test may have disconnected Db() itself, and dropping users needs a connection.
        if (!db_->Connected())
            TSchema::ConnectAdmin(*db_, name_, admin_);
        for (const QString& login : users_)
            TFirebirdDialect::DropUserIfExists(*db_, login);
        // This object's own connection has to be closed before the database is dropped.
        db_->Disconnect();
        TSchema::DropDatabase(name_, admin_);
    } catch (const Exception& e) {
        std::fprintf(stderr, "warning: test database %s not removed: %s\n", qPrintable(name_), e.what());
        if (kind_ == Kind::Embedded)
            QFile::remove(name_);
    }
}

QString TTestDatabase::UniqueLogin(const QString& base)
{
    // The pid keeps parallel test processes apart; the counter the logins of one test.
    const QString tail = QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(++loginCounter_);
    // The base is shortened, not the tail, because the tail makes the login unique. With a limit
    // of 31 and the tail _12345_1 (8 characters), 23 characters of the base remain.
    return (base.left(TFirebirdDialect::kMaxLoginLength - tail.size()) + tail).toUpper();
}

QString TTestDatabase::AddAgent(const QString& base, int groupId, const QString& password, const QString& name)
{
    TNewAgent a;
    a.login = UniqueLogin(base);
    // The login is part of the name, so agents added with the same default name still differ.
    // Tests that need the name must read it back.
    a.name = name + QLatin1Char(' ') + a.login;
    a.groupId = groupId;
    a.password = password;
    if (IsServer()) {
        // A user left behind by a crashed run of the same pid would block the test.
        TFirebirdDialect::DropUserIfExists(*db_, a.login);
        // Noted before the agent is added, so the destructor also drops a user left by an AddAgent
        // that failed halfway.
        users_ << a.login;
    }
    TSchema::AddAgent(*db_, a, IsServer());
    return a.login;
}

std::unique_ptr<TDatabase> TTestDatabase::Connect(const QString& login, const QString& password,
                                                  const QString& role) const
{
    auto db = std::make_unique<TDatabase>();
    db->SetDatabaseName(name_);
    QStringList params = TDatabase::LoginParams(login, password);
    if (!role.isEmpty())
        params << QStringLiteral("sql_role_name=") + role;
    db->SetParams(params);
    db->Connect();
    return db;
}

} // namespace zalogar::test
