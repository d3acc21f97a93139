/*
 * Lays out small inline templates, and two loaded by name, and checks the position, text and page
 * of the prepared cells. Tpl() turns JSON into a TReportTemplate, Lay() runs it against in-memory
 * sources keyed by the names the JSON uses, and the tests read the result by band through
 * CellsOf() or as joined rows through RowTexts(). Sources are handed over by pointer, so they must
 * be alive for the whole Lay() call. The expected row counts follow from band heights set against
 * the printable height of the page.
 */
#include "Fixtures.h"

#include <QDate>

using namespace zalogar::report;
using namespace zalogar::report::test;

namespace {

const double kMargin = 10 * 96 / 25.4;        // 10 mm in 1/96 inch
const double kPageBottom = 1122.52 - kMargin; // A4 portrait

std::vector<QString> Texts(const std::vector<const TPreparedCell*>& cells)
{
    std::vector<QString> out;
    for (const TPreparedCell* c : cells)
        out.push_back(c->text);
    return out;
}

// Rows of a fixed height in two columns, header and footer with two copies.
const char* kTwoColumns = R"({
  "sources": {"q": {"fields": ["N", "T"]}},
  "bands": [
    {"kind": "detailHeader", "height": 20, "cells": [{"x": [0, 100], "y": [0, 20], "text": "Номер", "borders": "all"}]},
    {"kind": "detail", "source": "q", "columns": 2, "height": 100, "cells": [{"x": [0, 100], "y": [0, 100], "text": "[q.N]"}]},
    {"kind": "detailFooter", "height": 10, "cells": [{"x": [0, 100], "y": [0, 1], "text": "конец", "borders": "t"}]}
  ]})";

TEST(Layout, TwoColumnsRunDownTheFirstThenTheSecond)
{
    TListDataSource q = Numbered(15);
    const TPreparedReport r = Lay(Tpl(kTwoColumns), {{"q", &q}});
    ASSERT_EQ(r.pages.size(), 1u);
    const TPreparedPage& p = r.pages[0];
    // 793.7 is the A4 width in 1/96 inch, so each column gets (793.7 - 75.59) / 2 = 359.06.
    const double colWidth = (793.7 - 2 * kMargin) / 2;

    const auto headers = CellsOf(p, TBandKind::DetailHeader);
    // The band has a single cell, so two cells here mean one copy per column, side by side at the
    // same height.
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_NEAR(headers[0]->rect.left(), kMargin, 0.1);
    EXPECT_NEAR(headers[1]->rect.left(), kMargin + colWidth, 0.1);
    EXPECT_NEAR(headers[0]->rect.top(), headers[1]->rect.top(), 0.01);

    // Ten rows of 100 fit under the header in each column.
    const auto rows = CellsOf(p, TBandKind::Detail);
    ASSERT_EQ(rows.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(rows[size_t(i)]->text, QString::number(i + 1));
        // Header and ten rows take 20 + 1000 = 1020 of the 1046.9 units; an eleventh row would
        // need 1120, so record 11 (i = 10) opens the second column. The 26.9 units left over still
        // hold the footer of 10.
        EXPECT_EQ(rows[size_t(i)]->column, i < 10 ? 0 : 1) << i;
        EXPECT_NEAR(rows[size_t(i)]->rect.top(), kMargin + 20 + (i % 10) * 100, 0.01) << i;
        EXPECT_NEAR(rows[size_t(i)]->rect.left(), kMargin + (i < 10 ? 0 : colWidth), 0.1) << i;
    }

    // Each footer copy closes its own column.
    const auto footers = CellsOf(p, TBandKind::DetailFooter);
    ASSERT_EQ(footers.size(), 2u);
    EXPECT_EQ(footers[0]->column, 0);
    EXPECT_NEAR(footers[0]->rect.top(), kMargin + 20 + 1000, 0.01);
    EXPECT_EQ(footers[1]->column, 1);
    // The second column holds records 11 to 15 only, so its footer sits at 20 + 5 * 100 instead of
    // level with the first one.
    EXPECT_NEAR(footers[1]->rect.top(), kMargin + 20 + 500, 0.01);
}

