// Copies of the 100 000-contract demonstration database: the backup (gbak's stream through
// the embedded engine's service, piped into pigz or gzip, with its record taken beside it), the
// record alone, the restore into a new file with its check, the verification against the
// source, and one full read of every table (count(*) of each, as isql would), the yardstick for
// the backup. The copy's size is reported as a counter.
//
// The database is ZALOGAR_BENCH_DB (a local file of its own: the benchmark reads it only);
// the copies go to a temporary folder.

#include "backup/Backup.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "domain/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zalogar;

namespace {

QString Source()
{
    return qEnvironmentVariable("ZALOGAR_BENCH_DB");
}

QTemporaryDir& Work()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zalogar-bench-backup-XXXXXX"));
    return dir;
}

QString Copy()
{
    return Work().filePath(QStringLiteral("copy.fbk.gz"));
}

void BM_FullRead(benchmark::State& state)
{
    TDatabase::PrepareEmbeddedEngine();
    TDatabase db;
    TSchema::ConnectAdmin(db, Source(), {});
    QStringList tables;
    QSqlQuery q = db.Exec(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                         "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"));
    while (q.next())
        tables << q.value(0).toString();
    for (auto _ : state) {
        qint64 rows = 0;
        for (const QString& t : tables)
            rows += db.Scalar(QStringLiteral("select count(*) from %1").arg(t)).toLongLong();
        state.counters["rows"] = static_cast<double>(rows);
    }
}

// The record beside a copy: every table's rows and both variants' debts (taken beside the
// backup, on a thread of its own).
void BM_Snapshot(benchmark::State& state)
{
    TDatabase::PrepareEmbeddedEngine();
    TDatabase db;
    TSchema::ConnectAdmin(db, Source(), {});
    for (auto _ : state) {
        const TDbSnapshot s = TBackup::Snapshot(db, TClock::Today());
        state.counters["contracts"] = s.contracts + s.penaltyContracts;
    }
}

void BM_Backup(benchmark::State& state)
{
    for (auto _ : state) {
        QFile::remove(Copy());
        TBackup::Backup(Source(), Copy(), {});
    }
    state.counters["copy_MB"] = QFileInfo(Copy()).size() / 1048576.0;
    state.counters["source_MB"] = QFileInfo(Source()).size() / 1048576.0;
}

void BM_Restore(benchmark::State& state)
{
    const QString target = Work().filePath(QStringLiteral("restored.fdb"));
    for (auto _ : state) {
        QFile::remove(target);
        const TDbSnapshot s = TBackup::Restore(Copy(), target, {}, TClock::Today());
        state.counters["contracts"] = s.contracts + s.penaltyContracts;
    }
    QFile::remove(target);
}

void BM_Verify(benchmark::State& state)
{
    for (auto _ : state) {
        const TVerifyResult r = TBackup::Verify(Copy(), Source(), {}, TClock::Today());
        if (!r.Ok())
            state.SkipWithError("the copy differs from the source");
    }
}

} // namespace

BENCHMARK(BM_FullRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (Source().isEmpty() || !QFileInfo::exists(Source())) {
        std::fprintf(stderr, "ZALOGAR_BENCH_DB: a local demonstration database\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
