// Databases as a whole on the embedded engine: versioning, creation failures, the demo data
// and the statements the dialect writes.

#include "SchemaHelpers.h"
#include "TestDatabase.h"

#include "demo/DemoSeed.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlRecord>

#include <functional>
#include <map>

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::test;

TEST(SchemaVersion, NewDatabaseIsLatestAndUpgradeAppliesOnlyNewScripts)
{
    const TSchema full;
    // A schema folder that stops one script short stands for an older program.
    const QString oldDir = UniqueTempPath(QStringLiteral("sql-old"), QString());
    // The unique path is only a name so far; the folder must exist before scripts can be copied
    // into it.
    QDir().mkpath(oldDir);
    const QList<TSchemaScript> scripts = full.Scripts();
    // With fewer than two scripts the old folder would be empty and the index of the last but one,
    // used below, would be out of range.
    ASSERT_GE(scripts.size(), 2);
    // Stops before the last script: of five scripts, numbers 0 to 3 of the list are copied.
    for (int i = 0; i + 1 < scripts.size(); ++i)
        QFile::copy(scripts[i].path, oldDir + QLatin1Char('/') + scripts[i].fileName);

    const QString path = UniqueTempPath(QStringLiteral("upgrade"));
    // This schema sees only the copied scripts, so the database it makes is one version behind
    // "full".
    TSchema(oldDir).CreateDatabase(path, {});
    {
        TDatabase db;
        TSchema::ConnectAdmin(db, path, {});
        // The version is the number of the last script applied, here the last but one of the full
        // list. It is read before the upgrade, to be sure there is something to upgrade.
        EXPECT_EQ(TSchema::Version(db), scripts[scripts.size() - 2].number);
        // Upgrade returns how many scripts it applied. A 1 means that those already in the
        // database were not run again.
        EXPECT_EQ(full.Upgrade(db), 1);
        EXPECT_EQ(TSchema::Version(db), full.LatestVersion());
        EXPECT_EQ(full.Upgrade(db), 0) << "a current database gets nothing";
        // One row for each script, whether it was applied at creation or by the upgrade.
        EXPECT_EQ(Count(db, QStringLiteral("SCHEMA_VERSION")), scripts.size());
    }
    TSchema::DropDatabase(path, {});
    QDir(oldDir).removeRecursively();
}

