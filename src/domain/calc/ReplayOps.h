#pragma once
// Internal to the calculation: the operations that take part in a replay.

#include "domain/calc/Types.h"

#include <span>
#include <vector>

namespace zalogar::calc::detail {

// The operations dated from CONTRACT_DATE through `to`, in OP_DATE, OP_ID order. A sorted input is
// used in place; anything else is copied and sorted.
class ReplayOps
{
public:
    ReplayOps(const ContractTerms& terms, std::span<const Operation> ops, Day to);
    const Operation* begin() const { return view_.data(); }
    const Operation* end() const { return view_.data() + view_.size(); }

private:
    std::vector<Operation> copy_;
    std::span<const Operation> view_;
};

} // namespace zalogar::calc::detail
