#include "data/DataSet.h"

#include "data/DBRecord.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/Values.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <map>

// How a dataset reads: the statement's named parameters, the fields of its result and the
// rows copied out of it.

namespace zalogar {

namespace {

TFieldType TypeOf(int type)
{
    if (IsIntegralType(type))
        return TFieldType::Integer;
    if (IsNumberType(type))
        return TFieldType::Float;
    switch (type) {
    case QMetaType::QDate:
        return TFieldType::Date;
    case QMetaType::QDateTime:
        return TFieldType::DateTime;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return TFieldType::Text;
    default:
        return TFieldType::Unknown;
    }
}

// The fields of a result as a dataset describes them.
std::vector<TFieldDef> FieldsOf(const std::vector<TReadColumn>& columns)
{
    std::vector<TFieldDef> fields;
    for (const TReadColumn& c : columns) {
        TFieldDef def = TFieldDef::Data(c.Name.trimmed(), TypeOf(c.Type));
        if (def.Type == TFieldType::Float)
            def.Scale = std::max(0, c.Scale);
        fields.push_back(def);
    }
    return fields;
}

// Named parameters (":NAME") become positional marks; quotes and comments are skipped.
QString ToPositional(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n - 1 : end + 1;
            out += sql.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

QStringList TDataSet::ParamNames(const QString& sql)
{
    QStringList names;
    ToPositional(sql, &names);
    names.removeDuplicates();
    return names;
}

QString TDataSet::PositionalSql(const QString& sql, QStringList* names)
{
    return ToPositional(sql, names);
}

std::vector<int> TDataSet::MapFields(std::vector<TFieldDef>& resultFields)
{
    // Repeated names (two tables' "*") get a suffix, so every field is reachable by name.
    std::map<QString, int> seen;
    std::vector<int> map;
    for (size_t i = 0; i < resultFields.size(); ++i) {
        TFieldDef& f = resultFields[i];
        const QString key = f.Name.toUpper();
        int& count = seen[key];
        if (count > 0)
            f.Name += QStringLiteral("_") + QString::number(count);
        ++count;
        map.push_back(static_cast<int>(i));
    }
    return map;
}

void TDataSet::Fetch()
{
    if (!db_ || !db_->Connected())
        throw EDatabaseError(QStringLiteral("Нет подключения к базе данных"), 0);
    QStringList names;
    const QString sql = ToPositional(SelectSql(), &names);
    QVariantList binds;
    for (const QString& name : names) {
        if (master_ && master_->HasField(name))
            binds << (master_->Active() ? master_->Value(name) : QVariant());
        else
            binds << params_.value(name);
    }

    std::vector<TFieldDef> fields;
    std::vector<int> map;
    std::vector<TRowData> rows;
    auto describe = [&](const std::vector<TReadColumn>& columns) {
        fields = FieldsOf(columns);
        map = MapFields(fields);
    };
    auto addRow = [&](const auto& valueOf) {
        TRowData row;
        row.values.resize(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            if (map[i] >= 0) {
                QVariant v = valueOf(map[i]);
                row.values[i] = TDBRecord::IsEmpty(v) ? QVariant() : std::move(v);
            }
        }
        // Only an editable dataset needs the values as read (to find and compare the row when
        // it is stored); a list would copy every value for nothing.
        if (canModify_)
            row.original = row.values;
        rows.push_back(std::move(row));
    };

    if (master_) {
        // A detail reads itself again at every move of its master: a point read, on a
        // statement the connection keeps prepared.
        const TReadResult result = db_->Read(sql, binds);
        describe(result.Columns);
        for (const std::vector<QVariant>& source : result.Rows)
            addRow([&source](int column) { return source[static_cast<size_t>(column)]; });
    } else {
        // The query lives only inside this block: destroying it ends the statement and the
        // driver's own transaction, so nothing stays open on the server.
        QSqlQuery q(db_->Handle());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            TDatabase::Raise(q.lastError());
        for (const QVariant& v : binds)
            q.addBindValue(v);
        if (!q.exec()) {
            const QSqlError err = q.lastError();
            q.finish();
            TDatabase::Raise(err);
        }
        describe(TDatabase::ResultColumns(q.record()));
        while (TDatabase::Next(q))
            addRow([&q](int column) { return q.value(column); });
        q.finish();
    }
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    deleted_.clear();
}

} // namespace zalogar
