#include "data/DataSet.h"

#include "data/DBRecord.h"
#include "data/Database.h"
#include "data/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <exception>

namespace zalogar {

namespace {

bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Equality as a look-up or a locate needs it: numbers by value whatever their C++ type.
bool SameValue(const QVariant& a, const QVariant& b)
{
    if (TDBRecord::IsEmpty(a) || TDBRecord::IsEmpty(b))
        return TDBRecord::IsEmpty(a) && TDBRecord::IsEmpty(b);
    if (IsNumber(a) && IsNumber(b))
        return a.toDouble() == b.toDouble();
    if (IsNumber(a) != IsNumber(b)) {
        bool okA = false;
        bool okB = false;
        const double da = a.toDouble(&okA);
        const double db = b.toDouble(&okB);
        if (okA && okB)
            return da == db;
    }
    return TDBRecord::TextOf(a) == TDBRecord::TextOf(b);
}

TFieldType TypeOf(const QSqlField& f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TFieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::Float;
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

[[noreturn]] void RaiseClosed()
{
    throw Exception(QStringLiteral("Операция невозможна: набор данных закрыт") + Z_INFO("DataSet"));
}

} // namespace

// --- TFieldDef, TRow, TColumns ------------------------------------------------------------

TFieldDef TFieldDef::Data(const QString& name, TFieldType type, bool visible)
{
    TFieldDef f;
    f.Name = name;
    f.Type = type;
    f.Visible = visible;
    return f;
}

TFieldDef TFieldDef::Lookup(const QString& name, const QString& keyField, TDataSet* lookupDataSet,
                            const QString& lookupKeyField, const QString& lookupResultField)
{
    TFieldDef f;
    f.Name = name;
    f.Type = TFieldType::Lookup;
    f.KeyField = keyField;
    f.LookupDataSet = lookupDataSet;
    f.LookupKeyField = lookupKeyField;
    f.LookupResultField = lookupResultField;
    return f;
}

QVariant TRow::Value(const QString& field) const
{
    const int f = dataSet_->FieldIndex(field);
    if (f < 0)
        throw Exception(QStringLiteral("Поле ") + field + QStringLiteral(" не найдено в наборе данных") +
                        Z_INFO("DataSet"));
    return dataSet_->RawValue(index_, f);
}

TColumn& TColumns::Add(const QString& fieldName, int width, const QString& title)
{
    columns_.push_back(TColumn{fieldName, width, title});
    return columns_.back();
}

int TColumns::IndexOf(const QString& fieldName) const
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// --- TDataSet -----------------------------------------------------------------------------

TDataSet::TDataSet(TDatabase* db, QObject* parent) : QObject(parent), db_(db)
{
    if (db_)
        connect(db_->DefaultTransaction(), &TReadTransaction::Ended, this, &TDataSet::OnTransactionEnded);
}

TDataSet::~TDataSet()
{
    SetMaster(nullptr);
    for (TDataSet* d : details_)
        d->master_ = nullptr;
    details_.clear();
}

void TDataSet::SetParam(const QString& name, const QVariant& value)
{
    QString key = name.toUpper();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    params_[key] = value;
}

QVariant TDataSet::Param(const QString& name) const
{
    QString key = name.toUpper();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    return params_.value(key);
}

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

int TDataSet::MaxLength(const QString&) const
{
    return 0;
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
        while (q.next()) {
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

void TDataSet::Open()
{
    if (!db_)
        throw EAssertionFailed(QStringLiteral("Набор данных не связан с базой данных") + Z_INFO("DataSet"));
    emit AboutToReset();
    active_ = false;
    textCache_.clear();
    try {
        BeforeRead();
        Fetch();
        active_ = true;
        BuildVisible();
    } catch (...) {
        active_ = false;
        rows_.clear();
        deleted_.clear();
        visible_.clear();
        current_ = 0;
        eof_ = bof_ = true;
        emit Reset();
        throw;
    }
    emit Reset();
    SetCurrent(0, true);
    emit Opened();
    if (afterOpen_)
        afterOpen_(*this);
}

void TDataSet::Close()
{
    if (!active_)
        return;
    emit AboutToReset();
    active_ = false;
    rows_.clear();
    deleted_.clear();
    visible_.clear();
    textCache_.clear();
    current_ = 0;
    eof_ = bof_ = true;
    emit Reset();
    emit Closed();
    emit CurrentChanged();
}

void TDataSet::Refresh()
{
    const int recNo = RecNo();
    Open();
    if (recNo > 0)
        SetRecNo(recNo);
}

void TDataSet::OnTransactionEnded()
{
    // Typed but unapplied rows of a book are kept: closing would throw them away.
    if (UpdatesPending())
        return;
    Close();
}

int TDataSet::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const TFieldDef& f : fields_)
        names << f.Name;
    return names;
}

void TDataSet::BuildVisible()
{
    visible_.clear();
    textCache_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (filtered_ && filter_ && !filter_(TRow(this, static_cast<int>(i))))
            continue;
        visible_.push_back(static_cast<int>(i));
    }
}

void TDataSet::SetCurrent(int pos, bool force)
{
    const int count = RecordCount();
    if (count == 0)
        pos = 0;
    else
        pos = std::clamp(pos, 0, count - 1);
    const bool moved = pos != current_;
    current_ = pos;
    bof_ = count == 0 || pos == 0;
    eof_ = count == 0;
    if (!moved && !force)
        return;
    emit CurrentChanged();
    // A copy: a detail may detach itself while it re-reads. A detail that fails is left closed
    // and the others still follow, so that none keeps the rows of the previous master row.
    const std::vector<TDataSet*> details = details_;
    std::exception_ptr failure;
    for (TDataSet* d : details) {
        try {
            d->MasterMoved();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            d->Close();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TDataSet::SetRecNo(int recNo)
{
    if (!active_)
        return;
    SetCurrent(recNo - 1, false);
}

void TDataSet::First()
{
    if (!active_)
        return;
    SetCurrent(0, false);
}

void TDataSet::Last()
{
    if (!active_)
        return;
    SetCurrent(RecordCount() - 1, false);
    eof_ = true;
}

void TDataSet::Next()
{
    if (!active_)
        return;
    if (current_ + 1 < RecordCount())
        SetCurrent(current_ + 1, false);
    else
        eof_ = true;
    bof_ = false;
}

void TDataSet::Prior()
{
    if (!active_)
        return;
    if (current_ > 0)
        SetCurrent(current_ - 1, false);
    else
        bof_ = true;
    eof_ = false;
}

bool TDataSet::Locate(const QString& field, const QVariant& value, TLocateOptions options)
{
    const int f = FieldIndex(field);
    if (f < 0)
        throw Exception(QStringLiteral("Поле ") + field + QStringLiteral(" не найдено в наборе данных") +
                        Z_INFO("DataSet"));
    const Qt::CaseSensitivity cs = options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString wanted = TDBRecord::TextOf(value);
    for (int pos = 0; pos < RecordCount(); ++pos) {
        const QVariant v = RawValue(visible_[static_cast<size_t>(pos)], f);
        bool match;
        if (options.PartialKey)
            match = !TDBRecord::IsEmpty(v) && TDBRecord::TextOf(v).startsWith(wanted, cs);
        else if (options.CaseInsensitive)
            match = !TDBRecord::IsEmpty(v) && TDBRecord::TextOf(v).compare(wanted, cs) == 0;
        else
            match = SameValue(v, value);
        if (match) {
            SetCurrent(pos, false);
            return true;
        }
    }
    return false;
}

QVariant TDataSet::RawValue(int rowIndex, int field) const
{
    const TFieldDef& def = fields_.at(static_cast<size_t>(field));
    if (def.IsLookup()) {
        const int key = FieldIndex(def.KeyField);
        if (key < 0 || !def.LookupDataSet)
            return {};
        return def.LookupDataSet->LookupValue(def.LookupKeyField, RawValue(rowIndex, key), def.LookupResultField);
    }
    return rows_.at(static_cast<size_t>(rowIndex)).values.at(static_cast<size_t>(field));
}

QVariant TDataSet::Value(const QString& field) const
{
    const int f = FieldIndex(field);
    if (f < 0)
        throw Exception(QStringLiteral("Поле ") + field + QStringLiteral(" не найдено в наборе данных") +
                        Z_INFO("DataSet"));
    const int index = CurrentIndex();
    if (!active_ || index < 0)
        return {};
    return RawValue(index, f);
}

QVariant TDataSet::ValueAt(int row, const QString& field) const
{
    const int f = FieldIndex(field);
    if (f < 0)
        throw Exception(QStringLiteral("Поле ") + field + QStringLiteral(" не найдено в наборе данных") +
                        Z_INFO("DataSet"));
    if (row < 0 || row >= RecordCount())
        return {};
    return RawValue(visible_[static_cast<size_t>(row)], f);
}

QVariant TDataSet::ValueAt(int row, int field) const
{
    if (field < 0 || field >= FieldCount() || row < 0 || row >= RecordCount())
        return {};
    return RawValue(visible_[static_cast<size_t>(row)], field);
}

TRow TDataSet::RowAt(int row) const
{
    if (row < 0 || row >= RecordCount())
        throw Exception(QStringLiteral("Нет строки с номером ") + QString::number(row + 1) + Z_INFO("DataSet"));
    return TRow(this, visible_[static_cast<size_t>(row)]);
}

QString TDataSet::FormatValue(const TFieldDef& field, const QVariant& value) const
{
    if (TDBRecord::IsEmpty(value))
        return {};
    if (field.Type == TFieldType::Float && field.Scale > 0 && IsNumber(value))
        return QString::number(value.toDouble(), 'f', field.Scale);
    return TDBRecord::TextOf(value);
}

QString TDataSet::Text(const QString& field) const
{
    if (!active_ || visible_.empty())
        return {};
    return TextAt(current_, field);
}

QString TDataSet::TextAt(int row, const QString& field) const
{
    return TextAt(row, FieldIndex(field));
}

QString TDataSet::TextAt(int row, int f) const
{
    if (f < 0 || f >= FieldCount() || row < 0 || row >= RecordCount())
        return {};
    const int index = visible_[static_cast<size_t>(row)];
    auto it = getText_.find(fields_[static_cast<size_t>(f)].Name.toUpper());
    if (it == getText_.end())
        return FormatValue(fields_[static_cast<size_t>(f)], RawValue(index, f));
    const auto key = std::make_pair(index, f);
    auto cached = textCache_.find(key);
    if (cached != textCache_.end())
        return cached->second;
    QString text = it->second(TRow(this, index));
    textCache_.emplace(key, text);
    return text;
}

QVariant TDataSet::LookupValue(const QString& keyField, const QVariant& key, const QString& resultField) const
{
    if (!active_)
        return {};
    const int k = FieldIndex(keyField);
    const int r = FieldIndex(resultField);
    if (k < 0 || r < 0)
        return {};
    for (int index : visible_) {
        if (SameValue(RawValue(index, k), key))
            return RawValue(index, r);
    }
    return {};
}

void TDataSet::SetFilterRecord(TRecordFilter filter)
{
    filter_ = std::move(filter);
    if (filtered_)
        Refilter();
}

void TDataSet::SetFiltered(bool on)
{
    if (filtered_ == on)
        return;
    filtered_ = on;
    Refilter();
}

void TDataSet::Refilter()
{
    if (!active_)
        return;
    emit AboutToReset();
    try {
        BuildVisible();
    } catch (...) {
        emit Reset();
        throw;
    }
    emit Reset();
    SetCurrent(0, true);
}

void TDataSet::SetGetText(const QString& field, TGetText getText)
{
    getText_[field.toUpper()] = std::move(getText);
    textCache_.clear();
    emit AboutToReset();
    emit Reset();
}

void TDataSet::ClearGetText(const QString& field)
{
    getText_.erase(field.toUpper());
    textCache_.clear();
}

void TDataSet::ClearAllGetText()
{
    getText_.clear();
    textCache_.clear();
}

void TDataSet::SetMaster(TDataSet* master)
{
    if (master_ == master)
        return;
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = master;
    if (master_)
        master_->details_.push_back(this);
}

void TDataSet::MasterMoved()
{
    if (active_)
        Refresh();
}

// --- editing ------------------------------------------------------------------------------

QVariant TDataSet::Coerce(const TFieldDef& field, const QVariant& value) const
{
    if (TDBRecord::IsEmpty(value))
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    switch (field.Type) {
    case TFieldType::Integer: {
        if (!isText)
            return value.toLongLong();
        if (text.isEmpty())
            return {};
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'") + text + QStringLiteral("' не является целым числом") +
                            Z_INFO("DataSet"));
        return n;
    }
    case TFieldType::Float: {
        if (!isText)
            return value.toDouble();
        if (text.isEmpty())
            return {};
        bool ok = false;
        const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'") + text + QStringLiteral("' не является числом") + Z_INFO("DataSet"));
        return d;
    }
    case TFieldType::Date: {
        if (value.typeId() == QMetaType::QDate)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (text.isEmpty())
            return {};
        const QDate d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
        if (!d.isValid())
            throw Exception(QStringLiteral("'") + text + QStringLiteral("' не является датой") + Z_INFO("DataSet"));
        return d;
    }
    case TFieldType::Text: {
        // An emptied cell is no value, as the database sees it.
        const QString s = value.toString();
        if (s.isEmpty())
            return {};
        return s;
    }
    default:
        return value;
    }
}

int TDataSet::VisibleIndexOf(int rowIndex) const
{
    auto it = std::find(visible_.begin(), visible_.end(), rowIndex);
    return it == visible_.end() ? -1 : static_cast<int>(it - visible_.begin());
}

void TDataSet::AddRow(bool append)
{
    if (!canModify_)
        throw Exception(QStringLiteral("Набор данных нельзя изменять") + Z_INFO("DataSet"));
    if (!active_)
        RaiseClosed();
    const int pos = append || visible_.empty() ? RecordCount() : current_;
    const int rowIndex = pos < RecordCount() ? visible_[static_cast<size_t>(pos)] : static_cast<int>(rows_.size());
    TRowData row;
    row.values.resize(fields_.size());
    row.status = TUpdateStatus::Inserted;
    row.seq = ++seq_;
    emit RowAboutToBeInserted(pos);
    rows_.insert(rows_.begin() + rowIndex, std::move(row));
    for (int& v : visible_) {
        if (v >= rowIndex)
            ++v;
    }
    visible_.insert(visible_.begin() + pos, rowIndex);
    textCache_.clear();
    emit RowInserted(pos);
    SetCurrent(pos, true);
    if (onNewRecord_)
        onNewRecord_(*this);
}

void TDataSet::Append()
{
    AddRow(true);
}

void TDataSet::Insert()
{
    AddRow(false);
}

void TDataSet::Delete()
{
    if (!canModify_)
        throw Exception(QStringLiteral("Набор данных нельзя изменять") + Z_INFO("DataSet"));
    if (!active_)
        RaiseClosed();
    if (visible_.empty())
        return;
    const int pos = current_;
    const int rowIndex = visible_[static_cast<size_t>(pos)];
    emit RowAboutToBeRemoved(pos);
    TRowData row = std::move(rows_[static_cast<size_t>(rowIndex)]);
    rows_.erase(rows_.begin() + rowIndex);
    visible_.erase(visible_.begin() + pos);
    for (int& v : visible_) {
        if (v > rowIndex)
            --v;
    }
    if (row.status != TUpdateStatus::Inserted) {
        if (row.status == TUpdateStatus::Unmodified)
            row.seq = ++seq_;
        row.status = TUpdateStatus::Deleted;
        deleted_.push_back(std::move(row));
    }
    textCache_.clear();
    emit RowRemoved(pos);
    SetCurrent(pos, true);
}

void TDataSet::SetValue(const QString& field, const QVariant& value)
{
    if (!active_ || visible_.empty())
        RaiseClosed();
    SetValueAt(current_, field, value);
}

void TDataSet::SetValueAt(int row, const QString& field, const QVariant& value)
{
    if (!canModify_)
        throw Exception(QStringLiteral("Набор данных нельзя изменять") + Z_INFO("DataSet"));
    if (!active_)
        RaiseClosed();
    if (row < 0 || row >= RecordCount())
        throw Exception(QStringLiteral("Нет строки с номером ") + QString::number(row + 1) + Z_INFO("DataSet"));
    int f = FieldIndex(field);
    if (f < 0)
        throw Exception(QStringLiteral("Поле ") + field + QStringLiteral(" не найдено в наборе данных") +
                        Z_INFO("DataSet"));
    QVariant v;
    const TFieldDef def = fields_[static_cast<size_t>(f)];
    if (def.IsLookup()) {
        // Choosing a shown name sets the key it stands for.
        f = FieldIndex(def.KeyField);
        if (f < 0 || !def.LookupDataSet)
            return;
        if (!TDBRecord::IsEmpty(value)) {
            v = def.LookupDataSet->LookupValue(def.LookupResultField, value, def.LookupKeyField);
            if (TDBRecord::IsEmpty(v))
                throw Exception(QStringLiteral("'") + value.toString() +
                                QStringLiteral("' нет в списке значений поля ") + def.Name + Z_INFO("DataSet"));
        }
        v = Coerce(fields_[static_cast<size_t>(f)], v);
    } else {
        v = Coerce(def, value);
    }
    TRowData& r = rows_[static_cast<size_t>(visible_[static_cast<size_t>(row)])];
    r.values[static_cast<size_t>(f)] = v;
    if (r.status == TUpdateStatus::Unmodified) {
        r.status = TUpdateStatus::Modified;
        r.seq = ++seq_;
    }
    textCache_.clear();
    emit RowChanged(row);
}

TUpdateStatus TDataSet::UpdateStatus(int row) const
{
    if (row < 0 || row >= RecordCount())
        return TUpdateStatus::Unmodified;
    return rows_[static_cast<size_t>(visible_[static_cast<size_t>(row)])].status;
}

bool TDataSet::UpdatesPending() const
{
    if (!deleted_.empty())
        return true;
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const TRowData& r) { return r.status != TUpdateStatus::Unmodified; });
}

void TDataSet::ApplyUpdates()
{
    throw Exception(QStringLiteral("Набор данных нельзя изменять") + Z_INFO("DataSet"));
}

void TDataSet::CancelUpdates()
{
    throw Exception(QStringLiteral("Набор данных нельзя изменять") + Z_INFO("DataSet"));
}

void TDataSet::AcceptRow(TRowData& row)
{
    row.original = row.values;
    row.status = TUpdateStatus::Unmodified;
    row.seq = 0;
}

void TDataSet::SortRows(const std::function<bool(const TRowData&, const TRowData&)>& less)
{
    emit AboutToReset();
    std::stable_sort(rows_.begin(), rows_.end(), less);
    try {
        BuildVisible();
    } catch (...) {
        emit Reset();
        throw;
    }
    emit Reset();
    SetCurrent(0, true);
}

// --- TTableDataSet ------------------------------------------------------------------------

TTableDataSet::TTableDataSet(const QString& tableName, TDatabase* db, QObject* parent)
    : TDataSet(db, parent), tableName_(tableName)
{
    SetCanModify(true);
}

QStringList TTableDataSet::IndexColumns(const QString& indexName) const
{
    QSqlQuery q = Database()->Exec(
        QStringLiteral("select s.RDB$FIELD_NAME, i.RDB$INDEX_TYPE from RDB$INDEX_SEGMENTS s "
                       "join RDB$INDICES i on i.RDB$INDEX_NAME = s.RDB$INDEX_NAME "
                       "where s.RDB$INDEX_NAME = ? order by s.RDB$FIELD_POSITION"),
        {indexName.toUpper()});
    QStringList columns;
    while (q.next()) {
        QString c = q.value(0).toString().trimmed();
        if (q.value(1).toInt() == 1)
            c += QStringLiteral(" desc");
        columns << c;
    }
    q.finish();
    return columns;
}

void TTableDataSet::SetIndexName(const QString& indexName)
{
    if (indexName.compare(indexName_, Qt::CaseInsensitive) == 0)
        return;
    const QStringList columns = indexName.isEmpty() ? QStringList() : IndexColumns(indexName);
    if (!indexName.isEmpty() && columns.isEmpty())
        throw Exception(QStringLiteral("Индекс ") + indexName + QStringLiteral(" не найден в таблице ") +
                        tableName_ + Z_INFO("DataSet"));
    indexName_ = indexName;
    orderColumns_ = columns;
    if (!Active())
        return;
    if (!UpdatesPending()) {
        Refresh();
        return;
    }
    std::vector<std::pair<int, bool>> keys; // field, descending
    for (const QString& c : orderColumns_) {
        const bool desc = c.endsWith(QStringLiteral(" desc"));
        const int f = FieldIndex(desc ? c.left(c.size() - 5) : c);
        if (f >= 0)
            keys.emplace_back(f, desc);
    }
    SortRows([keys](const TRowData& a, const TRowData& b) {
        for (const auto& [f, desc] : keys) {
            const QVariant& x = a.values[static_cast<size_t>(f)];
            const QVariant& y = b.values[static_cast<size_t>(f)];
            int cmp;
            if (TDBRecord::IsEmpty(x) || TDBRecord::IsEmpty(y))
                cmp = TDBRecord::IsEmpty(x) == TDBRecord::IsEmpty(y) ? 0 : (TDBRecord::IsEmpty(x) ? -1 : 1);
            else if (IsNumber(x) && IsNumber(y))
                cmp = x.toDouble() < y.toDouble() ? -1 : (x.toDouble() > y.toDouble() ? 1 : 0);
            else
                cmp = QString::localeAwareCompare(TDBRecord::TextOf(x), TDBRecord::TextOf(y));
            if (cmp != 0)
                return desc ? cmp > 0 : cmp < 0;
        }
        return false;
    });
}

QString TTableDataSet::OrderClause() const
{
    if (orderColumns_.isEmpty())
        return {};
    return QStringLiteral(" order by ") + orderColumns_.join(QStringLiteral(", "));
}

QString TTableDataSet::SelectSql() const
{
    return QStringLiteral("select * from ") + tableName_ + OrderClause();
}

void TTableDataSet::BeforeRead()
{
    if (!indexName_.isEmpty() && orderColumns_.isEmpty())
        orderColumns_ = IndexColumns(indexName_);
}

void TTableDataSet::AddField(const TFieldDef& field)
{
    attached_.push_back(field);
}

int TTableDataSet::MaxLength(const QString& field) const
{
    if (!Database() || !Database()->Connected())
        return 0;
    const auto& lengths = Database()->ColumnLengths(tableName_);
    auto it = lengths.find(field);
    return it == lengths.end() ? 0 : it->second;
}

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
            if (f.Type == TFieldType::Unknown)
                f.Type = resultFields[static_cast<size_t>(source)].Type;
            if (f.Type == TFieldType::Float)
                f.Scale = resultFields[static_cast<size_t>(source)].Scale;
        }
        fields.push_back(f);
        map.push_back(source);
    }
    resultFields = std::move(fields);
    return map;
}

