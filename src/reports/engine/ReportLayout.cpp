/*
 * Walks the detail source once, record by record, and turns the template's bands into cells placed
 * on pages. For each record the group keys are compared, finished groups are closed and new ones
 * opened, the totals are added, and the detail row is placed in the current column, page breaks
 * included. Expressions are answered by the run itself, through a per-record cache and a copy of
 * the previous record's fields that footers read. The text helpers measure, wrap and shrink cell
 * texts with widths cached for the whole process, and prepared pages can be written out as plain
 * text for comparison.
 */
#include "reports/engine/ReportLayout.h"

#include "reports/engine/TemplateLoader.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <map>

namespace zalogar::report {

namespace {

// Metrics are kept per size in hundredths of a point and weight, so 8.5 pt bold is looked up as
// {850, true}. The returned reference stays valid while other sizes are added, because a std::map
// never moves its elements.
const QFontMetricsF& Metrics(double pt, bool bold)
{
    // Text is measured on a 96 dpi device so that widths come out in 1/96 inch.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        return img;
    }();
    static std::map<std::pair<int, bool>, QFontMetricsF> cache;
    const std::pair<int, bool> key{int(pt * 100), bold};
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, QFontMetricsF(TReportLayout::Font(pt, bold), &device)).first;
    return it->second;
}

// The sum of the characters' own advances: no shaping, so kerning is left out; -1 when the
// text has characters outside the basic plane. Only used where the answer is clear by a
// margin; near the edge the exact width decides.
double RoughWidth(const QString& text, double pt, bool bold)
{
    static std::map<std::pair<int, bool>, QHash<char16_t, double>> advances;
    QHash<char16_t, double>& cache = advances[{int(pt * 100), bold}];
    const QFontMetricsF& fm = Metrics(pt, bold);
    double w = 0;
    for (const QChar c : text) {
        // Half of a surrogate pair has no meaningful width by itself, so the whole text is handed
        // back to the exact measurement.
        if (c.isSurrogate())
            return -1;
        auto it = cache.constFind(c.unicode());
        if (it == cache.constEnd())
            it = cache.insert(c.unicode(), fm.horizontalAdvance(c));
        w += *it;
    }
    return w;
}

// True means the text surely fits; false means only that it is not certain, so callers must still
// measure exactly before treating it as too wide.
bool FitsRoughly(const QString& text, double width, double pt, bool bold)
{
    const double w = RoughWidth(text, pt, bold);
    return w >= 0 && w * 1.05 + 1 <= width;
}

// Shaping is the dearest step of the layout: a text clearly narrower or clearly wider than the
// room is answered without it.
bool Fits(const QString& text, double width, double pt, bool bold)
{
    // With a rough width of 100, a room of 110 is accepted at once (106 <= 110) and a room of 90
    // refused at once (94 > 90). A room of 100 lies between the two margins and is measured
    // exactly, as is a text whose rough width is -1.
    const double w = RoughWidth(text, pt, bold);
    if (w >= 0 && w * 1.05 + 1 <= width)
        return true;
    if (w >= 0 && w * 0.95 - 1 > width)
        return false;
    return TReportLayout::TextWidth(text, pt, bold) <= width;
}

QString Key(const QString& source, const QString& field)
{
    return source + QLatin1Char('.') + field;
}

// Adds one value to a running total, leaving the total as it was when the value is empty. Whole
// numbers stay whole until the first other value: 0 + 2 gives the integer 2, then + 1.5 gives the
// real 3.5, and the total remains real until it is reset.
void AddTo(QVariant& acc, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return;
    const bool accInt = acc.typeId() == QMetaType::LongLong;
    const bool vInt = v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                      v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong;
    if (accInt && vInt)
        acc = acc.toLongLong() + v.toLongLong();
    else
        acc = acc.toDouble() + v.toDouble();
}

// The state of one layout: page geometry, the next free position in each column, the totals and
// the values read so far. It is also the resolver handed to the expression evaluator, so what a
// cell prints depends on the record and the mode the run is in at that moment.
class TRun : public TValueResolver
{
public:
    // Template and input are held by reference and must outlive the run.
    TRun(const TReportTemplate& tpl, const TLayoutInput& in) : tpl_(tpl), in_(in) {}

