#pragma once
// One printable report: a template, the data sources and variables of its window,
// and the pages prepared from them.
//
//   TReport rep(TTemplateLoader::Load("percRep"));
//   rep.RegisterDataSource("myDS", &myDS);
//   rep.OnUnknownVariable = [this](const QString& name) { ... };
//   if (rep.Prepare(this)) rep.ShowPreview(this);

#include "reports/engine/ReportLayout.h"

class QPrinter;
class QWidget;

namespace zalogar::report {

class TReport
{
public:
    explicit TReport(TReportTemplate tpl);

    const TReportTemplate& Template() const { return tpl_; }
    // Sources are not owned and must outlive the preparation.
    void RegisterDataSource(const QString& name, TDataSource* source) { sources_[name] = source; }
    void SetLocale(const QLocale& locale) { locale_ = locale; }

    TVariableCallback OnUnknownVariable;

    // Lays out the pages, with a progress window when the template asks for one;
    // false when the user cancelled (the pages of an earlier preparation are kept then).
    bool Prepare(QWidget* parent = nullptr);
    // The same without any window; progress answers false to cancel.
    bool PrepareQuietly(std::function<bool(int)> progress = {});

    bool IsPrepared() const { return prepared_.has_value(); }
    const TPreparedReport& Prepared() const;

    // Modal preview; edits made in it are kept in the prepared pages.
    void ShowPreview(QWidget* parent = nullptr);
    void SavePdf(const QString& fileName) const;
    void Print(QPrinter& printer) const;

private:
    TReportTemplate tpl_;
    QHash<QString, TDataSource*> sources_;
    QLocale locale_;
    std::optional<TPreparedReport> prepared_;
};

} // namespace zalogar::report
