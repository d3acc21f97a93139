#pragma once
// Cell editors for the columns that are not typed as plain text: a look-up column (an agent's
// group) is chosen from the values of its list, with nothing to type; a password column is
// typed masked, as in the login dialog (the grid shows it masked too, see TColumn::Password).

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace zalogar {
class TDataSetModel;
}

namespace zalogar::ui {

class TLookupDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class TPasswordDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Gives each column of the view the editor its field needs; the other columns keep the view's
// own delegate.
void SetColumnEditors(QAbstractItemView* view, const TDataSetModel* model);

} // namespace zalogar::ui
