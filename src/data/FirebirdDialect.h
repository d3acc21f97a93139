#pragma once
// The Firebird-specific statements and codes, kept in one place so the rest of the code
// asks for them by purpose: user and role statements, generator and procedure calls,
// the SQL codes the program reacts to.
//
// Server logins enter statements as delimited identifiers (upper-cased, double-quoted, inner
// quotes doubled), the way the server stores user names. CREATE/ALTER USER cannot bind the
// password, so it enters as a string literal with its quotes doubled; callers must never
// log or show those statement texts.

#include <QString>
#include <QStringList>

namespace zalogar {

class TDatabase;
class EDatabaseError;
enum class TColumnKind;

class TFirebirdDialect
{
public:
    // --- Error codes ---------------------------------------------------------------------

    // SQLCODE of a violated unique or primary key.
    static constexpr int kUniqueViolation = -803;
    // SQLCODE of a refused privilege ("no permission for ... access").
    static constexpr int kNoPermission = -551;
    // SQLCODE of a deadlock, an update conflict or a lock conflict with another transaction.
    static constexpr int kUpdateConflict = -913;
    // SQLCODE of a failed connection: the network, the server gone, a refused login.
    static constexpr int kConnectionFailure = -902;
    // SQLCODE of a violated foreign key.
    static constexpr int kForeignKeyViolation = -530;

    static bool IsUniqueViolation(const EDatabaseError& e);
    // Another transaction changed (or holds) the same row.
    static bool IsUpdateConflict(const EDatabaseError& e);
    // The connection to the server broke (the server stopped, the network failed).
    static bool IsConnectionLost(const EDatabaseError& e);
    // The constraint a violation names ("SALES_PK"), empty when the text names none.
    static QString ViolatedConstraint(const EDatabaseError& e);
    // What the user is told about a database error: one Russian sentence saying what happened
    // and what to do. Empty for an error the program has no words of its own for.
    static QString UserMessage(const EDatabaseError& e);

    // --- Logins, users and roles ---------------------------------------------------------

    static inline const QString kAgentRole = QStringLiteral("AGENTROLE");
    static inline const QString kMasterRole = QStringLiteral("MASTERROLE");
    static inline const QString kAdminLogin = QStringLiteral("SYSDBA");
    // Firebird 3 identifiers (user names among them) have at most 31 bytes in UTF-8: 31 Latin
    // letters, but only 15 Cyrillic ones. A longer user name in a connection request brings
    // the 3.0 server down, so it must never reach the server.
    static constexpr int kMaxLoginLength = 31;

    // "LOGIN" as the server sees it: upper-cased, double-quoted, inner quotes doubled.
    static QString QuoteLogin(const QString& login);
    // 'text' with inner single quotes doubled.
    static QString QuoteLiteral(const QString& text);
    // The user name the server knows for a login: user names compare without regard to case,
    // and the program creates them upper-cased.
    static QString ServerUserName(const QString& login);
    // Whether the login is the server's administrator (who logs in without a role).
    static bool IsAdminLogin(const QString& login);
    // Raises zalogar::Exception when the login cannot be a server user name
    // (empty, more than kMaxLoginLength bytes as the server stores it, control characters).
    static void CheckLogin(const QString& login);
    // The user name as a connection request carries it: delimited (QuoteLogin), so that the
    // server takes it exactly as it was created. Without the quotes it upper-cases Latin
    // letters only and reads quotes as delimiters, so that a Cyrillic login or one holding a
    // quote could never log in. Checks the login first (CheckLogin).
    static QString ConnectUserName(const QString& login);

    // Statements on an administrator's connection. The password must be non-empty printable ASCII:
    // the server refuses other bytes in the login parameters, so such a user could never log in.
    static QString CreateUserSql(const QString& login, const QString& password);
    static QString AlterUserPasswordSql(const QString& login, const QString& password);
    static QString DropUserSql(const QString& login);
    // "GRANT ROLE TO "LOGIN"" [+ " WITH ADMIN OPTION"], "REVOKE ROLE FROM "LOGIN"".
    static QString GrantRoleSql(const QString& role, const QString& login, bool withAdminOption);
    static QString RevokeRoleSql(const QString& role, const QString& login);
    // "REVOKE ROLE FROM "LOGIN" GRANTED BY "GRANTOR"": the grant another user made, revoked on
    // an administrator's connection (only the grantor may revoke without naming him).
    static QString RevokeRoleGrantedBySql(const QString& role, const QString& login, const QString& grantor);
    // The users who granted a role to a user: parameters the user name upper-cased, the role.
    static QString RoleGrantorsSql();
    // The roles held by a user: parameter :Usr_N, the user name upper-cased.
    static QString UserRolesSql();

