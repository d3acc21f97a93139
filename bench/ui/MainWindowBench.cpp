// What the user waits for in the main window on the 100 000-contract demonstration database:
// the login to the contract list shown, "Должники", a keystroke typed or erased in each filter
// field, a date completed, each state, the contract chooser of the interest calculation, the
// export of every column of all contracts, and `zalogar2-admin debts`. Beside each figure stands
// the engine's own time for the same rows (the list's select run through the client API,
// fetched to the end and to the first screen) and the peak memory of the process; a table of
// them all is printed at the end.
//
// The database is ZALOGAR_BENCH_DB when set (a local file or host:path; login MASTER with
// ZALOGAR_BENCH_PASSWORD, default "master"), otherwise one made once in the build folder
// with the demonstration data and kept for later runs. Run with QT_QPA_PLATFORM=offscreen.
//
// Times end when the contract grid has painted its rows, so they hold everything the user
// waits for: the statements, the rows read, the model reset, the column layout and the paint.
// Each work is a benchmark of its own (--benchmark_filter=Debtors runs one); tools/bench.sh
// runs the table.

#include "EngineTime.h"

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
#include "ui/BookForm.h"
#include "reports/OpsReportUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

extern char** environ;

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

// A database with the master g_login and `contracts` demonstration contracts (none: an empty
// one), written under a temporary name first, so an interrupted seed is never taken for a
// finished one.
void MakeDatabase(const QString& path, int contracts)
{
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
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
        if (contracts > 0) {
            TDemoSeedOptions o;
            o.contracts = contracts;
            TDemoSeed::Run(db, o, [](const QString& line) { std::fprintf(stderr, "  %s\n", qPrintable(line)); });
        }
        db.Disconnect();
    }
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot rename the demonstration database");
}

// Makes the demonstration database unless it is there from an earlier run.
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
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "making the demonstration database %s (once)...\n", qPrintable(path));
        MakeDatabase(path, Contracts());
    }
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
        if (t.elapsed() > 600000)
            throw std::runtime_error("the grid was never painted");
    }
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

// The process's peak memory while the benchmark ran, as counter "peak_MiB".
class TPeak
{
public:
    explicit TPeak(benchmark::State& state) : state_(state) { ResetPeak(); }
    ~TPeak() { state_.counters["peak_MiB"] = PeakMiB(); }

private:
    benchmark::State& state_;
};

