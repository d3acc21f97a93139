/*
 * Turns one command line into an administrator's operation on a Firebird database and an exit
 * code. Run picks a handler by the first word; the handlers here parse and check their arguments,
 * then build the administrator's credentials, and only then touch a database. Failures travel up
 * as exceptions to Run, which turns them into text on err and a code, so a handler normally just
 * returns kOk. Verify differs: it reports a mismatch itself and returns kFailed. Passwords are
 * read in a fixed order, administrator first, because piped input is matched to requests by
 * position alone.
 */
#include "AdminCommands.h"
#include "DebtsCommand.h"

#include "backup/Backup.h"
#include "backup/BackupRecord.h"
#include "data/Database.h"
#include "demo/DemoSeed.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/Schema.h"
#include "domain/Clock.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cstdio>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace zalogar::admin {

namespace {

// A wrong command line: shown with a pointer to --help, exit code kUsage.
class EUsage : public Exception
{
public:
    using Exception::Exception;
};

const QString kDefaultMasterLogin = QStringLiteral("MASTER");
// Only printed after a local database is created, never stored or passed on: a local database does
// not check passwords, so this just gives the user something to type.
const QString kDefaultMasterPassword = QStringLiteral("master");
const QString kDefaultMasterName = QStringLiteral("Мастер");

// Result of Parse. Positional arguments keep the order in which they were typed; backup and
// restore depend on it to tell source from target.
struct TArgs
{
    QString command;
    QStringList positional;
    QMap<QString, QString> options; // "--name" -> value ("" for flags)
};

// Options that take a value; every other option is a flag.
const QStringList kValueOptions = {
    QStringLiteral("--password-file"),
    QStringLiteral("--user"),
    QStringLiteral("--master-login"),
    QStringLiteral("--master-name"),
    QStringLiteral("--master-password-file"),
    QStringLiteral("--login"),
    QStringLiteral("--name"),
    QStringLiteral("--group"),
    QStringLiteral("--agent-password-file"),
    QStringLiteral("--contracts"),
    QStringLiteral("--end-date"),
    QStringLiteral("--sql-dir"),
    QStringLiteral("--source"),
};

// Splits arguments into paths and options, accepting both --name value and --name=value, in any
// order relative to the paths. In "--login=IVAN" the '=' is at index 7, so the name is --login and
// the value IVAN; "--login IVAN" gives the same pair by consuming the next argument. An option
// with a value must be listed in kValueOptions as well as in allowed, or its value would be taken
// for a path.
TArgs Parse(const QStringList& args, const QStringList& allowed)
{
    TArgs a;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (!arg.startsWith(QStringLiteral("--"))) {
            a.positional << arg;
            continue;
        }
        QString value;
        // Only the first '=' splits, so a value may contain more of them: --sql-dir=/a=b gives
        // /a=b.
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // Kept apart from value because --user= carries an empty value, which still counts as
        // given and must not swallow the next argument.
        bool hasValue = false;
        if (eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        // Tested after the '=' part is cut off, since allowed holds bare names. An option that
        // belongs to another command is refused here too.
        if (!allowed.contains(arg))
            throw EUsage(QStringLiteral("Неизвестный параметр %1").arg(arg));
        if (kValueOptions.contains(arg)) {
            if (!hasValue) {
                if (i + 1 >= args.size())
                    throw EUsage(QStringLiteral("После %1 нужно значение").arg(arg));
                // Advances the loop's own index, so the value is not parsed again as an argument.
                // It is taken whatever it looks like, even if it starts with two dashes.
                value = args[++i];
            }
        } else if (hasValue) {
            throw EUsage(QStringLiteral("Параметр %1 не принимает значения").arg(arg));
        }
        // An option given twice is an error, so neither value silently overrides the other.
        if (a.options.contains(arg))
            throw EUsage(QStringLiteral("Параметр %1 задан дважды").arg(arg));
        a.options[arg] = value;
    }
    return a;
}

// Returns the path exactly as typed: trimming serves only the emptiness test, so spaces in a file
// name survive.
QString OnePath(const TArgs& a, const QString& command)
{
    if (a.positional.size() != 1)
        throw EUsage(
            QStringLiteral("Команде %1 нужен ровно один путь к базе данных (файл или сервер:путь)").arg(command));
    const QString path = a.positional.first();
    if (path.trimmed().isEmpty())
        throw EUsage(QStringLiteral("Пустой путь к базе данных"));
    return path;
}

// Passwords come from a file (its first line) or from standard input, one line each in the
// order the command asks for them; never from the command line.
class TPasswordSource
{
public:
    // Prompts go to err, so out carries only results and can be redirected without hiding the
    // question.
    explicit TPasswordSource(QTextStream& err) : err_(err) {}

