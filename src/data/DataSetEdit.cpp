/*
 * Changes the rows held in memory and records what has to be stored later. Callers pass positions
 * in visible_, whose entries are indexes into rows_, so inserting or erasing a row renumbers the
 * entries behind it. A row's first change gives it a status and the next number of seq_; rows that
 * were read and then deleted move to deleted_. Edits drop the cached display texts before views
 * are told, and values pass through Coerce on their way into a row.
 */
#include "data/DataSet.h"

#include "data/DBRecord.h"
#include "data/Errors.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

// Editing a dataset in memory: rows appended, inserted, deleted and changed stay pending,
// with their values as read, until the table dataset applies or discards them.

namespace zalogar {

void TDataSet::RaiseReadOnly()
{
    throw Exception(QStringLiteral("Набор данных нельзя изменять") + Z_INFO("DataSet"));
}

void TDataSet::RequireModifiable() const
{
    if (!canModify_)
        RaiseReadOnly();
    if (!active_)
        RaiseClosed();
}

// Gives a value the type of its field, with null for an empty one. Types without a case of their
// own, such as DateTime, pass through unchanged.
QVariant TDataSet::Coerce(const TFieldDef& field, const QVariant& value) const
{
    if (TDBRecord::IsEmpty(value))
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    // A typed text must read in full as a value of the field's type.
    auto parsed = [&text](bool ok, const QVariant& v, const QString& what) -> QVariant {
        if (!ok)
            throw Exception(QStringLiteral("'") + text + QStringLiteral("' не является ") + what + Z_INFO("DataSet"));
        return v;
    };
    switch (field.Type) {
    case TFieldType::Integer: {
        if (!isText)
            return value.toLongLong();
        if (text.isEmpty())
            return {};
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        return parsed(ok, n, QStringLiteral("целым числом"));
    }
    case TFieldType::Float: {
        if (!isText)
            return value.toDouble();
        if (text.isEmpty())
            return {};
        bool ok = false;
        // A decimal comma is accepted: "12,5" is read as 12.5, while "1,234.5" becomes "1.234.5"
        // and raises.
        const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return parsed(ok, d, QStringLiteral("числом"));
    }
    case TFieldType::Date: {
        if (value.typeId() == QMetaType::QDate)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (text.isEmpty())
            return {};
        const QDate d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
        return parsed(d.isValid(), d, QStringLiteral("датой"));
    }
    case TFieldType::Text: {
        // An emptied cell is no value, as the database sees it.
        const QString s = value.toString();
        if (s.isEmpty())
            return {};
        // Returns the untrimmed text, so spaces around it are kept, unlike in the other types.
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

// With visible_ {0,2,4} and position 1 current, Insert puts the row at index 2 and visible_
// becomes {0,2,3,5}. Append puts it behind all rows, hidden ones included. The record filter is
// not asked, so the new row shows at once.
void TDataSet::AddRow(bool append)
{
    RequireModifiable();
    const int pos = append || visible_.empty() ? RecordCount() : current_;
    const int rowIndex = pos < RecordCount() ? visible_[static_cast<size_t>(pos)] : static_cast<int>(rows_.size());
    TRowData row;
    row.values.resize(fields_.size());
    row.status = TUpdateStatus::Inserted;
    row.seq = ++seq_;
    emit RowAboutToBeInserted(pos);
    rows_.insert(rows_.begin() + rowIndex, std::move(row));
    // Shift the old indexes before adding the new one, or it would be shifted too.
    for (int& v : visible_) {
        if (v >= rowIndex)
            ++v;
    }
    visible_.insert(visible_.begin() + pos, rowIndex);
    textCache_.clear();
    emit RowInserted(pos);
    // Forced because Insert keeps the position number while another row now stands there.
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
    RequireModifiable();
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
    // A row that was never stored vanishes without trace; others are kept for the apply. One
    // already modified keeps its earlier seq, so the order of first changes holds.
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
    RequireModifiable();
    if (row < 0 || row >= RecordCount())
        RaiseNoRow(row);
    int f = RequireField(field);
    QVariant v;
    const TFieldDef def = fields_[static_cast<size_t>(f)];
    if (def.IsLookup()) {
        // Choosing a shown name sets the key it stands for.
        f = FieldIndex(def.KeyField);
        if (f < 0 || !def.LookupDataSet)
            return;
        if (!TDBRecord::IsEmpty(value)) {
            // The look-up run backwards: the shown text is searched and its key returned. Where
            // two rows show the same text, the first one's key is taken. An empty value skips this
            // and clears the key.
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
    // An inserted row must stay Inserted, whatever is set in it later. The old value is not
    // compared, so setting an equal one also marks the row Modified.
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
    // Looks through rows_, not visible_, so changes in rows hidden by the filter count.
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const TRowData& r) { return r.status != TUpdateStatus::Unmodified; });
}

void TDataSet::ApplyUpdates()
{
    RaiseReadOnly();
}

void TDataSet::CancelUpdates()
{
    RaiseReadOnly();
}

void TDataSet::AcceptRow(TRowData& row)
{
    row.original = row.values;
    row.status = TUpdateStatus::Unmodified;
    // The next change then draws a fresh number.
    row.seq = 0;
}

void TDataSet::SortRows(const std::function<bool(const TRowData&, const TRowData&)>& less)
{
    // Sorting moves rows under the indexes in visible_, so these must be built anew; rows that
    // compare equal keep their order.
    Rebuild([this, &less]() { std::stable_sort(rows_.begin(), rows_.end(), less); });
}

} // namespace zalogar
