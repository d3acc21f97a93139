#pragma once
// The lists of the program: a live dataset on the one connection together with the grid
// columns it is shown in. Grids take a wrapper's dataset and column set and route their
// title clicks to SetOrder; row changes go through the record objects, never a wrapper.
//
// TTableWrapper shows a whole table (the reference books); TQueryWrapper a select assembled
// from four text parts (the contract, operation, sale and debtor lists). Filter values never
// enter the statement text: AddFieldFilter binds each one as a parameter of its own (:F1,
// :F2, ...), named so that they cannot meet a list's own parameters such as :CONTRACT_ID.

#include "data/DataSetModel.h"
#include "data/TableDataSet.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace zalogar {

class TDatabase;
class TDBRecord;

class TDataSetWrapper
{
public:
    explicit TDataSetWrapper(TDatabase* db);
    virtual ~TDataSetWrapper();

    TDataSetWrapper(const TDataSetWrapper&) = delete;
    TDataSetWrapper& operator=(const TDataSetWrapper&) = delete;

    // Opens the dataset; true when it is active afterwards.
    virtual bool Open();
    // Closes the dataset; true when it is inactive afterwards.
    virtual bool Close();
    // Fills a record of the list's entity from the row with that id.
    virtual void GetById(int id, TDBRecord* record) = 0;
    // Stores a record as a new row.
    virtual void Add(TDBRecord* record) = 0;
    // Sorts by the column whose title was clicked. Does nothing here.
    virtual void SetOrder(const TColumn& column);

    TDataSet* DataSet() const { return dataSet_.get(); }
    TColumns& Columns() { return columns_; }
    const TColumns& Columns() const { return columns_; }
    TColumn& AddColumn(const QString& fieldName, int width, const QString& title);
    TDatabase* Database() const { return database_; }
    // Close, then Open.
    void Refresh();
    // A fresh query on the list's connection for single-value look-ups; owned by the caller.
    std::unique_ptr<TDataSet> NewQuery() const;

protected:
    // Subclass constructors create the dataset; the wrapper owns it and closes it first when
    // it is destroyed.
    void SetDataSet(std::unique_ptr<TDataSet> dataSet) { dataSet_ = std::move(dataSet); }
    void RequireDataSet() const;

private:
    TDatabase* database_;
    std::unique_ptr<TDataSet> dataSet_;
    TColumns columns_;
};

class TTableWrapper : public TDataSetWrapper
{
public:
    TTableWrapper(const QString& tableName, TDatabase* db);
    ~TTableWrapper() override;

    const QString& TableName() const { return tableName_; }
    TTableDataSet* Table() const { return static_cast<TTableDataSet*>(DataSet()); }
    // Attaches a field definition; once fields are attached the table shows exactly those.
    void AddField(const TFieldDef& field);

private:
    QString tableName_;
};

class TQueryWrapper : public TDataSetWrapper
{
public:
    explicit TQueryWrapper(TDatabase* db);
    ~TQueryWrapper() override;

    bool Open() override;
    void SetOrder(const TColumn& column) override;
    // The statement Open runs: the four parts joined.
    virtual QString Statement() const;
    // Appends one condition to FilterPart; it takes effect at the next Open.
    virtual void AddFilter(const QString& condition);

    void ClearFilter();
    // field [UPPER()] like :Fn escape ascii_char(92) (the value with its own %, _ and \ escaped by a
    // backslash, + "%"; no quote in the text) or
    // field [UPPER()] = :Fn, passed to AddFilter.
    void AddFieldFilter(const QString& field, const QVariant& value, bool like, bool ignoreCase);
    // The quick search of the book window: the rows whose field starts with the typed text,
    // ignoring case (AddFieldFilter's like). A list may word the condition so that the engine
    // finds its first rows sooner; the rows are the same.
    virtual void AddSearchFilter(const QString& field, const QString& typed);
    void ClearColumns() { Columns().Clear(); }
    // The values of the filter's parameters, by name without the colon.
    const QVariantMap& FilterParams() const { return filterParams_; }

    // The statement in four parts: the select list and from clause; the fixed conditions,
    // beginning with "where"; " order by " + a column; the user's conditions joined by " and ".
    QString SelectPart;
    QString WherePart;
    QString OrderPart;
    QString FilterPart;

protected:
    // AddFieldFilter's condition, its value bound to a parameter of its own; not yet added.
    QString FieldCondition(const QString& field, const QVariant& value, bool like, bool ignoreCase);

private:
    QVariantMap filterParams_;
    int filterCount_ = 0;
};

} // namespace zalogar