    // Returns one non-empty password or throws. A file wins over standard input; without a file
    // each call consumes one line, so two piped lines serve two calls in turn.
    QString Read(const QString& file, const QString& prompt)
    {
        if (!file.isEmpty()) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("Не удалось открыть файл пароля \"%1\": %2").arg(file, f.errorString()));
            QByteArray line = f.readLine();
            // Only line-end characters are cut, in a loop so that both parts of CR LF go. Spaces
            // stay, since they may belong to the password.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            const QString pw = QString::fromUtf8(line);
            // A file whose first line is blank is refused, even if later lines hold text.
            if (pw.isEmpty())
                throw Exception(QStringLiteral("Файл пароля \"%1\" пуст").arg(file));
            return pw;
        }
        // The prompt and the echo switch apply only to a terminal; piped input needs neither.
        const bool tty = isatty(STDIN_FILENO);
        termios saved{};
        if (tty) {
            // Flushed at once, because the prompt has no line end and must be visible before the
            // read blocks.
            err_ << prompt << ": " << Qt::flush;
            tcgetattr(STDIN_FILENO, &saved);
            termios silent = saved;
            // Clears just the echo bit, and in a copy, so that the saved settings can be put back
            // exactly as they were.
            silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &silent);
        }
        QByteArray line;
        char buf[512];
        bool got = false;
        // fgets delivers at most 511 characters per call, so a longer line is joined from pieces:
        // 600 characters arrive as 511, then 89 with the newline. Lines after this one stay in the
        // stdio buffer for the next Read.
        while (fgets(buf, sizeof buf, stdin)) {
            got = true;
            line += buf;
            if (line.endsWith('\n'))
                break;
        }
        if (tty) {
            // Must come before the check below can throw, or the terminal would be left without
            // echo. The line break stands in for the Enter key, which was not shown.
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            err_ << "\n" << Qt::flush;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // got is false when input ended before anything was read; a bare line end is refused in
        // the same way.
        if (!got || line.isEmpty())
            throw Exception(QStringLiteral("Не получен пароль (%1): укажите файл или передайте его "
                                           "строкой на стандартный ввод")
                                .arg(prompt));
        return QString::fromUtf8(line);
    }

private:
    QTextStream& err_;
};

// Builds credentials for the path that names the database. A password is read only for a server;
// for a local file it stays at its default and --password-file is not opened. Call this before
// reading any other password, to keep the order that piped input depends on.
TAdminCredentials Admin(const TArgs& a, const QString& path, TPasswordSource& pw)
{
    TAdminCredentials admin;
    // Without --user, the name that TAdminCredentials starts with is kept, and it also appears in
    // the prompt.
    if (a.options.contains(QStringLiteral("--user")))
        admin.user = a.options.value(QStringLiteral("--user"));
    if (!TDatabase::IsLocalPath(path))
        admin.password = pw.Read(a.options.value(QStringLiteral("--password-file")),
                                 QStringLiteral("Пароль администратора %1").arg(admin.user));
    return admin;
}

// Leaves the choice of script folder to TSchema's default constructor unless --sql-dir names one.
TSchema SchemaOf(const TArgs& a)
{
    return a.options.contains(QStringLiteral("--sql-dir")) ? TSchema(a.options.value(QStringLiteral("--sql-dir")))
                                                           : TSchema();
}

