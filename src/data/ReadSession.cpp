/*
 * Runs queries through the Firebird client API on the attachment that Qt's driver opened, and
 * returns the values as QVariants. A session keeps prepared statements by their SQL text; Read
 * runs one to its end and gives back the rows, while OpenCursor hands out a cursor that fetches in
 * portions and holds a transaction of its own. Both go through Prepare, Execute and RowOf. The
 * session compares its remembered attachment handle with the driver's, and when the connection was
 * replaced or lost, Forget clears statements, cursors and transaction without calling the server.
 */
#include "data/ReadSession.h"

#include "data/ClientApi.h"
#include "data/Errors.h"
#include "data/Values.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QTime>

#include <ibase.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <type_traits>

namespace zalogar {

static_assert(std::is_same_v<FB_API_HANDLE, unsigned>, "client handles are 32-bit numbers here");
static_assert(std::is_same_v<ISC_STATUS, std::intptr_t>, "status vectors hold pointer-sized numbers");

using namespace fbclient;

namespace {

// UTF8, the character set the connection is attached with.
constexpr short kUtf8 = 4;

// The codes of an attachment that is gone: ended by the server (or by an administrator), or
// the network to the server broken.
bool ConnectionGone(const ISC_STATUS* status)
{
    switch (status[1]) {
    case isc_att_shutdown:
    case isc_shutdown:
    case isc_bad_db_handle:
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
        return true;
    default:
        return false;
    }
}

using TStatus = std::vector<ISC_STATUS>;

TStatus Saved(const ISC_STATUS* status)
{
    return TStatus(status, status + ISC_STATUS_LENGTH);
}

// The type Qt's driver gives a column of this kind.
int QtType(int sqlType, bool scaled)
{
    switch (sqlType) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QMetaType::QString;
    case SQL_SHORT:
    case SQL_LONG:
        return scaled ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
        return scaled ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::Double;
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_BOOLEAN:
        return QMetaType::Bool;
    default:
        return QMetaType::UnknownType;
    }
}

template <typename T>
QVariant Scaled(T value, int scale)
{
    // The engine stores NUMERIC as an integer with a negative scale: 12345 with scale -2 gives
    // 12345 * 10^-2 = 123.45. With scale 0 the integer type is kept.
    if (scale < 0)
        return QVariant(static_cast<double>(value) * std::pow(10.0, scale));
    return QVariant(value);
}

template <typename T>
T Get(const char* buf)
{
    T value;
    std::memcpy(&value, buf, sizeof value);
    return value;
}

// A parameter value in a type of its own; the engine converts it to the parameter's type.
template <typename T>
void Put(XSQLVAR& v, std::vector<char>& data, short sqlType, const T& value)
{
    // The descriptor points into data, which must stay alive and unresized until the statement has
    // run. The low bit set in sqltype marks the parameter as nullable.
    data.resize(sizeof value);
    std::memcpy(data.data(), &value, sizeof value);
    v.sqltype = static_cast<ISC_SHORT>(sqlType | 1);
    v.sqllen = sizeof value;
    v.sqldata = data.data();
}

} // namespace

// One prepared statement with its buffers. Out points into OutData and OutNulls, so these must not
// be resized once Prepare has filled them. A zero Handle means there is nothing to free on the
// server.
struct TReadSession::TStatement
{
    isc_stmt_handle Handle = 0;
    TDa In;
    TDa Out;
    std::vector<std::vector<char>> OutData;
    std::vector<ISC_SHORT> OutNulls;
    std::vector<TReadColumn> Columns;
    std::vector<XSQLVAR> Params; // the parameters as the engine described them
    bool Supported = true;
};

TReadSession::TReadSession(QSqlDatabase& db) : db_(db) {}

TReadSession::~TReadSession()
{
    // Drops the cursors still registered too, and Drop clears their link to the session, so a
    // cursor object may outlive it.
    End();
}

