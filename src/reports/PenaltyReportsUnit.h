#pragma once
// The second variant's "Отчеты": the same tabs over the PENALTY_ tables; its interest reports
// show the penalty received where the first variant shows the sale results, and its contract
// lists show CONTRACT_NUM. It opens on "Проценты за период - детализация".

#include "reports/ReportsUnit.h"

namespace zalogar::report {

class TPenaltyReportsForm : public TReportsForm
{
    Q_OBJECT
public:
    TPenaltyReportsForm(QWidget* owner, TDatabase* db);

protected:
    TTab OpeningTab() const override { return PeriodPercDetTab; }
    std::unique_ptr<TSales> NewSales() const override;
    const TListVariant& ListVariant() const override;
    std::unique_ptr<TInterestReport> NewPeriodPercReport() override;
    std::unique_ptr<TInterestReport> NewPeriodPercDetReport() override;
};

} // namespace zalogar::report
