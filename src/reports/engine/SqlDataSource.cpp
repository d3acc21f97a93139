/*
 * Runs a report's query and keeps the whole result in memory, so rows can be read by number in any
 * order once the query is finished. SetSql stores the text and its parameter names, Open binds the
 * parameter values and fills the rows, and the reading methods use that copy until Close empties
 * it. A changed parameter takes effect at the next Open.
 */
#include "reports/engine/SqlDataSource.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "data/Errors.h"

#include <QSqlRecord>

namespace zalogar::report {

TSqlDataSource::TSqlDataSource(TDatabase* db, QString sql) : db_(db)
{
    SetSql(sql);
}

void TSqlDataSource::SetSql(const QString& sql)
{
    // Rows of the old query must not be read under the new text.
    Close();
    sql_ = sql;
    paramNames_ = TDataSet::ParamNames(sql_);
}

void TSqlDataSource::Open()
{
    Close();
    if (!db_)
        throw EAssertionFailed(QStringLiteral("Запросу отчета не задано подключение к базе данных") +
                               Z_INFO("SqlDataSource"));
    // Bound by position: a name may occur more than once and in any case.
    QStringList order;
    const QString positional = TDataSet::PositionalSql(sql_, &order);
    QVariantList binds;
    for (const QString& p : order) {
        const QVariant v = Param(p);
        binds << (v.isValid() ? v : QVariant());
    }
    QSqlQuery q = db_->Exec(positional, binds);
    const QSqlRecord rec = q.record();
    QStringList fields;
    // FieldIndex normalises names the same way, so " name" finds "NAME".
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i).trimmed().toUpper();
    std::vector<QVariantList> rows;
    while (TDatabase::Next(q)) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        rows.push_back(std::move(row));
    }
    q.finish();
    // Set only after all rows are read: an exception before this leaves the source closed and
    // empty.
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    pos_ = 0;
    active_ = true;
}

void TSqlDataSource::Close()
{
    active_ = false;
    rows_.clear();
    fields_.clear();
    pos_ = 0;
}

int TSqlDataSource::FieldIndex(const QString& name) const
{
    // An unknown name gives -1, which ValueAt answers with an invalid value.
    return int(fields_.indexOf(name.trimmed().toUpper()));
}

QVariant TSqlDataSource::ValueAt(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0)
        return {};
    const QVariantList& r = rows_[size_t(row)];
    return column < r.size() ? r[column] : QVariant();
}

QVariant TSqlDataSource::ValueAt(int row, const QString& name) const
{
    return ValueAt(row, FieldIndex(name));
}

QVariant TSqlDataSource::FieldValue(const QString& name) const
{
    const QVariant v = ValueAt(pos_, name);
    // NULL reads as "no value", which prints empty.
    return v.isNull() ? QVariant() : v;
}

} // namespace zalogar::report
