#pragma once
// A record whose columns are also reached by their index in a fixed table of names, the way
// the dialogs fill a record from their fields.

#include "data/DBRecord.h"

#include <QStringList>

namespace zalogar {

class TIndexedRecord : public TDBRecord
{
public:
    using TDBRecord::SetValue;
    using TDBRecord::Value;
    // An index outside the table of names raises the assertion error naming the record class.
    QVariant& Value(int index);
    void SetValue(int index, const QVariant& value);
    QString ColumnName(int index) const;
    int ColumnCount() const { return static_cast<int>(columns_->size()); }
    // Index of a column in the table of names, -1 when it has none.
    int IndexOf(const QString& column) const { return static_cast<int>(columns_->indexOf(column)); }

protected:
    // A record of `table` keyed by `keyColumn` = 0. `columns` and `className` must outlive the
    // record (static tables).
    TIndexedRecord(const QString& table, const QString& keyColumn, const QStringList& columns, const char* className);

private:
    const QStringList* columns_;
    const char* className_;
};

} // namespace zalogar
