// "Общий отчет" on a large demonstration database: one month and one year, the figures
// (queries, settlement) with the layout of the pages, and the PDF written from them.
//
// The database is ZALOGAR_BENCH_DB (a local file made with "zalogar2-admin create-db" and
// "seed-demo --contracts 100000"); without it the benchmarks are skipped. Both periods end with
// the month before ZALOGAR_BENCH_END (DD.MM.YYYY, default today), the last day of the
// demonstration data: the month is that one, the year the twelve months up to it.

#include "data/Database.h"
#include "data/Schema.h"
#include "domain/Contracts.h"
#include "reports/GeneralRepData.h"
#include "reports/engine/ReportRenderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace zalogar;

namespace {

struct TBenchDb
{
    QTemporaryDir dir;
    TDatabase db;
    std::unique_ptr<TContracts> contracts;
    QDate end;
    bool ok = false;

    TBenchDb()
    {
        const QString path = qEnvironmentVariable("ZALOGAR_BENCH_DB");
        if (path.isEmpty())
            return;
        TDatabase::PrepareEmbeddedEngine();
        TSchema::ConnectAdmin(db, path, TAdminCredentials());
        contracts = std::make_unique<TContracts>(&db);
        QDate last = QDate::fromString(qEnvironmentVariable("ZALOGAR_BENCH_END"), QStringLiteral("dd.MM.yyyy"));
        if (!last.isValid())
            last = QDate::currentDate();
        end = QDate(last.year(), last.month(), 1).addDays(-1);
        ok = true;
    }
};

TBenchDb& Bench()
{
    static TBenchDb b;
    return b;
}

QDate Start(bool year)
{
    const QDate end = Bench().end;
    return year ? end.addDays(1).addYears(-1) : QDate(end.year(), end.month(), 1);
}

void Prepare(benchmark::State& state, bool year, bool full)
{
    if (!Bench().ok) {
        state.SkipWithError("ZALOGAR_BENCH_DB is not set");
        return;
    }
    size_t rows = 0, pages = 0;
    for (auto _ : state) {
        report::TGenRepData data(&Bench().db, report::GenRepQueries(), Bench().contracts->Calculator());
        const report::TPreparedReport rep = report::PrepareGeneralReport(data, Start(year), Bench().end, full, false);
        rows = data.Rows().size();
        pages = rep.pages.size();
    }
    state.counters["rows"] = double(rows);
    state.counters["pages"] = double(pages);
}

void Render(benchmark::State& state, bool year)
{
    if (!Bench().ok) {
        state.SkipWithError("ZALOGAR_BENCH_DB is not set");
        return;
    }
    report::TGenRepData data(&Bench().db, report::GenRepQueries(), Bench().contracts->Calculator());
    const report::TPreparedReport rep = report::PrepareGeneralReport(data, Start(year), Bench().end, true, false);
    const QString file = Bench().dir.filePath(QStringLiteral("general.pdf"));
    for (auto _ : state)
        report::TReportRenderer::SavePdf(rep, file);
    state.counters["pages"] = double(rep.pages.size());
    state.counters["kB"] = double(QFile(file).size()) / 1024.0;
}

void BM_PrepareGeneralMonth(benchmark::State& s)
{
    Prepare(s, false, true);
}
void BM_PrepareGeneralYear(benchmark::State& s)
{
    Prepare(s, true, true);
}
void BM_PrepareGeneralShortYear(benchmark::State& s)
{
    Prepare(s, true, false);
}
void BM_RenderGeneralMonthPdf(benchmark::State& s)
{
    Render(s, false);
}
void BM_RenderGeneralYearPdf(benchmark::State& s)
{
    Render(s, true);
}
BENCHMARK(BM_PrepareGeneralMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareGeneralYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareGeneralShortYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGeneralMonthPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderGeneralYearPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