TEST(Layout, HeaderNotRepeatedPrintsOnlyOnTheFirstPage)
{
    TListDataSource q = Numbered(25);
    const TPreparedReport r = Lay(Tpl(kTwoColumns), {{"q", &q}});
    // Two columns of ten rows take 20 records on the first page, which leaves 21 to 25 for the
    // second.
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(CellsOf(r.pages[0], TBandKind::DetailHeader).size(), 2u);
    EXPECT_EQ(CellsOf(r.pages[1], TBandKind::DetailHeader).size(), 0u);
    const auto rows2 = CellsOf(r.pages[1], TBandKind::Detail);
    ASSERT_EQ(rows2.size(), 5u);
    EXPECT_EQ(rows2[0]->text, "21");
    // Without a header the rows start right at the margin, 20 units higher than on the first page.
    EXPECT_NEAR(rows2[0]->rect.top(), kMargin, 0.01);
    // The second column is empty on the last page: one footer copy only.
    const auto footers = CellsOf(r.pages[1], TBandKind::DetailFooter);
    ASSERT_EQ(footers.size(), 1u);
    EXPECT_NEAR(footers[0]->rect.top(), kMargin + 500, 0.01);
}

TEST(Layout, RepeatedHeaderOpensEveryPage)
{
    TListDataSource q = Numbered(25);
    const TReportTemplate t = Tpl(R"({
      "sources": {"q": {"fields": ["N"]}},
      "bands": [
        {"kind": "detailHeader", "repeat": true, "height": 30, "cells": [{"x": [0, 300], "y": [0, 30], "text": "Шапка"}]},
        {"kind": "detail", "source": "q", "height": 100, "cells": [{"x": [0, 300], "y": [0, 100], "text": "[q.N]"}]}
      ]})");
    const TPreparedReport r = Lay(t, {{"q", &q}});
    // Header and ten rows take 30 + 1000 = 1030 of the 1046.9 units, so 25 records split into 10,
    // 10 and 5.
    ASSERT_EQ(r.pages.size(), 3u);
    const size_t expectedRows[] = {10, 10, 5};
    // Runs on across the pages, so a record lost or printed twice at a page break shows up as a
    // wrong number.
    int next = 1;
    for (size_t i = 0; i < 3; ++i) {
        const TPreparedPage& p = r.pages[i];
        // front() on an empty vector is undefined behaviour, so the test must stop here if the
        // page has no cells.
        ASSERT_FALSE(p.cells.empty());
        EXPECT_EQ(p.cells.front().band, TBandKind::DetailHeader) << i;
        EXPECT_EQ(p.cells.front().text, "Шапка");
        EXPECT_NEAR(p.cells.front().rect.top(), kMargin, 0.01);
        const auto rows = CellsOf(p, TBandKind::Detail);
        ASSERT_EQ(rows.size(), expectedRows[i]);
        EXPECT_NEAR(rows.front()->rect.top(), kMargin + 30, 0.01);
        for (const TPreparedCell* c : rows)
            EXPECT_EQ(c->text, QString::number(next++));
    }
}

// One cell wraps and its neighbour does not. With "growing" set, the height of 27 is a minimum for
// the row, and the taller cell decides the height of both.
const char* kGrowing = R"({
  "sources": {"q": {"fields": ["N", "T"]}},
  "bands": [
    {"kind": "detailHeader", "repeat": true, "height": 26, "cells": [{"x": [0, 100], "y": [0, 26], "text": "Наименование", "borders": "all"}]},
    {"kind": "detail", "source": "q", "growing": true, "height": 27, "cells": [
      {"x": [0, 100], "y": [0, 27], "text": "[q.T]", "wrap": true, "borders": "all"},
      {"x": [100, 200], "y": [0, 27], "text": "[:<r>q.N]", "align": "right", "borders": "all"}]}
  ]})";

