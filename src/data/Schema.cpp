/*
 * Builds and upgrades a database from a folder of numbered SQL scripts. Creating and dropping go
 * through the Firebird client API, because there is no database to connect to beforehand; the
 * scripts then run on a TDatabase connection. A new database takes the path CreateEmptyDatabase(),
 * ConnectAdmin(), ApplyScripts() from 0, while Upgrade() enters ApplyScripts() with the number
 * Version() reads. The object itself holds just the folder path: progress is kept in
 * SCHEMA_VERSION, so a later run goes on after the highest number recorded there. AddAgent()
 * stands apart and ties a server user to a row and its grants.
 */
#include "data/Schema.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <ibase.h>

#include <map>

namespace zalogar {

namespace {

const char* const kModule = "Schema";

// The text of a failed client-library call, one message per line.
QString StatusText(const ISC_STATUS* status)
{
    // fb_interpret moves p along the vector and returns 0 after the last message. It works on a
    // copy of the pointer, so the caller can still read status[1] afterwards.
    QStringList lines;
    const ISC_STATUS* p = status;
    char buf[1024];
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << QString::fromLocal8Bit(buf);
    return lines.join(QLatin1Char('\n'));
}

// Raises with two codes: the SQL code, which callers compare, and status[1], the engine's primary
// error code, as text. The vector must still hold the failed call's result, since another client
// call on it would overwrite the error.
[[noreturn]] void RaiseStatus(const ISC_STATUS* status, const QString& prefix)
{
    const int code = static_cast<int>(isc_sqlcode(status));
    throw EDatabaseError(prefix + QStringLiteral(":\n") + StatusText(status), code, QString::number(status[1]));
}

// An item is a tag byte, a length byte and the value. The length has one byte, so both it and the
// value stop at 255: a value of 300 bytes goes in as length 255 and its first 255 bytes, and the
// next tag still stands where the client library looks for it.
void AppendDpb(QByteArray& dpb, char tag, const QByteArray& value)
{
    dpb.append(tag);
    dpb.append(static_cast<char>(qMin<qsizetype>(value.size(), 255)));
    dpb.append(value.left(255));
}

// Runs a statement on a fresh query without placeholder parsing: trigger bodies refer to
// variables with ":NAME", which a prepared query would take for parameters.
void ExecRaw(TDatabase& db, const QString& sql)
{
    QSqlQuery q(db.Handle());
    if (!q.exec(sql)) {
        const QSqlError err = q.lastError();
        QString first = sql.simplified();
        // A trigger body can run to pages; the message gets its first 120 characters on one line.
        if (first.size() > 120)
            first = first.left(120) + QStringLiteral("...");
        TDatabase::Raise(err, QStringLiteral("Ошибка в инструкции \"%1\"").arg(first));
    }
}

} // namespace

QString TSchema::DefaultSqlDir()
{
    const QString env = qEnvironmentVariable("ZALOGAR_SQL_DIR");
    if (!env.isEmpty())
        return env;
#ifdef ZALOGAR_SQL_DIR
    // The compiled-in folder counts only when it exists on this machine. The folder from the
    // environment is returned unchecked, and a wrong one shows up when Scripts() raises.
    if (QDir(QStringLiteral(ZALOGAR_SQL_DIR)).exists())
        return QStringLiteral(ZALOGAR_SQL_DIR);
#endif
    // applicationDirPath() needs an application object; without one the current folder stands in
    // for it.
    QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return base + QStringLiteral("/sql");
}

TSchema::TSchema(QString sqlDir) : sqlDir_(std::move(sqlDir)) {}

QList<TSchemaScript> TSchema::Scripts() const
{
    const QDir dir(sqlDir_);
    if (!dir.exists())
        throw Exception(QStringLiteral("Не найдена папка сценариев схемы \"%1\"").arg(sqlDir_) + Z_INFO(kModule));
    static const QRegularExpression re(QStringLiteral("^(\\d+)_.*\\.sql$"), QRegularExpression::CaseInsensitiveOption);
    // The map sorts by number, not by name: "10_b.sql" follows "9_a.sql" here, though it precedes
    // it in the name-ordered listing.
    std::map<int, TSchemaScript> byNumber;
    for (const QString& file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = re.match(file);
        // An .sql file whose name does not start with digits and an underscore is passed over
        // without an error.
        if (!m.hasMatch())
            continue;
        TSchemaScript s{m.captured(1).toInt(), file, dir.filePath(file)};
        // Leading zeros do not count, so "1_a.sql" and "001_b.sql" clash. Versions are compared by
        // number alone, which leaves no way to tell which of two such scripts was applied.
        if (byNumber.count(s.number))
            throw Exception(QStringLiteral("Два сценария схемы с номером %1: \"%2\" и \"%3\"")
                                .arg(s.number)
                                .arg(byNumber[s.number].fileName, file) +
                            Z_INFO(kModule));
        byNumber[s.number] = s;
    }
    if (byNumber.empty())
        throw Exception(QStringLiteral("В папке \"%1\" нет сценариев схемы (NNN_имя.sql)").arg(sqlDir_) +
                        Z_INFO(kModule));
    QList<TSchemaScript> list;
    for (auto& [n, s] : byNumber)
        list << s;
    return list;
}

int TSchema::LatestVersion() const
{
    // constLast() needs a non-empty list; Scripts() raises rather than return an empty one.
    return Scripts().constLast().number;
}

// One pass over the text collects characters in `current` until the terminator, then flush()
// decides what to do with them. With "SET TERM ^ ;" the ";" ends the text "SET TERM ^", which
// makes "^" the terminator; a trigger body may then contain ";" freely, and "SET TERM ; ^"
// switches back.
QStringList TSchema::SplitStatements(const QString& script)
{
    QStringList statements;
    QString term = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;

    auto flush = [&]() {
        const QString s = current.trimmed();
        current.clear();
        // Two terminators in a row, or blank space after the last one, give no statement.
        if (s.isEmpty())
            return;
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        if (s.compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive) == 0 ||
            s.compare(QStringLiteral("COMMIT WORK"), Qt::CaseInsensitive) == 0)
            return;
        statements << s;
    };