// An existing Zalogar database on an administrator's connection.
void OpenExisting(TDatabase& db, const QString& path, const TAdminCredentials& admin)
{
    // Only a local file can be looked up from here; a wrong server path shows up when connecting.
    // Testing first gives a plain message about the missing file.
    if (TDatabase::IsLocalPath(path) && !QFileInfo::exists(path))
        throw Exception(QStringLiteral("Файл базы данных \"%1\" не найден").arg(path));
    TSchema::ConnectAdmin(db, path, admin);
    // A successful connection proves only that this is some database. Version 0 marks one without
    // the SCHEMA_VERSION table, which the commands below could not work with.
    if (TSchema::Version(db) == 0)
        throw Exception(QStringLiteral("\"%1\" не база данных Залогара (нет таблицы SCHEMA_VERSION)").arg(path));
}

// Creates the database, then adds its first master, and drops the new database if the second step
// fails, so that no half-made one is left in use. A local file needs no passwords, a server
// database needs the administrator's and the new master's, and --existing-user needs only the
// administrator's.
int CreateDb(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const TArgs a = Parse(args, {QStringLiteral("--password-file"), QStringLiteral("--user"),
                                 QStringLiteral("--master-login"), QStringLiteral("--master-name"),
                                 QStringLiteral("--master-password-file"), QStringLiteral("--existing-user"),
                                 QStringLiteral("--sql-dir")});
    const QString path = OnePath(a, QStringLiteral("create-db"));
    const bool server = !TDatabase::IsLocalPath(path);
    const TSchema schema = SchemaOf(a);
    schema.Scripts(); // a missing script folder is reported before anything is asked or made

    TNewAgent master;
    // Upper-cased before the login is checked, looked up or stored, so ivan and IVAN mean the same
    // login in every step.
    master.login = a.options.value(QStringLiteral("--master-login"), kDefaultMasterLogin).toUpper();
    master.name = a.options.value(QStringLiteral("--master-name"), kDefaultMasterName);
    // The masters' group, the same value that add-agent takes as --group 1.
    master.groupId = 1;
    TFirebirdDialect::CheckLogin(master.login);
    const bool existingUser = a.options.contains(QStringLiteral("--existing-user"));
    // Refused before any password is asked for and before anything is created.
    if (!server && existingUser)
        throw EUsage(QStringLiteral("--existing-user имеет смысл только для базы на сервере"));

    TPasswordSource pw(err);
    // The administrator's password comes first, then the master's; swapping the two reads would
    // swap the passwords of a script that pipes them in.
    const TAdminCredentials admin = Admin(a, path, pw);
    if (server && !existingUser)
        master.password = pw.Read(a.options.value(QStringLiteral("--master-password-file")),
                                  QStringLiteral("Пароль мастера %1").arg(master.login));

    // Stays outside the try block: if creation itself throws, the cleanup below must not run,
    // since it could drop a database that this run did not make.
    schema.CreateDatabase(path, admin);
    try {
        // Declared inside the try block, so if a later step throws, the connection object is
        // destroyed before the handler tries to drop the database.
        TDatabase db;
        TSchema::ConnectAdmin(db, path, admin);
        // Checked before AddAgent because no server user will be created in this case, so the
        // roles need one that is already there.
        if (existingUser && !TFirebirdDialect::UserExists(db, master.login))
            throw Exception(QStringLiteral("Пользователь сервера \"%1\" не найден").arg(master.login));
        // The last argument asks for a server user to be created: false for a local file, false
        // with --existing-user, true otherwise.
        TSchema::AddAgent(db, master, server && !existingUser);
        db.Disconnect();
    } catch (...) {
        // Cleanup has a try of its own, so its failure cannot replace the error that led here. If
        // a local database cannot be dropped, its file is deleted directly; a server's file is out
        // of reach.
        try {
            TSchema::DropDatabase(path, admin);
        } catch (...) {
            if (!server)
                QFile::remove(path);
        }
        // Passes on the first error, so the user learns why creation failed, not how the cleanup
        // went.
        throw;
    }
    out << QStringLiteral("База данных создана: %1 (версия схемы %2)\n").arg(path).arg(schema.LatestVersion());
    if (server)
        out << QStringLiteral("Первый мастер: логин %1, роль MASTERROLE%2\n")
                   .arg(master.login,
                        existingUser ? QStringLiteral(" (существующий пользователь сервера)") : QString());
    else
        out << QStringLiteral("Первый мастер: логин %1, пароль %2 (локальная база паролей не проверяет)\n")
                   .arg(master.login, a.options.contains(QStringLiteral("--master-login")) ? QStringLiteral("любой")
                                                                                           : kDefaultMasterPassword);
    return kOk;
}

