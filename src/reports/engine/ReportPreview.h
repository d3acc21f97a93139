#pragma once
// Modal preview of prepared pages: page keys, zoom, printing through the system's print
// dialog, saving as PDF and, where the report allows it, editing a cell's text and alignment.

#include "reports/engine/ReportLayout.h"

#include <QDialog>

#include <functional>

class QLabel;
class QScrollArea;
class QComboBox;
class QHBoxLayout;
class QToolButton;

namespace zalogar::report {

class TPreviewPageWidget;

class TReportPreviewForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReportPreviewForm(TPreparedReport report, QWidget* parent = nullptr);

    const TPreparedReport& Report() const { return report_; }
    int PageIndex() const { return page_; }
    void SetPageIndex(int index);
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    bool EditingAllowed() const { return report_.previewEditing; }

    // Changes a prepared cell and lays its text out again; false when editing is not allowed.
    bool EditCell(int page, int cell, const QString& text, THAlign align);
    // The cell under a point of the page (1/96 inch), -1 when none.
    int CellAt(int page, const QPointF& pos) const;

    // A button of the report's own beside "Печать" and "PDF" (after those added before).
    QToolButton* AddCommand(const QString& text, const QString& tip, std::function<void()> run);

    void PrintWithDialog();
    void SaveAsPdfWithDialog();
    // The file the PDF dialog proposes: "<title> <day>.pdf" in the user's documents folder; the
    // title is the report's own, else the caption of the window that showed the preview.
    static QString ProposedPdfPath(const TPreparedReport& report, const QString& windowCaption, const QDate& day);
    QString ProposedPdfPath() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class TPreviewPageWidget;
    void EditCellInteractively(int cell);
    void UpdateView();

    TPreparedReport report_;
    int page_ = 0;
    double zoom_ = 1.0;
    TPreviewPageWidget* view_;
    QScrollArea* scroll_;
    QLabel* pageLabel_;
    QComboBox* zoomCombo_;
    QHBoxLayout* bar_;
    int commandsEnd_ = 0; // where the next AddCommand goes in bar_
};

} // namespace zalogar::report