    std::optional<TPreparedReport> Execute();

    QVariant Field(const QString& source, const QString& field) override
    {
        const QString key = Key(source, field);
        // A group's change is noticed only after the source has moved to the next group's first
        // record, so footers take detail fields from the kept copy. Fields of other sources are
        // still read at their present position.
        if (footerMode_ && source == detailName_) {
            auto it = last_.find(key);
            if (it != last_.end())
                return *it;
        }
        auto it = cache_.find(key);
        if (it != cache_.end())
            return *it;
        TDataSource* src = in_.sources.value(source);
        QVariant v;
        // A source past its last record has no current record to ask about.
        if (src && !src->Eof())
            v = src->FieldValue(field);
        // An invalid answer is cached as well, so an unanswered field is not asked for again
        // during the same record.
        cache_.insert(key, v);
        return v;
    }

    QVariant Name(const QString& name) override
    {
        // Aggregates come first, so one hides a variable of the same name. They also bypass the
        // cache, because their values change while a record is being processed.
        auto a = aggValues_.find(name);
        if (a != aggValues_.end())
            return *a;
        // The prefix keeps names apart from the "source.field" keys in the same cache.
        const QString key = QStringLiteral("$") + name;
        auto it = cache_.find(key);
        if (it != cache_.end())
            return *it;
        const QVariant v = in_.variables ? in_.variables(name) : QVariant();
        cache_.insert(key, v);
        return v;
    }

private:
    // Must follow every move of the detail source; otherwise cells, group keys and totals would go
    // on using the previous record's values.
    void NewRecord() { cache_.clear(); }
    void NotifyLinked(TDataSource* master)
    {
        for (TDataSource* s : in_.sources)
            if (s && s->Master() == master)
                s->MasterMoved();
    }

    std::vector<TPreparedCell> MakeBand(const TBand& band, double& height);
    void Put(std::vector<TPreparedCell> cells, double dx, double dy, int column);
    void NewPage();
    void PlaceHeaderCopies();
    void PlaceRow(const TBand& band);
    void PlaceFooter(const TBand& band);
    void ResetAggregates(const QString& scope);
    void AddAggregates();

    const TReportTemplate& tpl_;
    const TLayoutInput& in_;
    TPreparedReport out_;
    QString detailName_;
    TDataSource* detail_ = nullptr;
    const TBand* detailBand_ = nullptr;
    const TBand* header_ = nullptr;
    bool headerPrinted_ = false;

    QHash<QString, QVariant> cache_; // values read at the current record
    QHash<QString, QVariant> last_;  // fields of the previous record, for footers
    bool footerMode_ = false;
    QHash<QString, QVariant> aggValues_;

    double left_ = 0, top_ = 0, bottom_ = 0, contentWidth_ = 0, columnWidth_ = 0;
    int columns_ = 1;
    // Where the columns start on the current page, below the title or header copies. A column
    // whose position still equals this holds no rows yet.
    double colTop_ = 0;
    // The next free position in each column. There is room for two, so a detail band may have one
    // column or two.
    double y_[2] = {0, 0};
    bool used_[2] = {false, false};
    int col_ = 0;
};

