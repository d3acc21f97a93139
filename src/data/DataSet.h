#pragma once
// Datasets of our own on Qt SQL: the rows a list shows, fetched in full when it opens.
//
// Opening runs the statement, copies every row into memory and releases the statement at
// once, so an open list holds no transaction (and no snapshot of old record versions) on the
// server. Closing only forgets the rows.
//
// A long list may instead be read a packet of rows at a time (SetPacketRecords): opening reads
// the first packet and keeps the statement's cursor open in the connection's read-only
// read-committed transaction (ReadSession.h), which holds back no garbage collection; a view
// asks for more as it scrolls (FetchMore). Whatever needs the whole list (RecordCount, Last,
// a Locate or a row number past the rows read, LookupValue) reads the rest first, so every
// reader sees the same rows as with a full read. Every dataset closes itself when the connection's
// shared reading transaction ends (TReadTransaction::Ended), as the lists of the program
// expect after a reference book commits.
//
// On top of the rows a dataset offers what the lists build on: fields by name, a current row,
// an after-open handler, a record filter (rows it rejects are hidden), display texts that a
// list supplies for computed columns, named parameters and master–detail (a detail takes the
// values of its parameters from the master's current row and re-reads itself whenever that
// row changes). Editing in memory is declared here and built in DataSetEdit.cpp; only table
// datasets (TableDataSet.h) allow it. TDataSetModel (DataSetModel.h) shows a dataset in a
// Qt view.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zalogar {

class TDatabase;
class TDataSet;
class TReadCursor;

enum class TFieldType { Unknown, Integer, Float, Text, Date, DateTime, Lookup };

// A field of a dataset. Query datasets describe their fields from the result; a table may be
// given its fields (then it shows exactly those), among them look-up fields whose value is
// found in another dataset: the row's KeyField value is searched in LookupKeyField of
// LookupDataSet and LookupResultField of the row found is shown.
struct TFieldDef
{
    QString Name;
    TFieldType Type = TFieldType::Unknown;
    bool Visible = true;
    int Scale = 0; // decimals of a scaled number (a sum divided by 100.00 has 2)

    QString KeyField;
    TDataSet* LookupDataSet = nullptr;
    QString LookupKeyField;
    QString LookupResultField;

    bool IsLookup() const { return Type == TFieldType::Lookup; }
    bool IsNumeric() const { return Type == TFieldType::Integer || Type == TFieldType::Float; }

    static TFieldDef Data(const QString& name, TFieldType type, bool visible = true);
    static TFieldDef Lookup(const QString& name, const QString& keyField, TDataSet* lookupDataSet,
                            const QString& lookupKeyField, const QString& lookupResultField);
};

// One row of a dataset as the record filter and the display-text callbacks see it.
class TRow
{
public:
    TRow(const TDataSet* dataSet, int index) : dataSet_(dataSet), index_(index) {}
    // Raises when the dataset has no such field.
    QVariant Value(const QString& field) const;
    const TDataSet& DataSet() const { return *dataSet_; }

private:
    const TDataSet* dataSet_;
    int index_;
    friend class TDataSet;
};

using TRecordFilter = std::function<bool(const TRow&)>;
using TGetText = std::function<QString(const TRow&)>;
using TDataSetEvent = std::function<void(TDataSet&)>;

enum class TUpdateStatus { Unmodified, Modified, Inserted, Deleted };

struct TLocateOptions
{
    bool CaseInsensitive = false;
    bool PartialKey = false; // the field's text starts with the value's
};

class TDataSet : public QObject
{
    Q_OBJECT
public:
    explicit TDataSet(TDatabase* db, QObject* parent = nullptr);
    ~TDataSet() override;

    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDatabase* Database() const { return db_; }
    // The declared length of the text column a field is stored in; 0 when the dataset stores
    // no such column (a query) or it is no text.
    virtual int MaxLength(const QString& field) const;

    // The statement; named parameters are written ":NAME". Changing it does not reopen.
    void SetSql(const QString& sql) { sql_ = sql; }
    const QString& Sql() const { return sql_; }
    void SetParam(const QString& name, const QVariant& value);
    QVariant Param(const QString& name) const;
    void ClearParams() { params_.clear(); }
    // The parameter names of a statement in order of appearance (each once).
    static QStringList ParamNames(const QString& sql);
    // The statement with every ":NAME" turned into "?"; names gets the upper-case names in
    // order of appearance, repeated where a name is.
    static QString PositionalSql(const QString& sql, QStringList* names);

