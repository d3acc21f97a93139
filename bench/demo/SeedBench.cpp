// The demonstration load (what "zalogar2-admin seed-demo" does) into a new embedded database:
// 10 000 and 100 000 contracts, one load each. Counters: the rows written (operations of both
// variants), rows a second, the file's size and the process's peak memory.
//
// The files go to ZALOGAR_BENCH_SEED_DIR (default: the system's temporary folder) and are
// deleted after each run: a load of 100 000 contracts takes about half a gigabyte.

#include "data/Database.h"
#include "data/Schema.h"
#include "demo/DemoSeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace zalogar;

namespace {

QString Folder()
{
    const QString dir = qEnvironmentVariable("ZALOGAR_BENCH_SEED_DIR");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

void BM_SeedDemo(benchmark::State& state)
{
    TDatabase::PrepareEmbeddedEngine();
    QTemporaryDir dir(Folder() + QStringLiteral("/zalogar-bench-seed-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("demo.fdb"));
    TDemoSeedOptions o;
    o.contracts = static_cast<int>(state.range(0));
    o.endDate = QDate(2026, 12, 19);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        TSchema().CreateDatabase(path, {});
        TDatabase db;
        TSchema::ConnectAdmin(db, path, {});
        state.ResumeTiming();
        const TDemoSeedResult r = TDemoSeed::Run(db, o);
        state.PauseTiming();
        const double ops = static_cast<double>(r.operations + r.penaltyOperations);
        state.counters["operations"] = ops;
        state.counters["contracts_per_s"] = benchmark::Counter(o.contracts, benchmark::Counter::kIsRate);
        db.Disconnect();
        state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        QFile::remove(path);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_SeedDemo)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
