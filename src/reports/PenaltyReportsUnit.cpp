/*
 * Gives the inherited reports window its sales object, built over TPenaltyContracts so that the
 * shared sales code settles penalty contracts.
 */
#include "reports/PenaltyReportsUnit.h"

#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"

namespace zalogar::report {

TPenaltyReportsForm::TPenaltyReportsForm(QWidget* owner, TDatabase* db) : TReportsForm(owner, db) {}

std::unique_ptr<TSales> TPenaltyReportsForm::NewSales() const
{
    return std::make_unique<TSales>(Database(), std::make_unique<TPenaltyContracts>(Database()));
}

} // namespace zalogar::report