// Evaluates a band against the current record and returns its cells still relative to the band's
// own corner; Put moves them onto the page. The height returned includes any growth, so callers
// can decide about a page break before anything is placed.
std::vector<TPreparedCell> TRun::MakeBand(const TBand& band, double& height)
{
    std::vector<TPreparedCell> cells;
    cells.reserve(band.cells.size());
    double growth = 0;
    for (const TCell& c : band.cells) {
        TPreparedCell p;
        p.rect = c.rect;
        QStringList texts;
        for (const TTextTemplate& line : c.parsed)
            texts << EvalText(line, *this, in_.locale);
        p.text = texts.join(QLatin1Char('\n'));
        const bool second = c.condition && EvalCondition(*c.condition, *this, in_.locale);
        const TCellLook& look = second ? c.conditionalLook : c.look;
        p.background = look.background;
        p.fontSize = look.fontSize;
        p.bold = look.bold;
        p.hAlign = c.hAlign;
        p.vAlign = c.vAlign;
        p.borders = c.borders;
        p.wordWrap = c.wordWrap;
        p.band = band.kind;
        // Lines must exist before the next two steps: shrinking measures them and growth counts
        // them.
        TReportLayout::LayoutText(p);
        if (!p.wordWrap)
            TReportLayout::ShrinkToFit(p);
        if (band.growing && p.wordWrap) {
            const double need = p.lines.size() * TReportLayout::LineHeight(p.fontSize, p.bold) +
                                2 * TReportLayout::kPadY;
            // The neediest cell decides for the band. Three lines of 15 with the padding need 3 *
            // 15 + 2 = 47; in a cell 20 high that is a growth of 27, and a band of height 20
            // becomes 47 high.
            growth = std::max(growth, need - p.rect.height());
        }
        cells.push_back(std::move(p));
    }
    height = band.height + growth;
    // Every cell stretches with the band so that the framed table stays closed.
    if (growth > 0)
        for (TPreparedCell& p : cells)
            p.rect.setBottom(p.rect.bottom() + growth);
    return cells;
}

// Takes the cells by value: a row is moved in, while header and footer copies are duplicated from
// one evaluated band.
void TRun::Put(std::vector<TPreparedCell> cells, double dx, double dy, int column)
{
    auto& page = out_.pages.back().cells;
    for (TPreparedCell& c : cells) {
        c.rect.translate(dx, dy);
        c.column = column;
        page.push_back(std::move(c));
    }
}

void TRun::NewPage()
{
    out_.pages.emplace_back();
    colTop_ = top_;
    y_[0] = y_[1] = top_;
    used_[0] = used_[1] = false;
    col_ = 0;
    // The first header is printed by Execute whether it repeats or not; only later pages depend on
    // the repeat setting.
    if (header_ && header_->repeat && headerPrinted_)
        PlaceHeaderCopies();
}

void TRun::PlaceHeaderCopies()
{
    double h = 0;
    // The header is evaluated once and copied into each column, so the copies show the same values
    // and have the same height.
    const std::vector<TPreparedCell> cells = MakeBand(*header_, h);
    for (int c = 0; c < columns_; ++c) {
        Put(cells, left_ + c * columnWidth_, colTop_, c);
        used_[c] = true;
    }
    // Moving the column start below the header makes a column holding only its header count as
    // empty, so an oversized row is placed there instead of causing another break.
    colTop_ += h;
    y_[0] = y_[1] = colTop_;
    headerPrinted_ = true;
}

void TRun::PlaceRow(const TBand& band)
{
    double h = 0;
    // Evaluated before a possible page break, because the height decides the break. With the
    // bottom at 1040, a row 50 high at position 1000 would end at 1050 and moves on.
    std::vector<TPreparedCell> cells = MakeBand(band, h);
    const double eps = 0.01;
    // A band that does not fit moves whole to the next column or page; one taller than a
    // whole page is placed anyway rather than looping.
    if (y_[col_] + h > bottom_ + eps && y_[col_] > colTop_ + eps) {
        if (col_ + 1 < columns_)
            ++col_;
        else
            NewPage();
    }
    Put(std::move(cells), left_ + col_ * columnWidth_, y_[col_], col_);
    y_[col_] += h;
    used_[col_] = true;
}

// How far below the band's top its cells print anything: text, fill or a border other than
// the top one reach their cell's bottom; a cell with only a top border ends at its top.
double PrintedExtent(const std::vector<TPreparedCell>& cells)
{
    double extent = 0;
    for (const TPreparedCell& c : cells) {
        // Splitting an empty text gives one empty line, so that shape counts as no text.
        const bool hasText = !(c.lines.isEmpty() || (c.lines.size() == 1 && c.lines.front().isEmpty()));
        const unsigned below = c.borders & ~unsigned(TBorder::Top);
        if (hasText || c.background.isValid() || below)
            extent = std::max(extent, c.rect.bottom());
        else if (c.borders & unsigned(TBorder::Top))
            extent = std::max(extent, c.rect.top());
    }
    return extent;
}

