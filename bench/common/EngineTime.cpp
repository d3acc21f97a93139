/*
 * Runs one select straight through the Firebird client API and returns how many rows came and how
 * long they took. The overload for a dataset turns its named parameters into positional ones and
 * calls the main one, which borrows the connection's attachment, opens its own transaction,
 * prepares, binds, executes, fetches and closes. Values are sent as text, and the row buffers are
 * reused for every fetch, so nothing is kept but the count. The start, prepare, describe, execute
 * and fetch steps pass their status to Check, which turns an error into std::runtime_error.
 */
#include "EngineTime.h"

#include "data/DataSet.h"
#include "data/Database.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDriver>

#include <ibase.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace zalogar::bench {

namespace {

// An error is a vector that begins with 1 and a nonzero code. A zero code there is success,
// perhaps with warnings, and does not throw.
void Check(const ISC_STATUS* status, const char* what)
{
    if (status[0] == 1 && status[1] != 0) {
        char text[512];
        const ISC_STATUS* p = status;
        std::string message = what;
        // fb_interpret moves p to the next message at each call and returns 0 after the last, so
        // the exception carries the whole chain, one message a line.
        while (fb_interpret(text, sizeof text, &p) != 0)
            message += std::string("\n  ") + text;
        throw std::runtime_error(message);
    }
}

// The API wants the address of a handle, so the value is copied from the driver's QVariant into a
// static. The next call overwrites it, and the attachment still belongs to the connection: it must
// not be detached here.
isc_db_handle* Attachment(TDatabase& db)
{
    static isc_db_handle handle = 0;
    const QVariant h = db.Handle().driver()->handle();
    if (!h.isValid() || h.metaType().sizeOf() != static_cast<qsizetype>(sizeof(isc_db_handle)))
        throw std::runtime_error("the connection gives no attachment handle");
    handle = *static_cast<const isc_db_handle*>(h.constData());
    return &handle;
}

// A parameter as text: the engine converts it to the parameter's type, as it would a literal.
QByteArray BindText(const QVariant& v)
{
    // Dates go in year-month-day order, which the engine reads the same way whatever the locale: 1
    // March 2014 becomes 2014-03-01.
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

// XSQLDA is a header with a variable number of column entries behind it, hence the raw allocation;
// the caller frees it with ::operator delete. Room for at least one entry is made even when n is
// 0. sqln is that room, while sqld is filled in by the engine with the number it needs.
XSQLDA* NewDa(short n)
{
    auto* da = static_cast<XSQLDA*>(::operator new(XSQLDA_LENGTH(n < 1 ? 1 : n)));
    std::memset(da, 0, XSQLDA_LENGTH(n < 1 ? 1 : n));
    da->version = SQLDA_VERSION1;
    da->sqln = n < 1 ? 1 : n;
    return da;
}

} // namespace

TEngineTime EngineTime(TDatabase& db, const QString& sql, const QVariantList& binds, long long limit)
{
    ISC_STATUS_ARRAY status;
    isc_db_handle* att = Attachment(db);
    // Only committed rows are seen, so changes still open in the connection's own transaction do
    // not count. rec_version takes the last committed version of a row that another transaction is
    // changing, instead of failing on it.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    QElapsedTimer clock;
    // Started after the attachment is found, so the time covers the transaction, the prepare, the
    // binding, the fetches and the closing.
    clock.start();
    isc_tr_handle tr = 0;
    isc_start_transaction(status, &tr, 1, att, static_cast<unsigned short>(sizeof tpb), tpb);
    Check(status, "start transaction");
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, att, &stmt);
    Check(status, "allocate");
    XSQLDA* out = NewDa(64);
    const QByteArray text = sql.toUtf8();
    isc_dsql_prepare(status, &tr, &stmt, 0, text.constData(), SQL_DIALECT_V6, out);
    Check(status, "prepare");
    // 64 entries do for the usual select. With 70 columns sqld comes back as 70 against sqln 64,
    // and the statement is described again into a larger area.
    if (out->sqld > out->sqln) {
        const short n = out->sqld;
        ::operator delete(out);
        out = NewDa(n);
        isc_dsql_describe(status, &stmt, SQL_DIALECT_V6, out);
        Check(status, "describe");
    }
    std::vector<std::vector<char>> outData(static_cast<size_t>(out->sqld));
    std::vector<short> outNull(static_cast<size_t>(out->sqld));
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR& v = out->sqlvar[i];
        // The two extra bytes hold the length that precedes a VARCHAR value: a sqllen of 80 needs
        // 82 bytes.
        outData[i].resize(static_cast<size_t>(v.sqllen) + 2);
        v.sqldata = outData[i].data();
        v.sqlind = &outNull[i];
    }

    XSQLDA* in = NewDa(static_cast<short>(binds.size()));
    isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, in);
    Check(status, "describe parameters");
    if (in->sqld != binds.size())
        throw std::runtime_error("the statement's parameters differ from the values given");
    // Sized once and never grown, because sqldata and sqlind below point into these vectors until
    // the execute.
    std::vector<QByteArray> inData(static_cast<size_t>(binds.size()));
    std::vector<short> inNull(static_cast<size_t>(binds.size()));
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR& v = in->sqlvar[i];
        // The lowest bit of sqltype only says that null is allowed; it is cleared to compare the
        // type itself.
        const int type = v.sqltype & ~1;
        inData[i] = BindText(binds[i]);
        inNull[i] = binds[i].isNull() ? -1 : 0;
        // For a text the subtype names the character set, for a NUMERIC it is 1; left in place,
        // that 1 would be taken for a character set.
        if (type != SQL_TEXT && type != SQL_VARYING)
            v.sqlsubtype = 0; // a text of no character set, read as the type's literal
        // The added 1 marks the value as nullable, so that the -1 in the indicator is honoured.
        v.sqltype = SQL_TEXT + 1;
        v.sqlscale = 0;
        v.sqllen = static_cast<short>(inData[i].size());
        v.sqldata = inData[i].data();
        v.sqlind = &inNull[i];
    }
    isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, in->sqld > 0 ? in : nullptr);
    Check(status, "execute");
    TEngineTime t;
    // A limit of 50 stops after the 50th row without asking for another; a limit of 0 fetches
    // nothing.
    while (limit < 0 || t.rows < limit) {
        const ISC_STATUS r = isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out);
        // 100 is the end of the cursor and not an error, so it is tested before Check.
        if (r == 100)
            break;
        Check(status, "fetch");
        ++t.rows;
    }
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_commit_transaction(status, &tr);
    t.ms = clock.nsecsElapsed() / 1e6;
    ::operator delete(in);
    ::operator delete(out);
    return t;
}

TEngineTime EngineTime(TDatabase& db, const TDataSet& ds, long long limit)
{
    QStringList names;
    // names receives the parameters in the order of their marks, and the values must be added in
    // that same order.
    const QString sql = TDataSet::PositionalSql(ds.Sql(), &names);
    QVariantList binds;
    for (const QString& name : names)
        binds << ds.Param(name);
    return EngineTime(db, sql, binds, limit);
}

} // namespace zalogar::bench
