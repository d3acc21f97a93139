#pragma once
// The program's one data connection and its shared reading transaction.
//
// A TDatabase wraps one Qt SQL (QIBASE) connection to Firebird. The database name is either a
// local file path, opened by the embedded engine with no server, or "host:path" on a server.
// The connection parameters are kept as a list of "name=value" lines in a fixed order
// (lc_ctype, user_name, password, sql_role_name), which is what login and unlock work with.
//
// Statements either run on their own short transaction (committed at once, rolled back and
// re-raised on error) or, while a caller holds an explicit transaction (Begin/Commit/Rollback),
// inside it. Lists read through the default transaction object; they fetch their rows and
// release the statement, so no snapshot stays open on the server between refreshes. Point
// reads (Read) go through the connection's read session instead: statements kept prepared,
// one read-only read-committed transaction (ReadSession.h).

#include "data/ReadSession.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zalogar {

class TDatabase;

// What a column holds, as far as binding a value to it is concerned.
enum class TColumnKind { Unknown, Text, Date, Timestamp, Time, Number, Other };

struct TColumnInfo
{
    TColumnKind kind = TColumnKind::Unknown;
    int length = 0; // declared length in characters (text columns), else 0
};

// The shared reading transaction. Committing it "closes" every list that reads through it:
// lists subscribe to Ended() and close themselves, and their owners reopen them.
class TReadTransaction : public QObject
{
    Q_OBJECT
public:
    explicit TReadTransaction(TDatabase* db, QObject* parent = nullptr);
    TDatabase* Database() const { return db_; }
    void Commit();
    void Rollback();

signals:
    void Ended();

private:
    TDatabase* db_;
};

class TDatabase : public QObject
{
    Q_OBJECT
public:
    explicit TDatabase(QObject* parent = nullptr);
    ~TDatabase() override;

    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // "host:path" or a local file path.
    void SetDatabaseName(const QString& name);
    const QString& DatabaseName() const { return databaseName_; }
    // True when the name is a local file opened by the embedded engine.
    bool IsLocal() const { return IsLocalPath(databaseName_); }
    static bool IsLocalPath(const QString& name);
    // The host part of "host:path" ("" for a local file).
    QString Host() const;
    // The file part of "host:path" (or the local path itself).
    QString FilePath() const;

    // The parameter list, one "name=value" per line.
    void SetParams(const QStringList& params) { params_ = params; }
    const QStringList& Params() const { return params_; }
    // The whole text after "name=" in the first matching line, or "" when absent.
    QString ParamValue(const QString& name) const;
    // Standard lists: "lc_ctype=WIN1251", "user_name=" + login, "password=" + password.
    static QStringList LoginParams(const QString& login, const QString& password);

    void Connect();
    void Disconnect();
    bool Connected() const;

    // Explicit transaction for a group of statements that must succeed or fail together.
    void Begin();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    // Runs a statement with positional (?) or named (:Name) parameters. Without an explicit
    // transaction the statement runs and commits on its own; on error it is rolled back and
    // EDatabaseError is raised. The returned query is positioned before the first row.
    QSqlQuery Exec(const QString& sql, const QVariantList& binds = {});
    QSqlQuery ExecNamed(const QString& sql, const QVariantMap& binds);
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant Scalar(const QString& sql, const QVariantList& binds = {});
    // A select with positional parameters for a point read, all its rows at once: through the
    // read session, or inside the explicit transaction while there is one (so that it sees
    // what that transaction wrote), or through Qt's driver where the session cannot read the
    // result. Values are the same on every path. Raises EDatabaseError.
    TReadResult Read(const QString& sql, const QVariantList& binds = {});
    // The columns of a result of Qt's driver, described as the read session describes them.
    static std::vector<TReadColumn> ResultColumns(const QSqlRecord& record);
    TReadSession* Reads() const { return reads_.get(); }

    // Declared lengths, in characters, of the text columns of a table (cached per connection).
    const std::map<QString, int>& ColumnLengths(const QString& table);
    // Kind and length of every column of a table or view (cached per connection); a column
    // the table does not have is Unknown.
    const std::map<QString, TColumnInfo>& Columns(const QString& table);
    TColumnInfo Column(const QString& table, const QString& column);

    TReadTransaction* DefaultTransaction() const { return selectTransact_.get(); }
    QSqlDatabase& Handle() { return db_; }

    // The user name of the connection as the server knows it (upper-cased).
    QString UserName() const;

    // Folder of the user's own for the embedded engine's lock files; FIREBIRD_LOCK points there
    // before the first local connection (the default shared folder may belong to the server).
    static void PrepareEmbeddedEngine();

    // Turns a failed Qt SQL error into our exception; prefix names what was being done.
    [[noreturn]] static void Raise(const QSqlError& error, const QString& prefix = {});
    // Moves q to its next row; false after the last. A fetch that fails (a broken connection)
    // is raised: taken for the end of the rows, it would make a short list or a missing record.
    static bool Next(QSqlQuery& q);

private:
    void Run(QSqlQuery& q);
    QSqlQuery Execute(const QString& sql, const std::function<void(QSqlQuery&)>& bind);

    QString connectionName_;
    QString databaseName_;
    QStringList params_;
    QSqlDatabase db_;
    bool inTransaction_ = false;
    std::map<QString, std::map<QString, int>> columnLengths_;
    std::map<QString, std::map<QString, TColumnInfo>> columns_;
    std::unique_ptr<TReadTransaction> selectTransact_;
    std::unique_ptr<TReadSession> reads_;
};

// Commits on scope exit only when Commit() was called; rolls back otherwise.
class TTransactionGuard
{
public:
    explicit TTransactionGuard(TDatabase& db) : db_(db) { db_.Begin(); }
    ~TTransactionGuard()
    {
        if (!done_) {
            try {
                db_.Rollback();
            } catch (...) {
            }
        }
    }
    void Commit()
    {
        db_.Commit();
        done_ = true;
    }

private:
    TDatabase& db_;
    bool done_ = false;
};

} // namespace zalogar
