#pragma once
// The pawnshop's own details printed on its papers: one row of PAWNSHOP_DETAILS.

#include <QString>

namespace zalogar {

class TDatabase;

struct TPawnshopDetails
{
    QString name;
    QString address;
    QString taxNumber;
    QString phone;
    // The ticket and the receipt: one copy on an A5 sheet instead of two on an A4 one.
    bool ticketA5 = false;

    // The stored row; empty texts when the row is missing.
    static TPawnshopDetails Load(TDatabase& db);
    // Stores the row (an update of row 1, made when missing). Masters only: an agent's
    // connection is refused by the database's grants (EDatabaseError).
    void Save(TDatabase& db) const;

    friend bool operator==(const TPawnshopDetails&, const TPawnshopDetails&) = default;
};

} // namespace zalogar
