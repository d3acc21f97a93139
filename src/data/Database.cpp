/*
 * Wraps one Firebird connection: it opens and closes it, runs statements in transactions,
 * describes table columns and turns Qt SQL errors into exceptions. Exec and ExecNamed both go
 * through Execute, which gives a lone write a transaction of its own and otherwise uses whatever
 * is open. Read takes the prepared read session when no explicit transaction is running and falls
 * back to Exec. The inTransaction_ flag steers these choices, so transactions have to go through
 * Begin, Commit and Rollback rather than the raw handle. Column descriptions are cached until the
 * next Connect.
 */
#include "data/Database.h"

#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QStandardPaths>

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace zalogar {

TReadTransaction::TReadTransaction(TDatabase* db, QObject* parent) : QObject(parent), db_(db) {}

void TReadTransaction::Commit()
{
    // Nothing is sent to the server: ending this transaction, by Commit or Rollback, only tells
    // the subscribed lists to close.
    emit Ended();
}

void TReadTransaction::Rollback()
{
    emit Ended();
}

namespace {
// Gives each TDatabase its own connection name (zalogar-0, zalogar-1), since Qt replaces an
// existing connection when a name is used again.
QAtomicInt connectionCounter;

// The client library converts the login and password from the process's character set to
// UTF-8. A program without a UTF-8 character set (no locale set up yet, or a C locale) would
// have every Cyrillic password refused, so make sure there is one.
void EnsureUtf8CharacterSet()
{
    // A static initialiser runs once per process, however many connections are created.
    static const bool done = [] {
        auto isUtf8 = [] {
            const char* cs = nl_langinfo(CODESET);
            return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
        };
        // The user's own locale is tried first and C.UTF-8 only if that is not UTF-8. Only
        // LC_CTYPE changes, so number and date formats stay as they were.
        if (!isUtf8())
            std::setlocale(LC_CTYPE, "");
        if (!isUtf8())
            std::setlocale(LC_CTYPE, "C.UTF-8");
        return true;
    }();
    Q_UNUSED(done);
}
} // namespace

TDatabase::TDatabase(QObject* parent)
    : QObject(parent), connectionName_(QStringLiteral("zalogar-%1").arg(connectionCounter.fetchAndAddRelaxed(1))),
      selectTransact_(std::make_unique<TReadTransaction>(this))
{
    EnsureUtf8CharacterSet();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName_);
    reads_ = std::make_unique<TReadSession>(db_);
}

TDatabase::~TDatabase()
{
    // The order matters: the read session goes first because it works on this connection, and the
    // member handle is emptied before removeDatabase, since Qt expects no handle to refer to a
    // connection being removed.
    reads_.reset();
    if (db_.isOpen())
        db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void TDatabase::SetDatabaseName(const QString& name)
{
    databaseName_ = name;
}

bool TDatabase::IsLocalPath(const QString& name)
{
    // Only the first colon decides. "srv:/db/a.fdb" and "srv/3050:/db/a.fdb" are on a server;
    // "C:\db\a.fdb" and "/db/a:b.fdb" are local, the last because "/db/a" contains a slash and is
    // not a host with a port.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    // "C:\..." is a drive letter; "host:path" has a host of more than one character.
    if (colon == 1)
        return true;
    // "host/port:path" names a server on another port; a slash before the first colon is
    // otherwise part of a local path.
    const QString host = name.left(colon);
    static const QRegularExpression hostPort(QStringLiteral("^[^/\\\\]+/\\d+$"));
    if (hostPort.match(host).hasMatch())
        return false;
    return host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('\\'));
}

QString TDatabase::Host() const
{
    if (IsLocal())
        return {};
    // A port stays in the result: "srv/3050:/db/a.fdb" gives "srv/3050".
    return databaseName_.left(databaseName_.indexOf(QLatin1Char(':')));
}

QString TDatabase::FilePath() const
{
    if (IsLocal())
        return databaseName_;
    // Cutting at the first colon keeps a drive letter on the server: "srv:C:\db\a.fdb" gives
    // "C:\db\a.fdb".
    return databaseName_.mid(databaseName_.indexOf(QLatin1Char(':')) + 1);
}

QString TDatabase::ParamValue(const QString& name) const
{
    // The equals sign is part of the prefix, so a longer name that starts the same does not match.
    // The value may contain further equals signs: "user_name=a=b" gives "a=b".
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : params_) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return {};
}

QString TDatabase::UserName() const
{
    return TFirebirdDialect::ServerUserName(ParamValue(QStringLiteral("user_name")));
}

QStringList TDatabase::LoginParams(const QString& login, const QString& password)
{
    return {QStringLiteral("lc_ctype=WIN1251"), QStringLiteral("user_name=") + login,
            QStringLiteral("password=") + password};
}