void TRun::PlaceFooter(const TBand& band)
{
    // With one column the footer is treated like any row and needs room for its full height; the
    // printed extent matters only for side-by-side copies.
    if (columns_ == 1) {
        PlaceRow(band);
        return;
    }
    double h = 0;
    const std::vector<TPreparedCell> cells = MakeBand(band, h);
    // A footer fits when what it prints fits: a closing line drawn at its top edge needs no
    // room below it, and moving it alone to a new page would print a page with only that line.
    const double need = PrintedExtent(cells);
    bool fits = true;
    // One column without room is enough to move all the copies, which keeps them on the same page.
    for (int c = 0; c < columns_; ++c)
        if (used_[c] && y_[c] + need > bottom_ + 0.01)
            fits = false;
    if (!fits) {
        NewPage();
        // A new page without a repeated header has no used columns, and the loop below would then
        // print no footer at all.
        used_[0] = used_[1] = true;
    }
    // Each copy closes its own column; a column with nothing on this page gets none.
    for (int c = 0; c < columns_; ++c) {
        if (!used_[c])
            continue;
        Put(cells, left_ + c * columnWidth_, y_[c], c);
        y_[c] += h;
    }
}

void TRun::ResetAggregates(const QString& scope)
{
    for (const TAggregate& a : tpl_.aggregates)
        if (a.scope == scope)
            aggValues_[a.name] = QVariant(qint64(0));
}

void TRun::AddAggregates()
{
    // Values come through the per-record cache, so a cell and an aggregate reading the
    // same field or variable see one read and the record counts once.
    std::vector<std::pair<QString, QVariant>> adds;
    // The new values are collected first and added afterwards, so an aggregate whose expression
    // names another one sees the total before this record, whatever their order in the template.
    for (const TAggregate& a : tpl_.aggregates) {
        if (a.source != detailName_)
            continue;
        // A count grows by one for each record, even if its fields are empty, while an empty sum
        // expression adds nothing.
        if (a.kind == TAggregateKind::Count)
            adds.emplace_back(a.name, QVariant(qint64(1)));
        else
            adds.emplace_back(a.name, EvalExpr(a.expr, *this));
    }
    for (auto& [name, v] : adds)
        AddTo(aggValues_[name], v);
}

