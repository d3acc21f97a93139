// Starts the real windows on a database and saves a picture of each:
//   zalogar2-screenshots DATABASE OUTDIR [LOGIN PASSWORD]
// Run under a display (tools/screenshots.sh uses Xvfb).

#include "data/Books.h"
#include "data/DataSet.h"
#include "data/Database.h"
#include "reports/ReportsUnit.h"
#include "shell/MainData.h"
#include "ui/BookForm.h"
#include "ui/DBGrid.h"
#include "ui/ErrorDisplay.h"
#include "ui/LoginDialog.h"
#include "ui/FilterPanel.h"
#include "ui/OrderView.h"
#include "ui/SettingsForm.h"
#include "reports/OpsReportUnit.h"
#include "reports/ToSaleReportUnit.h"
#include "reports/engine/ReportPreview.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QScreen>
#include <QTabWidget>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

// Pumps events until the time is up instead of sleeping, so layouts, paints and timers go on while
// the caller waits. The 20 ms limit on each pass gets the clock looked at again even under a
// steady flow of events.
void Settle(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Renders the widget itself, so there is no frame and windows lying over it don't show. A failed
// write is only reported on stderr: the run goes on and the exit code stays the same.
void Save(QWidget* w, const QString& dir, const QString& name)
{
    Settle();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// The window with the frame the window manager drew around it.
void SaveFramed(QWidget* w, const QString& dir, const QString& name)
{
    Settle();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    const QRect frame = w->frameGeometry();
    // Window 0 means the screen's own pixels, so whatever lies over the rectangle, such as an open
    // menu, is in the picture too. The window has to be visible and in front.
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s (%s)\n", qPrintable(path), qPrintable(w->windowTitle()));
}

} // namespace

int main(int argc, char** argv)
{
    zalogar::ui::TApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: zalogar2-screenshots DATABASE OUTDIR [LOGIN PASSWORD]\n");
        return 2;
    }
    // A default QSettings finds its store by these two names, so they are set before any window is
    // built.
    QCoreApplication::setOrganizationName(QStringLiteral("ZalogarScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("zalogar2"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    zalogar::TDatabase::PrepareEmbeddedEngine();
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString login = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("MASTER");
    const QString password = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("master");
    QDir().mkpath(out);

    // Declared before the data module, so it is destroyed after it: the directory with db.ini
    // lasts as long as the module that was given its path.
    QTemporaryDir appDir;
    QFile ini(QDir(appDir.path()).filePath(QStringLiteral("db.ini")));
    ini.open(QIODevice::WriteOnly);
    // One arg() call replaces both %1 marks, so the two sections name the same database.
    ini.write(QStringLiteral("[VER]\nACTIVE=1\n[DB]\nPATH=%1\n[DB2]\nPATH=%1\n").arg(database).toUtf8());
    ini.close();

    zalogar::TMainDataMod data(appDir.path());
    bool loginShot = false;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<zalogar::ui::TLoginDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        // Nothing starts this timer again, so only the first login dialog is filled in.
        answer.stop();
        d->UserNameEdit()->setText(login);
        d->PasswordEdit()->setText(password);
        if (!loginShot) {
            loginShot = true;
            Save(d, out, QStringLiteral("login"));
        }
        d->OkButton()->click();
    });
    // Has to run before the main window is built: the login is asked for during construction, and
    // the timer can only fire from that dialog's own event loop.
    answer.start();
    // Covers the login as well, so the printed time includes the wait for the 50 ms poll and at
    // least the 300 ms that Save spends settling.
    QElapsedTimer clock;
    clock.start();
    zalogar::ui::TViewContractsForm w(data);
    if (!w.LoginAccepted()) {
        std::fprintf(stderr, "login refused\n");
        return 1;
    }
    // The window as the desktop shows it, frame and title included, at its design size.
    w.resize(746, 607);
    w.show();
    std::printf("login to list shown: %lld ms (%d contracts listed)\n", clock.elapsed(),
                w.ContractsDS() ? w.ContractsDS()->RecordCount() : 0);
    clock.restart();
    w.Filter->NumFilterEdit->setText(QStringLiteral("1"));
    // No events are processed between setText and this reading, so it counts only the work done
    // directly inside the text change, not repainting or anything queued.
    std::printf("keystroke in a filter to refreshed list: %lld ms\n", clock.elapsed());
    w.Filter->NumFilterEdit->clear();
    Settle(800);
    SaveFramed(&w, out, QStringLiteral("main"));

    // "Фиксировать" on the third column, then "Освободить".
    w.ContractsGrid->FixColumn(2);
    Save(&w, out, QStringLiteral("main-fixed"));
    w.ContractsGrid->FreeColumn(0);
    Save(&w, out, QStringLiteral("main-freed"));

    w.showMaximized();
    Settle(800);
    SaveFramed(&w, out, QStringLiteral("main-maximised"));

    // button() looks up the id given in the group, not a position. The window is still maximised
    // for this picture and the next.
    w.Filter->ContFilterButtons->button(4)->click();
    Settle(500);
    Save(&w, out, QStringLiteral("debtors"));
    w.Filter->ContFilterButtons->button(3)->click();
    Settle(500);
    Save(&w, out, QStringLiteral("sold"));
    w.Filter->ContFilterButtons->button(1)->click();
    w.showNormal();
    w.resize(746, 607);
    Settle(300);

    // Every book at its minimum width.
    const std::pair<QAction*, const char*> books[] = {
        {w.ClientsBookAct, "book-clients"}, {w.AgentsBookAct, "book-agents"}, {w.PlaceBookAct, "book-places"}};
    for (const auto& [act, name] : books) {
        act->trigger();
        Settle(300);
        // The search also returns books that exist but are hidden, hence the visibility test. Each
        // book is closed after its picture, or the next round would find it again and save it
        // under the wrong name.
        for (auto* book : w.findChildren<zalogar::ui::TBookForm*>())
            if (book->isVisible()) {
                book->resize(book->minimumWidth(), book->height());
                SaveFramed(book, out, QString::fromLatin1(name));
                book->CloseBtn->click();
            }
        Settle(200);
    }

    // Modal windows: each step acts on the window in front and moves on.
    int step = 0;
    bool chooserShot = false;
    QString paperShot; // the name for the next counter paper's preview
    QTimer modal;
    modal.setInterval(200);
    // Runs inside the event loops of the dialogs opened below and is the only thing that closes
    // them. What must be remembered between ticks is in step, chooserShot and paperShot. The plain
    // QDialog test comes last because it would also match the more specific dialogs, QFileDialog
    // among them.
    QObject::connect(&modal, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        if (!top)
            return;
        if (auto* s = qobject_cast<zalogar::ui::TSettingsForm*>(top)) {
            SaveFramed(s, out, QStringLiteral("settings"));
            s->reject();
        } else if (auto* book = qobject_cast<zalogar::ui::TBookForm*>(top)) {
            // The contract chooser of the interest calculation: the whole list, then a search.
            SaveFramed(book, out, QStringLiteral("interest-chooser"));
            book->FieldsCombo->setCurrentText(QStringLiteral("ФИО клиента"));
            book->FieldValueEdit->setText(QStringLiteral("Ко"));
            SaveFramed(book, out, QStringLiteral("interest-chooser-search"));
            book->reject();
        } else if (auto* r = qobject_cast<zalogar::report::TOpsReportForm*>(top)) {
            // The first tick only queues the click and returns, leaving later ticks free to handle
            // the chooser it opens. Once that is rejected this form is in front again, and the
            // flag sends it on to the calculation.
            if (!chooserShot) {
                chooserShot = true;
                QTimer::singleShot(0, r->NumEditButton, &QToolButton::click);
                return;
            }
            r->CalcPercentsAct->trigger();
            SaveFramed(r, out, QStringLiteral("interest"));
            r->reject();
        } else if (auto* l = qobject_cast<zalogar::report::TToSaleReportForm*>(top)) {
            // With step 0 the list is saved and its report opened; at 1 the preview asks for a
            // PDF, and the file dialog is saved and rejected; at 2 the preview is accepted, and
            // the list, in front again, is rejected.
            if (step == 0) {
                step = 1;
                SaveFramed(l, out, QStringLiteral("tosale"));
                // Deferred: a timer is not run again while its own handler waits in a dialog.
                QTimer::singleShot(0, l->ToSaleReportBtn, &QPushButton::click);
            } else {
                l->reject();
            }
        } else if (auto* p = qobject_cast<zalogar::report::TReportPreviewForm*>(top)) {
            // A name is set only while the counter papers run. Clearing it after the picture tells
            // the loop below that a preview did appear.
            if (!paperShot.isEmpty()) {
                SaveFramed(p, out, paperShot);
                paperShot.clear();
                p->accept();
            } else if (step == 1) {
                step = 2;
                // Passing p as the context drops the call if the preview is destroyed first.
                QTimer::singleShot(0, p, [p] { p->SaveAsPdfWithDialog(); });
            } else {
                p->accept();
            }
        } else if (auto* f = qobject_cast<QFileDialog*>(top)) {
            SaveFramed(f, out, QStringLiteral("file-dialog"));
            f->reject();
        } else if (auto* b = qobject_cast<QDialog*>(top)) {
            // Rejecting keeps an unplanned dialog from blocking the run. The name is fixed, so a
            // later one overwrites the earlier picture.
            Save(b, out, QStringLiteral("unexpected-dialog"));
            b->reject();
        }
    });
    modal.start();
    // A modal dialog holds trigger() until the handler closes it, so the timer must already be
    // running and these three go strictly one after another.
    w.ShowSettingsAct->trigger();
    w.ShowPercReport->trigger();
    w.ShowDebitorsRep->trigger();

    // The counter's papers: the reports menu open, then each paper's preview.
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("Отчеты")) {
            w.menuBar()->setActiveAction(a);
            Settle(400);
            // The open menu is a separate popup window, which Save would leave out; the screen
            // grab catches it.
            SaveFramed(&w, out, QStringLiteral("menu-reports"));
            a->menu()->hide();
        }
    const std::pair<QAction*, const char*> papers[] = {
        {w.PrintTicketAct, "paper-ticket"}, {w.PrintReceiptAct, "paper-receipt"}, {w.CallsListAct, "paper-calls"}};
    for (const auto& [act, name] : papers) {
        // Set before the trigger, because the preview opens and is dealt with inside it. A name
        // still there afterwards means no preview came, and it is cleared so that it can't label
        // the next paper.
        paperShot = QString::fromLatin1(name);
        act->trigger();
        if (!paperShot.isEmpty())
            std::fprintf(stderr, "%s: no preview shown\n", name);
        paperShot.clear();
    }
    // The handler has no branch for the reports form, and its QDialog fallback could reject it
    // before its tabs are saved.
    modal.stop();

    // Armed before the trigger for the same reason as above: it fires while the form is open. The
    // first picture shows the tab the form opens on, and reject() at the end lets the trigger
    // return.
    QTimer::singleShot(300, [&] {
        if (auto* r = qobject_cast<zalogar::report::TReportsForm*>(QApplication::activeModalWidget())) {
            Save(r, out, QStringLiteral("reports-storage"));
            r->PageControl->setCurrentIndex(zalogar::report::TReportsForm::PeriodPercTab);
            Save(r, out, QStringLiteral("reports-perc"));
            r->PageControl->setCurrentIndex(zalogar::report::TReportsForm::LogTab);
            Save(r, out, QStringLiteral("reports-log"));
            r->reject();
        }
    });
    w.OtherReportsAct->trigger();
    Settle(200);
    return 0;
}
