#include "backup/Backup.h"
#include "backup/BackupMessages.h"
#include "backup/BackupRecord.h"
#include "backup/ServiceBackup.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "domain/Clock.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zalogar {

namespace {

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

QString Program(const char* variable, const QString& name)
{
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty())
        return set;
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? name : found;
}
} // namespace

TBackupJob::TBackupJob(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TBackupProgress>();
}

TBackupJob::~TBackupJob()
{
    stop_ = true;
    if (record_)
        record_->Stop();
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
    ClosePipe(); // a service still writing into the pipe gets an error and ends
    if (worker_.joinable())
        worker_.join();
}

QString TBackupJob::GbakProgram()
{
    return Program("ZALOGAR_GBAK", QStringLiteral("gbak"));
}

QString TBackupJob::GzipProgram()
{
    return Program("ZALOGAR_GZIP", QStringLiteral("gzip"));
}

QStringList TBackupJob::CompressCommand()
{
    // pigz writes the same gzip format on several cores: gzip alone is slower than the
    // engine's backup and would hold the copy back. Half the cores at most, up to four, so
    // that a copy in the background leaves the program its share.
    if (qEnvironmentVariableIsEmpty("ZALOGAR_GZIP")) {
        const QString pigz = QStandardPaths::findExecutable(QStringLiteral("pigz"));
        if (!pigz.isEmpty()) {
            const int threads = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
            return {pigz, QStringLiteral("-1"), QStringLiteral("-c"), QStringLiteral("-p"), QString::number(threads)};
        }
    }
    return {GzipProgram(), QStringLiteral("-1"), QStringLiteral("-c")};
}

bool TBackupJob::IsServerFile(const QString& name)
{
    return !TDatabase::IsLocalPath(name);
}

void TBackupJob::StartBackup(const QString& database, const QString& file, const TAdminCredentials& admin,
                             const QDate& debtsDate)
{
    Start(Kind::Backup, database, file, admin, debtsDate);
}

void TBackupJob::StartRestore(const QString& file, const QString& database, const TAdminCredentials& admin)
{
    Start(Kind::Restore, file, database, admin, QDate());
}

void TBackupJob::ClosePipe()
{
    if (pipeReader_ >= 0) {
        ::close(pipeReader_);
        pipeReader_ = -1;
    }
}