std::optional<TPreparedReport> TRun::Execute()
{
    // Checked before any page is made; a source registered as null counts as missing too.
    for (const TSourceDecl& d : tpl_.sources)
        if (!in_.sources.value(d.name))
            throw ETemplateError(QStringLiteral("Шаблон отчета \"%1\": источник данных \"%2\" не передан отчету")
                                     .arg(tpl_.name, d.name) +
                                 Z_INFO("ReportLayout"));

    out_.templateName = tpl_.name;
    out_.title = tpl_.title;
    out_.landscape = tpl_.landscape;
    out_.a5 = tpl_.a5;
    out_.marginsMm = tpl_.marginsMm;
    out_.pageSize = PageSizePx(tpl_.landscape, tpl_.a5);
    out_.previewEditing = tpl_.previewEditing;
    left_ = MmToPx(tpl_.marginsMm.left());
    top_ = MmToPx(tpl_.marginsMm.top());
    bottom_ = out_.pageSize.height() - MmToPx(tpl_.marginsMm.bottom());
    contentWidth_ = out_.pageSize.width() - left_ - MmToPx(tpl_.marginsMm.right());

    // The band is used without a check, so the template must contain a detail band.
    detailBand_ = tpl_.FindBand(TBandKind::Detail);
    detailName_ = detailBand_->source;
    detail_ = in_.sources.value(detailName_);
    columns_ = detailBand_->columns;
    columnWidth_ = contentWidth_ / columns_;
    header_ = tpl_.FindBand(TBandKind::DetailHeader);
    const TBand* footer = tpl_.FindBand(TBandKind::DetailFooter);
    const TBand* title = tpl_.FindBand(TBandKind::Title);

    // Both lists run parallel to the template's groups, outermost first, with null where a group
    // has no such band.
    std::vector<const TBand*> groupHeaders, groupFooters;
    for (const TGroup& g : tpl_.groups) {
        groupHeaders.push_back(tpl_.FindBand(TBandKind::GroupHeader, g.name));
        groupFooters.push_back(tpl_.FindBand(TBandKind::GroupFooter, g.name));
    }
    // Fields of the detail source that footers print; kept from each record because the
    // source has already moved on when a footer is printed.
    QStringList footerFields;
    std::vector<const TBand*> footers = groupFooters;
    footers.push_back(footer);
    for (const TBand* b : footers) {
        if (!b)
            continue;
        std::vector<TTerm> terms;
        for (const TCell& c : b->cells) {
            for (const TTextTemplate& l : c.parsed)
                CollectTerms(l, terms);
            if (c.condition)
                CollectTerms(c.condition->lhs, terms);
        }
        for (const TTerm& t : terms)
            if (t.kind == TTerm::Kind::Field && t.source == detailName_ && !footerFields.contains(t.name))
                footerFields << t.name;
    }

    // Totals start at integer 0 before anything is printed. A name without a stored total would be
    // passed to the variable callback, so this also gives a footer its zero when there are no
    // records.
    ResetAggregates({});
    for (const TGroup& g : tpl_.groups)
        ResetAggregates(g.name);

    if (!detail_->IsActive())
        detail_->Open();
    // An already open source is rewound too. Linked sources are notified before the title and
    // header are evaluated, since these may print their fields for the first record.
    detail_->First();
    NewRecord();
    NotifyLinked(detail_);

    out_.pages.emplace_back();
    colTop_ = top_;
    if (title && title->visible) {
        double h = 0;
        Put(MakeBand(*title, h), left_, top_, 0);
        // The title takes room on the first page only; NewPage starts its columns at the top
        // margin again.
        colTop_ += h;
    }
    y_[0] = y_[1] = colTop_;
    if (header_)
        PlaceHeaderCopies();

    const size_t ng = tpl_.groups.size();
    std::vector<QString> keys(ng);
    bool first = true;
    int done = 0;
    auto printGroupFooters = [&](size_t from) {
        footerMode_ = true;
        // Inner groups close before outer ones: with three groups and from = 1, the footers of
        // groups 2 and 1 are printed. Testing before the decrement lets the unsigned index stop
        // correctly at 0.
        for (size_t i = ng; i-- > from;)
            if (groupFooters[i] && detailBand_->visible)
                PlaceRow(*groupFooters[i]);
        footerMode_ = false;
    };
    while (!detail_->Eof()) {
        std::vector<QString> now(ng);
        // Keys are compared in their printed form, so values that print alike belong to the same
        // group.
        for (size_t i = 0; i < ng; ++i)
            now[i] = FormatValue(EvalExpr(tpl_.groups[i].key, *this), in_.locale);
        // Finds the outermost group whose key changed; all groups inside it restart as well. From
        // (A, 1) to (A, 2) only the inner group closes, but from (A, 1) to (B, 1) both do,
        // although the inner key is the same. The first record opens every group and closes none.
        size_t changed = ng;
        for (size_t i = 0; i < ng; ++i)
            if (first || now[i] != keys[i]) {
                changed = i;
                break;
            }
        if (!first && changed < ng)
            printGroupFooters(changed);
        for (size_t i = changed; i < ng; ++i) {
            // Reset only after the old group's footers have printed its totals, and before the new
            // record is added.
            ResetAggregates(tpl_.groups[i].name);
            if (groupHeaders[i] && detailBand_->visible)
                PlaceRow(*groupHeaders[i]);
        }
        keys = now;
        first = false;

        // Added before the row is placed, so a running total in the row includes its own record:
        // amounts 10 and 20 print 10 and 30. Records of a hidden detail band are still counted.
        AddAggregates();
        if (detailBand_->visible)
            PlaceRow(*detailBand_);
        // Must happen before Next(), while the fields can still be read from this record.
        last_.clear();
        for (const QString& f : footerFields)
            last_.insert(Key(detailName_, f), Field(detailName_, f));

        detail_->Next();
        NewRecord();
        NotifyLinked(detail_);
        ++done;
        // Cancelling drops the pages made so far, so the caller never receives a partial report.
        if (in_.progress && !in_.progress(done))
            return std::nullopt;
    }
    // The last groups have no following record to close them; without any records no group was
    // opened and there is nothing to close.
    if (!first)
        printGroupFooters(0);
    if (footer) {
        footerMode_ = !first;
        PlaceFooter(*footer);
        footerMode_ = false;
    }
    // The pages are moved out of the run, so Execute can serve only one call per object.
    return std::move(out_);
}

} // namespace

