#include "domain/calc/Calculator.h"
#include "domain/calc/ReplayOps.h"

#include <algorithm>
#include <cstdint>

namespace zalogar::calc {

namespace {

Money FitMoney(__int128 value)
{
    if (value > INT64_MAX || value < INT64_MIN)
        throw MoneyOverflow();
    return static_cast<Money>(value);
}

// The running state of the first variant's replay. Every day's accrued interest is a closed form of
// the run's counter (M + n*X*r*0.01/30), so days without a boundary or an operation can be skipped
// and the state after them computed directly, with the very same expression.
class Replay
{
public:
    using Row = OpItemImp;

    explicit Replay(const ContractTerms& terms)
        : B(terms.depositSum), X(terms.depositSum), N(terms.contractDate + 30), r_(terms.depositPerc / 100.0)
    {
    }

    // One day: boundary, accrual, the day row, the day's operations (advancing op), their rows.
    template <class Sink>
    void Step(Day d, const Operation*& op, const Operation* end, Sink& sink)
    {
        bool boundary = false;
        if (d == N) {
            // The unpaid interest joins the interest base and a new run starts.
            X = AddMoney(B, I);
            M = A;
            n = 1;
            N += 30;
            boundary = true;
        }
        Accrue();
        sink.DayRow(d, n, boundary, *this);
        for (; op != end && op->opDate <= d; ++op) {
            const Money L = op->opSum;
            const Money P = op->opPercSum;
            if (L < 0) {
                // The day of an increase bears interest on the new base: take the days before it at
                // the old base and this day at the new one.
                const Money before = X;
                X = SubMoney(X, L);
                M = M + ProductAsDouble(n - 1, before) * r_ * 0.01 / 30;
                n = 1;
                A = M + static_cast<double>(X) * r_ * 0.01 / 30;
                I = RoundHalfEven(A);
            } else if (X > B) {
                // The base holds interest compounded at a boundary: what stays owed of both.
                X = SubMoney(SubMoney(AddMoney(B, I), P), L);
            } else {
                X = SubMoney(X, L);
            }
            B = SubMoney(B, L);
            I = SubMoney(I, P);
            if (I < 1)
                N = d + 30; // all interest paid: the 30-day cycle restarts from this day
            A = A - P;
            M = A;
            n = 0;
            sink.OpRow(d, boundary, *op, *this);
        }
        ++n;
    }

    // Days first..last carry neither a boundary nor an operation: only the last one's accrual counts.
    void SkipPlainDays(Day first, Day last)
    {
        n += last - first;
        Accrue();
        ++n;
    }

    void FillRow(OpItemImp& row, const Operation*) const { row.InterestBase = X; }

    Money B;
    Money I = 0;
    Money X;
    double A = 0;
    double M = 0;
    long long n = 1;
    Day N;

private:
    void Accrue()
    {
        A = M + ProductAsDouble(n, X) * r_ * 0.01 / 30;
        I = RoundHalfEven(A);
    }

    double r_;
};

class DebtSink
{
public:
    DebtSink(OpDebtMap* opDebts, const Replay& start) : opDebts_(opDebts), lastBase_(start.B) {}

    void DayRow(Day, long long, bool, const Replay& s)
    {
        lastBase_ = s.B;
        lastPerc_ = s.I;
    }
    void OpRow(Day, bool, const Operation& op, const Replay& s)
    {
        if (opDebts_)
            (*opDebts_)[op.opId] = TwoSums(s.B, s.I);
    }
    void Finish()
    {
        if (opDebts_)
            (*opDebts_)[-1] = TwoSums(lastBase_, lastPerc_);
    }

private:
    OpDebtMap* opDebts_;
    Money lastBase_;
    Money lastPerc_ = 0;
};

} // namespace

OpItemMap FirstVariantCalc::CalcOpItems(const ContractTerms& terms, std::span<const Operation> ops, Day from, Day to,
                                        bool boundariesOnly) const
{
    return detail::ReplayRows<Replay>(terms, ops, from, to, boundariesOnly);
}

TwoSums FirstVariantCalc::GetDebt(const ContractTerms& terms, std::span<const Operation> ops, Day date,
                                  OpDebtMap* opDebts) const
{
    const detail::ReplayOps replayOps(terms, ops, date);
    if (opDebts)
        opDebts->clear();
    Replay state(terms);
    DebtSink sink(opDebts, state);
    const Operation* op = replayOps.begin();
    const Operation* end = replayOps.end();
    Day d = terms.contractDate;
    while (d <= date) {
        Day next = date;
        if (state.N >= d && state.N < next)
            next = state.N;
        if (op != end && op->opDate < next)
            next = op->opDate;
        if (next > d) {
            state.SkipPlainDays(d, next - 1);
            d = next;
        }
        state.Step(d, op, end, sink);
        ++d;
    }
    sink.Finish();
    return TwoSums(state.B, state.I);
}

TwoSums FirstVariantCalc::CalcSaleInterest(const ContractTerms& terms, std::span<const Operation> ops, Day date,
                                           int rate1, int rate2) const
{
    const Money base = GetDebt(terms, ops, LastOpDate(terms, ops)).Base();

    bool repaid = false;
    Day lastRepayment = terms.contractDate;
    for (const Operation& op : ops) {
        if (op.opSum > 0 && (!repaid || op.opDate > lastRepayment)) {
            lastRepayment = op.opDate;
            repaid = true;
        }
    }
    if (date < lastRepayment)
        return TwoSums(base, 0);

    // Counted in integers: rate1 for the first 30 days (the repayment day is the first), then rate2
    // on the base grown by those 30 days' interest. Summing c*q day by day in doubles falls short of
    // a whole month's interest.
    // In 128 bits, so that no product wraps; a result beyond Money is an overflow.
    const __int128 c = GetDebt(terms, ops, lastRepayment).Base();
    const long long days = static_cast<long long>(date) - lastRepayment + 1;
    const long long k1 = std::min<long long>(days, 30);
    const long long k2 = days - k1;
    const __int128 c2 = c * (100 + rate1) / 100;
    const __int128 interest = (c * rate1 * k1 + c2 * rate2 * k2) / 3000;
    return TwoSums(base, FitMoney(interest));
}

Day FirstVariantCalc::DebtorCutoff(Day today) const
{
    return today - 31;
}

bool FirstVariantCalc::OwesEnough(const ContractTerms& terms, const TwoSums& debt) const
{
    // The rate in whole percent, a half going to the even neighbour; then
    // Perc > 0.1 * Base * k / (100 + k), without the double that misses an exact threshold.
    const int perc = terms.depositPerc;
    int k = perc / 100;
    const int rest = perc % 100;
    if (rest > 50 || (rest == 50 && k % 2 != 0))
        ++k;
    else if (rest < -50 || (rest == -50 && k % 2 != 0))
        --k;
    return static_cast<__int128>(debt.Perc()) * 10 * (100 + k) > static_cast<__int128>(debt.Base()) * k;
}

} // namespace zalogar::calc
