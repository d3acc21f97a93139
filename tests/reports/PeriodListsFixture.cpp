/*
 * Fills a database with pledge contracts of two variants and the clients, operations, sales and
 * log entries around them, with dates on and just outside the edges of March 2003. Both contract
 * tables go through one insert routine, which sends the second to the PENALTY_ tables, while
 * clients, agents, places and sales serve both. Operations and sales then point at contracts by
 * id, and the log is rewritten last because the earlier inserts leave entries in it. One seeded
 * database is also built on demand and shared by its callers, so a row changed by one would be
 * seen by the next.
 */
#include "PeriodListsFixture.h"

#include <QDateTime>

#include <memory>

namespace zalogar::test {

// Needs a database that has the schema but none of these rows, since the ids are fixed. It also
// empties LOG completely.
void SeedPeriodListsDb(TDatabase& db)
{
    db.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (1, ?, ?)"),
            {QStringLiteral("Иванов Иван Иванович"), QStringLiteral("ул. Ленина, 1")});
    db.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (2, ?, ?)"),
            {QStringLiteral("Петрова Анна Сергеевна"), QStringLiteral("ул. Мира, 2")});
    const QString agent = QStringLiteral(
        "insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (?, ?, ?, 0)");
    db.Exec(agent, {1, QStringLiteral("Петров"), QStringLiteral("PETROV")});
    db.Exec(agent, {2, QStringLiteral("Сидоров Пётр"), QStringLiteral("SIDOROV")});
    // The name of agent 2 is the beginning of this one, so a log filter on "Сидоров Пётр" has to
    // find both SIDOROV and SIDOROV2.
    db.Exec(agent, {3, QStringLiteral("Сидоров Пётр Иванович"), QStringLiteral("SIDOROV2")});
    db.Exec(QStringLiteral("insert into PLACES (PLACE_ID, PLACE_NAME) values (1, ?)"), {QStringLiteral("Сейф 1")});

    struct TContract
    {
        int id;
        const char* num;
        QDate date;
        // 0 is open, 1 closed, 2 sold.
        int state;
        // Left as {} for an open contract; the invalid date is stored as NULL.
        QDate close;
        // In hundredths: 100000 is a loan of 1000,00.
        int sum;
        int off;
        QVariant place;
        const char* subject;
        int client;
    };
    const QVariant safe(1);
    const QVariant none;
    const TContract first[] = {
        {1, "А-1", {2003, 3, 5}, 0, {}, 100000, 0, safe, "Кольцо золотое", 1},
        {2, "А-2", {2003, 3, 10}, 0, {}, 200000, 1, none, "Часы наручные", 2},
        {3, "А-3", {2003, 3, 15}, 1, {2003, 3, 31}, 80000, 0, safe, "Серьги", 1},
        {4, "А-4", {2003, 2, 1}, 1, {2003, 3, 20}, 100000, 0, safe, "Телефон", 2},
        {5, "А-5", {2003, 2, 1}, 1, {2003, 3, 25}, 60000, 1, safe, "Фотоаппарат", 1},
        {6, "А-6", {2003, 2, 1}, 1, {2003, 3, 26}, 70000, 0, safe, "Ноутбук", 2},
        {7, "А-7", {2003, 1, 1}, 2, {2003, 3, 15}, 100000, 0, safe, "Цепь золотая", 1},
        {8, "А-8", {2003, 1, 1}, 2, {2003, 3, 18}, 50000, 1, safe, "Браслет", 2},
        {9, "А-9", {2003, 1, 1}, 1, {2003, 3, 20}, 40000, 0, safe, "Кулон", 1},
        {11, "А-11", {2003, 2, 1}, 0, {}, 30000, 0, safe, "Перфоратор", 2},
    };
    // Writes one contract row and its deposit row under the same id. The prefix chooses the
    // tables: empty for the first variant, "PENALTY_" for the second. Agent 1 concludes them all,
    // and only contract 11 gets a note.
    auto insert = [&](const QString& prefix, const TContract& c, bool penalty) {
        db.Exec(QStringLiteral("insert into %1CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                               "CONTRACT_STATE, CONTRACT_CLOSE, CONTRACT_NUM, NOTE) values (?, ?, 1, ?, ?, ?, ?, ?)")
                    .arg(prefix),
                {c.id, c.client, c.date, c.state, c.close.isValid() ? QVariant(c.close) : QVariant(),
                 QString::fromUtf8(c.num), c.id == 11 ? QVariant(QStringLiteral("Проверить")) : QVariant()});
        // The penalty column and its value must be added together, or the column and value lists
        // would differ in length. The pledge is priced at twice the loan, so 50000 lent gives
        // 100000.
        db.Exec(QStringLiteral("insert into %1DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, SUBJECT_PRICE, "
                               "DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE%2) values (?, ?, 600, ?, ?, ?, ?%3)")
                    .arg(prefix, penalty ? QStringLiteral(", PENALTY_PERC") : QString(),
                         penalty ? QStringLiteral(", 155") : QString()),
                {c.id, c.sum, c.sum * 2, QString::fromUtf8(c.subject), c.off, c.place});
    };
    for (const TContract& c : first)
        insert(QString(), c, false);
    const TContract second[] = {
        {201, "Ш-201", {2003, 3, 3}, 1, {2003, 3, 31}, 100000, 0, safe, "Телевизор", 1},
        {202, "Ш-202", {2003, 3, 4}, 0, {}, 50000, 1, safe, "Планшет", 2},
        {203, "Ш-203", {2003, 2, 1}, 2, {2003, 3, 20}, 40000, 0, safe, "Приставка", 1},
    };
    for (const TContract& c : second)
        insert(QStringLiteral("PENALTY_"), c, true);

    // DEPOSIT_ID takes the contract's id. Agent and client are 1 throughout, even where the
    // contract belongs to client 2.
    const QString op = QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                      "OP_PERC_SUM, OP_DATE) values (?, 1, ?, 1, ?, ?, ?)");
    db.Exec(op, {10, 2, 50000, 0, QDate(2003, 3, 20)});
    // A negative sum raises the debt: 200000 - 50000 + 30000 = 180000, but only 150000 if the
    // count stops at the end of March.
    db.Exec(op, {11, 2, -30000, 0, QDate(2003, 4, 10)});
    db.Exec(op, {12, 3, 80000, 4000, QDate(2003, 3, 31)});
    db.Exec(op, {13, 4, 30000, 3000, QDate(2003, 3, 1)});
    db.Exec(op, {14, 4, 20000, 1000, QDate(2003, 3, 20)});
    // Same day as OP 14, so only the higher id tells which is the final payment. The base before
    // it is 100000 - 30000 - 20000 = 50000.
    db.Exec(op, {15, 4, 50000, 500, QDate(2003, 3, 20)});
    db.Exec(op, {16, 5, 10000, 0, QDate(2003, 3, 10)});
    db.Exec(op, {17, 6, 70000, 2100, QDate(2003, 3, 26)});
    // The highest id of contract 6 but an earlier date than OP 17, so taking the last id alone
    // would miss the final payment.
    db.Exec(op, {18, 6, 0, 700, QDate(2003, 3, 15)});
    db.Exec(op, {19, 7, 0, 6000, QDate(2003, 2, 1)});
    db.Exec(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                           "OP_PERC_SUM, OP_PENALTY_SUM, OP_DATE) values (30, 1, 201, 1, 100000, 2000, 500, ?)"),
            {QDate(2003, 3, 31)});

    // SALES has no PENALTY_ counterpart here: contract 203 of the second variant shares the table
    // with 7, 8 and 9, which works because the ids of the variants do not overlap.
    const QString sale = QStringLiteral("insert into SALES (CONTRACT_ID, AGENT_ID, SALE_SUM, SALE_PERC1, SALE_PERC2, "
                                        "SALE_INFO) values (?, ?, ?, 10, 12, ?)");
    db.Exec(sale, {7, 1, 150000, QStringLiteral("Продано с витрины")});
    db.Exec(sale, {8, QVariant(), 80000, QVariant()});
    // Contract 9 is in state 1, not 2, so a list that went by sale rows alone would wrongly show
    // it as sold.
    db.Exec(sale, {9, 1, 50000, QStringLiteral("Договор возобновлен")});
    db.Exec(sale, {203, 2, 60000, QVariant()});

    // The change log as the tests need it, instead of the entries the inserts above wrote.
    db.Exec(QStringLiteral("delete from LOG"));
    const QString log = QStringLiteral("insert into LOG (LOG_DATE, LOG_TABLE, LOG_USER, LOG_INFO, LOG_TYPE) "
                                       "values (?, ?, ?, ?, ?)");
    // Types are 1 added, 2 changed, 3 deleted. The texts are read as Latin-1, so keep them ASCII.
    auto entry = [&](const QDateTime& when, const char* table, const char* user, const char* info, int type) {
        db.Exec(log, {when, QLatin1String(table), QLatin1String(user), QLatin1String(info), type});
    };
    // One second before the period; the last entry below is the first moment after it. Both must
    // stay out of a March list.
    entry({{2003, 2, 28}, {23, 59, 59}}, "CONTRACTS", "PETROV", "CONTRACT_ID=90", 1);
    entry({{2003, 3, 1}, {0, 0, 0}}, "CONTRACTS", "PETROV", "CONTRACT_ID=1", 1);
    // The login in lower case still has to find agent PETROV.
    entry({{2003, 3, 15}, {10, 0, 0}}, "DEPOSITS", "petrov", "CONTRACT_ID=3", 2);
    entry({{2003, 3, 20}, {12, 0, 0}}, "CLIENTS", "SYSDBA", "CLIENT_ID=2", 2);
    entry({{2003, 3, 25}, {9, 30, 0}}, "PLACES", "GONE", "PLACE_ID=5", 3);
    entry({{2003, 3, 31}, {18, 30, 0}}, "OPERATIONS", "SIDOROV", "OP_ID=12", 1);
    entry({{2003, 3, 31}, {23, 59, 59}}, "SALES", "SIDOROV2", "CONTRACT_ID=7", 3);
    entry({{2003, 4, 1}, {0, 0, 0}}, "CONTRACTS", "PETROV", "CONTRACT_ID=12", 1);
}

// The static is filled by a lambda that seeds before it returns, so no caller gets a half-filled
// database. The reference stays valid until the program ends.
TDatabase& TPeriodListsDb::Db()
{
    static std::unique_ptr<TTestDatabase> db = [] {
        auto t = TTestDatabase::Embedded(QStringLiteral("period-lists"));
        SeedPeriodListsDb(t->Db());
        return t;
    }();
    return db->Db();
}

} // namespace zalogar::test
