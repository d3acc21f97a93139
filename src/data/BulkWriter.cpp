/*
 * Inserts rows into several tables in bulk through the Firebird client API, inside a transaction
 * of its own. Rows wait in memory per table; when enough have gathered, or before a statement or a
 * commit, they are written out in the order the tables were added. Writing packs rows into EXECUTE
 * BLOCK statements, prepared once per row count and then reused with fresh values in the same
 * buffers. A table must be added before its rows, and the work lasts only if Commit succeeds:
 * otherwise the destructor rolls it back. The database connection must outlive the writer.
 */
#include "data/BulkWriter.h"

#include "data/ClientApi.h"
#include "data/Database.h"
#include "data/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace zalogar {

using namespace fbclient;

namespace {

const char* const kModule = "BulkWriter";

// Rows waiting in all tables before they are written.
constexpr int kFlushRows = 4096;
// Rows of one batch at most; fewer when the rows are wide. A batch's parameters travel as one
// message, which the engine limits to 64 KB, and its text is limited to 64 KB too.
constexpr int kMaxBatchRows = 64;
constexpr int kMaxMessageBytes = 48 * 1024;
// Below the engine's 64 KB because the text of a larger batch is only estimated from the one-row
// text: parameter names grow with the row number, P0_0 against P10_0.
constexpr int kMaxSqlBytes = 60 * 1024;

// The size a value of the parameter takes in the message.
int ValueBytes(const XSQLVAR& v)
{
    // The lowest bit of sqltype only says whether the value may be null, so it is masked off. A
    // VARYING value has a two-byte length in front that sqllen leaves out.
    return v.sqllen + ((v.sqltype & ~1) == SQL_VARYING ? static_cast<int>(sizeof(short)) : 0);
}

int Aligned(int n)
{
    // Rounds up to a multiple of 8, so that every slot starts aligned for the widest type: 13
    // gives 20 & ~7 = 16, and 16 stays 16.
    return (n + 7) & ~7;
}

// Null as Qt's driver takes it: besides a null variant, a null text, an invalid date or time.
bool IsNull(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    // In Qt 6 a variant holding a null QString or an invalid QDate is not null itself, so the held
    // value has to be asked.
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate:
        return !static_cast<const QDate*>(v.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    default:
        return false;
    }
}

template <typename T>
void Store(char* buf, T value)
{
    // Copies bytes, as buf is plain character storage and not an object of type T.
    std::memcpy(buf, &value, sizeof value);
}

} // namespace

// One statement that inserts a given number of rows of a table.
struct TBulkWriter::TBatch
{
    // Zero until allocated. A batch doesn't free its own statement: the writer's destructor does,
    // or Batch when preparing fails.
    isc_stmt_handle Handle = 0;
    TDa In;
    // The descriptors in In point into Data and Nulls, so neither vector may be resized once
    // bound. Moving the batch is fine, since a moved vector keeps its heap block.
    std::vector<char> Data;
    std::vector<ISC_SHORT> Nulls;
};

struct TBulkWriter::TTable
{
    QString Name;
    QStringList Columns;
    // Values stand in the order of Columns. Write empties the list once all its rows have been
    // executed.
    std::vector<QVariantList> Rows;
    std::map<int, TBatch> Batches; // by number of rows
    int MaxRows = 0;               // known once the one-row batch is prepared
};

TBulkWriter::TBulkWriter(TDatabase& db)
{
    attachment_ = Attachment(db.Handle());

    // As Qt's driver starts its transactions: read-write snapshot, waiting on locks.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    isc_start_transaction(status, &tr, 1, &attachment_, static_cast<unsigned short>(sizeof tpb), tpb);
    if (Failed(status))
        Raise(status, QStringLiteral("Не удалось начать транзакцию записи"));
    // Stored only after a successful start, so a nonzero transaction_ means there is something to
    // commit or roll back.
    transaction_ = tr;
}