// Checks every option before the first password is read, so a typing mistake costs neither a
// prompt nor a connection. A server database then needs two passwords, the administrator's and the
// agent's; a local file needs none.
int AddAgent(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const TArgs a = Parse(args, {QStringLiteral("--password-file"), QStringLiteral("--user"), QStringLiteral("--login"),
                                 QStringLiteral("--name"), QStringLiteral("--group"),
                                 QStringLiteral("--agent-password-file")});
    const QString path = OnePath(a, QStringLiteral("add-agent"));
    const bool server = !TDatabase::IsLocalPath(path);
    TNewAgent agent;
    agent.login = a.options.value(QStringLiteral("--login")).toUpper();
    agent.name = a.options.value(QStringLiteral("--name"));
    // There is no default login. A missing option and an empty value both end here, since value()
    // returns an empty string for an absent key.
    if (agent.login.isEmpty())
        throw EUsage(QStringLiteral("Не задан --login"));
    if (agent.name.trimmed().isEmpty())
        throw EUsage(QStringLiteral("Не задано --name (ФИО агента)"));
    // size() counts UTF-16 units, so a Cyrillic letter counts as one, not as its two UTF-8 bytes:
    // 80 such letters pass, 81 do not.
    if (agent.name.size() > 80)
        throw EUsage(QStringLiteral("ФИО агента длиннее 80 символов"));
    const QString group = a.options.value(QStringLiteral("--group"), QStringLiteral("0"));
    // Compared as text, so 01 or +1 is refused and the toInt below cannot fail.
    if (group != QLatin1String("0") && group != QLatin1String("1"))
        throw EUsage(QStringLiteral("--group: 0 (агенты) или 1 (мастера), а не \"%1\"").arg(group));
    agent.groupId = group.toInt();
    TFirebirdDialect::CheckLogin(agent.login);

    TPasswordSource pw(err);
    const TAdminCredentials admin = Admin(a, path, pw);
    if (server)
        agent.password = pw.Read(a.options.value(QStringLiteral("--agent-password-file")),
                                 QStringLiteral("Пароль агента %1").arg(agent.login));
    TDatabase db;
    OpenExisting(db, path, admin);
    // server doubles as the request to create a server user, which a local database does not need.
    const int id = TSchema::AddAgent(db, agent, server);
    out << QStringLiteral("Агент добавлен: %1 (%2), AGENT_ID %3, роль %4%5\n")
               .arg(agent.name, agent.login)
               .arg(id)
               .arg(agent.groupId ? TFirebirdDialect::kMasterRole : TFirebirdDialect::kAgentRole,
                    server ? QStringLiteral(", пользователь сервера создан") : QString());
    return kOk;
}

