#include "Backup.h"
#include "ServiceBackup.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace zalogar {

namespace {

const QString kCopyPrefix = QStringLiteral("zalogar-");
const QString kCopySuffix = QStringLiteral(".fbk.gz");

// A name gbak would take for one of its switches must not reach its command line as a path.
QString CheckedName(const QString& name, const QString& what)
{
    if (name.trimmed().isEmpty())
        throw EExplained(QStringLiteral("Не задан %1").arg(what));
    if (name.startsWith(QLatin1Char('-')))
        throw EExplained(QStringLiteral("%1 не может начинаться с \"-\": \"%2\"").arg(what, name));
    return name;
}

// gbak runs the embedded engine for a local file and shares its lock files with every other
// process on that engine: killed outright it may leave them held and the others waiting. It is
// asked to stop first and killed only when it does not.
void StopNow(QProcess* p)
{
    if (p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    if (!p->waitForFinished(10000)) {
        p->kill();
        p->waitForFinished(5000);
    }
}

void StopSoon(QProcess* p)
{
    if (p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    QTimer::singleShot(10000, p, [p] {
        if (p->state() != QProcess::NotRunning)
            p->kill();
    });
}

// gbak's and gzip's texts turned into one Russian sentence saying what went wrong.
QString Explain(TBackupJob::Kind kind, const QString& target, const QString& gbakText, const QString& gzipText)
{
    const bool backup = kind == TBackupJob::Kind::Backup;
    auto has = [](const QString& text, const char* what) { return text.contains(QLatin1String(what), Qt::CaseInsensitive); };
    const QString all = gbakText + QLatin1Char('\n') + gzipText;
    if (has(all, "No space left"))
        return backup ? QStringLiteral("Недостаточно места на диске для копии")
                      : QStringLiteral("Недостаточно места на диске для восстановленной базы");
    if (!backup && has(gbakText, "already exists"))
        return QStringLiteral("База данных \"%1\" уже существует: копия восстанавливается только в новую базу").arg(target);
    // A copy that does not unpack is damaged, whatever gbak said about the stream it was fed.
    if (!backup && (has(gzipText, "crc error") || has(gzipText, "invalid compressed data") ||
                    has(gzipText, "unexpected end of file") || has(gzipText, "not in gzip format") ||
                    has(gzipText, "length error") || has(gzipText, "corrupt")))
        return QStringLiteral("Копия повреждена: она не распаковывается");
    // Only the server's own refusal: gbak's lines also name tables and columns (a LOGIN column).
    if (has(gbakText, "user name and password are not defined"))
        return QStringLiteral("Сервер отказал: неверное имя пользователя или пароль");
    if (has(gbakText, "no permission") || has(gbakText, "not allowed"))
        return QStringLiteral("Сервер отказал в доступе: копию делает владелец базы или SYSDBA");
    if (has(gbakText, "Unable to complete network request") || has(gbakText, "failed to establish"))
        return QStringLiteral("Сервер базы данных недоступен");
    if (has(all, "Permission denied"))
        return backup ? QStringLiteral("Нет права записи в папку копий или чтения базы данных")
                      : QStringLiteral("Нет права записи в папку восстанавливаемой базы");
    if (backup && (has(gbakText, "No such file") || has(gbakText, "unavailable database") || has(gbakText, "I/O error")))
        return QStringLiteral("Не удалось открыть базу данных для копирования");
    if (!backup)
        return QStringLiteral("Копия не восстанавливается: она повреждена или это не копия базы Firebird");
    return QStringLiteral("Резервное копирование не удалось");
}

QString Program(const char* variable, const QString& name)
{
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty())
        return set;
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? name : found;
}

QString HashLine(const QList<qint64>& values)
{
    QString line;
    for (qint64 v : values) {
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        line += QString::number(v);
    }
    return line + QLatin1Char('\n');
}

} // namespace

TBackupJob::TBackupJob(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TBackupProgress>();
}

TBackupJob::~TBackupJob()
{
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
    if (running_) {
        cancelled_ = true;
        for (auto* p : {gbak_.get(), gzip_.get()}) {
            if (p) {
                p->disconnect(this);
                StopNow(p);
            }
        }
        if (localTarget_)
            QFile::remove(part_);
    }
    if (!raw_.isEmpty())
        QFile::remove(raw_);
}

QString TBackupJob::GbakProgram()
{
    return Program("ZALOGAR_GBAK", QStringLiteral("gbak"));
}

QString TBackupJob::GzipProgram()
{
    return Program("ZALOGAR_GZIP", QStringLiteral("gzip"));
}

void TBackupJob::StartBackup(const QString& database, const QString& file, const TAdminCredentials& admin)
{
    Start(Kind::Backup, database, file, admin);
}

void TBackupJob::StartRestore(const QString& file, const QString& database, const TAdminCredentials& admin)
{
    Start(Kind::Restore, file, database, admin);
}

void TBackupJob::Start(Kind kind, const QString& source, const QString& target, const TAdminCredentials& admin)
{
    if (running_)
        throw EAssertionFailed(QStringLiteral("Копирование уже идёт") + Z_INFO("TBackupJob"));
    kind_ = kind;
    progress_ = {};
    error_.clear();
    errorDetails_.clear();
    gbakErrors_.clear();
    pending_.clear();
    cancelled_ = false;
    stop_ = false;
    raw_.clear();

    QString database = kind == Kind::Backup ? source : target;
    const bool local = TDatabase::IsLocalPath(database);
    if (local) {
        database = QFileInfo(CheckedName(database, QStringLiteral("путь к базе данных"))).absoluteFilePath();
        TDatabase::PrepareEmbeddedEngine();
    } else {
        CheckedName(database, QStringLiteral("путь к базе данных"));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), admin.user);
    if (local)
        env.remove(QStringLiteral("ISC_PASSWORD"));
    else
        env.insert(QStringLiteral("ISC_PASSWORD"), admin.password);