QFont TReportLayout::Font(double pointSize, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    // Unhinted glyphs scale linearly, so widths measured here hold on paper and in the preview.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double TReportLayout::LineHeight(double pointSize, bool bold)
{
    return Metrics(pointSize, bold).height();
}

double TReportLayout::TextWidth(const QString& text, double pointSize, bool bold)
{
    // Report columns repeat the same few texts ("0,00", captions) thousands of times, and
    // shaping a text is the dearest step of the layout.
    static std::map<std::pair<int, bool>, QHash<QString, double>> widths;
    // The size and weight are part of the lookup because the same text has another width in each
    // font.
    QHash<QString, double>& cache = widths[{int(pointSize * 100), bold}];
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return *it;
    // Emptying the whole cache bounds its memory; it costs only new measurements.
    if (cache.size() > 50000)
        cache.clear();
    const double w = Metrics(pointSize, bold).horizontalAdvance(text);
    cache.insert(text, w);
    return w;
}

// Breaks each paragraph at spaces, filling a line for as long as the next word fits. An empty text
// gives one empty line, and the space at a break is dropped.
QStringList TReportLayout::WrapText(const QString& text, double width, double pointSize, bool bold)
{
    const QFontMetricsF& fm = Metrics(pointSize, bold);
    QStringList out;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        // Most cells fit on one line: one measure (cached) instead of one per word.
        if (Fits(para, width, pointSize, bold)) {
            out << para;
            continue;
        }
        QString line;
        // Tells "no word yet" from an empty first word, which a leading space produces; without it
        // that space would be lost.
        bool started = false;
        auto begin = [&](QString word) {
            // A word wider than the cell is broken where it reaches the edge.
            while (word.size() > 1 && !Fits(word, width, pointSize, bold)) {
                // At least one character is taken each time, so the loop ends even when the cell
                // is narrower than a single letter. A word of 10 letters with room for 4 gives
                // pieces of 4 and 4, and the remaining 2 begin the line that later words may join.
                qsizetype n = 1;
                while (n + 1 < word.size() && fm.horizontalAdvance(word.left(n + 1)) <= width)
                    ++n;
                out << word.left(n);
                word = word.mid(n);
            }
            line = word;
            started = true;
        };
        for (const QString& word : para.split(QLatin1Char(' '))) {
            if (!started) {
                begin(word);
                continue;
            }
            const QString candidate = line + QLatin1Char(' ') + word;
            if (Fits(candidate, width, pointSize, bold)) {
                line = candidate;
                continue;
            }
            out << line;
            begin(word);
        }
        out << line;
    }
    return out;
}

void TReportLayout::LayoutText(TPreparedCell& cell)
{
    // Wrapping leaves the padding free on both sides: a cell 100 wide offers 96 to its text.
    if (cell.wordWrap)
        cell.lines = WrapText(cell.text, cell.rect.width() - 2 * kPadX, cell.fontSize, cell.bold);
    else
        cell.lines = cell.text.split(QLatin1Char('\n'));
}

// Reduces the font until the widest line fits, leaving text and lines unchanged. It expects lines
// to be filled already.
void TReportLayout::ShrinkToFit(TPreparedCell& cell)
{
    const double avail = cell.rect.width() - 2 * kPadX;
    if (std::all_of(cell.lines.cbegin(), cell.lines.cend(),
                    [&](const QString& l) { return FitsRoughly(l, avail, cell.fontSize, cell.bold); }))
        return;
    double widest = 0;
    for (const QString& l : cell.lines)
        widest = std::max(widest, TextWidth(l, cell.fontSize, cell.bold));
    // The second test also protects the division below when the lines are empty and the cell is
    // narrower than its padding.
    if (widest <= avail || widest <= 0)
        return;
    // Half-point steps keep the sizes few (each size's metrics are cached).
    double size = std::floor(cell.fontSize * avail / widest * 2) / 2;
    while (size > kMinFontSize && widest > 0) {
        widest = 0;
        for (const QString& l : cell.lines)
            widest = std::max(widest, TextWidth(l, size, cell.bold));
        if (widest <= avail)
            break;
        size -= 0.5;
    }
    // At the smallest size the text is kept even if it remains wider than the cell.
    cell.fontSize = std::max(size, kMinFontSize);
}

