#pragma once
// A fresh Zalogar database for one test, removed again afterwards.
//
//   auto t = zalogar::test::TTestDatabase::Embedded();   // local file, no server needed
//   t->Db().Exec("insert into PLACES (PLACE_NAME) values (?)", {"Сейф"});
//
//   auto s = zalogar::test::TTestDatabase::Server();     // on the local Firebird server
//   QString login = s->AddAgent("ivanov", 0, "secret");  // server user + AGENTS row + AGENTROLE
//   auto agent = s->Connect(login, "secret", "AGENTROLE");
//
// Embedded files live in ZALOGAR_TEST_TMP (or the system temp folder). Server databases live
// in ZALOGAR_TEST_SERVER_DIR (default /var/lib/firebird/3.0/data, where the server may write);
// SYSDBA's password comes from ZALOGAR_SYSDBA_PASSWORD or /etc/firebird/3.0/SYSDBA.password.
// A missing server or password is an error with a clear message, never a silent skip.

#include "data/Database.h"
#include "data/Schema.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zalogar::test {

// The folder for test files (created on first use).
QString TestTempDir();
// A path in TestTempDir() that does not exist yet: prefix + a unique part + suffix.
QString UniqueTempPath(const QString& prefix, const QString& suffix = QStringLiteral(".fdb"));
// SYSDBA's password of the local server; raises zalogar::Exception when it cannot be found.
QString SysdbaPassword();
// Host of the server tests ("localhost").
QString ServerHost();

class TTestDatabase
{
public:
    enum class Kind { Embedded, Server };

    // Creates the database from the schema scripts (TSchema::DefaultSqlDir()) and connects
    // Db() as SYSDBA, the owner. Raises on any failure.
    static std::unique_ptr<TTestDatabase> Embedded(const QString& tag = QStringLiteral("db"));
    static std::unique_ptr<TTestDatabase> Server(const QString& tag = QStringLiteral("db"));

    TTestDatabase(Kind kind, const QString& tag);
    ~TTestDatabase();
    TTestDatabase(const TTestDatabase&) = delete;
    TTestDatabase& operator=(const TTestDatabase&) = delete;

    TDatabase& Db() { return *db_; }
    // "path" (embedded) or "localhost:path" (server), as given to TDatabase::SetDatabaseName.
    const QString& Name() const { return name_; }
    Kind GetKind() const { return kind_; }
    bool IsServer() const { return kind_ == Kind::Server; }
    const TAdminCredentials& Admin() const { return admin_; }

    // A login unique to this test run, made from base (upper-cased, at most 31 characters).
    QString UniqueLogin(const QString& base);
    // Adds an agent through TSchema::AddAgent under UniqueLogin(base): on the server with its
    // server user (dropped again by the destructor). Returns the login.
    QString AddAgent(const QString& base, int groupId, const QString& password,
                     const QString& name = QStringLiteral("Тестовый агент"));
    // Remembers a server user made elsewhere so that the destructor drops it.
    void ForgetUserOnExit(const QString& login) { users_ << login.toUpper(); }

    // A new connection as login (role "" = none); the caller owns it.
    std::unique_ptr<TDatabase> Connect(const QString& login, const QString& password, const QString& role = {}) const;

private:
    Kind kind_;
    QString name_;
    TAdminCredentials admin_;
    std::unique_ptr<TDatabase> db_;
    QStringList users_;
    int loginCounter_ = 0;
};

} // namespace zalogar::test