// Answers the login dialog as soon as it shows; the clock starts at the click on "OK". A
// refused login (the dialog stays) or a message box (an old schema, say) is told on the
// console and cancelled, or the benchmark would wait for nobody.
class TLoginAnswer : public QObject
{
public:
    explicit TLoginAnswer(QElapsedTimer& clock) : clock_(clock) { qApp->installEventFilter(this); }
    ~TLoginAnswer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show)
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(o)) {
            std::fprintf(stderr, "at the login: %s\n", qPrintable(box->text()));
            QMetaObject::invokeMethod(box, &QMessageBox::reject, Qt::QueuedConnection);
        } else if (auto* d = qobject_cast<ui::TLoginDialog*>(o)) {
            QMetaObject::invokeMethod(
                d,
                [this, d] {
                    d->UserNameEdit()->setText(g_login);
                    d->PasswordEdit()->setText(g_password);
                    clock_.start();
                    d->OkButton()->click();
                    if (d->isVisible()) {
                        std::fprintf(stderr, "the login of %s to %s was refused\n", qPrintable(g_login),
                                     qPrintable(g_database));
                        d->reject();
                    }
                },
                Qt::QueuedConnection);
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
    explicit TProgram(const QString& database = g_database)
    {
        QFile ini(QDir(dir_.path()).filePath(QStringLiteral("db.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write db.ini");
        ini.write(QStringLiteral("[VER]\nACTIVE=1\n[DB]\nPATH=%1\n[DB2]\nPATH=%1\n").arg(database).toUtf8());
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
    TDatabase& Db() { return data_->ZalogarDb; }
    int Rows() const { return window_->ContractsDS() ? window_->ContractsDS()->RecordCount() : 0; }
    void Stop() { window_.reset(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TMainDataMod> data_;
    std::unique_ptr<ui::TViewContractsForm> window_;
};

// One window for the cases after the login, logged in once.
TProgram& Shown()
{
    static TProgram* program = [] {
        auto* p = new TProgram;
        p->Start();
        return p;
    }();
    return *program;
}

// The engine's own time for the rows the grid shows: the select of its dataset, every row
// ("engine_ms") and the first screen ("engine_first_ms"), the better of three runs each.
void EngineCounters(benchmark::State& state, TDatabase& db, const TDataSet& ds)
{
    double all = 1e300;
    double first = 1e300;
    long long rows = 0;
    for (int i = 0; i < 3; ++i) {
        const bench::TEngineTime a = bench::EngineTime(db, ds);
        all = std::min(all, a.ms);
        rows = a.rows;
        first = std::min(first, bench::EngineTime(db, ds, 100).ms);
    }
    state.counters["engine_ms"] = all;
    state.counters["engine_first_ms"] = first;
    state.counters["engine_rows"] = static_cast<double>(rows);
}

void EngineCounters(benchmark::State& state, TProgram& program)
{
    EngineCounters(state, program.Db(), *program.Window().ContractsDS());
}

// An empty database's login, the measure of the memory the program needs for itself.
void BM_LoginToListEmpty(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("empty.fdb"));
    MakeDatabase(path, 0);
    TProgram program(path);
    TPeak peak(state);
    for (auto _ : state) {
        state.SetIterationTime(program.Start() / 1000.0);
        program.Stop();
    }
}

void BM_LoginToList(benchmark::State& state)
{
    TProgram program;
    {
        // The peak is that of the list painted: counting its rows reads a list read a screen at
        // a time to its end, so they are counted after.
        TPeak peak(state);
        for (auto _ : state) {
            state.SetIterationTime(program.Start() / 1000.0);
            program.Stop();
        }
    }
    program.Start();
    state.counters["rows"] = program.Rows();
    EngineCounters(state, program);
    program.Stop();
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

// One iteration's key typed into the field and erased again with Backspace, each to the grid's
// next paint; the iteration's time is that of the erasing with `timeErase`, else of the typing.
// Answers the rows of the list the timed step left.
int TypeAndErase(benchmark::State& state, TProgram& program, QLineEdit* edit, QChar key, bool timeErase)
{
    QWidget* viewport = program.Window().ContractsGrid->viewport();
    int rows = 0;
    TPaintCounter painted(viewport);
    QElapsedTimer clock;
    clock.start();
    TypeKey(edit, key);
    WaitPainted(painted);
    if (!timeErase) {
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        rows = program.Rows();
    }
    TPaintCounter cleared(viewport);
    clock.start();
    QTest::keyClick(edit, Qt::Key_Backspace);
    WaitPainted(cleared);
    if (timeErase) {
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        rows = program.Rows();
    }
    return rows;
}

// Types `key` into the field (the list refreshes) and erases it again with Backspace (the full
// list comes back): with `timeErase` the erasing is timed, otherwise the typing. The engine's
// time is that of the list the timed step left.
void Keystroke(benchmark::State& state, QLineEdit* ui::TFilterPanel::*field, QChar key, bool timeErase = false)
{
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    QLineEdit* edit = w.Filter->*field;
    edit->clear();
    edit->setFocus();
    int rows = 0;
    {
        TPeak peak(state);
        for (auto _ : state) {
            rows = TypeAndErase(state, program, edit, key, timeErase);
        }
    }
    state.counters["rows"] = rows;
    if (!timeErase) {
        TPaintCounter painted(w.ContractsGrid->viewport());
        TypeKey(edit, key);
        WaitPainted(painted);
    }
    EngineCounters(state, program);
    edit->clear();
    QCoreApplication::processEvents();
}

constexpr QChar kCyrillicK(0x041A); // "К"

void BM_TypeNumber(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::NumFilterEdit, QLatin1Char('1'));
}

void BM_EraseNumber(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::NumFilterEdit, QLatin1Char('1'), true);
}

void BM_TypeClient(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::FIOFilterEdit, kCyrillicK);
}

void BM_EraseClient(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::FIOFilterEdit, kCyrillicK, true);
}

void BM_TypeAgent(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::AgentFilterEdit, kCyrillicK);
}

void BM_EraseAgent(benchmark::State& state)
{
    Keystroke(state, &ui::TFilterPanel::AgentFilterEdit, kCyrillicK, true);
}

// The date filter: with range(0) == 0 the last digit that completes a date, to the refreshed
// list; with 1 the Backspace that takes it away again, to the full list.
void BM_Date(benchmark::State& state)
{
    const bool erase = state.range(0) == 1;
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    QLineEdit* edit = w.Filter->DateFilterEdit;
    int rows = 0;
    {
        TPeak peak(state);
        for (auto _ : state) {
            edit->clear();
            edit->setFocus();
            edit->setCursorPosition(0);
            for (QChar c : QStringLiteral("1503202"))
                TypeKey(edit, c);
            QCoreApplication::processEvents();
            rows = TypeAndErase(state, program, edit, QLatin1Char('5'), erase);
        }
    }
    state.counters["rows"] = rows;
    if (!erase) {
        TPaintCounter painted(w.ContractsGrid->viewport());
        TypeKey(edit, QLatin1Char('5'));
        WaitPainted(painted);
    }
    EngineCounters(state, program);
    edit->clear();
    QCoreApplication::processEvents();
}