// Fills a database that already has the schema, which is why it goes through OpenExisting. Without
// options it makes 1000 contracts up to the end date that TDemoSeedOptions starts with.
int SeedDemo(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const TArgs a = Parse(args, {QStringLiteral("--password-file"), QStringLiteral("--user"),
                                 QStringLiteral("--contracts"), QStringLiteral("--end-date")});
    const QString path = OnePath(a, QStringLiteral("seed-demo"));
    TDemoSeedOptions o;
    bool ok = false;
    // ok turns false for text that is not a number and also for one too large for int, so
    // 99999999999 is refused just like abc.
    o.contracts = a.options.value(QStringLiteral("--contracts"), QStringLiteral("1000")).toInt(&ok);
    if (!ok || o.contracts < 1 || o.contracts > 10000000)
        throw EUsage(QStringLiteral("--contracts: целое число от 1 до 10000000, а не \"%1\"")
                         .arg(a.options.value(QStringLiteral("--contracts"))));
    if (a.options.contains(QStringLiteral("--end-date"))) {
        o.endDate = QDate::fromString(a.options.value(QStringLiteral("--end-date")), Qt::ISODate);
        // A day that does not exist, such as 2023-02-30, parses to an invalid date and is refused
        // here.
        if (!o.endDate.isValid())
            throw EUsage(QStringLiteral("--end-date: дата вида ГГГГ-ММ-ДД, а не \"%1\"")
                             .arg(a.options.value(QStringLiteral("--end-date"))));
    }
    TPasswordSource pw(err);
    const TAdminCredentials admin = Admin(a, path, pw);
    TDatabase db;
    OpenExisting(db, path, admin);
    out << QStringLiteral("Демонстрационные данные: %1 договоров по %2\n")
               .arg(o.contracts)
               .arg(o.endDate.toString(QStringLiteral("dd.MM.yyyy")))
        << Qt::flush;
    // Each line is flushed as it arrives, so a long run shows its progress even when out is
    // buffered.
    const TDemoSeedResult r = TDemoSeed::Run(db, o, [&](const QString& line) {
        out << "  " << line << "\n" << Qt::flush;
    });
    // Each arg() call fills the lowest marker still left, so the calls must stay in the order %1
    // to %9. An elapsed time of 12345 ms prints as 12.3.
    out << QStringLiteral("Готово за %1 с: договоров %2 + %3 (со штрафом), операций %4 + %5, "
                          "закрыто %6, выставлено на реализацию %7, реализовано %8, клиентов %9\n")
               .arg(r.elapsedMs / 1000.0, 0, 'f', 1)
               .arg(r.contracts)
               .arg(r.penaltyContracts)
               .arg(r.operations)
               .arg(r.penaltyOperations)
               .arg(r.closed)
               .arg(r.listed)
               .arg(r.sold)
               .arg(r.clients);
    return kOk;
}

// Reports the version before and after, reading both from the database, so the message shows what
// the database now holds and not what the scripts promise.
int UpgradeDb(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const TArgs a = Parse(args,
                          {QStringLiteral("--password-file"), QStringLiteral("--user"), QStringLiteral("--sql-dir")});
    const QString path = OnePath(a, QStringLiteral("upgrade-db"));
    const TSchema schema = SchemaOf(a);
    // Called for its exception, not its result: a missing script folder stops the command before a
    // password is asked for.
    schema.Scripts();
    TPasswordSource pw(err);
    const TAdminCredentials admin = Admin(a, path, pw);
    TDatabase db;
    OpenExisting(db, path, admin);
    // Has to be read before Upgrade, which changes it.
    const int before = TSchema::Version(db);
    const int applied = schema.Upgrade(db);
    out << QStringLiteral("Версия схемы: %1 -> %2 (применено сценариев: %3)\n")
               .arg(before)
               .arg(TSchema::Version(db))
               .arg(applied);
    return kOk;
}

// Counts 1024 * 1024 bytes to a megabyte and keeps one decimal: 1572864 bytes gives 1.5.
QString Megabytes(qint64 bytes)
{
    return QStringLiteral("%1 МБ").arg(bytes / 1048576.0, 0, 'f', 1);
}

// Prints a line each time the copy moves to the next table.
TBackup::TProgressFn TerminalProgress(QTextStream& out)
{
    // Shared, so the last name outlives this function and copies of the callback see the same one.
    // The stream is held only by reference and must outlive the callback.
    auto last = std::make_shared<QString>();
    return [&out, last](const TBackupProgress& p) {
        // Progress can be reported repeatedly for one table; repeats and reports without a table
        // name print nothing.
        if (p.table.isEmpty() || p.table == *last)
            return;
        *last = p.table;
        // tablesDone counts finished tables, so the current one is the next: with 0 of 12 done
        // this prints [1/12].
        out << QStringLiteral("  [%1/%2] %3\n").arg(p.tablesDone + 1).arg(p.tablesTotal).arg(p.table) << Qt::flush;
    };
}

void PrintSnapshot(const TDbSnapshot& s, QTextStream& out)
{
    // Width -20 pads the name on the right to 20 characters so the counts line up; a longer name
    // is not cut.
    for (const auto& [table, rows] : s.rows)
        out << QStringLiteral("  %1: %2\n").arg(table, -20).arg(rows);
    out << QStringLiteral("  Долги на %1: договоров %2, со штрафом %3\n")
               .arg(s.date.toString(QStringLiteral("dd.MM.yyyy")))
               .arg(s.contracts)
               .arg(s.penaltyContracts);
}

