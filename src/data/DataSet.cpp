/*
 * Keeps the rows read by Fetch in memory and shows them through visible_, a list of indexes into
 * rows_ that pass the filter. Callers work with positions in visible_, while RawValue, TRow and
 * the text cache use indexes into rows_, so the two must not be mixed. Rows may arrive in packets,
 * so the methods that read at a position call EnsureVisible before they touch visible_. Changes of
 * the current row go through SetCurrent, which also makes the open detail sets read again.
 */
#include "data/DataSet.h"

#include "data/DBRecord.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/ReadSession.h"
#include "data/Values.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace zalogar {

// --- TFieldDef, TRow ------------------------------------------------------------------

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
    return dataSet_->RawValue(index_, dataSet_->RequireField(field));
}

// --- TDataSet -----------------------------------------------------------------------------

TDataSet::TDataSet(TDatabase* db, QObject* parent) : QObject(parent), db_(db)
{
    if (db_)
        connect(db_->DefaultTransaction(), &TReadTransaction::Ended, this, &TDataSet::OnTransactionEnded);
}

TDataSet::~TDataSet()
{
    // Unlinks both ways: the master forgets this set, and the details lose their pointer to it, so
    // that neither side is left holding a dangling pointer.
    SetMaster(nullptr);
    for (TDataSet* d : details_)
        d->master_ = nullptr;
    details_.clear();
}

