// The schema on the embedded engine: columns, keys, cascades, unique keys, the change log,
// Cyrillic and the views.

#include "SchemaHelpers.h"
#include "TestDatabase.h"

#include "demo/DemoSeed.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/Schema.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::test;

namespace {

// Reads the column names from Firebird's system tables in position order. System names are padded
// with blanks, hence the TRIM; an unknown relation yields an empty list, which then fails the
// comparison in the calling test.
QStringList Columns(TDatabase& db, const QString& relation)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                         "WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION"),
                          {relation});
    QStringList cols;
    while (q.next())
        cols << q.value(0).toString();
    return cols;
}

// Turns a blank-separated list into the form Columns returns. Repeated blanks produce no empty
// entries, so the literals below can be broken across source lines.
QStringList Split(const char* names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// GoogleTest builds a new fixture object for each test, so SetUp opens a test database every time.
// Several tests count rows or expect exact result lists, and so depend on finding no clients,
// contracts or sales left by another test.
class EmbeddedSchema : public ::testing::Test
{
protected:
    void SetUp() override { t_ = TTestDatabase::Embedded(QStringLiteral("schema")); }
    TDatabase& db() { return t_->Db(); }
    // Owns the database wrapper; db() hands out a reference into it, valid only between SetUp and
    // the end of the test.
    std::unique_ptr<TTestDatabase> t_;
};

} // namespace