TEST(CreateDatabase, FailuresNameThePathAndLeaveNothing)
{
    // A script folder whose last script fails halfway: the database made so far must go.
    const QString brokenDir = UniqueTempPath(QStringLiteral("sql-broken"), QString());
    QDir().mkpath(brokenDir);
    // The working scripts are copied as well, so the failure comes when a whole database already
    // stands, and not at the first statement.
    for (const TSchemaScript& s : TSchema().Scripts())
        QFile::copy(s.path, brokenDir + QLatin1Char('/') + s.fileName);
    {
        // The number puts it after the scripts copied above. Its first statement is sound and its
        // second is not, so the script breaks off with work of its own already done.
        QFile f(brokenDir + QStringLiteral("/999_broken.sql"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CREATE TABLE GOOD_ONE (X INTEGER);\nCREATE TABLE BAD ONE (;\n");
    }
    // A plain text file in the way of the new database. Its content is read back at the end, which
    // tells an untouched file from one that was replaced.
    const QString existing = UniqueTempPath(QStringLiteral("existing"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    const QString missingFolder = TestTempDir() + QStringLiteral("/no-such-folder/sub/zalogar.fdb");
    // Nothing listens on 127.0.0.2: the local server binds 127.0.0.1 only.
    const QString deadServer = QStringLiteral("127.0.0.2:") + TestTempDir() + QStringLiteral("/dead.fdb");
    const QString brokenTarget = UniqueTempPath(QStringLiteral("broken"));

    struct Case
    {
        const char* name;
        QString path;
        QString sqlDir;
        QString mentions;
        // Whether a file stands at the path after the failure: true only where one stood there
        // before.
        bool fileAfterwards;
    };
    // Each case has a target of its own, so what one leaves behind cannot make another fail or
    // pass.
    const Case cases[] = {
        {"folder does not exist", missingFolder, TSchema::DefaultSqlDir(), missingFolder, false},
        {"server does not answer", deadServer, TSchema::DefaultSqlDir(), deadServer, false},
        {"file already exists", existing, TSchema::DefaultSqlDir(), existing, true},
        {"script fails", brokenTarget, brokenDir, QStringLiteral("999_broken.sql"), false},
        {"no scripts", UniqueTempPath(QStringLiteral("noscripts")), TestTempDir() + QStringLiteral("/no-sql-here"),
         QStringLiteral("no-sql-here"), false},
    };
    for (const Case& c : cases) {
        try {
            // All cases get the same made-up password. The one server case gets no answer at all,
            // so the password is not what it fails on.
            TSchema(c.sqlDir).CreateDatabase(c.path, {QStringLiteral("SYSDBA"), QStringLiteral("whatever")});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(c.mentions)) << c.name << ": " << e.what();
        }
        // A server path means nothing on this machine's disk, so the file is looked for only where
        // the path is local.
        if (TDatabase::IsLocalPath(c.path)) {
            EXPECT_EQ(QFileInfo::exists(c.path), c.fileAfterwards) << c.name;
        }
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Existence alone was checked in the loop; this compares the bytes.
    EXPECT_EQ(f.readAll(), QByteArray("not a database")) << "an existing file is never touched";
    EXPECT_FALSE(QFileInfo::exists(TestTempDir() + QStringLiteral("/no-such-folder")));
    QFile::remove(existing);
    QDir(brokenDir).removeRecursively();
}

TEST(DemoSeed, FillsBothVariantsDeterministicallyInOneTransaction)
{
    TDemoSeedOptions o;
    o.contracts = 400;
    // A fixed day, so the rows do not depend on the day the test runs. The query for operations
    // after the end day repeats it as text, and the two must change together.
    o.endDate = QDate(2025, 6, 30);
    auto a = TTestDatabase::Embedded(QStringLiteral("seed-a"));
    // Filled with the same options as the first, only to be compared with it further down.
    auto b = TTestDatabase::Embedded(QStringLiteral("seed-b"));
    const TDemoSeedResult ra = TDemoSeed::Run(a->Db(), o);
    TDemoSeed::Run(b->Db(), o);
    TDatabase& db = a->Db();

    EXPECT_EQ(ra.contracts + ra.penaltyContracts, 400);
    // Counted in the tables as well, so the result of Run is held against what was really written.
    EXPECT_EQ(Count(db, QStringLiteral("CONTRACTS")) + Count(db, QStringLiteral("PENALTY_CONTRACTS")), 400);
    EXPECT_GT(ra.penaltyContracts, 50);
    // A loose lower bound: at about ten a contract some 4000 are expected, and 2400 are enough.
    EXPECT_GT(ra.operations + ra.penaltyOperations, 400 * 6) << "about ten operations a contract";
    EXPECT_EQ(Count(db, QStringLiteral("OPERATIONS")), ra.operations);
    // The load wrote with the system's caching; the database has its forced writes again.
    EXPECT_EQ(db.Scalar(QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE")).toInt(), 1);
    // The indexes know the tables are full: an index made on an empty table reads 0.
    EXPECT_GT(db.Scalar(QStringLiteral("select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = "
                                       "(select RDB$INDEX_NAME from RDB$INDICES where RDB$RELATION_NAME = "
                                       "'OPERATIONS' and RDB$FOREIGN_KEY is not null rows 1)"))
                  .toDouble(),
              0.0);

    // The table is whatever may follow FROM: a name, a join or a subquery in brackets. An empty
    // condition counts all its rows.
    struct Case
    {
        const char* name;
        const char* table;
        const char* where;
    };
    // Each of these must match at least one row. The sign of OP_SUM tells the kinds of operation
    // apart: positive repays the loan, negative increases it, and zero with interest in
    // OP_PERC_SUM is a payment of interest alone.
    const Case present[] = {
        {"open contracts", "CONTRACTS", "CONTRACT_STATE = 0 AND CONTRACT_CLOSE IS NULL"},
        {"closed contracts", "CONTRACTS", "CONTRACT_STATE = 1 AND CONTRACT_CLOSE IS NOT NULL"},
        {"sold contracts", "CONTRACTS", "CONTRACT_STATE = 2"},
        {"sold penalty contracts", "PENALTY_CONTRACTS", "CONTRACT_STATE = 2"},
        {"listed, not sold", "TOSALE T JOIN CONTRACTS C ON C.CONTRACT_ID = T.CONTRACT_ID", "C.CONTRACT_STATE = 0"},
        {"interest payments", "OPERATIONS", "OP_SUM = 0 AND OP_PERC_SUM > 0"},
        {"repayments", "OPERATIONS", "OP_SUM > 0"},
        {"loan increases", "OPERATIONS", "OP_SUM < 0"},
        {"penalty paid", "PENALTY_OPERATIONS", "OP_PENALTY_SUM > 0"},
        {"several operations on one day",
         "(SELECT DEPOSIT_ID, OP_DATE FROM OPERATIONS GROUP BY 1, 2 HAVING COUNT(*) > 1)", ""},
        {"agents of both groups", "(SELECT DISTINCT GROUP_ID FROM AGENTS)", ""},
        {"Cyrillic client names", "CLIENTS", "CLIENT_NAME SIMILAR TO '[А-ЯЁ][а-яё]+ [А-ЯЁ][а-яё]+ [А-ЯЁ][а-яё]+'"},
    };
    for (const Case& c : present)
        EXPECT_GT(Count(db, QString::fromUtf8(c.table), QString::fromUtf8(c.where)), 0) << c.name;
    // Each of these describes a contradiction in the data and must match nothing. In the last one
    // increases count as negative: 1000 lent, 500 more (-500) and 1500 repaid sum to 1000, which
    // is not more than the deposit. A contract without operations has a null sum, and the
    // comparison then does not count it.
    const Case absent[] = {
        {"sold without a sale row", "CONTRACTS C",
         "C.CONTRACT_STATE = 2 AND NOT EXISTS "
         "(SELECT 1 FROM SALES S WHERE S.CONTRACT_ID = C.CONTRACT_ID)"},
        {"sale of a contract not sold", "SALES_VIEW V",
         "NOT EXISTS (SELECT 1 FROM ALLCONTRACTS A WHERE A.CONTRACT_ID = V.CONTRACT_ID AND A.CONTRACT_STATE = 2) AND "
         "NOT EXISTS (SELECT 1 FROM ALLPENALTYCONTRACTS A WHERE A.CONTRACT_ID = V.CONTRACT_ID AND A.CONTRACT_STATE = 2)"},
        {"operation before its contract", "OPERATIONS O JOIN CONTRACTS C ON C.CONTRACT_ID = O.DEPOSIT_ID",
         "O.OP_DATE < C.CONTRACT_DATE"},
        {"operation after the end day", "OPERATIONS", "OP_DATE > '2025-06-30'"},
        {"contract without deposit", "CONTRACTS C",
         "NOT EXISTS (SELECT 1 FROM DEPOSITS D WHERE D.CONTRACT_ID = C.CONTRACT_ID)"},
        {"repaid more than lent", "CONTRACTS C JOIN DEPOSITS D ON D.CONTRACT_ID = C.CONTRACT_ID",
         "(SELECT SUM(OP_SUM) FROM OPERATIONS O WHERE O.DEPOSIT_ID = C.CONTRACT_ID) > D.DEPOSIT_SUM"},
    };
    for (const Case& c : absent)
        EXPECT_EQ(Count(db, QString::fromUtf8(c.table), QString::fromUtf8(c.where)), 0) << c.name;

    // Same options, same rows.
    // The names row by row: fetched as one LIST() text they fail with "Cannot transliterate
    // character between character sets".
    const QString digest = QStringLiteral(
        "SELECT (SELECT SUM(OP_SUM) + SUM(OP_PERC_SUM) + COUNT(*) FROM OPERATIONS) || '/' || "
        "(SELECT SUM(OP_PENALTY_SUM) + COUNT(*) FROM PENALTY_OPERATIONS) FROM RDB$DATABASE");
    const QString sums = db.Scalar(digest).toString();
    // In SQL a null joined to text gives null. If one of the tables were empty, both databases
    // would give an empty string and compare as equal; the slash proves that there is a real
    // value.
    EXPECT_TRUE(sums.contains(QLatin1Char('/'))) << sums.toStdString();
    EXPECT_EQ(sums, b->Db().Scalar(digest).toString());
    // Ordered by the key, because without an order the engine may return the same rows in another
    // sequence.
    auto names = [](TDatabase& d) {
        QStringList n;
        QSqlQuery q = d.Exec(QStringLiteral("SELECT FIRST 20 CLIENT_NAME FROM CLIENTS ORDER BY CLIENT_ID"));
        while (TDatabase::Next(q))
            n << q.value(0).toString();
        return n;
    };
    const QStringList firstNames = names(db);
    // Keeps two empty lists from passing as equal.
    EXPECT_EQ(firstNames.size(), 20);
    EXPECT_EQ(firstNames, names(b->Db()));

    // A second run is refused and writes nothing.
    const int clients = Count(db, QStringLiteral("CLIENTS"));
    EXPECT_THROW(TDemoSeed::Run(db, o), Exception);
    EXPECT_EQ(Count(db, QStringLiteral("CLIENTS")), clients);

    // A load that fails half-way leaves nothing of itself, and the forced writes on: here a
    // client of the demo's own is there already.
    auto c = TTestDatabase::Embedded(QStringLiteral("seed-c"));
    // The client is taken from a finished demo and not spelled out here, so it is exactly the one
    // the load is going to write, even if the demo's names change.
    QSqlQuery first = db.Exec(
        QStringLiteral("select first 1 CLIENT_NAME, CLIENT_ADDRESS from CLIENTS order by CLIENT_ID"));
    // Fatal, since the values of this row are used in the next statement.
    ASSERT_TRUE(first.next());
    c->Db().Exec(QStringLiteral("insert into CLIENTS (CLIENT_NAME, CLIENT_ADDRESS) values (?, ?)"),
                 {first.value(0), first.value(1)});
    EXPECT_THROW(TDemoSeed::Run(c->Db(), o), Exception);
    // The one client is the row planted above. With no places either, the load was rolled back as
    // a whole.
    EXPECT_EQ(Count(c->Db(), QStringLiteral("CLIENTS")), 1);
    EXPECT_EQ(Count(c->Db(), QStringLiteral("PLACES")), 0);
    EXPECT_EQ(c->Db().Scalar(QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE")).toInt(), 1);
}

namespace {

// Every row a demo load writes, table by table, as text ("∅" for a null), with its digest.
struct TTableDump
{
    int rows = 0;
    QString text;
    // The first 16 of the 40 hex digits: short enough to keep in a table, and still 64 bits, so
    // changed rows practically cannot give the same digest.
    QString Digest() const
    {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    }
};

// The recorded digests depend on every detail of this text: the separators, the mark for a null,
// the trimming, the order of rows and, through SELECT *, the columns of each table. Changing any
// of these, or adding a column to the schema, makes the digests differ although the load is the
// same.
std::map<QString, TTableDump> DemoDump(TDatabase& db)
{
    struct Source
    {
        const char* name;
        const char* sql;
    };
    // The log rows have no key and their time is the load's own: the rest of them, sorted.
    const Source sources[] = {
        {"PLACES", "SELECT * FROM PLACES ORDER BY PLACE_ID"},
        {"AGENTS", "SELECT * FROM AGENTS ORDER BY AGENT_ID"},
        {"CLIENTS", "SELECT * FROM CLIENTS ORDER BY CLIENT_ID"},
        {"CONTRACTS", "SELECT * FROM CONTRACTS ORDER BY CONTRACT_ID"},
        {"DEPOSITS", "SELECT * FROM DEPOSITS ORDER BY CONTRACT_ID"},
        {"OPERATIONS", "SELECT * FROM OPERATIONS ORDER BY OP_ID"},
        {"PENALTY_CONTRACTS", "SELECT * FROM PENALTY_CONTRACTS ORDER BY CONTRACT_ID"},
        {"PENALTY_DEPOSITS", "SELECT * FROM PENALTY_DEPOSITS ORDER BY CONTRACT_ID"},
        {"PENALTY_OPERATIONS", "SELECT * FROM PENALTY_OPERATIONS ORDER BY OP_ID"},
        {"TOSALE", "SELECT * FROM TOSALE ORDER BY CONTRACT_ID"},
        {"SALES", "SELECT * FROM SALES ORDER BY CONTRACT_ID"},
        {"LOG", "SELECT LOG_TABLE, LOG_USER, LOG_INFO, LOG_TYPE FROM LOG ORDER BY LOG_TABLE, LOG_INFO, LOG_TYPE"},
        {"grants", "SELECT RDB$USER, RDB$RELATION_NAME, RDB$PRIVILEGE, RDB$GRANT_OPTION FROM RDB$USER_PRIVILEGES "
                   "WHERE RDB$USER_TYPE = 8 AND RDB$OBJECT_TYPE = 13 AND RDB$PRIVILEGE = 'M' ORDER BY 1, 2, 3"},
        {"generators", "SELECT GEN_ID(GEN_CONTRACTS_ID, 0), GEN_ID(GEN_OPERATIONS_ID, 0), "
                       "GEN_ID(GEN_PENALTY_OPERATIONS_ID, 0), GEN_ID(GEN_CLIENTS_ID, 0), GEN_ID(GEN_AGENTS_ID, 0), "
                       "GEN_ID(GEN_PLACES_ID, 0) FROM RDB$DATABASE"},
    };
    std::map<QString, TTableDump> dump;
    for (const Source& s : sources) {
        // Made before the query runs, so a table without rows still has an entry, with 0 rows, and
        // the lookup by name in the test finds it.
        TTableDump& d = dump[QString::fromUtf8(s.name)];
        QSqlQuery q = db.Exec(QString::fromUtf8(s.sql));
        while (TDatabase::Next(q)) {
            QStringList values;
            // The values 7, null and "x " become "7|∅|x". Null has a mark of its own so that it
            // differs from an empty string, and trimming takes off the blanks that pad fixed-width
            // columns.
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("∅") : q.value(i).toString().trimmed());
            d.text += values.join(QLatin1Char('|')) + QLatin1Char('\n');
            ++d.rows;
        }
    }
    return dump;
}

} // namespace

// The rows of a small demo, table by table, against digests recorded from the loader that wrote
// them one statement a row through Qt's driver: the batched load writes exactly the same, on the
// embedded engine and on the server. A failure leaves the table's rows beside the test's files.
TEST(DemoSeed, WritesTheRowsOfTheOneRowLoader)
{
    struct Expected
    {
        const char* table;
        int rows;
        const char* digest;
    };
    // The numbers bear each other out: 207 and 93 contracts make the 300 asked for, each with one
    // deposit, and the 3730 log rows equal the sum of the eleven tables above them. They hold only
    // for the options set below, so a change of those options needs new records.
    const Expected expected[] = {
        {"PLACES", 7, "05a42b55bce85cc8"},
        {"AGENTS", 9, "7f59782ee820814a"},
        {"CLIENTS", 75, "c79db4f08545c7d7"},
        {"CONTRACTS", 207, "6462ab46a38b029b"},
        {"DEPOSITS", 207, "510424fed16fbfba"},
        {"OPERATIONS", 2005, "a14a98e0f090262e"},
        {"PENALTY_CONTRACTS", 93, "f3aafe61c05f647c"},
        {"PENALTY_DEPOSITS", 93, "946d969c938ec2d1"},
        {"PENALTY_OPERATIONS", 890, "a66dd46493675151"},
        {"TOSALE", 73, "b15b9001084a9116"},
        {"SALES", 71, "c96b4bc9226a9b83"},
        {"LOG", 3730, "c80e57aa23d75f8e"},
        {"grants", 11, "738b34f840d13237"},
        {"generators", 1, "3fff60e09bc83f5b"},
    };
    TDemoSeedOptions o;
    o.contracts = 300;
    o.endDate = QDate(2025, 6, 30);
    // The same records serve both engines, so a difference between the embedded engine and the
    // server shows as a failure of one of them.
    for (const bool server : {false, true}) {
        auto t = server ? TTestDatabase::Server(QStringLiteral("seed-rows"))
                        : TTestDatabase::Embedded(QStringLiteral("seed-rows"));
        const char* where = server ? "server" : "embedded";
        TDemoSeed::Run(t->Db(), o);
        const std::map<QString, TTableDump> dump = DemoDump(t->Db());
        for (const Expected& e : expected) {
            // Throws if a name in the expected list has no query in DemoDump, so the two lists
            // must use the same names.
            const TTableDump& d = dump.at(QString::fromUtf8(e.table));
            EXPECT_EQ(d.rows, e.rows) << where << ": " << e.table;
            // The row count is checked apart from the digest: a wrong digest with the right count
            // points to changed values and not to missing rows.
            if (d.Digest() != QLatin1String(e.digest)) {
                // The engine is part of the name, as in demo-rows-embedded-LOG.txt, so the second
                // turn does not overwrite what the first one left.
                const QString file =
                    TestTempDir() +
                    QStringLiteral("/demo-rows-%1-%2.txt").arg(QString::fromUtf8(where), QString::fromUtf8(e.table));
                QFile f(file);
                if (f.open(QIODevice::WriteOnly))
                    f.write(d.text.toUtf8());
                // Non-fatal, so one run reports all the tables that differ.
                ADD_FAILURE() << where << ": the rows of " << e.table << " differ (digest " << d.Digest().toStdString()
                              << "); they are in " << file.toStdString();
            }
        }
    }
}

TEST(FirebirdDialect, LoginsAndPasswordsEnterStatementsQuoted)
{
    struct Case
    {
        const char* name;
        QString actual;
        QString expected;
    };
    // A login is written as an identifier in double quotes, a password as a literal in single
    // quotes, and each doubles only its own kind of quote. In CREATE DATABASE the user is a
    // literal that holds the quoted identifier, hence '"SYSDBA"' with both. Without a password the
    // PASSWORD clause is left out altogether, not written with an empty literal.
    const Case cases[] = {
        {"login upper-cased and quoted", TFirebirdDialect::QuoteLogin(QStringLiteral("ivanov")),
         QStringLiteral("\"IVANOV\"")},
        {"inner double quote doubled", TFirebirdDialect::QuoteLogin(QStringLiteral("o\"neil")),
         QStringLiteral("\"O\"\"NEIL\"")},
        {"literal quote doubled", TFirebirdDialect::QuoteLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'")},
        {"create user", TFirebirdDialect::CreateUserSql(QStringLiteral("a\"b"), QStringLiteral("p'w")),
         QStringLiteral("CREATE USER \"A\"\"B\" PASSWORD 'p''w'")},
        {"grant with admin option",
         TFirebirdDialect::GrantRoleSql(TFirebirdDialect::kMasterRole, QStringLiteral("m"), true),
         QStringLiteral("GRANT MASTERROLE TO \"M\" WITH ADMIN OPTION")},
        {"revoke", TFirebirdDialect::RevokeRoleSql(TFirebirdDialect::kAgentRole, QStringLiteral("m")),
         QStringLiteral("REVOKE AGENTROLE FROM \"M\"")},
        {"create database, quotes doubled",
         TFirebirdDialect::CreateDatabaseSql(QStringLiteral("/d/o'k.fdb"), QStringLiteral("\"SYSDBA\""),
                                             QStringLiteral("p'w")),
         QStringLiteral("CREATE DATABASE '/d/o''k.fdb' USER '\"SYSDBA\"' PASSWORD 'p''w' "
                        "PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251 COLLATION PXW_CYRL")},
        {"create database without a password (embedded)",
         TFirebirdDialect::CreateDatabaseSql(QStringLiteral("/d/a.fdb"), QStringLiteral("\"SYSDBA\""), QString()),
         QStringLiteral("CREATE DATABASE '/d/a.fdb' USER '\"SYSDBA\"' "
                        "PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251 COLLATION PXW_CYRL")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // Quoting cannot make these acceptable, so the call throws and no statement is made: an empty
    // login, one of 32 characters, a line break in the login, an empty password, and a line break
    // in the password. Each pair has one bad half and one good, so it is clear which half is
    // refused.
    const std::pair<QString, QString> refused[] = {
        {QString(), QStringLiteral("pw")},
        {QString(32, QLatin1Char('x')), QStringLiteral("pw")},
        {QStringLiteral("a\nb"), QStringLiteral("pw")},
        {QStringLiteral("agent"), QString()},
        {QStringLiteral("agent"), QStringLiteral("pw\n")},
    };
    for (const auto& [login, password] : refused)
        EXPECT_THROW(TFirebirdDialect::CreateUserSql(login, password), Exception)
            << login.toStdString() << " / " << password.toStdString();
    // Cyrillic letters and quotes are fine: the literal doubles the quote.
    EXPECT_EQ(TFirebirdDialect::CreateUserSql(QStringLiteral("agent"), QStringLiteral("Пар'оль!")),
              QStringLiteral("CREATE USER \"AGENT\" PASSWORD 'Пар''оль!'"));
}
