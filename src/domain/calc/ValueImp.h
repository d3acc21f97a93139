#pragma once
// Internal to the calculation: the assignment rule of the value classes that own a polymorphic
// object (TwoSums, OpItem). The target keeps its own object and has it assign the source's, so
// its class is kept (or the mismatch reported by Assign); it clones only when it holds none.

#include <memory>
#include <utility>

namespace zalogar::calc::detail {

template <class Imp>
void CopyAssignImp(std::unique_ptr<Imp>& to, const std::unique_ptr<Imp>& from)
{
    if (&to == &from)
        return;
    if (!from)
        to.reset();
    else if (to)
        to->Assign(*from);
    else
        to = from->Clone();
}

// As the copy, but a target holding nothing takes over the source's object instead of a clone.
template <class Imp>
void MoveAssignImp(std::unique_ptr<Imp>& to, std::unique_ptr<Imp>& from)
{
    if (&to == &from)
        return;
    if (to && from)
        to->Assign(*from);
    else
        to = std::move(from);
}

} // namespace zalogar::calc::detail
