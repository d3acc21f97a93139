#pragma once
// "Экспорт в Excel": the columns of a grid, all ticked; the ticked ones are written, in grid
// order, to a new .xlsx workbook with their titles in row 1 and one row per record of the
// grid's list, which then opens in the desktop's spreadsheet program.
//
// The cells hold what the grid shows. Sums and rates are number cells in the grid's money and
// rate forms, dates are date cells, texts a list computes that are numbers (debts, days
// overdue) are number cells; every other text is a text cell, also one beginning with "=".
// The rows are read without moving the grid's current row.

#include "ui/dialogs/DialogBoxes.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

namespace zalogar {
class TDataSet;
}

namespace zalogar::report {
struct TCallRow;
}

namespace zalogar::ui {

class TDBGrid;

// One exported column: the dataset's field and the column's title.
struct TNameAndTitle
{
    QString Name;
    QString Title;
};

// Exported columns in order, each field at most once.
class TListNameTitl
{
public:
    TListNameTitl() = default;
    TListNameTitl(const TListNameTitl& other) = default;
    TListNameTitl& operator=(const TListNameTitl& other) = default;

    // Appends the entry unless its field is there already (exact comparison); true if appended.
    bool Add(const TNameAndTitle& entry);
    bool FieldExist(const QString& name) const;
    // -1 when absent.
    int indxOf(const QString& name) const;
    // The following entries move up. Raises on an index out of range.
    void Del(int index);
    int GetCount() const { return static_cast<int>(entries_.size()); }
    QString NameField(int index) const;
    QString TitleField(int index) const;

private:
    const TNameAndTitle& At(int index) const;

    std::vector<TNameAndTitle> entries_;
};

// What the export asks of the desktop; tests answer it themselves.
struct TExportShell
{
    // Shows the window modally; returns as exec() does.
    std::function<int(QDialog& dialog)> ShowModal;
    // The file to write, proposed: a name in the documents folder; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& proposed)> ChooseFile;
    // Opens the written file in the desktop's program for it; false when there is none.
    std::function<bool(const QString& path)> OpenFile;
    TMessageBoxes Boxes;

    // The toolkit's dialogs (the save dialog under `caption`) and the desktop's "open with the
    // default application".
    static TExportShell Standard(const QString& caption = QStringLiteral("Сохранить список договоров"));
};

class TFConvert2Excel : public QDialog
{
    Q_OBJECT
public:
    explicit TFConvert2Excel(QWidget* owner, TExportShell shell = TExportShell::Standard());
    ~TFConvert2Excel() override;

    // Lists the grid's columns in grid order and shows the window; true when "Экспорт" was
    // pressed.
    bool ShowModal2Excel(TDBGrid* grid);
    // One ticked item per list entry.
    void FillChBox();
    // Removes the unticked entries from the list, then fills the check list again.
    void DelUnCheck();
    // Writes the ticked columns to a file the user chooses and opens it.
    void ToExcel();
    void B_OkClick();
    void B_CancelClick();

    const TListNameTitl& Columns() const { return list_; }
    // The file the last ToExcel wrote; empty when it wrote none.
    const QString& WrittenFile() const { return written_; }
    // The name the save dialog proposes: "<name> <date>.xlsx" in the documents folder.
    static QString ProposedFile(const QString& name = QStringLiteral("Договоры"));

    QListWidget* ChLBox;
    QPushButton* B_Ok;     // "Экспорт"
    QPushButton* B_Cancel; // "Отмена"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOk();

    TExportShell shell_;
    TDataSet* dataSet_ = nullptr; // the grid's, not owned
    TListNameTitl list_;
    bool result_ = false;
    QString written_;
};

// Writes the ticked columns of the grid's rows (what the grid shows) to path. Raises
// ESheetError, whose message names the file.
void WriteGridColumns(const TDataSet& dataSet, const TListNameTitl& columns, const QString& path);

// The main window's "Экспорт" for its contracts grid.
void Export2Excel(TDBGrid* grid, const TExportShell& shell = TExportShell::Standard());

// The clients to call as the printed list shows them, one row each: the days overdue and the
// sum owed are number cells, every other column a text cell. Raises ESheetError.
void WriteCalls(const std::vector<report::TCallRow>& rows, const QString& path);
// Writes the rows to a file the user chooses ("Клиенты для обзвона <date>.xlsx" proposed) and
// opens it; the written file, or empty when nothing was written.
QString ExportCalls(QWidget* owner, const std::vector<report::TCallRow>& rows, const TExportShell& shell);

} // namespace zalogar::ui