    gbak_ = std::make_unique<QProcess>();
    gzip_ = std::make_unique<QProcess>();
    gbak_->setProcessEnvironment(env);
    gbak_->setProgram(GbakProgram());
    gzip_->setProgram(GzipProgram());

    if (kind == Kind::Backup) {
        source_ = database;
        target_ = QFileInfo(CheckedName(target, QStringLiteral("файл копии"))).absoluteFilePath();
        part_ = target_ + QStringLiteral(".part");
        localTarget_ = true;
        if (local && !QFileInfo::exists(source_))
            throw EExplained(QStringLiteral("Файл базы данных \"%1\" не найден").arg(source_));
        const QFileInfo dir(QFileInfo(target_).absolutePath());
        if (!dir.isDir())
            throw EExplained(QStringLiteral("Папка для копий \"%1\" не найдена").arg(dir.filePath()));
        if (QFileInfo::exists(target_))
            throw EExplained(QStringLiteral("Файл копии \"%1\" уже существует").arg(target_));
        {
            QFile probe(part_);
            if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw EExplained(QStringLiteral("Нет права записи в папку копий \"%1\"").arg(dir.filePath()),
                                 probe.errorString());
        }
        if (local) {
            // The program may hold the file open: its own engine's service makes the copy.
            raw_ = target_ + QStringLiteral(".raw.part");
            QFile::remove(raw_);
            connect(gzip_.get(), &QProcess::finished, this, &TBackupJob::Compressed);
            connect(gzip_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart && running_)
                    Finish(QStringLiteral("Не найдена программа gzip"), gzip_->errorString());
            });
            running_ = true;
            const QString user = admin.user;
            worker_ = std::thread([this, user] {
                const QString error = backup::RunServiceBackup(source_, raw_, user, stop_, [this](const QString& line) {
                    QMetaObject::invokeMethod(this, [this, line] {
                        TakeLine(line);
                        emit ProgressChanged(progress_);
                    }, Qt::QueuedConnection);
                });
                QMetaObject::invokeMethod(this, [this, error] { ServiceDone(error); }, Qt::QueuedConnection);
            });
            return;
        }
        // Verbose lines and errors come on stderr: stdout is the backup stream.
        gbak_->setArguments({QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-v"), source_,
                             QStringLiteral("stdout")});
        gzip_->setArguments({QStringLiteral("-1"), QStringLiteral("-c")});
        gbak_->setStandardOutputProcess(gzip_.get());
        gzip_->setStandardOutputFile(part_, QIODevice::Truncate);
        connect(gbak_.get(), &QProcess::readyReadStandardError, this, &TBackupJob::ReadGbak);
    } else {
        source_ = QFileInfo(CheckedName(source, QStringLiteral("файл копии"))).absoluteFilePath();
        target_ = database;
        localTarget_ = local;
        if (!QFileInfo(source_).isFile())
            throw EExplained(QStringLiteral("Файл копии \"%1\" не найден").arg(source_));
        if (local) {
            if (QFileInfo::exists(target_))
                throw EExplained(QStringLiteral("База данных \"%1\" уже существует: копия восстанавливается "
                                                "только в новый файл")
                                     .arg(target_));
            if (!QFileInfo(QFileInfo(target_).absolutePath()).isDir())
                throw EExplained(QStringLiteral("Папка \"%1\" не найдена").arg(QFileInfo(target_).absolutePath()));
            part_ = target_ + QStringLiteral(".part");
            QFile::remove(part_); // what a broken restore of ours left
        } else {
            part_ = target_; // the server's gbak refuses an existing database itself
        }
        gzip_->setArguments({QStringLiteral("-dc"), QStringLiteral("--"), source_});
        gzip_->setStandardOutputProcess(gbak_.get());
        gbak_->setArguments({QStringLiteral("-c"), QStringLiteral("-v"), QStringLiteral("stdin"), part_});
        gbak_->setProcessChannelMode(QProcess::MergedChannels);
        connect(gbak_.get(), &QProcess::readyReadStandardOutput, this, &TBackupJob::ReadGbak);
    }
    for (auto* p : {gbak_.get(), gzip_.get()}) {
        connect(p, &QProcess::finished, this, &TBackupJob::ProcessEnded);
        connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart && running_) {
                const bool gbak = p == gbak_.get();
                Finish(gbak ? QStringLiteral("Не найдена программа gbak (пакет firebird3.0-utils)")
                            : QStringLiteral("Не найдена программа gzip"),
                       p->errorString());
            }
        });
    }
    running_ = true;
    gzip_->start();
    gbak_->start();
}

