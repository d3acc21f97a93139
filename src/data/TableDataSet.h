#pragma once
// TTableDataSet: a whole table ("select * from TABLE", optionally in the order of one of its
// indexes) that can be edited in memory and then applied in one go or discarded; the row
// changes its handlers see while it stores.

#include "data/DataSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace zalogar {

// What a book's handlers see of a row being stored or deleted. Values holds the row's new
// values (for a delete: its values as read) by field name; the handlers may change them
// before the statement is built (only the statement sees the change, the grid keeps its own
// text until the table is read again).
struct TRowChange
{
    enum class TKind { Insert, Modify, Delete };
    TKind Kind = TKind::Insert;
    QVariantMap Values;
    QVariantMap OldValues; // as read from the database; empty for an insert

    QVariant Value(const QString& field) const { return Values.value(field); }
    QVariant OldValue(const QString& field) const { return OldValues.value(field); }
    void SetValue(const QString& field, const QVariant& value) { Values[field] = value; }
    bool IsNew() const { return Kind == TKind::Insert; }
};

using TRowHook = std::function<void(TRowChange&)>;

struct TUpdateHooks
{
    TRowHook BeforeStore; // insert or edit, before the statement
    TRowHook AfterStore;  // after the statement, inside the same transaction
    TRowHook BeforeDelete;
    TRowHook AfterDelete;
};

class TTableDataSet : public TDataSet
{
    Q_OBJECT
public:
    TTableDataSet(const QString& tableName, TDatabase* db, QObject* parent = nullptr);

    const QString& TableName() const { return tableName_; }
    int MaxLength(const QString& field) const override;
    // Orders the rows by the columns of that index (empty: no order). On an open table the
    // rows are read again; with pending edits they are sorted in memory instead, so that
    // nothing typed is lost.
    void SetIndexName(const QString& indexName);
    const QString& IndexName() const { return indexName_; }
    // The columns of an index in their order (read from the system tables).
    QStringList IndexColumns(const QString& indexName) const;

    // Once fields are attached the table shows exactly those fields.
    void AddField(const TFieldDef& field);
    void ClearFields() { attached_.clear(); }

    void SetUpdateHooks(TUpdateHooks hooks) { hooks_ = std::move(hooks); }
    // Each row in a transaction of its own: rows applied before a failing one stay stored.
    // Used where a row has effects outside the database that cannot be rolled back.
    void SetCommitEachRow(bool on) { commitEachRow_ = on; }

    // Stores the pending rows (in the order they were first changed) in one transaction,
    // running the hooks; then commits, ends the shared reading transaction (every list closes)
    // and reads the table again. On an error everything is rolled back, the changes stay
    // pending and the error reaches the caller.
    void ApplyUpdates() override;
    // Drops the pending changes and reads the table again.
    void CancelUpdates() override;

protected:
    QString SelectSql() const override;
    std::vector<int> MapFields(std::vector<TFieldDef>& resultFields) override;
    void BeforeRead() override;

private:
    struct TPending
    {
        TRowData* row;
        bool deleted;
    };
    void ApplyOne(const TPending& p);
    QStringList KeyColumns();
    QString OrderClause() const;

    QString tableName_;
    QString indexName_;
    QStringList orderColumns_;
    std::vector<TFieldDef> attached_;
    QStringList keyColumns_;
    TUpdateHooks hooks_;
    bool commitEachRow_ = false;
};

} // namespace zalogar
