#pragma once
// Point reads (the rows of one contract, its terms) through the Firebird client API on the
// connection's own attachment: each statement prepared once and kept until the connection
// ends, each read in a read-only read-committed transaction of its own.
//
// Qt's driver cannot do this: it starts every transaction with the engine's defaults (a
// read-write snapshot) and prepares every statement anew, so a read of a few rows paid for a
// transaction, a prepare and the description of its result each time. A read-only
// read-committed transaction costs the engine next to nothing, holds back no garbage
// collection and sees what was committed before the read.
//
// The transaction ends with its read rather than staying open between reads: when the server
// ended an attachment that held an open transaction (an administrator deleting it from
// MON$ATTACHMENTS), the driver's next call on that attachment could wait for the server for
// good. With nothing open between reads, a broken attachment fails its next call at once, as
// it does for the driver.
//
// Values come out as Qt's driver gives them (QString for texts, int or qlonglong for integers,
// double for scaled numbers and floats, QDate, QDateTime, QTime, bool), so that readers of
// either path see the same values. Statements whose results hold blobs or arrays are left to
// the driver (Supported() says false).

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QSqlDatabase;

namespace zalogar {

struct TReadColumn
{
    QString Name;
    int Type = 0;  // QMetaType id, as Qt's driver names the column's type
    int Scale = 0; // decimals of a scaled number
};

struct TReadResult
{
    std::vector<TReadColumn> Columns;
    std::vector<std::vector<QVariant>> Rows;
};

class TReadCursor;

class TReadSession
{
public:
    explicit TReadSession(QSqlDatabase& db);
    ~TReadSession();

    TReadSession(const TReadSession&) = delete;
    TReadSession& operator=(const TReadSession&) = delete;

    // False when the statement's result holds values only Qt's driver reads (blobs, arrays).
    // Prepares the statement (and keeps it) to find out; raises EDatabaseError when it fails.
    bool Supported(const QString& sql);
    // Runs a select with positional parameters and returns all its rows. Raises EDatabaseError.
    TReadResult Read(const QString& sql, const QVariantList& binds);
    // Frees the statements and ends the transaction before the connection closes; when the
    // attachment is gone already, only forgets them. The next read starts again.
    void End();

    // Runs a select and keeps its cursor open, to be read a few rows at a time (a list read a
    // screen at a time). A cursor given of the same statement is run again on its prepared
    // statement; otherwise `cursor` gets a new one. False (and `cursor` empty) when the result
    // holds values only Qt's driver reads. Raises EDatabaseError.
    bool OpenCursor(std::unique_ptr<TReadCursor>& cursor, const QString& sql, const QVariantList& binds);

    int PreparedCount() const { return static_cast<int>(statements_.size()); }
    bool InTransaction() const;

private:
    friend class TReadCursor;
    struct TStatement;
    TStatement& Prepared(const QString& sql);
    std::unique_ptr<TStatement> Prepare(const QString& sql);
    void Execute(TStatement& st, unsigned transaction, const QString& sql, const QVariantList& binds);
    static void RowOf(const TStatement& st, std::vector<QVariant>& row);
    void Begin();
    unsigned* Attachment();
    // After a failed call: whether the attachment is gone (the status says so, or the server no
    // longer answers for it). The handles are then forgotten without a call: the client acts on
    // what it still holds of a dead attachment, and a free or a commit there can leave the
    // attachment handle the driver shares unusable.
    bool Lost(const std::intptr_t* status);
    bool AttachmentAlive();
    void Forget();
    void EndTransaction();
    void EndRead(unsigned* cursor);
    [[noreturn]] void Fail(const std::intptr_t* status, const QString& what);

    QSqlDatabase& db_;
    unsigned attachment_ = 0; // the attachment the statements were prepared on
    unsigned transaction_ = 0;
    std::map<QString, std::unique_ptr<TStatement>> statements_;
    std::set<TReadCursor*> cursors_;
};

// The open result of a select, read a few rows at a time. It has a statement of its own,
// prepared once and run again for every opening, and while it is open a read-only
// read-committed transaction of its own (which holds back no garbage collection): rows fetched
// later show what was committed by then. A closed cursor holds nothing on the server but its
// statement. When the session ends or finds its attachment gone, the cursor is dropped or
// forgotten with it and reads nothing more.
class TReadCursor
{
public:
    ~TReadCursor();
    TReadCursor(const TReadCursor&) = delete;
    TReadCursor& operator=(const TReadCursor&) = delete;

    const QString& Sql() const { return sql_; }
    const std::vector<TReadColumn>& Columns() const;
    // Hands up to `count` further rows to `take` (count < 0: all the rest); false once the
    // result has no more rows (the cursor is then closed). Raises EDatabaseError and closes.
    bool Fetch(int count, const std::function<void(std::vector<QVariant>&&)>& take);
    bool AtEnd() const { return atEnd_; }
    // Stops reading and ends the transaction; the statement stays prepared.
    void Close();

private:
    friend class TReadSession;
    TReadCursor(TReadSession& session, const QString& sql, std::unique_ptr<TReadSession::TStatement> st);
    void Drop();
    void Forget();

    TReadSession* session_;
    QString sql_;
    std::unique_ptr<TReadSession::TStatement> st_;
    unsigned transaction_ = 0;
    bool open_ = false;
    bool atEnd_ = true;
};

} // namespace zalogar
