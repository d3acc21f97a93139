/*
 * Turns the XML of a workbook's first sheet into a map of cells that tests can query. The
 * constructor has unzip extract the sheet, the styles and, where needed, the shared strings, then
 * walks the sheet once, resolving each cell's style and string indexes against the lists read
 * before. Those lists therefore have to be complete before the walk starts, and they are dropped
 * afterwards, as the cells hold their own copies. The lookups then work on the finished maps
 * without touching the file again.
 */
#include "SheetReader.h"

#include <QProcess>
#include <QXmlStreamReader>

#include <stdexcept>

namespace zalogar::test {

namespace {

// "AB12" → row 11, column 27 (0-based).
std::pair<int, int> Position(const QString& ref)
{
    // Letters count from 1, as there is no zero digit: "Z" is 26 and "AA" is 1*26+1 = 27, giving
    // columns 25 and 26 once 1 is taken off. For "AB" it is 1*26+2 = 28, so 27.
    int column = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    return {ref.mid(i).toInt() - 1, column - 1};
}

struct TStyle
{
    QString format;
    bool bold = false;
};

// Returns one entry for each xf of cellXfs in file order, so a cell's "s" attribute can be used as
// the index. A single pass is enough because number formats and fonts stand before cellXfs in a
// styles part.
std::vector<TStyle> ReadStyles(const QString& xml)
{
    std::map<int, QString> formats;
    std::vector<bool> fontBold;
    std::vector<TStyle> styles;
    QXmlStreamReader r(xml);
    // Elements named font and xf also occur in other sections of the styles, and counting those
    // would shift the indexes.
    bool inFonts = false, inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        const QString name = r.name().toString();
        if (r.isStartElement()) {
            if (name == QLatin1String("numFmt"))
                formats[r.attributes().value(QLatin1String("numFmtId")).toInt()] =
                    r.attributes().value(QLatin1String("formatCode")).toString();
            else if (name == QLatin1String("fonts"))
                inFonts = true;
            else if (name == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inFonts && name == QLatin1String("font"))
                fontBold.push_back(false);
            else if (inFonts && name == QLatin1String("b") && !fontBold.empty())
                fontBold.back() = true;
            else if (inCellXfs && name == QLatin1String("xf")) {
                TStyle s;
                const int fmt = r.attributes().value(QLatin1String("numFmtId")).toInt();
                // Built-in number formats have an id but no numFmt element, so they come out as an
                // empty format too.
                s.format = formats.count(fmt) ? formats[fmt] : QString();
                const int font = r.attributes().value(QLatin1String("fontId")).toInt();
                s.bold = font >= 0 && font < static_cast<int>(fontBold.size()) && fontBold[static_cast<size_t>(font)];
                styles.push_back(s);
            }
        } else if (r.isEndElement()) {
            if (name == QLatin1String("fonts"))
                inFonts = false;
            else if (name == QLatin1String("cellXfs"))
                inCellXfs = false;
        }
    }
    return styles;
}

} // namespace