// Each state of the contract list clicked to the refreshed list (Все, Открытые, Закрытые,
// Реализованные), from another one.
void BM_States(benchmark::State& state)
{
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    const int id = static_cast<int>(state.range(0));
    QAbstractButton* target = w.Filter->ContFilterButtons->button(id);
    QAbstractButton* other = w.Filter->ContFilterButtons->button(id == 0 ? 1 : 0);
    int rows = 0;
    {
        TPeak peak(state);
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
    }
    state.counters["rows"] = rows;
    EngineCounters(state, program);
    w.Filter->ContFilterButtons->button(1)->click();
}

// "Должники" clicked to the debtor list painted; back to the open contracts untimed.
void BM_Debtors(benchmark::State& state)
{
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    QAbstractButton* debtors = w.Filter->ContFilterButtons->button(4);
    QAbstractButton* open = w.Filter->ContFilterButtons->button(1);
    auto click = [&](QAbstractButton* button) {
        TPaintCounter painted(w.ContractsGrid->viewport());
        button->click();
        WaitPainted(painted);
    };
    int rows = 0;
    double peak = 0;
    for (auto _ : state) {
        ResetPeak();
        QElapsedTimer clock;
        clock.start();
        click(debtors);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        peak = std::max(peak, PeakMiB());
        rows = program.Rows();
        click(open);
    }
    state.counters["rows"] = rows;
    state.counters["peak_MiB"] = peak;
    // The engine's part: the debtor select (the candidates), as the list ran it.
    click(debtors);
    EngineCounters(state, program);
    click(open);
}

// The contract chooser of "Расчет процентов": with range(0) == 0 the click on the ellipsis
// to the chooser's grid painted; with 1 a key typed in its search field to the grid painted
// again; with 2 that key erased. The search goes by the number (range(1) == 0, key "1") or by
// the client (1, key "К"), chosen untimed. The window and its chooser are answered as they show.
void BM_Chooser(benchmark::State& state)
{
    const int what = static_cast<int>(state.range(0));
    const bool byClient = state.range(1) == 1;
    const QString column = byClient ? QStringLiteral("ФИО клиента") : QStringLiteral("Номер");
    const QChar key = byClient ? QChar(0x041A) : QLatin1Char('1');
    TProgram& program = Shown();
    ui::TViewContractsForm& w = program.Window();
    int rows = 0;
    bool failed = false;
    const TDataSet* chooserList = nullptr;
    auto shownRows = [](ui::TBookForm* form) {
        return form->DBGrid1->model() ? form->DBGrid1->model()->rowCount() : 0;
    };
    auto onChooser = [&](ui::TBookForm* form, QElapsedTimer& clock, TPaintCounter& opened) {
        WaitPainted(opened);
        if (what == 0) {
            state.SetIterationTime(clock.nsecsElapsed() / 1e9);
            rows = shownRows(form);
        }
        if (form->FieldsCombo->findText(column) < 0) {
            failed = true;
            form->CloseBtn->click();
            return;
        }
        if (form->FieldsCombo->currentText() != column) {
            TPaintCounter chosen(form->DBGrid1->viewport());
            form->FieldsCombo->setCurrentText(column);
            WaitPainted(chosen);
        }
        QLineEdit* search = form->FieldValueEdit;
        search->setFocus();
        TPaintCounter typed(form->DBGrid1->viewport());
        clock.start();
        TypeKey(search, key);
        WaitPainted(typed);
        if (what == 1) {
            state.SetIterationTime(clock.nsecsElapsed() / 1e9);
            rows = shownRows(form);
        }
        TPaintCounter erased(form->DBGrid1->viewport());
        clock.start();
        QTest::keyClick(search, Qt::Key_Backspace);
        WaitPainted(erased);
        if (what == 2) {
            state.SetIterationTime(clock.nsecsElapsed() / 1e9);
            rows = shownRows(form);
        }
        if (what == 1) {
            TPaintCounter again(form->DBGrid1->viewport());
            TypeKey(search, key);
            WaitPainted(again);
        }
        if (!chooserList && form->DBGrid1->DataSet()) {
            EngineCounters(state, program.Db(), *form->DBGrid1->DataSet());
            chooserList = form->DBGrid1->DataSet();
        }
        form->CloseBtn->click();
    };

    // The chooser is modal inside the modal report window: both are answered from the events
    // that show them.
    class TChooserAnswer : public QObject
    {
    public:
        std::function<void(ui::TBookForm*)> OnShow;

    protected:
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show) {
                if (auto* form = qobject_cast<ui::TBookForm*>(o))
                    OnShow(form);
            }
            return false;
        }
    } answer;
    QElapsedTimer clock;
    answer.OnShow = [&](ui::TBookForm* form) {
        // Owned by the grid, which goes with the chooser.
        auto* opened = new TPaintCounter(form->DBGrid1->viewport());
        QMetaObject::invokeMethod(
            form, [&, form, opened] { onChooser(form, clock, *opened); }, Qt::QueuedConnection);
    };
    qApp->installEventFilter(&answer);
    w.SetShowModal([&](QDialog& d) {
        auto* report = dynamic_cast<report::TOpsReportForm*>(&d);
        if (!report) {
            failed = true;
            return int(QDialog::Rejected);
        }
        d.show();
        QCoreApplication::processEvents();
        TPeak peak(state);
        for (auto _ : state) {
            clock.start();
            report->NumEditButton->click();
        }
        d.hide();
        return int(QDialog::Rejected);
    });
    w.ShowPercReport->trigger();
    w.SetShowModal({});
    qApp->removeEventFilter(&answer);
    if (failed)
        state.SkipWithError("the interest calculation window or its chooser's search field was not as expected");
    state.counters["rows"] = rows;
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
    state.counters["peak_MiB"] = peak;
    state.counters["export_rise_MiB"] = rise;
    EngineCounters(state, program);
}

