// The period lists on the 100 000-contract demonstration database: each report of both
// variants for one month and for one year (the statements, the sums, the settlements of the
// sold contracts and the layout of every page), the change log of a month, and the storage
// list (its statement, its report and the grid of the window).
//
// The database is ZALOGAR_BENCH_DB (a local file made with "zalogar2-admin create-db" and
// "seed-demo --contracts 100000"); the periods end with the month before ZALOGAR_BENCH_END
// (DD.MM.YYYY, default today), the last day of the demonstration data. Run with
// QT_QPA_PLATFORM=offscreen.

#include "data/Database.h"
#include "data/Schema.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"
#include "reports/PenaltyReportsUnit.h"
#include "reports/PeriodListsData.h"

#include <QApplication>
#include <QLocale>
#include <QTabWidget>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace zalogar;
using namespace zalogar::report;

namespace {

// The open database, a contracts object for each variant and the two periods, shared by all the
// benchmarks. db is declared first so that it outlives the two objects holding its address.
struct TBenchDb
{
    TDatabase db;
    std::unique_ptr<TContracts> first;
    std::unique_ptr<TContracts> second;
    TPeriod month;
    TPeriod year;

    TBenchDb()
    {
        TDatabase::PrepareEmbeddedEngine();
        TSchema::ConnectAdmin(db, qEnvironmentVariable("ZALOGAR_BENCH_DB"), TAdminCredentials());
        first = std::make_unique<TContracts>(&db);
        // Kept through the base class, so the callers pick a variant by choosing a pointer.
        second = std::make_unique<TPenaltyContracts>(&db);
        QDate end = QDate::fromString(qEnvironmentVariable("ZALOGAR_BENCH_END"), QStringLiteral("dd.MM.yyyy"));
        // An unset variable gives an invalid date just as a mistyped one does, and both fall back
        // to today.
        if (!end.isValid())
            end = QDate::currentDate();
        // With 19.12.2026 as the end, monthStart is 01.11.2026, the month runs to 30.11.2026 and
        // the year from 01.12.2025 to 30.11.2026. The current month is left out because it may be
        // incomplete.
        const QDate monthStart = QDate(end.year(), end.month(), 1).addMonths(-1);
        // One month on and one day back gives the last day whatever the month's length.
        month = {monthStart, monthStart.addMonths(1).addDays(-1), false};
        // Eleven months back, not twelve: the month itself is the twelfth.
        year = {monthStart.addMonths(-11), month.end, false};
    }
};

// The connection is opened at the first call, which main makes before any benchmark runs.
TBenchDb& Bench()
{
    static TBenchDb b;
    return b;
}

using TMaker = std::function<std::unique_ptr<TPeriodListReport>(bool second)>;

// The common body of the period reports. The report object is made once, outside the timing, and
// Prepare is repeated on it, so each pass measures the statements and the layout but not the
// construction.
void RunList(benchmark::State& state, const TMaker& make, bool yearLong)
{
    // 2 is the penalty variant; any other argument means the first one.
    const bool second = state.range(0) == 2;
    std::unique_ptr<TPeriodListReport> rep = make(second);
    const TPeriod& period = yearLong ? Bench().year : Bench().month;
    size_t pages = 0;
    for (auto _ : state) {
        const TPreparedReport prepared = rep->Prepare(period);
        pages = prepared.pages.size();
    }
    // Read after the loop, since the query holds its rows only once Prepare has run; the figure is
    // that of the last pass.
    state.counters["rows"] = double(rep->MainQuery().RowCount());
    state.counters["pages"] = double(pages);
}

// Gives the reports their variant; the storage benchmark uses it too, so both read the argument
// alike.
const TListVariant& VariantOf(bool second)
{
    return second ? PenaltyListVariant() : FirstListVariant();
}

std::unique_ptr<TPeriodListReport> Opened(bool second)
{
    return std::make_unique<TOpenedReport>(&Bench().db, VariantOf(second));
}
// The same report class as Opened; the extra true switches it to the sums.
std::unique_ptr<TPeriodListReport> Sums(bool second)
{
    return std::make_unique<TOpenedReport>(&Bench().db, VariantOf(second), true);
}
std::unique_ptr<TPeriodListReport> Closed(bool second)
{
    return std::make_unique<TClosedReport>(&Bench().db, VariantOf(second));
}
// Also needs a contracts object, for the settlements, and it must be of the same variant as the
// list. Bench() keeps ownership of it; the report gets a bare pointer.
std::unique_ptr<TPeriodListReport> Saled(bool second)
{
    return std::make_unique<TSaledReport>(&Bench().db, VariantOf(second),
                                          second ? Bench().second.get() : Bench().first.get());
}

// The eight functions from here on differ only in the maker and the period they hand to RunList.
void BM_OpenedMonth(benchmark::State& s)
{
    RunList(s, Opened, false);
}
void BM_OpenedYear(benchmark::State& s)
{
    RunList(s, Opened, true);
}
void BM_ContractsSumsMonth(benchmark::State& s)
{
    RunList(s, Sums, false);
}
void BM_ContractsSumsYear(benchmark::State& s)
{
    RunList(s, Sums, true);
}
void BM_ClosedMonth(benchmark::State& s)
{
    RunList(s, Closed, false);
}
void BM_ClosedYear(benchmark::State& s)
{
    RunList(s, Closed, true);
}
void BM_SaledMonth(benchmark::State& s)
{
    RunList(s, Saled, false);
}
void BM_SaledYear(benchmark::State& s)
{
    RunList(s, Saled, true);
}
// The argument is the variant.
BENCHMARK(BM_OpenedMonth)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// Each Arg is a run of its own, listed as BM_OpenedYear/1 and BM_OpenedYear/2, so one variant can
// be picked with a filter.
BENCHMARK(BM_OpenedYear)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContractsSumsMonth)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContractsSumsYear)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosedMonth)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosedYear)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaledMonth)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaledYear)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The log is not split by variant, so there is no argument. Only the dates of the filter are set;
// its other fields keep their defaults.
void BM_LogMonth(benchmark::State& state)
{
    TLogReport log(&Bench().db);
    TLogFilter f;
    f.start = Bench().month.start;
    f.end = Bench().month.end;
    for (auto _ : state)
        benchmark::DoNotOptimize(log.Prepare(f).pages.size());
    state.counters["rows"] = double(log.LogQuery().RowCount());
}
BENCHMARK(BM_LogMonth)->Unit(benchmark::kMillisecond);

