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

namespace zalogar {

class TDatabase;
class EDatabaseError;

class TFirebirdDialect
{
public:
    // SQLCODE of a violated unique or primary key.
    static constexpr int kUniqueViolation = -803;
    // SQLCODE of a refused privilege ("no permission for ... access").
    static constexpr int kNoPermission = -551;

    static inline const QString kAgentRole = QStringLiteral("AGENTROLE");
    static inline const QString kMasterRole = QStringLiteral("MASTERROLE");
    static inline const QString kAdminLogin = QStringLiteral("SYSDBA");
    // Firebird 3 identifiers (user names among them) have at most 31 characters.
    static constexpr int kMaxLoginLength = 31;

    static bool IsUniqueViolation(const EDatabaseError& e);

    // "LOGIN" as the server sees it: upper-cased, double-quoted, inner quotes doubled.
    static QString QuoteLogin(const QString& login);
    // 'text' with inner single quotes doubled.
    static QString QuoteLiteral(const QString& text);
    // Raises zalogar::Exception when the login cannot be a server user name
    // (empty, longer than kMaxLoginLength, control characters).
    static void CheckLogin(const QString& login);

    // Statements on an administrator's connection. The password must be non-empty printable ASCII:
    // the server refuses other bytes in the login parameters, so such a user could never log in.
    static QString CreateUserSql(const QString& login, const QString& password);
    static QString AlterUserPasswordSql(const QString& login, const QString& password);
    static QString DropUserSql(const QString& login);
    // "GRANT ROLE TO "LOGIN"" [+ " WITH ADMIN OPTION"], "REVOKE ROLE FROM "LOGIN"".
    static QString GrantRoleSql(const QString& role, const QString& login, bool withAdminOption);
    static QString RevokeRoleSql(const QString& role, const QString& login);

    // "select ID from SP_GEN_CONTRACTS_ID".
    static QString NextContractIdSql();
    // The roles held by a user: parameter :Usr_N, the user name upper-cased.
    static QString UserRolesSql();
    // Reserves count values of a generator at once; the statement returns the last one.
    static QString ReserveGeneratorSql(const QString& generator, int count);

    // Runs SP_GEN_CONTRACTS_ID on db.
    static int NextContractId(TDatabase& db);
    // True when a server user with this login exists (SEC$USERS, read on an administrator's
    // connection to any database of the server).
    // Asks the server to recompute the selectivity of every index; needed after a bulk load,
    // since the figures of an index are those of the day it was made.
    static void RefreshIndexStatistics(TDatabase& db);
    static bool UserExists(TDatabase& db, const QString& login);
    // Drops the server user when there is one; returns whether it existed. Runs in a
    // transaction of its own: a failed user statement would otherwise leave one open.
    static bool DropUserIfExists(TDatabase& db, const QString& login);
    // Runs a user or role statement (whose text may hold a password) in a transaction of its
    // own; the error names what failed but never repeats the statement.
    static void ExecAdminStatement(TDatabase& db, const QString& sql, const QString& what);
};

} // namespace zalogar
