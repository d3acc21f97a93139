#pragma once
// The result of a debt query. The sums live in a polymorphic object so that the
// second variant hands its penalty debt through the same interfaces.

#include "domain/calc/Types.h"

#include <memory>

namespace zalogar::calc {

class TwoSumsImp
{
public:
    TwoSumsImp() = default;
    TwoSumsImp(Money base, Money perc) : base_(base), perc_(perc) {}
    virtual ~TwoSumsImp() = default;

    // Copies the sums of src that this class holds.
    virtual void Assign(const TwoSumsImp& src);
    virtual std::unique_ptr<TwoSumsImp> Clone() const;
    virtual Money Penalty() const { return 0; }

    Money Base() const { return base_; }
    Money Perc() const { return perc_; }

protected:
    TwoSumsImp(const TwoSumsImp&) = default;
    TwoSumsImp& operator=(const TwoSumsImp&) = default;

private:
    Money base_ = 0;
    Money perc_ = 0;
};

class TwoSumsPenaltyImp : public TwoSumsImp
{
public:
    TwoSumsPenaltyImp() = default;
    TwoSumsPenaltyImp(Money base, Money perc, Money penalty) : TwoSumsImp(base, perc), penalty_(penalty) {}

    // Only a source of this class is accepted: anything else is a programming error
    // (std::logic_error).
    void Assign(const TwoSumsImp& src) override;
    std::unique_ptr<TwoSumsImp> Clone() const override;
    Money Penalty() const override { return penalty_; }

private:
    Money penalty_ = 0;
};

// A value: copying clones the sums object, assigning assigns it (cloning when the
// target holds none). A default-made TwoSums holds nothing and reads as zeros.
class TwoSums
{
public:
    TwoSums() = default;
    explicit TwoSums(std::unique_ptr<TwoSumsImp> imp) : imp_(std::move(imp)) {}
    TwoSums(Money base, Money perc) : imp_(std::make_unique<TwoSumsImp>(base, perc)) {}
    TwoSums(Money base, Money perc, Money penalty) : imp_(std::make_unique<TwoSumsPenaltyImp>(base, perc, penalty)) {}

    TwoSums(const TwoSums& other) : imp_(other.imp_ ? other.imp_->Clone() : nullptr) {}
    TwoSums(TwoSums&&) noexcept = default;
    TwoSums& operator=(const TwoSums& other);
    // A move assigns as a copy does, so the class rule holds either way; it only saves the clone.
    TwoSums& operator=(TwoSums&& other);
    ~TwoSums() = default;

    Money Base() const { return imp_ ? imp_->Base() : 0; }
    Money Perc() const { return imp_ ? imp_->Perc() : 0; }
    Money Penalty() const { return imp_ ? imp_->Penalty() : 0; }

    bool HasImp() const { return imp_ != nullptr; }
    const TwoSumsImp* Imp() const { return imp_.get(); }

    // Equal sums; the class of the sums object does not matter.
    friend bool operator==(const TwoSums& a, const TwoSums& b)
    {
        return a.Base() == b.Base() && a.Perc() == b.Perc() && a.Penalty() == b.Penalty();
    }

private:
    std::unique_ptr<TwoSumsImp> imp_;
};

} // namespace zalogar::calc