    while (i < n) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            // A comment before any text of a statement is dropped; inside one it stays.
            if (!current.trimmed().isEmpty())
                current += script.mid(i, stop - i);
            // The scan resumes on the line break itself, which is then copied like other text, so
            // the words before and after the comment stay apart.
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            // A comment that is never closed runs to the end of the script.
            end = end < 0 ? n : end + 2;
            if (!current.trimmed().isEmpty())
                current += script.mid(i, end - i);
            i = end;
            continue;
        }
        // Quoted text is copied whole, so a terminator or "--" inside it has no effect. In 'it''s'
        // the doubled quote moves j by two and the scan stops at the last quote.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text runs to the next lone quote; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j stands on the closing quote, or at n when there is none; qMin keeps the end within
            // the script in the second case.
            const qsizetype end = qMin(j + 1, n);
            current += script.mid(i, end - i);
            i = end;
            continue;
        }
        // Checked after comments and quotes, so only a terminator in plain statement text ends the
        // statement.
        if (script.mid(i, term.size()) == term) {
            flush();
            i += term.size();
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement may lack its terminator.
    flush();
    return statements;
}

void TSchema::CreateEmptyDatabase(const QString& name, const TAdminCredentials& admin)
{
    if (TDatabase::IsLocalPath(name)) {
        TDatabase::PrepareEmbeddedEngine();
        // Raised before anything is created. CreateDatabase() calls this method outside its try
        // block, so its clean-up does not reach a file that was already there.
        if (QFileInfo::exists(name))
            throw Exception(QStringLiteral("Файл \"%1\" уже существует").arg(name) + Z_INFO(kModule));
    }
    const QByteArray text = TFirebirdDialect::CreateDatabaseSql(name, TFirebirdDialect::ConnectUserName(admin.user),
                                                                admin.password)
                                .toUtf8();

    ISC_STATUS_ARRAY status{};
    // Both handles start at zero: the statement runs without an attachment and leaves the one to
    // the new database in db. The length 0 below tells the client that the text ends with a null
    // byte.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr))
        RaiseStatus(status, QStringLiteral("Не удалось создать базу данных \"%1\"").arg(name));
    // The creating attachment is given up here; the scripts run on a connection of their own.
    if (db)
        isc_detach_database(status, &db);
}

