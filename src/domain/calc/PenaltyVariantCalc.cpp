#include "domain/calc/Calculator.h"
#include "domain/calc/ReplayOps.h"

namespace zalogar::calc {

namespace {

// A month's interest counts as reached within a millionth of a hundredth: at some rates the
// interest of 30 days lands a hair below the month's interest in doubles.
constexpr double kMonthTolerance = 0.000001;

// The running state of the second variant's replay. Interest and penalty are closed forms of the
// day counter (M + n*B*r*0.01/30 and H + n*B*p*30*0.01/30), so plain days can be skipped.
class Replay
{
public:
    using Row = PenaltyOpItemImp;

    explicit Replay(const ContractTerms& terms)
        : B(terms.depositSum), r_(terms.depositPerc * 0.01), p_(terms.penaltyPerc * 0.01)
    {
    }

    template <class Sink>
    void Step(Day d, const Operation*& op, const Operation* end, Sink& sink)
    {
        bool boundary = false;
        if (!penalty && MonthReached(A)) {
            // A month's interest is overdue: interest stops, the daily penalty runs.
            penalty = true;
            n = 1;
            boundary = true;
        }
        Accrue();
        sink.DayRow(d, n, boundary, *this);
        for (; op != end && op->opDate <= d; ++op) {
            const Money L = op->opSum;
            const Money P = op->opPercSum;
            const Money Q = op->opPenaltySum;
            B = SubMoney(B, L);
            I = SubMoney(I, P);
            F = SubMoney(F, Q);
            if (F < 1)
                penalty = false;
            M = A - P;
            A = M;
            H = G - Q;
            G = H;
            n = 0;
            sink.OpRow(d, boundary, *op, *this);
        }
        ++n;
    }

    void SkipPlainDays(Day first, Day last)
    {
        n += last - first;
        Accrue();
        ++n;
    }

    void FillRow(PenaltyOpItemImp& row, const Operation* op) const
    {
        row.InterestBase = B;
        row.PenaltyDebtValue = F;
        row.PenaltyPaidValue = op ? op->opPenaltySum : 0;
    }

    bool MonthReached(double accrued) const { return static_cast<double>(B) * r_ / 100 - accrued <= kMonthTolerance; }
    double InterestAt(long long days) const { return M + ProductAsDouble(days, B) * r_ * 0.01 / 30; }
    double PenaltyAt(long long days) const { return H + ProductAsDouble(days, B) * p_ * 30 * 0.01 / 30; }
    // Whether the accrued interest grows with the day counter (else it stays or falls).
    bool InterestGrows() const { return (B > 0 && r_ > 0) || (B < 0 && r_ < 0); }

    Money B;
    Money I = 0;
    Money F = 0;
    double A = 0;
    double M = 0;
    double G = 0;
    double H = 0;
    long long n = 1;
    bool penalty = false;

private:
    void Accrue()
    {
        if (!penalty) {
            A = InterestAt(n);
            I = RoundHalfEven(A);
        } else {
            G = PenaltyAt(n);
            F = RoundHalfEven(G);
        }
    }

    double r_;
    double p_;
};

class DebtSink
{
public:
    DebtSink(OpDebtMap* opDebts, const Replay& start) : opDebts_(opDebts), lastBase_(start.B) {}

    void DayRow(Day, long long, bool, const Replay& s)
    {
        lastBase_ = s.B;
        lastPerc_ = s.I;
        lastPenalty_ = s.F;
    }
    void OpRow(Day, bool, const Operation& op, const Replay& s)
    {
        if (opDebts_)
            (*opDebts_)[op.opId] = TwoSums(s.B, s.I, s.F);
    }
    void Finish()
    {
        if (opDebts_)
            (*opDebts_)[-1] = TwoSums(lastBase_, lastPerc_, lastPenalty_);
    }

private:
    OpDebtMap* opDebts_;
    Money lastBase_;
    Money lastPerc_ = 0;
    Money lastPenalty_ = 0;
};

// The first day counter in [lo, hi] whose accrued interest reaches the month, or hi + 1.
long long FirstCounterReachingMonth(const Replay& s, long long lo, long long hi)
{
    if (!s.InterestGrows())
        return s.MonthReached(s.InterestAt(lo)) ? lo : hi + 1;
    long long first = hi + 1;
    while (lo <= hi) {
        const long long mid = lo + (hi - lo) / 2;
        if (s.MonthReached(s.InterestAt(mid))) {
            first = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return first;
}

} // namespace

OpItemMap PenaltyVariantCalc::CalcOpItems(const ContractTerms& terms, std::span<const Operation> ops, Day from, Day to,
                                          bool boundariesOnly) const
{
    return detail::ReplayRows<Replay>(terms, ops, from, to, boundariesOnly);
}

TwoSums PenaltyVariantCalc::GetDebt(const ContractTerms& terms, std::span<const Operation> ops, Day date,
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
        if (op != end && op->opDate < next)
            next = op->opDate;
        if (!state.penalty) {
            if (state.MonthReached(state.A)) {
                next = d;
            } else if (next > d) {
                // Day t switches when the interest of day t-1 reaches the month; days d..next-1 run
                // with the counters n..n+(next-1-d).
                const long long lo = state.n;
                const long long hi = lo + (next - 1 - d);
                const long long k = FirstCounterReachingMonth(state, lo, hi);
                if (k <= hi)
                    next = d + static_cast<Day>(k - lo) + 1;
            }
        }
        if (next > d) {
            state.SkipPlainDays(d, next - 1);
            d = next;
        }
        state.Step(d, op, end, sink);
        ++d;
    }
    sink.Finish();
    return TwoSums(state.B, state.I, state.F);
}

TwoSums PenaltyVariantCalc::CalcSaleInterest(const ContractTerms& terms, std::span<const Operation> ops, Day date, int,
                                             int) const
{
    // A sale settles what the contract owes on its day: the loan, the interest and the penalty.
    return GetDebt(terms, ops, date);
}

Day PenaltyVariantCalc::DebtorCutoff(Day today) const
{
    return today - 30;
}

bool PenaltyVariantCalc::OwesEnough(const ContractTerms&, const TwoSums& debt) const
{
    return debt.Penalty() >= 1;
}

} // namespace zalogar::calc