void TDataSet::SetParam(const QString& name, const QVariant& value)
{
    // Names are kept in upper case without the colon, so ":id", "id" and "ID" are one parameter.
    // Param applies the same rule.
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

int TDataSet::RequireField(const QString& field) const
{
    const int f = FieldIndex(field);
    if (f < 0)
        throw Exception(QStringLiteral("Поле ") + field + QStringLiteral(" не найдено в наборе данных") +
                        Z_INFO("DataSet"));
    return f;
}

void TDataSet::RaiseClosed()
{
    throw Exception(QStringLiteral("Операция невозможна: набор данных закрыт") + Z_INFO("DataSet"));
}

void TDataSet::RaiseNoRow(int row)
{
    // Rows are numbered from 0 in the code and from 1 in the message.
    throw Exception(QStringLiteral("Нет строки с номером ") + QString::number(row + 1) + Z_INFO("DataSet"));
}

int TDataSet::MaxLength(const QString&) const
{
    return 0;
}

// AboutToReset and Reset are paired on both the normal and the failing path, so a listener is not
// left inside a reset. A failed read leaves the set closed and empty and passes the exception on.
void TDataSet::Open()
{
    if (!db_)
        throw EAssertionFailed(QStringLiteral("Набор данных не связан с базой данных") + Z_INFO("DataSet"));
    emit AboutToReset();
    resetting_ = true;
    active_ = false;
    textCache_.clear();
    try {
        BeforeRead();
        Fetch();
        active_ = true;
        BuildVisible();
        // A list read a packet at a time starts with a row whenever it has one.
        EnsureVisible(1);
    } catch (...) {
        EndCursor();
        ClearRows();
        resetting_ = false;
        emit Reset();
        throw;
    }
    resetting_ = false;
    emit Reset();
    // Forced, because the position may be 0 as before while the row under it is new, and the
    // details have to follow it. An exception from a detail comes out here: this set stays open,
    // but Opened and afterOpen_ are skipped.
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
    EndCursor();
    ClearRows();
    emit Reset();
    emit Closed();
    emit CurrentChanged();
}

// Clears state without any signal; callers send the reset pair around it. Parameters, filter and
// text functions survive for the next Open.
void TDataSet::ClearRows()
{
    active_ = false;
    rows_.clear();
    deleted_.clear();
    visible_.clear();
    textCache_.clear();
    current_ = 0;
    eof_ = bof_ = true;
}

void TDataSet::Refresh()
{
    // RecNo is read before Open runs, because Open puts the position back on the first row.
    ReopenAt(RecNo());
}

void TDataSet::ReopenAt(int recNo)
{
    Open();
    // The number counts from 1 and SetCurrent limits it to the rows there are: record 10 of a list
    // that now has 7 becomes record 7. Open has already moved the details to the first row, so a
    // further move makes them read a second time.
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
    // Case is ignored, and of two fields with the same name the first wins.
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

// With rows 0 to 3 and a filter that accepts 1 and 3, visible_ becomes {1, 3} and position 1 means
// row 3. The filter works only when it is both set and switched on.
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

int TDataSet::RecordCount() const
{
    // Counting forces the rest of the rows to be read; IsEmpty asks for just one and is the
    // cheaper test.
    EnsureVisible(std::numeric_limits<int>::max());
    return FetchedCount();
}

bool TDataSet::IsEmpty() const
{
    return !EnsureVisible(1);
}

void TDataSet::SetCurrent(int pos, bool force)
{
    // Limits the position to rows already fetched, so callers that want a later one have to call
    // EnsureVisible first.
    const int count = FetchedCount();
    if (count == 0)
        pos = 0;
    else
        pos = std::clamp(pos, 0, count - 1);
    const bool moved = pos != current_;
    current_ = pos;
    bof_ = count == 0 || pos == 0;
    // Cleared whenever there are rows, which is why Last sets eof_ after this call and not before
    // it.
    eof_ = count == 0;
    if (!moved && !force)
        return;
    // Sent before the details are read again, so a listener that looks at a detail here still sees
    // the rows of the previous master row.
    emit CurrentChanged();
    // A copy: a detail may detach itself while it re-reads. A detail that fails is left closed
    // and the others still follow, so that none keeps the rows of the previous master row.
    const std::vector<TDataSet*> details = details_;
    std::exception_ptr failure;
    for (TDataSet* d : details) {
        try {
            d->MasterMoved();
        } catch (...) {
            // The first failure is kept and thrown once the loop is done; later ones are dropped.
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
    EnsureVisible(recNo);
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
    // RecordCount reads to the end first. For an empty set the position -1 becomes 0 in
    // SetCurrent.
    SetCurrent(RecordCount() - 1, false);
    eof_ = true;
}

void TDataSet::Next()
{
    if (!active_)
        return;
    // Moving to position current_ + 1 needs current_ + 2 rows: from position 4, the fifth row, six
    // must be there. On the last row the position stays and only eof_ changes, which ends a loop
    // over the rows.
    if (EnsureVisible(current_ + 2))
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

// Searches the visible rows from the first one, not from the current one, fetching as it goes, and
// leaves the current row alone when nothing matches. The partial and case-insensitive searches
// compare text forms and skip empty values; the exact one leaves the comparison to SameValue.
bool TDataSet::Locate(const QString& field, const QVariant& value, TLocateOptions options)
{
    const int f = RequireField(field);
    const Qt::CaseSensitivity cs = options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString wanted = TDBRecord::TextOf(value);
    for (int pos = 0; EnsureVisible(pos + 1); ++pos) {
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

// Takes an index into rows_, not a position. A lookup field has no value of its own: its key is
// read from the same row and searched in the other set. The key may itself be a lookup, resolved
// by the recursion, so lookup definitions must not form a circle.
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
    // An unknown name raises even when the set is closed, whereas Text and the ValueAt that takes
    // a field number return an empty result for an unknown field.
    const int f = RequireField(field);
    const int index = CurrentIndex();
    if (!active_ || index < 0)
        return {};
    return RawValue(index, f);
}

QVariant TDataSet::ValueAt(int row, const QString& field) const
{
    const int f = RequireField(field);
    if (row < 0 || !EnsureVisible(row + 1))
        return {};
    return RawValue(visible_[static_cast<size_t>(row)], f);
}

QVariant TDataSet::ValueAt(int row, int field) const
{
    if (field < 0 || field >= FieldCount() || row < 0 || !EnsureVisible(row + 1))
        return {};
    return RawValue(visible_[static_cast<size_t>(row)], field);
}

TRow TDataSet::RowAt(int row) const
{
    if (row < 0 || !EnsureVisible(row + 1))
        RaiseNoRow(row);
    return TRow(this, visible_[static_cast<size_t>(row)]);
}

QString TDataSet::FormatValue(const TFieldDef& field, const QVariant& value) const
{
    if (TDBRecord::IsEmpty(value))
        return {};
    // With a scale of 2, the value 3.5 is shown as "3.50"; without a scale TextOf gives "3.5".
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
    if (f < 0 || f >= FieldCount() || row < 0 || !EnsureVisible(row + 1))
        return {};
    const int index = visible_[static_cast<size_t>(row)];
    auto it = getText_.find(fields_[static_cast<size_t>(f)].Name.toUpper());
    if (it == getText_.end())
        return FormatValue(fields_[static_cast<size_t>(f)], RawValue(index, f));
    // Results of a text function are cached by row index and field. A function that depends on
    // anything outside the row keeps showing its old text until the cache is cleared, for example
    // by a reopen or a change of filter.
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
    // Reads the whole list and scans it from the start at each call, so a lookup field costs a
    // scan per value. Rows hidden by this set's filter are not found, and the first of several
    // equal keys wins.
    EnsureVisible(std::numeric_limits<int>::max());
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
    Rebuild({});
}

// Runs change and the rebuilding of visible_ within one reset, so listeners do not see rows and
// positions that disagree. Unlike in Open, an exception does not clear the rows. Afterwards the
// first row is current and the details follow it.
void TDataSet::Rebuild(const std::function<void()>& change)
{
    emit AboutToReset();
    resetting_ = true;
    try {
        if (change)
            change();
        BuildVisible();
        EnsureVisible(1);
    } catch (...) {
        resetting_ = false;
        emit Reset();
        throw;
    }
    resetting_ = false;
    emit Reset();
    SetCurrent(0, true);
}

void TDataSet::SetGetText(const QString& field, TGetText getText)
{
    getText_[field.toUpper()] = std::move(getText);
    textCache_.clear();
    // The values are unchanged but their texts are not; the empty reset tells listeners to ask
    // again, and the current row stays where it is.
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

// Only links the sets and reads nothing: an open detail follows at the master's next SetCurrent.
// Null detaches it.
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
    // A closed detail stays closed. An open one is read again and returns to its record number as
    // far as the new rows allow; its own Open then passes the move on to its details.
    if (active_)
        Refresh();
}

} // namespace zalogar
