#pragma once
// The debt and interest calculation of a pledge contract: no database, no Qt.
//
// How the domain layer uses it
// ----------------------------
// The contract lists load what the calculation needs and hand it over as plain values:
//   ContractTerms  - CONTRACT_DATE, DEPOSIT_SUM, DEPOSIT_PERC (and PENALTY_PERC in the second variant);
//   Operation      - every stored operation of the contract (OP_ID, OP_DATE, OP_SUM, OP_PERC_SUM,
//                    OP_PENALTY_SUM). Pass them all: operations dated before CONTRACT_DATE or after
//                    the end day are left out here, and an unsorted list is sorted by OP_DATE, OP_ID.
// Days are Day numbers (the whole part of a TDateTime, see Types.h), sums are Money (hundredths).
//
// One Calculator per program variant, chosen where the variant objects are made:
//   FirstVariantCalc   - monthly compounding (TContracts, TDebitors);
//   PenaltyVariantCalc - simple interest and the daily penalty (TPenaltyContracts, TPenaltyDebitors).
// Everything that differs between the variants is a virtual operation of Calculator; callers never
// ask which one they hold. The objects are stateless and const, so one may serve any number of
// contracts and threads.
//
//   CalcOpItems(terms, ops, from, to, boundariesOnly) -> OpItemMap
//       The day-by-day replay from CONTRACT_DATE through `to`: the first row, then the day rows from
//       `from` on (only boundary days when boundariesOnly) and the operation rows of those days.
//       The interest calculation reports list these rows.
//   GetDebt(terms, ops, date, &opDebts) -> TwoSums
//       The debts at the end of `date`, after that day's operations. With opDebts (may be null) the
//       map is rebuilt: OP_ID -> debts right after that operation (key -1: the last day row).
//       Jumps from one boundary or operation day to the next; agrees exactly with the replay.
//   GetDebtByDays(...)  - the same answer taken from the rows of CalcOpItems (the slow reference).
//   CalcSaleInterest(terms, ops, date, rate1, rate2) -> TwoSums
//       The settlement of a sale on `date` at the sale rates (whole percent a month). First variant:
//       the base debt after the last operation and the sale interest from the last repayment.
//       Second variant: the debts of the penalty replay on the day of the sale; the rates are not used.
//   GetSaleDebt(terms, ops, contractClose, salePerc1, salePerc2): the settlement of a sold contract.
//   SaleIncome(saleSum, settlement), SaleProfit(saleSum, settlement): TSales::GetIncome/GetProfit.
//   DebtorCutoff(today): the last operation day must lie before it for a contract to be a debtor.
//   OwesEnough(terms, debt): the debtor filter on the debt at the end of today.
//   IsDebtor(terms, ops, today): both together.
//   LastOpDate, LastPaymentDate, DebtTime: free functions below.
//
// Penalty() of a first-variant TwoSums and PenaltyDebt()/PenaltyPaid() of its rows read 0.

#include "domain/calc/OpItem.h"
#include "domain/calc/TwoSums.h"
#include "domain/calc/Types.h"

#include <span>
#include <stdexcept>