TEST(Layout, WrappedCellGrowsItsRowAndPushesTheNextDown)
{
    const QString longText = QStringLiteral("Кольцо золотое с бриллиантом и серьги к нему в футляре");
    TListDataSource q({"N", "T"}, {{1, "Часы"}, {2, longText}, {3, "Цепь"}});
    const TPreparedReport r = Lay(Tpl(kGrowing), {{"q", &q}});
    ASSERT_EQ(r.pages.size(), 1u);
    const auto cells = CellsOf(r.pages[0], TBandKind::Detail);
    ASSERT_EQ(cells.size(), 6u);

    // Cells come record by record, two for each, so index 2 is the text of record 2, index 3 its
    // number and index 4 the text of record 3.
    const TPreparedCell& wrapped = *cells[2];
    ASSERT_GE(wrapped.lines.size(), 3);
    EXPECT_EQ(wrapped.text, longText);
    // Lines break at blanks only: joined with one blank they must give the whole text back, with
    // no word lost or cut.
    EXPECT_EQ(wrapped.lines.join(' '), longText);
    for (const QString& l : wrapped.lines)
        EXPECT_LE(TReportLayout::TextWidth(l, 10, false), 100 - 2 * TReportLayout::kPadX) << l.toStdString();
    // Worked out from the number of lines actually produced, so the check holds whatever that
    // number is under the installed font. The template names no font size; 10 and not bold are
    // what such a cell gets.
    const double need = wrapped.lines.size() * TReportLayout::LineHeight(10, false) + 2 * TReportLayout::kPadY;
    EXPECT_NEAR(wrapped.rect.height(), need, 0.01);
    // The neighbour stretches with the row so the grid stays closed.
    EXPECT_NEAR(cells[3]->rect.height(), need, 0.01);
    EXPECT_EQ(cells[3]->text, "2,00");
    // Short rows keep the band's height; the third row starts where the grown one ends.
    EXPECT_NEAR(cells[0]->rect.height(), 27, 0.01);
    EXPECT_NEAR(cells[4]->rect.top(), wrapped.rect.bottom(), 0.01);
    EXPECT_NEAR(cells[4]->rect.height(), 27, 0.01);
}

TEST(Layout, GrownRowThatDoesNotFitMovesWholeToTheNextPage)
{
    // 37 rows of 27 fill the first page to 21 units above its bottom edge.
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 37; ++i)
        rows.push_back({i, "x"});
    rows.push_back({38, QStringLiteral("Длинное описание залога, которое не помещается в одну строку ячейки")});
    rows.push_back({39, "y"});
    TListDataSource q({"N", "T"}, rows);
    const TPreparedReport r = Lay(Tpl(kGrowing), {{"q", &q}});
    ASSERT_EQ(r.pages.size(), 2u);
    const auto first = CellsOf(r.pages[0], TBandKind::Detail);
    // 37 records with two cells each: nothing of record 38 may appear on the first page, not even
    // its one-line number cell.
    ASSERT_EQ(first.size(), 74u);
    EXPECT_LE(first.back()->rect.bottom(), kPageBottom + 0.01);

    const auto second = CellsOf(r.pages[1], TBandKind::Detail);
    ASSERT_EQ(second.size(), 4u);
    // Index 1 is the number cell of the first row, so this shows that the page opens with record
    // 38 and that its two cells moved together.
    EXPECT_EQ(second[1]->text, "38,00");
    EXPECT_GT(second[0]->rect.height(), 27);
    EXPECT_NEAR(second[0]->rect.top(), kMargin + 26, 0.01); // under the repeated header
    EXPECT_EQ(r.pages[1].cells.front().band, TBandKind::DetailHeader);
    EXPECT_NEAR(second[2]->rect.top(), second[0]->rect.bottom(), 0.01);
}

