/*
 * Opens the book window modally on a list and, where a contract is wanted, reduces the row it
 * closes on to that row's id.
 */
#include "ui/dialogs/EditContext.h"

#include "data/DBRecord.h"
#include "domain/Contracts.h"
#include "ui/BookForm.h"

#include <QAction>
#include <QGroupBox>

namespace zalogar::ui {

QVariantMap ChooseInBook(QWidget* parent, TDataSetWrapper& list, bool browseOnly)
{
    TBookForm book(parent);
    book.SetMode(false);
    book.SetWrapper(&list);
    if (browseOnly) {
        book.ModeGroup->setEnabled(false);
        book.EditorAct->setEnabled(false);
        book.ViewAct->setEnabled(false);
    }
    book.exec(); // however it is closed, the row under the cursor is the choice
    return book.SelectedValues();
}

std::optional<int> ChooseContractIn(QWidget* parent, TContracts& list, const TChooser& choose)
{
    const QVariant id = choose(parent, list, true).value(QStringLiteral("CONTRACT_ID"));
    // value() gives an invalid QVariant for a key the map lacks; this test stops it before toInt
    // would turn it into id 0.
    if (TDBRecord::IsEmpty(id))
        return std::nullopt;
    return id.toInt();
}

} // namespace zalogar::ui