// Needs no database, because SplitStatements works on text alone. The expected lists fix three
// things at once: where a statement ends, that its terminator is removed, and that surrounding
// white space and comments are gone.
TEST(SplitStatements, HonoursTerminatorsQuotesAndComments)
{
    struct Case
    {
        const char* name;
        const char* script;
        QStringList expected;
    };
    // The SET TERM case is the densest. After the switch to ^, the semicolons inside the trigger
    // body no longer end a statement, so the body stays whole up to END^. The second SET TERM is
    // itself ended by ^ and restores the semicolon. Neither switch shows up in the result, leaving
    // two statements from four.
    const Case cases[] = {
        {"plain",
         "CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);",
         {"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"}},
        {"last statement without terminator", "SELECT 1 FROM RDB$DATABASE", {"SELECT 1 FROM RDB$DATABASE"}},
        {"semicolon in a literal", "INSERT INTO T VALUES ('a;b');", {"INSERT INTO T VALUES ('a;b')"}},
        {"doubled quote in a literal", "INSERT INTO T VALUES ('it''s; ok');", {"INSERT INTO T VALUES ('it''s; ok')"}},
        {"semicolon in a quoted name", "SELECT \"A;B\" FROM T;", {"SELECT \"A;B\" FROM T"}},
        {"comments before and between", "-- a; b\n/* c; d */\nSELECT 1 FROM T; -- e;\n", {"SELECT 1 FROM T"}},
        {"set term around a trigger body",
         "SET TERM ^ ;\nCREATE TRIGGER X FOR T AS BEGIN NEW.A = 1; END^\nSET TERM ; ^\nSELECT 2 FROM T;",
         {"CREATE TRIGGER X FOR T AS BEGIN NEW.A = 1; END", "SELECT 2 FROM T"}},
        {"commit is dropped", "INSERT INTO T VALUES (1);\nCOMMIT;\nCOMMIT WORK;", {"INSERT INTO T VALUES (1)"}},
        {"empty statements", ";;\n;", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSchema::SplitStatements(QString::fromUtf8(c.script)), c.expected) << c.name;
}

// Compares complete lists, so an added, missing or moved column fails. The order matters beyond
// appearance: the tests insert into DEPOSITS, PENALTY_DEPOSITS, SALES and TOSALE without naming
// columns, and a swap there would put values in the wrong place.
TEST_F(EmbeddedSchema, TablesHaveTheirColumnsInDeclaredOrder)
{
    const std::pair<const char*, const char*> tables[] = {
        {"CONTRACTS", "CONTRACT_ID CLIENT_ID AGENT_ID CONTRACT_DATE CONTRACT_STATE NOTE CONTRACT_CLOSE CONTRACT_NUM"},
        {"PENALTY_CONTRACTS",
         "CONTRACT_ID CLIENT_ID AGENT_ID CONTRACT_DATE CONTRACT_STATE NOTE CONTRACT_CLOSE CONTRACT_NUM"},
        {"DEPOSITS", "CONTRACT_ID DEPOSIT_SUM DEPOSIT_PERC DOLLAR_PRICE SUBJECT_PRICE DEPOSIT_SUBJ OFF_FLAG "
                     "DEPOSIT_PLACE"},
        {"PENALTY_DEPOSITS", "CONTRACT_ID DEPOSIT_SUM DEPOSIT_PERC DOLLAR_PRICE SUBJECT_PRICE DEPOSIT_SUBJ OFF_FLAG "
                             "DEPOSIT_PLACE PENALTY_PERC"},
        {"OPERATIONS", "OP_ID AGENT_ID DEPOSIT_ID CLIENT_ID OP_SUM OP_PERC_SUM OP_INFO OP_DATE"},
        {"PENALTY_OPERATIONS", "OP_ID AGENT_ID DEPOSIT_ID CLIENT_ID OP_SUM OP_PERC_SUM OP_PENALTY_SUM OP_INFO OP_DATE"},
        {"SALES", "CONTRACT_ID AGENT_ID SALE_SUM SALE_PERC1 SALE_PERC2 SALE_INFO"},
        {"TOSALE", "CONTRACT_ID AGENT_ID TOSALE_SUM TOSALE_INFO"},
        {"CONTRACT_STATES", "STATE_ID STATE_NAME"},
        {"CLIENTS", "CLIENT_ID CLIENT_NAME CLIENT_ADDRESS CLIENT_PHONE CLIENT_INFO"},
        {"AGENTS", "AGENT_ID AGENT_NAME AGENT_LOGIN AGENT_PASSWORD GROUP_ID"},
        {"AGENTS_GROUP", "GROUP_ID GROUP_NAME"},
        {"PLACES", "PLACE_ID PLACE_NAME"},
        {"LOG", "LOG_DATE LOG_TABLE LOG_USER LOG_INFO LOG_TYPE"},
        {"TABLES_TABLE", "DBTABLE TABLE_NAME"},
    };
    for (const auto& [table, columns] : tables)
        EXPECT_EQ(Columns(db(), QString::fromLatin1(table)), Split(columns)) << table;
}

// Looser than the table test: each listed column must be present, but extra columns and a
// different order are accepted.
TEST_F(EmbeddedSchema, ViewsHaveTheColumnsTheProgramReads)
{
    const std::pair<const char*, const char*> views[] = {
        {"ALLCONTRACTS", "CONTRACT_ID CONTRACT_NUM CLIENT_NAME AGENT_NAME CONTRACT_DATE CONTRACT_CLOSE DEPOSIT_SUBJ "
                         "SUBJECT_PRICE DEPOSIT_SUM DEPOSIT_PERC DEPOSIT_PLACE DOLLAR_PRICE CONTRACT_STATE OFF_FLAG "
                         "CONTRACT_NOTE"},
        {"ALLPENALTYCONTRACTS", "CONTRACT_ID CONTRACT_NUM CLIENT_NAME AGENT_NAME CONTRACT_DATE CONTRACT_CLOSE "
                                "DEPOSIT_SUBJ SUBJECT_PRICE DEPOSIT_SUM DEPOSIT_PERC PENALTY_PERC DEPOSIT_PLACE "
                                "DOLLAR_PRICE CONTRACT_STATE OFF_FLAG CONTRACT_NOTE"},
        {"SALES_VIEW", "CONTRACT_ID SALE_DATE OFF_FLAG"},
    };
    for (const auto& [view, columns] : views) {
        const QStringList actual = Columns(db(), QString::fromLatin1(view));
        // Checked one by one so that a failure names the column that is absent rather than
        // printing two long lists.
        for (const QString& c : Split(columns))
            EXPECT_TRUE(actual.contains(c)) << view << " lacks " << c.toStdString();
    }
}

// Lengths are compared in characters, as declared, and not in bytes.
TEST_F(EmbeddedSchema, FixedStringLengths)
{
    struct Case
    {
        const char* table;
        const char* column;
        int length;
    };
    const Case cases[] = {
        {"CONTRACTS", "NOTE", 80},         {"PENALTY_CONTRACTS", "NOTE", 80},  {"CLIENTS", "CLIENT_NAME", 80},
        {"CLIENTS", "CLIENT_ADDRESS", 80}, {"CLIENTS", "CLIENT_PHONE", 20},    {"CLIENTS", "CLIENT_INFO", 80},
        {"TABLES_TABLE", "DBTABLE", 80},   {"TABLES_TABLE", "TABLE_NAME", 80},
    };
    for (const Case& c : cases) {
        // A column's length is not kept with the column itself. RDB$FIELD_SOURCE names the domain
        // behind it, declared or generated by the engine, and the length is read from that
        // domain's row in RDB$FIELDS.
        const QVariant len = db().Scalar(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                                                        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                                        "WHERE RF.RDB$RELATION_NAME = ? AND RF.RDB$FIELD_NAME = ?"),
                                         {QString::fromLatin1(c.table), QString::fromLatin1(c.column)});
        EXPECT_EQ(len.toInt(), c.length) << c.table << "." << c.column;
    }
    // The database's character set, which every text column inherits.
    EXPECT_EQ(db().Scalar(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")).toString(),
              QStringLiteral("WIN1251"));
}

// Looks up each index by name and checks its table, its columns in key order and its uniqueness.
// For CLIENTS_AK the order is name first, then address; the reverse would fail.
TEST_F(EmbeddedSchema, NamedIndexesAndUniqueKeys)
{
    struct Case
    {
        const char* index;
        const char* table;
        const char* columns;
        bool unique;
    };
    // AGENT_LOGIN_IDX is expected to be non-unique, so this index does not stop two agents from
    // sharing a login. Code that finds an agent by login, as AddAgentRow does, relies on its
    // callers using different ones.
    const Case cases[] = {
        {"CLIENT_NAME_IDX", "CLIENTS", "CLIENT_NAME", false},
        {"CLIENT_ADDRESS_IDX", "CLIENTS", "CLIENT_ADDRESS", false},
        {"AGENT_NAME_IDX", "AGENTS", "AGENT_NAME", false},
        {"AGENT_GROUP_IDX", "AGENTS", "GROUP_ID", false},
        {"AGENT_LOGIN_IDX", "AGENTS", "AGENT_LOGIN", false},
        {"CLIENTS_AK", "CLIENTS", "CLIENT_NAME CLIENT_ADDRESS", true},
        {"CONTRACTS_NUM_UK", "CONTRACTS", "CONTRACT_NUM", true},
        {"PENALTY_CONTRACTS_NUM_UK", "PENALTY_CONTRACTS", "CONTRACT_NUM", true},
    };
    for (const Case& c : cases) {
        // The join gives one row per index column, so CLIENTS_AK arrives as two rows. Table and
        // flag repeat on each of them. The flag can be NULL for an ordinary index, which COALESCE
        // turns into 0.
        QSqlQuery q = db().Exec(QStringLiteral("SELECT TRIM(I.RDB$RELATION_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                                               "TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I "
                                               "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                                               "WHERE I.RDB$INDEX_NAME = ? ORDER BY S.RDB$FIELD_POSITION"),
                                {QString::fromLatin1(c.index)});
        // These starting values also cover an index that does not exist: the loop never runs, and
        // the empty table name and column list then fail the checks.
        QStringList cols;
        QString table;
        bool unique = false;
        while (q.next()) {
            table = q.value(0).toString();
            unique = q.value(1).toInt() == 1;
            cols << q.value(2).toString();
        }
        EXPECT_EQ(table, QString::fromLatin1(c.table)) << c.index;
        EXPECT_EQ(cols, Split(c.columns)) << c.index;
        EXPECT_EQ(unique, c.unique) << c.index;
    }
    // The unique key on clients is a named constraint, not just an index.
    EXPECT_EQ(Count(db(), QStringLiteral("RDB$RELATION_CONSTRAINTS"),
                    QStringLiteral("RDB$CONSTRAINT_NAME = 'CLIENTS_AK' AND RDB$CONSTRAINT_TYPE = 'UNIQUE'")),
              1);
}

// Fixes the ids of the lookup rows as well as the script of their names. Other tests write these
// ids directly, such as contract state 0 for a new contract, state 2 for a closed one and agent
// group 0.
TEST_F(EmbeddedSchema, ReferenceRowsAreFilledInRussian)
{
    struct Case
    {
        const char* sql;
        QList<int> ids;
    };
    const Case cases[] = {
        {"SELECT STATE_ID, STATE_NAME FROM CONTRACT_STATES ORDER BY 1", {0, 1, 2}},
        {"SELECT GROUP_ID, GROUP_NAME FROM AGENTS_GROUP ORDER BY 1", {0, 1}},
    };
    // Ё and ё are listed separately because they lie outside the А-Я and а-я ranges. The pattern
    // is anchored at both ends and needs at least one character, so an empty name, a Latin letter
    // or a question mark left by a failed conversion does not match.
    static const QRegularExpression cyrillic(QStringLiteral("^[А-Яа-яЁё ]+$"));
    for (const Case& c : cases) {
        QSqlQuery q = db().Exec(QString::fromLatin1(c.sql));
        QList<int> ids;
        while (q.next()) {
            ids << q.value(0).toInt();
            EXPECT_TRUE(cyrillic.match(q.value(1).toString()).hasMatch()) << q.value(1).toString().toStdString();
        }
        // The query sorts by id, so this compares exact contents: a missing, extra or renumbered
        // row fails.
        EXPECT_EQ(ids, c.ids) << c.sql;
    }
    // Every table the log writes has a name for the log report's choice.
    for (const char* t : {"CONTRACTS", "DEPOSITS", "OPERATIONS", "PENALTY_CONTRACTS", "PENALTY_DEPOSITS",
                          "PENALTY_OPERATIONS", "SALES", "TOSALE", "CLIENTS", "AGENTS", "PLACES"})
        EXPECT_EQ(Count(db(), QStringLiteral("TABLES_TABLE"), QStringLiteral("DBTABLE = ? AND TABLE_NAME > ''"),
                        {QString::fromLatin1(t)}),
                  1)
            << t;
}

// Covers both ways of asking for a generated key, a literal 0 and a NULL. The place case leaves
// the column out, which amounts to NULL. Contract keys are tested separately below, because they
// share one generator across two tables.
TEST_F(EmbeddedSchema, KeysArrivingAsZeroOrNullGetGeneratorValues)
{
    const int client = AddClient(db(), QStringLiteral("Клиент"));
    const int agent = AddAgentRow(db(), QStringLiteral("A1"));
    // The two contracts exist only as parents for the operation cases, c1 for OPERATIONS and c2
    // for PENALTY_OPERATIONS. Both can be number 1 since each variant keeps its own numbers.
    const int c1 = AddContract(db(), kFirstVariant, QStringLiteral("1"), client, agent);
    const int c2 = AddContract(db(), kPenaltyVariant, QStringLiteral("1"), client, agent);
    struct Case
    {
        const char* name;
        QString insert;
        // Two bind lists for the same INSERT. Clients need different values because name and
        // address together are unique; the operation cases can repeat theirs, since only the key
        // tells those rows apart.
        QVariantList first;
        QVariantList second;
        QString table;
        QString key;
    };
    const QDate day(2024, 4, 1);
    const Case cases[] = {
        {"client with key 0",
         QStringLiteral("INSERT INTO CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) VALUES (0, ?, ?)"),
         {QStringLiteral("Второй"), QStringLiteral("Адрес")},
         {QStringLiteral("Третий"), QStringLiteral("Адрес")},
         QStringLiteral("CLIENTS"),
         QStringLiteral("CLIENT_ID")},
        {"agent with key 0",
         QStringLiteral("INSERT INTO AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) VALUES (0, ?, ?, 0)"),
         {QStringLiteral("Агент"), QStringLiteral("A2")},
         {QStringLiteral("Агент"), QStringLiteral("A3")},
         QStringLiteral("AGENTS"),
         QStringLiteral("AGENT_ID")},
        {"place without a key",
         QStringLiteral("INSERT INTO PLACES (PLACE_NAME) VALUES (?)"),
         {QStringLiteral("Сейф")},
         {QStringLiteral("Склад")},
         QStringLiteral("PLACES"),
         QStringLiteral("PLACE_ID")},
        {"operation with key 0",
         QStringLiteral(
             "INSERT INTO OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_DATE) VALUES (0, ?, 0, 1, ?)"),
         {c1, day},
         {c1, day},
         QStringLiteral("OPERATIONS"),
         QStringLiteral("OP_ID")},
        {"penalty operation with key NULL",
         QStringLiteral("INSERT INTO PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_PENALTY_SUM, "
                        "OP_DATE) VALUES (NULL, ?, 0, 1, 0, ?)"),
         {c2, day},
         {c2, day},
         QStringLiteral("PENALTY_OPERATIONS"),
         QStringLiteral("OP_ID")},
    };
    for (const Case& c : cases) {
        // Taken per case, just before the inserts, as some tables already hold rows from the setup
        // above. On an empty table it is 0.
        const int before = LastId(db(), c.table, c.key);
        db().Exec(c.insert, c.first);
        db().Exec(c.insert, c.second);
        // Two rows above the old maximum show that both inserts got new, growing keys. If the
        // highest key was 1, for example, keys 2 and 3 pass, whereas a row stored under 0 would
        // leave the count at 1.
        EXPECT_EQ(Count(db(), c.table, c.key + QStringLiteral(" > ?"), {before}), 2) << c.name;
        // Looks at the whole table, so the rows made by the setup helpers are covered too.
        EXPECT_EQ(Count(db(), c.table, c.key + QStringLiteral(" = 0 OR ") + c.key + QStringLiteral(" IS NULL")), 0)
            << c.name;
    }
}

// The two contract tables must never share an id, because SALES and TOSALE hold rows for both and
// identify them by CONTRACT_ID alone.
TEST_F(EmbeddedSchema, ContractIdsNeverRepeatAcrossVariants)
{
    const int client = AddClient(db(), QStringLiteral("Клиент"));
    const int agent = AddAgentRow(db(), QStringLiteral("A1"));
    QSet<int> ids;
    // Even rounds write to the first variant and odd ones to the penalty variant. Each round also
    // draws an id that no row uses, so the set grows by two per round and reaches 40 after twenty.
    // A set drops repeats, so any id handed out twice would leave it smaller.
    for (int i = 0; i < 20; ++i) {
        const TVariantTables& v = i % 2 ? kPenaltyVariant : kFirstVariant;
        ids.insert(AddContract(db(), v, QString::number(i), client, agent));
        ids.insert(TFirebirdDialect::NextContractId(db()));
    }
    // A row written without an id draws from the same generator.
    db().Exec(
        QStringLiteral("INSERT INTO PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, CONTRACT_NUM) VALUES (0, ?, 'X')"),
        {QDate(2024, 1, 1)});
    // The key assigned by the database is fetched by contract number, which is unique within the
    // table; X cannot clash with the numbers 0 to 19 used above.
    ids.insert(
        db().Scalar(QStringLiteral("SELECT CONTRACT_ID FROM PENALTY_CONTRACTS WHERE CONTRACT_NUM = 'X'")).toInt());
    // 20 rounds with 2 ids each, plus the row inserted with id 0, make 41.
    EXPECT_EQ(ids.size(), 41);
    EXPECT_FALSE(ids.contains(0));
    // Checks the stored rows as well as the returned ids: the inner join yields a row only where
    // both tables hold the same id.
    EXPECT_EQ(Count(db(), QStringLiteral("CONTRACTS C JOIN PENALTY_CONTRACTS P ON P.CONTRACT_ID = C.CONTRACT_ID")), 0);
}

// Issues a single DELETE on the contract table and expects the dependent rows to disappear with
// it. It runs for both variants, as each has its own deposit and operation tables while the sale
// tables are shared.
TEST_F(EmbeddedSchema, DeletingAContractRemovesItsDepositOperationsAndSale)
{
    const int client = AddClient(db(), QStringLiteral("Клиент"));
    const int agent = AddAgentRow(db(), QStringLiteral("A1"));
    for (const TVariantTables* v : {&kFirstVariant, &kPenaltyVariant}) {
        const int doomed = AddContract(db(), *v, QStringLiteral("10"), client, agent);
        // A second contract with the same kinds of rows guards against a cascade that removes too
        // much. Without it, a delete that emptied the tables would pass as well.
        const int kept = AddContract(db(), *v, QStringLiteral("11"), client, agent);
        for (const int c : {doomed, kept}) {
            AddOperation(db(), *v, c, client, agent, 1000, 500);
            AddOperation(db(), *v, c, client, agent, 0, 500);
            // These inserts for both variants go into the same two tables. They cannot collide on
            // CONTRACT_ID because the ids come from one generator.
            db().Exec(QStringLiteral("INSERT INTO TOSALE VALUES (?, ?, 100000, NULL)"), {c, agent});
            db().Exec(QStringLiteral("INSERT INTO SALES VALUES (?, ?, 120000, 7, 9, NULL)"), {c, agent});
        }
        db().Exec(QStringLiteral("DELETE FROM %1 WHERE CONTRACT_ID = ?").arg(v->contracts), {doomed});
        EXPECT_EQ(Count(db(), v->deposits, QStringLiteral("CONTRACT_ID = ?"), {doomed}), 0) << v->label;
        EXPECT_EQ(Count(db(), v->operations, QStringLiteral("DEPOSIT_ID = ?"), {doomed}), 0) << v->label;
        EXPECT_EQ(Count(db(), QStringLiteral("SALES"), QStringLiteral("CONTRACT_ID = ?"), {doomed}), 0) << v->label;
        EXPECT_EQ(Count(db(), QStringLiteral("TOSALE"), QStringLiteral("CONTRACT_ID = ?"), {doomed}), 0) << v->label;
        EXPECT_EQ(Count(db(), v->deposits, QStringLiteral("CONTRACT_ID = ?"), {kept}), 1) << v->label;
        // The surviving contract keeps both operations written for it above. DEPOSIT_ID holds the
        // contract's id, so the same value works here as for the deposit.
        EXPECT_EQ(Count(db(), v->operations, QStringLiteral("DEPOSIT_ID = ?"), {kept}), 2) << v->label;
        EXPECT_EQ(Count(db(), QStringLiteral("SALES"), QStringLiteral("CONTRACT_ID = ?"), {kept}), 1) << v->label;
    }
}

// Callers tell a duplicate from other database errors by its code, so the test checks the code
// carried by the exception and the helper that recognises it, not merely that something was
// thrown.
TEST_F(EmbeddedSchema, DuplicatesFailWithUniqueViolation)
{
    const int client = AddClient(db(), QStringLiteral("Петров Пётр"), QStringLiteral("ул. Мира, 5"));
    const int agent = AddAgentRow(db(), QStringLiteral("A1"));
    // The row that the first case collides with. The penalty contract added next serves the second
    // case in the same way, so these writes must come before the loop.
    AddContract(db(), kFirstVariant, QStringLiteral("100"), client, agent);
    // The same number in the other variant's table is a different contract.
    EXPECT_NO_THROW(AddContract(db(), kPenaltyVariant, QStringLiteral("100"), client, agent));

    struct Case
    {
        const char* name;
        // Wrapped in a function so that the write runs inside the try block of the loop and not
        // while the table of cases is being built.
        std::function<void()> write;
    };
    const Case cases[] = {
        {"contract number, first variant",
         [&] { AddContract(db(), kFirstVariant, QStringLiteral("100"), client, agent); }},
        {"contract number, second variant",
         [&] { AddContract(db(), kPenaltyVariant, QStringLiteral("100"), client, agent); }},
        {"client name and address",
         [&] { AddClient(db(), QStringLiteral("Петров Пётр"), QStringLiteral("ул. Мира, 5")); }},
    };
    for (const Case& c : cases) {
        try {
            // In the contract cases AddContract draws a fresh id first, so the clash is on the
            // number and not on the key. The exception leaves the helper before it reaches the
            // deposit insert.
            c.write();
            // Reached only if the write succeeded. ADD_FAILURE does not stop the test, so the
            // remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.SqlCode(), TFirebirdDialect::kUniqueViolation) << c.name << ": " << e.what();
            EXPECT_TRUE(TFirebirdDialect::IsUniqueViolation(e)) << c.name;
        }
    }
    // Same name at another address is another client.
    EXPECT_NO_THROW(AddClient(db(), QStringLiteral("Петров Пётр"), QStringLiteral("ул. Мира, 7")));
}

// Checks the content of log entries. The setup is arranged so that every pair of table and type
// looked up below has exactly one entry: one client is inserted and renamed, and one operation is
// inserted, changed and deleted. A further insert into one of these tables would break the check
// for a second entry.
TEST_F(EmbeddedSchema, LogRecordsInsertUpdateDeleteWithTableUserAndValues)
{
    const int agent = AddAgentRow(db(), QStringLiteral("A1"));
    const int client = AddClient(db(), QStringLiteral("Сидоров"));
    const int contract = AddContract(db(), kPenaltyVariant, QStringLiteral("7"), client, agent);
    AddOperation(db(), kPenaltyVariant, contract, client, agent, 2500, 700);
    // Must be read while the operation still exists, as the DELETE below removes it and the
    // expected log texts need its key.
    const int op = LastId(db(), QStringLiteral("PENALTY_OPERATIONS"), QStringLiteral("OP_ID"));
    db().Exec(QStringLiteral("UPDATE CLIENTS SET CLIENT_NAME = ? WHERE CLIENT_ID = ?"),
              {QStringLiteral("Сидоров-Кац"), client});
    db().Exec(QStringLiteral("UPDATE PENALTY_OPERATIONS SET OP_SUM = 3100 WHERE OP_ID = ?"), {op});
    db().Exec(QStringLiteral("DELETE FROM PENALTY_OPERATIONS WHERE OP_ID = ?"), {op});

    struct Case
    {
        const char* table;
        int type;
        QStringList contains;
    };
    // Type 1 is an insert, 2 an update and 3 a delete. The semicolon after Сидоров is deliberate:
    // it ends the value, so the text cannot match the later name Сидоров-Кац. The type 2 rows look
    // for the new values, such as OP_SUM=3100 in place of 2500. The date in the delete entry is
    // AddOperation's default, written as year, month, day.
    const Case cases[] = {
        {"CLIENTS", 1, {QStringLiteral("CLIENT_ID=%1").arg(client), QStringLiteral("CLIENT_NAME=Сидоров;")}},
        {"CLIENTS", 2, {QStringLiteral("CLIENT_ID=%1").arg(client), QStringLiteral("CLIENT_NAME=Сидоров-Кац")}},
        {"PENALTY_CONTRACTS", 1, {QStringLiteral("CONTRACT_ID=%1").arg(contract), QStringLiteral("CONTRACT_NUM=7")}},
        {"PENALTY_DEPOSITS", 1, {QStringLiteral("CONTRACT_ID=%1").arg(contract), QStringLiteral("PENALTY_PERC=50")}},
        {"PENALTY_OPERATIONS", 1, {QStringLiteral("OP_ID=%1").arg(op), QStringLiteral("OP_SUM=2500")}},
        {"PENALTY_OPERATIONS", 2, {QStringLiteral("OP_ID=%1").arg(op), QStringLiteral("OP_SUM=3100")}},
        {"PENALTY_OPERATIONS", 3, {QStringLiteral("OP_ID=%1").arg(op), QStringLiteral("OP_DATE=2024-04-01")}},
    };
    for (const Case& c : cases) {
        QSqlQuery q = db().Exec(QStringLiteral("SELECT LOG_USER, LOG_INFO, LOG_DATE FROM LOG "
                                               "WHERE LOG_TABLE = ? AND LOG_TYPE = ?"),
                                {QString::fromLatin1(c.table), c.type});
        // ASSERT rather than EXPECT: with no row there would be no values to read, so the test
        // stops here.
        ASSERT_TRUE(q.next()) << c.table << " type " << c.type;
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("SYSDBA")) << c.table;
        const QString info = q.value(1).toString();
        for (const QString& part : c.contains)
            EXPECT_TRUE(info.contains(part)) << c.table << ": " << info.toStdString();
        EXPECT_TRUE(q.value(2).toDateTime().time().isValid()) << "LOG_DATE holds a time of day";
        // The query was not limited to one row, so a further row here means that a single change
        // left two entries.
        EXPECT_FALSE(q.next()) << c.table << " type " << c.type << " logged twice";
    }
    EXPECT_EQ(
        Count(db(), QStringLiteral("LOG"), QStringLiteral("LOG_TABLE = 'AGENTS' AND LOG_INFO CONTAINING 'PASSWORD'")),
        0)
        << "the agents' log leaves the password column out";
}

// The broad counterpart of the previous test: for eleven tables it runs one insert, one update and
// one delete, and expects exactly three log entries for that table, each starting with the key.
TEST_F(EmbeddedSchema, EveryDataTableLogsInsertUpdateAndDelete)
{
    const int agent = AddAgentRow(db(), QStringLiteral("LOGGER"));
    const int client = AddClient(db(), QStringLiteral("Журналов"));
    // A contract without its deposit, so that no cascade adds rows of another table.
    auto bareContract = [this](const QString& table, const QString& number) {
        // The id is drawn here and not left to the database, because it has to be returned to the
        // caller.
        const int id = TFirebirdDialect::NextContractId(db());
        db().Exec(
            QStringLiteral("INSERT INTO %1 (CONTRACT_ID, CONTRACT_DATE, CONTRACT_NUM) VALUES (?, ?, ?)").arg(table),
            {id, QDate(2024, 3, 1), number});
        return id;
    };
    struct Case
    {
        QString table;
        QString key;
        // Run inside the loop, after the log is cleared; calling it while the table is built would
        // lose its log entry. It may also write a parent contract, whose entry belongs to another
        // table and is filtered out by LOG_TABLE.
        std::function<int()> insert; // returns the new row's key
        QString update;              // one parameter: the key
        QString deleteSql;           // one parameter: the key
    };
    // The lambdas capture by reference and use bareContract, agent and client, all of which
    // outlive the loop. Contract numbers L1 to L8 differ because the contracts created for the
    // dependent tables are not deleted, and a repeated number would violate the unique key.
    const Case cases[] = {
        {QStringLiteral("CONTRACTS"), QStringLiteral("CONTRACT_ID"),
         [&] { return bareContract(QStringLiteral("CONTRACTS"), QStringLiteral("L1")); },
         QStringLiteral("UPDATE CONTRACTS SET NOTE = 'изменено' WHERE CONTRACT_ID = ?"),
         QStringLiteral("DELETE FROM CONTRACTS WHERE CONTRACT_ID = ?")},
        {QStringLiteral("PENALTY_CONTRACTS"), QStringLiteral("CONTRACT_ID"),
         [&] { return bareContract(QStringLiteral("PENALTY_CONTRACTS"), QStringLiteral("L2")); },
         QStringLiteral("UPDATE PENALTY_CONTRACTS SET NOTE = 'изменено' WHERE CONTRACT_ID = ?"),
         QStringLiteral("DELETE FROM PENALTY_CONTRACTS WHERE CONTRACT_ID = ?")},
        {QStringLiteral("DEPOSITS"), QStringLiteral("CONTRACT_ID"),
         [&] {
             // The parent row has to exist before the deposit. Its key serves as the deposit's key
             // as well, so it is what the update and delete receive.
             const int c = bareContract(QStringLiteral("CONTRACTS"), QStringLiteral("L3"));
             db().Exec(QStringLiteral("INSERT INTO DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, OFF_FLAG) VALUES (?, 100, 0)"),
                       {c});
             return c;
         },
         QStringLiteral("UPDATE DEPOSITS SET DEPOSIT_SUBJ = 'изменено' WHERE CONTRACT_ID = ?"),
         QStringLiteral("DELETE FROM DEPOSITS WHERE CONTRACT_ID = ?")},
        {QStringLiteral("PENALTY_DEPOSITS"), QStringLiteral("CONTRACT_ID"),
         [&] {
             const int c = bareContract(QStringLiteral("PENALTY_CONTRACTS"), QStringLiteral("L4"));
             db().Exec(QStringLiteral("INSERT INTO PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, OFF_FLAG, PENALTY_PERC) "
                                      "VALUES (?, 100, 0, 50)"),
                       {c});
             return c;
         },
         QStringLiteral("UPDATE PENALTY_DEPOSITS SET DEPOSIT_SUBJ = 'изменено' WHERE CONTRACT_ID = ?"),
         QStringLiteral("DELETE FROM PENALTY_DEPOSITS WHERE CONTRACT_ID = ?")},
        {QStringLiteral("OPERATIONS"), QStringLiteral("OP_ID"),
         [&] {
             const int c = bareContract(QStringLiteral("CONTRACTS"), QStringLiteral("L5"));
             // The contract has no deposit here, although the operation stores its id in
             // DEPOSIT_ID; a contract row is enough. AddOperation returns nothing, so the key is
             // fetched as the highest one.
             AddOperation(db(), kFirstVariant, c, client, agent, 100, 10);
             return LastId(db(), QStringLiteral("OPERATIONS"), QStringLiteral("OP_ID"));
         },
         QStringLiteral("UPDATE OPERATIONS SET OP_INFO = 'изменено' WHERE OP_ID = ?"),
         QStringLiteral("DELETE FROM OPERATIONS WHERE OP_ID = ?")},
        {QStringLiteral("PENALTY_OPERATIONS"), QStringLiteral("OP_ID"),
         [&] {
             const int c = bareContract(QStringLiteral("PENALTY_CONTRACTS"), QStringLiteral("L6"));
             AddOperation(db(), kPenaltyVariant, c, client, agent, 100, 10);
             return LastId(db(), QStringLiteral("PENALTY_OPERATIONS"), QStringLiteral("OP_ID"));
         },
         QStringLiteral("UPDATE PENALTY_OPERATIONS SET OP_INFO = 'изменено' WHERE OP_ID = ?"),
         QStringLiteral("DELETE FROM PENALTY_OPERATIONS WHERE OP_ID = ?")},
        {QStringLiteral("SALES"), QStringLiteral("CONTRACT_ID"),
         [&] {
             const int c = bareContract(QStringLiteral("CONTRACTS"), QStringLiteral("L7"));
             db().Exec(QStringLiteral("INSERT INTO SALES VALUES (?, ?, 120000, 7, 9, NULL)"), {c, agent});
             return c;
         },
         QStringLiteral("UPDATE SALES SET SALE_INFO = 'изменено' WHERE CONTRACT_ID = ?"),
         QStringLiteral("DELETE FROM SALES WHERE CONTRACT_ID = ?")},
        {QStringLiteral("TOSALE"), QStringLiteral("CONTRACT_ID"),
         [&] {
             const int c = bareContract(QStringLiteral("CONTRACTS"), QStringLiteral("L8"));
             db().Exec(QStringLiteral("INSERT INTO TOSALE VALUES (?, ?, 90000, NULL)"), {c, agent});
             return c;
         },
         QStringLiteral("UPDATE TOSALE SET TOSALE_INFO = 'изменено' WHERE CONTRACT_ID = ?"),
         QStringLiteral("DELETE FROM TOSALE WHERE CONTRACT_ID = ?")},
        {QStringLiteral("CLIENTS"), QStringLiteral("CLIENT_ID"),
         [&] { return AddClient(db(), QStringLiteral("Временный")); },
         QStringLiteral("UPDATE CLIENTS SET CLIENT_INFO = 'изменено' WHERE CLIENT_ID = ?"),
         QStringLiteral("DELETE FROM CLIENTS WHERE CLIENT_ID = ?")},
        {QStringLiteral("AGENTS"), QStringLiteral("AGENT_ID"),
         [&] { return AddAgentRow(db(), QStringLiteral("TEMP")); },
         QStringLiteral("UPDATE AGENTS SET AGENT_NAME = 'изменено' WHERE AGENT_ID = ?"),
         QStringLiteral("DELETE FROM AGENTS WHERE AGENT_ID = ?")},
        {QStringLiteral("PLACES"), QStringLiteral("PLACE_ID"),
         [&] { return AddPlace(db(), QStringLiteral("Временное")); },
         QStringLiteral("UPDATE PLACES SET PLACE_NAME = 'изменено' WHERE PLACE_ID = ?"),
         QStringLiteral("DELETE FROM PLACES WHERE PLACE_ID = ?")},
    };
    for (const Case& c : cases) {
        const std::string name = c.table.toStdString();
        // Discards the entries of earlier cases and of the setup. Without this, the agent and
        // client created at the top would add a second insert entry to the AGENTS and CLIENTS
        // cases, giving 1, 1, 2, 3.
        db().Exec(QStringLiteral("DELETE FROM LOG"));
        const int key = c.insert();
        db().Exec(c.update, {key});
        db().Exec(c.deleteSql, {key});
        // Sorted by type, so the list compared at the end does not depend on the order in which
        // the engine returns the rows.
        QSqlQuery q = db().Exec(QStringLiteral("SELECT LOG_TYPE, TRIM(LOG_USER), LOG_INFO FROM LOG WHERE LOG_TABLE = ? "
                                               "ORDER BY LOG_TYPE"),
                                {c.table});
        QList<int> types;
        while (q.next()) {
            // Has to come before the check of the values, which reads the current row's type back
            // through types.last().
            types << q.value(0).toInt();
            EXPECT_EQ(q.value(1).toString(), QStringLiteral("SYSDBA")) << name;
            const QString info = q.value(2).toString();
            // Each entry begins with the key and a semicolon, for example CLIENT_ID=5; for key 5.
            // The semicolon keeps key 5 from matching an entry for 57.
            EXPECT_TRUE(info.startsWith(QStringLiteral("%1=%2;").arg(c.key).arg(key)))
                << name << ": " << info.toStdString();
            // The update logs the values written, the delete those removed.
            EXPECT_EQ(info.contains(QStringLiteral("=изменено")), types.last() != 1)
                << name << ": " << info.toStdString();
        }
        // Catches a missing entry and a double one alike: without an update entry the list is 1,
        // 3, and with the insert logged twice it is 1, 1, 2, 3.
        EXPECT_EQ(types, (QList<int>{1, 2, 3})) << name;
    }
}

// Searching and sorting names depends on the character set and collation of the columns. The test
// runs the operations in SQL, so the engine and not Qt does the case conversion and the ordering.
TEST_F(EmbeddedSchema, CyrillicUpperLikeAndOrder)
{
    // Inserted out of order and in mixed case. A plain comparison by character code would put the
    // capitalised names ahead of the lower-case ones; with only the four names sorted below,
    // Абрамов and Борисов would still lead, so their lower-case companions иванов and яковлев come
    // last either way.
    for (const char* name : {"яковлев яков", "Борисов Борис", "иванов иван", "Абрамов Абрам", "ёлкин пётр"})
        AddClient(db(), QString::fromUtf8(name));
    struct Case
    {
        const char* name;
        const char* sql;
        QVariantList binds;
        QStringList expected;
    };
    // STARTING WITH is given lower-case letters and finds the lower-case names. The LIKE cases
    // compare an upper-case pattern with UPPER of the name, so ИВАН% finds иванов иван. The
    // ordering case filters out the name in ё, so its expected list does not depend on where that
    // letter sorts.
    const Case cases[] = {
        {"upper",
         "SELECT UPPER(CLIENT_NAME) FROM CLIENTS WHERE CLIENT_NAME STARTING WITH 'и'",
         {},
         {QStringLiteral("ИВАНОВ ИВАН")}},
        {"upper of ё",
         "SELECT UPPER(CLIENT_NAME) FROM CLIENTS WHERE CLIENT_NAME STARTING WITH 'ё'",
         {},
         {QStringLiteral("ЁЛКИН ПЁТР")}},
        {"like on upper, bound pattern",
         "SELECT CLIENT_NAME FROM CLIENTS WHERE UPPER(CLIENT_NAME) LIKE ? ORDER BY 1",
         {QStringLiteral("%ЯКОВ%")},
         {QStringLiteral("яковлев яков")}},
        {"like on upper, lower-case text",
         "SELECT CLIENT_NAME FROM CLIENTS WHERE UPPER(CLIENT_NAME) LIKE ?",
         {QStringLiteral("ИВАН%")},
         {QStringLiteral("иванов иван")}},
        {"alphabetical order regardless of case",
         "SELECT CLIENT_NAME FROM CLIENTS WHERE CLIENT_NAME NOT STARTING WITH 'ё' ORDER BY CLIENT_NAME",
         {},
         {QStringLiteral("Абрамов Абрам"), QStringLiteral("Борисов Борис"), QStringLiteral("иванов иван"),
          QStringLiteral("яковлев яков")}},
    };
    for (const Case& c : cases) {
        // The SQL texts contain Cyrillic literals, so they are decoded as UTF-8; fromLatin1, used
        // elsewhere for plain ASCII names, would garble them.
        QSqlQuery q = db().Exec(QString::fromUtf8(c.sql), c.binds);
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString();
        // Compares the rows in order, so a case also fails on an extra match.
        EXPECT_EQ(rows, c.expected) << c.name;
    }
}

// Writes one contract per variant with the same client, agent and place, then reads all three
// views. Identical data lets one set of expectations serve both contract views, while different
// closing dates keep the two sales apart.
TEST_F(EmbeddedSchema, ViewsJoinNamesAndCoverBothVariants)
{
    const int client = AddClient(db(), QStringLiteral("Орлова Анна"));
    const int agent = AddAgentRow(db(), QStringLiteral("A1"));
    const int place = AddPlace(db(), QStringLiteral("Сейф №2"));
    const int c1 = AddContract(db(), kFirstVariant, QStringLiteral("5"), client, agent, place);
    const int c2 = AddContract(db(), kPenaltyVariant, QStringLiteral("6"), client, agent, place);
    for (const int c : {c1, c2}) {
        // The sale row carries no date of its own. The date and flag that SALES_VIEW shows have to
        // come from the contract and its deposit, which differ in table by variant.
        db().Exec(QStringLiteral("INSERT INTO SALES VALUES (?, ?, 120000, 7, 9, NULL)"), {c, agent});
    }
    // Sets the closing date that the view is expected to show as SALE_DATE: 2 May for the first
    // variant and 3 May for the penalty one.
    db().Exec(QStringLiteral("UPDATE CONTRACTS SET CONTRACT_STATE = 2, CONTRACT_CLOSE = ? WHERE CONTRACT_ID = ?"),
              {QDate(2024, 5, 2), c1});
    db().Exec(
        QStringLiteral("UPDATE PENALTY_CONTRACTS SET CONTRACT_STATE = 2, CONTRACT_CLOSE = ? WHERE CONTRACT_ID = ?"),
        {QDate(2024, 5, 3), c2});

    for (const char* view : {"ALLCONTRACTS", "ALLPENALTYCONTRACTS"}) {
        QSqlQuery q = db().Exec(
            QStringLiteral("SELECT CLIENT_NAME, AGENT_NAME, DEPOSIT_PLACE, CONTRACT_NOTE, DEPOSIT_SUM "
                           "FROM %1")
                .arg(QString::fromLatin1(view)));
        // Stops the test if the view is empty, since the values below could not be read.
        ASSERT_TRUE(q.next()) << view;
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Орлова Анна")) << view;
        // AddAgentRow builds the name from a fixed prefix and the login, so login A1 appears as
        // Агент A1.
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("Агент A1")) << view;
        // The deposit stores the place's id, whereas the view shows its name under the same column
        // heading.
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("Сейф №2")) << view;
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("примечание")) << view;
        EXPECT_EQ(q.value(4).toInt(), 1000000) << view << ": sums in stored units";
        // Two contracts exist in all, one per variant, so a second row would mean that the view
        // mixes variants or that a join multiplies rows.
        EXPECT_FALSE(q.next()) << view;
    }
    // OFF_FLAG is 1 because AddContract writes that value into the deposit. Only the first
    // variant's sale has this date.
    EXPECT_EQ(Count(db(), QStringLiteral("SALES_VIEW"), QStringLiteral("SALE_DATE = ? AND OFF_FLAG = 1"),
                    {QDate(2024, 5, 2)}),
              1);
    // The penalty sale is also matched by contract id, which ties the row to the penalty contract
    // and shows that the view covers both variants.
    EXPECT_EQ(Count(db(), QStringLiteral("SALES_VIEW"), QStringLiteral("SALE_DATE = ? AND CONTRACT_ID = ?"),
                    {QDate(2024, 5, 3), c2}),
              1);
}
