// The contract chooser of "Расчет процентов" on the 100 000-contract demonstration database:
// from the click on the ellipsis of the contract field to the painted list, and from a
// keystroke in the search field to the refreshed list (typed, and erased again with Backspace
// back to the whole list).
//
// The database is ZALOGAR_BENCH_DB when set (a local file), otherwise the one bench_ui makes
// in its build folder (run bench_ui once, or make one with zalogar2-admin create-db and
// seed-demo --contracts 100000). Run with QT_QPA_PLATFORM=offscreen.
//
// Times end when the chooser's grid has painted its rows: the statement, the rows read, the
// model reset, the column layout and the paint.

#include "data/Database.h"
#include "data/Schema.h"
#include "domain/Contracts.h"
#include "reports/OpsReportUnit.h"
#include "ui/BookForm.h"
#include "ui/DBGrid.h"
#include "ui/ErrorDisplay.h"
#include "ui/dialogs/EditContext.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace zalogar;

namespace {

TDatabase g_db;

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

void WaitPainted(TPaintCounter& counter)
{
    QElapsedTimer t;
    t.start();
    while (counter.Count == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > 120000)
            throw std::runtime_error("the grid was never painted");
    }
}

// Runs `work` on the chooser as soon as it shows (inside its modal loop), then closes it.
class TChooserShown : public QObject
{
public:
    explicit TChooserShown(std::function<void(ui::TBookForm&)> work) : work_(std::move(work))
    {
        qApp->installEventFilter(this);
    }
    ~TChooserShown() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            if (auto* book = qobject_cast<ui::TBookForm*>(o)) {
                QMetaObject::invokeMethod(
                    book,
                    [this, book] {
                        work_(*book);
                        book->reject();
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    std::function<void(ui::TBookForm&)> work_;
};

// The window as the main window opens it, on the contract with the lowest number.
std::unique_ptr<report::TOpsReportForm> OpsWindow(TContracts& contracts)
{
    auto form = std::make_unique<report::TOpsReportForm>();
    form->SetSources(
        &contracts, [] { return std::make_unique<TContracts>(&g_db); },
        [](QWidget* parent, TContracts& list) { return ui::ChooseContractIn(parent, list).value_or(-1); });
    form->SetContract(g_db.Scalar(QStringLiteral("select min(CONTRACT_ID) from CONTRACTS")).toInt());
    return form;
}

void BM_ChooserOpen(benchmark::State& state)
{
    TContracts contracts(&g_db);
    auto form = OpsWindow(contracts);
    form->show();
    int rows = 0;
    QElapsedTimer clock;
    TChooserShown shown([&](ui::TBookForm& book) {
        TPaintCounter painted(book.DBGrid1->viewport());
        WaitPainted(painted);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        rows = book.DBGrid1->model()->rowCount();
    });
    for (auto _ : state) {
        clock.start();
        form->NumEditButton->click();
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

// In the chooser, with the search on the column titled `column` and `typed` in the value field
// (untimed): `key` typed after it (the list narrows) and erased again (back to the list of
// `typed`); with `timeErase` the erasing is timed, otherwise the typing.
void Search(benchmark::State& state, const QString& column, const QString& typed, QChar key, bool timeErase)
{
    TContracts contracts(&g_db);
    auto form = OpsWindow(contracts);
    form->show();
    int rows = 0;
    TChooserShown shown([&](ui::TBookForm& book) {
        if (!QTest::qWaitForWindowExposed(&book))
            throw std::runtime_error("the chooser was never shown");
        book.FieldsCombo->setCurrentText(column);
        QCoreApplication::processEvents();
        QLineEdit* edit = book.FieldValueEdit;
        edit->setFocus();
        edit->setText(typed);
        QCoreApplication::processEvents();
        QAbstractItemModel* model = book.DBGrid1->model();
        for (auto _ : state) {
            TPaintCounter painted(book.DBGrid1->viewport());
            QElapsedTimer clock;
            clock.start();
            TypeKey(edit, key);
            WaitPainted(painted);
            if (!timeErase) {
                state.SetIterationTime(clock.nsecsElapsed() / 1e9);
                rows = model->rowCount();
            }
            TPaintCounter cleared(book.DBGrid1->viewport());
            clock.start();
            QTest::keyClick(edit, Qt::Key_Backspace);
            WaitPainted(cleared);
            if (timeErase) {
                state.SetIterationTime(clock.nsecsElapsed() / 1e9);
                rows = model->rowCount();
            }
        }
    });
    form->NumEditButton->click();
    state.counters["rows"] = rows;
}

void BM_SearchNumberTyped(benchmark::State& state)
{
    Search(state, QStringLiteral("Номер"), {}, QLatin1Char('7'), false);
}

void BM_SearchNumberErased(benchmark::State& state)
{
    Search(state, QStringLiteral("Номер"), {}, QLatin1Char('7'), true);
}

void BM_SearchClientTyped(benchmark::State& state)
{
    Search(state, QStringLiteral("ФИО клиента"), {}, QChar(0x041A), false); // "К"
}

void BM_SearchClientErased(benchmark::State& state)
{
    Search(state, QStringLiteral("ФИО клиента"), {}, QChar(0x041A), true);
}

// The slowest kind of search: a whole name, which few contracts have (or a letter no name
// starts with: none), leaves the engine to walk every contract to find them.
void BM_SearchClientFullName(benchmark::State& state)
{
    Search(state, QStringLiteral("ФИО клиента"), QStringLiteral("Козлова Екатерина Павловн"), QChar(0x0430), false);
}

// "Коз" from "Ко", and "Ко" from "К": the names of many clients and of fewer.
void BM_SearchClientThirdLetter(benchmark::State& state)
{
    Search(state, QStringLiteral("ФИО клиента"), QStringLiteral("Ко"), QChar(0x0437), false);
}

void BM_SearchClientSecondLetter(benchmark::State& state)
{
    Search(state, QStringLiteral("ФИО клиента"), QStringLiteral("К"), QChar(0x043E), false);
}

void BM_SearchClientNoneFound(benchmark::State& state)
{
    Search(state, QStringLiteral("ФИО клиента"), {}, QChar(0x042A), false); // "Ъ"
}

BENCHMARK(BM_ChooserOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchNumberTyped)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchNumberErased)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchClientTyped)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchClientErased)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchClientFullName)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchClientThirdLetter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchClientSecondLetter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SearchClientNoneFound)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "qt: ", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::TApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTemporaryDir settings;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    TDatabase::PrepareEmbeddedEngine();
    ui::SetErrorSink([](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });

    benchmark::Initialize(&argc, argv);
    QString path = qEnvironmentVariable("ZALOGAR_BENCH_DB");
    if (path.isEmpty())
        path = QStringLiteral(ZALOGAR_BENCH_DIR "/demo-100000.fdb");
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "no database %s: set ZALOGAR_BENCH_DB or run bench_ui once\n", qPrintable(path));
        return 1;
    }
    try {
        TSchema::ConnectAdmin(g_db, path, TAdminCredentials());
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(ui::ExceptionText(std::current_exception())));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.Disconnect();
    return 0;
}
