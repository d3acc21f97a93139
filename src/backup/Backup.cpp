/*
 * Makes, restores, verifies, lists and rotates copies of a database. Backup and Restore hand the
 * long work to a TBackupJob and wait for it, so both calls block. A restored database is then read
 * into a TDbSnapshot: the row counts of its tables plus hashes of the contracts' debts on a date.
 * Verify compares such snapshots, taken from the copy's record and from the source database. File
 * names carry the state between calls: the stamp NewStem writes is what Copies parses and sorts
 * by, and CopyDue and Rotate rely on that newest-first order.
 */
#include "backup/Backup.h"
#include "backup/BackupRecord.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace zalogar {

namespace {

const QString kCopyPrefix = QStringLiteral("zalogar-");
const QString kCopySuffix = QStringLiteral(".fbk.gz");
// The stamp has to stay eight digits, a dash and six digits: kNamePattern captures exactly that,
// and the lists parse it back with this same format.
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

// The names we make: the moment, then what tells copies of one second apart: "-N" in older
// copies, the database's name and a random part now.
const QString kNamePattern = QStringLiteral("^zalogar-(\\d{8}-\\d{6})(?:-[A-Za-z0-9_]+)*");

// The database's file name without ".fdb", in letters every file system takes as they are.
QString DatabaseTag(const QString& database)
{
    QString path = database;
    // A database that is not a local path also names a host, so a TDatabase that is never
    // connected splits the string and gives the file part.
    if (!TDatabase::IsLocalPath(database)) {
        TDatabase probe;
        probe.SetDatabaseName(database);
        path = probe.FilePath();
    }
    // With neither separator present, lastIndexOf gives -1 and mid(0) keeps the whole string, as
    // for an alias.
    QString base = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (base.endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive))
        base.chop(4);
    // Whatever is not an ASCII letter or digit becomes "_", which kNamePattern accepts: "Залог 2"
    // turns into "______2". A character outside that set would make Copies pass over the finished
    // file.
    QString tag;
    for (const QChar c : base)
        tag += (c.unicode() < 128 && c.isLetterOrNumber()) ? c : QLatin1Char('_');
    tag.truncate(40);
    return tag.isEmpty() ? QStringLiteral("db") : tag;
}

