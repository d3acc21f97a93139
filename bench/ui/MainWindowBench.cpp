// The main window on the 100 000-contract demonstration database: from the login to the
// contract list shown, from a keystroke in a filter field to the refreshed list, and the
// export of every column of all contracts to a workbook.
//
// The database is ZALOGAR_BENCH_DB when set (a local file or host:path; login MASTER with
// ZALOGAR_BENCH_PASSWORD, default "master"), otherwise one made once in the build folder
// with the demonstration data and kept for later runs. Run with QT_QPA_PLATFORM=offscreen.
//
// Times end when the contract grid has painted its rows, so they hold everything the user
// waits for: the statements, the rows read, the model reset, the column layout and the paint.

#include "data/Database.h"
#include "data/DataSet.h"
#include "demo/DemoSeed.h"
#include "data/Schema.h"
#include "shell/MainData.h"
#include "ui/Convert2Excel.h"
#include "ui/DBGrid.h"
#include "ui/DateEdit.h"
#include "ui/ErrorDisplay.h"
#include "ui/LoginDialog.h"
#include "ui/FilterPanel.h"
#include "ui/OrderView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace zalogar;

namespace {

// ZALOGAR_BENCH_CONTRACTS makes a smaller one for a quick look.
int Contracts()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ZALOGAR_BENCH_CONTRACTS", &ok);
    return ok && n > 0 ? n : 100000;
}

QString g_database;
QString g_login = QStringLiteral("MASTER");
QString g_password = QStringLiteral("master");

// Makes the demonstration database unless it is there from an earlier run. It is written
// under a temporary name first, so an interrupted seed is never taken for a finished one.
QString DemoDatabase()
{
    const QString given = qEnvironmentVariable("ZALOGAR_BENCH_DB");
    if (!given.isEmpty()) {
        if (qEnvironmentVariableIsSet("ZALOGAR_BENCH_PASSWORD"))
            g_password = qEnvironmentVariable("ZALOGAR_BENCH_PASSWORD");
        return given;
    }
    const QString path =
        QDir(QStringLiteral(ZALOGAR_BENCH_DIR)).filePath(QStringLiteral("demo-%1.fdb").arg(Contracts()));
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    std::fprintf(stderr, "making the demonstration database %s (once)...\n", qPrintable(path));
    const TAdminCredentials admin;
    TSchema().CreateDatabase(partial, admin);
    {
        TDatabase db;
        TSchema::ConnectAdmin(db, partial, admin);
        TNewAgent master;
        master.login = g_login;
        master.name = QStringLiteral("Мастер");
        master.groupId = 1;
        TSchema::AddAgent(db, master, false);
        TDemoSeedOptions o;
        o.contracts = Contracts();
        TDemoSeed::Run(db, o, [](const QString& line) { std::fprintf(stderr, "  %s\n", qPrintable(line)); });
        // The indexes were made on empty tables; after a bulk load their statistics are asked
        // for again (as a restore would), or the plans are those of an empty database.
        db.Exec(QStringLiteral("execute block as declare variable n varchar(63); begin "
                               "for select trim(RDB$INDEX_NAME) from RDB$INDICES "
                               "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 into n do "
                               "execute statement 'SET STATISTICS INDEX \"' || n || '\"'; end"));
        db.Disconnect();
    }
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot rename the demonstration database");
    return path;
}