unsigned* TReadSession::Attachment()
{
    const unsigned handle = fbclient::Attachment(db_);
    // The handle is read from the driver on each call, so a reconnect is noticed at the next use.
    // With attachment_ at zero, as after End or Forget, this merely adopts the current handle.
    if (handle != attachment_) {
        // Connected again: the old statements and transaction went with the old attachment.
        Forget();
        attachment_ = handle;
    }
    return &attachment_;
}

bool TReadSession::InTransaction() const
{
    return transaction_ != 0;
}

void TReadSession::Begin()
{
    if (transaction_)
        return;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    isc_start_transaction(status, &tr, 1, Attachment(), static_cast<unsigned short>(sizeof tpb), tpb);
    if (Failed(status))
        Fail(status, QStringLiteral("Не удалось начать транзакцию чтения"));
    transaction_ = tr;
}

bool TReadSession::AttachmentAlive()
{
    if (!attachment_)
        return false;
    static const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32];
    ISC_STATUS_ARRAY status;
    isc_database_info(status, &attachment_, static_cast<short>(sizeof items), items, static_cast<short>(sizeof answer),
                      answer);
    return !Failed(status);
}

bool TReadSession::Lost(const ISC_STATUS* status)
{
    // A code from the list settles it at once; any other error is followed by a probe of the
    // attachment. A syntax error on a live connection gives false and leaves the session's state
    // alone.
    if (!ConnectionGone(status) && AttachmentAlive())
        return false;
    Forget();
    return true;
}

void TReadSession::Fail(const ISC_STATUS* status, const QString& what)
{
    // Callers have no return after Fail and rely on Raise throwing. Lost comes first, so after a
    // broken connection the session is already cleared when the exception leaves, and earlier
    // statement references are no longer valid.
    const TStatus saved = Saved(status);
    Lost(saved.data());
    Raise(saved.data(), what);
}

void TReadSession::Forget()
{
    // The client frees what it held of an attachment when the attachment is closed.
    for (auto& [sql, st] : statements_)
        st->Handle = 0;
    statements_.clear();
    const std::set<TReadCursor*> cursors = std::move(cursors_);
    cursors_.clear();
    for (TReadCursor* cursor : cursors)
        cursor->Forget();
    transaction_ = 0;
    attachment_ = 0;
}

void TReadSession::EndTransaction()
{
    if (!transaction_)
        return;
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = transaction_;
    isc_commit_transaction(status, &tr);
    if (!Failed(status)) {
        transaction_ = 0;
        return;
    }
    if (Lost(status))
        return;
    // The commit failed on a live connection, so the transaction is rolled back instead. The
    // session lets go of it whatever the rollback answers.
    tr = transaction_;
    transaction_ = 0;
    isc_rollback_transaction(status, &tr);
}

void TReadSession::EndRead(unsigned* cursor)
{
    if (!attachment_)
        return; // forgotten with the attachment
    // cursor is null when the query failed before opening one. DSQL_close ends the cursor and
    // keeps the statement prepared for the next run, unlike DSQL_drop.
    if (cursor) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, cursor, DSQL_close);
    }
    EndTransaction();
}

void TReadSession::End()
{
    if (!AttachmentAlive()) {
        Forget();
        return;
    }
    // Drop erases the cursor from cursors_, which would break a loop running over that set, so the
    // loop goes over a set moved out of it.
    const std::set<TReadCursor*> cursors = std::move(cursors_);
    cursors_.clear();
    for (TReadCursor* cursor : cursors)
        cursor->Drop();
    ISC_STATUS_ARRAY status;
    // Errors are of no use here: the connection may have broken just now.
    for (auto& [sql, st] : statements_) {
        if (st->Handle)
            isc_dsql_free_statement(status, &st->Handle, DSQL_drop);
    }
    statements_.clear();
    if (transaction_) {
        isc_tr_handle tr = transaction_;
        isc_commit_transaction(status, &tr);
        if (Failed(status)) {
            tr = transaction_;
            isc_rollback_transaction(status, &tr);
        }
        transaction_ = 0;
    }
    // Zero makes the next Attachment() call take the driver's handle anew, so the session can be
    // used again after End.
    attachment_ = 0;
}