    // The role a login works under: none for the administrator, kMasterRole for a user granted
    // it, else kAgentRole.
    static QString UserRole(TDatabase& db, const QString& login);
    // Grants the roles of an agents' group on an administrator's connection (inside its
    // transaction when one is open): masters get both roles with the admin option, so that they
    // may manage agents; agents get kAgentRole alone.
    static void GrantGroupRoles(TDatabase& admin, const QString& login, bool master);
    // The statements GrantGroupRoles runs, for a caller that runs them in a transaction of its own.
    static QStringList GroupRoleGrantsSql(const QString& login, bool master);
    // Revokes the role from the login whoever granted it, on an administrator's connection
    // (inside its transaction when one is open).
    static void RevokeRoleFromAll(TDatabase& admin, const QString& role, const QString& login);
    // True when a server user with this login exists (SEC$USERS, read on an administrator's
    // connection to any database of the server).
    static bool UserExists(TDatabase& db, const QString& login);
    // Drops the server user when there is one; returns whether it existed. Runs in a
    // transaction of its own: a failed user statement would otherwise leave one open.
    static bool DropUserIfExists(TDatabase& db, const QString& login);
    // Runs a user or role statement (whose text may hold a password) in a transaction of its
    // own; the error names what failed but never repeats the statement.
    static void ExecAdminStatement(TDatabase& db, const QString& sql, const QString& what);

    // --- Generators and procedures -------------------------------------------------------

    // "select ID from SP_GEN_CONTRACTS_ID".
    static QString NextContractIdSql();
    // Runs SP_GEN_CONTRACTS_ID on db.
    static int NextContractId(TDatabase& db);
    // Reserves count values of a generator at once; the statement returns the last one.
    static QString ReserveGeneratorSql(const QString& generator, int count);

    // --- System catalog ------------------------------------------------------------------

    // The columns of a table: name, field type code, character length; parameter the table
    // name upper-cased.
    static QString ColumnsSql();
    // What a field type code of ColumnsSql holds.
    static TColumnKind ColumnKind(int fieldType);
    static bool TableExists(TDatabase& db, const QString& table);
    // The names of the database's own tables (no system tables, no views), in name order.
    static QString UserTablesSql();
    // The attachment and the transaction the statement runs in.
    static QString CurrentConnectionSql();
    static QString CurrentTransactionSql();
    // Asks the server to recompute the selectivity of every index; needed after a bulk load,
    // since the figures of an index are those of the day it was made.
    static void RefreshIndexStatistics(TDatabase& db);

    // --- Statements ----------------------------------------------------------------------

    // "select KEY from TABLE where KEY = ? with lock": takes the row for the transaction, waiting
    // for a writer that holds it.
    static QString LockRowSql(const QString& table, const QString& keyColumn);
    // "CREATE DATABASE 'name' USER 'user' [PASSWORD 'password'] ...": a new database in the
    // program's page size and character set. The user is the connecting form (ConnectUserName).
    static QString CreateDatabaseSql(const QString& name, const QString& user, const QString& password);

    // --- Table datasets ----------------------------------------------------------------

    // The columns of an index in their order, each followed by " desc" in a descending index;
    // empty when there is no such index.
    static QStringList IndexColumns(TDatabase& db, const QString& indexName);
    // The primary key columns of a table in their order; empty when it has none.
    static QStringList PrimaryKeyColumns(TDatabase& db, const QString& table);
    // "insert into TABLE (COLS) values (?, ...) returning KEYS" ("default values" without
    // columns): the row's generated keys come back as the statement's result row.
    static QString InsertReturningSql(const QString& table, const QStringList& columns, const QStringList& returning);
};

} // namespace zalogar
