#include "ui/dialogs/EditContext.h"

#include "data/DataSet.h"
#include "data/DataSetWrapper.h"
#include "ui/DBGrid.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace zalogar::ui {

// A browse-only grid over the list; the reference-book window takes this place once the main
// window offers it (it is handed in through TEditContext::Choose).
QVariantMap ChooseInBook(QWidget* parent, TDataSetWrapper& list, bool)
{
    TDataSet* set = list.DataSet();
    const bool openedHere = !set->Active();
    if (openedHere)
        list.Open();

    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Справочник"));
    dlg.setMinimumWidth(444);
    auto* grid = new TDBGrid(&dlg);
    grid->Bind(set, list.Columns());
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::AcceptRole);
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(grid, &TDBGrid::RowActivated, &dlg, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(grid);
    layout->addWidget(buttons);
    dlg.resize(std::min(130 + grid->ColumnsWidth(), 1000), 400);
    dlg.exec(); // however it is closed, the row under the cursor is the choice

    QVariantMap values;
    if (set->Active() && !set->IsEmpty()) {
        for (const QString& field : set->FieldNames())
            values.insert(field, set->Value(field));
    }
    if (openedHere)
        list.Close();
    return values;
}

} // namespace zalogar::ui