// Checks only the number of paths. Which of them is the database differs between commands, so the
// caller picks by index.
QStringList TwoPaths(const TArgs& a, const QString& command, const QString& usage)
{
    if (a.positional.size() != 2)
        throw EUsage(QStringLiteral("Команде %1 нужны два пути: %2").arg(command, usage));
    return a.positional;
}

// The database is the first path, so p[0] decides whether a password is needed. Failures arrive as
// exceptions, so the closing message appears only after TBackup::Backup has returned.
int Backup(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const TArgs a = Parse(args, {QStringLiteral("--password-file"), QStringLiteral("--user")});
    const QStringList p = TwoPaths(a, QStringLiteral("backup"), QStringLiteral("БАЗА ФАЙЛ"));
    TPasswordSource pw(err);
    const TAdminCredentials admin = Admin(a, p[0], pw);
    out << QStringLiteral("Резервная копия %1 -> %2\n").arg(p[0], p[1]) << Qt::flush;
    QElapsedTimer timer;
    timer.start();
    TBackup::Backup(p[0], p[1], admin, TerminalProgress(out));
    // A copy written by the server lies on the server's disk and cannot be measured from here, so
    // the size is printed only in the other case.
    if (TBackupJob::IsServerFile(p[1]))
        out << QStringLiteral("Копия сделана сервером за %1 с: %2\n")
                   .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                   .arg(p[1]);
    else
        out << QStringLiteral("Копия сделана за %1 с: %2 (%3)\n")
                   .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                   .arg(p[1], Megabytes(QFileInfo(p[1]).size()));
    return kOk;
}

// Takes the paths in the reverse order of backup: p[0] is the copy and p[1] the new database, so
// it is p[1] that decides about the password.
int Restore(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const TArgs a = Parse(args, {QStringLiteral("--password-file"), QStringLiteral("--user")});
    const QStringList p = TwoPaths(a, QStringLiteral("restore"), QStringLiteral("ФАЙЛ БАЗА"));
    TPasswordSource pw(err);
    const TAdminCredentials admin = Admin(a, p[1], pw);
    out << QStringLiteral("Восстановление %1 -> %2\n").arg(p[0], p[1]) << Qt::flush;
    QElapsedTimer timer;
    timer.start();
    // Debts depend on the day they are counted for, so the date is passed in along with the paths.
    const TDbSnapshot s = TBackup::Restore(p[0], p[1], admin, TClock::Today(), TerminalProgress(out));
    out << QStringLiteral("База восстановлена за %1 с и прочитана: %2\n")
               .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
               .arg(p[1]);
    PrintSnapshot(s, out);
    return kOk;
}

