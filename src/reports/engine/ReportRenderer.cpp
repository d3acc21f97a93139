#include "reports/engine/ReportRenderer.h"

#include "reports/engine/TemplateLoader.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace zalogar::report {

namespace {

QPageLayout LayoutOf(const TPreparedReport& report)
{
    // Margins are already part of the cells' positions: the page is painted whole.
    return QPageLayout(QPageSize(QPageSize::A4), report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void PaintAll(const TPreparedReport& report, QPainter& painter, QPagedPaintDevice& device, int from, int to)
{
    const double dpi = device.logicalDpiY();
    for (int i = from; i <= to; ++i) {
        if (i > from)
            device.newPage();
        TReportRenderer::PaintPageOnDevice(painter, report.pages[size_t(i)], dpi);
    }
}

} // namespace

void TReportRenderer::PaintPage(QPainter& painter, const TPreparedPage& page)
{
    // Point sizes belong to the 96 dpi layout; the device would apply its own resolution on
    // top of the world transform's scaling, so that part is taken out again.
    const double fontScale = 96.0 / painter.device()->logicalDpiY();
    QPen pen(Qt::black);
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::SquareCap);
    bool fontSet = false;
    double fontSize = 0;
    bool bold = false;
    for (const TPreparedCell& c : page.cells) {
        if (c.background.isValid())
            painter.fillRect(c.rect, c.background);
        if (c.borders) {
            painter.setPen(pen);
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
        // Most cells share one look: the font and pen change only when it does.
        if (!fontSet || c.fontSize != fontSize || c.bold != bold) {
            painter.setFont(TReportLayout::Font(c.fontSize * fontScale, c.bold));
            fontSize = c.fontSize;
            bold = c.bold;
            fontSet = true;
        }
        painter.setPen(Qt::black);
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
            // Lines are laid out already; the painter must not wrap them again or clip them.
            painter.drawText(QRectF(x, y, w, lh), int(h | Qt::AlignVCenter | Qt::TextDontClip), line);
            y += lh;
        }
    }
}

void TReportRenderer::PaintPageOnDevice(QPainter& painter, const TPreparedPage& page, double deviceDpi)
{
    painter.save();
    // Frames are straight lines on whole units: drawn without smoothing they stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(deviceDpi / 96.0, deviceDpi / 96.0);
    PaintPage(painter, page);
    painter.restore();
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
    writer.setTitle(report.templateName);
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
