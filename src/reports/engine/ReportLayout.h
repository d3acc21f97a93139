#pragma once
// Layout: a template and its data sources become pages of positioned cells.
// Nothing is painted here, so prepared pages can be compared cell by cell.

#include "reports/engine/DataSource.h"
#include "reports/engine/ReportTemplate.h"

#include <QFont>
#include <QHash>
#include <QLocale>
#include <functional>
#include <optional>

namespace zalogar::report {

struct TPreparedCell
{
    QRectF rect;       // on the page, from the paper's top-left corner, 1/96 inch
    QString text;      // the evaluated text, lines joined with '\n'
    QStringList lines; // the text as laid out (after word wrap)
    THAlign hAlign = THAlign::Left;
    TVAlign vAlign = TVAlign::Top;
    unsigned borders = 0;
    bool wordWrap = false;
    QColor background; // invalid: no fill
    double fontSize = 10;
    bool bold = false;
    TBandKind band = TBandKind::Detail;
    int column = 0; // copy or column of a two-column detail
};

struct TPreparedPage
{
    std::vector<TPreparedCell> cells;

    // The cells' texts row by row (same top edge and column), left to right, joined with " | ";
    // the shape golden files compare.
    QStringList RowTexts() const;
};

struct TPreparedReport
{
    QString templateName;
    QString title; // the template's title, empty when it has none
    bool landscape = false;
    bool a5 = false;
    QMarginsF marginsMm;
    QSizeF pageSize; // 1/96 inch
    bool previewEditing = false;
    std::vector<TPreparedPage> pages;

    // Every cell of every page, one per line, with its geometry and look when asked.
    QString Dump(bool geometry = true) const;
};

struct TLayoutInput
{
    QHash<QString, TDataSource*> sources;
    TVariableCallback variables;
    QLocale locale;
    // Called after each record with the number of records done; false cancels.
    std::function<bool(int)> progress;
};

class TReportLayout
{
public:
    // std::nullopt when the progress callback cancelled. A data source the template
    // declares but the input lacks is an error naming the template.
    static std::optional<TPreparedReport> Prepare(const TReportTemplate& tpl, const TLayoutInput& input);

    // The report font (Liberation Sans, metric twin of Arial) at 96 dpi.
    static QFont Font(double pointSize, bool bold);
    static double LineHeight(double pointSize, bool bold);
    static double TextWidth(const QString& text, double pointSize, bool bold);
    static QStringList WrapText(const QString& text, double width, double pointSize, bool bold);
    // Sets lines from text (wrapping to the cell's width when it wraps); used after editing too.
    static void LayoutText(TPreparedCell& cell);

    // A line that does not wrap and is wider than its cell prints in a smaller size
    // (not below kMinFontSize) instead of running into the next cell.
    static void ShrinkToFit(TPreparedCell& cell);

    static constexpr double kMinFontSize = 6;
    static constexpr double kPadX = 2; // text inset from the left and right edges
    static constexpr double kPadY = 1;
};

} // namespace zalogar::report
