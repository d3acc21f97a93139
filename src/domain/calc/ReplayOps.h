#pragma once
// Internal to the calculation: the operations that take part in a replay, and the row listing
// both variants' replays feed.

#include "domain/calc/OpItem.h"
#include "domain/calc/Types.h"

#include <memory>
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

// Collects a replay's rows dated from `from` on (only the boundary rows when asked), keyed in the
// order they are made. A row's class is Replay::Row; the replay state fills in what that class
// carries beyond the common fields, s.FillRow(row, op), op being null for a day row.
template <class Replay>
class RowSink
{
public:
    RowSink(OpItemMap& rows, Day from, bool boundariesOnly) : rows_(rows), from_(from), boundariesOnly_(boundariesOnly)
    {
    }

    void First(Day d, const Replay& s) { Add(d, 1, true, nullptr, s); }
    void DayRow(Day d, long long n, bool boundary, const Replay& s)
    {
        if (d >= from_ && (!boundariesOnly_ || boundary))
            Add(d, static_cast<int>(n), boundary, nullptr, s);
    }
    void OpRow(Day d, bool boundary, const Operation& op, const Replay& s)
    {
        if (d >= from_)
            Add(d, 0, boundary, &op, s);
    }

private:
    void Add(Day d, int days, bool boundary, const Operation* op, const Replay& s)
    {
        auto imp = std::make_unique<typename Replay::Row>();
        imp->Days = days;
        imp->Date = d;
        imp->OpId = op ? op->opId : -1;
        imp->Boundary = boundary;
        imp->BaseDebt = s.B;
        imp->PercDebt = s.I;
        if (op) {
            imp->Issued = op->opSum < 0 ? -op->opSum : 0;
            imp->BasePaid = op->opSum >= 0 ? op->opSum : 0;
            imp->PercPaid = op->opPercSum;
        }
        s.FillRow(*imp, op);
        const int key = static_cast<int>(rows_.size());
        rows_.emplace_hint(rows_.end(), key, OpItem(std::move(imp)));
    }

    OpItemMap& rows_;
    Day from_;
    bool boundariesOnly_;
};

// Every row from CONTRACT_DATE through `to`, day by day, the first row included.
template <class Replay>
OpItemMap ReplayRows(const ContractTerms& terms, std::span<const Operation> ops, Day from, Day to, bool boundariesOnly)
{
    const ReplayOps replayOps(terms, ops, to);
    OpItemMap rows;
    RowSink<Replay> sink(rows, from, boundariesOnly);
    Replay state(terms);
    sink.First(terms.contractDate, state);
    const Operation* op = replayOps.begin();
    for (Day d = terms.contractDate; d <= to; ++d)
        state.Step(d, op, replayOps.end(), sink);
    return rows;
}

} // namespace zalogar::calc::detail