// Counts the paints of a widget.
class TPaintCounter : public QObject
{
public:
    explicit TPaintCounter(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// Runs the event loop until the counter saw a paint.
void WaitPainted(TPaintCounter& counter)
{
    QElapsedTimer t;
    t.start();
    while (counter.Count == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > 60000)
            throw std::runtime_error("the grid was never painted");
    }
}

// Answers the login dialog as soon as it shows; the clock starts at the click on "OK".
class TLoginAnswer : public QObject
{
public:
    explicit TLoginAnswer(QElapsedTimer& clock) : clock_(clock) { qApp->installEventFilter(this); }
    ~TLoginAnswer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            if (auto* d = qobject_cast<ui::TLoginDialog*>(o)) {
                QMetaObject::invokeMethod(
                    d,
                    [this, d] {
                        d->UserNameEdit()->setText(g_login);
                        d->PasswordEdit()->setText(g_password);
                        clock_.start();
                        d->OkButton()->click();
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QElapsedTimer& clock_;
};

// A program run: db.ini naming the database, the data module, the main window.
class TProgram
{
public:
    TProgram()
    {
        QFile ini(QDir(dir_.path()).filePath(QStringLiteral("db.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write db.ini");
        ini.write(QStringLiteral("[VER]\nACTIVE=1\n[DB]\nPATH=%1\n[DB2]\nPATH=%1\n").arg(g_database).toUtf8());
        ini.close();
        data_ = std::make_unique<TMainDataMod>(dir_.path());
    }

    // Logs in and shows the window; returns the milliseconds from "OK" to the painted list.
    double Start()
    {
        window_.reset();
        QElapsedTimer clock;
        {
            TLoginAnswer answer(clock);
            window_ = std::make_unique<ui::TViewContractsForm>(*data_);
        }
        if (!window_->LoginAccepted())
            throw std::runtime_error("login refused");
        window_->SetTerminateHandler([] {});
        TPaintCounter painted(window_->ContractsGrid->viewport());
        window_->resize(1180, 760);
        window_->show();
        WaitPainted(painted);
        return clock.nsecsElapsed() / 1e6;
    }

    ui::TViewContractsForm& Window() { return *window_; }
    int Rows() const { return window_->ContractsDS() ? window_->ContractsDS()->RecordCount() : 0; }
    void Stop() { window_.reset(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TMainDataMod> data_;
    std::unique_ptr<ui::TViewContractsForm> window_;
};

// One window for the keystroke cases, logged in once.
TProgram& Shown()
{
    static TProgram* program = [] {
        auto* p = new TProgram;
        p->Start();
        return p;
    }();
    return *program;
}

void BM_LoginToList(benchmark::State& state)
{
    TProgram program;
    int rows = 0;
    for (auto _ : state) {
        state.SetIterationTime(program.Start() / 1000.0);
        rows = program.Rows();
        program.Stop();
    }
    state.counters["rows"] = rows;
}

// A key as the keyboard sends it (any letter, not only the ASCII ones QTest knows).
void TypeKey(QWidget* w, QChar key)
{
    const int code = key.unicode() < 128 ? QChar(key).toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(key));
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(key));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Types `key` into the field (the list refreshes) and erases it again (the full list comes
// back): with `timeErase` the erasing is timed, otherwise the typing.
void Keystroke(benchmark::State& state, QLineEdit* ui::TFilterPanel::*field, QChar key, bool timeErase = false)
{
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    QLineEdit* edit = w.Filter->*field;
    edit->clear();
    edit->setFocus();
    int rows = 0;
    for (auto _ : state) {
        TPaintCounter painted(w.ContractsGrid->viewport());
        QElapsedTimer clock;
        clock.start();
        TypeKey(edit, key);
        WaitPainted(painted);
        if (!timeErase) {
            state.SetIterationTime(clock.nsecsElapsed() / 1e9);
            rows = program.Rows();
        }
        TPaintCounter cleared(w.ContractsGrid->viewport());
        clock.start();
        QTest::keyClick(edit, Qt::Key_Backspace);
        WaitPainted(cleared);
        if (timeErase) {
            state.SetIterationTime(clock.nsecsElapsed() / 1e9);
            rows = program.Rows();
        }
    }
    state.counters["rows"] = rows;
    edit->clear();
}

void BM_KeystrokeNumber(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::NumFilterEdit, QLatin1Char('1'));
}

void BM_KeystrokeClient(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::FIOFilterEdit, QChar(0x041A)); // "К"
}

void BM_EraseNumber(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::NumFilterEdit, QLatin1Char('1'), true);
}

void BM_EraseClient(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::FIOFilterEdit, QChar(0x041A), true);
}

void BM_KeystrokeAgent(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::AgentFilterEdit, QChar(0x041A));
}

// The last digit that completes a date in the date filter, to the refreshed list; the date is
// cleared again untimed.
void BM_DateCompleted(benchmark::State& state)
{
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    QLineEdit* edit = w.Filter->DateFilterEdit;
    int rows = 0;
    for (auto _ : state) {
        edit->clear();
        edit->setFocus();
        edit->setCursorPosition(0);
        for (QChar c : QStringLiteral("1503202"))
            TypeKey(edit, c);
        QCoreApplication::processEvents();
        TPaintCounter painted(w.ContractsGrid->viewport());
        QElapsedTimer clock;
        clock.start();
        TypeKey(edit, QLatin1Char('5'));
        WaitPainted(painted);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        rows = program.Rows();
        TPaintCounter cleared(w.ContractsGrid->viewport());
        edit->clear();
        WaitPainted(cleared);
    }
    state.counters["rows"] = rows;
}

// Each state of the contract list clicked to the refreshed list (Открытые, Закрытые,
// Реализованные, Все), starting from Все.
void BM_States(benchmark::State& state)
{
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    const int id = static_cast<int>(state.range(0));
    QAbstractButton* target = w.Filter->ContFilterButtons->button(id);
    QAbstractButton* other = w.Filter->ContFilterButtons->button(id == 0 ? 1 : 0);
    int rows = 0;
    for (auto _ : state) {
        TPaintCounter away(w.ContractsGrid->viewport());
        other->click();
        WaitPainted(away);
        TPaintCounter painted(w.ContractsGrid->viewport());
        QElapsedTimer clock;
        clock.start();
        target->click();
        WaitPainted(painted);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        rows = program.Rows();
    }
    state.counters["rows"] = rows;
    w.Filter->ContFilterButtons->button(1)->click();
}

// "Должники" clicked to the debtor list painted; back to the contract list untimed.
void BM_Debtors(benchmark::State& state)
{
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    QAbstractButton* debtors = w.Filter->ContFilterButtons->button(4);
    QAbstractButton* all = w.Filter->ContFilterButtons->button(0);
    int rows = 0;
    for (auto _ : state) {
        TPaintCounter painted(w.ContractsGrid->viewport());
        QElapsedTimer clock;
        clock.start();
        debtors->click();
        WaitPainted(painted);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        rows = program.Rows();
        TPaintCounter back(w.ContractsGrid->viewport());
        all->click();
        WaitPainted(back);
    }
    state.counters["rows"] = rows;
}

// Peak resident memory since the last reset, in MiB (Linux: VmHWM, reset through clear_refs).
double PeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double CurrentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// "Экспорт" of every column of all contracts ("Все"): from "Экспорт" pressed in its window to
// the workbook closed under its name. The memory counters are the process's peak during the
// export and how far it rose above what the open list already held.
void BM_ExportAllColumns(benchmark::State& state)
{
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    TPaintCounter painted(w.ContractsGrid->viewport());
    w.Filter->ContFilterButtons->button(0)->click(); // "Все"
    WaitPainted(painted);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Договоры.xlsx"));
    QElapsedTimer clock;
    int columns = 0;
    ui::TExportShell shell;
    shell.ShowModal = [&](QDialog& d) {
        auto& form = dynamic_cast<ui::TFConvert2Excel&>(d);
        columns = form.ChLBox->count();
        clock.start();
        form.B_Ok->click();
        return int(QDialog::Accepted);
    };
    shell.ChooseFile = [&](QWidget*, const QString&) { return file; };
    shell.OpenFile = [](const QString&) { return true; };
    shell.Boxes.Error = [](QWidget*, const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); };
    double peak = 0, rise = 0;
    for (auto _ : state) {
        QFile::remove(file);
        const double before = CurrentMiB();
        ResetPeak();
        ui::Export2Excel(w.ContractsGrid, shell);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        peak = std::max(peak, PeakMiB());
        rise = std::max(rise, PeakMiB() - before);
        if (!QFile::exists(file)) {
            state.SkipWithError("no file written");
            return;
        }
    }
    // The sheet holds a title row and one row per contract.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    unzip.waitForFinished(120000);
    const QByteArray xml = unzip.readAllStandardOutput();
    const qsizetype last = xml.lastIndexOf("<row r=\"");
    const int sheetRows = last < 0 ? 0 : xml.mid(last + 8, 12).split('"').value(0).toInt();
    if (sheetRows != program.Rows() + 1)
        state.SkipWithError("the sheet's rows differ from the list's");
    state.counters["rows"] = program.Rows();
    state.counters["columns"] = columns;
    state.counters["file_MiB"] = QFileInfo(file).size() / 1048576.0;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["export_rise_MiB"] = rise;
}

BENCHMARK(BM_LoginToList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_KeystrokeNumber)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_KeystrokeClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_EraseNumber)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_EraseClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_KeystrokeAgent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_DateCompleted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_States)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->DenseRange(0, 3);
BENCHMARK(BM_Debtors)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ExportAllColumns)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform's notes on every window say nothing about the times.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "qt: ", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::TApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZalogarBench"));
    QCoreApplication::setApplicationName(QStringLiteral("zalogar2-bench"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Settings of its own: remembered windows and logins of a real user stay untouched.
    QTemporaryDir settings;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    TDatabase::PrepareEmbeddedEngine();
    // Errors go to the console instead of a message box nobody answers.
    ui::SetErrorSink([](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });

    benchmark::Initialize(&argc, argv);
    try {
        g_database = DemoDatabase();
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(ui::ExceptionText(std::current_exception())));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