// A new copy's name without its suffix. Workstations (or databases) sharing a folder copy in
// the same second and cannot see what the others are about to write: a random part keeps
// their names apart.
QString NewStem(const QString& database, const QDateTime& when)
{
    // The random part is 32 bits as eight hex digits, padded with zeros, for example
    // "zalogar-20240305-140709-main-00a1b2c3".
    return kCopyPrefix + when.toString(kStampFormat) + QLatin1Char('-') + DatabaseTag(database) + QLatin1Char('-') +
           QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

// One contract as text for the hash: {7, 1500, 20} gives "7 1500 20" and a line end. The
// separators keep 1, 23 apart from 12, 3, which would otherwise hash alike.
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

// An empty result means that the snapshots agree. The text in "where" only words the messages and
// takes no part in the comparison.
QStringList TDbSnapshot::Differences(const TDbSnapshot& source, const TDbSnapshot& copy, const QString& where)
{
    QStringList out;
    for (const auto& [table, rows] : source.rows) {
        const auto it = copy.rows.find(table);
        if (it == copy.rows.end())
            out << QStringLiteral("В копии нет таблицы %1").arg(table);
        else if (it->second != rows)
            out << QStringLiteral("Таблица %1: %2 %3 строк, в копии %4").arg(table, where).arg(rows).arg(it->second);
    }
    // The first loop walks the source's tables, so a table that exists in the copy alone is found
    // only by this second pass.
    for (const auto& [table, rows] : copy.rows)
        if (!source.rows.count(table))
            out << QStringLiteral("В копии лишняя таблица %1").arg(table);
    // The message shows the counts but not the hashes: equal numbers in it mean that the sums or
    // the contracts' ids differ.
    if (source.contracts != copy.contracts || source.debtsHash != copy.debtsHash)
        out << QStringLiteral("Долги договоров на %1 не совпадают (договоров %2 %3, в копии %4)")
                   .arg(source.date.toString(QStringLiteral("dd.MM.yyyy")), where)
                   .arg(source.contracts)
                   .arg(copy.contracts);
    if (source.penaltyContracts != copy.penaltyContracts || source.penaltyDebtsHash != copy.penaltyDebtsHash)
        out << QStringLiteral("Долги договоров со штрафом на %1 не совпадают (договоров %2 %3, в копии %4)")
                   .arg(source.date.toString(QStringLiteral("dd.MM.yyyy")), where)
                   .arg(source.penaltyContracts)
                   .arg(copy.penaltyContracts);
    return out;
}

// Reads one connected database into a snapshot. A null "stop" means the reading cannot be
// interrupted; otherwise setting the flag, from another thread for instance, makes the next check
// throw, and no partial snapshot is returned.
TDbSnapshot TBackup::Snapshot(TDatabase& db, const QDate& date, const std::atomic_bool* stop)
{
    auto check = [stop] {
        if (stop && *stop)
            throw Exception(QStringLiteral("Чтение базы прервано"));
    };
    TDbSnapshot s;
    s.date = date;
    QStringList tables;
    QSqlQuery q = db.Exec(TFirebirdDialect::UserTablesSql());
    while (TDatabase::Next(q))
        tables << q.value(0).toString();
    for (const QString& t : tables) {
        check();
        QString quoted = t;
        // Inside a quoted SQL identifier a quote is written twice; quoting also keeps the letter
        // case of the name as the database stores it.
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        s.rows[t] = db.Scalar(QStringLiteral("select count(*) from \"%1\"").arg(quoted)).toLongLong();
    }
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        TContracts list(&db);
        // The hash depends on the order of the contracts as well as on their sums, so two
        // snapshots are comparable only while ForEachDebt visits the contracts in the same order
        // in both databases.
        list.ForEachDebt(date, [&](int id, const TwoSums& d) {
            // The flag is looked at before contracts 0, 1024, 2048 and so on, which bounds the
            // delay after a stop without a check for each contract.
            if (s.contracts % 1024 == 0)
                check();
            ++s.contracts;
            h.addData(HashLine({id, d.Base(), d.Perc()}).toLatin1());
        });
        s.debtsHash = h.result().toHex();
    }
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        TPenaltyContracts list(&db);
        list.ForEachDebt(date, [&](int id, const TwoSums& d) {
            if (s.penaltyContracts % 1024 == 0)
                check();
            ++s.penaltyContracts;
            h.addData(HashLine({id, d.Base(), d.Perc(), d.Penalty()}).toLatin1());
        });
        s.penaltyDebtsHash = h.result().toHex();
    }
    return s;
}

void TBackup::Backup(const QString& database, const QString& file, const TAdminCredentials& admin,
                     const TProgressFn& progress, const QDate& debtsDate)
{
    TBackupJob job;
    // Connected before the start, so that the first progress signals are not missed. There is no
    // context object, so the function runs in the thread that emits the signal.
    if (progress)
        QObject::connect(&job, &TBackupJob::ProgressChanged, progress);
    job.StartBackup(database, file, admin, debtsDate);
    job.Wait();
}

TDbSnapshot TBackup::Restore(const QString& file, const QString& database, const TAdminCredentials& admin,
                             const QDate& date, const TProgressFn& progress)
{
    {
        // The block destroys the job before Check opens the restored database with a connection of
        // its own.
        TBackupJob job;
        if (progress)
            QObject::connect(&job, &TBackupJob::ProgressChanged, progress);
        job.StartRestore(file, database, admin);
        job.Wait();
    }
    return Check(database, admin, date);
}

// Proves that a restored database can be read by taking a full snapshot of it. An Exception on the
// way is rethrown with its message as the detail, under a heading that says the restore itself had
// succeeded.
TDbSnapshot TBackup::Check(const QString& database, const TAdminCredentials& admin, const QDate& date)
{
    try {
        TDatabase db;
        TSchema::ConnectAdmin(db, database, admin);
        TDbSnapshot s = Snapshot(db, date);
        db.Disconnect();
        return s;
    } catch (const Exception& e) {
        throw EExplained(QStringLiteral("База \"%1\" восстановлена, но не читается").arg(database), e.Message());
    }
}