// `zalogar2-admin debts` of all first-variant contracts, the process from start to end, with
// its own peak memory; the engine's time is its count-and-sum scan of the same rows (the
// contracts' terms and all their operations), and the fetch of those rows to the client.
//
// The embedded engine gives a file to one process at a time, so it runs before any window of
// this process has the database open, and reads it itself only after the last run.
void BM_AdminDebts(benchmark::State& state)
{
    double peak = 0;
    long long lines = 0;
    const QByteArray exe = QByteArrayLiteral(ZALOGAR_ADMIN_EXE);
    const QByteArray path = g_database.toLocal8Bit();
    const QByteArray date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    for (auto _ : state) {
        QTemporaryDir dir;
        const QByteArray out = QDir(dir.path()).filePath(QStringLiteral("debts.txt")).toLocal8Bit();
        const char* argv[] = {exe.constData(), "debts", path.constData(), "--date", date.constData(), nullptr};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QElapsedTimer clock;
        clock.start();
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.constData(), &files, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start zalogar2-admin");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        posix_spawn_file_actions_destroy(&files);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("zalogar2-admin debts failed");
            return;
        }
        peak = std::max(peak, usage.ru_maxrss / 1024.0);
        QFile f(QString::fromLocal8Bit(out));
        f.open(QIODevice::ReadOnly);
        lines = f.readAll().count('\n');
    }
    state.counters["rows"] = static_cast<double>(lines);
    state.counters["peak_MiB"] = peak;
    TDatabase db;
    TSchema::ConnectAdmin(db, g_database, TAdminCredentials());
    double scan = 1e300;
    double fetch = 1e300;
    for (int i = 0; i < 3; ++i) {
        const double terms = bench::EngineTime(
                                 db,
                                 QStringLiteral("select count(*), sum(D.DEPOSIT_SUM), sum(D.DEPOSIT_PERC) "
                                                "from CONTRACTS C join DEPOSITS D on D.CONTRACT_ID = "
                                                "C.CONTRACT_ID"),
                                 {})
                                 .ms;
        scan = std::min(scan, terms + bench::EngineTime(db,
                                                        QStringLiteral("select count(*), sum(O.OP_SUM), "
                                                                       "sum(O.OP_PERC_SUM) from OPERATIONS O"),
                                                        {})
                                          .ms);
        fetch = std::min(fetch,
                         bench::EngineTime(db,
                                           QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_DATE, D.DEPOSIT_SUM, "
                                                          "D.DEPOSIT_PERC from CONTRACTS C join DEPOSITS D on "
                                                          "D.CONTRACT_ID = C.CONTRACT_ID"),
                                           {})
                                 .ms +
                             bench::EngineTime(db,
                                               QStringLiteral("select O.DEPOSIT_ID, O.OP_ID, O.OP_DATE, O.OP_SUM, "
                                                              "O.OP_PERC_SUM from OPERATIONS O"),
                                               {})
                                 .ms);
    }
    state.counters["engine_ms"] = scan;
    state.counters["engine_fetch_ms"] = fetch;
    db.Disconnect();
}

