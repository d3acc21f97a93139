#pragma once
// The record beside a copy (FILE.txt): what the database had when the copy was made, so that
// a copy can be checked later without its source. It is taken by a thread of its own in a
// snapshot transaction started before the copy's, and it is plain text:
//
//   zalogar-backup-record 1
//   made 2026-03-15T10:00:00
//   copy srv:/var/backups/zalogar-20260315-100000.fbk   (a copy on a server, whose record is here)
//   date 2026-03-15
//   rows CONTRACTS 150
//   debts 120 <sha-1>
//   penalty-debts 30 <sha-1>

#include "backup/Backup.h"

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace zalogar::backup {

// The record's file of a copy.
QString RecordPath(const QString& copy);
// The record of a copy made on a server: kept in the local folder of copies.
QString ServerCopyRecordPath(const QString& folder, const QString& serverCopy);
// Writes the record to path (whole or not at all); copy names a copy on a server ("" for the
// copy beside the record). "" or the reason it could not be written.
QString WriteRecord(const QString& path, const TDbSnapshot& s, const QDateTime& made, const QString& copy = {});
// The record of a copy; nullopt when there is none. A record that cannot be read raises
// EExplained. copy (when given) gets the "copy" line's server copy, "" when none.
std::optional<TDbSnapshot> ReadRecord(const QString& path, QString* copy = nullptr);

// Takes a database's snapshot on a thread of its own.
class TRecordTaker
{
public:
    TRecordTaker() = default;
    ~TRecordTaker();
    TRecordTaker(const TRecordTaker&) = delete;
    TRecordTaker& operator=(const TRecordTaker&) = delete;

    // Connects and starts the snapshot transaction; returns once it has started (raises
    // EExplained when the database does not open). done runs on the thread when it ends.
    void Start(const QString& database, const TAdminCredentials& admin, const QDate& date,
               const std::function<void()>& done);
    // Asks the thread to stop at the next table or contract.
    void Stop() { stop_ = true; }
    bool Running() const { return running_; }
    // After the thread ended: "" or why it failed.
    const QString& Error() const { return error_; }
    // Waits for the thread; the snapshot, or EExplained with its failure.
    TDbSnapshot Take();

private:
    std::thread thread_;
    std::atomic_bool stop_{false};
    std::atomic_bool running_{false};
    TDbSnapshot result_;
    QString error_;
    QString errorDetails_;
};

} // namespace zalogar::backup
