/*
 * Keeps a row as a map of named values plus a key held as text, and derives the four SQL
 * statements from them. SetTableName and SetValue rebuild the statement texts together with
 * parallel lists of parameters and column names. Insert, Update and Delete pass these to Execute,
 * which checks text lengths, converts the parameters by column kind and runs the statement in the
 * open transaction or one of its own. Load goes the other way and fills the map from the first row
 * its select returns.
 */
#include "data/DBRecord.h"

#include "data/Database.h"
#include "data/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace zalogar {

bool TUniqueKey::Contains(const QString& column) const
{
    auto it = parts_.find(column);
    return it != parts_.end() && !it->second.isEmpty();
}

// WhereClause, WhereValues and WhereColumns walk the same sorted map and skip the same empty
// parts, so the n-th mark, value and column belong together; a change to the skipping rule has to
// be made in all three. Parts CODE = "5" and NAME = "" give " where CODE = ?" with the single
// value "5".
QString TUniqueKey::WhereClause() const
{
    QStringList conds;
    for (const auto& [column, value] : parts_) {
        if (!value.isEmpty())
            conds << column + QStringLiteral(" = ?");
    }
    if (conds.isEmpty())
        return {};
    return QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
}

QVariantList TUniqueKey::WhereValues() const
{
    QVariantList values;
    for (const auto& [column, value] : parts_) {
        if (!value.isEmpty())
            values << value;
    }
    return values;
}

QStringList TUniqueKey::WhereColumns() const
{
    QStringList columns;
    for (const auto& [column, value] : parts_) {
        if (!value.isEmpty())
            columns << column;
    }
    return columns;
}

// False for a key without parts as well: such a record has no condition at all, and Load then
// takes the first row of the table.
bool TUniqueKey::HasOnlyEmptyParts() const
{
    return !parts_.empty() && WhereColumns().isEmpty();
}