// Checks a copy against the record kept beside it and, with --source, against a database. A
// mismatch is a result rather than an exception: the table counts have already gone to out, the
// differences follow on err, and the code is kFailed.
int Verify(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const TArgs a = Parse(args,
                          {QStringLiteral("--password-file"), QStringLiteral("--user"), QStringLiteral("--source")});
    if (a.positional.size() != 1)
        throw EUsage(QStringLiteral("Команде verify нужен ровно один файл копии"));
    const QString file = a.positional.first();
    const QString source = a.options.value(QStringLiteral("--source"));
    // Without --source there is no database to log in to, so these defaults are passed on and no
    // password is read.
    TAdminCredentials admin;
    if (!source.isEmpty()) {
        TPasswordSource pw(err);
        admin = Admin(a, source, pw);
        if (TDatabase::IsLocalPath(source) && !QFileInfo::exists(source))
            throw Exception(QStringLiteral("Файл базы данных \"%1\" не найден").arg(source));
    }
    out << QStringLiteral("Проверка копии %1 (восстановление во временный файл)\n").arg(file) << Qt::flush;
    QElapsedTimer timer;
    timer.start();
    const TVerifyResult r = TBackup::Verify(file, source, admin, TClock::Today(), TerminalProgress(out));
    out << QStringLiteral("Копия восстанавливается и читается (%1 с):\n").arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    PrintSnapshot(r.copy, out);
    // A missing record is only mentioned, since by this point the copy has been restored and read.
    if (!r.recorded)
        out << QStringLiteral("Записи о копии (%1) нет: копия сравнивается только с базой, если она указана\n")
                   .arg(backup::RecordPath(file));
    // The two confirmations are independent: with a record and a source both are printed, with
    // neither none is, and the code is kOk each time.
    if (r.Ok()) {
        if (r.recorded)
            out << QStringLiteral("Копия совпадает с записью при её создании: строки всех таблиц и долги на %1\n")
                       .arg(r.record.date.toString(QStringLiteral("dd.MM.yyyy")));
        if (r.compared)
            out << QStringLiteral("Копия совпадает с базой %1: строки всех таблиц и долги всех договоров\n")
                       .arg(source);
        return kOk;
    }
    err << (r.compared ? QStringLiteral("Ошибка: копия не совпадает с базой %1:\n").arg(source)
                       : QStringLiteral("Ошибка: копия не совпадает с записью при её создании:\n"));
    for (const QString& d : r.differences)
        err << "  " << d << "\n";
    return kFailed;
}

} // namespace

// The debts section comes from DebtsHelpText, beside the code that parses that command. The other
// sections must be kept in step by hand with the lists passed to Parse.
QString HelpText()
{
    return QStringLiteral("zalogar2-admin — администрирование базы данных Залогара\n"
                          "\n"
                          "Использование:\n"
                          "  zalogar2-admin create-db ПУТЬ [--master-login ЛОГИН] [--master-name ФИО]\n"
                          "                 [--password-file ФАЙЛ] [--master-password-file ФАЙЛ] [--user АДМИН]\n"
                          "                 [--existing-user] [--sql-dir ПАПКА]\n"
                          "      Создаёт базу данных со схемой и первым мастером.\n"
                          "      ПУТЬ — локальный файл (встроенный сервер, пароли не проверяются) или\n"
                          "      сервер:путь (например localhost:/var/lib/firebird/3.0/data/zalogar.fdb).\n"
                          "      Для локального файла ничего не спрашивается: мастер MASTER, пароль master.\n"
                          "      На сервере создаётся и пользователь сервера мастера с ролью MASTERROLE;\n"
                          "      --existing-user — пользователь сервера уже есть, ему только выдаются роли.\n"
                          "\n"
                          "  zalogar2-admin add-agent ПУТЬ --login ЛОГИН --name ФИО [--group 0|1]\n"
                          "                 [--password-file ФАЙЛ] [--agent-password-file ФАЙЛ] [--user АДМИН]\n"
                          "      Добавляет агента (группа 0) или мастера (группа 1): строку AGENTS, роли и,\n"
                          "      на сервере, пользователя сервера.\n"
                          "\n"
                          "  zalogar2-admin seed-demo ПУТЬ --contracts N [--end-date ГГГГ-ММ-ДД]\n"
                          "                 [--password-file ФАЙЛ] [--user АДМИН]\n"
                          "      Заполняет пустую базу демонстрационными данными обоих вариантов\n"
                          "      (N договоров за пять лет до указанной даты, по умолчанию до сегодня).\n"
                          "\n"
                          "  zalogar2-admin upgrade-db ПУТЬ [--password-file ФАЙЛ] [--user АДМИН] [--sql-dir ПАПКА]\n"
                          "      Применяет к базе новые сценарии схемы.\n"
                          "\n"
                          "  zalogar2-admin backup ПУТЬ ФАЙЛ [--password-file ФАЙЛ] [--user АДМИН]\n"
                          "      Резервная копия базы в формате gbak, сжатая gzip (обычно ФАЙЛ.fbk.gz).\n"
                          "      Пока копия не готова, она пишется в ФАЙЛ.part; рядом ложится ФАЙЛ.txt —\n"
                          "      запись о том, что было в базе (строки таблиц, долги на сегодня).\n"
                          "      ФАЙЛ вида сервер:путь (для базы на том же сервере) — копию делает сам\n"
                          "      сервер в свою папку, без сжатия (ФАЙЛ.fbk); иначе копия базы на сервере\n"
                          "      идёт по сети и ложится на этот компьютер.\n"
                          "\n"
                          "  zalogar2-admin restore ФАЙЛ ПУТЬ [--password-file ФАЙЛ] [--user АДМИН]\n"
                          "      Восстанавливает копию в новую базу (существующая не перезаписывается),\n"
                          "      затем открывает её и считает строки таблиц и долги договоров.\n"
                          "      ФАЙЛ вида сервер:путь — копия на сервере, её восстанавливает сам сервер.\n"
                          "\n"
                          "  zalogar2-admin verify ФАЙЛ [--source ПУТЬ] [--password-file ФАЙЛ] [--user АДМИН]\n"
                          "      Восстанавливает копию во временный файл и читает её; сравнивает строки\n"
                          "      каждой таблицы и долги всех договоров обоих вариантов с записью о копии\n"
                          "      (ФАЙЛ.txt: что было в базе, когда копия делалась), а с --source — и с\n"
                          "      базой на сегодня (код 1, если не совпадают).\n"
                          "\n") +
           DebtsHelpText() +
           QStringLiteral("\n"
                          "Пароли берутся из файлов (первая строка) или, если файл не указан, со стандартного\n"
                          "ввода по строке в порядке: пароль администратора, затем пароль мастера или агента.\n"
                          "В командной строке пароли не передаются. Администратор по умолчанию SYSDBA.\n"
                          "Сценарии схемы: переменная ZALOGAR_SQL_DIR, иначе папка сборки, иначе sql/ рядом\n"
                          "с программой.\n"
                          "\n"
                          "Коды завершения: 0 — успех, 1 — ошибка выполнения, 2 — неверные параметры.\n");
}

