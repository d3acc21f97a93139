// Starts the real windows on a database and saves a picture of each:
//   zalogar2-screenshots DATABASE OUTDIR [LOGIN PASSWORD]
// Run under a display (tools/screenshots.sh uses Xvfb).

#include "data/Books.h"
#include "data/DataSet.h"
#include "data/Database.h"
#include "reports/ReportsUnit.h"
#include "shell/MainData.h"
#include "ui/BookForm.h"
#include "ui/ErrorDisplay.h"
#include "ui/LoginDialog.h"
#include "ui/OrderView.h"
#include "ui/SettingsForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Runs the event loop for the full time, even when nothing is pending, so that timers as well as
// queued paints get their turn.
void Settle(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Lets the widget settle before grabbing it. A picture that cannot be written is reported on
// stderr and the run goes on with the next one.
void Save(QWidget* w, const QString& dir, const QString& name)
{
    Settle();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    zalogar::ui::TApplication app(argc, argv);
    // Exit codes: 2 for missing arguments, 1 for a refused login, 0 at the end of the run.
    if (argc < 3) {
        std::fprintf(stderr, "usage: zalogar2-screenshots DATABASE OUTDIR [LOGIN PASSWORD]\n");
        return 2;
    }
    // Default QSettings objects are stored under these names, which keeps the tool's settings
    // apart from those of other programs.
    QCoreApplication::setOrganizationName(QStringLiteral("ZalogarScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("zalogar2"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    zalogar::TDatabase::PrepareEmbeddedEngine();
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString login = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("MASTER");
    const QString password = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("master");
    QDir().mkpath(out);

    QTemporaryDir appDir;
    QFile ini(QDir(appDir.path()).filePath(QStringLiteral("db.ini")));
    ini.open(QIODevice::WriteOnly);
    // Both database sections get the same path, since arg() replaces every %1. The file is closed,
    // and so flushed, before the data module is given the directory.
    ini.write(QStringLiteral("[VER]\nACTIVE=1\n[DB]\nPATH=%1\n[DB2]\nPATH=%1\n").arg(database).toUtf8());
    ini.close();

    zalogar::TMainDataMod data(appDir.path());
    bool loginShot = false;
    QTimer answer;
    answer.setInterval(50);
    // The window's constructor waits in the modal login dialog, so the answer has to come from a
    // timer started beforehand. It looks every 50 ms and does nothing until the dialog is the
    // active modal widget.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<zalogar::ui::TLoginDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        // Stopped before anything else: Save processes events, and a timer still running would
        // enter this handler again for the same dialog.
        answer.stop();
        d->UserNameEdit()->setText(login);
        d->PasswordEdit()->setText(password);
        if (!loginShot) {
            loginShot = true;
            Save(d, out, QStringLiteral("login"));
        }
        d->OkButton()->click();
    });
    answer.start();
    QElapsedTimer clock;
    clock.start();
    zalogar::ui::TViewContractsForm w(data);
    if (!w.LoginAccepted()) {
        std::fprintf(stderr, "login refused\n");
        return 1;
    }
    w.resize(1180, 760);
    w.show();
    // The time includes answering the login and the settling for its picture, not just building
    // the list.
    std::printf("login to list shown: %lld ms (%d contracts listed)\n", clock.elapsed(),
                w.ContractsDS() ? w.ContractsDS()->RecordCount() : 0);
    clock.restart();
    // The clock is read straight after setText, without processing events, so it measures what
    // runs inside that call.
    w.NumFilterEdit->setText(QStringLiteral("1"));
    std::printf("keystroke in a filter to refreshed list: %lld ms\n", clock.elapsed());
    w.NumFilterEdit->clear();
    Settle(800);
    Save(&w, out, QStringLiteral("main"));

    w.ContFilterButtons->button(4)->click();
    Settle(500);
    Save(&w, out, QStringLiteral("debtors"));
    w.ContFilterButtons->button(1)->click();

    w.ClientsBookAct->trigger();
    Settle(500);
    if (auto* book = w.findChild<zalogar::ui::TBookForm*>())
        Save(book, out, QStringLiteral("book"));
    w.PlaceBookAct->trigger();
    Settle(300);
    // The clients' book may still be open beside the new one, so it is recognised by its wrapper
    // and passed over.
    for (auto* book : w.findChildren<zalogar::ui::TBookForm*>())
        if (book->Wrapper() != w.Clients())
            Save(book, out, QStringLiteral("book-places"));

    // Armed before the command is triggered, because the settings form is modal and holds up the
    // code below until it is closed. The callback runs inside that wait, and reject() ends it.
    QTimer::singleShot(300, [&] {
        if (auto* s = qobject_cast<zalogar::ui::TSettingsForm*>(QApplication::activeModalWidget())) {
            Save(s, out, QStringLiteral("settings"));
            s->reject();
        }
    });
    w.ShowSettingsAct->trigger();

    // The same arrangement for the reports form. One callback takes all three pictures, and the
    // settling in Save gives each newly chosen tab time to be drawn.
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
    // findChildren returns a list of its own, so closing a book does not disturb the loop.
    for (auto* book : w.findChildren<zalogar::ui::TBookForm*>())
        book->CloseBtn->click();
    Settle(200);
    return 0;
}
