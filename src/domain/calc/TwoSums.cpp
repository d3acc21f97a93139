/*
 * Copying and assignment for the sums objects and for the TwoSums value that owns one. TwoSums
 * passes both assignments to the shared helpers, which call the virtual Assign or Clone.
 */
#include "domain/calc/TwoSums.h"
#include "domain/calc/ValueImp.h"

#include <stdexcept>
#include <typeinfo>

namespace zalogar::calc {

void TwoSumsImp::Assign(const TwoSumsImp& src)
{
    base_ = src.base_;
    perc_ = src.perc_;
}

std::unique_ptr<TwoSumsImp> TwoSumsImp::Clone() const
{
    // The copy constructor is protected, so make_unique could not reach it.
    return std::unique_ptr<TwoSumsImp>(new TwoSumsImp(*this));
}

void TwoSumsPenaltyImp::Assign(const TwoSumsImp& src)
{
    const auto* same = dynamic_cast<const TwoSumsPenaltyImp*>(&src);
    // Checked before anything is copied, so a refused source leaves the target unchanged.
    if (!same || typeid(src) != typeid(*this))
        throw std::logic_error("TwoSumsPenaltyImp::Assign: source of another class");
    TwoSumsImp::Assign(src);
    penalty_ = same->penalty_;
}

std::unique_ptr<TwoSumsImp> TwoSumsPenaltyImp::Clone() const
{
    return std::make_unique<TwoSumsPenaltyImp>(*this);
}

TwoSums& TwoSums::operator=(const TwoSums& other)
{
    detail::CopyAssignImp(imp_, other.imp_);
    return *this;
}

TwoSums& TwoSums::operator=(TwoSums&& other)
{
    detail::MoveAssignImp(imp_, other.imp_);
    return *this;
}

} // namespace zalogar::calc