TVerifyResult TBackup::Verify(const QString& file, const QString& source, const TAdminCredentials& admin,
                              const QDate& date, const TProgressFn& progress)
{
    if (TBackupJob::IsServerFile(file))
        throw EExplained(
            QStringLiteral("Копию на сервере \"%1\" проверяет её восстановление в новую базу на сервере").arg(file));
    TVerifyResult r;
    // The folder and the database restored into it are removed when this object goes out of scope,
    // also when an exception leaves the function.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zalogar-verify-XXXXXX"));
    if (!dir.isValid())
        throw EExplained(QStringLiteral("Не удалось создать временную папку для проверки копии"), dir.errorString());
    // What the database had when the copy was made, when the copy has its record (read before
    // the long restore: a record that does not read is the first thing to say).
    const std::optional<TDbSnapshot> record = backup::ReadRecord(backup::RecordPath(file));
    // The temporary database is local: the embedded engine's SYSDBA needs no password.
    const QString temp = dir.filePath(QStringLiteral("verify.fdb"));
    // Debts change with the date, so the copy is first read for the date of its record. With a
    // record of 1 March and a request for 5 March, it is read for 1 March here.
    r.copy = Restore(file, temp, TAdminCredentials{}, record ? record->date : date, progress);
    if (record) {
        r.recorded = true;
        r.record = *record;
        r.differences = TDbSnapshot::Differences(r.record, r.copy, QStringLiteral("при копировании"));
        // The source is read for the requested date, so the copy is read again for it (5 March in
        // that example). From here on r.copy no longer belongs to the record's date.
        if (!source.isEmpty() && record->date != date)
            r.copy = Check(temp, TAdminCredentials{}, date);
    }
    if (!source.isEmpty()) {
        TDatabase db;
        TSchema::ConnectAdmin(db, source, admin);
        r.source = Snapshot(db, date);
        db.Disconnect();
        r.compared = true;
        // Added to what the record's comparison found. Changes made in the source since the copy
        // was taken appear here as differences too.
        r.differences += TDbSnapshot::Differences(r.source, r.copy);
    }
    return r;
}

QList<TBackupCopy> TBackup::Copies(const QString& folder)
{
    // The file mask below is only a coarse filter; this pattern, anchored at both ends, decides
    // which names count as copies.
    static const QRegularExpression name(kNamePattern + QStringLiteral("\\.fbk\\.gz$"));
    QList<TBackupCopy> out;
    std::map<QString, QDateTime> written;
    const QFileInfoList files = QDir(folder).entryInfoList({kCopyPrefix + QStringLiteral("*") + kCopySuffix},
                                                           QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        const auto m = name.match(f.fileName());
        if (!m.hasMatch())
            continue;
        TBackupCopy c;
        c.path = f.absoluteFilePath();
        c.fileName = f.fileName();
        c.made = QDateTime::fromString(m.captured(1), kStampFormat);
        // Digits can fit the pattern without being a date, as in "20240230-101500"; such a copy is
        // placed by its file's time.
        if (!c.made.isValid())
            c.made = f.lastModified();
        c.size = f.size();
        written[c.fileName] = f.lastModified();
        out << c;
    }
    std::sort(out.begin(), out.end(), [&written](const TBackupCopy& a, const TBackupCopy& b) {
        // Within one second the copy written last comes first; of older names, the one with the
        // suffix ("-2", "-10"): the longer name.
        if (a.made != b.made)
            return a.made > b.made;
        const QDateTime& wa = written[a.fileName];
        const QDateTime& wb = written[b.fileName];
        if (wa != wb)
            return wa > wb;
        // Comparing lengths puts "-10" ahead of "-2", which plain text order would reverse.
        return a.fileName.size() != b.fileName.size() ? a.fileName.size() > b.fileName.size() : a.fileName > b.fileName;
    });
    return out;
}

// Lists server copies from the records kept in a local folder. The server's path comes from inside
// the record, the moment from the record's file name, and the size is -1 because the copy itself
// is not looked at.
QList<TBackupCopy> TBackup::ServerCopies(const QString& folder)
{
    static const QRegularExpression name(kNamePattern + QStringLiteral("\\.fbk\\.txt$"));
    QList<TBackupCopy> out;
    std::map<QString, QDateTime> written;
    for (const QFileInfo& f :
         QDir(folder).entryInfoList({kCopyPrefix + QStringLiteral("*.fbk.txt")}, QDir::Files, QDir::Name)) {
        const auto m = name.match(f.fileName());
        if (!m.hasMatch())
            continue;
        TBackupCopy c;
        try {
            backup::ReadRecord(f.absoluteFilePath(), &c.path);
        } catch (const Exception&) {
            continue; // not a record of ours
        }
        if (c.path.isEmpty())
            continue;
        c.fileName = c.path.mid(c.path.lastIndexOf(QLatin1Char('/')) + 1);
        c.made = QDateTime::fromString(m.captured(1), kStampFormat);
        c.size = -1;
        c.onServer = true;
        written[c.path] = f.lastModified();
        out << c;
    }
    std::sort(out.begin(), out.end(), [&written](const TBackupCopy& a, const TBackupCopy& b) {
        return a.made != b.made ? a.made > b.made : written[a.path] > written[b.path];
    });
    return out;
}