TEST(Layout, GroupsPrintHeadersAndFootersWithTheirOwnTotals)
{
    // Records with the same key stand next to each other, and C has two equal records, which must
    // both be counted.
    TListDataSource q({"KEY", "V"}, {{"A", 1}, {"A", 2}, {"B", 10}, {"C", 5}, {"C", 5}, {"C", 1}});
    const TReportTemplate t = Tpl(R"J({
      "sources": {"q": {"fields": ["KEY", "V"]}},
      "groups": [{"name": "G", "key": "q.KEY"}],
      "aggregates": [
        {"name": "gs", "expr": "q.V", "source": "q", "scope": "G"},
        {"name": "gcnt", "kind": "count", "source": "q", "scope": "G"},
        {"name": "total", "expr": "q.V", "source": "q"}],
      "bands": [
        {"kind": "groupHeader", "group": "G", "height": 20, "cells": [{"x": [0, 200], "y": [0, 20], "text": "Группа [q.KEY]"}]},
        {"kind": "detail", "source": "q", "height": 20, "cells": [{"x": [0, 200], "y": [0, 20], "text": "[q.KEY] [q.V] [gs]"}]},
        {"kind": "groupFooter", "group": "G", "height": 20, "cells": [{"x": [0, 200], "y": [0, 20], "text": "Итого за [q.KEY]: [gs] ([gcnt])"}]},
        {"kind": "detailFooter", "height": 20, "cells": [{"x": [0, 200], "y": [0, 20], "text": "Всего: [:<r>total], последняя [q.KEY]"}]}
      ]})J");
    const TPreparedReport r = Lay(t, {{"q", &q}});
    ASSERT_EQ(r.pages.size(), 1u);
    // [gs] is a running total that already includes the record being printed: "A 2 3" is value 2,
    // sum 1 + 2. It starts again with each group, so B shows 10, not 13. A group footer still
    // prints the key and sums of the group it closes, although the next record already has another
    // key. The total without a scope runs over all records: 1 + 2 + 10 + 5 + 5 + 1 = 24.
    const QStringList expected = {
        "Группа A",
        "A 1 1",
        "A 2 3",
        "Итого за A: 3 (2)",
        "Группа B",
        "B 10 10",
        "Итого за B: 10 (1)",
        "Группа C",
        "C 5 5",
        "C 5 10",
        "C 1 11",
        "Итого за C: 11 (3)",
        "Всего: 24,00, последняя C",
    };
    EXPECT_EQ(r.pages[0].RowTexts(), expected);
}

TEST(Layout, EachRecordCountsOnceThoughCellAndAggregateBothAsk)
{
    // An event dataset whose cursor the test owns, counting every read.
    int pos = 0;
    const int n = 5;
    // Reads are counted by name; the layout has to keep the values of the current record for the
    // final counts to hold.
    QHash<QString, int> fieldReads, varCalls;
    TEventDataSet ds;
    bool open = false;
    // The handlers capture the locals by reference, so the locals must outlive the layout run.
    ds.OnActive = [&] { return open; };
    ds.OnOpen = [&] {
        open = true;
        pos = 0;
    };
    ds.OnFirst = [&] { pos = 0; };
    // Stops at n, so OnEof stays true even if Next is called again at the end.
    ds.OnNext = [&] { pos = std::min(pos + 1, n); };
    ds.OnEof = [&] { return pos >= n; };
    ds.OnGetFieldValue = [&](const QString& name) -> QVariant {
        ++fieldReads[name];
        return name == "N" ? QVariant(pos + 1) : QVariant();
    };
    auto vars = [&](const QString& name) -> QVariant {
        ++varCalls[name];
        // Derived from the same cursor as N, so a variable asked for at the wrong record gives a
        // wrong value: the third record (pos = 2) gives 4.5.
        return name == "V" ? QVariant((pos + 1) * 1.5) : QVariant();
    };
    // N and V are each needed by two cells and two aggregates. Asking the source every time would
    // make four reads per record, 20 in all instead of 5.
    const TReportTemplate t = Tpl(R"({
      "sources": {"ds": {"kind": "event", "fields": ["N"]}},
      "aggregates": [{"name": "SV", "expr": "V", "source": "ds"}, {"name": "SN", "expr": "ds.N", "source": "ds"},
                     {"name": "SNV", "expr": "ds.N + V", "source": "ds"}],
      "bands": [
        {"kind": "detail", "source": "ds", "height": 20, "cells": [
          {"x": [0, 100], "y": [0, 20], "text": "[:<r>V]"}, {"x": [100, 200], "y": [0, 20], "text": "[ds.N]"},
          {"x": [200, 300], "y": [0, 20], "text": "[:<r>ds.N+V]"}]},
        {"kind": "detailFooter", "height": 20, "cells": [{"x": [0, 300], "y": [0, 20], "text": "[:<r>SV] [SN] [:<r>SNV]"}]}
      ]})");
    const TPreparedReport r = Lay(t, {{"ds", &ds}}, vars);
    const QStringList rows = r.pages[0].RowTexts();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], "1,50 | 1 | 2,50");
    EXPECT_EQ(rows[4], "7,50 | 5 | 12,50");
    // V adds up to 1.5 * (1 + 2 + 3 + 4 + 5) = 22.5 and N to 15, so their sum is 37.5.
    EXPECT_EQ(rows[5], "22,50 15 37,50");
    // Exactly n also means that the footer is printed from the stored sums, without another read
    // after the last record.
    EXPECT_EQ(fieldReads.value("N"), n);
    EXPECT_EQ(varCalls.value("V"), n);
}

