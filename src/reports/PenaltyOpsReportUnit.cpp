/*
 * Keeps the inherited calculation window and overrides one text, so that a read failure names this
 * unit.
 */
#include "reports/PenaltyOpsReportUnit.h"

#include "data/Errors.h"

namespace zalogar::report {

TPenaltyOpsReportForm::TPenaltyOpsReportForm(QWidget* owner) : TOpsReportForm(owner) {}

QString TPenaltyOpsReportForm::ReadFailure() const
{
    return QStringLiteral("Не удалось прочитать информацию из базы данных ") + Z_INFO("PenaltyOpsReportUnit");
}

} // namespace zalogar::report