TReadSession::TStatement& TReadSession::Prepared(const QString& sql)
{
    // Must come before the lookup: after a reconnect it empties the cache, so a statement of the
    // old attachment is not found there.
    Attachment();
    auto it = statements_.find(sql);
    if (it != statements_.end())
        return *it->second;
    std::unique_ptr<TStatement> st = Prepare(sql);
    return *statements_.emplace(sql, std::move(st)).first->second;
}

std::unique_ptr<TReadSession::TStatement> TReadSession::Prepare(const QString& sql)
{
    Attachment();
    // Preparing needs a transaction. On success it is left open for the caller to use or end.
    Begin();
    ISC_STATUS_ARRAY status;
    auto st = std::make_unique<TStatement>();
    isc_dsql_allocate_statement(status, &attachment_, &st->Handle);
    if (Failed(status))
        Fail(status, QStringLiteral("Не удалось подготовить запрос"));
    // A statement that could not be prepared is freed, unless the attachment is gone with it.
    auto fail = [this, &st](const ISC_STATUS* failed, const QString& what) {
        const TStatus saved = Saved(failed);
        if (!Lost(saved.data())) {
            ISC_STATUS_ARRAY ignored;
            isc_dsql_free_statement(ignored, &st->Handle, DSQL_drop);
            EndTransaction();
        }
        Raise(saved.data(), what);
    };
    // Room for 16 columns is a first guess. For 20 columns the client reports sqld = 20 against
    // sqln = 16, and the description is fetched again into an area of 20.
    st->Out = NewDa(16);
    const QByteArray text = sql.toUtf8();
    isc_tr_handle tr = transaction_;
    isc_dsql_prepare(status, &tr, &st->Handle, 0, text.constData(), SQL_DIALECT_V6, st->Out.get());
    if (Failed(status))
        fail(status, QStringLiteral("Не удалось подготовить запрос"));
    if (st->Out->sqld > st->Out->sqln) {
        st->Out = NewDa(st->Out->sqld);
        isc_dsql_describe(status, &st->Handle, SQLDA_VERSION1, st->Out.get());
        if (Failed(status))
            fail(status, QStringLiteral("Не удалось описать запрос"));
    }
    st->In = NewDa(16);
    isc_dsql_describe_bind(status, &st->Handle, SQLDA_VERSION1, st->In.get());
    if (!Failed(status) && st->In->sqld > st->In->sqln) {
        st->In = NewDa(st->In->sqld);
        isc_dsql_describe_bind(status, &st->Handle, SQLDA_VERSION1, st->In.get());
    }
    if (Failed(status))
        fail(status, QStringLiteral("Не удалось описать параметры запроса"));
    // Execute overwrites types, lengths and pointers in In, so the engine's own description is
    // kept here to start each run from.
    st->Params.assign(st->In->sqlvar, st->In->sqlvar + st->In->sqld);

    const int n = st->Out->sqld;
    st->OutData.resize(static_cast<size_t>(n));
    st->OutNulls.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = st->Out->sqlvar[i];
        const int type = v.sqltype & ~1;
        TReadColumn c;
        c.Name = QString::fromLatin1(v.aliasname, v.aliasname_length).simplified();
        c.Type = QtType(type, v.sqlscale < 0);
        c.Scale = std::abs(v.sqlscale);
        // A bare null has no type; anything else without one is read by Qt's driver.
        if (c.Type == QMetaType::UnknownType && type != SQL_NULL)
            st->Supported = false;
        st->Columns.push_back(c);
        auto& data = st->OutData[static_cast<size_t>(i)];
        // A VARCHAR also needs two bytes for its length in front: VARCHAR(10) in UTF8 has sqllen
        // 40, so it gets 40 + 2 + 8 = 50 bytes.
        data.assign(static_cast<size_t>(v.sqllen) + (type == SQL_VARYING ? sizeof(short) : 0) + 8, 0);
        v.sqldata = data.data();
        v.sqlind = &st->OutNulls[static_cast<size_t>(i)];
    }
    return st;
}