TEST(Layout, ConditionalLookAndSumOfFieldAndVariable)
{
    // Record 2 has an empty flag and lies between two flagged ones, so a look carried over from
    // the record before would show in it.
    TListDataSource q({"N", "IS_REF"}, {{1, QStringLiteral("Да")}, {2, QString()}, {3, QStringLiteral("Да")}});
    const TReportTemplate t = Tpl(R"({
      "sources": {"q": {"fields": ["N", "IS_REF"]}},
      "bands": [
        {"kind": "detail", "source": "q", "height": 20, "cells": [
          {"x": [0, 100], "y": [0, 20], "text": "[:<r>q.N+EXTRA]", "align": "right", "borders": "lt",
           "when": {"condition": "q.IS_REF = \"Да\"", "background": "silver", "bold": true}},
          {"x": [100, 200], "y": [0, 20], "text": "[q.N + EXTRA]"}]}
      ]})");
    const TPreparedReport r = Lay(
        t, {{"q", &q}}, [](const QString& name) -> QVariant { return name == "EXTRA" ? QVariant(0.25) : QVariant(); });
    const auto cells = CellsOf(r.pages[0], TBandKind::Detail);
    ASSERT_EQ(cells.size(), 6u);
    // Both cells add the same field and variable, one with the mask and one without. The texts
    // agree because 1.25, 2.25 and 3.25 have two decimals anyway.
    EXPECT_EQ(Texts(cells), (std::vector<QString>{"1,25", "1,25", "2,25", "2,25", "3,25", "3,25"}));
    EXPECT_EQ(cells[0]->background, QColor("silver"));
    EXPECT_TRUE(cells[0]->bold);
    // Cells 0, 2 and 4 are the conditional ones of the three records. An invalid colour means no
    // background.
    EXPECT_FALSE(cells[2]->background.isValid());
    EXPECT_FALSE(cells[2]->bold);
    EXPECT_EQ(cells[4]->background, QColor("silver"));
    EXPECT_EQ(cells[0]->borders, unsigned(TBorder::Left) | unsigned(TBorder::Top));
    EXPECT_EQ(cells[0]->hAlign, THAlign::Right);
}

TEST(Layout, EmptySourceLeavesTitleHeaderAndFooter)
{
    TListDataSource q({"N"}, {});
    const TReportTemplate t = Tpl(R"({
      "sources": {"q": {"fields": ["N"]}},
      "aggregates": [{"name": "S", "expr": "q.N", "source": "q"}],
      "bands": [
        {"kind": "title", "height": 40, "cells": [{"x": [0, 200], "y": [0, 40], "text": "Отчет за [START]"}]},
        {"kind": "detailHeader", "height": 20, "cells": [{"x": [0, 200], "y": [0, 20], "text": "Шапка"}]},
        {"kind": "detail", "source": "q", "height": 20, "cells": [{"x": [0, 200], "y": [0, 20], "text": "[q.N]"}]},
        {"kind": "detailFooter", "height": 20, "cells": [{"x": [0, 200], "y": [0, 20], "text": "Итого [:<r>S]"}]}
      ]})");
    const TPreparedReport r = Lay(t, {{"q", &q}}, [](const QString& n) -> QVariant {
        return n == "START" ? QVariant(QDate(2004, 2, 1)) : QVariant();
    });
    ASSERT_EQ(r.pages.size(), 1u);
    // A sum over no records is a number, 0,00, whereas an empty value under the same mask prints
    // nothing. The detail band leaves no blank row.
    EXPECT_EQ(r.pages[0].RowTexts(), (QStringList{"Отчет за 01.02.2004", "Шапка", "Итого 0,00"}));
}