void TBackupJob::Start(Kind kind, const QString& source, const QString& target, const TAdminCredentials& admin,
                       const QDate& debtsDate)
{
    if (running_)
        throw EAssertionFailed(QStringLiteral("Копирование уже идёт") + Z_INFO("TBackupJob"));
    if (worker_.joinable())
        worker_.join();
    kind_ = kind;
    progress_ = {};
    error_.clear();
    errorDetails_.clear();
    gbakErrors_.clear();
    pending_.clear();
    cancelled_ = false;
    endedByCancel_ = false;
    stop_ = false;
    copyDone_ = false;
    serviceOk_ = false;
    gzipOk_ = false;
    serviceHost_.clear();
    record_.reset();
    startRecord_ = nullptr;
    ClosePipe();
    pipeDir_.reset();

    QString database = kind == Kind::Backup ? source : target;
    const bool local = TDatabase::IsLocalPath(database);
    QString host;
    if (local) {
        database = QFileInfo(CheckedName(database, QStringLiteral("путь к базе данных"))).absoluteFilePath();
        TDatabase::PrepareEmbeddedEngine();
    } else {
        CheckedName(database, QStringLiteral("путь к базе данных"));
        TDatabase probe;
        probe.SetDatabaseName(database);
        host = probe.Host();
    }
    const QString file = kind == Kind::Backup ? target : source;
    if (IsServerFile(file)) {
        // The server's own file: the server's service does the work, both paths are its own.
        TDatabase probe;
        probe.SetDatabaseName(file);
        if (local || probe.Host() != host)
            throw EExplained(QStringLiteral("Копия на сервере \"%1\" делается и восстанавливается только для базы "
                                            "на том же сервере")
                                 .arg(file));
        CheckedName(probe.FilePath(), QStringLiteral("файл копии"));
        serviceHost_ = host;
        localTarget_ = false;
        source_ = kind == Kind::Backup ? database : file;
        target_ = kind == Kind::Backup ? file : database;
        part_.clear();
        if (kind == Kind::Backup && !recordFile_.isEmpty())
            StartRecord(database, admin, debtsDate);
        TDatabase dbName;
        dbName.SetDatabaseName(database);
        const QString dbPath = dbName.FilePath();
        const QString filePath = probe.FilePath();
        running_ = true;
        worker_ = std::thread([this, kind, host, database, dbPath, filePath, admin] {
            const auto line = [this](const QString& text) {
                QMetaObject::invokeMethod(
                    this,
                    [this, text] {
                        TakeLine(text);
                        emit ProgressChanged(progress_);
                    },
                    Qt::QueuedConnection);
            };
            // The server goes on with a service its client has left: a cancel ends the
            // service's own connection to the database, found among those made after this one.
            const qint64 after = kind == Kind::Backup ? backup::LastConnection(database, admin) : 0;
            QString error = kind == Kind::Backup
                                ? backup::RunServiceBackup(host, dbPath, filePath, admin, stop_, line)
                                : backup::RunServiceRestore(host, filePath, dbPath, admin, stop_, line);
            if (error == QLatin1String("cancelled")) {
                if (kind == Kind::Backup && !backup::EndServiceConnection(database, admin, after))
                    error = QStringLiteral("cancelled, still running");
                if (kind == Kind::Restore) {
                    // The server finished it: what a cancelled restore made is not kept.
                    try {
                        TSchema::DropDatabase(database, admin);
                    } catch (const Exception&) {
                        // it failed and is gone, or it cannot be dropped: said below
                        if (backup::LastConnection(database, admin) != 0)
                            error = QStringLiteral("cancelled, still there");
                    }
                }
            }
            QMetaObject::invokeMethod(
                this, [this, error] { ServiceDone(error); }, Qt::QueuedConnection);
        });
        return;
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
            // Made here, never taken over: a folder of copies may be shared by workstations.
            QFile probe(part_);
            if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (QFileInfo::exists(part_))
                    throw EExplained(QStringLiteral("Файл \"%1\" уже есть: в него пишет другая копия или он "
                                                    "остался от прерванной")
                                         .arg(part_));
                throw EExplained(QStringLiteral("Нет права записи в папку копий \"%1\"").arg(dir.filePath()),
                                 probe.errorString());
            }
        }
        if (local) {
            try {
                StartRecord(source_, admin, debtsDate);
                StartLocalBackup(admin);
            } catch (...) {
                QFile::remove(part_);
                throw;
            }
            return;
        }
        // The server's record is taken once gbak has got in: a refused login is gbak's to say.
        startRecord_ = [this, admin, debtsDate] { StartRecord(source_, admin, debtsDate); };
        // Verbose lines and errors come on stderr: stdout is the backup stream.
        gbak_->setArguments(
            {QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-v"), source_, QStringLiteral("stdout")});
        const QStringList compress = CompressCommand();
        gzip_->setProgram(compress.first());
        gzip_->setArguments(compress.mid(1));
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

void TBackupJob::StartRecord(const QString& database, const TAdminCredentials& admin, const QDate& debtsDate)
{
    // Started before the copy, in a snapshot transaction of its own: what the database has at
    // the copy's start, read beside the copy.
    record_ = std::make_unique<backup::TRecordTaker>();
    record_->Start(database, admin, debtsDate.isValid() ? debtsDate : TClock::Today(), [this] {
        QMetaObject::invokeMethod(
            this, [this] { RecordDone(); }, Qt::QueuedConnection);
    });
}

void TBackupJob::StartLocalBackup(const TAdminCredentials& admin)
{
    // The program may hold the file open: its own engine's service makes the copy. The service
    // writes into a pipe that gzip reads, so that the compression runs beside the backup and
    // no uncompressed copy reaches the disk. The pipe is in the temporary folder (the copies'
    // folder may be a drive that has no pipes). Our own end of it (read and write, never used)
    // keeps either side's open of the pipe from waiting for the other; it is closed when the
    // service has ended, so that gzip sees the end of the stream, or at a failure, so that
    // the service's writes fail once gzip is gone (SIGPIPE is ignored: the write's error is
    // what ends the service).
    std::signal(SIGPIPE, SIG_IGN);
    pipeDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zalogar-backup-XXXXXX"));
    const QString fifo = pipeDir_->filePath(QStringLiteral("stream"));
    if (!pipeDir_->isValid() || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        throw EExplained(QStringLiteral("Не удалось создать канал для сжатия копии"),
                         QString::fromLocal8Bit(std::strerror(errno)));
    pipeReader_ = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
    if (pipeReader_ < 0)
        throw EExplained(QStringLiteral("Не удалось открыть канал для сжатия копии"),
                         QString::fromLocal8Bit(std::strerror(errno)));
    const QStringList compress = CompressCommand();
    gzip_->setProgram(compress.first());
    gzip_->setArguments(compress.mid(1));
    gzip_->setStandardInputFile(fifo);
    gzip_->setStandardOutputFile(part_, QIODevice::Truncate);
    connect(gzip_.get(), &QProcess::finished, this, &TBackupJob::Compressed);
    connect(gzip_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && running_)
            Finish(QStringLiteral("Не найдена программа gzip"), gzip_->errorString());
    });
    running_ = true;
    gzip_->start();
    worker_ = std::thread([this, fifo, admin] {
        const QString error = backup::RunServiceBackup(QString(), source_, fifo, admin, stop_,
                                                       [this](const QString& line) {
                                                           QMetaObject::invokeMethod(
                                                               this,
                                                               [this, line] {
                                                                   TakeLine(line);
                                                                   emit ProgressChanged(progress_);
                                                               },
                                                               Qt::QueuedConnection);
                                                       });
        QMetaObject::invokeMethod(
            this, [this, error] { ServiceDone(error); }, Qt::QueuedConnection);
    });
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
    if (changed && running_ && !cancelled_ && gbakErrors_.isEmpty())
        StartPendingRecord();
}

bool TBackupJob::StartPendingRecord()
{
    if (!startRecord_)
        return true;
    const auto start = std::move(startRecord_);
    startRecord_ = nullptr;
    try {
        start();
        return true;
    } catch (const EExplained& e) {
        Finish(e.Message(), e.Details());
        return false;
    }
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
        FinishCancelled(QString());
        return;
    }
    if (!ok(*gbak_) || !ok(*gzip_)) {
        QString details = gbakText;
        if (!gzipText.isEmpty())
            details += (details.isEmpty() ? QString() : QStringLiteral("\n")) + gzipText;
        if (details.isEmpty())
            details = QStringLiteral("gbak: код %1, gzip: код %2").arg(gbak_->exitCode()).arg(gzip_->exitCode());
        Finish(ExplainFailure(kind_ == Kind::Backup, target_, gbakText, gzipText), details);
        return;
    }
    CopyDone();
}

