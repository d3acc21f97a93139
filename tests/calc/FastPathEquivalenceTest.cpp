// The jumping GetDebt against the plain day-by-day replay, on random contracts.

#include "CalcTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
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
        const int span = Chance(10) ? Int(3300, 3650) : Chance(25) ? Int(0, 3650) : Int(0, 400);
        c.end = c.terms.contractDate + span;

        const int count = Chance(10) ? 0 : Int(1, std::max(1, std::min(60, span / 10 + 3)));
        Day day = c.terms.contractDate - (Chance(15) ? Int(1, 60) : 0);
        int id = Int(1, 1000);
        for (int i = 0; i < count; ++i) {
            if (!Chance(25)) // a quarter of them fall on the day of the one before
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
        // A contract left to compound for years at a high rate may pass the money type: its
        // later operations are then made as if nothing were owed.
        std::optional<TwoSums> debt;
        try {
            debt = calc.GetDebt(c.terms, c.ops, day);
        } catch (const MoneyOverflow&) {
        }
        const TwoSums owed = debt ? *debt : TwoSums(0, 0, 0);
        Operation op{id, day, 0, 0, 0};
        switch (Int(0, 5)) {
        case 0: // interest only
            op.opPercSum = Chance(50) ? owed.Perc() : Sum(0, std::max<Money>(owed.Perc(), 1));
            break;
        case 1: // penalty and interest cleared, and a part of the loan
            op.opPenaltySum = owed.Penalty();
            op.opPercSum = owed.Perc();
            op.opSum = Sum(0, std::max<Money>(owed.Base(), 1));
            break;
        case 2: // an increase
            op.opSum = -Sum(1, 5'000'000);
            break;
        case 3: // a repayment with some interest
            op.opSum = Sum(0, std::max<Money>(owed.Base() / 2, 1));
            op.opPercSum = Sum(0, std::max<Money>(owed.Perc(), 1));
            break;
        case 4: // penalty only, cleared or not
            op.opPenaltySum = Chance(50) ? owed.Penalty() : Sum(0, std::max<Money>(owed.Penalty(), 1));
            break;
        default: // everything settled
            op.opSum = owed.Base();
            op.opPercSum = owed.Perc();
            op.opPenaltySum = owed.Penalty();
            break;
        }
        if (Chance(3))
            op.opSum = -op.opSum; // overpaid or odd bookings the replay must survive too
        return op;
    }

    std::mt19937_64 rng_;
};

// How often the random contracts reach the paths that matter, so that a change of the generator
// cannot quietly stop covering them.
struct Reach
{
    int interestCleared = 0; // an operation leaves no interest owed (the 30-day cycle restarts)
    int penaltyRunning = 0;  // an operation finds a penalty owed
    int penaltyCleared = 0;  // ... and clears it
    int sameDay = 0;         // an operation on the day of the one before
    int beforeContract = 0;  // an operation dated before the contract
    int shuffled = 0;        // operations handed over out of order
    int longRuns = 0;        // runs of more than nine years
    int overflows = 0;       // debts past the money type, raised by both paths alike
};

void ExpectSameDebts(const Calculator& calc, const RandomContract& c, Day date, int index, Reach& reach,
                     OpDebtMap* slowOut = nullptr)
{
    OpDebtMap fast;
    OpDebtMap slow;
    std::optional<TwoSums> fastResult;
    std::optional<TwoSums> slowResult;
    try {
        fastResult = calc.GetDebt(c.terms, c.ops, date, &fast);
    } catch (const MoneyOverflow&) {
    }
    try {
        slowResult = calc.GetDebtByDays(c.terms, c.ops, date, &slow);
    } catch (const MoneyOverflow&) {
    }
    ASSERT_EQ(fastResult.has_value(), slowResult.has_value()) << "contract " << index << " date " << date;
    if (!slowResult) {
        ++reach.overflows;
        return;
    }
    const TwoSums& fastDebt = *fastResult;
    const TwoSums& slowDebt = *slowResult;
    ASSERT_EQ(fastDebt, slowDebt) << "contract " << index << " date " << date;
    ASSERT_EQ(fast.size(), slow.size()) << "contract " << index << " date " << date;
    for (const auto& [opId, sums] : slow) {
        const auto it = fast.find(opId);
        ASSERT_NE(it, fast.end()) << "contract " << index << " op " << opId;
        ASSERT_EQ(it->second, sums) << "contract " << index << " op " << opId << " date " << date;
    }
    ASSERT_EQ(calc.GetDebt(c.terms, c.ops, date), fastDebt);
    if (slowOut)
        *slowOut = std::move(slow);
}

