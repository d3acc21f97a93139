/*
 * Writes and reads the text record kept beside a database copy, and takes the snapshot it
 * describes on a background thread. WriteRecord and ReadRecord share one line format, so a change
 * to one needs the matching change in the other. TRecordTaker runs Start, then optionally Stop,
 * then Take; Start returns once the snapshot transaction is open, while the counting goes on
 * behind it. The worker fills the result and error fields, which are settled once Running() turns
 * false or Take has joined the thread.
 */
#include "backup/BackupRecord.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <future>

namespace zalogar::backup {

namespace {

// Compared as a whole line, so changing the number makes ReadRecord reject every record written
// before.
const QByteArray kMagic = "zalogar-backup-record 1";

} // namespace

QString RecordPath(const QString& copy)
{
    return copy + QStringLiteral(".txt");
}

QString ServerCopyRecordPath(const QString& folder, const QString& serverCopy)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; "srv:/var/a.fbk"
    // becomes "a.fbk.txt" in folder.
    const QString name = serverCopy.mid(serverCopy.lastIndexOf(QLatin1Char('/')) + 1);
    return RecordPath(QDir(folder).filePath(name));
}

QString WriteRecord(const QString& path, const TDbSnapshot& s, const QDateTime& made, const QString& copy)
{
    QByteArray text = kMagic + '\n';
    text += "made " + made.toString(Qt::ISODate).toLatin1() + '\n';
    if (!copy.isEmpty())
        text += "copy " + copy.toUtf8() + '\n';
    text += "date " + s.date.toString(Qt::ISODate).toLatin1() + '\n';
    for (const auto& [table, rows] : s.rows)
        text += "rows " + table.toUtf8() + ' ' + QByteArray::number(rows) + '\n';
    // ReadRecord expects exactly three words here, so the hash must be non-empty and free of
    // spaces.
    text += "debts " + QByteArray::number(s.contracts) + ' ' + s.debtsHash + '\n';
    text += "penalty-debts " + QByteArray::number(s.penaltyContracts) + ' ' + s.penaltyDebtsHash + '\n';
    // QSaveFile replaces the target only at commit, so a failed write leaves an earlier record
    // untouched.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        return f.errorString();
    return QString();
}

std::optional<TDbSnapshot> ReadRecord(const QString& path, QString* copy)
{
    if (copy)
        copy->clear();
    QFile f(path);
    if (!f.exists())
        return std::nullopt;
    auto bad = [&](const QString& why) {
        return EExplained(QStringLiteral("Запись о копии \"%1\" не читается").arg(path), why);
    };
    if (!f.open(QIODevice::ReadOnly))
        throw bad(f.errorString());
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kMagic)
        throw bad(QStringLiteral("нет первой строки \"%1\"").arg(QString::fromLatin1(kMagic)));
    TDbSnapshot s;
    bool debts = false;
    bool penalty = false;
    for (const QByteArray& raw : lines.mid(1)) {
        const QList<QByteArray> w = raw.trimmed().split(' ');
        // The newline ending the last line yields one empty element after the split.
        if (w.size() == 1 && w[0].isEmpty())
            continue;
        bool ok = true;
        // Cut from the raw line after the five characters of "copy ", so a path containing spaces
        // survives.
        if (w[0] == "copy" && copy)
            *copy = QString::fromUtf8(raw.trimmed().mid(5));
        if (w[0] == "date" && w.size() == 2) {
            s.date = QDate::fromString(QString::fromLatin1(w[1]), Qt::ISODate);
            ok = s.date.isValid();
        } else if (w[0] == "rows" && w.size() == 3) {
            s.rows[QString::fromUtf8(w[1])] = w[2].toLongLong(&ok);
        } else if ((w[0] == "debts" || w[0] == "penalty-debts") && w.size() == 3) {
            const bool first = w[0] == "debts";
            (first ? s.contracts : s.penaltyContracts) = w[1].toInt(&ok);
            (first ? s.debtsHash : s.penaltyDebtsHash) = w[2];
            (first ? debts : penalty) = true;
        }
        // Other lines ("made", and what a later version may add) are not compared.
        if (!ok)
            throw bad(QStringLiteral("строка \"%1\"").arg(QString::fromUtf8(raw)));
    }
    // Flags rather than counts, because zero debts is a valid value; a record cut short before its
    // last line fails here.
    if (!s.date.isValid() || s.rows.empty() || !debts || !penalty)
        throw bad(QStringLiteral("в ней нет даты, строк таблиц или долгов"));
    return s;
}

TRecordTaker::~TRecordTaker()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TRecordTaker::Start(const QString& database, const TAdminCredentials& admin, const QDate& date,
                         const std::function<void()>& done)
{
    // Waits for an earlier run before clearing stop_, which would otherwise cancel that run's
    // pending Stop.
    if (thread_.joinable())
        thread_.join();
    stop_ = false;
    error_.clear();
    errorDetails_.clear();
    std::promise<QString> begun;
    std::future<QString> started = begun.get_future();
    running_ = true;
    // The connection lives and dies on the thread: a Qt SQL connection is used by one thread only.
    thread_ = std::thread([this, database, admin, date, done, begun = std::move(begun)]() mutable {
        // A promise accepts one value only; a second set_value inside a handler would throw out of
        // the thread and terminate the program.
        bool told = false;
        try {
            TDatabase db;
            TSchema::ConnectAdmin(db, database, admin);
            TTransactionGuard snapshot(db); // the copy's own transaction starts after this one
            // Runs before the caller is released, so a failure here still reaches Start as its
            // exception.
            db.Scalar(TFirebirdDialect::CurrentTransactionSql());
            begun.set_value(QString());
            told = true;
            result_ = TBackup::Snapshot(db, date, &stop_);
        } catch (const Exception& e) {
            if (!told)
                begun.set_value(e.Message());
            error_ = stop_ ? QStringLiteral("отменено")
                           : QStringLiteral("Не удалось прочитать базу для записи о копии");
            errorDetails_ = e.Message();
        } catch (const std::exception& e) {
            if (!told)
                begun.set_value(QString::fromLocal8Bit(e.what()));
            error_ = QStringLiteral("Не удалось прочитать базу для записи о копии");
            errorDetails_ = QString::fromLocal8Bit(e.what());
        }
        // Cleared after the error fields are written and before done, which therefore sees
        // Running() as false. done must not call Take or Start, since the thread would join
        // itself.
        running_ = false;
        if (done)
            done();
    });
    // Blocks until the worker reports; on failure the join also waits for done, so done must not
    // wait for the calling thread.
    const QString failed = started.get();
    if (!failed.isEmpty()) {
        thread_.join();
        throw EExplained(QStringLiteral("Не удалось открыть базу данных \"%1\"").arg(database), failed);
    }
}

TDbSnapshot TRecordTaker::Take()
{
    if (thread_.joinable())
        thread_.join();
    if (!error_.isEmpty())
        throw EExplained(error_, errorDetails_);
    return result_;
}

} // namespace zalogar::backup
