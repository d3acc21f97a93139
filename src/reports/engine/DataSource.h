#pragma once
// What a report reads its records from. The engine needs only a cursor (open, first,
// next, end) and field values by name; the report window supplies the sources.

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace zalogar::report {

class TDataSource
{
public:
    virtual ~TDataSource() = default;
    virtual bool IsActive() const = 0;
    virtual void Open() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // The value at the current record; an invalid QVariant when the name is not answered.
    virtual QVariant FieldValue(const QString& name) const = 0;
    virtual QStringList FieldNames() const { return {}; }
    virtual int RecordCount() const { return -1; }
    // A linked source runs again for each record of its master.
    virtual TDataSource* Master() const { return nullptr; }
    virtual void MasterMoved() {}
};

// A parameterised, read-only SELECT, optionally linked to a master source whose current
// record supplies the parameters of the same names. Subclasses run the statement
// (a QSqlQuery over the program's connection); parameter values are always bound.
class TQueryDataSource : public TDataSource
{
public:
    void SetMaster(TDataSource* master) { master_ = master; }
    TDataSource* Master() const override { return master_; }

    // Parameter names compare without case, as the database treats them.
    void SetParam(const QString& name, const QVariant& value) { params_[name.toUpper()] = value; }
    QVariant Param(const QString& name) const { return params_.value(name.toUpper()); }
    const QHash<QString, QVariant>& Params() const { return params_; }

    // Names of the statement's parameters (":NAME" in the text).
    virtual QStringList ParamNames() const = 0;
    virtual void Close() = 0;

    // Takes the parameters the master answers and runs the statement again.
    void MasterMoved() override;

private:
    TDataSource* master_ = nullptr;
    QHash<QString, QVariant> params_;
};

// Records produced by the window's own code through callbacks.
class TEventDataSet : public TDataSource
{
public:
    std::function<void()> OnOpen;
    std::function<bool()> OnActive;
    std::function<void()> OnFirst;
    std::function<void()> OnNext;
    std::function<void()> OnPrior;
    std::function<bool()> OnEof;
    std::function<int()> OnRecordCount;
    std::function<void(QStringList&)> OnGetFieldsList;
    std::function<QVariant(const QString&)> OnGetFieldValue;

    bool IsActive() const override { return OnActive ? OnActive() : false; }
    void Open() override
    {
        if (OnOpen)
            OnOpen();
    }
    void First() override
    {
        if (OnFirst)
            OnFirst();
    }
    void Next() override
    {
        if (OnNext)
            OnNext();
    }
    void Prior()
    {
        if (OnPrior)
            OnPrior();
    }
    bool Eof() const override { return OnEof ? OnEof() : true; }
    QVariant FieldValue(const QString& name) const override
    {
        return OnGetFieldValue ? OnGetFieldValue(name) : QVariant();
    }
    QStringList FieldNames() const override
    {
        QStringList l;
        if (OnGetFieldsList)
            OnGetFieldsList(l);
        return l;
    }
    int RecordCount() const override { return OnRecordCount ? OnRecordCount() : -1; }
};

// Rows held in memory (fixtures, rows computed beforehand).
class TListDataSource : public TDataSource
{
public:
    TListDataSource() = default;
    TListDataSource(QStringList fields, std::vector<QVariantList> rows)
        : fields_(std::move(fields)), rows_(std::move(rows))
    {
    }

    void SetRows(QStringList fields, std::vector<QVariantList> rows);
    bool IsActive() const override { return active_; }
    void Open() override
    {
        active_ = true;
        pos_ = 0;
    }
    void First() override { pos_ = 0; }
    void Next() override
    {
        if (pos_ < int(rows_.size()))
            ++pos_;
    }
    bool Eof() const override { return pos_ >= int(rows_.size()); }
    QVariant FieldValue(const QString& name) const override;
    QStringList FieldNames() const override { return fields_; }
    int RecordCount() const override { return int(rows_.size()); }

    // How often each field was read, for tests of the engine's reading.
    int Reads(const QString& name) const { return reads_.value(name); }

private:
    QStringList fields_;
    std::vector<QVariantList> rows_;
    bool active_ = false;
    int pos_ = 0;
    mutable QHash<QString, int> reads_;
};

// Variables answered by the window; an invalid QVariant means "not answered".
using TVariableCallback = std::function<QVariant(const QString& name)>;

} // namespace zalogar::report