    // Reads every row and releases the statement. Open on an open dataset reads again.
    // An error of the statement leaves the dataset closed and reaches the caller.
    void Open();
    // Forgets the rows (and pending edits).
    void Close();
    bool Active() const { return active_; }
    // Reads again and returns to the row number that was current.
    void Refresh();

    // Fields.
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const TFieldDef& Field(int i) const { return fields_.at(static_cast<size_t>(i)); }
    int FieldIndex(const QString& name) const; // -1 when absent; names compare without case
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    QStringList FieldNames() const;

    // Rows read a packet of `count` at a time (see the top of this file); 0, the default, reads
    // every row at open. Takes effect at the next Open. A dataset that can be modified, a
    // detail and an open inside a caller's transaction (which must see its own writes) read
    // every row at open all the same.
    void SetPacketRecords(int count) { packetRecords_ = count; }
    int PacketRecords() const { return packetRecords_; }
    // The rows read so far are all there are (always so for a full read).
    bool AllFetched() const { return fetchedAll_; }
    // The visible rows read so far.
    int FetchedCount() const { return static_cast<int>(visible_.size()); }
    // Reads the next packet; false when no row was left to read. A failure of the read closes
    // the cursor (the rows read stay) and reaches the caller.
    bool FetchMore();
    void FetchAll();

    // The visible rows (those the record filter accepts) and the current one.
    int RecordCount() const;
    bool IsEmpty() const;
    // 1-based number of the current row among the visible ones; 0 when there is none.
    int RecNo() const { return active_ && !visible_.empty() ? current_ + 1 : 0; }
    void SetRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    // Makes the first visible row whose field matches the value current; false when none does.
    bool Locate(const QString& field, const QVariant& value, TLocateOptions options = {});

    // Values of the current row, or of visible row `row` (0-based). Raise on an unknown field;
    // an empty dataset yields null values.
    QVariant Value(const QString& field) const;
    QVariant ValueAt(int row, const QString& field) const;
    // By field index (FieldIndex), for readers that walk many rows; an unknown field is null.
    QVariant ValueAt(int row, int field) const;
    // The text a grid shows: the list's display-text callback where one is set, else the
    // value formatted (dates as day.month.year, scaled numbers with their decimals).
    QString Text(const QString& field) const;
    QString TextAt(int row, const QString& field) const;
    QString TextAt(int row, int field) const;
    TRow RowAt(int row) const;
    // The value of resultField in the first row whose keyField equals key (null when none).
    QVariant LookupValue(const QString& keyField, const QVariant& key, const QString& resultField) const;

    // The after-open handler: one at a time, like a form's event property; an empty function
    // removes it. It runs after the rows are read, filtered and the first row made current.
    void SetAfterOpen(TDataSetEvent handler) { afterOpen_ = std::move(handler); }
    bool HasAfterOpen() const { return static_cast<bool>(afterOpen_); }

    // Record filter: while filtering is on, rows for which it returns false are hidden.
    void SetFilterRecord(TRecordFilter filter);
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }
    // Runs the filter over the rows again (after its criteria changed).
    void Refilter();

    // Display texts of a field supplied by the list (computed or placeholder columns).
    // Texts are computed once per open (or refilter) and kept.
    void SetGetText(const QString& field, TGetText getText);
    void ClearGetText(const QString& field);
    void ClearAllGetText();
    // The list computes the field's texts.
    bool HasGetText(const QString& field) const { return getText_.count(field.toUpper()) != 0; }

    // Master–detail: the parameters whose names are fields of the master take their values
    // from the master's current row at every open, and an open detail reads itself again
    // whenever the master's current row changes. nullptr detaches.
    void SetMaster(TDataSet* master);
    TDataSet* Master() const { return master_; }

    // Editing in memory (table datasets only; see CanModify). Changes stay pending until
    // ApplyUpdates or CancelUpdates.
    bool CanModify() const { return canModify_; }
    void Append();
    void Insert();
    void Delete();
    void SetValue(const QString& field, const QVariant& value);
    void SetValueAt(int row, const QString& field, const QVariant& value);
    TUpdateStatus UpdateStatus(int row) const;
    bool UpdatesPending() const;
    // Runs after a row is appended or inserted, with that row current.
    void SetOnNewRecord(TDataSetEvent handler) { onNewRecord_ = std::move(handler); }
    virtual void ApplyUpdates();
    virtual void CancelUpdates();

