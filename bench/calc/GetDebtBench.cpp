// GetDebt on a ten-year contract with 120 operations: the day-by-day replay against the jumping path.

#include "domain/calc/Calculator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace zalogar::calc;

struct TenYears
{
    ContractTerms terms;
    std::vector<Operation> ops;
    Day end;
};

// One operation a month: mostly interest payments, a repayment every quarter, an increase twice a
// year, a penalty payment now and then.
TenYears MakeContract()
{
    TenYears c;
    c.terms = ContractTerms{DayFromYmd(2003, 3, 1), 1'000'000, 750, 50};
    c.end = c.terms.contractDate + 3650;
    for (int i = 0; i < 120; ++i) {
        Operation op;
        op.opId = i + 1;
        op.opDate = c.terms.contractDate + 10 + i * 30 + (i % 7);
        op.opPercSum = 50'000 + (i % 5) * 5'000;
        if (i % 3 == 2)
            op.opSum = 20'000;
        if (i % 6 == 5) {
            op.opSum = -100'000;
            op.opPercSum = 0;
        }
        if (i % 4 == 1)
            op.opPenaltySum = 2'000;
        c.ops.push_back(op);
    }
    return c;
}

template <class Calc>
void DayByDay(benchmark::State& state)
{
    const TenYears c = MakeContract();
    const Calc calc;
    for (auto _ : state)
        benchmark::DoNotOptimize(calc.GetDebtByDays(c.terms, c.ops, c.end));
}

template <class Calc>
void FastPath(benchmark::State& state)
{
    const TenYears c = MakeContract();
    const Calc calc;
    for (auto _ : state)
        benchmark::DoNotOptimize(calc.GetDebt(c.terms, c.ops, c.end));
}

template <class Calc>
void FastPathWithOpDebts(benchmark::State& state)
{
    const TenYears c = MakeContract();
    const Calc calc;
    OpDebtMap debts;
    for (auto _ : state)
        benchmark::DoNotOptimize(calc.GetDebt(c.terms, c.ops, c.end, &debts));
}

} // namespace

BENCHMARK(DayByDay<FirstVariantCalc>);
BENCHMARK(FastPath<FirstVariantCalc>);
BENCHMARK(FastPathWithOpDebts<FirstVariantCalc>);
BENCHMARK(DayByDay<PenaltyVariantCalc>);
BENCHMARK(FastPath<PenaltyVariantCalc>);
BENCHMARK(FastPathWithOpDebts<PenaltyVariantCalc>);
