#pragma once
// One row of the day-by-day replay of a contract: a day row or an operation row.

#include "domain/calc/TwoSums.h"

#include <map>
#include <memory>

namespace zalogar::calc {

class OpItemImp
{
public:
    OpItemImp() = default;
    virtual ~OpItemImp() = default;

    virtual void Assign(const OpItemImp& src);
    virtual std::unique_ptr<OpItemImp> Clone() const;
    virtual Money PenaltyDebt() const { return 0; }
    virtual Money PenaltyPaid() const { return 0; }
    // The debts after the row, as a debt query answers them.
    virtual TwoSums Sums() const;

    int Days = 0; // days of interest counted in the current run; 0 in an operation row
    Day Date = 0;
    int OpId = -1;         // the operation of an operation row, else -1
    bool Boundary = false; // a 30-day boundary (or the first row; the penalty switch in the second variant)
    Money BaseDebt = 0;
    Money PercDebt = 0;
    Money Issued = 0;       // loan added by the operation
    Money BasePaid = 0;     // loan repaid by the operation
    Money PercPaid = 0;     // interest paid by the operation
    Money InterestBase = 0; // the amount interest accrues on after the row

protected:
    OpItemImp(const OpItemImp&) = default;
    OpItemImp& operator=(const OpItemImp&) = default;
};

class PenaltyOpItemImp : public OpItemImp
{
public:
    PenaltyOpItemImp() = default;

    // Only a source of this class is accepted (std::logic_error otherwise).
    void Assign(const OpItemImp& src) override;
    std::unique_ptr<OpItemImp> Clone() const override;
    Money PenaltyDebt() const override { return PenaltyDebtValue; }
    Money PenaltyPaid() const override { return PenaltyPaidValue; }
    TwoSums Sums() const override;

    Money PenaltyDebtValue = 0; // penalty owed after the row
    Money PenaltyPaidValue = 0; // OP_PENALTY_SUM of the row's operation
};

// A value owning its row object; copying clones it, assigning assigns it.
class OpItem
{
public:
    OpItem() = default;
    explicit OpItem(std::unique_ptr<OpItemImp> imp) : imp_(std::move(imp)) {}
    OpItem(const OpItem& other) : imp_(other.imp_ ? other.imp_->Clone() : nullptr) {}
    OpItem(OpItem&&) noexcept = default;
    OpItem& operator=(const OpItem& other);
    OpItem& operator=(OpItem&& other);
    ~OpItem() = default;

    bool HasImp() const { return imp_ != nullptr; }
    const OpItemImp& Imp() const;

    int Days() const { return Imp().Days; }
    Day Date() const { return Imp().Date; }
    int OpId() const { return Imp().OpId; }
    bool Boundary() const { return Imp().Boundary; }
    Money BaseDebt() const { return Imp().BaseDebt; }
    Money PercDebt() const { return Imp().PercDebt; }
    Money Issued() const { return Imp().Issued; }
    Money BasePaid() const { return Imp().BasePaid; }
    Money PercPaid() const { return Imp().PercPaid; }
    Money InterestBase() const { return Imp().InterestBase; }
    Money PenaltyDebt() const { return Imp().PenaltyDebt(); }
    Money PenaltyPaid() const { return Imp().PenaltyPaid(); }
    TwoSums Sums() const { return Imp().Sums(); }

private:
    std::unique_ptr<OpItemImp> imp_;
};

// Rows keyed 0, 1, 2, ... in the order they were made.
using OpItemMap = std::map<int, OpItem>;
// The debts right after each operation, keyed by OP_ID (-1: the last day row).
using OpDebtMap = std::map<int, TwoSums>;

} // namespace zalogar::calc
