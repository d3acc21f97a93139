// "Проценты за период" and its detailed form on the 100 000-contract demonstration database:
// each of the two reports of both variants for one month and for one year, prepared (the day
// sums, the settlement of every sale of the period and the layout of every page) and written
// as a PDF file.
//
// The database is ZALOGAR_BENCH_DB (a local file made with "zalogar2-admin create-db" and
// "seed-demo --contracts 100000"); the periods end with the month before ZALOGAR_BENCH_END
// (DD.MM.YYYY, default today), the last day of the demonstration data. Run with
// QT_QPA_PLATFORM=offscreen.

#include "data/Database.h"
#include "data/Schema.h"
#include "domain/Contracts.h"
#include "reports/PeriodPercData.h"
#include "reports/engine/ReportRenderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zalogar;
using namespace zalogar::report;

namespace {

struct TBenchDb
{
    TDatabase db;
    std::unique_ptr<TContracts> settlement;
    QDate monthStart, monthEnd, yearStart;
    QTemporaryDir dir;

    TBenchDb()
    {
        TDatabase::PrepareEmbeddedEngine();
        TSchema::ConnectAdmin(db, qEnvironmentVariable("ZALOGAR_BENCH_DB"), TAdminCredentials());
        settlement = std::make_unique<TContracts>(&db);
        QDate end = QDate::fromString(qEnvironmentVariable("ZALOGAR_BENCH_END"), QStringLiteral("dd.MM.yyyy"));
        if (!end.isValid())
            end = QDate::currentDate();
        monthStart = QDate(end.year(), end.month(), 1).addMonths(-1);
        monthEnd = monthStart.addMonths(1).addDays(-1);
        yearStart = monthStart.addMonths(-11);
    }
};

TBenchDb& Bench()
{
    static TBenchDb b;
    return b;
}

// range(0): 1 or 2, the variant; range(1): 1 the detailed report; range(2): 12 a year, else a month.
std::unique_ptr<TInterestReport> Make(const benchmark::State& state)
{
    TBenchDb& b = Bench();
    const bool second = state.range(0) == 2;
    const bool detailed = state.range(1) == 1;
    std::unique_ptr<TInterestReport> rep;
    if (detailed && second)
        rep = std::make_unique<TPenaltyPeriodPercDetReport>(&b.db);
    else if (detailed)
        rep = std::make_unique<TPeriodPercDetReport>(&b.db, b.settlement.get());
    else if (second)
        rep = std::make_unique<TPenaltyPeriodPercReport>(&b.db);
    else
        rep = std::make_unique<TPeriodPercReport>(&b.db, b.settlement.get());
    rep->SetInputs(state.range(2) == 12 ? b.yearStart : b.monthStart, b.monthEnd, false);
    return rep;
}

void Label(benchmark::State& state)
{
    state.SetLabel(std::string(state.range(0) == 2 ? "variant 2, " : "variant 1, ") +
                   (state.range(1) == 1 ? "detailed, " : "daily, ") + (state.range(2) == 12 ? "year" : "month"));
}

void BM_PreparePeriodPerc(benchmark::State& state)
{
    std::unique_ptr<TInterestReport> rep = Make(state);
    size_t pages = 0;
    for (auto _ : state) {
        const TPreparedReport prepared = rep->Prepare();
        pages = prepared.pages.size();
    }
    state.counters["rows"] = double(rep->Query().RowCount());
    state.counters["pages"] = double(pages);
    Label(state);
}

// Only the reading: the report's query and the settlement of the period's sales.
void BM_OpenPeriodPerc(benchmark::State& state)
{
    std::unique_ptr<TInterestReport> rep = Make(state);
    for (auto _ : state) {
        rep->SetInputs(state.range(2) == 12 ? Bench().yearStart : Bench().monthStart, Bench().monthEnd, false);
        rep->DataSet().Open();
    }
    state.counters["rows"] = double(rep->Query().RowCount());
    Label(state);
}

void BM_RenderPeriodPercPdf(benchmark::State& state)
{
    std::unique_ptr<TInterestReport> rep = Make(state);
    const TPreparedReport prepared = rep->Prepare();
    const QString file = Bench().dir.filePath(QStringLiteral("periodPerc.pdf"));
    for (auto _ : state)
        TReportRenderer::SavePdf(prepared, file);
    state.counters["pages"] = double(prepared.pages.size());
    state.counters["kB"] = double(QFile(file).size()) / 1024.0;
    Label(state);
}

void Periods(benchmark::internal::Benchmark* b)
{
    for (int variant : {1, 2})
        for (int detailed : {0, 1})
            for (int months : {1, 12})
                b->Args({variant, detailed, months});
}

BENCHMARK(BM_PreparePeriodPerc)->Apply(Periods)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPeriodPerc)->Apply(Periods)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPeriodPercPdf)->Apply(Periods)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("ZALOGAR_BENCH_DB")) {
        std::fprintf(stderr,
                     "ZALOGAR_BENCH_DB: the demonstration database (zalogar2-admin seed-demo --contracts 100000)\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Bench();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
