/*
 * Fills a database with a small fixed set of contracts, sales and payments whose report figures
 * can be worked out by hand. Money and loan rates are stored as whole hundredths: 1000000 is 10
 * 000,00 and a DEPOSIT_PERC of 1000 is 10 %. The seeding function writes to the database it is
 * given, while the accessor makes one shared database, seeds it and returns the same one on later
 * calls. Tests spell out sums taken from these rows, so a changed amount or date must be followed
 * up there.
 */
#include "PeriodPercFixture.h"

#include <QDate>

#include <memory>

namespace zalogar::test {

// Ids are fixed, so seed a database once. Clients and the agent go in before the contracts, and
// those before the sales and payments that name them.
void SeedPeriodPercDb(TDatabase& db)
{
    const QString client = QStringLiteral(
        "insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (?, ?, ?)");
    db.Exec(client, {1, QStringLiteral("Иванов Иван Иванович"), QStringLiteral("ул. Ленина, 1")});
    db.Exec(client, {2, QStringLiteral("Константинопольская Александра Вячеславовна"), QStringLiteral("ул. Мира, 2")});
    db.Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, GROUP_ID) values (1, ?, 0)"),
            {QStringLiteral("Петров")});

    const QDate opened(2003, 2, 1);
    // The flag picks the table pair: true writes PENALTY_CONTRACTS and PENALTY_DEPOSITS, false the
    // tables without the prefix. An offFlag of 0 is kind О, 1 is Н.
    auto contract = [&](bool penalty, int id, int clientId, int sum, int offFlag, int state, const QVariant& close) {
        const QString prefix = penalty ? QStringLiteral("PENALTY_") : QString();
        db.Exec(QStringLiteral("insert into %1CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                               "CONTRACT_STATE, CONTRACT_CLOSE, CONTRACT_NUM) values (?, ?, 1, ?, ?, ?, ?)")
                    .arg(prefix),
                {id, clientId, opened, state, close,
                 (penalty ? QStringLiteral("Ш-") : QStringLiteral("А-")) + QString::number(id)});
        if (penalty)
            db.Exec(QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, "
                                   "DEPOSIT_SUBJ, OFF_FLAG, PENALTY_PERC) values (?, ?, 1000, 'Вещь', ?, 50)"),
                    {id, sum, offFlag});
        else
            db.Exec(QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DEPOSIT_SUBJ, "
                                   "OFF_FLAG) values (?, ?, 1000, 'Вещь', ?)"),
                    {id, sum, offFlag});
    };
    // A null value that still carries the date type, for contracts without a closing day.
    const QVariant open{QMetaType(QMetaType::QDate)};
    contract(false, 301, 1, 1000000, 0, 0, open);
    contract(false, 302, 1, 200000, 1, 0, open);
    contract(false, 303, 1, 500000, 0, 2, QDate(2003, 3, 15));
    contract(false, 304, 1, 100000, 1, 2, QDate(2003, 3, 15));
    contract(false, 305, 1, 300000, 0, 1, QDate(2003, 3, 25));
    contract(true, 401, 1, 200000, 0, 2, QDate(2003, 3, 15));
    contract(true, 402, 2, 100000, 1, 0, open);
    contract(true, 403, 1, 100000, 0, 0, open);

    // These two rates are whole percents, unlike DEPOSIT_PERC. The row holds no date: the day of
    // sale is set only through CONTRACT_CLOSE above.
    const QString sale = QStringLiteral("insert into SALES (CONTRACT_ID, AGENT_ID, SALE_SUM, SALE_PERC1, SALE_PERC2) "
                                        "values (?, 1, ?, 10, 15)");
    db.Exec(sale, {303, 600000});
    db.Exec(sale, {304, 80000});
    db.Exec(sale, {305, 350000});
    db.Exec(sale, {401, 250000});

    const QString op = QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                      "OP_PERC_SUM, OP_DATE) values (0, 1, ?, 1, ?, ?, ?)");
    // The amounts just outside March differ from the rest, so a wrong period boundary changes a
    // total.
    db.Exec(op, {301, 0, 1100, QDate(2003, 2, 28)});
    db.Exec(op, {301, 0, 10000, QDate(2003, 3, 5)});
    db.Exec(op, {301, 0, 5000, QDate(2003, 3, 5)});
    db.Exec(op, {301, 0, 3000, QDate(2003, 3, 20)});
    db.Exec(op, {301, 0, 1500, QDate(2003, 3, 31)});
    db.Exec(op, {301, 0, 1200, QDate(2003, 4, 1)});
    db.Exec(op, {302, 0, 7000, QDate(2003, 3, 5)});
    db.Exec(op, {302, 50000, 0, QDate(2003, 3, 10)});
    db.Exec(op, {303, 0, 4000, QDate(2003, 3, 10)});
    db.Exec(op, {303, 0, 2500, QDate(2003, 3, 15)});
    db.Exec(op, {303, 0, 1000, QDate(2003, 3, 20)});
    db.Exec(op, {305, 300000, 5000, QDate(2003, 3, 25)});

    const QString pop = QStringLiteral(
        "insert into PENALTY_OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
        "OP_PERC_SUM, OP_PENALTY_SUM, OP_DATE) values (0, 1, ?, 1, ?, ?, ?, ?)");
    db.Exec(pop, {401, 0, 2000, 500, QDate(2003, 3, 12)});
    db.Exec(pop, {401, 0, 300, 0, QDate(2003, 3, 15)});
    db.Exec(pop, {402, 0, 0, 750, QDate(2003, 3, 18)});
    db.Exec(pop, {403, 10000, 0, 0, QDate(2003, 3, 19)});
}

TDatabase& TPeriodPercDb::Db()
{
    // Seeding ends before the pointer is stored, so no caller gets a half-filled database.
    static std::unique_ptr<TTestDatabase> db = [] {
        auto t = TTestDatabase::Embedded(QStringLiteral("periodperc"));
        SeedPeriodPercDb(t->Db());
        return t;
    }();
    return db->Db();
}

} // namespace zalogar::test