bool TReadSession::Supported(const QString& sql)
{
    // When the answer is true, a transaction opened by the prepare stays open for the Read
    // expected next, whose end commits it.
    const bool supported = Prepared(sql).Supported;
    if (!supported)
        EndTransaction(); // no read of this session follows
    return supported;
}

void TReadSession::Execute(TStatement& st, unsigned transaction, const QString& sql, const QVariantList& binds)
{
    // Parameters: each value in a type of its own kind; the engine converts it to the
    // parameter's type as it would convert a literal.
    XSQLDA* in = st.In.get();
    if (binds.size() != in->sqld)
        throw EAssertionFailed(QStringLiteral("Число параметров не совпадает с запросом: ") + sql +
                               Z_INFO("ReadSession"));
    // These buffers live only for this call; the pointers to them left in In are replaced at the
    // next run. Both outer vectors have their full size from the start, so element addresses hold.
    std::vector<std::vector<char>> inData(static_cast<size_t>(in->sqld));
    std::vector<ISC_SHORT> inNulls(static_cast<size_t>(in->sqld), 0);
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR& v = in->sqlvar[i];
        v = st.Params[static_cast<size_t>(i)];
        const int described = v.sqltype & ~1;
        const QVariant& value = binds[i];
        auto& data = inData[static_cast<size_t>(i)];
        v.sqlind = &inNulls[static_cast<size_t>(i)];
        // Values are sent unscaled: 12.5 for a NUMERIC(10,2) goes as the double 12.5, and the
        // engine applies the parameter's own scale.
        v.sqlscale = 0;
        const int type = value.typeId();
        if (!value.isValid() || value.isNull()) {
            inNulls[static_cast<size_t>(i)] = -1;
            data.assign(static_cast<size_t>(v.sqllen) + sizeof(short) + 8, 0);
            v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
            // Only a BOOLEAN parameter takes a real boolean. For another type the value falls to
            // the next branch and goes as the integer 1 or 0.
            v.sqldata = data.data();
        } else if (type == QMetaType::Bool && described == SQL_BOOLEAN) {
            Put(v, data, SQL_BOOLEAN, static_cast<char>(value.toBool()));
        } else if (type == QMetaType::Bool || IsIntegralType(type)) {
            Put(v, data, SQL_INT64, static_cast<ISC_INT64>(value.toLongLong()));
        } else if (IsNumberType(type)) {
            Put(v, data, SQL_DOUBLE, value.toDouble());
        } else if (type == QMetaType::QDate) {
            Put(v, data, SQL_TYPE_DATE, DateCode(value.toDate()));
        } else if (type == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            Put(v, data, SQL_TIMESTAMP, ISC_TIMESTAMP{DateCode(dt.date()), TimeCode(dt.time())});
        } else if (type == QMetaType::QTime) {
            Put(v, data, SQL_TYPE_TIME, TimeCode(value.toTime()));
        } else {
            const QByteArray text = value.toString().toUtf8();
            const short len = static_cast<short>(std::min<qsizetype>(text.size(), 32765));
            // The layout of a VARCHAR: a two-byte length, then the UTF-8 bytes without a
            // terminator. "Да" takes 2 + 4 = 6 bytes.
            data.resize(sizeof len + static_cast<size_t>(len));
            std::memcpy(data.data(), &len, sizeof len);
            std::memcpy(data.data() + sizeof len, text.constData(), static_cast<size_t>(len));
            v.sqltype = SQL_VARYING | 1;
            v.sqlsubtype = kUtf8;
            v.sqllen = len;
            v.sqldata = data.data();
        }
    }

    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = transaction;
    isc_dsql_execute(status, &tr, &st.Handle, SQLDA_VERSION1, in->sqld > 0 ? in : nullptr);
    if (Failed(status))
        Fail(status, QStringLiteral("Не удалось выполнить запрос"));
}

