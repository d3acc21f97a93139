#pragma once
// The template of one printed report: page, bands, cells, groups and aggregate values.
// Lengths inside bands are in 1/96 inch; page margins in millimetres.

#include "reports/engine/Expression.h"

#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <QStringList>
#include <optional>
#include <vector>

namespace zalogar::report {

enum class TBorder : unsigned { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
inline unsigned operator|(TBorder a, TBorder b)
{
    return unsigned(a) | unsigned(b);
}

enum class THAlign { Left, Center, Right };
enum class TVAlign { Top, Center, Bottom };

struct TCellLook
{
    QColor background; // invalid: no fill (white paper)
    double fontSize = 10;
    bool bold = false;
};

struct TCell
{
    QRectF rect; // within the band, 1/96 inch
    QStringList lines;
    std::vector<TTextTemplate> parsed; // one per line
    THAlign hAlign = THAlign::Left;
    TVAlign vAlign = TVAlign::Top;
    unsigned borders = 0; // TBorder bits
    bool wordWrap = false;
    TCellLook look;
    // Second look, used when the condition holds at the current record.
    std::optional<TCondition> condition;
    TCellLook conditionalLook;
};

enum class TBandKind { Title, DetailHeader, Detail, DetailFooter, GroupHeader, GroupFooter };

struct TBand
{
    TBandKind kind = TBandKind::Detail;
    double height = 0;
    std::vector<TCell> cells;
    bool repeat = false;  // detail header: again at the top of every following page
    bool growing = false; // takes the height of its tallest wrapped cell
    bool visible = true;  // a hidden detail band still runs its records (totals are counted)
    QString source;       // detail band
    int columns = 1;      // detail band: 1 or 2 columns per page
    QString group;        // group header/footer
};

struct TGroup
{
    QString name;
    QString keyText;
    TExpr key;
};

enum class TAggregateKind { Sum, Count };

struct TAggregate
{
    QString name;
    TAggregateKind kind = TAggregateKind::Sum;
    QString exprText;
    TExpr expr;
    QString source; // added once per record of this source
    QString scope;  // empty: the whole report; else the name of a group it restarts with
};

enum class TSourceKind { Query, Event };

struct TSourceDecl
{
    QString name;
    TSourceKind kind = TSourceKind::Query;
    QStringList fields;
    QString master; // query linked to another query
};

struct TReportTemplate
{
    QString name;
    QString title; // the report's name for people (file names, the PDF's title); may be empty
    bool landscape = false;
    bool a5 = false;                     // A5 paper instead of A4 (set by the caller, e.g. for a one-copy ticket)
    QMarginsF marginsMm{10, 10, 10, 10}; // left, top, right, bottom
    bool showProgress = true;
    bool previewEditing = false;
    std::vector<TSourceDecl> sources;
    std::vector<TGroup> groups;
    std::vector<TAggregate> aggregates;
    std::vector<TBand> bands; // in the order they were written

    const TBand* FindBand(TBandKind kind, const QString& group = {}) const;
    const TSourceDecl* FindSource(const QString& name) const;
    const TAggregate* FindAggregate(const QString& name) const;
};

// A4 (or A5) in 1/96 inch.
QSizeF PageSizePx(bool landscape, bool a5 = false);
double MmToPx(double mm);

} // namespace zalogar::report
