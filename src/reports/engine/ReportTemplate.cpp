/*
 * Finds parts of a report template and converts paper sizes to 1/96 inch. The lookups return the
 * first exact match or null, and the pointers stay good only while the template's lists are
 * unchanged.
 */
#include "reports/engine/ReportTemplate.h"

namespace zalogar::report {

const TBand* TReportTemplate::FindBand(TBandKind kind, const QString& group) const
{
    for (const TBand& b : bands)
        if (b.kind == kind && b.group == group)
            return &b;
    return nullptr;
}

const TSourceDecl* TReportTemplate::FindSource(const QString& n) const
{
    for (const TSourceDecl& s : sources)
        if (s.name == n)
            return &s;
    return nullptr;
}

const TAggregate* TReportTemplate::FindAggregate(const QString& n) const
{
    for (const TAggregate& a : aggregates)
        if (a.name == n)
            return &a;
    return nullptr;
}

double MmToPx(double mm)
{
    // An inch is 25.4 mm, so 210 mm gives about 793.7.
    return mm * 96.0 / 25.4;
}

QSizeF PageSizePx(bool landscape, bool a5)
{
    const QSizeF portrait = a5 ? QSizeF(MmToPx(148), MmToPx(210)) : QSizeF(MmToPx(210), MmToPx(297));
    return landscape ? portrait.transposed() : portrait;
}

} // namespace zalogar::report
