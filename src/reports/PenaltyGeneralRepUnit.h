#pragma once
// The second variant's "Общий отчет": the PENALTY_ tables, the contract numbers in the first
// column and the penalty received counted with the interest.

#include "reports/GeneralRepUnit.h"

namespace zalogar::report {

class TPenaltyGenRepForm : public TGenRepForm
{
    Q_OBJECT
public:
    explicit TPenaltyGenRepForm(QWidget* owner = nullptr);

protected:
    const TGenRepQueries& Queries() const override;
};

} // namespace zalogar::report
