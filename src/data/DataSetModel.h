#pragma once
// The column set of a list and the Qt item model that shows a dataset with it.

#include "data/DataSet.h"

#include <QAbstractTableModel>
#include <QString>

#include <deque>
#include <exception>

namespace zalogar {

// A grid column of a list: the dataset field it shows, its width in pixels and its title.
struct TColumn
{
    QString FieldName;
    int Width = 64;
    QString Title;
    // Shown masked, one mask character per character, like a password field; the value
    // itself is only given out for editing.
    bool Password = false;
};

// The column set of a list, in grid order. References to columns stay valid while columns
// are added.
class TColumns
{
public:
    TColumn& Add(const QString& fieldName, int width, const QString& title);
    void Clear() { columns_.clear(); }
    int Count() const { return static_cast<int>(columns_.size()); }
    const TColumn& At(int i) const { return columns_.at(static_cast<size_t>(i)); }
    TColumn& At(int i) { return columns_.at(static_cast<size_t>(i)); }
    // -1 when no column shows that field.
    int IndexOf(const QString& fieldName) const;
    auto begin() const { return columns_.begin(); }
    auto end() const { return columns_.end(); }

private:
    std::deque<TColumn> columns_;
};

// A dataset shown with a list's column set. Rows are the dataset's visible rows read so far
// (a list read a packet at a time grows as the view asks for more); the model is reset
// whenever the dataset opens, closes or is filtered.
class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        FieldNameRole = Qt::UserRole + 1, // the column's field name (also in the header)
        ValueRole,                        // the field's value
        RecNoRole,                        // the row's 1-based number in the dataset
        IdRole,                           // the value of the id field of the row
        WidthRole                         // header: the column's width in pixels
    };

    // What a password column shows for each character (the mask of a password field).
    static constexpr QChar kPasswordCharacter = QChar(0x25CF);

    TDataSetModel(TDataSet* dataSet, const TColumns& columns, QObject* parent = nullptr);

    TDataSet* DataSet() const { return dataSet_; }
    void SetColumns(const TColumns& columns);
    const TColumns& Columns() const { return columns_; }
    const TColumn& Column(int column) const { return columns_.At(column); }
    int ColumnWidth(int column) const { return columns_.At(column).Width; }
    // Cells may be edited (only for datasets that can be modified).
    void SetEditable(bool on) { editable_ = on; }
    bool Editable() const { return editable_; }
    // The field IdRole answers with (default: the first field of the dataset).
    void SetIdField(const QString& field) { idField_ = field; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A read of further rows failed (the rows read stay shown).
    void FetchFailed(std::exception_ptr error);

private:
    TDataSet* dataSet_;
    TColumns columns_;
    bool editable_ = false;
    QString idField_;
};

} // namespace zalogar