TBulkWriter::~TBulkWriter()
{
    ISC_STATUS_ARRAY status;
    // Rows still waiting are discarded, not flushed. Statements are dropped first, then an
    // uncommitted transaction is rolled back.
    for (auto& t : tables_) {
        for (auto& [rows, b] : t->Batches) {
            if (b.Handle)
                isc_dsql_free_statement(status, &b.Handle, DSQL_drop);
        }
    }
    Rollback();
}

void TBulkWriter::Rollback() noexcept
{
    // Does nothing after Commit or an earlier Rollback. The status is ignored because this also
    // runs from the destructor and must not throw.
    if (!transaction_)
        return;
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = transaction_;
    isc_rollback_transaction(status, &tr);
    transaction_ = 0;
}

int TBulkWriter::AddTable(const QString& table, const QStringList& columns)
{
    if (columns.isEmpty())
        throw EAssertionFailed(QStringLiteral("Нет столбцов для записи в таблицу ") + table + Z_INFO(kModule));
    auto t = std::make_unique<TTable>();
    t->Name = table;
    t->Columns = columns;
    tables_.push_back(std::move(t));
    // The position in tables_ is the number Add expects. It also fixes the writing order, so a
    // parent table must be added before the tables that refer to it.
    return static_cast<int>(tables_.size()) - 1;
}

void TBulkWriter::Add(int table, const QVariantList& row)
{
    TTable& t = *tables_.at(static_cast<size_t>(table));
    if (row.size() != t.Columns.size())
        throw EAssertionFailed(QStringLiteral("Число значений не совпадает со столбцами таблицы ") + t.Name +
                               Z_INFO(kModule));
    t.Rows.push_back(row);
    // The count covers all tables together, so this call may write rows of other tables and raise
    // an error caused by a row added earlier.
    if (++waiting_ >= kFlushRows)
        Flush();
}

void TBulkWriter::Exec(const QString& sql, const QString& what)
{
    // The waiting rows go first so that the statement sees them; it runs in the same transaction
    // and is undone with them.
    Flush();
    const QByteArray text = sql.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = transaction_;
    isc_dsql_execute_immediate(status, &attachment_, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr);
    if (Failed(status))
        Raise(status, what);
}

void TBulkWriter::Flush()
{
    // Parents before children: the tables in the order they were added.
    for (auto& t : tables_)
        Write(*t);
    waiting_ = 0;
}

void TBulkWriter::Commit()
{
    Flush();
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = transaction_;
    isc_commit_transaction(status, &tr);
    if (Failed(status))
        Raise(status, QStringLiteral("Не удалось зафиксировать транзакцию"));
    // Cleared only after success: if the commit fails, the handle remains for Rollback. No new
    // transaction is begun here, so the commit ends the writer's work.
    transaction_ = 0;
}

