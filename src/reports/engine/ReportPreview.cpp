/*
 * Shows the pages of a prepared report one at a time in a dialog where the user can turn pages,
 * zoom, edit cells, print and save. Buttons, the zoom list, the wheel and the keys end in
 * SetPageIndex or SetZoom, which clamp the new value and call UpdateView to bring the label, the
 * list and the page widget into line. The page widget holds only a pointer to the form and reads
 * report, page and zoom from it when it paints or maps a click. Edits change the form's own
 * report_, so printing and PDF output include them.
 */
#include "reports/engine/ReportPreview.h"

#include "reports/engine/ReportRenderer.h"

#include "domain/Clock.h"

#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace zalogar::report {

class TPreviewPageWidget : public QWidget
{
public:
    explicit TPreviewPageWidget(TReportPreviewForm* form) : QWidget(form), form_(form) {}

    // Widget pixels per page unit of 1/96 inch: zoom 1.5 gives 1.5 on a 96 dpi screen and 2.25 on
    // a 144 dpi one.
    double Scale() const { return form_->zoom_ * logicalDpiY() / 96.0; }
    void Resize()
    {
        const QSizeF s = form_->report_.pageSize * Scale();
        // The extra pixel leaves room for a frame line lying exactly on the right or bottom edge
        // of the page.
        setFixedSize(s.toSize() + QSize(1, 1));
        // Turning a page keeps the size the same, so the repaint has to be asked for explicitly.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // Without pages page_ is still 0, which would index past the end; the sheet just stays
        // white.
        if (form_->report_.pages.empty())
            return;
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(Scale(), Scale());
        TReportRenderer::PaintPage(p, form_->report_.pages[size_t(form_->page_)]);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (!form_->EditingAllowed())
            return;
        // Dividing by the scale turns widget pixels back into page units: at scale 2 a click at
        // (300, 100) looks up (150, 50).
        const int cell = form_->CellAt(form_->page_, e->position() / Scale());
        if (cell >= 0)
            form_->EditCellInteractively(cell);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (e->modifiers() & Qt::ControlModifier) {
            // The two factors are reciprocal, so one step in and one step out give the old zoom
            // back, unless SetZoom clamped one of them.
            form_->SetZoom(form_->zoom_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
            e->accept();
            return;
        }
        // The base class ignores the event, which lets it travel on to the scroll area and scroll
        // the page.
        QWidget::wheelEvent(e);
    }

private:
    TReportPreviewForm* form_;
};

namespace {

// Only the choices of the list: the buttons, the wheel and the keys multiply the zoom and may
// leave it between or beyond these values.
const double kZooms[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

} // namespace

TReportPreviewForm::TReportPreviewForm(TPreparedReport report, QWidget* parent)
    : QDialog(parent), report_(std::move(report))
{
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1000, 760);

