/*
 * Supplies the inherited general report with the PENALTY_ query set through one override.
 */
#include "reports/PenaltyGeneralRepUnit.h"

namespace zalogar::report {

TPenaltyGenRepForm::TPenaltyGenRepForm(QWidget* owner) : TGenRepForm(owner) {}

const TGenRepQueries& TPenaltyGenRepForm::Queries() const
{
    return PenaltyGenRepQueries();
}

} // namespace zalogar::report