void TBackupJob::ReadGbak()
{
    pending_ += kind_ == Kind::Backup ? gbak_->readAllStandardError() : gbak_->readAllStandardOutput();
    bool changed = false;
    for (;;) {
        const qsizetype nl = pending_.indexOf('\n');
        if (nl < 0)
            break;
        TakeLine(QString::fromLocal8Bit(pending_.left(nl)));
        pending_.remove(0, nl + 1);
        changed = true;
    }
    if (changed)
        emit ProgressChanged(progress_);
}

void TBackupJob::TakeLine(const QString& raw)
{
    ++progress_.lines;
    QString line = raw.trimmed();
    if (line.startsWith(QLatin1String("gbak:")))
        line = line.mid(5).trimmed();
    static const QRegularExpression table(QStringLiteral("^(?:writing|restoring) table (\\S+)$"));
    static const QRegularExpression view(QStringLiteral("^table \\S+ is a view$"));
    static const QRegularExpression data(QStringLiteral("^(?:writing|restoring) data for table (\\S+)$"));
    static const QRegularExpression records(QStringLiteral("^(\\d+) records (?:written|restored)$"));
    if (const auto m = table.match(line); m.hasMatch() && m.captured(1) != QLatin1String("constraints")) {
        ++progress_.tablesTotal;
    } else if (view.match(line).hasMatch()) {
        --progress_.tablesTotal;
    } else if (const auto m = data.match(line); m.hasMatch()) {
        if (!progress_.table.isEmpty())
            ++progress_.tablesDone;
        progress_.table = m.captured(1);
        progress_.records = 0;
        emit ProgressChanged(progress_);
    } else if (const auto r = records.match(line); r.hasMatch()) {
        progress_.records = r.captured(1).toLongLong();
    } else if ((line.contains(QLatin1String("ERROR:")) || !gbakErrors_.isEmpty()) && gbakErrors_.size() < 40) {
        // The error and what follows it; the verbose chatter before is not kept.
        gbakErrors_ << line;
    }
}