void TDatabase::PrepareEmbeddedEngine()
{
    // A folder already set in the environment is respected, which also makes repeated calls
    // harmless.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/zalogar2/firebird-lock");
    QDir().mkpath(dir);
    // The variable applies to the whole process and must be set before the engine starts, so
    // Connect calls this before opening a local file.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
}

void TDatabase::Connect()
{
    if (db_.isOpen())
        return;
    if (databaseName_.isEmpty())
        throw Exception(QStringLiteral("Не задан путь к базе данных") + Z_INFO("MainData"));
    if (IsLocal())
        PrepareEmbeddedEngine();
    // The caches describe the previous connection's tables; the name may have been changed since.
    // References handed out by Columns and ColumnLengths end here.
    columnLengths_.clear();
    columns_.clear();
    db_.setDatabaseName(databaseName_);
    // The database name already carries the host in "host:path" form, so the separate host field
    // stays empty.
    db_.setHostName(QString());
    // Checked here, before any request reaches the server: a user name it cannot hold ends
    // the 3.0 server for every workstation.
    const QString user = ParamValue(QStringLiteral("user_name"));
    db_.setUserName(user.isEmpty() ? user : TFirebirdDialect::ConnectUserName(user));
    db_.setPassword(ParamValue(QStringLiteral("password")));
    // The list names WIN1251, the database's own character set. The wire speaks UTF-8: Qt's
    // driver sends the login and password as UTF-8, and a WIN1251 connection would make the
    // server refuse a password with Cyrillic letters. The server converts every text between
    // the two, so what is stored stays WIN1251.
    QStringList options;
    options << QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    const QString role = ParamValue(QStringLiteral("sql_role_name"));
    if (!role.isEmpty())
        options << QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + role;
    db_.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db_.open()) {
        // The error is copied before close, which may reset what the connection reports.
        const QSqlError err = db_.lastError();
        db_.close();
        Raise(err, QStringLiteral("Не удалось подключиться к базе данных \"%1\"").arg(databaseName_));
    }
}

const std::map<QString, int>& TDatabase::ColumnLengths(const QString& table)
{
    auto it = columnLengths_.find(table);
    if (it != columnLengths_.end())
        return it->second;
    // Built from the Columns cache, so asking for lengths and kinds of one table costs one query.
    // Columns that are not text are left out.
    std::map<QString, int> lengths;
    for (const auto& [name, info] : Columns(table)) {
        if (info.kind == TColumnKind::Text)
            lengths[name] = info.length;
    }
    return columnLengths_.emplace(table, std::move(lengths)).first->second;
}

const std::map<QString, TColumnInfo>& TDatabase::Columns(const QString& table)
{
    auto it = columns_.find(table);
    if (it != columns_.end())
        return it->second;
    std::map<QString, TColumnInfo> columns;
    // The query uses the upper-cased table name, but the cache key is the name as given. A table
    // the query finds nothing for is cached as an empty map.
    QSqlQuery q = Exec(TFirebirdDialect::ColumnsSql(), {table.toUpper()});
    // If a fetch fails, Next throws before anything is cached, so a partial column list is never
    // kept.
    while (Next(q)) {
        TColumnInfo info;
        info.kind = TFirebirdDialect::ColumnKind(q.value(1).toInt());
        if (info.kind == TColumnKind::Text)
            info.length = q.value(2).toInt();
        // Names are trimmed of padding so that they can serve as lookup keys.
        columns[q.value(0).toString().trimmed()] = info;
    }
    q.finish();
    return columns_.emplace(table, std::move(columns)).first->second;
}

TColumnInfo TDatabase::Column(const QString& table, const QString& column)
{
    const auto& columns = Columns(table);
    // The lookup is case-sensitive, so the column must be spelled as the server returns it.
    auto it = columns.find(column);
    return it == columns.end() ? TColumnInfo{} : it->second;
}

void TDatabase::Disconnect()
{
    if (!db_.isOpen())
        return;
    // Unfinished work is rolled back first. The result is not checked, as the connection is closed
    // in either case.
    if (inTransaction_) {
        db_.rollback();
        inTransaction_ = false;
    }
    // Lists that read through this object close themselves on the signal, while the connection is
    // still open.
    selectTransact_->Rollback();
    // The attachment cannot close while the session's transaction is open.
    reads_->End();
    db_.close();
}

bool TDatabase::Connected() const
{
    return db_.isOpen();
}

void TDatabase::Begin()
{
    // Transactions do not nest: a second Begin throws and leaves the first one running.
    if (inTransaction_)
        throw EAssertionFailed(QStringLiteral("Транзакция уже начата") + Z_INFO("MainData"));
    if (!db_.transaction())
        Raise(db_.lastError());
    inTransaction_ = true;
}

