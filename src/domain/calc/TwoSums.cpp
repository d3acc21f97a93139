#include "domain/calc/TwoSums.h"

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
    return std::unique_ptr<TwoSumsImp>(new TwoSumsImp(*this));
}

void TwoSumsPenaltyImp::Assign(const TwoSumsImp& src)
{
    const auto* same = dynamic_cast<const TwoSumsPenaltyImp*>(&src);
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
    if (this == &other)
        return *this;
    if (!other.imp_)
        imp_.reset();
    else if (imp_)
        imp_->Assign(*other.imp_);
    else
        imp_ = other.imp_->Clone();
    return *this;
}

TwoSums& TwoSums::operator=(TwoSums&& other)
{
    if (this == &other)
        return *this;
    if (imp_ && other.imp_)
        imp_->Assign(*other.imp_);
    else
        imp_ = std::move(other.imp_);
    return *this;
}

} // namespace zalogar::calc