QStringList TTableDataSet::KeyColumns()
{
    if (!keyColumns_.isEmpty())
        return keyColumns_;
    QSqlQuery q = Database()->Exec(
        QStringLiteral("select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c "
                       "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                       "where c.RDB$RELATION_NAME = ? and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                       "order by s.RDB$FIELD_POSITION"),
        {tableName_.toUpper()});
    while (q.next())
        keyColumns_ << q.value(0).toString().trimmed();
    q.finish();
    if (keyColumns_.isEmpty())
        throw Exception(QStringLiteral("У таблицы ") + tableName_ + QStringLiteral(" нет первичного ключа") +
                        Z_INFO("DataSet"));
    return keyColumns_;
}

void TTableDataSet::ApplyOne(const TPending& p)
{
    TRowData& row = *p.row;
    TRowChange ch;
    ch.Kind = p.deleted ? TRowChange::TKind::Delete
                        : (row.status == TUpdateStatus::Inserted ? TRowChange::TKind::Insert
                                                                 : TRowChange::TKind::Modify);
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
    auto whereClause = [&](QVariantList& binds) {
        QStringList conds;
        for (const QString& k : keys) {
            const QVariant v = ch.OldValues.value(k);
            if (TDBRecord::IsEmpty(v))
                throw Exception(QStringLiteral("Строка таблицы ") + tableName_ + QStringLiteral(" без ключа ") + k +
                                Z_INFO("DataSet"));
            conds << k + QStringLiteral(" = ?");
            binds << v;
        }
        return QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
    };

    switch (ch.Kind) {
    case TRowChange::TKind::Insert: {
        if (hooks_.BeforeStore)
            hooks_.BeforeStore(ch);
        QStringList cols;
        QStringList marks;
        QVariantList binds;
        for (const QString& c : dataFields) {
            const QVariant v = ch.Values.value(c);
            if (TDBRecord::IsEmpty(v))
                continue;
            cols << c;
            marks << QStringLiteral("?");
            binds << v;
        }
        QString sql = cols.isEmpty() ? QStringLiteral("insert into ") + tableName_ + QStringLiteral(" default values")
                                     : QStringLiteral("insert into ") + tableName_ + QStringLiteral(" (") +
                                           cols.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                                           marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        sql += QStringLiteral(" returning ") + keys.join(QStringLiteral(", "));
        QSqlQuery q = Database()->Exec(sql, binds);
        // The database gives new rows their keys; keep them so later edits find the row.
        if (q.next()) {
            for (int i = 0; i < keys.size(); ++i)
                ch.Values[keys[i]] = q.value(i);
        }
        q.finish();
        if (hooks_.AfterStore)
            hooks_.AfterStore(ch);
        break;
    }
    case TRowChange::TKind::Modify: {
        if (hooks_.BeforeStore)
            hooks_.BeforeStore(ch);
        QStringList sets;
        QVariantList binds;
        for (const QString& c : dataFields) {
            const QVariant v = ch.Values.value(c);
            if (SameValue(v, ch.OldValues.value(c)) && TDBRecord::IsEmpty(v) == TDBRecord::IsEmpty(ch.OldValues.value(c)))
                continue;
            sets << c + QStringLiteral(" = ?");
            binds << v;
        }
        if (!sets.isEmpty()) {
            const QString sql = QStringLiteral("update ") + tableName_ + QStringLiteral(" set ") +
                                sets.join(QStringLiteral(", ")) + whereClause(binds);
            Database()->Exec(sql, binds).finish();
        }
        if (hooks_.AfterStore)
            hooks_.AfterStore(ch);
        break;
    }
    case TRowChange::TKind::Delete: {
        if (hooks_.BeforeDelete)
            hooks_.BeforeDelete(ch);
        QVariantList binds;
        const QString sql = QStringLiteral("delete from ") + tableName_ + whereClause(binds);
        Database()->Exec(sql, binds).finish();
        if (hooks_.AfterDelete)
            hooks_.AfterDelete(ch);
        break;
    }
    }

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
    KeyColumns();

    std::vector<TPending> pending;
    for (TRowData& r : Rows()) {
        if (r.status != TUpdateStatus::Unmodified)
            pending.push_back({&r, false});
    }
    for (TRowData& r : DeletedRows())
        pending.push_back({&r, true});
    std::stable_sort(pending.begin(), pending.end(),
                     [](const TPending& a, const TPending& b) { return a.row->seq < b.row->seq; });

    TDatabase& db = *Database();
    auto dropApplied = [this]() {
        auto& d = DeletedRows();
        d.erase(std::remove_if(d.begin(), d.end(),
                               [](const TRowData& r) { return r.status == TUpdateStatus::Unmodified; }),
                d.end());
    };

    if (!commitEachRow_) {
        // Values the handlers wrote into the rows are only kept when everything was stored.
        std::vector<std::vector<QVariant>> saved;
        for (const TPending& p : pending)
            saved.push_back(p.row->values);
        db.Begin();
        try {
            for (const TPending& p : pending)
                ApplyOne(p);
            db.Commit();
        } catch (...) {
            try {
                db.Rollback();
            } catch (...) {
            }
            for (size_t i = 0; i < pending.size(); ++i)
                pending[i].row->values = saved[i];
            throw;
        }
        for (const TPending& p : pending)
            AcceptRow(*p.row);
        dropApplied();
    } else {
        bool anyStored = false;
        for (const TPending& p : pending) {
            const std::vector<QVariant> saved = p.row->values;
            db.Begin();
            try {
                ApplyOne(p);
                db.Commit();
            } catch (...) {
                try {
                    db.Rollback();
                } catch (...) {
                }
                p.row->values = saved;
                dropApplied();
                if (anyStored)
                    db.DefaultTransaction()->Commit();
                throw;
            }
            AcceptRow(*p.row);
            anyStored = true;
        }
        dropApplied();
    }

    const int recNo = RecNo();
    // Every list re-reads what was just stored; this table closes with them and reads again.
    db.DefaultTransaction()->Commit();
    Open();
    if (recNo > 0)
        SetRecNo(recNo);
}

