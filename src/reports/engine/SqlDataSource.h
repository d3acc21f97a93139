#pragma once
// A report query on the program's connection: a read-only SELECT with named parameters
// (":CONTRACT_ID"), every value bound, never pasted into the text. Opening reads every row and
// releases the statement, so the report (and a grid showing the same rows) walks them in memory.

#include "reports/engine/DataSource.h"

#include <vector>

namespace zalogar {
class TDatabase;
}

namespace zalogar::report {

class TSqlDataSource : public TQueryDataSource
{
public:
    TSqlDataSource(TDatabase* db, QString sql);

    TDatabase* Database() const { return db_; }
    void SetSql(const QString& sql);
    const QString& Sql() const { return sql_; }

    QStringList ParamNames() const override { return paramNames_; }
    bool IsActive() const override { return active_; }
    // Runs the statement with the parameters set so far (an unset one is bound as NULL).
    // A database error leaves the source closed and reaches the caller.
    void Open() override;
    void Close() override;
    void First() override { pos_ = 0; }
    void Next() override
    {
        if (pos_ < RowCount())
            ++pos_;
    }
    void Prior()
    {
        if (pos_ > 0)
            --pos_;
    }
    bool Eof() const override { return pos_ >= RowCount(); }
    // Column names compare without case, as the database treats unquoted names.
    QVariant FieldValue(const QString& name) const override;
    QStringList FieldNames() const override { return fields_; }
    int RecordCount() const override { return active_ ? RowCount() : -1; }

    int RowCount() const { return int(rows_.size()); }
    int FieldIndex(const QString& name) const;
    // NULL (an invalid QVariant) for a row or column out of range.
    QVariant ValueAt(int row, const QString& name) const;
    QVariant ValueAt(int row, int column) const;
    int Position() const { return pos_; }

private:
    TDatabase* db_;
    QString sql_;
    QStringList paramNames_;
    QStringList fields_;
    std::vector<QVariantList> rows_;
    bool active_ = false;
    int pos_ = 0;
};

} // namespace zalogar::report
