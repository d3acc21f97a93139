/*
 * Turns the Firebird client library's raw structures into C++ and Qt values and back: descriptor
 * areas, status vectors, the attachment handle, dates and times. Failed tests a status vector and
 * Raise turns a failed one into an exception; the functions share no state.
 */
#include "data/ClientApi.h"

#include "data/Errors.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <cstdlib>
#include <new>

namespace zalogar::fbclient {

namespace {

// Day 0 of the engine's dates (17.11.1858) as a Julian day number.
constexpr qint64 kDateBase = 2400001;
// The engine counts the time of day in ten-thousandths of a second.
constexpr qint64 kTimeUnitsPerMs = 10;

} // namespace

void TDaDeleter::operator()(XSQLDA* da) const
{
    std::free(da);
}

TDa NewDa(int n)
{
    const int count = n < 1 ? 1 : n;
    // Zeroed memory leaves the data and indicator pointers null until they are set, and calloc
    // pairs with the free in TDaDeleter.
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(count)));
    if (!da)
        throw std::bad_alloc();
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(count);
    return TDa(da);
}

bool Failed(const ISC_STATUS* status)
{
    // A vector that starts with 1, 0 is a success, possibly with warnings after it, so both
    // elements are checked.
    return status[0] == 1 && status[1] != 0;
}

void Raise(const ISC_STATUS* status, const QString& what)
{
    QStringList lines;
    const ISC_STATUS* p = status;
    char buf[1024];
    // fb_interpret moves p on by one message per call; status itself stays at the start of the
    // vector, where isc_sqlcode needs it.
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << QString::fromUtf8(buf);
    const int code = static_cast<int>(isc_sqlcode(status));
    throw EDatabaseError(what + QStringLiteral(":\n") + lines.join(QLatin1Char('\n')), code, QString::number(code));
}

isc_db_handle Attachment(QSqlDatabase& db)
{
    QSqlDriver* driver = db.driver();
    const QVariant h = driver && driver->isOpen() ? driver->handle() : QVariant();
    // Qt's driver hands out the client library's attachment handle.
    if (!h.isValid() || h.metaType().sizeOf() != static_cast<qsizetype>(sizeof(isc_db_handle)))
        throw EDatabaseError(QStringLiteral("Нет подключения к базе данных"), 0);
    const isc_db_handle handle = *static_cast<const isc_db_handle*>(h.constData());
    if (handle == 0)
        throw EDatabaseError(QStringLiteral("Нет подключения к базе данных"), 0);
    return handle;
}

ISC_DATE DateCode(const QDate& d)
{
    // For example, 1.1.2000 is Julian day 2451545, which gives 51544.
    return static_cast<ISC_DATE>(d.toJulianDay() - kDateBase);
}

ISC_TIME TimeCode(const QTime& t)
{
    return static_cast<ISC_TIME>(t.msecsSinceStartOfDay() * kTimeUnitsPerMs);
}

QDate DateOf(ISC_DATE d)
{
    return QDate::fromJulianDay(static_cast<qint64>(d) + kDateBase);
}

QTime TimeOf(ISC_TIME t)
{
    // The integer division drops what is below a millisecond: 12345 units become 1234 ms.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / kTimeUnitsPerMs));
}

} // namespace zalogar::fbclient