void TBackupJob::ProcessEnded()
{
    if (!running_)
        return;
    if (gbak_->state() != QProcess::NotRunning || gzip_->state() != QProcess::NotRunning) {
        // One end of the pipe is done; after a failure the other is stopped, its finished
        // signal brings us back here.
        const QProcess* ended = sender() == gbak_.get() ? gbak_.get() : gzip_.get();
        if (!cancelled_ && (ended->exitStatus() != QProcess::NormalExit || ended->exitCode() != 0))
            StopSoon((ended == gbak_.get() ? gzip_ : gbak_).get());
        return;
    }
    ReadGbak();
    if (!pending_.isEmpty()) {
        TakeLine(QString::fromLocal8Bit(pending_));
        pending_.clear();
    }
    const QString gzipText = QString::fromLocal8Bit(gzip_->readAllStandardError()).trimmed();
    const QString gbakText = gbakErrors_.join(QLatin1Char('\n'));
    auto ok = [](const QProcess& p) { return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0; };
    if (cancelled_) {
        Finish(kind_ == Kind::Backup ? QStringLiteral("Резервное копирование отменено")
                                     : QStringLiteral("Восстановление из копии отменено"),
               QString());
        return;
    }
    if (!ok(*gbak_) || !ok(*gzip_)) {
        QString details = gbakText;
        if (!gzipText.isEmpty())
            details += (details.isEmpty() ? QString() : QStringLiteral("\n")) + gzipText;
        if (details.isEmpty())
            details = QStringLiteral("gbak: код %1, gzip: код %2").arg(gbak_->exitCode()).arg(gzip_->exitCode());
        Finish(Explain(kind_, target_, gbakText, gzipText), details);
        return;
    }
    if (localTarget_ && !QFile::rename(part_, target_)) {
        Finish(QFileInfo::exists(target_)
                   ? QStringLiteral("\"%1\" уже существует: готовый результат оставлен в \"%2\"").arg(target_, part_)
                   : QStringLiteral("Не удалось переименовать \"%1\" в \"%2\"").arg(part_, target_),
               QString());
        return;
    }
    progress_.tablesDone = progress_.tablesTotal;
    emit ProgressChanged(progress_);
    Finish(QString(), QString());
}

void TBackupJob::ServiceDone(const QString& error)
{
    if (worker_.joinable())
        worker_.join();
    if (!running_)
        return;
    if (cancelled_) {
        Finish(QStringLiteral("Резервное копирование отменено"), QString());
        return;
    }
    if (!error.isEmpty()) {
        Finish(Explain(kind_, target_, error, QString()), error);
        return;
    }
    progress_.tablesDone = progress_.tablesTotal;
    progress_.compressing = true;
    emit ProgressChanged(progress_);
    gzip_->setArguments({QStringLiteral("-1"), QStringLiteral("-c"), QStringLiteral("--"), raw_});
    gzip_->setStandardOutputFile(part_, QIODevice::Truncate);
    gzip_->start();
}

void TBackupJob::Compressed()
{
    if (!running_)
        return;
    if (cancelled_) {
        Finish(QStringLiteral("Резервное копирование отменено"), QString());
        return;
    }
    if (gzip_->exitStatus() != QProcess::NormalExit || gzip_->exitCode() != 0) {
        const QString gzipText = QString::fromLocal8Bit(gzip_->readAllStandardError()).trimmed();
        Finish(Explain(kind_, target_, QString(), gzipText), gzipText);
        return;
    }
    QFile::remove(raw_);
    if (!QFile::rename(part_, target_)) {
        Finish(QStringLiteral("Не удалось переименовать \"%1\" в \"%2\"").arg(part_, target_), QString());
        return;
    }
    progress_.tablesDone = progress_.tablesTotal;
    emit ProgressChanged(progress_);
    Finish(QString(), QString());
}

void TBackupJob::Finish(const QString& error, const QString& details)
{
    if (!running_)
        return;
    running_ = false;
    error_ = error;
    errorDetails_ = details;
    if (!error.isEmpty()) {
        for (auto* p : {gbak_.get(), gzip_.get()}) {
            StopNow(p);
        }
        // A half-written copy or database must not stay to look complete. The server's gbak
        // removes its own half-restored database.
        if (localTarget_ && !(kind_ == Kind::Restore && error.contains(part_)))
            QFile::remove(part_);
    }
    if (!raw_.isEmpty())
        QFile::remove(raw_);
    emit Finished(error.isEmpty());
}

