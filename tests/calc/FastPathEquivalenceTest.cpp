// The jumping GetDebt against the plain day-by-day replay, on random contracts.

#include "CalcTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace calctest;

namespace {

struct RandomContract
{
    ContractTerms terms;
    std::vector<Operation> ops;
    Day end;
};

class Generator
{
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    Money Sum(Money lo, Money hi) { return std::uniform_int_distribution<Money>(lo, hi)(rng_); }
    bool Chance(int percent) { return Int(1, 100) <= percent; }

    // Operations are made in time order so that a payment can clear exactly what is owed at its
    // moment, as the operation editor books it.
    RandomContract Make(const Calculator& calc)
    {
        static const int kRates[] = {0, 1, 211, 333, 500, 700, 750, 999, 1000, 1234, 1500, 3000};
        RandomContract c;
        c.terms.contractDate = D(2000, 1, 1) + Int(0, 3000);
        c.terms.depositSum = Chance(10) ? Sum(0, 1000) : Sum(1000, 50'000'000);
        c.terms.depositPerc = Chance(50) ? kRates[Int(0, std::size(kRates) - 1)] : Int(0, 2000);
        c.terms.penaltyPerc = Chance(10) ? 0 : Int(1, 200);
        const int span = Chance(30) ? Int(0, 3650) : Int(0, 400);
        c.end = c.terms.contractDate + span;

        const int count = Chance(10) ? 0 : Int(1, std::max(1, std::min(60, span / 10 + 3)));
        Day day = c.terms.contractDate - (Chance(15) ? Int(1, 60) : 0);
        int id = Int(1, 1000);
        for (int i = 0; i < count; ++i) {
            if (!Chance(25))   // a quarter of them fall on the day of the one before
                day += Int(0, std::max(1, 2 * span / std::max(count, 1)));
            id += Int(1, 5);
            c.ops.push_back(MakeOp(calc, c, id, day));
        }
        if (Chance(30))
            std::shuffle(c.ops.begin(), c.ops.end(), rng_);
        return c;
    }

private:
    Operation MakeOp(const Calculator& calc, const RandomContract& c, int id, Day day)
    {
        const TwoSums owed = calc.GetDebt(c.terms, c.ops, day);
        Operation op{id, day, 0, 0, 0};
        switch (Int(0, 5)) {
        case 0:   // interest only
            op.opPercSum = Chance(50) ? owed.Perc() : Sum(0, std::max<Money>(owed.Perc(), 1));
            break;
        case 1:   // penalty and interest cleared, and a part of the loan
            op.opPenaltySum = owed.Penalty();
            op.opPercSum = owed.Perc();
            op.opSum = Sum(0, std::max<Money>(owed.Base(), 1));
            break;
        case 2:   // an increase
            op.opSum = -Sum(1, 5'000'000);
            break;
        case 3:   // a repayment with some interest
            op.opSum = Sum(0, std::max<Money>(owed.Base() / 2, 1));
            op.opPercSum = Sum(0, std::max<Money>(owed.Perc(), 1));
            break;
        case 4:   // penalty only, cleared or not
            op.opPenaltySum = Chance(50) ? owed.Penalty() : Sum(0, std::max<Money>(owed.Penalty(), 1));
            break;
        default:   // everything settled
            op.opSum = owed.Base();
            op.opPercSum = owed.Perc();
            op.opPenaltySum = owed.Penalty();
            break;
        }
        if (Chance(3))
            op.opSum = -op.opSum;   // overpaid or odd bookings the replay must survive too
        return op;
    }

    std::mt19937_64 rng_;
};

void ExpectSameDebts(const Calculator& calc, const RandomContract& c, Day date, int index)
{
    OpDebtMap fast;
    OpDebtMap slow;
    const TwoSums fastDebt = calc.GetDebt(c.terms, c.ops, date, &fast);
    const TwoSums slowDebt = calc.GetDebtByDays(c.terms, c.ops, date, &slow);
    ASSERT_EQ(fastDebt, slowDebt) << "contract " << index << " date " << date;
    ASSERT_EQ(fast.size(), slow.size()) << "contract " << index << " date " << date;
    for (const auto& [opId, sums] : slow) {
        const auto it = fast.find(opId);
        ASSERT_NE(it, fast.end()) << "contract " << index << " op " << opId;
        ASSERT_EQ(it->second, sums) << "contract " << index << " op " << opId << " date " << date;
    }
    ASSERT_EQ(calc.GetDebt(c.terms, c.ops, date), fastDebt);
}

void RunEquivalence(const Calculator& calc, std::uint64_t seed, int contracts)
{
    Generator gen(seed);
    for (int i = 0; i < contracts; ++i) {
        const RandomContract c = gen.Make(calc);
        ExpectSameDebts(calc, c, c.end, i);
        ExpectSameDebts(calc, c, c.terms.contractDate + gen.Int(-40, c.end - c.terms.contractDate + 40), i);
        if (!c.ops.empty())
            ExpectSameDebts(calc, c, c.ops[gen.Int(0, static_cast<int>(c.ops.size()) - 1)].opDate, i);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace

TEST(FastPathEquivalence, FirstVariant)
{
    RunEquivalence(FirstVariantCalc(), 20030301, 3000);
}

TEST(FastPathEquivalence, PenaltyVariant)
{
    RunEquivalence(PenaltyVariantCalc(), 20030331, 3000);
}
