#pragma once
// The engine's own time for the rows a screen reads: the same select, with the same parameter
// values, prepared, run and fetched through the Firebird client API on the connection's own
// attachment, in a read-only read-committed transaction of its own. The rows stay in the
// client's buffers (no conversion, no copy), so what is left is the engine and the fetch, as
// isql would show them.

#include <QString>
#include <QVariantList>

namespace zalogar {
class TDatabase;
class TDataSet;
} // namespace zalogar

namespace zalogar::bench {

struct TEngineTime
{
    double ms = 0;
    long long rows = 0;
};

// `limit` < 0: every row; otherwise at most that many (the first screen of a list).
TEngineTime EngineTime(TDatabase& db, const QString& sql, const QVariantList& binds, long long limit = -1);
// The select a dataset ran, with its parameters.
TEngineTime EngineTime(TDatabase& db, const TDataSet& ds, long long limit = -1);

} // namespace zalogar::bench