void TBackupJob::Cancel()
{
    if (!running_)
        return;
    cancelled_ = true;
    stop_ = true;
    StopSoon(gbak_.get());
    StopSoon(gzip_.get());
}

void TBackupJob::Wait()
{
    if (running_) {
        QEventLoop loop;
        connect(this, &TBackupJob::Finished, &loop, &QEventLoop::quit);
        if (running_)
            loop.exec();
    }
    if (!error_.isEmpty())
        throw EExplained(error_, errorDetails_);
}

QStringList TDbSnapshot::Differences(const TDbSnapshot& source, const TDbSnapshot& copy)
{
    QStringList out;
    for (const auto& [table, rows] : source.rows) {
        const auto it = copy.rows.find(table);
        if (it == copy.rows.end())
            out << QStringLiteral("В копии нет таблицы %1").arg(table);
        else if (it->second != rows)
            out << QStringLiteral("Таблица %1: в базе %2 строк, в копии %3").arg(table).arg(rows).arg(it->second);
    }
    for (const auto& [table, rows] : copy.rows)
        if (!source.rows.count(table))
            out << QStringLiteral("В копии лишняя таблица %1").arg(table);
    if (source.contracts != copy.contracts || source.debtsHash != copy.debtsHash)
        out << QStringLiteral("Долги договоров на %1 не совпадают (договоров в базе %2, в копии %3)")
                   .arg(source.date.toString(QStringLiteral("dd.MM.yyyy")))
                   .arg(source.contracts)
                   .arg(copy.contracts);
    if (source.penaltyContracts != copy.penaltyContracts || source.penaltyDebtsHash != copy.penaltyDebtsHash)
        out << QStringLiteral("Долги договоров со штрафом на %1 не совпадают (договоров в базе %2, в копии %3)")
                   .arg(source.date.toString(QStringLiteral("dd.MM.yyyy")))
                   .arg(source.penaltyContracts)
                   .arg(copy.penaltyContracts);
    return out;
}

TDbSnapshot TBackup::Snapshot(TDatabase& db, const QDate& date)
{
    TDbSnapshot s;
    s.date = date;
    QStringList tables;
    QSqlQuery q = db.Exec(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                         "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                                         "order by 1"));
    while (q.next())
        tables << q.value(0).toString();
    for (const QString& t : tables) {
        QString quoted = t;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        s.rows[t] = db.Scalar(QStringLiteral("select count(*) from \"%1\"").arg(quoted)).toLongLong();
    }
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        TContracts list(&db);
        list.ForEachDebt(date, [&](int id, const TwoSums& d) {
            ++s.contracts;
            h.addData(HashLine({id, d.Base(), d.Perc()}).toLatin1());
        });
        s.debtsHash = h.result().toHex();
    }
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        TPenaltyContracts list(&db);
        list.ForEachDebt(date, [&](int id, const TwoSums& d) {
            ++s.penaltyContracts;
            h.addData(HashLine({id, d.Base(), d.Perc(), d.Penalty()}).toLatin1());
        });
        s.penaltyDebtsHash = h.result().toHex();
    }
    return s;
}

void TBackup::Backup(const QString& database, const QString& file, const TAdminCredentials& admin,
                     const TProgressFn& progress)
{
    TBackupJob job;
    if (progress)
        QObject::connect(&job, &TBackupJob::ProgressChanged, progress);
    job.StartBackup(database, file, admin);
    job.Wait();
}

TDbSnapshot TBackup::Restore(const QString& file, const QString& database, const TAdminCredentials& admin,
                             const QDate& date, const TProgressFn& progress)
{
    {
        TBackupJob job;
        if (progress)
            QObject::connect(&job, &TBackupJob::ProgressChanged, progress);
        job.StartRestore(file, database, admin);
        job.Wait();
    }
    return Check(database, admin, date);
}

TDbSnapshot TBackup::Check(const QString& database, const TAdminCredentials& admin, const QDate& date)
{
    try {
        TDatabase db;
        TSchema::ConnectAdmin(db, database, admin);
        TDbSnapshot s = Snapshot(db, date);
        db.Disconnect();
        return s;
    } catch (const Exception& e) {
        throw EExplained(QStringLiteral("База \"%1\" восстановлена, но не читается").arg(database),
                         e.Message());
    }
}

