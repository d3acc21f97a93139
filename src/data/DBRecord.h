#pragma once
// One row of one table as named values, with its key; builds and runs its own statements.
//
// Values are QVariants: callers store ints, dates, doubles or texts; Load stores the text form
// of every column it reads. Every value reaches the database as a bound parameter; only the
// table and column names enter the statement texts.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <map>

namespace zalogar {

class TDatabase;
enum class TColumnKind;

class TUniqueKey
{
public:
    // Sets (or adds) a key part; the value is held as text.
    void SetPart(const QString& column, const QString& value) { parts_[column] = value; }
    // True when the column is a key part with a non-empty value.
    bool Contains(const QString& column) const;
    // " where COL = ?" (parts with a value joined by " and "), or "" when none has a value.
    QString WhereClause() const;
    // The values of WhereClause()'s parameters, in order, and their columns.
    QVariantList WhereValues() const;
    QStringList WhereColumns() const;
    // True when the key has parts but none of them has a value: it names no row.
    bool HasOnlyEmptyParts() const;
    const std::map<QString, QString>& Parts() const { return parts_; }

private:
    std::map<QString, QString> parts_;
};

class TDBRecord
{
public:
    TDBRecord() = default;
    virtual ~TDBRecord() = default;

    TDBRecord(const TDBRecord&) = default;
    TDBRecord& operator=(const TDBRecord&) = default;

    virtual void Insert();
    virtual bool Load();
    virtual void Update();
    virtual void Delete();
    // The stored value; raises the record error when the column is absent or empty
    // (and leaves an empty entry under that name, which no statement uses).
    virtual QVariant& Value(const QString& column);

    void SetDatabase(TDatabase* db) { database_ = db; }
    TDatabase* Database() const { return database_; }
    void SetTableName(const QString& name);
    const QString& TableName() const { return tableName_; }

    void SetValue(const QString& column, const QVariant& value, bool isKey = false);
    // A copy of the stored value; empty when the column is absent.
    QVariant GetValue(const QString& column) const;

    void BuildStatements();

    const QString& InsertSql() const { return insertSql_; }
    const QString& SelectSql() const { return selectSql_; }
    const QString& UpdateSql() const { return updateSql_; }
    const QString& DeleteSql() const { return deleteSql_; }
    const QVariantList& InsertParams() const { return insertParams_; }
    const QVariantList& UpdateParams() const { return updateParams_; }
    const TUniqueKey& Key() const { return key_; }
    const std::map<QString, QVariant>& Fields() const { return fields_; }

    // A value that counts as absent: never assigned, or NULL.
    static bool IsEmpty(const QVariant& v);
    // The text form the record keeps for a loaded value and binds for a key.
    static QString TextOf(const QVariant& v);

protected:
    // Runs one statement in a short transaction of its own (or in the caller's open one); each
    // parameter is bound by the declared type of its column of the record's table.
    void Execute(const QString& sql, const QVariantList& params, const QStringList& columns);
    QVariantList Bound(const QVariantList& params, const QStringList& columns) const;
    void RequireDatabase() const;

private:
    void CheckLengths() const;

    std::map<QString, QVariant> fields_;
    TUniqueKey key_;
    QString insertSql_;
    QString selectSql_;
    QString updateSql_;
    QString deleteSql_;
    QVariantList insertParams_;
    QVariantList updateParams_;
    QStringList insertColumns_;
    QStringList updateColumns_;
    TDatabase* database_ = nullptr;
    QString tableName_;
};

// Converts a value to what the driver binds for a column of the given kind. A text column takes
// the text exactly as it stands (a date or a number given to it travels in its text form); a
// date or timestamp column takes a day.month.year text as that date. Empty texts become NULL;
// everything else is passed as it is.
QVariant BindValue(const QVariant& v, TColumnKind kind);
// The same for a column of a table, its kind looked up on the connection.
QVariant BindColumnValue(TDatabase& db, const QString& table, const QString& column, const QVariant& v);

} // namespace zalogar
