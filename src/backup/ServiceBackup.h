#pragma once
// The embedded engine's backup service, run from this process (see ServiceBackup.cpp).

#include <QFile>
#include <QString>

#include <atomic>
#include <functional>

namespace zalogar::backup {

// Writes gbak's backup of the local database to file, handing each verbose line to line (on
// the calling thread). Returns "" on success, "cancelled" once cancel was seen, else the
// engine's error text.
QString RunServiceBackup(const QString& database, const QString& file, const QString& user,
                         const std::atomic_bool& cancel, const std::function<void(const QString&)>& line);

} // namespace zalogar::backup
