#pragma once
// Backup copies of the database in Firebird's own format: gbak's backup stream, compressed
// with gzip (FILE.fbk.gz; "gzip -dc FILE | gbak -c stdin DB" restores it by hand), with a
// record beside it (FILE.txt, BackupRecord.h) of what the database had then.
//
// A local database is copied by this process's embedded engine (its service manager), whose
// stream goes through a pipe into gzip. A server database is copied either by the server itself
// into its own folder (FILE is "host:path": the server's service, an uncompressed .fbk) or by
// gbak over the network onto this computer. gbak and gzip run as child processes; a server's
// password reaches gbak through the child's ISC_USER/ISC_PASSWORD environment, never through its
// command line (which every user of the machine can read). A local copy is written as
// FILE.part and renamed only when everything succeeded, so a failed or cancelled copy never
// looks complete. A restore never writes over an existing database.

#include "data/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace zalogar {

class TDatabase;
namespace backup {
class TRecordTaker;
}

// What the running copy has got to: tables done of tables in all, the table at hand.
struct TBackupProgress
{
    int tablesDone = 0;
    int tablesTotal = 0; // 0 while gbak has not listed the tables yet
    QString table;
    qint64 records = 0;       // of the table at hand, as gbak counts them (by ten thousand)
    bool compressing = false; // the tables are done, the copy is being compressed
    bool recording = false;   // the copy is done, its record (rows and debts) is being taken
    int lines = 0;            // gbak's lines so far
};

// One gbak | gzip (backup) or gzip -dc | gbak (restore) chain. Start it, then wait (Wait) or
// follow the signals; Cancel stops it and removes what it had written.
class TBackupJob : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Backup, Restore };

    explicit TBackupJob(QObject* parent = nullptr);
    ~TBackupJob() override;

    // database -> file (file must not exist; written as file.part), with the record of the
    // database's rows and its debts on debtsDate (empty: today) beside it.
    void StartBackup(const QString& database, const QString& file, const TAdminCredentials& admin,
                     const QDate& debtsDate = {});
    // file -> a new database (a local target must not exist; written as target.part).
    void StartRestore(const QString& file, const QString& database, const TAdminCredentials& admin);
    // Where the record of a copy made on the server goes (a local file; none when not set).
    // A local copy's record is always beside it (backup::RecordPath).
    void SetRecordFile(const QString& path) { recordFile_ = path; }
    void Cancel();
    bool Running() const { return running_; }
    Kind GetKind() const { return kind_; }
    // The server's own service does the work (a copy on the server, or its restore).
    bool OnServer() const { return !serviceHost_.isEmpty(); }
    const QString& Target() const { return target_; }
    const TBackupProgress& Progress() const { return progress_; }

    // Runs the event loop until the job ends; raises EExplained on failure or cancel.
    void Wait();
    // After Finished: empty on success, else the reason (Russian) and the tools' own text.
    const QString& Error() const { return error_; }
    const QString& ErrorDetails() const { return errorDetails_; }
    // After Finished: the job ended because it was cancelled (Error() then says so, and
    // ErrorDetails() what the cancel could not undo), not because it failed.
    bool Cancelled() const { return endedByCancel_; }

    // The gbak and gzip the jobs run (the PATH's, or ZALOGAR_GBAK / ZALOGAR_GZIP when set).
    static QString GbakProgram();
    static QString GzipProgram();
    // What compresses a copy: pigz on several cores when installed (unless ZALOGAR_GZIP is
    // set), else gzip; the program and its arguments.
    static QStringList CompressCommand();
    // A copy's or database's name on a server ("host:path"): the server's service does the work.
    static bool IsServerFile(const QString& name);

signals:
    void ProgressChanged(const TBackupProgress& progress);
    void Finished(bool ok);

private:
    void Start(Kind kind, const QString& source, const QString& target, const TAdminCredentials& admin,
               const QDate& debtsDate);
    void ReadGbak();
    void TakeLine(const QString& line);
    void ProcessEnded();
    void ServiceDone(const QString& error);
    void StartRecord(const QString& database, const TAdminCredentials& admin, const QDate& debtsDate);
    void StartLocalBackup(const TAdminCredentials& admin);
    bool StartPendingRecord();
    void ClosePipe();
    void Compressed();
    void RecordDone();
    void CopyDone();
    void Complete();
    QString RecordFile() const;
    QString CancelledText() const;
    void Finish(const QString& error, const QString& details);
    void FinishCancelled(const QString& details);

    Kind kind_ = Kind::Backup;
    QString source_;
    QString target_;
    QString part_; // what is being written: target + ".part"
    QString recordFile_;
    QString serviceHost_; // the server doing the work of a copy on the server
    bool localTarget_ = true;
    std::unique_ptr<QTemporaryDir> pipeDir_; // the pipe from the embedded service to gzip
    int pipeReader_ = -1;
    bool serviceOk_ = false;
    bool gzipOk_ = false;
    std::unique_ptr<QProcess> gbak_;
    std::unique_ptr<QProcess> gzip_;
    std::thread worker_;
    std::atomic_bool stop_{false};
    std::unique_ptr<backup::TRecordTaker> record_;
    bool copyDone_ = false;
    std::function<void()> startRecord_; // the record, once gbak has got into the server
    QByteArray pending_;
    QStringList gbakErrors_;
    bool running_ = false;
    bool cancelled_ = false;     // asked to stop
    bool endedByCancel_ = false; // ended by that request
    TBackupProgress progress_;
    QString error_;
    QString errorDetails_;
};

