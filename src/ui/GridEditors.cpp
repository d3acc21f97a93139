/*
 * Grid cells get a combo box or a masked line here in place of the plain editor. SetColumnEditors
 * hands the delegates to the columns; once an edit starts, the view calls createEditor, then
 * setEditorData, and setModelData on commit. createEditor of the look-up delegate decides by the
 * cell's field, while the two data methods decide by the editor's class, so a plain editor made as
 * a fallback also gets the base handling.
 */
#include "ui/GridEditors.h"

#include "data/DataSetModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace zalogar::ui {

namespace {

// The look-up field a cell of the model shows, or nullptr.
const TFieldDef* LookupField(const QModelIndex& index)
{
    // The index must come straight from a TDataSetModel: for a proxy or another model the cast
    // gives null and the cell gets the plain editor.
    const auto* model = qobject_cast<const TDataSetModel*>(index.model());
    if (!model || !model->DataSet())
        return nullptr;
    const TDataSet* ds = model->DataSet();
    const int f = ds->FieldIndex(model->Column(index.column()).FieldName);
    // A negative index is ruled out before Field(f) is called; a look-up field with no list
    // attached counts as plain.
    if (f < 0 || !ds->Field(f).IsLookup() || !ds->Field(f).LookupDataSet)
        return nullptr;
    return &ds->Field(f);
}

} // namespace

QWidget* TLookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const TFieldDef* field = LookupField(index);
    if (!field)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("LookupEditor"));
    combo->setEditable(false);
    const TDataSet* values = field->LookupDataSet;
    // A closed list leaves the combo empty, and setModelData then writes nothing.
    for (int row = 0; values->Active() && row < values->RecordCount(); ++row)
        combo->addItem(values->TextAt(row, field->LookupResultField));
    // A choice is a finished edit: nothing else is typed into this cell.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        auto* self = const_cast<TLookupDelegate*>(this);
        // Commit comes before close, because setModelData still has to read the combo. The cast is
        // there because createEditor is const and the signals are not.
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
    });
    return combo;
}

void TLookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // A value missing from the list gives -1, which shows no choice instead of a wrong one.
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
}

void TLookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Nothing chosen (an empty list): the cell keeps its value.
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentText(), Qt::EditRole);
}

QWidget* TPasswordDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setObjectName(QStringLiteral("PasswordEditor"));
        line->setEchoMode(QLineEdit::Password);
    }
    return editor;
}

void SetColumnEditors(QAbstractItemView* view, const TDataSetModel* model)
{
    // The view owns one delegate of each class, and a repeated call finds it again instead of
    // adding another.
    auto* lookup = view->findChild<TLookupDelegate*>(QString(), Qt::FindDirectChildrenOnly);
    if (!lookup)
        lookup = new TLookupDelegate(view);
    auto* password = view->findChild<TPasswordDelegate*>(QString(), Qt::FindDirectChildrenOnly);
    if (!password)
        password = new TPasswordDelegate(view);

    // Columns of an earlier column set must not keep its editors.
    const int columns = model ? model->columnCount() : 0;
    // With 10 columns before and 6 now, columns 0 to 9 are cleared; an unset property reads as 0.
    const int earlier = view->property("zalogarEditorColumns").toInt();
    for (int i = 0; i < std::max(columns, earlier); ++i)
        view->setItemDelegateForColumn(i, nullptr);
    view->setProperty("zalogarEditorColumns", columns);
    if (!model || !model->DataSet())
        return;
    const TDataSet* ds = model->DataSet();
    for (int i = 0; i < columns; ++i) {
        const TColumn& column = model->Column(i);
        const int f = ds->FieldIndex(column.FieldName);
        // Password is tested first, so it wins over a look-up and needs no matching field.
        if (column.Password)
            view->setItemDelegateForColumn(i, password);
        else if (f >= 0 && ds->Field(f).IsLookup())
            view->setItemDelegateForColumn(i, lookup);
    }
}

} // namespace zalogar::ui