bool TDBRecord::IsEmpty(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString TDBRecord::TextOf(const QVariant& v)
{
    if (IsEmpty(v))
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 comes out as "0.1", not as
        // 0.10000000000000001.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QVariant BindValue(const QVariant& v, TColumnKind kind)
{
    if (TDBRecord::IsEmpty(v))
        return QVariant();
    // A date given to a text column goes out as "05.03.2024", the form TextOf gives, so the stored
    // text does not depend on the driver's own conversion.
    if (kind == TColumnKind::Text) {
        if (v.typeId() == QMetaType::QString)
            return v.toString().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : v;
        return TDBRecord::TextOf(v);
    }
    if (v.typeId() != QMetaType::QString)
        return v;
    const QString s = v.toString();
    if (s.isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    // Texts for numeric and unknown kinds are left for the driver and the server to convert.
    if (kind != TColumnKind::Date && kind != TColumnKind::Timestamp)
        return s;
    static const QRegularExpression dateRe(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4}$"));
    static const QRegularExpression stampRe(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d{1,2}:\\d{2}(:\\d{2})?$"));
    // The pattern checks only the shape. "31.02.2024" matches it but is no valid date, so it falls
    // through to the end and is returned as text.
    if (dateRe.match(s).hasMatch()) {
        const QDate d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
        if (d.isValid())
            return kind == TColumnKind::Date ? QVariant(d) : QVariant(QDateTime(d, QTime(0, 0)));
    } else if (stampRe.match(s).hasMatch()) {
        // The form with seconds is tried first; "5.3.2024 7:05" fails it and is read by the second
        // form. A date column then drops the time, just as a timestamp column gets midnight for a
        // bare date above.
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("d.M.yyyy h:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("d.M.yyyy h:mm"));
        if (dt.isValid())
            return kind == TColumnKind::Date ? QVariant(dt.date()) : QVariant(dt);
    }
    // Not a day.month.year text: the server reads it (ISO dates) or says what is wrong.
    return s;
}

QVariant BindColumnValue(TDatabase& db, const QString& table, const QString& column, const QVariant& v)
{
    return BindValue(v, db.Column(table, column).kind);
}

void TDBRecord::SetTableName(const QString& name)
{
    tableName_ = name;
    BuildStatements();
}

void TDBRecord::SetValue(const QString& column, const QVariant& value, bool isKey)
{
    fields_[column] = value;
    // A column that is already a key part with a value stays one without isKey, so the key follows
    // the field. Once its value has been set to empty, Contains is false and isKey must be given
    // again to refill the part.
    if (isKey || key_.Contains(column))
        key_.SetPart(column, TextOf(value));
    BuildStatements();
}

QVariant TDBRecord::GetValue(const QString& column) const
{
    auto it = fields_.find(column);
    return it == fields_.end() ? QVariant() : it->second;
}

// The reference points into the field map. Writing through it changes neither the key nor the
// parameter lists; the lists take the new value at the next BuildStatements.
QVariant& TDBRecord::Value(const QString& column)
{
    QVariant& v = fields_[column];
    if (IsEmpty(v))
        throw Exception(QStringLiteral("Отсутствует поле с именем ") + column +
                        QStringLiteral(" в объекте TDBRecord ") + Z_INFO("DBRecord"));
    return v;
}

// Table T with key ID = 7 and NAME = "A" gives "insert into T ( ID,NAME ) values ( ?,? )" and
// "update T set NAME = ? where ID = ?" with the parameters "A" and "7". A NULL field is left out,
// so an update does not touch its column; an empty text stays in and becomes NULL in BindValue,
// which is how a column is cleared.
void TDBRecord::BuildStatements()
{
    QStringList columns;
    QStringList marks;
    QStringList assignments;
    insertParams_.clear();
    updateParams_.clear();
    insertColumns_.clear();
    updateColumns_.clear();
    for (const auto& [column, value] : fields_) {
        if (IsEmpty(value))
            continue;
        columns << column;
        marks << QStringLiteral("?");
        insertParams_ << value;
        insertColumns_ << column;
        if (!key_.Contains(column)) {
            assignments << column + QStringLiteral(" = ?");
            updateParams_ << value;
            updateColumns_ << column;
        }
    }
    insertSql_ = QStringLiteral("insert into ") + tableName_ + QStringLiteral(" ( ") + columns.join(QLatin1Char(',')) +
                 QStringLiteral(" ) values ( ") + marks.join(QLatin1Char(',')) + QStringLiteral(" )");

    const QString where = key_.WhereClause();
    selectSql_ = QStringLiteral("select * from ") + tableName_ + where;

    if (where.isEmpty() || assignments.isEmpty()) {
        // Without a key (or with nothing to write) an update would touch every row or none.
        updateSql_.clear();
        updateParams_.clear();
        updateColumns_.clear();
    } else {
        updateSql_ = QStringLiteral("update ") + tableName_ + QStringLiteral(" set ") +
                     assignments.join(QLatin1Char(',')) + where;
        // The key values go last because the marks of the where clause follow those of the
        // assignments.
        updateParams_ << key_.WhereValues();
        updateColumns_ << key_.WhereColumns();
    }

    // Without a condition the statement would empty the table; an empty text makes Delete do
    // nothing.
    deleteSql_ = where.isEmpty() ? QString() : QStringLiteral("delete from ") + tableName_ + where;
}

void TDBRecord::RequireDatabase() const
{
    if (!database_)
        throw EAssertionFailed(QStringLiteral("Объект TDBRecord не связан с базой данных") + Z_INFO("DBRecord"));
}

// Looks at every text field of the record, not just the parameters of the statement about to run.
// Lengths are counted in UTF-16 units, and columns without a known length pass.
void TDBRecord::CheckLengths() const
{
    const auto lengths = database_->ColumnLengths(tableName_);
    for (const auto& [column, value] : fields_) {
        if (IsEmpty(value) || value.typeId() != QMetaType::QString)
            continue;
        auto it = lengths.find(column);
        if (it == lengths.end())
            continue;
        const qsizetype len = value.toString().size();
        if (len > it->second)
            throw Exception(QStringLiteral("Значение поля %1 слишком длинное: %2 символов при "
                                           "допустимых %3")
                                .arg(column)
                                .arg(len)
                                .arg(it->second) +
                            Z_INFO("DBRecord"));
    }
}

QVariantList TDBRecord::Bound(const QVariantList& params, const QStringList& columns) const
{
    const auto& types = database_->Columns(tableName_);
    QVariantList bound;
    for (qsizetype i = 0; i < params.size(); ++i) {
        // A parameter without a matching column name or a known column gets the kind Unknown, for
        // which a non-empty text is bound unchanged.
        auto it = i < columns.size() ? types.find(columns[i]) : types.end();
        bound << BindValue(params[i], it == types.end() ? TColumnKind::Unknown : it->second.kind);
    }
    return bound;
}

void TDBRecord::Execute(const QString& sql, const QVariantList& params, const QStringList& columns)
{
    // Must come first, since CheckLengths and Bound use the connection without testing it. Both
    // run before a transaction is started, so a value that is too long costs no transaction.
    RequireDatabase();
    CheckLengths();
    const QVariantList bound = Bound(params, columns);
    if (database_->InTransaction()) {
        database_->Exec(sql, bound).finish();
        return;
    }
    // If the statement throws, the guard is left without Commit. With a transaction already open,
    // committing is left to whoever opened it.
    TTransactionGuard tr(*database_);
    database_->Exec(sql, bound).finish();
    tr.Commit();
}

void TDBRecord::Insert()
{
    Execute(insertSql_, insertParams_, insertColumns_);
}

void TDBRecord::Update()
{
    if (updateSql_.isEmpty())
        return;
    Execute(updateSql_, updateParams_, updateColumns_);
}

void TDBRecord::Delete()
{
    if (deleteSql_.isEmpty())
        return;
    Execute(deleteSql_, key_.WhereValues(), key_.WhereColumns());
}

bool TDBRecord::Load()
{
    RequireDatabase();
    // A key whose every part is empty (a look-up of an empty name) names no row; without the
    // check its select would have no condition and return the table's first row.
    if (key_.HasOnlyEmptyParts())
        return false;
    const bool own = !database_->InTransaction();
    std::optional<TTransactionGuard> tr;
    if (own)
        tr.emplace(*database_);
    // The key is held as text; Bound turns a part such as "05.03.2024" back into a date when its
    // column is a date.
    const QVariantList keys = Bound(key_.WhereValues(), key_.WhereColumns());
    QSqlQuery q = database_->Exec(selectSql_, keys);
    bool found = false;
    if (TDatabase::Next(q)) {
        found = true;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            // Only the map is filled here. The statements keep their earlier values until the next
            // SetValue, which rebuilds them from the loaded fields too.
            const QVariant v = q.value(i);
            // NULL stays absent, so it never travels back as a text.
            fields_[rec.fieldName(i).trimmed()] = IsEmpty(v) ? QVariant() : QVariant(TextOf(v));
        }
    }
    q.finish();
    if (tr)
        tr->Commit();
    return found;
}

} // namespace zalogar
