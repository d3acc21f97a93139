/*
 * Adapts a dataset and a column set to Qt's table model, so that views can show, page through and
 * edit its rows. Cell requests go from a model index to a column, and by that column's field name
 * to the dataset; the model keeps no cell values of its own. Changes travel the other way: the
 * constructor turns the dataset's paired signals into the begin and end calls Qt requires around a
 * change of rows. The dataset is not owned, so methods that touch it first check for a null
 * pointer.
 */
#include "data/DataSetModel.h"

#include <algorithm>
#include <exception>

namespace zalogar {

// --- TColumns -----------------------------------------------------------------------------

TColumn& TColumns::Add(const QString& fieldName, int width, const QString& title)
{
    // Password keeps its default of false; a caller masks the column through the returned
    // reference.
    columns_.push_back(TColumn{fieldName, width, title});
    return columns_.back();
}

int TColumns::IndexOf(const QString& fieldName) const
{
    // Case is ignored, and when two columns show the same field the first in grid order is found.
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// --- TDataSetModel ------------------------------------------------------------------------

TDataSetModel::TDataSetModel(TDataSet* dataSet, const TColumns& columns, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), columns_(columns)
{
    // Without a dataset nothing is connected; the model still has its columns but reports no rows.
    if (!dataSet_)
        return;
    // Each begin call must be matched by its end call, so the dataset has to emit both signals of
    // a pair around the change.
    connect(dataSet_, &TDataSet::AboutToReset, this, [this]() { beginResetModel(); });
    connect(dataSet_, &TDataSet::Reset, this, [this]() { endResetModel(); });
    connect(dataSet_, &TDataSet::RowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataSet_, &TDataSet::RowInserted, this, [this](int) { endInsertRows(); });
    connect(dataSet_, &TDataSet::RowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataSet_, &TDataSet::RowRemoved, this, [this](int) { endRemoveRows(); });
    // Both ends of the range are included: first 100 and last 149 announce 50 new rows.
    connect(dataSet_, &TDataSet::RowsAboutToBeFetched, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(dataSet_, &TDataSet::RowsFetched, this, [this]() { endInsertRows(); });
    connect(dataSet_, &TDataSet::RowChanged, this, [this](int row) {
        // Computed texts may depend on any field of the row, so the whole row is repainted.
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    });
    // The pointer is cleared before endResetModel, because views read the model again at that
    // point and rowCount must then answer 0.
    connect(dataSet_, &QObject::destroyed, this, [this]() {
        beginResetModel();
        dataSet_ = nullptr;
        endResetModel();
    });
}

void TDataSetModel::SetColumns(const TColumns& columns)
{
    // A full reset, as the number, order and fields of the columns may all change at once. The set
    // is copied, so later changes to the caller's set do not show here.
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    if (parent.isValid() || !dataSet_ || !dataSet_->Active())
        return 0;
    return dataSet_->FetchedCount();
}

bool TDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && dataSet_ && dataSet_->Active() && !dataSet_->AllFetched();
}

void TDataSetModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Views ask for more rows from their event handlers, where an exception has nowhere to go.
    try {
        // Nothing is announced here: the rows reach the views through the RowsAboutToBeFetched and
        // RowsFetched connections.
        dataSet_->FetchMore();
    } catch (...) {
        // The exception pointer keeps the original exception, so a receiver can rethrow it and
        // handle it by type.
        emit FetchFailed(std::current_exception());
    }
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_.Count();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    // A closed dataset is covered too, since rowCount is then 0 and no row number is below it.
    if (!index.isValid() || !dataSet_ || index.row() >= rowCount() || index.column() >= columns_.Count())
        return {};
    const TColumn& column = columns_.At(index.column());
    // A negative index means that the dataset has no such field. Display text is still requested
    // by name in that case, while the edit and value roles answer with nothing.
    const int f = dataSet_->FieldIndex(column.FieldName);
    // Views call this from paint events, where an exception has nowhere to go.
    try {
        switch (role) {
        case Qt::DisplayRole:
            // Only the length of the text is given out: a text of five characters becomes five
            // mask characters.
            if (column.Password)
                return QString(dataSet_->TextAt(index.row(), column.FieldName).size(), kPasswordCharacter);
            return dataSet_->TextAt(index.row(), column.FieldName);
        case Qt::EditRole:
        case ValueRole:
            if (f < 0)
                return {};
            // An editor of a lookup field starts from the text the user sees; ValueRole still
            // answers with the stored value.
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
            // A name set by SetIdField wins; otherwise the dataset's first field is used. With no
            // name and no fields the string stays empty and the role has no answer.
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
    // Row headers keep Qt's default numbering.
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
    // Editing needs the model's switch, a modifiable dataset and a real field behind the column,
    // so a column without a field stays read-only.
    if (index.isValid() && editable_ && dataSet_ && dataSet_->CanModify() &&
        dataSet_->HasField(columns_.At(index.column()).FieldName))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !editable_ || !dataSet_ || !dataSet_->CanModify())
        return false;
    // No dataChanged is emitted here; repainting relies on the dataset's RowChanged signal, which
    // covers the whole row.
    dataSet_->SetValueAt(index.row(), columns_.At(index.column()).FieldName, value);
    return true;
}

} // namespace zalogar
