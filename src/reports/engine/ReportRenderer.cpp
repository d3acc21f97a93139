#include "reports/engine/ReportRenderer.h"

#include "reports/engine/TemplateLoader.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>

#include <cmath>
#include <map>
#include <memory>

namespace zalogar::report {

namespace {

QPageLayout LayoutOf(const TPreparedReport& report)
{
    // Margins are already part of the cells' positions: the page is painted whole.
    return QPageLayout(QPageSize(report.a5 ? QPageSize::A5 : QPageSize::A4),
                       report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// A report repeats few texts thousands of times ("0,00", dates, captions), and shaping a text
// is the dearest part of painting a cell: each text is shaped once per font and device, and
// drawn from then on the way QPainter::drawText would place it.
class TTextCache
{
public:
    struct TShaped
    {
        QTextLayout layout;
        double height = 0;  // of the line box, as drawText centres it
        double advance = 0; // what right and centre alignment measure
    };

    // The painter's current font is the one the text is shaped in; `font` names it.
    const TShaped& Get(QPainter& painter, int font, const QString& text)
    {
        if (font != lastFont_) {
            auto it = fonts_.find(font);
            if (it == fonts_.end())
                it = fonts_.emplace(font, QHash<QString, std::shared_ptr<TShaped>>()).first;
            current_ = &it->second;
            lastFont_ = font;
        }
        std::shared_ptr<TShaped>& slot = (*current_)[text];
        if (!slot) {
            slot = std::make_shared<TShaped>();
            QTextLayout& l = slot->layout;
            l.setText(text);
            l.setFont(painter.font());
            QTextOption option;
            option.setTextDirection(painter.layoutDirection());
            option.setAlignment(Qt::AlignLeft);
            l.setTextOption(option);
            l.setCacheEnabled(true);
            l.beginLayout();
            QTextLine line = l.createLine();
            // Lines are wrapped already: the width only keeps the line whole.
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
            l.endLayout();
            slot->height = line.ascent() + line.descent();
            slot->advance = line.horizontalAdvance();
        }
        return *slot;
    }

    // Texts that QPainter::drawText changes before shaping (tabs, breaks, trailing spaces
    // that alignment treats apart) are left to it.
    static bool Plain(const QString& text)
    {
        if (text.isEmpty() || text.back().isSpace())
            return false;
        for (QChar ch : text)
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n') ||
                ch == QChar(ushort(0x9c)))
                return false;
        return true;
    }

private:
    std::map<int, QHash<QString, std::shared_ptr<TShaped>>> fonts_;
    QHash<QString, std::shared_ptr<TShaped>>* current_ = nullptr;
    int lastFont_ = -1;
};

void PaintCells(QPainter& painter, const TPreparedPage& page, TTextCache& texts)
{
    // Point sizes belong to the 96 dpi layout; the device would apply its own resolution on
    // top of the world transform's scaling, so that part is taken out again.
    const double fontScale = 96.0 / painter.device()->logicalDpiY();
    // drawText puts a centred line on whole device pixels; the cached lines do the same.
    const QTransform& world = painter.transform();
    const double pixelY = world.type() <= QTransform::TxScale ? world.m22() : 0;
    QPen pen(Qt::black);
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    int font = -1;
    for (const TPreparedCell& c : page.cells) {
        if (c.background.isValid())
            painter.fillRect(c.rect, c.background);
        if (c.borders) {
            const QRectF r = c.rect;
            if (c.borders & unsigned(TBorder::Left))
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (c.borders & unsigned(TBorder::Top))
                painter.drawLine(r.topLeft(), r.topRight());
            if (c.borders & unsigned(TBorder::Right))
                painter.drawLine(r.topRight(), r.bottomRight());
            if (c.borders & unsigned(TBorder::Bottom))
                painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        if (c.lines.isEmpty() || (c.lines.size() == 1 && c.lines.front().isEmpty()))
            continue;
        // Most cells share one look: the font changes only when it does.
        const int cellFont = int(std::lround(c.fontSize * 100)) * 2 + (c.bold ? 1 : 0);
        if (cellFont != font) {
            painter.setFont(TReportLayout::Font(c.fontSize * fontScale, c.bold));
            font = cellFont;
        }
        const double lh = TReportLayout::LineHeight(c.fontSize, c.bold);
        const double textH = lh * c.lines.size();
        double y = c.rect.top() + TReportLayout::kPadY;
        if (c.vAlign == TVAlign::Center)
            y = c.rect.top() + (c.rect.height() - textH) / 2;
        else if (c.vAlign == TVAlign::Bottom)
            y = c.rect.bottom() - TReportLayout::kPadY - textH;
        Qt::Alignment h = Qt::AlignLeft;
        if (c.hAlign == THAlign::Center)
            h = Qt::AlignHCenter;
        else if (c.hAlign == THAlign::Right)
            h = Qt::AlignRight;
        const double x = c.rect.left() + TReportLayout::kPadX;
        const double w = c.rect.width() - 2 * TReportLayout::kPadX;
        for (const QString& line : c.lines) {
            if (!TTextCache::Plain(line)) {
                // Lines are laid out already; the painter must not wrap them again or clip them.
                if (!line.isEmpty())
                    painter.drawText(QRectF(x, y, w, lh), int(h | Qt::AlignVCenter | Qt::TextDontClip), line);
                y += lh;
                continue;
            }
            const TTextCache::TShaped& t = texts.Get(painter, font, line);
            double yoff = (lh - t.height) / 2;
            if (pixelY != 0)
                yoff = -qRound(-yoff * pixelY) / pixelY;
            double xoff = 0;
            if (h == Qt::AlignRight)
                xoff = w - t.advance;
            else if (h == Qt::AlignHCenter)
                xoff = (w - t.advance) / 2;
            t.layout.lineAt(0).draw(&painter, QPointF(x + xoff, y + yoff));
            y += lh;
        }
    }
}

void PaintOnDevice(QPainter& painter, const TPreparedPage& page, double deviceDpi, TTextCache& texts)
{
    painter.save();
    // Frames are straight lines on whole units: drawn without smoothing they stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(deviceDpi / 96.0, deviceDpi / 96.0);
    PaintCells(painter, page, texts);
    painter.restore();
}

void PaintAll(const TPreparedReport& report, QPainter& painter, QPagedPaintDevice& device, int from, int to)
{
    const double dpi = device.logicalDpiY();
    // One cache for the whole document: the pages share their texts.
    TTextCache texts;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            device.newPage();
        PaintOnDevice(painter, report.pages[size_t(i)], dpi, texts);
    }
}

} // namespace

void TReportRenderer::PaintPage(QPainter& painter, const TPreparedPage& page)
{
    TTextCache texts;
    PaintCells(painter, page, texts);
}

void TReportRenderer::PaintPageOnDevice(QPainter& painter, const TPreparedPage& page, double deviceDpi)
{
    TTextCache texts;
    PaintOnDevice(painter, page, deviceDpi, texts);
}

void TReportRenderer::Print(const TPreparedReport& report, QPrinter& printer)
{
    if (report.pages.empty())
        return;
    printer.setFullPage(true);
    printer.setPageLayout(LayoutOf(report));
    int from = 0;
    int to = int(report.pages.size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::clamp(printer.fromPage() - 1, 0, to);
        to = std::clamp(printer.toPage() - 1, from, to);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Не удалось начать печать отчета") + Z_INFO("ReportRenderer"));
    PaintAll(report, painter, printer, from, to);
    painter.end();
}

void TReportRenderer::SavePdf(const TPreparedReport& report, const QString& fileName)
{
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, probe.errorString()) +
                        Z_INFO("ReportRenderer"));
    probe.close();
    QPdfWriter writer(fileName);
    writer.setResolution(1200);
    writer.setPageLayout(LayoutOf(report));
    writer.setTitle(report.title.isEmpty() ? report.templateName : report.title);
    writer.setCreator(QStringLiteral("Zalogar2"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Exception(QStringLiteral("Не удалось записать файл \"%1\"").arg(fileName) + Z_INFO("ReportRenderer"));
    if (report.pages.empty()) {
        painter.end();
        return;
    }
    PaintAll(report, painter, writer, 0, int(report.pages.size()) - 1);
    painter.end();
}

} // namespace zalogar::report
