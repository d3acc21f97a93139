/*
 * Copies rows through virtual Assign and Clone, so a penalty row held by its base type keeps its
 * class and its penalty fields.
 */
#include "domain/calc/OpItem.h"
#include "domain/calc/ValueImp.h"

#include <stdexcept>
#include <typeinfo>

namespace zalogar::calc {

void OpItemImp::Assign(const OpItemImp& src)
{
    OpItemImp::operator=(src);
}

// The copy constructor is protected, so make_unique could not call it; a member can.
std::unique_ptr<OpItemImp> OpItemImp::Clone() const
{
    return std::unique_ptr<OpItemImp>(new OpItemImp(*this));
}

TwoSums OpItemImp::Sums() const
{
    return TwoSums(BaseDebt, PercDebt);
}

void PenaltyOpItemImp::Assign(const OpItemImp& src)
{
    const auto* same = dynamic_cast<const PenaltyOpItemImp*>(&src);
    // The cast alone would accept a class derived from this one; the typeid test demands the same
    // class on both sides.
    if (!same || typeid(src) != typeid(*this))
        throw std::logic_error("PenaltyOpItemImp::Assign: source of another class");
    *this = *same;
}

std::unique_ptr<OpItemImp> PenaltyOpItemImp::Clone() const
{
    return std::make_unique<PenaltyOpItemImp>(*this);
}

TwoSums PenaltyOpItemImp::Sums() const
{
    return TwoSums(BaseDebt, PercDebt, PenaltyDebtValue);
}

OpItem& OpItem::operator=(const OpItem& other)
{
    detail::CopyAssignImp(imp_, other.imp_);
    return *this;
}

OpItem& OpItem::operator=(OpItem&& other)
{
    detail::MoveAssignImp(imp_, other.imp_);
    return *this;
}

const OpItemImp& OpItem::Imp() const
{
    // A default-constructed or moved-from OpItem holds no row, and every field accessor comes
    // through here.
    if (!imp_)
        throw std::logic_error("OpItem: row without data");
    return *imp_;
}

} // namespace zalogar::calc