    auto* root = new QVBoxLayout(this);
    auto* bar = bar_ = new QHBoxLayout;
    // Creates a button and appends it to the bar at once, so the order of the calls below is the
    // order on screen.
    auto button = [&](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        // A click on the button must not take the keyboard focus away from where it was.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("Печать"), QStringLiteral("Напечатать отчет")), &QToolButton::clicked, this,
            &TReportPreviewForm::PrintWithDialog);
    connect(button(QStringLiteral("PDF"), QStringLiteral("Сохранить отчет в файл PDF")), &QToolButton::clicked, this,
            &TReportPreviewForm::SaveAsPdfWithDialog);
    // The bar holds two items now, so the first AddCommand inserts at index 2, before the spacing
    // and the page buttons.
    commandsEnd_ = bar->count();
    bar->addSpacing(12);
    connect(button(QStringLiteral("|<"), QStringLiteral("Первая страница (Home)")), &QToolButton::clicked, this,
            [this] { SetPageIndex(0); });
    // No check for the first page is needed: SetPageIndex clamps -1 back to 0.
    connect(button(QStringLiteral("<"), QStringLiteral("Предыдущая страница (PgUp)")), &QToolButton::clicked, this,
            [this] { SetPageIndex(page_ - 1); });
    pageLabel_ = new QLabel(this);
    bar->addWidget(pageLabel_);
    connect(button(QStringLiteral(">"), QStringLiteral("Следующая страница (PgDn)")), &QToolButton::clicked, this,
            [this] { SetPageIndex(page_ + 1); });
    connect(button(QStringLiteral(">|"), QStringLiteral("Последняя страница (End)")), &QToolButton::clicked, this,
            [this] { SetPageIndex(int(report_.pages.size()) - 1); });
    bar->addSpacing(12);
    connect(button(QStringLiteral("-"), QStringLiteral("Уменьшить (-)")), &QToolButton::clicked, this,
            [this] { SetZoom(zoom_ * 0.8); });
    zoomCombo_ = new QComboBox(this);
    zoomCombo_->setFocusPolicy(Qt::NoFocus);
    for (double z : kZooms)
        zoomCombo_->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    bar->addWidget(zoomCombo_);
    // The activated signal comes only from the user's choice, not from setCurrentIndex. UpdateView
    // can therefore select the nearest entry without snapping the zoom to it.
    connect(zoomCombo_, &QComboBox::activated, this, [this](int i) { SetZoom(zoomCombo_->itemData(i).toDouble()); });
    connect(button(QStringLiteral("+"), QStringLiteral("Увеличить (+)")), &QToolButton::clicked, this,
            [this] { SetZoom(zoom_ * 1.25); });
    bar->addStretch();
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    // Push buttons in a dialog are auto-default, and Enter would otherwise close the preview.
    close->setAutoDefault(false);
    bar->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    root->addLayout(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new TPreviewPageWidget(this);
    // The scroll area leaves the widget's size alone by default, so Resize alone decides it and
    // scroll bars appear when the page is larger than the view.
    scroll_->setWidget(view_);
    root->addWidget(scroll_);
    if (report_.previewEditing)
        view_->setToolTip(QStringLiteral("Двойной щелчок по ячейке изменяет ее текст"));
    // Must come last: it uses the label, the list and the page widget, whose pointers are set only
    // above.
    UpdateView();
}

// Inserts at commandsEnd_ and moves that index on, so the buttons stand in the order of the calls:
// the first three go to 2, 3 and 4. The function is run on each click, so whatever it refers to
// must live as long as the button can be clicked.
QToolButton* TReportPreviewForm::AddCommand(const QString& text, const QString& tip, std::function<void()> run)
{
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    bar_->insertWidget(commandsEnd_++, b);
    connect(b, &QToolButton::clicked, this, std::move(run));
    return b;
}

void TReportPreviewForm::UpdateView()
{
    const int n = int(report_.pages.size());
    // page_ counts from 0 and the label from 1; a report without pages shows 0 of 0.
    pageLabel_->setText(QStringLiteral("Страница %1 из %2").arg(n ? page_ + 1 : 0).arg(n));
    // Picks the entry nearest to the zoom, so the list may show a rounded value: 1.875 shows as
    // 200%. On a tie the smaller entry stays, as 1.125 shows 100%.
    int best = 0;
    for (int i = 0; i < zoomCombo_->count(); ++i)
        if (std::abs(zoomCombo_->itemData(i).toDouble() - zoom_) <
            std::abs(zoomCombo_->itemData(best).toDouble() - zoom_))
            best = i;
    zoomCombo_->setCurrentIndex(best);
    view_->Resize();
}

void TReportPreviewForm::SetPageIndex(int index)
{
    const int n = int(report_.pages.size());
    // std::clamp needs a lower bound not above the upper one, so an empty report is handled apart.
    page_ = n ? std::clamp(index, 0, n - 1) : 0;
    UpdateView();
}

void TReportPreviewForm::SetZoom(double zoom)
{
    // Steps stop at the limits: zooming in from 4.0 asks for 5.0 and stays at 4.0.
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    UpdateView();
}

int TReportPreviewForm::CellAt(int page, const QPointF& pos) const
{
    // Also catches a report without pages, where the current page index is 0.
    if (page < 0 || page >= int(report_.pages.size()))
        return -1;
    const auto& cells = report_.pages[size_t(page)].cells;
    // The last one painted is the one on top.
    for (int i = int(cells.size()) - 1; i >= 0; --i)
        if (cells[size_t(i)].rect.contains(pos))
            return i;
    return -1;
}

bool TReportPreviewForm::EditCell(int page, int cell, const QString& text, THAlign align)
{
    if (!report_.previewEditing || page < 0 || page >= int(report_.pages.size()))
        return false;
    auto& cells = report_.pages[size_t(page)].cells;
    if (cell < 0 || cell >= int(cells.size()))
        return false;
    TPreparedCell& c = cells[size_t(cell)];
    c.text = text;
    c.hAlign = align;
    // The renderer draws the cell's laid out lines, not its text, so without a new layout the edit
    // would not show.
    TReportLayout::LayoutText(c);
    if (!c.wordWrap)
        TReportLayout::ShrinkToFit(c);
    // The page size and zoom have not changed, so a repaint is enough and UpdateView is not
    // needed.
    view_->update();
    return true;
}

// The index must be valid on the current page; the double click passes on only what CellAt has
// found there. The dialog works on a copy of the text and alignment, and Cancel leaves the cell as
// it was.
void TReportPreviewForm::EditCellInteractively(int cell)
{
    const TPreparedCell& c = report_.pages[size_t(page_)].cells[size_t(cell)];
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Текст ячейки"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* edit = new QPlainTextEdit(c.text, &dlg);
    layout->addWidget(edit);
    auto* align = new QComboBox(&dlg);
    // The order must match THAlign (Left 0, Center 1, Right 2), because the index is cast to and
    // from it without a table.
    align->addItems({QStringLiteral("По левому краю"), QStringLiteral("По центру"), QStringLiteral("По правому краю")});
    align->setCurrentIndex(int(c.hAlign));
    layout->addWidget(align);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() == QDialog::Accepted)
        EditCell(page_, cell, edit->toPlainText(), THAlign(align->currentIndex()));
}

void TReportPreviewForm::PrintWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    // Presets the dialog with the report's paper. Print sets the page layout from the report
    // again, so paper or orientation chosen in the dialog does not replace it.
    printer.setPageSize(QPageSize(report_.a5 ? QPageSize::A5 : QPageSize::A4));
    printer.setPageOrientation(report_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The printer counts pages from 1; Print converts a chosen range of 2 to 3 into indices 1 and
    // 2.
    printer.setFromTo(1, int(report_.pages.size()));
    QPrintDialog dlg(&printer, this);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dlg.exec() != QDialog::Accepted)
        return;
    TReportRenderer::Print(report_, printer);
}

