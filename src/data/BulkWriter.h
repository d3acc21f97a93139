#pragma once
// Bulk inserts through the Firebird client API on the connection's own attachment: one
// transaction of their own, and rows sent many at a time, each batch one EXECUTE BLOCK whose
// body inserts them one after another (triggers fire for every row as for a single insert).
//
// Qt's driver sends one row per statement, and each costs the engine a request start and a
// savepoint and the client a round of conversions, more than the row itself. Qt cannot run an
// EXECUTE BLOCK with parameters either: it takes the block's ":NAME" variables for named
// placeholders.
//
// Rows wait in memory until enough of them are there; then every table's rows are written, in
// the order the tables were added, so that a table added after its parent table never gets a
// row before its parent row. Values are given as Qt's driver takes them (integers, QDate,
// QDateTime, QString, typed or untyped nulls) and the engine stores what the driver's insert
// would store. Errors of the engine come out as EDatabaseError, for the batch that failed;
// nothing is committed before Commit().

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

namespace zalogar {

class TDatabase;

class TBulkWriter
{
public:
    // Starts the transaction on db's attachment. Raises EDatabaseError.
    explicit TBulkWriter(TDatabase& db);
    // Rolls back unless Commit() succeeded.
    ~TBulkWriter();

    TBulkWriter(const TBulkWriter&) = delete;
    TBulkWriter& operator=(const TBulkWriter&) = delete;

    // A table to insert into, with the columns its rows give; the number to Add() rows with.
    int AddTable(const QString& table, const QStringList& columns);
    // One row of a table, its values in the columns' order. May write what waits.
    void Add(int table, const QVariantList& row);
    // A statement without parameters in the same transaction (after what waits is written).
    void Exec(const QString& sql, const QString& what);
    // Writes what waits.
    void Flush();
    // Writes what waits and commits.
    void Commit();

    qint64 Batches() const { return batches_; }

private:
    struct TTable;
    struct TBatch;
    TBatch& Batch(TTable& t, int rows);
    void Write(TTable& t);
    void Rollback() noexcept;

    unsigned attachment_ = 0;
    unsigned transaction_ = 0;
    std::vector<std::unique_ptr<TTable>> tables_;
    int waiting_ = 0; // rows of all tables not written yet
    qint64 batches_ = 0;
};

} // namespace zalogar
