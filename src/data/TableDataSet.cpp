/*
 * Presents one table as an editable dataset: it builds the select with the chosen order, fits the
 * result to the attached fields and writes changed rows back. For a read, BeforeRead() must have
 * filled the order columns before SelectSql() uses them, and MapFields() then ties fields to
 * result columns. For a write, ApplyUpdates() gathers changed and deleted rows in order of their
 * seq, and ApplyOne() turns each into one change with its hooks and SQL, inside a transaction.
 * Afterwards the table is read again. The order and key columns are looked up once and kept
 * between calls.
 */
#include "data/TableDataSet.h"

#include "data/DBRecord.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/Values.h"

#include <QSqlQuery>

#include <algorithm>

namespace zalogar {

// --- TTableDataSet ------------------------------------------------------------------------

TTableDataSet::TTableDataSet(const QString& tableName, TDatabase* db, QObject* parent)
    : TDataSet(db, parent), tableName_(tableName)
{
    SetCanModify(true);
}

QStringList TTableDataSet::IndexColumns(const QString& indexName) const
{
    return TFirebirdDialect::IndexColumns(*Database(), indexName);
}

void TTableDataSet::SetIndexName(const QString& indexName)
{
    if (indexName.compare(indexName_, Qt::CaseInsensitive) == 0)
        return;
    // The columns are looked up before any member changes, so an unknown index raises and leaves
    // the old order in force.
    const QStringList columns = indexName.isEmpty() ? QStringList() : IndexColumns(indexName);
    if (!indexName.isEmpty() && columns.isEmpty())
        throw Exception(QStringLiteral("Индекс ") + indexName + QStringLiteral(" не найден в таблице ") + tableName_ +
                        Z_INFO("DataSet"));
    indexName_ = indexName;
    orderColumns_ = columns;
    if (!Active())
        return;
    // Without pending edits the server sorts. With them the rows are sorted in memory instead, so
    // the edits stay in place.
    if (!UpdatesPending()) {
        Refresh();
        return;
    }
    std::vector<std::pair<int, bool>> keys; // field, descending
    for (const QString& c : orderColumns_) {
        // An order column may carry its direction: "OP_DATE desc" has 12 characters, and cutting 5
        // leaves the field OP_DATE with desc true. A column that is not among the fields is left
        // out of the comparison.
        const bool desc = c.endsWith(QStringLiteral(" desc"));
        const int f = FieldIndex(desc ? c.left(c.size() - 5) : c);
        if (f >= 0)
            keys.emplace_back(f, desc);
    }
    SortRows([keys](const TRowData& a, const TRowData& b) {
        for (const auto& [f, desc] : keys) {
            const int cmp = CompareValues(a.values[static_cast<size_t>(f)], b.values[static_cast<size_t>(f)]);
            if (cmp != 0)
                return desc ? cmp > 0 : cmp < 0;
        }
        // Rows equal in every key must compare as false both ways, or the comparison would be no
        // valid ordering for a sort.
        return false;
    });
}

QString TTableDataSet::OrderClause() const
{
    if (orderColumns_.isEmpty())
        return {};
    // The leading space matters, as the clause is appended straight to the table name. Entries
    // with " desc" are already valid SQL and are joined as they are.
    return QStringLiteral(" order by ") + orderColumns_.join(QStringLiteral(", "));
}

QString TTableDataSet::SelectSql() const
{
    return QStringLiteral("select * from ") + tableName_ + OrderClause();
}

void TTableDataSet::BeforeRead()
{
    // OrderClause() looks at the columns alone, so an index known only by name would otherwise
    // give an unordered read.
    if (!indexName_.isEmpty() && orderColumns_.isEmpty())
        orderColumns_ = IndexColumns(indexName_);
}

void TTableDataSet::AddField(const TFieldDef& field)
{
    // Once one field is attached, the dataset shows the attached fields alone, in the order they
    // were added.
    attached_.push_back(field);
}

// 0 means that no length is known: there is no connection, or the column has no entry.
int TTableDataSet::MaxLength(const QString& field) const
{
    if (!Database() || !Database()->Connected())
        return 0;
    const auto& lengths = Database()->ColumnLengths(tableName_);
    auto it = lengths.find(field);
    return it == lengths.end() ? 0 : it->second;
}

// Returns, for each field, the index of its result column, or -1 for a lookup field. With the
// result CLIENT_ID, CLIENT_NAME, CLIENT_PHONE and the attached fields CLIENT_PHONE and a lookup,
// the map is 2, -1. A data field without a column raises.
std::vector<int> TTableDataSet::MapFields(std::vector<TFieldDef>& resultFields)
{
    if (attached_.empty())
        return TDataSet::MapFields(resultFields);
    std::vector<TFieldDef> fields;
    std::vector<int> map;
    for (const TFieldDef& a : attached_) {
        TFieldDef f = a;
        int source = -1;
        if (!f.IsLookup()) {
            for (size_t i = 0; i < resultFields.size(); ++i) {
                if (resultFields[i].Name.compare(f.Name, Qt::CaseInsensitive) == 0) {
                    source = static_cast<int>(i);
                    break;
                }
            }
            if (source < 0)
                throw Exception(QStringLiteral("Поле ") + f.Name + QStringLiteral(" не найдено в таблице ") +
                                tableName_ + Z_INFO("DataSet"));
            // A type given with the attached field wins over the table's; the scale of a float is
            // taken from the table in either case.
            if (f.Type == TFieldType::Unknown)
                f.Type = resultFields[static_cast<size_t>(source)].Type;
            if (f.Type == TFieldType::Float)
                f.Scale = resultFields[static_cast<size_t>(source)].Scale;
        }
        fields.push_back(f);
        map.push_back(source);
    }
    // Replaced only after the loop, which still searches the original result columns.
    resultFields = std::move(fields);
    return map;
}

// Keeps the key columns after the first lookup, so storing many rows asks the database once. A
// table without a primary key raises, since its rows could not be addressed.
QStringList TTableDataSet::KeyColumns()
{
    if (!keyColumns_.isEmpty())
        return keyColumns_;
    keyColumns_ = TFirebirdDialect::PrimaryKeyColumns(*Database(), tableName_);
    if (keyColumns_.isEmpty())
        throw Exception(QStringLiteral("У таблицы ") + tableName_ + QStringLiteral(" нет первичного ключа") +
                        Z_INFO("DataSet"));
    return keyColumns_;
}

void TTableDataSet::ApplyOne(const TPending& p)
{
    TRowData& row = *p.row;
    TRowChange ch;
    // The deleted flag is tested first, because the row's status alone does not tell a deletion
    // from an edit.
    ch.Kind = p.deleted
                  ? TRowChange::TKind::Delete
                  : (row.status == TUpdateStatus::Inserted ? TRowChange::TKind::Insert : TRowChange::TKind::Modify);
    QStringList dataFields;
    for (int f = 0; f < FieldCount(); ++f) {
        const TFieldDef& def = Field(f);
        if (def.IsLookup())
            continue;
        dataFields << def.Name;
        ch.Values[def.Name] = row.values[static_cast<size_t>(f)];
        if (ch.Kind != TRowChange::TKind::Insert)
            ch.OldValues[def.Name] = row.original[static_cast<size_t>(f)];
    }
    const QStringList keys = KeyColumns();
    // Finds the row by its old key values, so a row whose key was edited is still found. The key
    // values are appended to `binds`, so the values of the set list must be there already.
    auto whereClause = [&](QVariantList& binds) {
        QStringList conds;
        for (const QString& k : keys) {
            const QVariant v = ch.OldValues.value(k);
            // An empty key would match no row and the change would vanish without an error, so it
            // raises instead.
            if (TDBRecord::IsEmpty(v))
                throw Exception(QStringLiteral("Строка таблицы ") + tableName_ + QStringLiteral(" без ключа ") + k +
                                Z_INFO("DataSet"));
            conds << k + QStringLiteral(" = ?");
            binds << v;
        }
        return QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
    };

    const bool store = ch.Kind != TRowChange::TKind::Delete;
    const TRowHook& before = store ? hooks_.BeforeStore : hooks_.BeforeDelete;
    const TRowHook& after = store ? hooks_.AfterStore : hooks_.AfterDelete;
    // Runs before the SQL is built, so values the hook changes in ch are the ones stored. An
    // exception from it stops the row and the batch.
    if (before)
        before(ch);
    switch (ch.Kind) {
    case TRowChange::TKind::Insert: {
        QStringList cols;
        QVariantList binds;
        for (const QString& c : dataFields) {
            const QVariant v = ch.Values.value(c);
            // Empty values are left out of the insert, and the database gives those columns their
            // defaults.
            if (TDBRecord::IsEmpty(v))
                continue;
            cols << c;
            binds << v;
        }
        QSqlQuery q = Database()->Exec(TFirebirdDialect::InsertReturningSql(tableName_, cols, keys), binds);
        // The database gives new rows their keys; keep them so later edits find the row.
        if (TDatabase::Next(q)) {
            for (int i = 0; i < keys.size(); ++i)
                ch.Values[keys[i]] = q.value(i);
        }
        q.finish();
        break;
    }
    case TRowChange::TKind::Modify: {
        QStringList sets;
        QVariantList binds;
        for (const QString& c : dataFields) {
            const QVariant v = ch.Values.value(c);
            if (SameValue(v, ch.OldValues.value(c)))
                continue;
            sets << c + QStringLiteral(" = ?");
            binds << v;
        }
        // Only changed columns are written. When none differs no update is sent, though both hooks
        // still run.
        if (!sets.isEmpty()) {
            const QString sql = QStringLiteral("update ") + tableName_ + QStringLiteral(" set ") +
                                sets.join(QStringLiteral(", ")) + whereClause(binds);
            Database()->Exec(sql, binds).finish();
        }
        break;
    }
    case TRowChange::TKind::Delete: {
        QVariantList binds;
        Database()->Exec(QStringLiteral("delete from ") + tableName_ + whereClause(binds), binds).finish();
        break;
    }
    }
    if (after)
        after(ch);

    // Brings keys given by the database and values written by the hooks back into the row. Names
    // that are not fields of the dataset are ignored.
    if (!p.deleted) {
        for (int f = 0; f < FieldCount(); ++f) {
            const TFieldDef& def = Field(f);
            if (!def.IsLookup() && ch.Values.contains(def.Name))
                row.values[static_cast<size_t>(f)] = ch.Values.value(def.Name);
        }
    }
}

void TTableDataSet::ApplyUpdates()
{
    if (!Active())
        RaiseClosed();
    if (!UpdatesPending())
        return;
    // Called for its effect: a missing primary key raises here, before a hook has run or a row has
    // been stored.
    KeyColumns();

    // Holds pointers into the two row lists, so neither list may grow or shrink until the batches
    // are done. dropApplied() shrinks one of them and is called only after the last batch or just
    // before an error leaves the method.
    std::vector<TPending> pending;
    for (TRowData& r : Rows()) {
        if (r.status != TUpdateStatus::Unmodified)
            pending.push_back({&r, false});
    }
    for (TRowData& r : DeletedRows())
        pending.push_back({&r, true});
    // Merges both lists into one order: edits with seq 1 and 3 and a deletion with seq 2 are
    // stored as 1, 2, 3.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const TPending& a, const TPending& b) { return a.row->seq < b.row->seq; });

    TDatabase& db = *Database();
    // A deleted row marked Unmodified is one that has been stored. The others stay in the list and
    // are tried again by the next call.
    auto dropApplied = [this]() {
        auto& d = DeletedRows();
        d.erase(
            std::remove_if(d.begin(), d.end(), [](const TRowData& r) { return r.status == TUpdateStatus::Unmodified; }),
            d.end());
    };

    // Stores pending[from, to) in one transaction. On an error it is rolled back and the rows
    // get back their values: those the handlers wrote are only kept when the rows were stored.
    auto storeBatch = [&](size_t from, size_t to) {
        std::vector<std::vector<QVariant>> saved;
        for (size_t i = from; i < to; ++i)
            saved.push_back(pending[i].row->values);
        try {
            TTransactionGuard transaction(db);
            for (size_t i = from; i < to; ++i)
                ApplyOne(pending[i]);
            transaction.Commit();
        } catch (...) {
            for (size_t i = from; i < to; ++i)
                pending[i].row->values = saved[i - from];
            throw;
        }
        // Rows are accepted only after the commit, so a batch that failed is still pending in
        // full.
        for (size_t i = from; i < to; ++i)
            AcceptRow(*pending[i].row);
    };

    if (!commitEachRow_) {
        // One batch means all or nothing. In the other mode, if the second of three rows fails,
        // the first stays stored and the second and third stay pending.
        storeBatch(0, pending.size());
    } else {
        for (size_t i = 0; i < pending.size(); ++i) {
            try {
                storeBatch(i, i + 1);
            } catch (...) {
                dropApplied();
                // The rows stored before the failing one are there: the lists show them.
                if (i > 0)
                    db.DefaultTransaction()->Commit();
                throw;
            }
        }
    }
    dropApplied();

    // The position is taken before the commit below closes the table.
    const int recNo = RecNo();
    // Every list re-reads what was just stored; this table closes with them and reads again.
    db.DefaultTransaction()->Commit();
    ReopenAt(recNo);
}

void TTableDataSet::CancelUpdates()
{
    const int recNo = RecNo();
    // The deleted rows are forgotten even when the table is closed; for an open one the new read
    // brings back the stored rows and values.
    DeletedRows().clear();
    if (!Active())
        return;
    ReopenAt(recNo);
}

} // namespace zalogar
