// Framed cells of every report template meet edge to edge. Two frame lines a pixel or two apart
// (cells overlapping by a pixel, or leaving a pixel's gap) print as a double line or a step in the
// grid, which the eye reads as a fault of the form.

#include "Fixtures.h"

#include <set>
#include <string>

using namespace zalogar::report;
using namespace zalogar::report::test;

namespace {

// Edges closer than this and not equal print as two lines.
constexpr double kNear = 3;

bool Near(double a, double b)
{
    const double d = std::abs(a - b);
    return d > 0 && d <= kNear;
}

std::string Describe(const TCell& c)
{
    return "\"" + c.lines.join(QLatin1Char(' ')).toStdString() + "\"";
}

// The places where framed cells of a template come near each other without meeting. Vertical edges
// are compared across all bands, so that the columns of the header, the rows, the footer and a
// heading in the title stand on one grid; horizontal edges within a band, between cells stacked in
// one column.
std::vector<std::string> EdgeFaults(const TReportTemplate& t)
{
    std::vector<std::string> faults;
    std::set<double> edges;
    for (const TBand& band : t.bands) {
        std::vector<const TCell*> framed;
        for (const TCell& c : band.cells)
            if (c.borders != 0)
                framed.push_back(&c);
        for (size_t i = 0; i < framed.size(); ++i) {
            const QRectF a = framed[i]->rect;
            edges.insert(a.left());
            edges.insert(a.right());
            for (size_t j = i + 1; j < framed.size(); ++j) {
                const QRectF b = framed[j]->rect;
                if (a.left() >= b.right() || b.left() >= a.right())
                    continue;
                const double gap = std::max(a.top(), b.top()) - std::min(a.bottom(), b.bottom());
                if (gap != 0 && std::abs(gap) <= kNear)
                    faults.push_back("rows " + Describe(*framed[i]) + " and " + Describe(*framed[j]) + " " +
                                     std::to_string(gap) + " px apart");
            }
        }
    }
    for (auto it = edges.begin(); it != edges.end() && std::next(it) != edges.end(); ++it)
        if (Near(*it, *std::next(it)))
            faults.push_back("columns at x " + std::to_string(*it) + " and " + std::to_string(*std::next(it)));
    return faults;
}

// The names as plain strings, so that the test's name and trace show them.
std::vector<std::string> TemplateNames()
{
    std::vector<std::string> names;
    for (const QString& n : TTemplateLoader::Names())
        names.push_back(n.toStdString());
    return names;
}

class TemplateEdges : public ::testing::TestWithParam<std::string>
{
};

TEST_P(TemplateEdges, FramedCellsMeetEdgeToEdge)
{
    const TReportTemplate t = TTemplateLoader::Load(QString::fromStdString(GetParam()));
    for (const std::string& fault : EdgeFaults(t))
        ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, TemplateEdges, ::testing::ValuesIn(TemplateNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The check itself finds the faults it is there for, and lets cells that meet pass.
TEST(TemplateEdgesCheck, FindsCellsThatComeNearWithoutMeeting)
{
    struct TCase
    {
        const char* what;
        const char* cells;
        size_t faults;
    };
    const TCase cases[] = {
        {"meeting", R"({"x": [0, 50], "y": [0, 10], "borders": "all"}, {"x": [50, 90], "y": [0, 10], "borders": "all"},
                       {"x": [0, 90], "y": [10, 20], "borders": "all"})",
         0},
        {"overlapping by a pixel",
         R"({"x": [0, 51], "y": [0, 10], "borders": "all"}, {"x": [50, 90], "y": [0, 10], "borders": "all"})", 1},
        {"two pixels apart",
         R"({"x": [0, 48], "y": [0, 10], "borders": "all"}, {"x": [50, 90], "y": [0, 10], "borders": "all"})", 1},
        {"unframed cells are not lines",
         R"({"x": [0, 51], "y": [0, 10]}, {"x": [50, 90], "y": [0, 10], "borders": "all"})", 0},
        {"stacked a pixel apart",
         R"({"x": [0, 50], "y": [0, 10], "borders": "all"}, {"x": [0, 50], "y": [11, 20], "borders": "all"})", 1},
        {"stacked overlapping",
         R"({"x": [0, 50], "y": [0, 10], "borders": "all"}, {"x": [0, 50], "y": [8, 20], "borders": "all"})", 1},
        {"far apart columns",
         R"({"x": [0, 40], "y": [0, 10], "borders": "all"}, {"x": [50, 90], "y": [20, 30], "borders": "all"})", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TReportTemplate t = Tpl(QStringLiteral(R"({"sources": {"q": {"fields": ["A"]}},
            "bands": [{"kind": "detail", "source": "q", "height": 30, "cells": [%1]}]})")
                                          .arg(QLatin1String(c.cells)));
        EXPECT_EQ(EdgeFaults(t).size(), c.faults);
    }
    // Columns of two bands are one grid: a footer a pixel wider than the rows above it.
    const TReportTemplate t = Tpl(QStringLiteral(R"({"sources": {"q": {"fields": ["A"]}}, "bands": [
        {"kind": "detail", "source": "q", "height": 10, "cells": [{"x": [0, 50], "y": [0, 10], "text": "[q.A]", "borders": "all"}]},
        {"kind": "detailFooter", "height": 10, "cells": [{"x": [0, 51], "y": [0, 1], "borders": "t"}]}]})"));
    EXPECT_EQ(EdgeFaults(t).size(), 1u);
}

} // namespace
