// Point reads on the demonstration database: one contract's operations (what the operations
// grid and the debt panel read at every move in the contract list) through Qt's driver, as
// every read was made before, and through the connection's read session.
//
// The database is ZALOGAR_BENCH_DB (a local file or host:path; SYSDBA with
// ZALOGAR_BENCH_PASSWORD for a server), for example a copy of a 100 000-contract demo made by
// "zalogar2-admin seed-demo".

#include "data/Database.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace zalogar;

namespace {

const QString kOperations = QStringLiteral(
    "select OP_ID, OP_DATE, OP_SUM, OP_PERC_SUM from OPERATIONS where DEPOSIT_ID = ? and OP_DATE is not null "
    "order by OP_DATE, OP_ID");

TDatabase& Db()
{
    static std::unique_ptr<TDatabase> db = [] {
        auto d = std::make_unique<TDatabase>();
        d->SetDatabaseName(qEnvironmentVariable("ZALOGAR_BENCH_DB"));
        d->SetParams(TDatabase::LoginParams(QStringLiteral("SYSDBA"), qEnvironmentVariable("ZALOGAR_BENCH_PASSWORD")));
        d->Connect();
        return d;
    }();
    return *db;
}

// Contract ids spread over the database.
const std::vector<int>& Ids()
{
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        QSqlQuery q = Db().Exec(
            QStringLiteral("select first 500 CONTRACT_ID from CONTRACTS order by CONTRACT_ID desc"));
        while (q.next())
            v.push_back(q.value(0).toInt());
        q.finish();
        return v;
    }();
    return ids;
}

void BM_PointReadDriver(benchmark::State& state)
{
    const std::vector<int>& ids = Ids();
    size_t i = 0;
    for (auto _ : state) {
        QSqlQuery q = Db().Exec(kOperations, {ids[i++ % ids.size()]});
        while (q.next())
            benchmark::DoNotOptimize(q.value(2));
        q.finish();
    }
}

void BM_PointReadSession(benchmark::State& state)
{
    const std::vector<int>& ids = Ids();
    size_t i = 0;
    for (auto _ : state) {
        const TReadResult r = Db().Read(kOperations, {ids[i++ % ids.size()]});
        benchmark::DoNotOptimize(r.Rows.size());
    }
}

BENCHMARK(BM_PointReadDriver)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointReadSession)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("ZALOGAR_BENCH_DB")) {
        std::fprintf(stderr, "set ZALOGAR_BENCH_DB to a demonstration database\n");
        return 1;
    }
    TDatabase::PrepareEmbeddedEngine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
