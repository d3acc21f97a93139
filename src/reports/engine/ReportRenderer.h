#pragma once
// Paints prepared pages with QPainter: on a printer, into a PDF file or in the preview.

#include "reports/engine/ReportLayout.h"

class QPainter;
class QPrinter;

namespace zalogar::report {

class TReportRenderer
{
public:
    // Paints one page; the painter's unit must already be 1/96 inch from the paper's corner.
    static void PaintPage(QPainter& painter, const TPreparedPage& page);
    // Sets up the painter for a device of the given resolution and paints the page.
    static void PaintPageOnDevice(QPainter& painter, const TPreparedPage& page, double deviceDpi);

    // Prints every page (or the printer's chosen range) in the report's orientation.
    static void Print(const TPreparedReport& report, QPrinter& printer);
    // Writes a PDF file; an error when the file cannot be written.
    static void SavePdf(const TPreparedReport& report, const QString& fileName);
};

} // namespace zalogar::report