std::optional<TPreparedReport> TReportLayout::Prepare(const TReportTemplate& tpl, const TLayoutInput& input)
{
    TRun run(tpl, input);
    return run.Execute();
}

QStringList TPreparedPage::RowTexts() const
{
    std::vector<const TPreparedCell*> sorted;
    for (const TPreparedCell& c : cells)
        sorted.push_back(&c);
    // Tops are compared in tenths of a unit, so 100.02 and 100.04 share a row. The column comes
    // first in the key, which lists the whole left column before the right one.
    auto rowKey = [](const TPreparedCell* c) { return std::pair{c->column, qRound(c->rect.top() * 10)}; };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const TPreparedCell* a, const TPreparedCell* b) {
        if (rowKey(a) != rowKey(b))
            return rowKey(a) < rowKey(b);
        return a->rect.left() < b->rect.left();
    });
    QStringList rows;
    QStringList current;
    std::pair<int, int> key{-1, 0};
    for (const TPreparedCell* c : sorted) {
        if (rowKey(c) != key && !current.isEmpty()) {
            rows << current.join(QStringLiteral(" | "));
            current.clear();
        }
        key = rowKey(c);
        current << QString(c->text).replace(QLatin1Char('\n'), QStringLiteral(" / "));
    }
    if (!current.isEmpty())
        rows << current.join(QStringLiteral(" | "));
    return rows;
}

QString TPreparedReport::Dump(bool geometry) const
{
    // Both name tables are indexed by the enum values, so their order must follow TBandKind and
    // THAlign.
    static const char* bandNames[] = {"title", "detailHeader", "detail", "detailFooter", "groupHeader", "groupFooter"};
    static const char* hNames[] = {"left", "center", "right"};
    QString s;
    for (size_t p = 0; p < pages.size(); ++p) {
        s += QStringLiteral("page %1\n").arg(p + 1);
        for (const TPreparedCell& c : pages[p].cells) {
            s += QStringLiteral("  %1 c%2").arg(QLatin1String(bandNames[int(c.band)])).arg(c.column);
            if (geometry) {
                QString b;
                if (c.borders & unsigned(TBorder::Left))
                    b += QLatin1Char('l');
                if (c.borders & unsigned(TBorder::Top))
                    b += QLatin1Char('t');
                if (c.borders & unsigned(TBorder::Right))
                    b += QLatin1Char('r');
                if (c.borders & unsigned(TBorder::Bottom))
                    b += QLatin1Char('b');
                // A cell then reads like "[2.0,10.0 50.0x20.0] left ltrb 10b -", where the last
                // dash means no fill.
                s += QStringLiteral(" [%1,%2 %3x%4] %5 %6 %7%8 %9")
                         .arg(c.rect.left(), 0, 'f', 1)
                         .arg(c.rect.top(), 0, 'f', 1)
                         .arg(c.rect.width(), 0, 'f', 1)
                         .arg(c.rect.height(), 0, 'f', 1)
                         .arg(QLatin1String(hNames[int(c.hAlign)]))
                         .arg(b.isEmpty() ? QStringLiteral("-") : b)
                         .arg(c.fontSize)
                         .arg(c.bold ? QStringLiteral("b") : QString())
                         .arg(c.background.isValid() ? c.background.name() : QStringLiteral("-"));
            }
            // The text is appended instead of passed through arg(), so a percent sign followed by
            // a digit in a cell is not taken for a placeholder.
            s += QStringLiteral(": ") + QString(c.text).replace(QLatin1Char('\n'), QStringLiteral(" / ")) +
                 QLatin1Char('\n');
        }
    }
    return s;
}

} // namespace zalogar::report