void TReadSession::RowOf(const TStatement& st, std::vector<QVariant>& row)
{
    const XSQLDA* out = st.Out.get();
    row.assign(static_cast<size_t>(out->sqld), QVariant());
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR& v = out->sqlvar[i];
        QVariant& value = row[static_cast<size_t>(i)];
        if ((v.sqltype & 1) && *v.sqlind < 0) {
            // A null of the column's type, as Qt's driver gives it.
            value.convert(QMetaType(st.Columns[static_cast<size_t>(i)].Type));
            continue;
        }
        const char* buf = v.sqldata;
        switch (v.sqltype & ~1) {
        case SQL_VARYING:
            value = QString::fromUtf8(buf + sizeof(short), Get<short>(buf));
            break;
        case SQL_TEXT:
            value = QString::fromUtf8(buf, v.sqllen);
            break;
        case SQL_SHORT:
            value = Scaled(static_cast<int>(Get<short>(buf)), v.sqlscale);
            break;
        case SQL_LONG:
            value = Scaled(static_cast<int>(Get<ISC_LONG>(buf)), v.sqlscale);
            break;
        case SQL_INT64:
            value = Scaled(static_cast<qlonglong>(Get<ISC_INT64>(buf)), v.sqlscale);
            break;
        case SQL_FLOAT:
            value = static_cast<double>(Get<float>(buf));
            break;
        case SQL_DOUBLE:
            value = Get<double>(buf);
            break;
        case SQL_TYPE_DATE:
            value = DateOf(Get<ISC_DATE>(buf));
            break;
        case SQL_TYPE_TIME:
            value = TimeOf(Get<ISC_TIME>(buf));
            break;
        case SQL_TIMESTAMP: {
            const auto ts = Get<ISC_TIMESTAMP>(buf);
            value = QDateTime(DateOf(ts.timestamp_date), TimeOf(ts.timestamp_time));
            break;
        }
        case SQL_BOOLEAN:
            value = *buf != 0;
            break;
        default:
            break;
        }
    }
}

TReadResult TReadSession::Read(const QString& sql, const QVariantList& binds)
{
    TStatement& st = Prepared(sql);
    if (!st.Supported)
        throw EAssertionFailed(QStringLiteral("Запрос не читается напрямую: ") + sql + Z_INFO("ReadSession"));
    // A cached statement comes back without a transaction, while a newly prepared one has left its
    // own open; Begin covers both.
    Begin();
    // However the read ends, its cursor is closed and its transaction committed, unless the
    // attachment went.
    struct TScope
    {
        TReadSession& session;
        isc_stmt_handle* cursor = nullptr;
        ~TScope() { session.EndRead(cursor); }
    } scope{*this};

    Execute(st, transaction_, sql, binds);
    // Set only after Execute has opened a cursor. When the attachment is lost, st is destroyed
    // with the cache and this pointer dangles, but EndRead returns on the zero attachment_ before
    // using it.
    scope.cursor = &st.Handle;

    TReadResult result;
    result.Columns = st.Columns;
    XSQLDA* out = st.Out.get();
    ISC_STATUS_ARRAY status;
    for (;;) {
        const ISC_STATUS rc = isc_dsql_fetch(status, &st.Handle, SQLDA_VERSION1, out);
        if (rc == 100)
            break;
        if (Failed(status))
            Fail(status, QStringLiteral("Не удалось прочитать строки запроса"));
        std::vector<QVariant> row;
        RowOf(st, row);
        result.Rows.push_back(std::move(row));
    }
    return result;
}

bool TReadSession::OpenCursor(std::unique_ptr<TReadCursor>& cursor, const QString& sql, const QVariantList& binds)
{
    Attachment(); // a new attachment forgets the cursors of the old one
    // A cursor with the same text keeps its prepared statement and is only closed and run again.
    // One that was forgotten has no st_, so it is replaced.
    if (cursor && cursor->st_ && cursor->sql_ == sql) {
        cursor->Close();
    } else {
        // The old cursor's statement is freed before the new one is prepared; for an unsupported
        // query the caller gets false and an empty pointer.
        cursor.reset();
        std::unique_ptr<TStatement> st = Prepare(sql);
        if (!st->Supported) {
            ISC_STATUS_ARRAY ignored;
            isc_dsql_free_statement(ignored, &st->Handle, DSQL_drop);
            EndTransaction();
            return false;
        }
        cursor.reset(new TReadCursor(*this, sql, std::move(st)));
    }
    // The cursor reads in a read-only read-committed transaction of its own, held while it is open.
    Begin();
    // The transaction passes from the session to the cursor. A Read made while the cursor is open
    // then starts and commits its own, which leaves the cursor's transaction untouched.
    cursor->transaction_ = transaction_;
    transaction_ = 0;
    // Set before Execute because Close does nothing for a cursor not marked open, and after a
    // failure the transaction taken over would stay open.
    cursor->open_ = true;
    cursor->atEnd_ = false;
    try {
        Execute(*cursor->st_, cursor->transaction_, sql, binds);
    } catch (...) {
        if (cursor)
            cursor->Close();
        throw;
    }
    return true;
}

