/*
 * Builds the controls, button pair and frame that the dialogs have in common, so that a form only
 * has to place and connect them. A form makes its fields first, puts them in a grid with
 * AddGridRow, and then hands grid and buttons to LayOutDialog; SetTabChain comes once the controls
 * exist. Widgets get a Qt parent as they are created and are freed with it. ChooseContract stands
 * apart: it runs the context's chooser on a list made for that one call.
 */
#include "ui/dialogs/DialogParts.h"

#include "ui/ErrorDisplay.h"
#include "data/DBRecord.h"
#include "domain/Contracts.h"
#include "ui/dialogs/DialogUtil.h"
#include "ui/dialogs/EditContext.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zalogar::ui {

QLineEdit* MakeChoiceEdit(QWidget* parent, const QString& toolTip, std::function<void()> onBrowse)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    QAction* button = edit->addAction(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                      QLineEdit::TrailingPosition);
    button->setToolTip(toolTip);
    // With the parent as context object, the connection ends when the parent is destroyed.
    QObject::connect(button, &QAction::triggered, parent, std::move(onBrowse));
    return edit;
}

QLineEdit* MakeContractNumberEdit(QDialog* dialog, std::function<void()> onBrowse)
{
    // Command wraps the callback before it is connected, because an exception must not leave a
    // slot and pass through Qt's event loop.
    QLineEdit* edit = MakeChoiceEdit(dialog, QStringLiteral("Выбрать договор"), Command(std::move(onBrowse)));
    edit->setObjectName(QStringLiteral("NumEdit"));
    return edit;
}

QLineEdit* MakeDisplayEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    MakeDisplayField(edit);
    return edit;
}

QLineEdit* MakeSubjectPriceDisplay(QWidget* parent)
{
    QLineEdit* edit = MakeDisplayEdit(parent, "SubjPriceEdit");
    // Must follow MakeDisplayEdit, which has just set Qt::NoFocus.
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

QPlainTextEdit* MakeNoteMemo(QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QStringLiteral("NoteMemo"));
    memo->setTabChangesFocus(true);
    memo->setFixedHeight(60);
    return memo;
}

QLabel* MakeFigureLabel(QWidget* parent, const char* name, int minimumWidth, Qt::Alignment alignment)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // A copy of the label's own font, so that family and size stay and only the weight changes.
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    if (alignment)
        l->setAlignment(alignment);
    l->setMinimumWidth(minimumWidth);
    return l;
}

TDialogButtons MakeDialogButtons(QDialog* dialog, const char* addName, const char* cancelName)
{
    TDialogButtons b;
    b.Add = new QPushButton(QStringLiteral("Добавить"), dialog);
    b.Add->setObjectName(QLatin1String(addName));
    b.Add->setDefault(true);
    b.Cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    b.Cancel->setObjectName(QLatin1String(cancelName));
    QObject::connect(b.Cancel, &QPushButton::clicked, dialog, &QDialog::reject); // Escape too
    return b;
}

void LayOutDialog(QDialog* dialog, QLayout* fields, const TDialogButtons& buttons, int minimumWidth)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(buttons.Add);
    row->addWidget(buttons.Cancel);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(row);
    // The dialog follows the layout's size hint: it grows when a hidden row is shown later, and
    // the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog->setMinimumWidth(minimumWidth);
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

void AddGridRow(QGridLayout* grid, int& row, const QString& caption, QWidget* field, int columnSpan)
{
    // The field needs its parent before this call, as the caption is created in the same one.
    grid->addWidget(BuddyLabel(caption, field, field->parentWidget()), row, 0);
    grid->addWidget(field, row, 1, 1, columnSpan);
    ++row;
}

void SetTabChain(std::initializer_list<QWidget*> order)
{
    QWidget* previous = nullptr;
    // Links neighbours pairwise: {a, b, c} gives a to b, then b to c. A list of one control or
    // none changes nothing.
    for (QWidget* w : order) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

std::optional<int> ChooseContract(QWidget* dialog, const TEditContext& context)
{
    std::unique_ptr<TContracts> list = context.NewContracts();
    // The id is taken out as a plain int, so nothing returned refers to the list once it is closed
    // and freed.
    const std::optional<int> id = ChooseContractIn(dialog, *list, context.Choose);
    list->Close();
    return id;
}

} // namespace zalogar::ui