void TDatabase::Commit()
{
    if (!inTransaction_)
        return;
    // The flag is cleared before the attempt, so the object counts as outside a transaction even
    // when the commit fails and throws. A guard's later Rollback then finds nothing to do.
    inTransaction_ = false;
    if (!db_.commit())
        Raise(db_.lastError());
}

void TDatabase::Rollback()
{
    // Without a transaction this does nothing, so it can be called on cleanup paths without asking
    // first.
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    if (!db_.rollback())
        Raise(db_.lastError());
}

void TDatabase::Raise(const QSqlError& error, const QString& prefix)
{
    // A native code that is not a number becomes 0; the original string is passed along as well.
    const int code = error.nativeErrorCode().toInt();
    QString text = error.databaseText().trimmed();
    // The server's own message is preferred, and the driver's text is used only when there is
    // none.
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (!prefix.isEmpty())
        text = prefix + QStringLiteral(":\n") + text;
    throw EDatabaseError(text, code, error.nativeErrorCode());
}

bool TDatabase::Next(QSqlQuery& q)
{
    if (q.next())
        return true;
    // Qt returns false both at the end of the rows and on failure; only the error type tells them
    // apart. It is read before finish so that the cause is not lost.
    const QSqlError err = q.lastError();
    if (err.type() == QSqlError::NoError)
        return false;
    q.finish();
    Raise(err);
}

void TDatabase::Run(QSqlQuery& q)
{
    if (!q.exec()) {
        const QSqlError err = q.lastError();
        q.finish();
        Raise(err);
    }
}

namespace {

bool IsSelect(const QString& sql)
{
    // The comparison ignores case and leading blanks, and "with" covers selects that begin with a
    // common table expression. A statement that opens with a comment is not recognised and is run
    // as a write.
    const QString head = sql.trimmed().left(6).toLower();
    return head.startsWith(QLatin1String("select")) || head.startsWith(QLatin1String("with"));
}

} // namespace

QSqlQuery TDatabase::Execute(const QString& sql, const std::function<void(QSqlQuery&)>& bind)
{
    if (!db_.isOpen())
        throw EDatabaseError(QStringLiteral("Нет подключения к базе данных"), 0);
    if (!inTransaction_ && !IsSelect(sql)) {
        // A write on its own: commit it here, so that an error found at commit is raised too.
        TTransactionGuard tr(*this);
        // The guard has set inTransaction_, so this inner call skips the branch and runs the
        // statement directly. If it throws, the guard rolls back on the way out.
        QSqlQuery q = Execute(sql, bind);
        tr.Commit();
        return q;
    }
    QSqlQuery q(db_);
    // Rows can be read once, from first to last, which spares Qt from keeping those already
    // passed.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        Raise(q.lastError());
    // Values are bound after prepare, which is what establishes the placeholders.
    bind(q);
    Run(q);
    return q;
}

QSqlQuery TDatabase::Exec(const QString& sql, const QVariantList& binds)
{
    return Execute(sql, [&binds](QSqlQuery& q) {
        // Values are matched by position, so the list must follow the order of the question marks
        // in the statement.
        for (const QVariant& v : binds)
            q.addBindValue(v);
    });
}

QSqlQuery TDatabase::ExecNamed(const QString& sql, const QVariantMap& binds)
{
    return Execute(sql, [&binds](QSqlQuery& q) {
        // Keys come without the colon, as in TQueryWrapper's filter parameters, and get it here.
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
    });
}

std::vector<TReadColumn> TDatabase::ResultColumns(const QSqlRecord& record)
{
    std::vector<TReadColumn> columns;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        columns.push_back({f.name(), f.metaType().id(), f.precision()});
    }
    return columns;
}

TReadResult TDatabase::Read(const QString& sql, const QVariantList& binds)
{
    if (!db_.isOpen())
        throw EDatabaseError(QStringLiteral("Нет подключения к базе данных"), 0);
    if (!inTransaction_ && reads_->Supported(sql))
        return reads_->Read(sql, binds);
    QSqlQuery q = Exec(sql, binds);
    TReadResult r;
    // The columns are taken before the first fetch, so an empty result still describes them.
    const QSqlRecord rec = q.record();
    r.Columns = ResultColumns(rec);
    while (Next(q)) {
        std::vector<QVariant> row(static_cast<size_t>(rec.count()));
        for (int i = 0; i < rec.count(); ++i)
            row[static_cast<size_t>(i)] = q.value(i);
        r.Rows.push_back(std::move(row));
    }
    // All rows are copied by now, so the statement can be released.
    q.finish();
    return r;
}

QVariant TDatabase::Scalar(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = Exec(sql, binds);
    QVariant v;
    // Without a row v stays invalid, which lets a caller tell a missing row from a null value. The
    // value is copied before finish ends access to the row.
    if (Next(q))
        v = q.value(0);
    q.finish();
    return v;
}

} // namespace zalogar