// --- TReadCursor ------------------------------------------------------------------------------

TReadCursor::TReadCursor(TReadSession& session, const QString& sql, std::unique_ptr<TReadSession::TStatement> st)
    : session_(&session), sql_(sql), st_(std::move(st))
{
    // Registered so that Forget and End can reach this cursor; Drop takes it out again.
    session_->cursors_.insert(this);
}

TReadCursor::~TReadCursor()
{
    Drop();
}

const std::vector<TReadColumn>& TReadCursor::Columns() const
{
    static const std::vector<TReadColumn> none;
    return st_ ? st_->Columns : none;
}

// A negative count reads to the end. True means count rows were taken and more may follow: with 4
// rows and a count of 2, the calls return true, true and then false with no row. take must not
// close or drop this cursor, since the loop goes on using its statement.
bool TReadCursor::Fetch(int count, const std::function<void(std::vector<QVariant>&&)>& take)
{
    if (!open_ || atEnd_ || !st_ || !session_)
        return false;
    XSQLDA* out = st_->Out.get();
    ISC_STATUS_ARRAY status;
    for (int n = 0; count < 0 || n < count; ++n) {
        const ISC_STATUS rc = isc_dsql_fetch(status, &st_->Handle, SQLDA_VERSION1, out);
        if (rc == 100) {
            Close();
            return false;
        }
        if (Failed(status)) {
            const std::vector<ISC_STATUS> saved(status, status + ISC_STATUS_LENGTH);
            // A gone attachment forgets this cursor with the rest; otherwise it is closed.
            if (!session_->Lost(saved.data()))
                Close();
            Raise(saved.data(), QStringLiteral("Не удалось прочитать строки запроса"));
        }
        std::vector<QVariant> row;
        TReadSession::RowOf(*st_, row);
        take(std::move(row));
    }
    return true;
}

void TReadCursor::Close()
{
    // The flags change first, so a second Close, or one on a forgotten cursor, ends at the check
    // below. The statement stays prepared for OpenCursor to run again.
    const bool wasOpen = open_;
    open_ = false;
    atEnd_ = true;
    if (!wasOpen || !session_ || !st_)
        return;
    ISC_STATUS_ARRAY status;
    if (st_->Handle)
        isc_dsql_free_statement(status, &st_->Handle, DSQL_close);
    if (!transaction_)
        return;
    // The commit is answered at once, so the close above goes out with it rather than waiting
    // for the next request on the attachment.
    isc_tr_handle tr = transaction_;
    transaction_ = 0;
    isc_commit_transaction(status, &tr);
    if (Failed(status) && !session_->Lost(status)) {
        ISC_STATUS_ARRAY ignored;
        isc_rollback_transaction(ignored, &tr);
    }
}

void TReadCursor::Drop()
{
    Close();
    // Close may have found the attachment lost and cleared this cursor, so the pointers are tested
    // again.
    if (session_ && st_ && st_->Handle) {
        ISC_STATUS_ARRAY ignored;
        isc_dsql_free_statement(ignored, &st_->Handle, DSQL_drop);
    }
    if (session_)
        session_->cursors_.erase(this);
    Forget();
}

void TReadCursor::Forget()
{
    if (st_)
        st_->Handle = 0;
    st_.reset();
    session_ = nullptr;
    transaction_ = 0;
    open_ = false;
    atEnd_ = true;
}

} // namespace zalogar