void TBackupJob::ServiceDone(const QString& error)
{
    if (worker_.joinable())
        worker_.join();
    if (!running_)
        return;
    if (cancelled_) {
        QString left;
        if (error.endsWith(QLatin1String("still running")))
            left = QStringLiteral("Сервер не удалось остановить: копия %1 может быть доделана им").arg(target_);
        else if (error.endsWith(QLatin1String("still there")))
            left = QStringLiteral("Восстановленную сервером базу %1 удалить не удалось").arg(target_);
        FinishCancelled(left);
        return;
    }
    if (!error.isEmpty()) {
        const bool file = !serviceHost_.isEmpty() && error.contains(QLatin1String("cannot open backup file"));
        if (file && kind_ == Kind::Backup)
            Finish(QStringLiteral("Сервер не может записать копию \"%1\": на сервере нет такой папки или нет права "
                                  "записи в неё")
                       .arg(target_),
                   error);
        else if (file)
            Finish(QStringLiteral("Копия \"%1\" не найдена на сервере или не читается").arg(source_), error);
        else
            Finish(ExplainFailure(kind_ == Kind::Backup, target_, error, QString()), error);
        return;
    }
    serviceOk_ = true;
    progress_.tablesDone = progress_.tablesTotal;
    if (pipeReader_ >= 0 && !gzipOk_) {
        ClosePipe();                  // the end of the stream for gzip
        progress_.compressing = true; // gzip takes the rest of the pipe
        emit ProgressChanged(progress_);
        return;
    }
    CopyDone();
}