TBulkWriter::TBatch& TBulkWriter::Batch(TTable& t, int rows)
{
    // A map keeps its elements in place, so the returned reference stays valid when batches of
    // other sizes are added.
    auto it = t.Batches.find(rows);
    if (it != t.Batches.end())
        return it->second;

    // Each parameter takes the type of its column, so the engine converts and checks a value
    // exactly as it does for the driver's one-row insert.
    QString params;
    QString body;
    const QString cols = t.Columns.join(QStringLiteral(", "));
    // Parameters are numbered by row, then column: two rows of three columns give P0_0, P0_1,
    // P0_2, P1_0, P1_1, P1_2. Write fills them by the same order, r * columns + c.
    for (int r = 0; r < rows; ++r) {
        QStringList names;
        for (int c = 0; c < t.Columns.size(); ++c) {
            const QString name = QStringLiteral("P%1_%2").arg(r).arg(c);
            if (!params.isEmpty())
                params += QStringLiteral(", ");
            params += name + QStringLiteral(" TYPE OF COLUMN ") + t.Name + QLatin1Char('.') + t.Columns[c] +
                      QStringLiteral(" = ?");
            names << QLatin1Char(':') + name;
        }
        body += QStringLiteral("INSERT INTO ") + t.Name + QStringLiteral(" (") + cols + QStringLiteral(") VALUES (") +
                names.join(QStringLiteral(", ")) + QStringLiteral("); ");
    }
    const QByteArray text = (QStringLiteral("EXECUTE BLOCK (") + params + QStringLiteral(") AS BEGIN ") + body +
                             QStringLiteral("END"))
                                .toUtf8();

    TBatch b;
    const QString what = QStringLiteral("Не удалось подготовить запись в таблицу ") + t.Name;
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, &attachment_, &b.Handle);
    if (Failed(status))
        Raise(status, what);
    // Until the batch is in the map the destructor can't reach its handle, so each failure below
    // must drop the statement before raising.
    auto drop = [&b]() {
        ISC_STATUS_ARRAY ignored;
        isc_dsql_free_statement(ignored, &b.Handle, DSQL_drop);
    };
    isc_tr_handle tr = transaction_;
    isc_dsql_prepare(status, &tr, &b.Handle, static_cast<unsigned short>(text.size()), text.constData(), SQL_DIALECT_V6,
                     nullptr);
    const int n = rows * static_cast<int>(t.Columns.size());
    if (!Failed(status)) {
        b.In = NewDa(n);
        isc_dsql_describe_bind(status, &b.Handle, SQLDA_VERSION1, b.In.get());
    }
    if (Failed(status)) {
        drop();
        Raise(status, what);
    }
    if (b.In->sqld != n) {
        drop();
        throw EAssertionFailed(what + QStringLiteral(": неожиданное число параметров") + Z_INFO(kModule));
    }

    // One buffer for all the values; each parameter may be null.
    int size = 0;
    for (int i = 0; i < n; ++i)
        size += Aligned(ValueBytes(b.In->sqlvar[i]));
    b.Data.assign(static_cast<size_t>(size), 0);
    b.Nulls.assign(static_cast<size_t>(n), 0);
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = b.In->sqlvar[i];
        // Sets the nullable bit, without which the client would not look at the null indicator in
        // sqlind.
        v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
        v.sqldata = b.Data.data() + offset;
        v.sqlind = &b.Nulls[static_cast<size_t>(i)];
        offset += Aligned(ValueBytes(v));
    }

    if (rows == 1) {
        // Wide rows (long texts) make smaller batches.
        const int rowBytes = std::max(1, size + n * static_cast<int>(sizeof(short)));
        const int textBytes = std::max(1, static_cast<int>(text.size()));
        // Doubles while both limits hold, so MaxRows is a power of two and at least 1, even for a
        // very wide row. With 1000 message bytes and 500 text bytes a row it reaches 32, as 64
        // rows would need 64000 bytes, above 49152.
        t.MaxRows = 1;
        while (t.MaxRows * 2 <= kMaxBatchRows && t.MaxRows * 2 * rowBytes <= kMaxMessageBytes &&
               t.MaxRows * 2 * textBytes <= kMaxSqlBytes)
            t.MaxRows *= 2;
    }
    return t.Batches.emplace(rows, std::move(b)).first->second;
}

