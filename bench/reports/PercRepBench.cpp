// The interest calculation of a ten-year contract printed day by day (about 3 700 rows):
// preparing "percRep" from the database and writing it as a PDF file.

#include "data/Database.h"
#include "data/Schema.h"
#include "domain/Contracts.h"
#include "reports/OpsReportData.h"
#include "reports/engine/ReportRenderer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zalogar;

namespace {

// Both ends are included: 3652 days, with the leap days of 2016 and 2020.
const QDate kFrom(2014, 1, 1);
const QDate kTo(2023, 12, 31);
// Serves as CONTRACT_ID and also as the DEPOSIT_ID of the operations.
constexpr int kContract = 1;

// A new database with one client, one contract and its payments, built in the constructor. The
// order of the fields matters: they are destroyed from the last to the first, so contracts goes
// before the db it points to, and the folder is removed after the database object is gone.
struct TBenchDb
{
    QTemporaryDir dir;
    TDatabase db;
    std::unique_ptr<TContracts> contracts;

    TBenchDb()
    {
        // The engine is prepared before the first database is created or opened.
        TDatabase::PrepareEmbeddedEngine();
        const QString path = dir.filePath(QStringLiteral("bench.fdb"));
        const TAdminCredentials admin;
        TSchema().CreateDatabase(path, admin);
        TSchema::ConnectAdmin(db, path, admin);
        db.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (1, ?, ?)"),
                {QStringLiteral("Иванов Иван Иванович"), QStringLiteral("ул. Ленина, 1")});
        db.Exec(QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
                               "CONTRACT_NUM) values (?, 1, ?, 0, ?)"),
                {kContract, kFrom, QStringLiteral("Б-1")});
        db.Exec(QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, OFF_FLAG) "
                               "values (?, 5000000, 600, 0)"),
                {kContract});
        // A payment of interest every month and a part of the loan every quarter.
        TTransactionGuard tr(db);
        int opId = 1;
        // The first payment is on 26.01.2014 and the last on 26.12.2023, 120 in all. Every third
        // one (opId 3, 6 and so on to 120) also has an OP_SUM, which makes 40 of them. Day 26
        // exists in every month, so addMonths never shifts the date.
        for (QDate d = kFrom.addDays(25); d <= kTo; d = d.addMonths(1), ++opId)
            db.Exec(QStringLiteral("insert into OPERATIONS (OP_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, OP_PERC_SUM, "
                                   "OP_DATE) values (?, ?, 1, ?, ?, ?)"),
                    {opId, kContract, opId % 3 == 0 ? 20000 : 0, 250000, d});
        tr.Commit();
        contracts = std::make_unique<TContracts>(&db);
    }
};

// Built at the first call and shared by all the benchmarks; main makes that call, which keeps the
// building out of the timings.
TBenchDb& Bench()
{
    static TBenchDb b;
    return b;
}

report::TPreparedReport Prepare()
{
    return report::PrepareOpsReport(*Bench().contracts, kContract, kFrom, kTo, false, QDate(2024, 1, 15),
                                    QStringLiteral("нет договора"));
}

// Each pass calculates and lays out the report afresh. The row count is read from the shared
// TContracts after the loop, so it must come before anything else recalculates its items.
void BM_PreparePercRepTenYears(benchmark::State& state)
{
    size_t rows = 0, pages = 0;
    for (auto _ : state) {
        report::TPreparedReport rep = Prepare();
        pages = rep.pages.size();
        benchmark::DoNotOptimize(rep);
    }
    rows = Bench().contracts->OpItems().size();
    state.counters["rows"] = double(rows);
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PreparePercRepTenYears)->Unit(benchmark::kMillisecond);

// The calculation without the pages, to tell how much of the preparing time is layout. Taking
// size() keeps the result in use.
void BM_CalcOpItemsTenYears(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Bench().contracts->CalcOpItems(kFrom, kTo, kContract, false).size());
}
BENCHMARK(BM_CalcOpItemsTenYears)->Unit(benchmark::kMillisecond);

// The report is prepared once, outside the loop, so only the PDF writing is timed. Every pass
// writes the same file, and the size reported is that of the last one.
void BM_RenderPercRepPdfTenYears(benchmark::State& state)
{
    const report::TPreparedReport rep = Prepare();
    const QString file = Bench().dir.filePath(QStringLiteral("percRep.pdf"));
    for (auto _ : state)
        report::TReportRenderer::SavePdf(rep, file);
    state.counters["pages"] = double(rep.pages.size());
    state.counters["kB"] = double(QFile(file).size()) / 1024.0;
    // A copy to look at or to compare with the output of another build.
    const QString keep = qEnvironmentVariable("ZALOGAR_BENCH_PDF");
    if (!keep.isEmpty()) {
        // QFile::copy refuses to overwrite, so an earlier copy has to go first.
        QFile::remove(keep);
        QFile::copy(file, keep);
    }
}
BENCHMARK(BM_RenderPercRepPdfTenYears)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object, which picks its platform plugin when constructed.
    // A value given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The fixture database and the fonts are made ready before anything is timed.
    Bench();
    // The result is dropped: this run only warms up what the timed ones use.
    Prepare();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so whatever remains is a mistyped one and ends
    // the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