// ZALOGAR_BENCH_ITERATIONS=N runs every work N times instead of the count it names.
int Iter(int n)
{
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("ZALOGAR_BENCH_ITERATIONS", &ok);
    return ok && given > 0 ? given : n;
}

// `debts` first: see BM_AdminDebts.
BENCHMARK(BM_AdminDebts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(3));
BENCHMARK(BM_LoginToListEmpty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(3));
BENCHMARK(BM_LoginToList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(5));
BENCHMARK(BM_Debtors)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(3));
BENCHMARK(BM_TypeNumber)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(10));
BENCHMARK(BM_EraseNumber)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(10));
BENCHMARK(BM_TypeClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(10));
BENCHMARK(BM_EraseClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(10));
BENCHMARK(BM_TypeAgent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(10));
BENCHMARK(BM_EraseAgent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(10));
BENCHMARK(BM_Date)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(5))->DenseRange(0, 1);
BENCHMARK(BM_States)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(3))->DenseRange(0, 3);
BENCHMARK(BM_Chooser)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(Iter(5))
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1});
BENCHMARK(BM_ExportAllColumns)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Iter(3));

// What each benchmark times, for the table.
QString WorkName(const std::string& name)
{
    static const std::vector<std::pair<const char*, const char*>> names = {
        {"BM_LoginToListEmpty", "login to painted list, empty database"},
        {"BM_LoginToList", "login to painted list"},
        {"BM_Debtors", "\"Должники\" clicked to painted list"},
        {"BM_TypeNumber", "number: a key typed"},
        {"BM_EraseNumber", "number: Backspace to the full list"},
        {"BM_TypeClient", "client: a key typed"},
        {"BM_EraseClient", "client: Backspace to the full list"},
        {"BM_TypeAgent", "agent: a key typed"},
        {"BM_EraseAgent", "agent: Backspace to the full list"},
        {"BM_Date/0", "date: the digit completing it"},
        {"BM_Date/1", "date: Backspace to the full list"},
        {"BM_States/0", "state \"Все\""},
        {"BM_States/1", "state \"Открытые\""},
        {"BM_States/2", "state \"Закрытые\""},
        {"BM_States/3", "state \"Реализованные\""},
        {"BM_Chooser/0/0", "contract chooser: open"},
        {"BM_Chooser/1/0", "contract chooser: a number key typed"},
        {"BM_Chooser/2/0", "contract chooser: the number key erased"},
        {"BM_Chooser/1/1", "contract chooser: a client key typed"},
        {"BM_Chooser/2/1", "contract chooser: the client key erased"},
        {"BM_ExportAllColumns", "export of \"Все\", every column"},
        {"BM_AdminDebts", "zalogar2-admin debts (first variant)"},
    };
    for (const auto& [prefix, work] : names) {
        if (name.rfind(prefix, 0) == 0 && (name.size() == std::strlen(prefix) || name[std::strlen(prefix)] == '/' ||
                                           name[std::strlen(prefix)] == '_' || name[std::strlen(prefix)] == ':'))
            return QString::fromUtf8(work);
    }
    return QString::fromStdString(name);
}

// The console report as usual, and the table of every work at the end.
class TTableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            auto counter = [&r](const char* name, int decimals = 1) {
                const auto it = r.counters.find(name);
                return it == r.counters.end() ? QString() : QString::number(it->second.value, 'f', decimals);
            };
            QString engine = counter("engine_ms");
            if (const QString first = counter("engine_first_ms"); !first.isEmpty())
                engine += QStringLiteral(" (first 100: %1)").arg(first);
            if (const QString fetch = counter("engine_fetch_ms"); !fetch.isEmpty())
                engine += QStringLiteral(" (rows fetched: %1)").arg(fetch);
            rows_ << QStringLiteral("| %1 | %2 | %3 | %4 | %5 |")
                         .arg(WorkName(r.benchmark_name()), counter("rows", 0),
                              QString::number(r.GetAdjustedRealTime(), 'f', 1), engine, counter("peak_MiB"));
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n| work | rows | time, ms | engine, ms | peak memory, MiB |\n|---|---|---|---|---|\n");
        for (const QString& row : rows_)
            std::printf("%s\n", row.toUtf8().constData());
        std::fflush(stdout);
    }

private:
    QStringList rows_;
};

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
    TTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