void TTableDataSet::CancelUpdates()
{
    const int recNo = RecNo();
    DeletedRows().clear();
    if (!Active())
        return;
    Open();
    if (recNo > 0)
        SetRecNo(recNo);
}

// --- TDataSetModel ------------------------------------------------------------------------

TDataSetModel::TDataSetModel(TDataSet* dataSet, const TColumns& columns, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), columns_(columns)
{
    if (!dataSet_)
        return;
    connect(dataSet_, &TDataSet::AboutToReset, this, [this]() { beginResetModel(); });
    connect(dataSet_, &TDataSet::Reset, this, [this]() { endResetModel(); });
    connect(dataSet_, &TDataSet::RowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataSet_, &TDataSet::RowInserted, this, [this](int) { endInsertRows(); });
    connect(dataSet_, &TDataSet::RowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataSet_, &TDataSet::RowRemoved, this, [this](int) { endRemoveRows(); });
    connect(dataSet_, &TDataSet::RowChanged, this, [this](int row) {
        // Computed texts may depend on any field of the row, so the whole row is repainted.
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    });
    connect(dataSet_, &QObject::destroyed, this, [this]() {
        beginResetModel();
        dataSet_ = nullptr;
        endResetModel();
    });
}

void TDataSetModel::SetColumns(const TColumns& columns)
{
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !dataSet_ || !dataSet_->Active())
        return 0;
    return dataSet_->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_.Count();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataSet_ || index.row() >= rowCount() || index.column() >= columns_.Count())
        return {};
    const TColumn& column = columns_.At(index.column());
    const int f = dataSet_->FieldIndex(column.FieldName);
    // Views call this from paint events, where an exception has nowhere to go.
    try {
        switch (role) {
        case Qt::DisplayRole:
            if (column.Password)
                return QString(dataSet_->TextAt(index.row(), column.FieldName).size(), kPasswordCharacter);
            return dataSet_->TextAt(index.row(), column.FieldName);
        case Qt::EditRole:
        case ValueRole:
            if (f < 0)
                return {};
            if (role == Qt::EditRole && dataSet_->Field(f).IsLookup())
                return dataSet_->TextAt(index.row(), column.FieldName);
            return dataSet_->ValueAt(index.row(), column.FieldName);
        case Qt::TextAlignmentRole:
            if (f >= 0 && dataSet_->Field(f).IsNumeric())
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case FieldNameRole:
            return column.FieldName;
        case RecNoRole:
            return index.row() + 1;
        case IdRole: {
            const QString field = idField_.isEmpty() && dataSet_->FieldCount() > 0 ? dataSet_->Field(0).Name : idField_;
            if (field.isEmpty() || !dataSet_->HasField(field))
                return {};
            return dataSet_->ValueAt(index.row(), field);
        }
        default:
            return {};
        }
    } catch (const std::exception&) {
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columns_.Count())
        return {};
    const TColumn& column = columns_.At(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.Title;
    case FieldNameRole:
        return column.FieldName;
    case WidthRole:
        return column.Width;
    default:
        return {};
    }
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && editable_ && dataSet_ && dataSet_->CanModify() &&
        dataSet_->HasField(columns_.At(index.column()).FieldName))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !editable_ || !dataSet_ || !dataSet_->CanModify())
        return false;
    dataSet_->SetValueAt(index.row(), columns_.At(index.column()).FieldName, value);
    return true;
}

} // namespace zalogar
