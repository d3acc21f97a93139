/*
 * Holds what both calculation variants share: choosing and ordering the operations to replay,
 * money arithmetic that throws instead of wrapping, the last operation and payment days, and the
 * sale figures. GetDebtByDays and IsDebtor are written once here on top of the virtual operations,
 * so a variant supplies only its replay, its cutoff day and its debt threshold.
 */
#include "domain/calc/Calculator.h"
#include "domain/calc/ReplayOps.h"

#include <algorithm>
#include <cmath>

namespace zalogar::calc {

namespace detail {

namespace {

// The operation number breaks ties within a day, which fixes the order in which same-day
// operations are replayed.
bool OpLess(const Operation& a, const Operation& b)
{
    return a.opDate != b.opDate ? a.opDate < b.opDate : a.opId < b.opId;
}

} // namespace

ReplayOps::ReplayOps(const ContractTerms& terms, std::span<const Operation> ops, Day to)
{
    const Day first = terms.contractDate;
    if (std::is_sorted(ops.begin(), ops.end(), OpLess)) {
        // Sorted input is not copied: view_ points into the caller's array, which must outlive
        // this object. The second search starts at lo, so an end day before the contract date
        // gives an empty range.
        auto lo = std::lower_bound(ops.begin(), ops.end(), first,
                                   [](const Operation& op, Day day) { return op.opDate < day; });
        auto hi = std::upper_bound(lo, ops.end(), to, [](Day day, const Operation& op) { return day < op.opDate; });
        view_ = std::span<const Operation>(lo, hi);
        return;
    }
    for (const Operation& op : ops) {
        if (op.opDate >= first && op.opDate <= to)
            copy_.push_back(op);
    }
    // Sort before taking the view, and leave copy_ alone afterwards, since view_ points into it.
    std::sort(copy_.begin(), copy_.end(), OpLess);
    view_ = copy_;
}

} // namespace detail

Money RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which the program never leaves: to nearest, ties to even.
    const double rounded = std::nearbyint(value);
    // -2^63 fits, 2^63 does not; NaN fails both comparisons.
    constexpr double limit = 9223372036854775808.0;
    if (!(rounded >= -limit && rounded < limit))
        throw MoneyOverflow();
    return static_cast<Money>(rounded);
}

Money AddMoney(Money a, Money b)
{
    Money sum;
    if (__builtin_add_overflow(a, b, &sum))
        throw MoneyOverflow();
    return sum;
}

Money SubMoney(Money a, Money b)
{
    Money difference;
    if (__builtin_sub_overflow(a, b, &difference))
        throw MoneyOverflow();
    return difference;
}

double ProductAsDouble(long long n, Money x)
{
    // Days times at most 2^63 hundredths stays far inside 128 bits.
    return static_cast<double>(static_cast<__int128>(n) * x);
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
        // A zero sum counts too, so a payment of interest alone moves the date; only an increase,
        // stored as a negative sum, is passed over.
        if (op.opSum >= 0 && (!found || op.opDate > last)) {
            last = op.opDate;
            found = true;
        }
    }
    return found ? last : terms.contractDate;
}

int DebtTime(Day lastPaymentDate, Day today)
{
    // A payment 40 days ago gives 10, one 12 days ago gives -18.
    return today - lastPaymentDate - 30;
}

Money SaleIncome(Money saleSum, const TwoSums& settlement)
{
    return SubMoney(saleSum, settlement.Base());
}

Money SaleProfit(Money saleSum, const TwoSums& settlement)
{
    return SubMoney(SubMoney(SubMoney(saleSum, settlement.Base()), settlement.Perc()), settlement.Penalty());
}

TwoSums Calculator::GetDebtByDays(const ContractTerms& terms, std::span<const Operation> ops, Day date,
                                  OpDebtMap* opDebts) const
{
    const OpItemMap rows = CalcOpItems(terms, ops, 0, date, false);
    if (opDebts) {
        opDebts->clear();
        // Day rows share the key -1 and overwrite one another in row order, so the last one
        // remains; operation rows are stored under their own numbers.
        for (const auto& [key, row] : rows)
            (*opDebts)[row.OpId()] = row.Sums();
    }
    return rows.rbegin()->second.Sums();
}

bool Calculator::IsDebtor(const ContractTerms& terms, std::span<const Operation> ops, Day today) const
{
    // The date test comes first because it spares the debt replay. With a cutoff of today - 31, a
    // last operation 31 days ago ends here and one 32 days ago goes on to the debt.
    if (LastOpDate(terms, ops) >= DebtorCutoff(today))
        return false;
    return OwesEnough(terms, GetDebt(terms, ops, today));
}

} // namespace zalogar::calc