QString TReportPreviewForm::ProposedPdfPath(const TPreparedReport& report, const QString& windowCaption,
                                            const QDate& day)
{
    QString title = !report.title.isEmpty() ? report.title : windowCaption.trimmed();
    if (title.isEmpty())
        title = QStringLiteral("Отчет");
    // Characters that some file systems refuse.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    // Each such character is replaced on its own: "A/B: C" becomes "A_B_ C".
    title.replace(forbidden, QStringLiteral("_"));
    // The documents folder when the desktop has one, else the home folder (never the folder the
    // program happened to start in).
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The platform may name a folder that does not exist, so its presence is checked too.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // Both arguments are filled in by one call, so a "%2" inside the title stays as it is.
    return QDir(folder).filePath(QStringLiteral("%1 %2.pdf").arg(title, day.toString(QStringLiteral("dd.MM.yyyy"))));
}

QString TReportPreviewForm::ProposedPdfPath() const
{
    // The parent may be a widget deep inside a window, and only the window carries the caption.
    // Without a parent the caption is empty and a missing title falls back to the general word.
    const QWidget* shower = parentWidget() ? parentWidget()->window() : nullptr;
    return ProposedPdfPath(report_, shower ? shower->windowTitle() : QString(), TClock::Today());
}

void TReportPreviewForm::SaveAsPdfWithDialog()
{
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчет"), ProposedPdfPath(),
                                                QStringLiteral("Документ PDF (*.pdf)"));
    // An empty name means that the dialog was cancelled.
    if (file.isEmpty())
        return;
    // The ending counts in any case: "a.PDF" is kept, "a" becomes "a.pdf".
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    TReportRenderer::SavePdf(report_, file);
}

void TReportPreviewForm::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_PageDown:
        SetPageIndex(page_ + 1);
        return;
    case Qt::Key_PageUp:
        SetPageIndex(page_ - 1);
        return;
    case Qt::Key_Home:
        SetPageIndex(0);
        return;
    case Qt::Key_End:
        SetPageIndex(int(report_.pages.size()) - 1);
        return;
    case Qt::Key_Plus:
    // On many keyboards plus is the shifted equals key, so zooming in works without Shift.
    case Qt::Key_Equal:
        SetZoom(zoom_ * 1.25);
        return;
    case Qt::Key_Minus:
        SetZoom(zoom_ * 0.8);
        return;
    default:
        // The remaining keys keep their dialog meaning, such as Escape closing the preview.
        QDialog::keyPressEvent(e);
    }
}

} // namespace zalogar::report
