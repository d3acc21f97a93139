/*
 * Takes prepared reports through their outputs: PDF files, painting on an image and the preview
 * window. TReport is used in a fixed order: construct it from a template, register the data
 * sources and set the locale, prepare, and only then read Prepared() or save. The painting test
 * skips TReport and builds a page by hand, so that single pixels can be checked. The preview test
 * drives the form with key events sent straight to it.
 */
#include "Fixtures.h"

#include "reports/engine/Report.h"
#include "reports/engine/ReportPreview.h"
#include "reports/engine/ReportRenderer.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

using namespace zalogar::report;
using namespace zalogar::report::test;

namespace {

// Uses the directory named by ZALOGAR_TEST_TMP, or the system's temporary one if the variable is
// not set, and creates it with its parents when needed.
QString TmpDir()
{
    QString dir = qEnvironmentVariable("ZALOGAR_TEST_TMP", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

// 62 records, enough to run over one page. The first has a long description that wraps, and the
// second has an empty note.
TListDataSource Listings()
{
    std::vector<QVariantList> rows;
    rows.push_back({QStringLiteral("Кольцо золотое 585 пробы с тремя бриллиантами, вес 4,2 г, в футляре"), 1500.0,
                    QStringLiteral("уценено до конца месяца")});
    rows.push_back({QStringLiteral("Часы наручные «Заря»"), 320.5, QString()});
    for (int i = 1; i <= 60; ++i)
        rows.push_back(
            {QStringLiteral("Цепь серебряная № %1").arg(i), 10.0 * i, QStringLiteral("примечание %1").arg(i)});
    return TListDataSource({"DEPOSIT_SUBJ", "TOSALE_SUM", "TOSALE_INFO"}, std::move(rows));
}

TEST(Renderer, WritesAPdfOfEveryPage)
{
    TListDataSource q = Listings();
    TReport rep(TTemplateLoader::Load("debitorsRep"));
    rep.RegisterDataSource("DebitorsQuery", &q);
    rep.SetLocale(Russian());
    ASSERT_TRUE(rep.Prepare()); // no progress window for this template
    ASSERT_EQ(rep.Prepared().pages.size(), 2u);

    const QString file = TmpDir() + "/debitorsRep.pdf";
    // Removes the file of an earlier run, so that an old PDF cannot satisfy the checks below.
    QFile::remove(file);
    rep.SavePdf(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The character after "/Page" is part of the match so that the "/Type /Pages" node of the page
    // tree is not counted as a page.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 2) << "two pages";
    EXPECT_THROW(rep.SavePdf("/nonexistent-dir/x.pdf"), zalogar::Exception);
}

TEST(Renderer, PaintsBordersBackgroundAndText)
{
    TPreparedPage page;
    TPreparedCell c;
    c.rect = QRectF(10, 10, 100, 30);
    c.text = QStringLiteral("ЖЖЖЖ");
    c.borders = unsigned(TBorder::All);
    c.background = QColor("silver");
    // The cell is built by hand, so its text has to be laid out here before it can be painted.
    TReportLayout::LayoutText(c);
    page.cells.push_back(c);

    QImage img(200, 60, QImage::Format_RGB32);
    // 3780 dots per metre is 96 dpi (3780 * 0.0254 = 96.01), so one layout unit is one pixel.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    {
        // The painter lives in its own block so that painting has ended before the pixels are
        // read.
        QPainter p(&img);
        TReportRenderer::PaintPageOnDevice(p, page, 96);
    }
    // A line along y = 10 may land on pixel row 9 or 10, so the darker of the two counts.
    EXPECT_LT(std::min(qGray(img.pixel(60, 9)), qGray(img.pixel(60, 10))), 60); // top border
    EXPECT_EQ(QColor(img.pixel(100, 36)), QColor("silver"));                    // background away from the text
    int dark = 0;
    for (int x = 12; x < 60; ++x)
        for (int y = 12; y < 28; ++y)
            dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20) << "text is painted";
    EXPECT_EQ(QColor(img.pixel(150, 50)), QColor(Qt::white));
}

TEST(Preview, PagesZoomAndEditing)
{
    TListDataSource q = Listings();
    TReport rep(TTemplateLoader::Load("debitorsRep"));
    rep.RegisterDataSource("DebitorsQuery", &q);
    rep.SetLocale(Russian());
    ASSERT_TRUE(rep.PrepareQuietly());

    TReportPreviewForm form(rep.Prepared());
    EXPECT_FALSE(form.EditingAllowed());
    EXPECT_FALSE(form.EditCell(0, 0, "x", THAlign::Left));
    QKeyEvent next(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    // sendEvent delivers at once, without the event loop or keyboard focus, so the state can be
    // checked on the next line.
    QCoreApplication::sendEvent(&form, &next);
    EXPECT_EQ(form.PageIndex(), 1);
    QCoreApplication::sendEvent(&form, &next);
    EXPECT_EQ(form.PageIndex(), 1) << "stays on the last page";
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &home);
    EXPECT_EQ(form.PageIndex(), 0);
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &plus);
    EXPECT_DOUBLE_EQ(form.Zoom(), 1.25);

    // Works on a copy of the report; the flag travels with the report data, and the form takes its
    // permission to edit from it.
    TPreparedReport editable = rep.Prepared();
    editable.previewEditing = true;
    TReportPreviewForm edit(editable);
    const TPreparedCell& first = edit.Report().pages[0].cells[3]; // the first listing's subject
    // Indexes 0 to 2 are the three column captions, so the centre of cell 3 must lead back to 3.
    const int idx = edit.CellAt(0, first.rect.center());
    ASSERT_EQ(idx, 3);
    ASSERT_TRUE(edit.EditCell(0, idx, QStringLiteral("Кольцо"), THAlign::Center));
    EXPECT_EQ(edit.Report().pages[0].cells[3].text, "Кольцо");
    // The old description was long; the lines must be laid out anew from the new text, or the
    // preview would go on showing the old ones.
    EXPECT_EQ(edit.Report().pages[0].cells[3].lines, QStringList{"Кольцо"});
    EXPECT_EQ(edit.Report().pages[0].cells[3].hAlign, THAlign::Center);
}

TEST(Renderer, InterestReportInTwoColumns)
{
    // Enough rows to fill both columns of the first page and go on to a second.
    int pos = 0;
    // pos runs from 0 to 79, and 79 days after 1 March 2003 is 19 May, the ENDDATE below.
    const int n = 80;
    bool active = false;
    TEventDataSet ds;
    ds.OnActive = [&] { return active; };
    ds.OnOpen = [&] {
        active = true;
        pos = 0;
    };
    ds.OnFirst = [&] { pos = 0; };
    ds.OnNext = [&] { pos = std::min(pos + 1, n); };
    ds.OnEof = [&] { return pos >= n; };
    ds.OnGetFieldValue = [&](const QString& f) -> QVariant {
        if (f == "RATE")
            return 7.5;
        if (f == "STARTDATE")
            return QStringLiteral("01.03.2003");
        if (f == "ENDDATE")
            return QStringLiteral("19.05.2003");
        if (f == "TODAY")
            return QStringLiteral("19.12.2024");
        if (f == "NAME")
            return QStringLiteral("Петрова Анна Сергеевна");
        if (f == "NUM")
            return QStringLiteral("1234");
        if (f == "DAY")
            return pos;
        if (f == "DATE")
            return QDate(2003, 3, 1).addDays(pos);
        if (f == "BASE")
            return 15000.0;
        if (f == "PERC")
            return 37.5 * (pos % 30);
        if (f == "SUM_OUT" || f == "SUM_IN")
            return 0.0;
        if (f == "PERC_SUM_OUT")
            return pos == 45 ? 1125.0 : 0.0;
        if (f == "CALC_BASE")
            return 15000.0;
        if (f == "IS_REF")
            return pos % 30 == 0 ? QStringLiteral("Да") : QString();
        return {};
    };
    TReport rep(TTemplateLoader::Load("percRep"));
    rep.RegisterDataSource("myDS", &ds);
    rep.SetLocale(Russian());
    ASSERT_TRUE(rep.PrepareQuietly());
    ASSERT_EQ(rep.Prepared().pages.size(), 2u);
    const QString file = TmpDir() + "/percRep.pdf";
    rep.SavePdf(file);
    EXPECT_GT(QFile(file).size(), 1000);
}

TEST(Report, InterestTemplateWithProgressWindow)
{
    TListDataSource dummy;
    TReport rep(TTemplateLoader::Load("percRep"));
    // Before a successful run there is no prepared report, and asking for it throws instead of
    // returning an empty one.
    EXPECT_THROW(rep.Prepared(), zalogar::Exception);
    // A source that was not registered raises an exception, so it cannot be mistaken for a
    // cancelled run.
    EXPECT_THROW(rep.Prepare(), ETemplateError) << "myDS not registered";
}

} // namespace
