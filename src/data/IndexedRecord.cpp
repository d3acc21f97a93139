/*
 * Turns a column number into a name from a fixed table and passes reads and writes on to the
 * record's access by name.
 */
#include "data/IndexedRecord.h"

#include "data/Errors.h"

namespace zalogar {

TIndexedRecord::TIndexedRecord(const QString& table, const QString& keyColumn, const QStringList& columns,
                               const char* className)
    : columns_(&columns), className_(className)
{
    SetTableName(table);
    TDBRecord::SetValue(keyColumn, 0, true);
}

QVariant& TIndexedRecord::Value(int index)
{
    return TDBRecord::Value(ColumnName(index));
}

void TIndexedRecord::SetValue(int index, const QVariant& value)
{
    TDBRecord::SetValue(ColumnName(index), value);
}

QString TIndexedRecord::ColumnName(int index) const
{
    // Checked before the list is read: with 3 names the indexes 0 to 2 pass, while -1 and 3 throw
    // instead of reading outside it.
    if (index < 0 || index >= columns_->size())
        throw EAssertionFailed(QStringLiteral("%1: нет поля с индексом %2").arg(QLatin1String(className_)).arg(index) +
                               Z_INFO("IndexedRecord"));
    return (*columns_)[index];
}

} // namespace zalogar
