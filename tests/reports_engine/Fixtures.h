#pragma once
// Small in-memory fixtures for the report engine tests.

#include "reports/engine/DataSource.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace zalogar::report::test {

inline QLocale Russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// A template written inline; "name" is filled in.
inline TReportTemplate Tpl(const QString& json, const QString& name = QStringLiteral("testRep"))
{
    return TTemplateLoader::FromJson(json.toUtf8(), name);
}

// Records with a field of numbers 1..n (and its text), for layout tests.
inline TListDataSource Numbered(int n)
{
    std::vector<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({i, QStringLiteral("r%1").arg(i)});
    return TListDataSource({QStringLiteral("N"), QStringLiteral("T")}, std::move(rows));
}

inline TPreparedReport Lay(const TReportTemplate& tpl, QHash<QString, TDataSource*> sources,
                           TVariableCallback vars = {})
{
    TLayoutInput in;
    in.sources = std::move(sources);
    in.variables = std::move(vars);
    in.locale = Russian();
    std::optional<TPreparedReport> r = TReportLayout::Prepare(tpl, in);
    if (!r)
        throw std::runtime_error("cancelled");
    return *r;
}

inline std::vector<const TPreparedCell*> CellsOf(const TPreparedPage& page, TBandKind kind)
{
    std::vector<const TPreparedCell*> out;
    for (const TPreparedCell& c : page.cells)
        if (c.band == kind)
            out.push_back(&c);
    return out;
}

} // namespace zalogar::report::test
