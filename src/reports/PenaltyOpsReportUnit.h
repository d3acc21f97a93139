#pragma once
// The second variant's "Расчет процентов": the same window and report over the penalty
// replay; the printed interest columns include the penalty (see OpsReportData.h).

#include "reports/OpsReportUnit.h"

namespace zalogar::report {

class TPenaltyOpsReportForm : public TOpsReportForm
{
    Q_OBJECT
public:
    explicit TPenaltyOpsReportForm(QWidget* owner = nullptr);

protected:
    QString ReadFailure() const override;
};

} // namespace zalogar::report
