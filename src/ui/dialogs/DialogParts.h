#pragma once
// The controls every editing dialog builds the same way: the contract number with its
// browse button, the fields the user only reads, the note, the figure labels, the
// Добавить/Отмена pair, the dialog's outer frame and the choice of a contract. Each form
// still places and connects its own controls; these keep them alike from form to form.

#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

class QDialog;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace zalogar::ui {

// A read-only field filled by the browse button inside it.
QLineEdit* MakeChoiceEdit(QWidget* parent, const QString& toolTip, std::function<void()> onBrowse);

// The read-only "NumEdit": a contract is chosen with the browse button inside it, whose
// failure is shown like that of any command.
QLineEdit* MakeContractNumberEdit(QDialog* dialog, std::function<void()> onBrowse);

// A display field (see MakeDisplayField) with its object name.
QLineEdit* MakeDisplayEdit(QWidget* parent, const char* name);

// The "SubjPriceEdit" showing the estimated value: a display field that still takes the
// focus (it is last in the tab order) so that the figure can be copied.
QLineEdit* MakeSubjectPriceDisplay(QWidget* parent);

// The "NoteMemo": a few lines high; Tab leaves it instead of typing a tab.
QPlainTextEdit* MakeNoteMemo(QWidget* parent);

// A computed figure in bold. An alignment of 0 keeps the label's own.
QLabel* MakeFigureLabel(QWidget* parent, const char* name, int minimumWidth, Qt::Alignment alignment = {});

// The default "Добавить" button and the "Отмена" button, which rejects the dialog.
struct TDialogButtons
{
    QPushButton* Add;
    QPushButton* Cancel;
};
TDialogButtons MakeDialogButtons(QDialog* dialog, const char* addName = "AddBtn", const char* cancelName = "CancelBtn");

// The fields above, the buttons at the bottom right; the dialog keeps the size they need.
void LayOutDialog(QDialog* dialog, QLayout* fields, const TDialogButtons& buttons, int minimumWidth);

// A field's caption; its mnemonic focuses the field.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent);
// The caption in column 0, the field from column 1 over columnSpan columns; row moves on.
// The caption belongs to the field's parent.
void AddGridRow(QGridLayout* grid, int& row, const QString& caption, QWidget* field, int columnSpan = 1);

// Tab goes through the controls in the order given.
void SetTabChain(std::initializer_list<QWidget*> order);

struct TEditContext;

// The contract the user picks in the contract list (browsing only); nothing when the list
// was left without a choice.
std::optional<int> ChooseContract(QWidget* dialog, const TEditContext& context);

} // namespace zalogar::ui
