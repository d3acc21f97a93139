/*
 * Reads and writes the single row with ID 1 on the caller's connection.
 */
#include "data/PawnshopDetails.h"

#include "data/Database.h"

#include <QSqlQuery>

namespace zalogar {

TPawnshopDetails TPawnshopDetails::Load(TDatabase& db)
{
    TPawnshopDetails d;
    QSqlQuery q = db.Exec(QStringLiteral(
        "select PAWNSHOP_NAME, PAWNSHOP_ADDRESS, TAX_NUMBER, PHONE, TICKET_A5 from PAWNSHOP_DETAILS where ID = 1"));
    if (TDatabase::Next(q)) {
        d.name = q.value(0).toString();
        d.address = q.value(1).toString();
        d.taxNumber = q.value(2).toString();
        d.phone = q.value(3).toString();
        d.ticketA5 = q.value(4).toInt() != 0;
    }
    return d;
}

void TPawnshopDetails::Save(TDatabase& db) const
{
    // Only the stored texts are trimmed; the object keeps its own spaces.
    const QVariantList binds{name.trimmed(), address.trimmed(), taxNumber.trimmed(), phone.trimmed(), ticketA5 ? 1 : 0};
    QSqlQuery q = db.Exec(QStringLiteral("update PAWNSHOP_DETAILS set PAWNSHOP_NAME = ?, PAWNSHOP_ADDRESS = ?, "
                                         "TAX_NUMBER = ?, PHONE = ?, TICKET_A5 = ? where ID = 1"),
                          binds);
    // No row was updated, so it is inserted with the same binds. Both statements list the five
    // columns in one order, and a new field has to join both of them and the binds in the same
    // place.
    if (q.numRowsAffected() == 0)
        db.Exec(QStringLiteral("insert into PAWNSHOP_DETAILS (ID, PAWNSHOP_NAME, PAWNSHOP_ADDRESS, TAX_NUMBER, PHONE, "
                               "TICKET_A5) values (1, ?, ?, ?, ?, ?)"),
                binds);
}

} // namespace zalogar
