#include "data/DataSet.h"

#include "data/DBRecord.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/Values.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <map>

// How a dataset reads: the statement's named parameters, the fields of its result and the
// rows copied out of it.

namespace zalogar {

namespace {

TFieldType TypeOf(const QSqlField& f)
{
    const int type = f.metaType().id();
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

    std::vector<TFieldDef> fields;
    std::vector<TRowData> rows;
    {
        // The query lives only inside this block: destroying it ends the statement and the
        // driver's own transaction, so nothing stays open on the server.
        QSqlQuery q(db_->Handle());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            TDatabase::Raise(q.lastError());
        for (const QString& name : names) {
            QVariant v;
            if (master_ && master_->HasField(name))
                v = master_->Active() ? master_->Value(name) : QVariant();
            else
                v = params_.value(name);
            q.addBindValue(v);
        }
        if (!q.exec()) {
            const QSqlError err = q.lastError();
            q.finish();
            TDatabase::Raise(err);
        }
        const QSqlRecord rec = q.record();
        std::vector<TFieldDef> result;
        for (int i = 0; i < rec.count(); ++i) {
            const QSqlField f = rec.field(i);
            TFieldDef def = TFieldDef::Data(f.name().trimmed(), TypeOf(f));
            if (def.Type == TFieldType::Float)
                def.Scale = std::max(0, f.precision());
            result.push_back(def);
        }
        std::vector<TFieldDef> resultCopy = result;
        const std::vector<int> map = MapFields(resultCopy);
        fields = resultCopy;
        while (TDatabase::Next(q)) {
            TRowData row;
            row.values.resize(fields.size());
            for (size_t i = 0; i < fields.size(); ++i) {
                if (map[i] >= 0) {
                    QVariant v = q.value(map[i]);
                    row.values[i] = TDBRecord::IsEmpty(v) ? QVariant() : v;
                }
            }
            // Only an editable dataset needs the values as read (to find and compare the row when
            // it is stored); a list would copy every value for nothing.
            if (canModify_)
                row.original = row.values;
            rows.push_back(std::move(row));
        }
        q.finish();
    }
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    deleted_.clear();
}

} // namespace zalogar
