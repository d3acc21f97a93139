#pragma once
// "Справочник": one window for any list. As an editor (opened without blocking from the main
// window) rows are inserted, changed and deleted in the grid and applied or discarded as a
// whole; as a chooser (shown modally by a dialog) the caller reads SelectedValues, the row
// under the cursor when the window closed, however it was closed.

#include "ui/dialogs/DialogBoxes.h"

#include <QDialog>
#include <QVariantMap>

#include <vector>

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zalogar {
class TDataSetWrapper;
}

namespace zalogar::ui {

class TDBGrid;

class TBookForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBookForm(QWidget* parent = nullptr);
    ~TBookForm() override;

    // true: "Редактор", false: "Просмотр".
    void SetMode(bool editor);
    bool EditorMode() const;
    void SetWrapper(TDataSetWrapper* wrapper);
    TDataSetWrapper* Wrapper() const { return wrapper_; }
    bool OpenedHere() const { return openedHere_; }
    void ApplySearch();
    // Field name -> value of the row under the cursor when the window closed (null values
    // when the list was empty).
    const QVariantMap& SelectedValues() const { return selectedValues_; }

    TDBGrid* DBGrid1;
    QGroupBox* ModeGroup;
    QButtonGroup* ModeButtons; // 0 editor, 1 view
    QAction* EditorAct;
    QAction* ViewAct;
    QComboBox* FieldsCombo;
    QLineEdit* FieldValueEdit;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;
    QPushButton* CloseBtn;
    QMenu* PopupMenu1;

    void SaveBtnClick();
    void CancelBtnClick();
    void CloseBtnClick();
    // Ctrl+Del in the editor: asks "Удалить запись …?" and deletes the row on Yes.
    void DeleteRow();

    // The confirmations (the toolkit's boxes unless a test answers them).
    void SetMessageBoxes(const TMessageBoxes& boxes) { boxes_ = boxes; }
    // The key hints shown for the current mode.
    QStringList Hints() const;

    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void ModeGroupClick();
    void DBGrid1DblClick();

    TDataSetWrapper* wrapper_ = nullptr;
    bool openedHere_ = false;
    bool shownOnce_ = false;
    bool closed_ = false;
    int menuColumn_ = -1;
    QVariantMap selectedValues_;
    TMessageBoxes boxes_ = TMessageBoxes::Standard();
    std::vector<QLabel*> editorHints_;
    std::vector<QLabel*> viewHints_;
};

} // namespace zalogar::ui