// Open is inside the loop so that the statement is run again at each pass; otherwise only the
// layout would be timed after the first.
void BM_StorageReport(benchmark::State& state)
{
    TStorageList list(&Bench().db, VariantOf(state.range(0) == 2));
    size_t pages = 0;
    for (auto _ : state) {
        list.Open();
        pages = list.Prepare().pages.size();
    }
    state.counters["rows"] = double(list.StorageQuery().RowCount());
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_StorageReport)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The tab shown: the statement and the grid filled.
void BM_StorageGrid(benchmark::State& state)
{
    // The form is built before the loop and never shown: the tab's handler is called directly, so
    // window creation and painting stay out of the time.
    std::unique_ptr<TReportsForm> form;
    if (state.range(0) == 2)
        form = std::make_unique<TPenaltyReportsForm>(nullptr, &Bench().db);
    else
        form = std::make_unique<TReportsForm>(nullptr, &Bench().db);
    for (auto _ : state)
        form->storageTabShow();
    // Counts the grid's rows, not the query's, which shows that the grid was really filled.
    state.counters["rows"] = double(form->DBGrid1->rowCount());
}
BENCHMARK(BM_StorageGrid)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

// The order matters: the platform and the database name are checked before the application object
// exists, and the database is opened before the benchmarks start.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Checked here because the constructor of TBenchDb takes the name as it is.
    if (qEnvironmentVariableIsEmpty("ZALOGAR_BENCH_DB")) {
        std::fprintf(stderr, "ZALOGAR_BENCH_DB must name a demonstration database (zalogar2-admin create-db, "
                             "seed-demo --contracts 100000)\n");
        return 1;
    }
    // The storage grid benchmark creates widgets, which need a QApplication; a QGuiApplication
    // would not do.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Connects now, so that the first benchmark does not carry the cost.
    Bench();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