QString TSheet::Member(const QString& path, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
    // waitForFinished also returns false when unzip could not be started, so a missing tool, a
    // time-out of 60 seconds and a failed extraction all end in the same exception.
    if (!unzip.waitForFinished(60000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        throw std::runtime_error(("unzip cannot read " + member + " of " + path).toStdString() + ": " +
                                 unzip.readAllStandardError().toStdString());
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

TSheet::TSheet(const QString& path)
{
    sheetXml_ = Member(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    const std::vector<TStyle> styles = ReadStyles(Member(path, QStringLiteral("xl/styles.xml")));
    std::vector<QString> shared;
    // A workbook without shared strings may lack that member, and asking for it would raise, so it
    // is read just when some cell refers to it.
    if (sheetXml_.contains(QLatin1String("t=\"s\""))) {
        QXmlStreamReader s(Member(path, QStringLiteral("xl/sharedStrings.xml")));
        while (!s.atEnd()) {
            s.readNext();
            // Each si adds an entry, even an empty one, to keep the indexes right. Rich text is
            // split into several t elements, which are joined.
            if (s.isStartElement() && s.name() == QLatin1String("si"))
                shared.emplace_back();
            else if (s.isStartElement() && s.name() == QLatin1String("t") && !shared.empty())
                shared.back() += s.readElementText();
        }
    }

    QXmlStreamReader r(sheetXml_);
    // Points to the cell being read and is null outside a c element, so stray f, v and t elements
    // are ignored. Adding further cells to a std::map does not move the existing ones.
    TSheetCell* cell = nullptr;
    QString type;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString name = r.name().toString();
            const QXmlStreamAttributes a = r.attributes();
            if (name == QLatin1String("c")) {
                const auto pos = Position(a.value(QLatin1String("r")).toString());
                cell = &cells_[pos];
                // The size is taken from the furthest cell: "C5" alone gives 5 rows and 3 columns.
                rows_ = std::max(rows_, pos.first + 1);
                columns_ = std::max(columns_, pos.second + 1);
                type = a.value(QLatin1String("t")).toString();
                // A cell without the attribute yields 0, which is the default style in the format.
                const int style = a.value(QLatin1String("s")).toInt();
                if (style >= 0 && style < static_cast<int>(styles.size())) {
                    cell->Format = styles[static_cast<size_t>(style)].format;
                    cell->Bold = styles[static_cast<size_t>(style)].bold;
                }
                // A missing type means a number. Other types, such as "b" for booleans, become
                // Other.
                cell->Kind = type == QLatin1String("inlineStr") || type == QLatin1String("s") ||
                                     type == QLatin1String("str")
                                 ? TSheetCell::TKind::Text
                             : type.isEmpty() || type == QLatin1String("n") ? TSheetCell::TKind::Number
                                                                            : TSheetCell::TKind::Other;
            } else if (name == QLatin1String("f") && cell) {
                cell->Formula = true;
            } else if (name == QLatin1String("v") && cell) {
                const QString v = r.readElementText();
                // For a shared string the element holds an index into the list, otherwise the
                // value itself.
                cell->Value = type == QLatin1String("s") ? shared.at(static_cast<size_t>(v.toInt())) : v;
            } else if (name == QLatin1String("t") && cell) {
                // Inline text may come in several runs, so the pieces are appended.
                cell->Value += r.readElementText();
            } else if (name == QLatin1String("pane") && a.value(QLatin1String("state")) == QLatin1String("frozen")) {
                // In a split that is not frozen, ySplit is a distance and not a number of rows,
                // hence the check of the state.
                frozenRows_ = a.value(QLatin1String("ySplit")).toInt();
            } else if (name == QLatin1String("col")) {
                const int min = a.value(QLatin1String("min")).toInt();
                const int max = a.value(QLatin1String("max")).toInt();
                // One col element covers a range counted from 1: min 2 and max 4 set columns 1, 2
                // and 3 here.
                for (int c = min; c <= max; ++c)
                    widths_[c - 1] = a.value(QLatin1String("width")).toDouble();
            }
        } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
            cell = nullptr;
        }
    }
    // The reader also reports its end after a syntax error, so without this check a damaged sheet
    // would pass for a short one.
    if (r.hasError())
        throw std::runtime_error("bad sheet XML: " + r.errorString().toStdString());
}

const TSheetCell* TSheet::Cell(int row, int column) const
{
    auto it = cells_.find({row, column});
    return it == cells_.end() ? nullptr : &it->second;
}

QStringList TSheet::RowValues(int row) const
{
    // Blanks are filled in, so the list has Columns() entries for every row, even one beyond the
    // last.
    QStringList values;
    for (int c = 0; c < columns_; ++c) {
        const TSheetCell* cell = Cell(row, c);
        values << (cell ? cell->Value : QString());
    }
    return values;
}

double TSheet::Width(int column) const
{
    auto it = widths_.find(column);
    return it == widths_.end() ? 0.0 : it->second;
}

} // namespace zalogar::test
