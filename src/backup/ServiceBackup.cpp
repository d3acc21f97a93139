// A local database's backup through the embedded engine's service manager, in this process.
// The embedded engine opens a file for one process only, so a gbak of its own could not read
// the database the program is working in; the service runs beside the program's connection.

#include "ServiceBackup.h"

#include <ibase.h>

#include <QByteArray>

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

} // namespace

QString RunServiceBackup(const QString& database, const QString& file, const QString& user,
                         const std::atomic_bool& cancel, const std::function<void(const QString&)>& line)
{
    ISC_STATUS_ARRAY status{};
    isc_svc_handle svc = 0;
    std::vector<char> spb{isc_spb_version, isc_spb_current_version};
    Add(spb, isc_spb_user_name, user.toUtf8(), 1);
    char service[] = "service_mgr";
    if (isc_service_attach(status, 0, service, &svc, static_cast<unsigned short>(spb.size()), spb.data()))
        return StatusText(status);

    std::vector<char> req{isc_action_svc_backup};
    Add(req, isc_spb_dbname, QFile::encodeName(database), 2);
    Add(req, isc_spb_bkp_file, QFile::encodeName(file), 2);
    req.push_back(isc_spb_verbose);
    req.push_back(isc_spb_options);
    const int options = isc_spb_bkp_no_garbage_collect;
    for (int i = 0; i < 4; ++i)
        req.push_back(static_cast<char>((options >> (8 * i)) & 0xff));
    QString error;
    if (isc_service_start(status, &svc, nullptr, static_cast<unsigned short>(req.size()), req.data())) {
        error = StatusText(status);
    } else {
        char items[] = {isc_info_svc_line};
        std::vector<char> buf(16384);
        for (;;) {
            if (cancel) {
                error = QStringLiteral("cancelled");
                break;
            }
            if (isc_service_query(status, &svc, nullptr, 0, nullptr, sizeof items, items,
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
            if (len == 0)
                break; // the service has finished
            line(QString::fromLocal8Bit(p, len));
        }
    }
    ISC_STATUS_ARRAY detach{};
    isc_service_detach(detach, &svc);
    return error;
}

} // namespace zalogar::backup
