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

QVariantList TDataSet::Binds(const QStringList& names) const
{
    QVariantList binds;
    for (const QString& name : names) {
        if (master_ && master_->HasField(name))
            binds << (master_->Active() ? master_->Value(name) : QVariant());
        else
            binds << params_.value(name);
    }
    return binds;
}

void TDataSet::TakeRow(std::vector<QVariant>&& source)
{
    TRowData row;
    row.values.resize(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int column = fieldMap_[i];
        if (column >= 0) {
            QVariant& v = source[static_cast<size_t>(column)];
            if (!TDBRecord::IsEmpty(v))
                row.values[i] = std::move(v);
        }
    }
    // Only an editable dataset needs the values as read (to find and compare the row when
    // it is stored); a list would copy every value for nothing.
    if (canModify_)
        row.original = row.values;
    rows_.push_back(std::move(row));
}

void TDataSet::Fetch()
{
    if (!db_ || !db_->Connected())
        throw EDatabaseError(QStringLiteral("Нет подключения к базе данных"), 0);
    QStringList names;
    const QString sql = ToPositional(SelectSql(), &names);
    const QVariantList binds = Binds(names);

    rows_.clear();
    deleted_.clear();
    fetchedAll_ = true;
    auto describe = [this](const std::vector<TReadColumn>& columns) {
        std::vector<TFieldDef> fields = FieldsOf(columns);
        fieldMap_ = MapFields(fields);
        fields_ = std::move(fields);
    };

    // A cursor only where the rows are plain reads of what is committed: not for rows to be
    // edited, not inside a caller's transaction (which must see its own writes).
    if (packetRecords_ > 0 && !canModify_ && !master_ && !db_->InTransaction() &&
        db_->Reads()->OpenCursor(cursor_, sql, binds)) {
        describe(cursor_->Columns());
        fetchedAll_ = false;
        ReadPacket(packetRecords_, false);
        return;
    }
    if (master_) {
        // A detail reads itself again at every move of its master: a point read, on a
        // statement the connection keeps prepared.
        TReadResult result = db_->Read(sql, binds);
        describe(result.Columns);
        for (std::vector<QVariant>& source : result.Rows)
            TakeRow(std::move(source));
        return;
    }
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
    // Asked once: the driver answers record() with catalog queries of its own, each in a
    // transaction of its own (a page write each on a database with forced writes).
    const QSqlRecord record = q.record();
    describe(TDatabase::ResultColumns(record));
    const size_t width = static_cast<size_t>(record.count());
    std::vector<QVariant> source(width);
    while (TDatabase::Next(q)) {
        for (size_t c = 0; c < width; ++c)
            source[c] = q.value(static_cast<int>(c));
        TakeRow(std::move(source));
        source.assign(width, QVariant());
    }
    q.finish();
}

int TDataSet::ReadPacket(int count, bool notify)
{
    if (fetchedAll_ || !cursor_)
        return 0;
    const size_t first = rows_.size();
    try {
        if (!cursor_->Fetch(count, [this](std::vector<QVariant>&& row) { TakeRow(std::move(row)); }))
            fetchedAll_ = true;
    } catch (...) {
        // The rows read stay; nothing more comes of this cursor.
        fetchedAll_ = true;
        rows_.resize(first);
        throw;
    }
    std::vector<int> shown;
    for (size_t i = first; i < rows_.size(); ++i) {
        if (!filtered_ || !filter_ || filter_(TRow(this, static_cast<int>(i))))
            shown.push_back(static_cast<int>(i));
    }
    if (shown.empty())
        return static_cast<int>(rows_.size() - first);
    const bool tell = notify && !resetting_;
    const int from = FetchedCount();
    if (tell)
        emit RowsAboutToBeFetched(from, from + static_cast<int>(shown.size()) - 1);
    visible_.insert(visible_.end(), shown.begin(), shown.end());
    if (tell)
        emit RowsFetched();
    return static_cast<int>(rows_.size() - first);
}

bool TDataSet::FetchMore()
{
    if (!active_)
        return false;
    return ReadPacket(std::max(1, packetRecords_), true) > 0;
}

void TDataSet::FetchAll()
{
    if (active_)
        ReadPacket(-1, true);
}

bool TDataSet::EnsureVisible(int count) const
{
    auto* self = const_cast<TDataSet*>(this);
    while (FetchedCount() < count && !fetchedAll_ && active_)
        self->ReadPacket(std::max(1, packetRecords_), true);
    return FetchedCount() >= count;
}

void TDataSet::EndCursor()
{
    if (cursor_)
        cursor_->Close();
    fetchedAll_ = true;
}

} // namespace zalogar
