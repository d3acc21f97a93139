#include "ui/dialogs/EditContext.h"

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

} // namespace zalogar::ui