TEST(Layout, HiddenDetailStillCountsTotals)
{
    TListDataSource q = Numbered(4);
    const TReportTemplate t = Tpl(R"({
      "sources": {"q": {"fields": ["N"]}},
      "aggregates": [{"name": "S", "expr": "q.N", "source": "q"}],
      "bands": [
        {"kind": "detail", "source": "q", "visible": false, "height": 20, "cells": [{"x": [0, 200], "y": [0, 20], "text": "[q.N]"}]},
        {"kind": "detailFooter", "height": 20, "cells": [{"x": [0, 200], "y": [0, 20], "text": "[S]"}]}
      ]})");
    // "visible": false suppresses only the printing: the records are still read and added up, 1 +
    // 2 + 3 + 4 = 10.
    EXPECT_EQ(Lay(t, {{"q", &q}}).pages[0].RowTexts(), QStringList{"10"});
}

// A query with at most one record, the TOTAL stored for the current ID parameter. Open() looks the
// ID up and decides whether there is a record, and Next() ends the result, so another master
// record takes effect only when the query is opened again.
class TFakeLinkedQuery : public TQueryDataSource
{
public:
    QHash<int, double> totals;
    // Counts the openings, which lets the test tell a new run for each master record from a result
    // that was merely kept.
    int runs = 0;
    QStringList ParamNames() const override { return {"ID"}; }
    void Close() override { open_ = false; }
    bool IsActive() const override { return open_; }
    void Open() override
    {
        open_ = true;
        ++runs;
        // An ID without a total gives an empty result: the query is open but already at its end.
        eof_ = !totals.contains(Param("ID").toInt());
    }
    // Nothing to do: Open() has already placed the query on its only record.
    void First() override {}
    void Next() override { eof_ = true; }
    bool Eof() const override { return eof_; }
    QVariant FieldValue(const QString& n) const override
    {
        // Without the eof_ test an unknown ID would give the map's default 0.0 and print 0,00
        // instead of an empty cell.
        return n == "TOTAL" && !eof_ ? QVariant(totals.value(Param("ID").toInt())) : QVariant();
    }

private:
    bool open_ = false;
    bool eof_ = true;
};

TEST(Layout, LinkedQueryRunsAgainForEachMasterRecord)
{
    TListDataSource master({"ID"}, {{7}, {8}, {9}});
    TFakeLinkedQuery detail;
    detail.totals = {{7, 100.5}, {9, 3.0}};
    // The parameter ID has the same name as the master's field, and Param("ID") must follow the
    // master's current record: 7, 8, then 9.
    detail.SetMaster(&master);
    const TReportTemplate t = Tpl(R"({
      "sources": {"m": {"fields": ["ID"]}, "d": {"kind": "query", "master": "m", "fields": ["TOTAL"]}},
      "bands": [{"kind": "detail", "source": "m", "height": 20, "cells": [
        {"x": [0, 100], "y": [0, 20], "text": "[m.ID]"}, {"x": [100, 200], "y": [0, 20], "text": "[:<r>d.TOTAL]"}]}]})");
    const TPreparedReport r = Lay(t, {{"m", &master}, {"d", &detail}});
    // 8 has no total, so its cell must be empty and not keep the 100,50 of record 7.
    EXPECT_EQ(r.pages[0].RowTexts(), (QStringList{"7 | 100,50", "8 | ", "9 | 3,00"}));
    EXPECT_EQ(detail.runs, 3);
}

