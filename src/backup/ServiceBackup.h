#pragma once
// Firebird's backup service (see ServiceBackup.cpp): gbak's work done by an engine's service
// manager, either this process's embedded engine or a server's.

#include "data/Schema.h"

#include <QString>

#include <atomic>
#include <functional>

namespace zalogar::backup {

using TServiceLine = std::function<void(const QString&)>;

// Writes gbak's backup of database to file, handing each verbose line to line (on the calling
// thread). host "" is this process's embedded engine (database and file are local); otherwise
// the server on host does the work and both paths are its own. Returns "" on success,
// "cancelled" once cancel was seen, else the engine's error text.
QString RunServiceBackup(const QString& host, const QString& database, const QString& file,
                         const TAdminCredentials& admin, const std::atomic_bool& cancel, const TServiceLine& line);

// Restores the backup file into a new database (the service refuses an existing one). On a
// server a cancel returns only when the server's restore has ended.
QString RunServiceRestore(const QString& host, const QString& file, const QString& database,
                          const TAdminCredentials& admin, const std::atomic_bool& cancel, const TServiceLine& line);

// The newest connection to database, as seen by a connection of an administrator's (0 when
// it cannot connect).
qint64 LastConnection(const QString& database, const TAdminCredentials& admin);
// Ends the connection of a service working on database that was made after connection after:
// the server's service connections carry no client process (gbak then removes its unfinished
// copy). Tries for a few seconds, while
// the service may not have connected yet. False when none was ended.
bool EndServiceConnection(const QString& database, const TAdminCredentials& admin, qint64 after);

} // namespace zalogar::backup
