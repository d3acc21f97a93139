#pragma once
// The pieces the data layer needs wherever it talks to the Firebird client library directly
// (beside Qt's driver, on the driver's own attachment): descriptor areas, errors, dates.

#include <QDate>
#include <QString>
#include <QTime>

#include <ibase.h>

#include <memory>

class QSqlDatabase;

namespace zalogar::fbclient {

struct TDaDeleter
{
    void operator()(XSQLDA* da) const;
};
using TDa = std::unique_ptr<XSQLDA, TDaDeleter>;

// A descriptor area for n values (at least one).
TDa NewDa(int n);

bool Failed(const ISC_STATUS* status);
// The client library's error as EDatabaseError: what was being done, the engine's lines and its SQLCODE.
[[noreturn]] void Raise(const ISC_STATUS* status, const QString& what);

// The attachment handle of Qt's open connection; raises EDatabaseError when there is none.
isc_db_handle Attachment(QSqlDatabase& db);

ISC_DATE DateCode(const QDate& d);
ISC_TIME TimeCode(const QTime& t);
QDate DateOf(ISC_DATE d);
QTime TimeOf(ISC_TIME t);

} // namespace zalogar::fbclient
