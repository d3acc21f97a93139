/*
 * Shows a reference book in a grid, for editing or for picking a row, with a search by one column.
 * SetWrapper must supply the data before the form is of use; the wrapper stays the caller's and
 * must outlive the form. The radio buttons hold the mode, and ModeGroupClick brings the actions,
 * grid, buttons and hints in line with it. Button, Esc and window frame all close through
 * CloseBtnClick, which applies changes, and then done, where FormClose keeps the current row's
 * values and releases the data.
 */
#include "ui/BookForm.h"

#include "data/Books.h"
#include "data/DataSetWrapper.h"
#include "ui/DBGrid.h"
#include "ui/ErrorDisplay.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zalogar::ui {

TBookForm::TBookForm(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("BookForm"));
    setWindowTitle(QStringLiteral("Справочник"));
    setMinimumWidth(444);
    setSizeGripEnabled(true);

    DBGrid1 = new TDBGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The filter sees the grid's keys before the grid does, which lets it add and delete records.
    DBGrid1->installEventFilter(this);

    ModeGroup = new QGroupBox(QStringLiteral("Режим"));
    ModeGroup->setObjectName(QStringLiteral("ModeGroup"));
    ModeButtons = new QButtonGroup(this);
    auto* editor = new QRadioButton(QStringLiteral("Редактор [Ctrl+E]"));
    auto* view = new QRadioButton(QStringLiteral("Просмотр [Ctrl+V]"));
    // EditorMode and SetMode rely on these ids: 0 is the editor, 1 the view.
    ModeButtons->addButton(editor, 0);
    ModeButtons->addButton(view, 1);
    editor->setChecked(true);
    auto* mode = new QVBoxLayout(ModeGroup);
    mode->addWidget(editor);
    mode->addWidget(view);

    EditorAct = new QAction(QStringLiteral("Редактор"), this);
    EditorAct->setObjectName(QStringLiteral("EditorAct"));
    EditorAct->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    EditorAct->setCheckable(true);
    ViewAct = new QAction(QStringLiteral("Просмотр"), this);
    ViewAct->setObjectName(QStringLiteral("ViewAct"));
    ViewAct->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    ViewAct->setCheckable(true);
    auto* modes = new QActionGroup(this);
    modes->addAction(EditorAct);
    modes->addAction(ViewAct);
    EditorAct->setChecked(true);
    addAction(EditorAct);
    addAction(ViewAct);

    auto* search = new QGroupBox(QStringLiteral("Поиск"));
    FieldsCombo = new QComboBox;
    FieldsCombo->setObjectName(QStringLiteral("FieldsCombo"));
    FieldsCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FieldValueEdit = new QLineEdit;
    FieldValueEdit->setObjectName(QStringLiteral("FieldValueEdit"));
    auto* sg = new QGridLayout(search);
    sg->addWidget(new QLabel(QStringLiteral("Поле")), 0, 0);
    sg->addWidget(FieldsCombo, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("Значение")), 1, 0);
    sg->addWidget(FieldValueEdit, 1, 1);
    sg->setColumnStretch(1, 1);

    SaveBtn = new QPushButton(QStringLiteral("Применить"));
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CloseBtn = new QPushButton(QStringLiteral("Закрыть"));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Otherwise QDialog would press one of these buttons when Enter is typed in the search field.
    for (QPushButton* b : {SaveBtn, CancelBtn, CloseBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // What the keys do, for the mode shown: in the editor Esc inside a cell drops what was
    // typed there, and outside a cell closes the window, applying the changes.
    auto* hints = new QGridLayout;
    hints->setHorizontalSpacing(16);
    hints->setVerticalSpacing(0);
    // Both hint lists use the same grid cells. They do not overlap because ModeGroupClick shows
    // one list and hides the other.
    auto hint = [&](std::vector<QLabel*>& list, const char* text, int row, int column) {
        auto* l = new QLabel(QString::fromUtf8(text));
        l->setEnabled(false);
        hints->addWidget(l, row, column);
        list.push_back(l);
    };
    hint(editorHints_, "Ins, ↓ в конце: новая запись", 0, 0);
    hint(editorHints_, "Ctrl+Del: удалить запись", 1, 0);
    hint(editorHints_, "Enter, F2: изменить ячейку", 2, 0);
    hint(editorHints_, "Esc в ячейке: отменить ввод", 0, 1);
    hint(editorHints_, "Esc: применить и закрыть", 1, 1);
    hint(editorHints_, "F10: главное окно", 2, 1);
    hint(viewHints_, "Enter, двойной щелчок: выбрать", 0, 0);
    hint(viewHints_, "Esc: закрыть, выбрав строку", 1, 0);
    hint(viewHints_, "F10: главное окно", 0, 1);
    // The empty third column takes the spare width and keeps the hints together on the left.
    hints->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(CloseBtn);

    // Two rows under the grid, so that at the minimum width every caption shows whole.
    auto* top = new QHBoxLayout;
    top->addWidget(ModeGroup);
    top->addWidget(search, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(top);
    layout->addLayout(hints);
    layout->addLayout(buttons);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* n1 = PopupMenu1->addAction(QStringLiteral("Фиксировать"));
    QAction* n2 = PopupMenu1->addAction(QStringLiteral("Освободить"));
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(EditorAct);
    PopupMenu1->addAction(ViewAct);
    connect(n1, &QAction::triggered, this, [this] { DBGrid1->FixColumn(menuColumn_); });
    connect(n2, &QAction::triggered, this, [this] { DBGrid1->FreeColumn(menuColumn_); });
    connect(DBGrid1, &TDBGrid::TitleMenuRequested, this, [this](int visual, const QPoint& pos) {
        // The menu actions carry no column, so the one whose title was clicked is remembered for
        // them.
        menuColumn_ = visual;
        PopupMenu1->popup(pos);
    });

    connect(ModeButtons, &QButtonGroup::idClicked, this, Command([this] { ModeGroupClick(); }));
    connect(EditorAct, &QAction::triggered, this, Command([this] { SetMode(true); }));
    connect(ViewAct, &QAction::triggered, this, Command([this] { SetMode(false); }));
    connect(SaveBtn, &QPushButton::clicked, this, Command([this] { SaveBtnClick(); }));
    connect(CancelBtn, &QPushButton::clicked, this, Command([this] { CancelBtnClick(); }));
    connect(CloseBtn, &QPushButton::clicked, this, Command([this] { CloseBtnClick(); }));
    connect(DBGrid1, &TDBGrid::RowActivated, this, Command([this] { DBGrid1DblClick(); }));
    connect(FieldsCombo, &QComboBox::currentIndexChanged, this, Command([this] { ApplySearch(); }));
    connect(FieldValueEdit, &QLineEdit::textChanged, this, Command([this] { ApplySearch(); }));
    ModeGroupClick();
}

// Covers a form destroyed without being closed. Pending edits are not applied here, and exceptions
// are swallowed because one leaving a destructor would end the program.
TBookForm::~TBookForm()
{
    if (!closed_) {
        try {
            FormClose();
        } catch (...) {
        }
    }
}

bool TBookForm::EditorMode() const
{
    return ModeButtons->checkedId() == 0;
}

// setChecked does not emit idClicked, so the mode has to be applied by an explicit call.
void TBookForm::SetMode(bool editor)
{
    ModeButtons->button(editor ? 0 : 1)->setChecked(true);
    ModeGroupClick();
}

// Safe to repeat: checking an action from code does not emit triggered, so this does not call
// itself through SetMode. It also runs before SetWrapper, when the grid has no model yet, and
// therefore SetWrapper calls it again.
void TBookForm::ModeGroupClick()
{
    const bool editor = EditorMode();
    (editor ? EditorAct : ViewAct)->setChecked(true);
    if (DBGrid1->DataModel())
        DBGrid1->DataModel()->SetEditable(editor);
    DBGrid1->setEditTriggers(editor ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(editor ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    SaveBtn->setEnabled(editor);
    CancelBtn->setEnabled(editor);
    for (QLabel* l : editorHints_)
        l->setVisible(editor);
    for (QLabel* l : viewHints_)
        l->setVisible(!editor);
    if (isVisible())
        DBGrid1->setFocus();
}

void TBookForm::SetWrapper(TDataSetWrapper* wrapper)
{
    wrapper_ = wrapper;
    DBGrid1->Bind(wrapper->DataSet(), wrapper->Columns());
    DBGrid1->SetTitleClick([wrapper](const TColumn& c) { wrapper->SetOrder(c); });
    // Only a data set opened by this form is closed by it in FormClose; one that was already open
    // is left open for its other users.
    if (!wrapper->DataSet()->Active()) {
        openedHere_ = true;
        wrapper->Open();
    }
    ModeGroupClick();
}

// Show events come again when a hidden window returns; the size, position and search fields are
// set up the first time only.
void TBookForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TBookForm::FormShow()
{
    QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    const QRect desk = screen->availableGeometry();
    // Columns 600 wide give 730. On a desktop 800 wide, columns of 900 are cut from 1030 to 750.
    // The minimum width of 444 has the last word.
    const int w = std::min(130 + DBGrid1->ColumnsWidth(), desk.width() - 50);
    resize(std::max(w, minimumWidth()), std::max(height(), std::min(480, desk.height() - 50)));
    move(desk.center() - QPoint(width() / 2, height() / 2));

    // Filling the combo box changes its current index, and each change would run ApplySearch,
    // which reads a query list again.
    const QSignalBlocker block(FieldsCombo);
    FieldsCombo->clear();
    // Entry 0 means no search; ApplySearch looks for a field only from index 1 on.
    FieldsCombo->addItem(QStringLiteral("Нет"));
    for (int v = 0; const TColumn* c = DBGrid1->ColumnAt(v); ++v)
        FieldsCombo->addItem(c->Title);
    FieldsCombo->setCurrentIndex(0);
    // The search filter of table lists always ignores case and matches prefixes (ApplySearch).
    ModeGroupClick();
}

// Runs at each change of the field or the text. A query list gets a condition and is read again;
// other lists stay open and are filtered row by row in memory. The old filter is switched off
// first in both cases.
void TBookForm::ApplySearch()
{
    if (!wrapper_)
        return;
    TDataSet* ds = wrapper_->DataSet();
    ds->SetFiltered(false);
    auto* query = dynamic_cast<TQueryWrapper*>(wrapper_);
    // Set when the list was opened just now without a condition. If it then turns out that there
    // is no field to search, a second reading is skipped.
    bool readWhole = false;
    if (query) {
        query->ClearFilter();
        // The kind of the field is known once the list is open.
        if (!ds->Active())
            readWhole = query->Open();
    }
    // A query list is read once, with the new condition or with none: reading it whole on the
    // way would cost as much as the search itself.
    auto reopen = [query] {
        query->Close();
        query->Open();
    };
    QString field;
    if (FieldsCombo->currentIndex() > 0) {
        const QString title = FieldsCombo->currentText();
        // The column is found by its title, not by the combo's index; of two equal titles the
        // first wins.
        for (int v = 0; const TColumn* c = DBGrid1->ColumnAt(v); ++v)
            if (c->Title == title) {
                field = c->FieldName;
                break;
            }
    }
    if (field.isEmpty() || !ds->HasField(field)) {
        if (query && !readWhole)
            reopen();
        return;
    }
    const TFieldType type = ds->Field(ds->FieldIndex(field)).Type;
    const bool isDate = type == TFieldType::Date || type == TFieldType::DateTime;
    const QString typed = FieldValueEdit->text();
    if (query) {
        if (isDate) {
            // A date is compared whole; until it is typed out no condition applies.
            const QDate date = QDate::fromString(typed, QStringLiteral("dd.MM.yyyy"));
            if (date.isValid())
                query->AddFieldFilter(field, date, false, false);
        } else {
            query->AddSearchFilter(field, typed);
        }
        // Also needed when no condition was added: the previous one was cleared above, but the
        // rows on screen still come from it.
        reopen();
        return;
    }
    const QString upper = typed.toUpper();
    // The values are captured by copy because the data set keeps the filter after this method
    // returns. Typing "ив" lets both "Иванов" and "ИВАЩЕНКО" through; a date must match its full
    // dd.MM.yyyy text.
    ds->SetFilterRecord([field, typed, upper, isDate](const TRow& row) {
        const QVariant v = row.Value(field);
        if (isDate)
            return v.toDate().toString(QStringLiteral("dd.MM.yyyy")) == typed;
        return v.toString().toUpper().startsWith(upper);
    });
    ds->SetFiltered(true);
}

void TBookForm::SaveBtnClick()
{
    if (!wrapper_)
        return;
    // Text still in an open cell editor has to reach the data set before UpdatesPending is asked,
    // or it would be missed.
    DBGrid1->PostEditor();
    TDataSet* ds = wrapper_->DataSet();
    if (!ds->CanModify() || !ds->UpdatesPending())
        return;
    // Applying may leave the data set closed. It is then opened again, and the record number noted
    // beforehand puts the user back at the same position.
    const int recNo = ds->RecNo();
    ds->ApplyUpdates();
    if (!ds->Active())
        wrapper_->Open();
    ds->SetRecNo(recNo);
    if (auto* agents = dynamic_cast<TAgents*>(wrapper_); agents && !agents->Note().isEmpty())
        QMessageBox::information(this, windowTitle(), agents->Note());
}

void TBookForm::CancelBtnClick()
{
    if (!wrapper_)
        return;
    // The open cell editor is dropped first, so its text cannot enter the data after the cancel. A
    // data set that cannot be modified has no edits to undo and is read again instead.
    DBGrid1->CancelEditor();
    TDataSet* ds = wrapper_->DataSet();
    if (ds->CanModify())
        ds->CancelUpdates();
    else
        wrapper_->Refresh();
}

void TBookForm::CloseBtnClick()
{
    // A failed save does not keep the window open: the error is held, the form closes, and the
    // message follows.
    std::exception_ptr error;
    try {
        SaveBtnClick();
    } catch (...) {
        error = std::current_exception();
    }
    done(QDialog::Accepted);
    if (error)
        ShowErrorText(ExceptionText(error), ExceptionDetails(error));
}

// QDialog turns Esc into reject; here it applies the changes and ends with Accepted, as the close
// button does.
void TBookForm::reject()
{
    CloseBtnClick();
}

void TBookForm::closeEvent(QCloseEvent* event)
{
    // The frame closes as "Закрыть" does: changes typed in the grid are applied, not dropped.
    event->ignore();
    if (!closed_)
        CloseBtnClick();
}

void TBookForm::done(int result)
{
    if (!closed_) {
        // Set before FormClose, so that neither a second close nor the destructor runs it again,
        // even if it throws. FormClose comes before QDialog::done so that the selected values are
        // ready when the dialog reports its result.
        closed_ = true;
        FormClose();
    }
    QDialog::done(result);
    // The deletion waits for the event loop, since this code runs inside the form's own click and
    // key handlers.
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void TBookForm::FormClose()
{
    selectedValues_.clear();
    if (!wrapper_)
        return;
    TDataSet* ds = wrapper_->DataSet();
    if (ds) {
        // The row is copied before the filter is lifted and the data set closed, as both can
        // change the current record. Without a row each field still gets an entry, holding an
        // empty QVariant.
        const bool row = ds->Active() && !ds->IsEmpty();
        for (const QString& f : ds->FieldNames())
            selectedValues_.insert(f, row ? ds->Value(f) : QVariant());
        ds->SetFiltered(false);
    }
    // The grid lets go of the data set before it may be closed.
    DBGrid1->Bind(nullptr, TColumns());
    if (openedHere_)
        wrapper_->Close();
    // Asked for again the next time the book is opened, by whoever opens it.
    if (auto* agents = dynamic_cast<TAgents*>(wrapper_))
        agents->ForgetAdminPassword();
}

QStringList TBookForm::Hints() const
{
    QStringList texts;
    for (QLabel* l : EditorMode() ? editorHints_ : viewHints_)
        texts << l->text();
    return texts;
}

// Deletes the current record after a confirmation. Record numbers start at 1 and grid rows at 0,
// so record 3 takes its name from row 2; a blank name gives the general question.
void TBookForm::DeleteRow()
{
    if (!wrapper_)
        return;
    TDataSet* ds = wrapper_->DataSet();
    if (!ds->CanModify() || ds->IsEmpty())
        return;
    // The row is named by what its first column shows (a client's or a place's name).
    const QString name = DBGrid1->ShownText(ds->RecNo() - 1, 0).trimmed();
    const QString question = name.isEmpty() ? QStringLiteral("Удалить запись?")
                                            : QStringLiteral("Удалить запись «%1»?").arg(name);
    if (!boxes_.YesNo(this, question))
        return;
    ds->Delete();
}

// In the editor a double click opens the cell; in the view it picks the row, whose values
// FormClose then keeps.
void TBookForm::DBGrid1DblClick()
{
    if (EditorMode()) {
        DBGrid1->edit(DBGrid1->currentIndex());
        return;
    }
    CloseBtnClick();
}

bool TBookForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress && wrapper_) {
        auto* key = static_cast<QKeyEvent*>(event);
        TDataSet* ds = wrapper_->DataSet();
        if (key->key() == Qt::Key_F10) {
            if (parentWidget()) {
                parentWidget()->window()->raise();
                parentWidget()->window()->activateWindow();
            }
            return true;
        }
        // An open cell editor keeps these keys for itself; F10 above works in both modes.
        if (EditorMode() && ds->CanModify() && !DBGrid1->Editing()) {
            try {
                if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
                    ds->Insert();
                    return true;
                }
                // Down adds a record only where it has nowhere to go: with 5 records that is row
                // 4, and in an empty list at once.
                if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier &&
                    (ds->IsEmpty() || DBGrid1->CurrentRow() == ds->RecordCount() - 1)) {
                    ds->Append();
                    return true;
                }
                if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier && !ds->IsEmpty()) {
                    DeleteRow();
                    return true;
                }
            } catch (...) {
                // Qt does not support exceptions passing through its event delivery, so the error
                // is shown here and the key counts as handled.
                ShowCurrentException();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zalogar::ui