signals:
    void Opened();
    void Closed();
    void CurrentChanged();
    void AboutToReset();
    void Reset();
    void RowAboutToBeInserted(int row);
    void RowInserted(int row);
    void RowAboutToBeRemoved(int row);
    void RowRemoved(int row);
    void RowChanged(int row);
    // Visible rows first..last (0-based) are about to be added at the end by a fetch / were.
    void RowsAboutToBeFetched(int first, int last);
    void RowsFetched();

protected:
    struct TRowData
    {
        std::vector<QVariant> values;   // one per field (look-up fields stay null)
        std::vector<QVariant> original; // as read; empty for inserted rows
        TUpdateStatus status = TUpdateStatus::Unmodified;
        long seq = 0; // order of the first pending change
    };

    // The statement that Open runs, with its parameter values.
    virtual QString SelectSql() const { return sql_; }
    // Turns the fields of the result into the fields the dataset shows; the table dataset
    // maps them onto its attached fields. Returns, per shown field, the result column (-1
    // for a look-up).
    virtual std::vector<int> MapFields(std::vector<TFieldDef>& resultFields);
    virtual void BeforeRead() {}

    void SetCanModify(bool on) { canModify_ = on; }
    std::vector<TRowData>& Rows() { return rows_; }
    std::vector<TRowData>& DeletedRows() { return deleted_; }
    // Drops pending state after a successful apply (values become the originals).
    void AcceptRow(TRowData& row);
    QVariant RawValue(int rowIndex, int field) const;
    QVariant Coerce(const TFieldDef& field, const QVariant& value) const;
    void SortRows(const std::function<bool(const TRowData&, const TRowData&)>& less);
    int CurrentIndex() const { return visible_.empty() ? -1 : visible_[static_cast<size_t>(current_)]; }
    // Reads again and returns to row recNo (1-based; 0 stays on the first).
    void ReopenAt(int recNo);
    [[noreturn]] static void RaiseClosed();

private:
    friend class TRow;
    void Fetch();
    // The statement's values for its positional parameters.
    QVariantList Binds(const QStringList& names) const;
    // Adds a row of the result (its columns as read) to the rows.
    void TakeRow(std::vector<QVariant>&& source);
    // Reads up to count rows of the open cursor (count < 0: the rest), shows those the filter
    // accepts after the others (telling the views when notify) and returns how many were read.
    int ReadPacket(int count, bool notify);
    // Reads until `count` rows are visible or none is left; true when there are that many.
    // Const for the readers that only look: the rows read were there all along.
    bool EnsureVisible(int count) const;
    void EndCursor();
    void BuildVisible();
    // force: tell the details and views even when the position did not change.
    void SetCurrent(int pos, bool force);
    void MasterMoved();
    void OnTransactionEnded();
    void AddRow(bool append);
    int VisibleIndexOf(int rowIndex) const;
    QString FormatValue(const TFieldDef& field, const QVariant& value) const;
    // The field's index; raises when the dataset has no such field.
    int RequireField(const QString& field) const;
    // Raises unless the dataset can be modified and is open.
    void RequireModifiable() const;
    [[noreturn]] static void RaiseReadOnly();
    [[noreturn]] static void RaiseNoRow(int row);
    void ClearRows();
    // Runs change (if any) on the rows and shows them again from the first, with the views
    // told before and after.
    void Rebuild(const std::function<void()>& change);

    TDatabase* db_;
    QString sql_;
    QVariantMap params_; // by upper-case name
    bool active_ = false;
    bool canModify_ = false;
    std::vector<TFieldDef> fields_;
    std::vector<TRowData> rows_;
    std::vector<TRowData> deleted_;
    std::vector<int> visible_;
    int current_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    long seq_ = 0;

    TDataSetEvent afterOpen_;
    TDataSetEvent onNewRecord_;
    TRecordFilter filter_;
    bool filtered_ = false;
    std::map<QString, TGetText> getText_; // by upper-case field name
    mutable std::map<std::pair<int, int>, QString> textCache_;

    TDataSet* master_ = nullptr;
    std::vector<TDataSet*> details_;

    int packetRecords_ = 0;
    std::unique_ptr<TReadCursor> cursor_; // kept between opens: its statement stays prepared
    bool fetchedAll_ = true;              // false: rows are left to read from cursor_
    bool resetting_ = false;              // inside AboutToReset..Reset: views hear of no single rows
    std::vector<int> fieldMap_;           // per field, its column in the result (-1: look-up)
};

} // namespace zalogar