QString TBackup::NewServerCopyPath(const QString& database, const QString& serverFolder, const QString& localFolder,
                                   const QDateTime& when)
{
    // The probe is never connected; it only splits the database string into host and path.
    TDatabase probe;
    probe.SetDatabaseName(database);
    QString folder = serverFolder.trimmed();
    if (folder.isEmpty()) {
        const QString path = probe.FilePath();
        if (!path.contains(QLatin1Char('/')))
            throw EExplained(
                QStringLiteral("База на сервере задана псевдонимом \"%1\": укажите в настройках папку копий "
                               "на сервере")
                    .arg(path));
        folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    }
    // The size test keeps the root folder "/" from being cut down to an empty string.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (!folder.startsWith(QLatin1Char('/')))
        throw EExplained(QStringLiteral("Папка копий на сервере \"%1\" должна быть полным путём").arg(folder));
    // The server's folder cannot be listed from here, and its service writes over a file of the
    // same name: only the random part keeps another workstation's copy of this second apart.
    QString name;
    // Each pass draws a new random part while the moment stays the same. What is tested is the
    // local record's path, so a new copy does not take over an existing record.
    do
        name = NewStem(database, when) + QStringLiteral(".fbk");
    while (QFileInfo::exists(backup::ServerCopyRecordPath(localFolder, name)));
    return probe.Host() + QLatin1Char(':') + folder + QLatin1Char('/') + name;
}

QString TBackup::NewCopyPath(const QString& folder, const QString& database, const QDateTime& when)
{
    QString path;
    // A name is taken as well when its ".part" file exists. Nothing is created here, so the name
    // is not reserved until the caller writes the file.
    do
        path = QDir(folder).filePath(NewStem(database, when) + kCopySuffix);
    while (QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".part")));
    return path;
}

// True for a folder without copies, or when the newest one is more than a day old: a copy stamped
// 10:00:00 is not yet due at 10:00:00 the next day, but is a second later.
bool TBackup::CopyDue(const QString& folder, const QDateTime& now)
{
    const QList<TBackupCopy> copies = Copies(folder);
    return copies.isEmpty() || copies.first().made < now.addDays(-1);
}

QStringList TBackup::Rotate(const QString& folder, int keep)
{
    QStringList removed;
    const QList<TBackupCopy> copies = Copies(folder);
    // The list is newest first, so with keep 3 and five copies, indexes 3 and 4 go. Zero or a
    // negative keep counts as 1, so the newest copy is not removed.
    for (qsizetype i = std::max(keep, 1); i < copies.size(); ++i)
        if (QFile::remove(copies[i].path)) {
            // The record goes only after its copy has gone: a copy that could not be deleted keeps
            // its record and is left out of the result.
            QFile::remove(backup::RecordPath(copies[i].path));
            removed << copies[i].path;
        }
    return removed;
}

QString TBackup::RestoreTargetBeside(const QString& database, const QString& copyFile, const QDateTime& now)
{
    static const QRegularExpression stamp(QStringLiteral("(\\d{8}-\\d{6})"));
    // Only the file name is searched, so digits in a folder's name cannot be taken for the stamp;
    // a renamed copy without one gets the current moment.
    const auto m = stamp.match(QFileInfo(copyFile).fileName());
    const QString tag = m.hasMatch() ? m.captured(1) : now.toString(kStampFormat);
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
    // A server's path is used as written, since absolutePath would resolve it by this machine's
    // rules.
    const QString dir = local ? f.absolutePath() : f.path();
    QString target = dir + QLatin1Char('/') + base + QStringLiteral("-restored-") + tag + QStringLiteral(".fdb");
    // Only a local target can be tested for existence. If "main-restored-20240305-140709.fdb" is
    // there, the next tries end in "-2.fdb", "-3.fdb" and so on.
    if (local)
        for (int i = 2; QFileInfo::exists(target); ++i)
            target = dir + QLatin1Char('/') + base + QStringLiteral("-restored-") + tag +
                     QStringLiteral("-%1.fdb").arg(i);
    return local ? target : host + QLatin1Char(':') + target;
}

} // namespace zalogar
