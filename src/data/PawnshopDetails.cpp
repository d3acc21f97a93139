#include "data/PawnshopDetails.h"

#include "data/Database.h"

#include <QSqlQuery>

namespace zalogar {

TPawnshopDetails TPawnshopDetails::Load(TDatabase& db)
{
    TPawnshopDetails d;
    QSqlQuery q = db.Exec(QStringLiteral(
        "select PAWNSHOP_NAME, PAWNSHOP_ADDRESS, TAX_NUMBER, PHONE from PAWNSHOP_DETAILS where ID = 1"));
    if (q.next()) {
        d.name = q.value(0).toString();
        d.address = q.value(1).toString();
        d.taxNumber = q.value(2).toString();
        d.phone = q.value(3).toString();
    }
    return d;
}

void TPawnshopDetails::Save(TDatabase& db) const
{
    const QVariantList binds{name.trimmed(), address.trimmed(), taxNumber.trimmed(), phone.trimmed()};
    QSqlQuery q = db.Exec(QStringLiteral("update PAWNSHOP_DETAILS set PAWNSHOP_NAME = ?, PAWNSHOP_ADDRESS = ?, "
                                         "TAX_NUMBER = ?, PHONE = ? where ID = 1"),
                          binds);
    if (q.numRowsAffected() == 0)
        db.Exec(QStringLiteral("insert into PAWNSHOP_DETAILS (ID, PAWNSHOP_NAME, PAWNSHOP_ADDRESS, TAX_NUMBER, PHONE) "
                               "values (1, ?, ?, ?, ?)"),
                binds);
}

} // namespace zalogar
