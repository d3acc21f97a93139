// "Печать" of the two interest tabs of the period reports window.
#include "domain/Contracts.h"
#include "domain/Sales.h"
#include "reports/PenaltyReportsUnit.h"
#include "reports/PeriodPercData.h"

namespace zalogar::report {

void TReportsForm::periodPercActExecute()
{
    PrintInterestReport(PeriodPercTab, periodPerc_, &TReportsForm::NewPeriodPercReport);
}

void TReportsForm::periodPercDetActExecute()
{
    PrintInterestReport(PeriodPercDetTab, periodPercDet_, &TReportsForm::NewPeriodPercDetReport);
}

// Serves both interest tabs. make is a pointer to a virtual maker, so calling it through this runs
// the override of the second variant's window when there is one, and report is the member in which
// the result is kept.
void TReportsForm::PrintInterestReport(TTab tab, std::unique_ptr<TInterestReport>& report,
                                       std::unique_ptr<TInterestReport> (TReportsForm::*make)())
{
    // Built on the first print and reused afterwards, so the inputs have to be set again before
    // each MakeReport or the previous period would be printed.
    if (!report)
        report = (this->*make)();
    const TPeriodInputs& in = Inputs(tab);
    report->SetInputs(in.StartDate(), in.EndDate(), in.OffOnly());
    TReport rep = report->MakeReport();
    // When Prepare answers false the command ends quietly, with no preview.
    if (rep.Prepare(this))
        rep.ShowPreview(this);
}

std::unique_ptr<TInterestReport> TReportsForm::NewPeriodPercReport()
{
    return std::make_unique<TPeriodPercReport>(Database(), Sales().Settlement());
}

std::unique_ptr<TInterestReport> TReportsForm::NewPeriodPercDetReport()
{
    return std::make_unique<TPeriodPercDetReport>(Database(), Sales().Settlement());
}

// The penalty reports take only the database, so this path never calls Sales().
std::unique_ptr<TInterestReport> TPenaltyReportsForm::NewPeriodPercReport()
{
    return std::make_unique<TPenaltyPeriodPercReport>(Database());
}

std::unique_ptr<TInterestReport> TPenaltyReportsForm::NewPeriodPercDetReport()
{
    return std::make_unique<TPenaltyPeriodPercDetReport>(Database());
}

} // namespace zalogar::report
