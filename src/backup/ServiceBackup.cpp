// gbak's work through an engine's service manager, from this process.
//
// A local database: the embedded engine opens a file for one process only, so a gbak of its
// own could not read the database the program is working in; the service runs beside the
// program's connection. A server database: the server itself reads the database and writes
// the copy into its own folders, so nothing of the database crosses the network. The
// password travels only in the service's attach block, never on a command line or in a log.

#include "ServiceBackup.h"

#include <ibase.h>

#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include <QByteArray>
#include <QFile>
#include <QSqlQuery>

#include <chrono>
#include <thread>
#include <vector>

namespace zalogar::backup {

namespace {

void Add(std::vector<char>& b, char tag, const QByteArray& value, int lengthBytes)
{
    b.push_back(tag);
    const int n = static_cast<int>(value.size());
    b.push_back(static_cast<char>(n & 0xff));
    if (lengthBytes == 2)
        b.push_back(static_cast<char>((n >> 8) & 0xff));
    b.insert(b.end(), value.begin(), value.end());
}

void AddInt(std::vector<char>& b, char tag, int value)
{
    b.push_back(tag);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

QString StatusText(const ISC_STATUS* status)
{
    QString text;
    char buf[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromLocal8Bit(buf);
    }
    return text;
}

QByteArray PathBytes(const QString& host, const QString& path)
{
    // A server's path is its own: sent as the text it is, not as this machine's file name.
    return host.isEmpty() ? QFile::encodeName(path) : path.toUtf8();
}

// finishOnCancel: after a cancel the service is followed to its end all the same (its lines
// no longer handed on), for work the server cannot be made to stop.
QString Run(const QString& host, const TAdminCredentials& admin, const std::vector<char>& request,
            const std::atomic_bool& cancel, const TServiceLine& line, bool finishOnCancel = false)
{
    ISC_STATUS_ARRAY status{};
    isc_svc_handle svc = 0;
    std::vector<char> spb{isc_spb_version, isc_spb_current_version};
    Add(spb, isc_spb_user_name, admin.user.toUtf8(), 1);
    if (!host.isEmpty())
        Add(spb, isc_spb_password, admin.password.toUtf8(), 1);
    QByteArray service = host.isEmpty() ? QByteArray("service_mgr") : host.toUtf8() + ":service_mgr";
    if (isc_service_attach(status, 0, service.data(), &svc, static_cast<unsigned short>(spb.size()), spb.data()))
        return StatusText(status);
    QString error;
    if (isc_service_start(status, &svc, nullptr, static_cast<unsigned short>(request.size()),
                          const_cast<char*>(request.data()))) {
        error = StatusText(status);
    } else {
        // Each query waits at most a second for a line, so that a cancel is seen soon.
        char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        char items[] = {isc_info_svc_line};
        std::vector<char> buf(16384);
        for (;;) {
            if (cancel && !finishOnCancel) {
                error = QStringLiteral("cancelled");
                break;
            }
            if (isc_service_query(status, &svc, nullptr, sizeof send, send, sizeof items, items,
                                  static_cast<unsigned short>(buf.size()), buf.data())) {
                error = StatusText(status);
                break;
            }
            const char* p = buf.data();
            if (*p != isc_info_svc_line)
                break;
            ++p;
            const int len = static_cast<int>(isc_vax_integer(p, 2));
            p += 2;
            if (len == 0) {
                if (p[0] == isc_info_svc_timeout)
                    continue; // no line within the second; still running
                break;        // the service has finished
            }
            if (!cancel)
                line(QString::fromLocal8Bit(p, len));
        }
        if (cancel && error.isEmpty())
            error = QStringLiteral("cancelled");
    }
    ISC_STATUS_ARRAY detach{};
    isc_service_detach(detach, &svc);
    return error;
}

} // namespace

QString RunServiceBackup(const QString& host, const QString& database, const QString& file,
                         const TAdminCredentials& admin, const std::atomic_bool& cancel, const TServiceLine& line)
{
    std::vector<char> req{isc_action_svc_backup};
    Add(req, isc_spb_dbname, PathBytes(host, database), 2);
    Add(req, isc_spb_bkp_file, PathBytes(host, file), 2);
    req.push_back(isc_spb_verbose);
    AddInt(req, isc_spb_options, isc_spb_bkp_no_garbage_collect);
    return Run(host, admin, req, cancel, line);
}

QString RunServiceRestore(const QString& host, const QString& file, const QString& database,
                          const TAdminCredentials& admin, const std::atomic_bool& cancel, const TServiceLine& line)
{
    std::vector<char> req{isc_action_svc_restore};
    Add(req, isc_spb_bkp_file, PathBytes(host, file), 2);
    Add(req, isc_spb_dbname, PathBytes(host, database), 2);
    req.push_back(isc_spb_verbose);
    AddInt(req, isc_spb_options, isc_spb_res_create);
    // A server's restore goes on when its client leaves, and the database it is making cannot
    // be reached to end it: a cancel waits for its end, and the caller removes what it made.
    return Run(host, admin, req, cancel, line, !host.isEmpty());
}

qint64 LastConnection(const QString& database, const TAdminCredentials& admin)
{
    try {
        TDatabase db;
        TSchema::ConnectAdmin(db, database, admin);
        const qint64 id = db.Scalar(TFirebirdDialect::CurrentConnectionSql()).toLongLong();
        db.Disconnect();
        return id;
    } catch (const Exception&) {
        return 0;
    }
}

bool EndServiceConnection(const QString& database, const TAdminCredentials& admin, qint64 after)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        try {
            TDatabase db;
            TSchema::ConnectAdmin(db, database, admin);
            QSqlQuery q = db.Exec(QStringLiteral("delete from mon$attachments where mon$attachment_id > ? "
                                                 "and mon$attachment_id <> current_connection and mon$system_flag = 0 "
                                                 "and mon$remote_process is null and mon$remote_pid is null "
                                                 "and mon$user = ?"),
                                  {after, admin.user.toUpper()});
            const int ended = q.numRowsAffected();
            db.Disconnect();
            if (ended > 0)
                return true;
        } catch (const Exception&) {
            // not there yet, or gone
        }
    }
    return false;
}

} // namespace zalogar::backup