TVerifyResult TBackup::Verify(const QString& file, const QString& source, const TAdminCredentials& admin,
                              const QDate& date, const TProgressFn& progress)
{
    TVerifyResult r;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zalogar-verify-XXXXXX"));
    if (!dir.isValid())
        throw EExplained(QStringLiteral("Не удалось создать временную папку для проверки копии"), dir.errorString());
    // The temporary database is local: the embedded engine's SYSDBA needs no password.
    r.copy = Restore(file, dir.filePath(QStringLiteral("verify.fdb")), TAdminCredentials{}, date, progress);
    if (!source.isEmpty()) {
        TDatabase db;
        TSchema::ConnectAdmin(db, source, admin);
        r.source = Snapshot(db, date);
        db.Disconnect();
        r.compared = true;
        r.differences = TDbSnapshot::Differences(r.source, r.copy);
    }
    return r;
}

QList<TBackupCopy> TBackup::Copies(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("^zalogar-(\\d{8}-\\d{6})(?:-\\d+)?\\.fbk\\.gz$"));
    QList<TBackupCopy> out;
    const QFileInfoList files =
        QDir(folder).entryInfoList({kCopyPrefix + QStringLiteral("*") + kCopySuffix}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        const auto m = name.match(f.fileName());
        if (!m.hasMatch())
            continue;
        TBackupCopy c;
        c.path = f.absoluteFilePath();
        c.fileName = f.fileName();
        c.made = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        if (!c.made.isValid())
            c.made = f.lastModified();
        c.size = f.size();
        out << c;
    }
    std::sort(out.begin(), out.end(), [](const TBackupCopy& a, const TBackupCopy& b) {
        // Within one second the later copy has the suffix ("-2", "-10"): the longer name.
        if (a.made != b.made)
            return a.made > b.made;
        return a.fileName.size() != b.fileName.size() ? a.fileName.size() > b.fileName.size() : a.fileName > b.fileName;
    });
    return out;
}

QString TBackup::NewCopyPath(const QString& folder, const QDateTime& when)
{
    const QString stem = QDir(folder).filePath(kCopyPrefix + when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString path = stem + kCopySuffix;
    for (int i = 2; QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".part")); ++i)
        path = stem + QStringLiteral("-%1").arg(i) + kCopySuffix;
    return path;
}

bool TBackup::CopyDue(const QString& folder, const QDateTime& now)
{
    const QList<TBackupCopy> copies = Copies(folder);
    return copies.isEmpty() || copies.first().made < now.addDays(-1);
}

QStringList TBackup::Rotate(const QString& folder, int keep)
{
    QStringList removed;
    const QList<TBackupCopy> copies = Copies(folder);
    for (qsizetype i = std::max(keep, 1); i < copies.size(); ++i)
        if (QFile::remove(copies[i].path))
            removed << copies[i].path;
    return removed;
}

QString TBackup::RestoreTargetBeside(const QString& database, const QString& copyFile, const QDateTime& now)
{
    static const QRegularExpression stamp(QStringLiteral("(\\d{8}-\\d{6})"));
    const auto m = stamp.match(QFileInfo(copyFile).fileName());
    const QString tag = m.hasMatch() ? m.captured(1) : now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool local = TDatabase::IsLocalPath(database);
    QString host;
    QString path = database;
    if (!local) {
        TDatabase probe;
        probe.SetDatabaseName(database);
        host = probe.Host();
        path = probe.FilePath();
        if (!path.contains(QLatin1Char('/')))
            throw EExplained(QStringLiteral("База на сервере задана псевдонимом \"%1\": восстановить рядом с ней "
                                            "нельзя, укажите путь к файлу")
                                 .arg(path));
    }
    const QFileInfo f(path);
    QString base = f.fileName();
    if (base.endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive))
        base.chop(4);
    const QString dir = local ? f.absolutePath() : f.path();
    QString target = dir + QLatin1Char('/') + base + QStringLiteral("-restored-") + tag + QStringLiteral(".fdb");
    if (local)
        for (int i = 2; QFileInfo::exists(target); ++i)
            target = dir + QLatin1Char('/') + base + QStringLiteral("-restored-") + tag + QStringLiteral("-%1.fdb").arg(i);
    return local ? target : host + QLatin1Char(':') + target;
}

} // namespace zalogar
