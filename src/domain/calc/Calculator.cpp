#include "domain/calc/Calculator.h"
#include "domain/calc/ReplayOps.h"

#include <algorithm>
#include <cmath>

namespace zalogar::calc {

namespace detail {

namespace {

bool OpLess(const Operation& a, const Operation& b)
{
    return a.opDate != b.opDate ? a.opDate < b.opDate : a.opId < b.opId;
}

} // namespace

ReplayOps::ReplayOps(const ContractTerms& terms, std::span<const Operation> ops, Day to)
{
    const Day first = terms.contractDate;
    if (std::is_sorted(ops.begin(), ops.end(), OpLess)) {
        auto lo = std::lower_bound(ops.begin(), ops.end(), first,
                                   [](const Operation& op, Day day) { return op.opDate < day; });
        auto hi = std::upper_bound(lo, ops.end(), to,
                                   [](Day day, const Operation& op) { return day < op.opDate; });
        view_ = std::span<const Operation>(lo, hi);
        return;
    }
    for (const Operation& op : ops) {
        if (op.opDate >= first && op.opDate <= to)
            copy_.push_back(op);
    }
    std::sort(copy_.begin(), copy_.end(), OpLess);
    view_ = copy_;
}

} // namespace detail

Money RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which the program never leaves: to nearest, ties to even.
    return static_cast<Money>(std::nearbyint(value));
}

Day LastOpDate(const ContractTerms& terms, std::span<const Operation> ops)
{
    if (ops.empty())
        return terms.contractDate;
    return std::max_element(ops.begin(), ops.end(),
                            [](const Operation& a, const Operation& b) { return a.opDate < b.opDate; })
        ->opDate;
}

Day LastPaymentDate(const ContractTerms& terms, std::span<const Operation> ops)
{
    bool found = false;
    Day last = 0;
    for (const Operation& op : ops) {
        if (op.opSum >= 0 && (!found || op.opDate > last)) {
            last = op.opDate;
            found = true;
        }
    }
    return found ? last : terms.contractDate;
}

int DebtTime(Day lastPaymentDate, Day today)
{
    return today - lastPaymentDate - 30;
}

Money SaleIncome(Money saleSum, const TwoSums& settlement)
{
    return saleSum - settlement.Base();
}

Money SaleProfit(Money saleSum, const TwoSums& settlement)
{
    return saleSum - settlement.Base() - settlement.Perc() - settlement.Penalty();
}

TwoSums Calculator::GetDebtByDays(const ContractTerms& terms, std::span<const Operation> ops, Day date,
                                  OpDebtMap* opDebts) const
{
    const OpItemMap rows = CalcOpItems(terms, ops, 0, date, false);
    if (opDebts) {
        opDebts->clear();
        for (const auto& [key, row] : rows)
            (*opDebts)[row.OpId()] = row.Sums();
    }
    return rows.rbegin()->second.Sums();
}

bool Calculator::IsDebtor(const ContractTerms& terms, std::span<const Operation> ops, Day today) const
{
    if (LastOpDate(terms, ops) >= DebtorCutoff(today))
        return false;
    return OwesEnough(terms, GetDebt(terms, ops, today));
}

} // namespace zalogar::calc
