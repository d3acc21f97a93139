#pragma once
// Report templates are JSON files compiled into the program's resources
// (":/reports/templates/<name>.json"); each is checked when it is loaded.

#include "data/Errors.h"
#include "reports/engine/ReportTemplate.h"

#include <QByteArray>

namespace zalogar::report {

class ETemplateError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ETemplateError"); }
};

class TTemplateLoader
{
public:
    // Parses and checks one template; every error names the template.
    static TReportTemplate FromJson(const QByteArray& json, const QString& name);
    // The template of that name from the resources.
    static TReportTemplate Load(const QString& name);
    // Names of every template in the resources.
    static QStringList Names();
    // Loads every template once, so that a broken one is found at start.
    static void CheckAll();
    // Makes every expression that reads source.from read source.to instead: a report whose
    // variants differ in one column uses one template.
    static void RenameField(TReportTemplate& tpl, const QString& source, const QString& from, const QString& to);
};

} // namespace zalogar::report