void Count(const RandomContract& c, const OpDebtMap& debts, Reach& reach)
{
    std::vector<Operation> ops = c.ops;
    std::sort(ops.begin(), ops.end(), [](const Operation& a, const Operation& b) {
        return a.opDate != b.opDate ? a.opDate < b.opDate : a.opId < b.opId;
    });
    if (ops != c.ops)
        ++reach.shuffled;
    if (c.end - c.terms.contractDate > 9 * 365)
        ++reach.longRuns;
    Money penaltyBefore = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].opDate < c.terms.contractDate)
            ++reach.beforeContract;
        if (i > 0 && ops[i].opDate == ops[i - 1].opDate)
            ++reach.sameDay;
        const auto it = debts.find(ops[i].opId);
        if (it == debts.end())
            continue;
        if (it->second.Perc() < 1)
            ++reach.interestCleared;
        if (penaltyBefore + ops[i].opPenaltySum >= 1) {
            ++reach.penaltyRunning;
            if (it->second.Penalty() < 1)
                ++reach.penaltyCleared;
        }
        penaltyBefore = it->second.Penalty();
    }
}

Reach RunEquivalence(const Calculator& calc, std::uint64_t seed, int contracts)
{
    Generator gen(seed);
    Reach reach;
    for (int i = 0; i < contracts; ++i) {
        const RandomContract c = gen.Make(calc);
        OpDebtMap debts;
        ExpectSameDebts(calc, c, c.end, i, reach, &debts);
        ExpectSameDebts(calc, c, c.terms.contractDate + gen.Int(-40, c.end - c.terms.contractDate + 40), i, reach);
        if (!c.ops.empty())
            ExpectSameDebts(calc, c, c.ops[gen.Int(0, static_cast<int>(c.ops.size()) - 1)].opDate, i, reach);
        if (::testing::Test::HasFatalFailure())
            break;
        Count(c, debts, reach);
    }
    return reach;
}

void ExpectReachedEverywhere(const Reach& reach, bool penalty)
{
    std::cout << "reached: interest cleared " << reach.interestCleared << ", same day " << reach.sameDay
              << ", before contract " << reach.beforeContract << ", shuffled " << reach.shuffled << ", long runs "
              << reach.longRuns << ", penalty running " << reach.penaltyRunning << ", cleared " << reach.penaltyCleared
              << ", overflows " << reach.overflows << "\n";
    EXPECT_GT(reach.interestCleared, 100);
    EXPECT_GT(reach.sameDay, 100);
    EXPECT_GT(reach.beforeContract, 100);
    EXPECT_GT(reach.shuffled, 100);
    EXPECT_GT(reach.longRuns, 100);
    if (penalty) {
        EXPECT_GT(reach.penaltyRunning, 100);
        EXPECT_GT(reach.penaltyCleared, 100);
    }
}

} // namespace

TEST(FastPathEquivalence, FirstVariant)
{
    ExpectReachedEverywhere(RunEquivalence(FirstVariantCalc(), 20030301, 3000), false);
}

TEST(FastPathEquivalence, PenaltyVariant)
{
    ExpectReachedEverywhere(RunEquivalence(PenaltyVariantCalc(), 20030331, 3000), true);
}