TEST(Layout, MissingSourceAndCancel)
{
    TListDataSource q = Numbered(50);
    const TReportTemplate t = Tpl(kTwoColumns, "cancelRep");
    try {
        Lay(t, {});
        // Reached only if the layout accepts the missing source; the catch block then checks that
        // the message names both the template and the source.
        FAIL();
    } catch (const ETemplateError& e) {
        EXPECT_TRUE(e.Message().contains("cancelRep"));
        EXPECT_TRUE(e.Message().contains("\"q\""));
    }
    // Prepare() is called directly because Lay() turns a cancelled run into an exception, and here
    // the empty result itself is checked.
    TLayoutInput in;
    in.sources = {{"q", &q}};
    int calls = 0;
    // Returning false cancels the run. The callback is called with 1, 2 and 3, and the third call
    // stops it, well before the 50 records are through.
    in.progress = [&](int done) {
        ++calls;
        return done < 3;
    };
    EXPECT_FALSE(TReportLayout::Prepare(t, in).has_value());
    EXPECT_EQ(calls, 3);
}

TEST(Layout, DebitorsTemplate)
{
    const TReportTemplate t = TTemplateLoader::Load("debitorsRep");
    TListDataSource empty({"DEPOSIT_SUBJ", "TOSALE_SUM", "TOSALE_INFO"}, {});
    const TPreparedReport none = Lay(t, {{"DebitorsQuery", &empty}});
    ASSERT_EQ(none.pages.size(), 1u);
    // With no records the header is still printed, and it is the only row.
    EXPECT_EQ(none.pages[0].RowTexts(), QStringList{"Наименование | Цена | Примечание"});

    const QString subj = QStringLiteral(
        "Кольцо золотое 585 пробы с тремя бриллиантами, вес 4,2 г, в футляре, с биркой");
    TListDataSource rows({"DEPOSIT_SUBJ", "TOSALE_SUM", "TOSALE_INFO"},
                         {{subj, 1500.0, QStringLiteral("уценка")}, {QVariant(), 20.5, QVariant()}});
    const TPreparedReport r = Lay(t, {{"DebitorsQuery", &rows}});
    // Null fields print as empty text but keep their cells, hence the separators around 20,50.
    EXPECT_EQ(r.pages[0].RowTexts(),
              (QStringList{"Наименование | Цена | Примечание", subj + " | 1500,00 | уценка", " | 20,50 | "}));
    const auto cells = CellsOf(r.pages[0], TBandKind::Detail);
    EXPECT_GE(cells[0]->lines.size(), 2);
    EXPECT_GT(cells[0]->rect.height(), 27);
    // The price is a single line, yet its cell is as high as the wrapped description beside it.
    EXPECT_NEAR(cells[1]->rect.height(), cells[0]->rect.height(), 0.01);
    EXPECT_EQ(cells[1]->hAlign, THAlign::Right);
}

// The interest calculation's event dataset over fixed rows.
struct TPercRows
{
    struct TRow
    {
        int day;
        QDate date;
        double base, perc;
        // Returned as IS_REF, "Да" or empty, which the template uses to give a row a background.
        bool boundary;
    };
    std::vector<TRow> rows;
    size_t pos = 0;
    bool active = false;
    TEventDataSet ds;

    TPercRows()
    {
        ds.OnActive = [this] { return active; };
        ds.OnOpen = [this] {
            active = true;
            pos = 0;
        };
        ds.OnFirst = [this] { pos = 0; };
        ds.OnNext = [this] {
            // Keeps pos at rows.size() at most, the value OnEof tests for.
            if (pos < rows.size())
                ++pos;
        };
        ds.OnEof = [this] { return pos >= rows.size(); };
        ds.OnGetFieldValue = [this](const QString& f) -> QVariant {
            // Fields that are the same for the whole report are answered before a row is looked
            // up, so they can be read with the cursor at the end or with no rows.
            if (f == "RATE")
                return 10.5;
            if (f == "STARTDATE")
                return QStringLiteral("10.04.2003");
            if (f == "ENDDATE")
                return QStringLiteral("12.04.2003");
            if (f == "TODAY")
                return QStringLiteral("19.12.2024");
            if (f == "NAME")
                return QStringLiteral("Иванов Иван Иванович");
            if (f == "NUM")
                return QStringLiteral("А-17");
            // at() throws std::out_of_range past the last row, so the fields below may be read
            // only while OnEof is false.
            const TRow& r = rows.at(pos);
            if (f == "DAY")
                return r.day;
            if (f == "DATE")
                return r.date;
            if (f == "BASE")
                return r.base;
            if (f == "PERC")
                return r.perc;
            if (f == "SUM_OUT" || f == "SUM_IN" || f == "PERC_SUM_OUT")
                return 0.0;
            if (f == "CALC_BASE")
                return r.base;
            if (f == "IS_REF")
                return r.boundary ? QStringLiteral("Да") : QString();
            return {};
        };
    }
};