void TBackupJob::Compressed()
{
    if (!running_)
        return;
    if (cancelled_) {
        FinishCancelled(QString());
        return;
    }
    if (gzip_->exitStatus() != QProcess::NormalExit || gzip_->exitCode() != 0) {
        const QString gzipText = QString::fromLocal8Bit(gzip_->readAllStandardError()).trimmed();
        Finish(ExplainFailure(kind_ == Kind::Backup, target_, QString(), gzipText), gzipText);
        return;
    }
    gzipOk_ = true;
    if (serviceOk_)
        CopyDone();
}

void TBackupJob::RecordDone()
{
    if (!running_ || cancelled_ || !record_ || record_->Running())
        return; // a cancel is said by the copy's own end
    if (copyDone_ || !record_->Error().isEmpty())
        Complete(); // a record that failed ends the copy at once
}

void TBackupJob::CopyDone()
{
    if (!StartPendingRecord())
        return;
    copyDone_ = true;
    progress_.tablesDone = progress_.tablesTotal;
    progress_.compressing = false;
    if (record_ && record_->Running()) {
        progress_.recording = true;
        emit ProgressChanged(progress_);
        return; // RecordDone completes it
    }
    Complete();
}

void TBackupJob::Complete()
{
    if (record_) {
        TDbSnapshot s;
        try {
            s = record_->Take();
        } catch (const EExplained& e) {
            Finish(e.Message(), e.Details());
            return;
        }
        const QString path = RecordFile();
        if (!path.isEmpty()) {
            const QString failed = backup::WriteRecord(path, s, QDateTime::currentDateTime(),
                                                       serviceHost_.isEmpty() ? QString() : target_);
            if (!failed.isEmpty()) {
                Finish(QStringLiteral("Не удалось записать \"%1\"").arg(path), failed);
                return;
            }
        }
    }
    if (localTarget_ && !QFile::rename(part_, target_)) {
        if (record_)
            QFile::remove(RecordFile());
        Finish(QFileInfo::exists(target_)
                   ? QStringLiteral("\"%1\" уже существует: готовый результат оставлен в \"%2\"").arg(target_, part_)
                   : QStringLiteral("Не удалось переименовать \"%1\" в \"%2\"").arg(part_, target_),
               QString());
        return;
    }
    progress_.recording = false;
    emit ProgressChanged(progress_);
    Finish(QString(), QString());
}

QString TBackupJob::RecordFile() const
{
    if (!recordFile_.isEmpty())
        return recordFile_;
    return localTarget_ ? backup::RecordPath(target_) : QString();
}

QString TBackupJob::CancelledText() const
{
    return kind_ == Kind::Backup ? QStringLiteral("Резервное копирование отменено")
                                 : QStringLiteral("Восстановление из копии отменено");
}

void TBackupJob::FinishCancelled(const QString& details)
{
    if (!running_)
        return;
    endedByCancel_ = true;
    Finish(CancelledText(), details);
}

void TBackupJob::Finish(const QString& error, const QString& details)
{
    if (!running_)
        return;
    running_ = false;
    error_ = error;
    errorDetails_ = details;
    if (!error.isEmpty()) {
        stop_ = true;
        if (record_)
            record_->Stop();
        for (auto* p : {gbak_.get(), gzip_.get()}) {
            if (p)
                StopNow(p);
        }
        // A half-written copy or database must not stay to look complete. The server's gbak
        // removes its own half-restored database.
        if (localTarget_ && !(kind_ == Kind::Restore && error.contains(part_)))
            QFile::remove(part_);
    }
    ClosePipe();
    emit Finished(error.isEmpty());
}

void TBackupJob::Cancel()
{
    if (!running_)
        return;
    cancelled_ = true;
    stop_ = true;
    if (record_)
        record_->Stop();
    if (gbak_)
        StopSoon(gbak_.get());
    if (gzip_)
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

} // namespace zalogar