// The contents a copy must reproduce: the rows of every table and the debts of every contract
// of both variants at the end of one day.
struct TDbSnapshot
{
    std::map<QString, qint64> rows; // table -> row count
    QDate date;
    int contracts = 0;           // first variant's contracts with a debt computed
    int penaltyContracts = 0;    // second variant's
    QByteArray debtsHash;        // SHA-1 of "id base perc" lines, first variant
    QByteArray penaltyDebtsHash; // SHA-1 of "id base perc penalty" lines, second variant

    // Russian lines naming each difference (empty: the same); where names the source's side
    // ("в базе", "при копировании").
    static QStringList Differences(const TDbSnapshot& source, const TDbSnapshot& copy,
                                   const QString& where = QStringLiteral("в базе"));
};

// A copy in the backup folder.
struct TBackupCopy
{
    QString path;
    QString fileName;
    QDateTime made;        // from the name; the file's time for names we did not make
    qint64 size = 0;       // -1: not known (a copy on a server)
    bool onServer = false; // path is "host:path", known from its record in the folder
};

struct TVerifyResult
{
    TDbSnapshot copy;
    bool compared = false; // a source was given
    TDbSnapshot source;
    bool recorded = false; // the copy has its record: compared with what the database had then
    TDbSnapshot record;
    QStringList differences;
    bool Ok() const { return differences.isEmpty(); }
};

class TBackup
{
public:
    using TProgressFn = std::function<void(const TBackupProgress&)>;

    // Counts every table's rows and computes both variants' debts on date. A set stop ends it
    // early with an Exception.
    static TDbSnapshot Snapshot(TDatabase& db, const QDate& date, const std::atomic_bool* stop = nullptr);

    // Blocking forms of the jobs (the admin tool, the tests); raise EExplained on failure.
    static void Backup(const QString& database, const QString& file, const TAdminCredentials& admin,
                       const TProgressFn& progress = {}, const QDate& debtsDate = {});
    // Restores and then checks the new database: connects and takes its snapshot.
    static TDbSnapshot Restore(const QString& file, const QString& database, const TAdminCredentials& admin,
                               const QDate& date, const TProgressFn& progress = {});
    // Opens a database on an administrator's connection and takes its snapshot: a restored
    // database that does not open or read is an EExplained.
    static TDbSnapshot Check(const QString& database, const TAdminCredentials& admin, const QDate& date);
    // Restores into a temporary local file and takes its snapshot; compares it with the
    // copy's record when there is one, and with the source's on date when source is not
    // empty. The temporary file is removed.
    static TVerifyResult Verify(const QString& file, const QString& source, const TAdminCredentials& admin,
                                const QDate& date, const TProgressFn& progress = {});

    // Copies in the folder, newest first. Only names we make count: zalogar-YYYYMMDD-HHMMSS
    // followed by the database's name and a random part (older copies: by nothing or "-N"),
    // then .fbk.gz.
    static QList<TBackupCopy> Copies(const QString& folder);
    // Copies made on a server, known from their records in the local folder, newest first.
    static QList<TBackupCopy> ServerCopies(const QString& folder);
    // A new copy's path for database at the moment, named apart from any other copy of the
    // same second (also one another workstation makes in a shared folder).
    static QString NewCopyPath(const QString& folder, const QString& database, const QDateTime& when);
    // A new copy on database's server ("host:/folder/zalogar-....fbk"): in serverFolder, or
    // beside the database when that is empty (a folder the server writes in). Its record
    // goes to localFolder (backup::ServerCopyRecordPath).
    static QString NewServerCopyPath(const QString& database, const QString& serverFolder, const QString& localFolder,
                                     const QDateTime& when);
    // True when the folder has no copy made within a day before now.
    static bool CopyDue(const QString& folder, const QDateTime& now);
    // Removes all but the newest keep copies (and their records); returns the removed paths.
    static QStringList Rotate(const QString& folder, int keep);

    // A new database file beside database (local path or host:path) named after the copy.
    static QString RestoreTargetBeside(const QString& database, const QString& copyFile, const QDateTime& now);

    static constexpr int kDefaultKeep = 14;
};

} // namespace zalogar

Q_DECLARE_METATYPE(zalogar::TBackupProgress)
