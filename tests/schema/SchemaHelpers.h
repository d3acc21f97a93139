/*
 * Each builder inserts a row through TDatabase and, except for AddOperation, returns its key, so a
 * test can chain them: client and agent first, then a contract with its deposit, then operations
 * on that contract. The variant passed in decides which set of tables receives the contract,
 * deposit and operation. LastId and Count read the results back.
 */
#pragma once
// Row builders shared by the schema tests: just enough of each table to exercise the schema.

#include "data/Database.h"
#include "data/FirebirdDialect.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zalogar::test {

// The tables of one variant.
struct TVariantTables
{
    const char* label;
    QString contracts;
    QString deposits;
    QString operations;
    // Selects the INSERT shape, since the penalty deposit and operation tables each have one
    // column more.
    bool penalty;
};

inline const TVariantTables kFirstVariant{"first", QStringLiteral("CONTRACTS"), QStringLiteral("DEPOSITS"),
                                          QStringLiteral("OPERATIONS"), false};
inline const TVariantTables kPenaltyVariant{"penalty", QStringLiteral("PENALTY_CONTRACTS"),
                                            QStringLiteral("PENALTY_DEPOSITS"), QStringLiteral("PENALTY_OPERATIONS"),
                                            true};

// Gives the newest key only while keys grow and nobody else inserts in between. MAX over an empty
// table is NULL, which toInt turns into 0.
inline int LastId(TDatabase& db, const QString& table, const QString& key)
{
    return db.Scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table)).toInt();
}

inline int AddClient(TDatabase& db, const QString& name, const QString& address = QStringLiteral("ул. Ленина, 1"))
{
    db.Exec(QStringLiteral("INSERT INTO CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) VALUES (0, ?, ?)"),
            {name, address});
    // The key written was 0 and the database replaced it, so it is read back by name and address,
    // a pair CLIENTS_AK keeps unique.
    return db
        .Scalar(QStringLiteral("SELECT CLIENT_ID FROM CLIENTS WHERE CLIENT_NAME = ? AND CLIENT_ADDRESS = ?"),
                {name, address})
        .toInt();
}

inline int AddAgentRow(TDatabase& db, const QString& login, int group = 0)
{
    db.Exec(QStringLiteral("INSERT INTO AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                           "VALUES (0, ?, ?, '*******', ?)"),
            {QStringLiteral("Агент ") + login, login, group});
    return db.Scalar(QStringLiteral("SELECT AGENT_ID FROM AGENTS WHERE AGENT_LOGIN = ?"), {login}).toInt();
}

inline int AddPlace(TDatabase& db, const QString& name)
{
    db.Exec(QStringLiteral("INSERT INTO PLACES (PLACE_NAME) VALUES (?)"), {name});
    // MAX picks the latest row when several places share the name.
    return db.Scalar(QStringLiteral("SELECT MAX(PLACE_ID) FROM PLACES WHERE PLACE_NAME = ?"), {name}).toInt();
}

// A contract with its deposit, the way the contract list writes one: id from SP_GEN_CONTRACTS_ID.
inline int AddContract(TDatabase& db, const TVariantTables& v, const QString& number, int client, int agent,
                       int place = 0)
{
    // Drawn before the insert because the contract and its deposit must carry the same id.
    const int id = TFirebirdDialect::NextContractId(db);
    db.Exec(QStringLiteral("INSERT INTO %1 (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, NOTE, "
                           "CONTRACT_CLOSE, CONTRACT_NUM) VALUES (?, ?, ?, ?, 0, ?, NULL, ?)")
                .arg(v.contracts),
            {id, client, agent, QDate(2024, 3, 1), QStringLiteral("примечание"), number});
    // Place 0 means no place: it is bound as a NULL of integer type.
    const QVariant placeId = place ? QVariant(place) : QVariant(QMetaType(QMetaType::Int));
    // Neither deposit INSERT names its columns, so the values follow the declared order; the final
    // 50 is PENALTY_PERC.
    if (v.penalty)
        db.Exec(QStringLiteral("INSERT INTO PENALTY_DEPOSITS VALUES (?, 1000000, 750, 9000, 1500000, ?, 1, ?, 50)"),
                {id, QStringLiteral("Кольцо золотое"), placeId});
    else
        db.Exec(QStringLiteral("INSERT INTO DEPOSITS VALUES (?, 1000000, 750, 9000, 1500000, ?, 1, ?)"),
                {id, QStringLiteral("Кольцо золотое"), placeId});
    return id;
}

// The contract id goes into DEPOSIT_ID, as a deposit is keyed by its contract. Nothing is
// returned; callers needing the new key use LastId.
inline void AddOperation(TDatabase& db, const TVariantTables& v, int contract, int client, int agent, int sum, int perc,
                         QDate date = QDate(2024, 4, 1))
{
    if (v.penalty)
        db.Exec(QStringLiteral("INSERT INTO PENALTY_OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                               "OP_PERC_SUM, OP_PENALTY_SUM, OP_INFO, OP_DATE) VALUES (0, ?, ?, ?, ?, ?, 0, ?, ?)"),
                {agent, contract, client, sum, perc, QStringLiteral("оплата"), date});
    else
        db.Exec(QStringLiteral("INSERT INTO OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, OP_PERC_SUM, "
                               "OP_INFO, OP_DATE) VALUES (0, ?, ?, ?, ?, ?, ?, ?)"),
                {agent, contract, client, sum, perc, QStringLiteral("оплата"), date});
}

// Both table and where are pasted into the SQL as they are, so table may be a whole join; binds
// must match the question marks in where.
inline int Count(TDatabase& db, const QString& table, const QString& where = {}, const QVariantList& binds = {})
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return db.Scalar(sql, binds).toInt();
}

} // namespace zalogar::test