TEST(Layout, InterestTemplate)
{
    TPercRows data;
    // Interest grows by 3.5 a day on a base of 1000: 40 * 3.5 = 140, 41 * 3.5 = 143.5, 42 * 3.5 =
    // 147. Only day 0 is marked as a boundary.
    data.rows = {{0, QDate(2003, 3, 1), 1000, 0, true},
                 {40, QDate(2003, 4, 10), 1000, 140, false},
                 {41, QDate(2003, 4, 11), 1000, 143.5, false},
                 {42, QDate(2003, 4, 12), 1000, 147, false}};
    const TPreparedReport r = Lay(TTemplateLoader::Load("percRep"), {{"myDS", &data.ds}});
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.landscape);
    const TPreparedPage& p = r.pages[0];
    const QStringList rows = p.RowTexts();
    ASSERT_GE(rows.size(), 7);
    // Five heading lines come first, then the column captions, then the records, so rows[6] is day
    // 0 and rows[8] is day 41.
    EXPECT_EQ(rows[0], "Расчет процентов с 10.04.2003 по 12.04.2003");
    EXPECT_EQ(rows[1], "Расчет сформирован 19.12.2024");
    EXPECT_EQ(rows[2], "Договор № А-17");
    EXPECT_EQ(rows[3], "Иванов Иван Иванович");
    EXPECT_EQ(rows[4], "Процентная ставка: 10,5%");
    EXPECT_EQ(rows[5], "День | Дата | Долг по  / основной сумме | Долг по / процентам | Погашение  / основной суммы | "
                       "Погашение / процентов | Увеличение / основной суммы | Начисление % / на сумму");
    EXPECT_EQ(rows[6], "0 | 01.03.2003 | 1000,00 | 0,00 | 0,00 | 0,00 | 0,00 | 1000,00");
    EXPECT_EQ(rows[8], "41 | 11.04.2003 | 1000,00 | 143,50 | 0,00 | 0,00 | 0,00 | 1000,00");

    EXPECT_EQ(CellsOf(p, TBandKind::DetailHeader).size(), 16u); // two copies
    EXPECT_EQ(CellsOf(p, TBandKind::DetailFooter).size(), 2u);
    const auto detail = CellsOf(p, TBandKind::Detail);
    // Four records of eight cells. The first eight belong to day 0, the only boundary row, so only
    // they have a background.
    ASSERT_EQ(detail.size(), 32u);
    for (size_t i = 0; i < detail.size(); ++i)
        EXPECT_EQ(detail[i]->background.isValid(), i < 8) << i;
    // Narrow header columns take a smaller size rather than run into their neighbours.
    for (const TPreparedCell* c : CellsOf(p, TBandKind::DetailHeader)) {
        for (const QString& l : c->lines)
            EXPECT_LE(TReportLayout::TextWidth(l, c->fontSize, c->bold), c->rect.width() - 1) // inside the frame
                << l.toStdString();
        EXPECT_GE(c->fontSize, TReportLayout::kMinFontSize);
    }
    // The header prints in one small size, its long captions wrapped within the band's height.
    for (const TPreparedCell* c : CellsOf(p, TBandKind::DetailHeader)) {
        EXPECT_EQ(c->fontSize, 7);
        // The height of all lines plus the padding above and below must fit, since the caption
        // band does not grow.
        EXPECT_LE(c->lines.size() * TReportLayout::LineHeight(c->fontSize, c->bold) + 2 * TReportLayout::kPadY,
                  c->rect.height() + 0.01)
            << c->text.toStdString();
    }
    const TPreparedCell& title = p.cells.front();
    EXPECT_EQ(title.fontSize, 11);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.hAlign, THAlign::Center);
}

} // namespace
