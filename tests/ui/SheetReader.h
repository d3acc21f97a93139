#pragma once
// Reads back the first sheet of an .xlsx file for the export tests: the sheet's and the styles'
// XML taken out of the zip with Debian's unzip, the cells by position with their kind, value
// and number format, the frozen rows and the column widths.

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace zalogar::test {

struct TSheetCell
{
    enum class TKind { Text, Number, Other };
    TKind Kind = TKind::Other;
    QString Value;  // the text, or the number as written
    QString Format; // number format code ("" for the general one)
    bool Bold = false;
    bool Formula = false;
};

class TSheet
{
public:
    // Raises std::runtime_error when the file cannot be read.
    explicit TSheet(const QString& path);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // 0-based; nullptr for a blank cell.
    const TSheetCell* Cell(int row, int column) const;
    // The row's cell values ("" for blanks), up to Columns().
    QStringList RowValues(int row) const;
    // Rows above the frozen split (0 when nothing is frozen).
    int FrozenRows() const { return frozenRows_; }
    // Width of a column in characters; 0 when not set.
    double Width(int column) const;
    const QString& SheetXml() const { return sheetXml_; }

    // A member of the zip as text.
    static QString Member(const QString& path, const QString& member);

private:
    std::map<std::pair<int, int>, TSheetCell> cells_;
    std::map<int, double> widths_;
    int rows_ = 0;
    int columns_ = 0;
    int frozenRows_ = 0;
    QString sheetXml_;
};

} // namespace zalogar::test