void TSchema::DropDatabase(const QString& name, const TAdminCredentials& admin)
{
    if (TDatabase::IsLocalPath(name))
        TDatabase::PrepareEmbeddedEngine();
    QByteArray dpb;
    dpb.append(static_cast<char>(isc_dpb_version1));
    AppendDpb(dpb, isc_dpb_user_name, TFirebirdDialect::ConnectUserName(admin.user).toUtf8());
    if (!admin.password.isEmpty())
        AppendDpb(dpb, isc_dpb_password, admin.password.toUtf8());
    const QByteArray path = name.toUtf8();

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    // A database is dropped through an attachment to it, so a failure to attach already ends the
    // attempt.
    if (isc_attach_database(status, static_cast<short>(path.size()), path.constData(), &db,
                            static_cast<short>(dpb.size()), dpb.constData()))
        RaiseStatus(status, QStringLiteral("Не удалось подключиться к базе данных \"%1\"").arg(name));
    if (isc_drop_database(status, &db)) {
        // The detach gets a status vector of its own, so that `status` still holds the reason the
        // drop failed. After a successful drop the attachment is gone and needs no detach.
        ISC_STATUS_ARRAY ignored{};
        isc_detach_database(ignored, &db);
        RaiseStatus(status, QStringLiteral("Не удалось удалить базу данных \"%1\"").arg(name));
    }
}

void TSchema::ConnectAdmin(TDatabase& db, const QString& name, const TAdminCredentials& admin)
{
    // The name and parameters are set between the old connection and the new one.
    db.Disconnect();
    db.SetDatabaseName(name);
    db.SetParams(TDatabase::LoginParams(admin.user, admin.password));
    db.Connect();
}

void TSchema::CreateDatabase(const QString& name, const TAdminCredentials& admin) const
{
    // Read the scripts first: a missing folder must not leave an empty database behind.
    const QList<TSchemaScript> scripts = Scripts();
    Q_UNUSED(scripts);
    CreateEmptyDatabase(name, admin);
    try {
        // Declared inside the try block, so this connection object is destroyed before the handler
        // drops the database.
        TDatabase db;
        ConnectAdmin(db, name, admin);
        ApplyScripts(db, 0);
        db.Disconnect();
    } catch (...) {
        // A failure of the clean-up is swallowed, with deleting the local file as the last resort;
        // the final throw passes on the error that stopped the creation.
        try {
            DropDatabase(name, admin);
        } catch (...) {
            if (TDatabase::IsLocalPath(name))
                QFile::remove(name);
        }
        throw;
    }
}

// 0 comes back both for a missing SCHEMA_VERSION table and for an empty one, where MAX gives null.
int TSchema::Version(TDatabase& db)
{
    if (!TFirebirdDialect::TableExists(db, QStringLiteral("SCHEMA_VERSION")))
        return 0;
    return db.Scalar(QStringLiteral("SELECT COALESCE(MAX(VERSION), 0) FROM SCHEMA_VERSION")).toInt();
}

int TSchema::ProgramVersion()
{
    return ZALOGAR_SCHEMA_VERSION;
}

void TSchema::CheckVersion(TDatabase& db, bool master)
{
    int version = 0;
    try {
        version = Version(db);
    } catch (const EDatabaseError& e) {
        // A user without any role reads nothing at all: what he may do is the server's to say.
        if (e.SqlCode() == TFirebirdDialect::kNoPermission)
            return;
        throw;
    }
    const int program = ProgramVersion();
    if (version > program)
        throw EExplained(QStringLiteral("База данных создана более новой версией программы (версия схемы %1, "
                                        "эта программа знает только %2): установите на этом рабочем месте новую "
                                        "версию программы.")
                             .arg(version)
                             .arg(program));
    if (version < program && master)
        throw EExplained(QStringLiteral("База данных устарела (версия схемы %1, программе нужна %2): обновите её "
                                        "командой \"zalogar2-admin upgrade-db %3\" и войдите снова.")
                             .arg(version)
                             .arg(program)
                             .arg(db.DatabaseName()));
    if (version < program)
        throw EExplained(QStringLiteral("База данных устарела (версия схемы %1, программе нужна %2): попросите "
                                        "мастера обновить её и войдите снова.")
                             .arg(version)
                             .arg(program));
}