int Run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // No command is a usage error, so the help goes to err with kUsage; asking for help prints the
    // same text to out with kOk.
    if (args.isEmpty()) {
        err << HelpText();
        return kUsage;
    }
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    try {
        if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
            out << HelpText();
            return kOk;
        }
        // Looked for before dispatch and anywhere on the line, so asking for help leads to no
        // password prompt and no database, even if the other arguments are wrong.
        if (rest.contains(QStringLiteral("--help"))) {
            out << HelpText();
            return kOk;
        }
        if (command == QLatin1String("create-db"))
            return CreateDb(rest, out, err);
        if (command == QLatin1String("add-agent"))
            return AddAgent(rest, out, err);
        if (command == QLatin1String("seed-demo"))
            return SeedDemo(rest, out, err);
        if (command == QLatin1String("upgrade-db"))
            return UpgradeDb(rest, out, err);
        if (command == QLatin1String("backup"))
            return Backup(rest, out, err);
        if (command == QLatin1String("restore"))
            return Restore(rest, out, err);
        if (command == QLatin1String("verify"))
            return Verify(rest, out, err);
        // RunDebts parses its own arguments and prints its own usage errors, so its code is passed
        // on unchanged; it uses the same numbers 0, 1 and 2.
        if (command == QLatin1String("debts"))
            return RunDebts(rest, out, err);
        throw EUsage(QStringLiteral("Неизвестная команда \"%1\"").arg(command));
    } catch (const EUsage& e) {
        // This handler must stand before the one for Exception, its base class; otherwise a wrong
        // command line would end with kFailed and no pointer to the help.
        err << QStringLiteral("Ошибка: ") << e.Message() << "\n" << QStringLiteral("Справка: zalogar2-admin --help\n");
        return kUsage;
    } catch (const Exception& e) {
        err << QStringLiteral("Ошибка: ") << e.Message() << "\n";
        if (!e.Details().isEmpty())
            err << QStringLiteral("Подробности: ") << e.Details() << "\n";
        return kFailed;
    } catch (const std::exception& e) {
        // Catches errors from outside the program's own classes, such as std::bad_alloc, whose
        // text is a narrow string and needs converting.
        err << QStringLiteral("Ошибка: ") << QString::fromLocal8Bit(e.what()) << "\n";
        return kFailed;
    }
}

} // namespace zalogar::admin