void TBulkWriter::Write(TTable& t)
{
    if (t.Rows.empty())
        return;
    // Preparing the one-row batch is what sets MaxRows, so it must come before the loop.
    if (t.MaxRows == 0)
        Batch(t, 1);
    const QString what = QStringLiteral("Не удалось записать строки в таблицу ") + t.Name;
    const int columns = static_cast<int>(t.Columns.size());
    size_t next = 0;
    while (next < t.Rows.size()) {
        // The largest power of two that fits: few statements to prepare, few executions.
        const int left = static_cast<int>(std::min<size_t>(t.Rows.size() - next, static_cast<size_t>(t.MaxRows)));
        // With MaxRows 64, 100 rows go out as 64, 32 and 4. Using powers of two keeps a table to
        // seven different statements at most.
        int rows = 1;
        while (rows * 2 <= left)
            rows *= 2;
        TBatch& b = Batch(t, rows);
        for (int r = 0; r < rows; ++r) {
            const QVariantList& row = t.Rows[next + static_cast<size_t>(r)];
            for (int c = 0; c < columns; ++c) {
                const int i = r * columns + c;
                XSQLVAR& v = b.In->sqlvar[i];
                const QVariant& value = row[c];
                ISC_SHORT& isNull = b.Nulls[static_cast<size_t>(i)];
                // A null leaves the slot's bytes from the previous execution in place; the
                // indicator -1 makes the engine ignore them.
                isNull = IsNull(value) ? -1 : 0;
                if (isNull)
                    continue;
                char* buf = v.sqldata;
                const int type = v.sqltype & ~1;
                auto integer = [&](qint64 lo, qint64 hi) {
                    // A scaled column holds an integer times a power of ten: with sqlscale -2 the
                    // value 12.34 is stored as 1234. The range is checked before the caller
                    // narrows the result, as the cast would silently change a number that doesn't
                    // fit.
                    const qint64 n = v.sqlscale == 0 ? value.toLongLong()
                                                     : std::llround(value.toDouble() * std::pow(10.0, -v.sqlscale));
                    if (n < lo || n > hi)
                        throw EDatabaseError(what + QStringLiteral(": значение ") + value.toString() +
                                                 QStringLiteral(" вне допустимого диапазона столбца ") + t.Columns[c],
                                             -802);
                    return n;
                };
                switch (type) {
                case SQL_SHORT:
                    Store(buf, static_cast<short>(
                                   integer(std::numeric_limits<short>::min(), std::numeric_limits<short>::max())));
                    break;
                case SQL_LONG:
                    Store(buf, static_cast<ISC_LONG>(integer(std::numeric_limits<ISC_LONG>::min(),
                                                             std::numeric_limits<ISC_LONG>::max())));
                    break;
                case SQL_INT64:
                    Store(buf, static_cast<ISC_INT64>(integer(std::numeric_limits<ISC_INT64>::min(),
                                                              std::numeric_limits<ISC_INT64>::max())));
                    break;
                case SQL_FLOAT:
                    Store(buf, static_cast<float>(value.toDouble()));
                    break;
                case SQL_DOUBLE:
                    Store(buf, value.toDouble());
                    break;
                case SQL_TYPE_DATE:
                    Store(buf, DateCode(value.toDate()));
                    break;
                case SQL_TYPE_TIME:
                    Store(buf, TimeCode(value.toTime()));
                    break;
                case SQL_TIMESTAMP: {
                    const QDateTime dt = value.toDateTime();
                    Store(buf, ISC_TIMESTAMP{DateCode(dt.date()), TimeCode(dt.time())});
                    break;
                }
                case SQL_BOOLEAN:
                    *buf = value.toBool() ? 1 : 0;
                    break;
                case SQL_VARYING:
                case SQL_TEXT: {
                    const QByteArray s = value.toString().toUtf8();
                    // Both sides count bytes, not characters: five Cyrillic letters take ten bytes
                    // in UTF-8.
                    if (s.size() > v.sqllen)
                        throw EDatabaseError(what + QStringLiteral(": текст длиннее столбца ") + t.Columns[c], -802);
                    if (type == SQL_VARYING) {
                        Store(buf, static_cast<short>(s.size()));
                        std::memcpy(buf + sizeof(short), s.constData(), static_cast<size_t>(s.size()));
                    } else {
                        std::memcpy(buf, s.constData(), static_cast<size_t>(s.size()));
                        // Fixed-length text has no length field, so the rest is filled with
                        // spaces; otherwise the tail of an earlier, longer value would be stored
                        // too.
                        std::memset(buf + s.size(), ' ', static_cast<size_t>(v.sqllen - s.size()));
                    }
                    break;
                }
                default:
                    throw EAssertionFailed(what + QStringLiteral(": тип столбца ") + t.Columns[c] +
                                           QStringLiteral(" не поддерживается") + Z_INFO(kModule));
                }
            }
        }
        ISC_STATUS_ARRAY status;
        isc_tr_handle tr = transaction_;
        // The block is one statement, so a row the engine refuses undoes the block's other rows as
        // well. Blocks executed before it stay in the transaction until it is rolled back.
        isc_dsql_execute(status, &tr, &b.Handle, SQLDA_VERSION1, b.In.get());
        if (Failed(status))
            Raise(status, what);
        // Counts executed blocks, not rows.
        ++batches_;
        next += static_cast<size_t>(rows);
    }
    t.Rows.clear();
}

} // namespace zalogar
