#pragma once
// Creating a Zalogar database and keeping its schema current.
//
// The schema lives in numbered scripts (NNN_name.sql) in one folder; each applied script
// leaves its number in SCHEMA_VERSION, so an existing database gets exactly the scripts it
// has not seen yet. Scripts are plain isql text: statements end with ";" unless SET TERM
// changes the terminator (for triggers and procedures).

#include <QList>
#include <QString>
#include <QStringList>

namespace zalogar {

class TDatabase;

struct TSchemaScript
{
    int number = 0;
    QString fileName;
    QString path;
};

// Who runs the administrative statements. On a local file (embedded engine) the password
// is not checked and may be empty.
struct TAdminCredentials
{
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

// An agent to create: a row of AGENTS, its role grants and, on a server, its server user.
struct TNewAgent
{
    QString login;
    QString name;
    int groupId = 0;  // 1 = masters
    QString password; // server only; never stored in the database
};

class TSchema
{
public:
    // ZALOGAR_SQL_DIR from the environment if set, else the folder compiled in,
    // else "sql" beside the executable.
    static QString DefaultSqlDir();

    explicit TSchema(QString sqlDir = DefaultSqlDir());
    const QString& SqlDir() const { return sqlDir_; }

    // The scripts of the folder in number order; raises when there are none or two share a number.
    QList<TSchemaScript> Scripts() const;
    int LatestVersion() const;

    // Splits a script into statements, honouring SET TERM, quotes and comments;
    // SET TERM and COMMIT themselves are not returned.
    static QStringList SplitStatements(const QString& script);

    // Creates the database (a local file for the embedded engine, or "host:path") with
    // character set WIN1251 and collation PXW_CYRL and applies every script. On any failure
    // the half-made database is dropped and the error raised; a database that already
    // existed is never touched.
    void CreateDatabase(const QString& name, const TAdminCredentials& admin) const;

    // Applies the scripts newer than the database's version on an administrator's connection;
    // returns how many were applied.
    int Upgrade(TDatabase& db) const;
    // The highest script number recorded in the database (0 for a database without SCHEMA_VERSION).
    static int Version(TDatabase& db);
    // The schema version this program was built for (its highest script number).
    static int ProgramVersion();
    // Refuses a database whose schema is not the program's with EExplained: a newer one needs
    // a newer program; an older one an upgrade by a master (master) or a call to one (agent).
    static void CheckVersion(TDatabase& db, bool master);

    // Low-level create and drop through the client library (no scripts).
    static void CreateEmptyDatabase(const QString& name, const TAdminCredentials& admin);
    static void DropDatabase(const QString& name, const TAdminCredentials& admin);

    // Opens an administrator's connection to the database.
    static void ConnectAdmin(TDatabase& db, const QString& name, const TAdminCredentials& admin);

    // Adds an agent on an administrator's connection in one step: the server user (when
    // createServerUser), the AGENTS row with the password mask and the role grants of its
    // group (masters: AGENTROLE and MASTERROLE with admin option; agents: AGENTROLE).
    // On failure nothing of it remains. Returns the new AGENT_ID.
    static int AddAgent(TDatabase& db, const TNewAgent& agent, bool createServerUser);

private:
    void ApplyScripts(TDatabase& db, int fromVersion) const;

    QString sqlDir_;
};

} // namespace zalogar
