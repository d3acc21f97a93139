#pragma once
// One sheet of a new .xlsx workbook (libxlsxwriter), written row by row: a row is handed to the
// file as soon as the next one begins, so a long list never sits in memory twice.
//
// The workbook appears under its name only when it is complete: it is written beside the file
// under a temporary name and renamed at the end. A failure leaves no partial file behind, and
// an older file of that name stays as it was.

#include "data/Errors.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace zalogar::ui {

// The workbook could not be written; the message names the file and says why, in Russian.
class ESheetError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ESheetError"); }
};

class TSheetWriter
{
public:
    enum class TNumberFormat {
        General, // as the number is
        Money,   // digit groups, two decimals, the currency: 1 250,50у.е.
        Rate     // digit groups, two decimals: 1 250,50
    };

    // Starts the workbook for path. Raises ESheetError.
    TSheetWriter(const QString& path, const QString& sheetName);
    ~TSheetWriter();
    TSheetWriter(const TSheetWriter&) = delete;
    TSheetWriter& operator=(const TSheetWriter&) = delete;

    // Row 1: bold titles that stay in view while the rows scroll. The data rows follow.
    void WriteTitles(const QStringList& titles);
    // Cells of the current data row. A text is always stored as text, whatever it begins with
    // (never as a formula); an empty text leaves the cell blank. `shown` is the text the cell
    // displays, for the column's width.
    void WriteText(int column, const QString& text);
    void WriteNumber(int column, double value, TNumberFormat format, const QString& shown);
    // A date cell shown day.month.year; a day before the sheet's calendar (1 March 1900) is
    // written as the text `shown`.
    void WriteDate(int column, const QDate& date, const QString& shown);
    // Ends the current data row.
    void NextRow();
    // Sets the column widths to their texts, closes the workbook and puts it under its name.
    // Raises ESheetError; afterwards the writer is spent.
    void Finish();

    const QString& Path() const { return path_; }

private:
    [[noreturn]] void Fail(const QString& reason, int error = 0);
    void Check(int lxwError);
    void Fit(int column, int chars);
    void Discard();

    QString path_;
    QString tempPath_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* money_ = nullptr;
    lxw_format* rate_ = nullptr;
    lxw_format* date_ = nullptr;
    unsigned row_ = 0;
    std::vector<int> widths_; // in characters
};

} // namespace zalogar::ui