namespace zalogar::calc {

// A sum of the contract (a debt, its interest base or a product on the way) no longer fits
// Money. The calculation stops instead of wrapping round; callers name the contract.
class MoneyOverflow : public std::overflow_error
{
public:
    MoneyOverflow() : std::overflow_error("money overflow") {}
};

// Rounds to the nearest integer, a half to the even neighbour (the default rounding mode);
// MoneyOverflow when the result does not fit Money.
Money RoundHalfEven(double value);
// a + b and a - b, MoneyOverflow instead of wrapping.
Money AddMoney(Money a, Money b);
Money SubMoney(Money a, Money b);
// n * x formed exactly (in 128 bits), then taken as a double like the rest of the accrual.
double ProductAsDouble(long long n, Money x);

// The day of the last operation (any kind, any date), or CONTRACT_DATE when there is none.
Day LastOpDate(const ContractTerms& terms, std::span<const Operation> ops);
// The day of the last operation with OP_SUM >= 0 (anything but an increase), or CONTRACT_DATE.
Day LastPaymentDate(const ContractTerms& terms, std::span<const Operation> ops);
// "Просрочка": whole days from the last payment to today, minus 30 (negative shown as it is).
int DebtTime(Day lastPaymentDate, Day today);

// The price received minus the base debt of the settlement.
Money SaleIncome(Money saleSum, const TwoSums& settlement);
// The price minus every debt of the settlement (base, interest and, in the second variant, penalty).
Money SaleProfit(Money saleSum, const TwoSums& settlement);

class Calculator
{
public:
    virtual ~Calculator() = default;

    virtual OpItemMap CalcOpItems(const ContractTerms& terms, std::span<const Operation> ops, Day from, Day to,
                                  bool boundariesOnly) const = 0;
    virtual TwoSums GetDebt(const ContractTerms& terms, std::span<const Operation> ops, Day date,
                            OpDebtMap* opDebts = nullptr) const = 0;
    virtual TwoSums CalcSaleInterest(const ContractTerms& terms, std::span<const Operation> ops, Day date, int rate1,
                                     int rate2) const = 0;
    virtual Day DebtorCutoff(Day today) const = 0;
    virtual bool OwesEnough(const ContractTerms& terms, const TwoSums& debt) const = 0;

    TwoSums GetDebtByDays(const ContractTerms& terms, std::span<const Operation> ops, Day date,
                          OpDebtMap* opDebts = nullptr) const;
    TwoSums GetSaleDebt(const ContractTerms& terms, std::span<const Operation> ops, Day contractClose, int salePerc1,
                        int salePerc2) const
    {
        return CalcSaleInterest(terms, ops, contractClose, salePerc1, salePerc2);
    }
    bool IsDebtor(const ContractTerms& terms, std::span<const Operation> ops, Day today) const;
};

class FirstVariantCalc : public Calculator
{
public:
    OpItemMap CalcOpItems(const ContractTerms& terms, std::span<const Operation> ops, Day from, Day to,
                          bool boundariesOnly) const override;
    TwoSums GetDebt(const ContractTerms& terms, std::span<const Operation> ops, Day date,
                    OpDebtMap* opDebts = nullptr) const override;
    // Exact in integers: rate1 for the first 30 days from the last repayment (that day counted),
    // then rate2 on the base grown by those 30 days' interest; truncated toward zero.
    TwoSums CalcSaleInterest(const ContractTerms& terms, std::span<const Operation> ops, Day date, int rate1,
                             int rate2) const override;
    // today - 31 days.
    Day DebtorCutoff(Day today) const override;
    // Interest debt strictly above a tenth of a month's interest on the base grown by it, at the
    // rate rounded to whole percent (half to even); compared in integers.
    bool OwesEnough(const ContractTerms& terms, const TwoSums& debt) const override;
};

class PenaltyVariantCalc : public Calculator
{
public:
    OpItemMap CalcOpItems(const ContractTerms& terms, std::span<const Operation> ops, Day from, Day to,
                          bool boundariesOnly) const override;
    TwoSums GetDebt(const ContractTerms& terms, std::span<const Operation> ops, Day date,
                    OpDebtMap* opDebts = nullptr) const override;
    // The three debts at the end of the day of the sale; rate1 and rate2 are not used.
    TwoSums CalcSaleInterest(const ContractTerms& terms, std::span<const Operation> ops, Day date, int rate1,
                             int rate2) const override;
    // today - 30 days.
    Day DebtorCutoff(Day today) const override;
    // A penalty of at least one hundredth.
    bool OwesEnough(const ContractTerms& terms, const TwoSums& debt) const override;
};

} // namespace zalogar::calc