// The count is taken before the scripts run, against the same starting version: from 3 with
// scripts 1 to 5 it is 2. When a script fails the error is raised and no count is returned.
int TSchema::Upgrade(TDatabase& db) const
{
    const int from = Version(db);
    int applied = 0;
    for (const TSchemaScript& s : Scripts())
        applied += s.number > from ? 1 : 0;
    ApplyScripts(db, from);
    return applied;
}

void TSchema::ApplyScripts(TDatabase& db, int fromVersion) const
{
    for (const TSchemaScript& s : Scripts()) {
        if (s.number <= fromVersion)
            continue;
        QFile f(s.path);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Не удалось прочитать сценарий \"%1\"").arg(s.path) + Z_INFO(kModule));
        const QString text = QString::fromUtf8(f.readAll());
        try {
            for (const QString& st : SplitStatements(text))
                ExecRaw(db, st);
            // The number goes in after the script's last statement, so a script that failed is not
            // recorded and the next upgrade starts with it again. The first script applied to an
            // empty database must therefore create SCHEMA_VERSION.
            db.Exec(QStringLiteral("INSERT INTO SCHEMA_VERSION (VERSION, SCRIPT) VALUES (?, ?)"),
                    {s.number, s.fileName});
        } catch (const EDatabaseError& e) {
            // The script's name is put before the message while both codes are kept, so callers
            // can still tell errors apart by SqlCode().
            throw EDatabaseError(QStringLiteral("Сценарий \"%1\": ").arg(s.fileName) + e.Message(), e.SqlCode(),
                                 e.NativeCode());
        }
    }
}

int TSchema::AddAgent(TDatabase& db, const TNewAgent& agent, bool createServerUser)
{
    TFirebirdDialect::CheckLogin(agent.login);
    if (agent.groupId != 0 && agent.groupId != 1)
        throw Exception(
            QStringLiteral("Группа агента должна быть 0 (агенты) или 1 (мастера), а не %1").arg(agent.groupId) +
            Z_INFO(kModule));
    // The login is stored in upper case; the check below also raises the stored column, so a row
    // written in mixed case counts as a duplicate.
    const QString login = agent.login.toUpper();
    if (db.Scalar(QStringLiteral("SELECT COUNT(*) FROM AGENTS WHERE UPPER(AGENT_LOGIN) = ?"), {login}).toInt() > 0)
        throw Exception(QStringLiteral("Агент с логином \"%1\" уже есть").arg(login) + Z_INFO(kModule));

    bool userCreated = false;
    if (createServerUser) {
        if (TFirebirdDialect::UserExists(db, login))
            throw Exception(QStringLiteral("Пользователь сервера \"%1\" уже существует").arg(login) + Z_INFO(kModule));
        TFirebirdDialect::ExecAdminStatement(
            db, TFirebirdDialect::CreateUserSql(login, agent.password),
            QStringLiteral("Не удалось создать пользователя сервера \"%1\"").arg(login));
        // Set only once the server user has been created: the clean-up must not drop a user that
        // existed before this call.
        userCreated = true;
    }
    try {
        // The row and the grants share this transaction. The server user was created ahead of it,
        // so the handler below has to remove that user itself.
        TTransactionGuard tr(db);
        db.Exec(QStringLiteral("INSERT INTO AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                               "VALUES (0, ?, ?, '*******', ?)"),
                {agent.name, login, agent.groupId});
        // The row was inserted with AGENT_ID 0; the number it really has is read back by login
        // before the commit.
        const int id =
            db.Scalar(QStringLiteral("SELECT MAX(AGENT_ID) FROM AGENTS WHERE AGENT_LOGIN = ?"), {login}).toInt();
        TFirebirdDialect::GrantGroupRoles(db, login, agent.groupId != 0);
        tr.Commit();
        return id;
    } catch (...) {
        if (userCreated) {
            try {
                // An error from this drop is ignored so that the caller gets the one that made the
                // agent fail.
                TFirebirdDialect::DropUserIfExists(db, login);
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace zalogar
