// Matches and their split, the match collector, copying a scheduler's
// record for a saved state, and the tuple variables of a scheduled rule.
#include "sarvik/driver/scheduler.h"

#include <algorithm>
#include <cstdint>

#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

// Carries the tuples a rule's query finds to a scheduler and divides them by its choice.
// MatchCollector appends tuples end to end to a shared MatchBuffer, and Matches wraps such values
// so a scheduler can read and choose tuples by index. Sorting is put off: `unsorted` holds the
// tuple index where each run still to be sorted starts, and sort_tuples settles one run when a
// tuple is first read or a choice is split off. SchedulerRecord::copy_for relies on
// MatchCollector::clone having given the copied database buffers of its own. scheduled_tuple_vars
// decides which variables form a tuple.
void sort_tuples(std::vector<Value>& values, std::size_t len, std::size_t from, std::size_t to) {
  // `from` and `to` count tuples, not values. Leaving here also keeps `to - from` below from
  // wrapping around.
  if (to <= from + 1) return;
  // The first two columns order as one 64-bit key; the rest are read on
  // ties only.
  struct Keyed {
    std::uint64_t head;
    // Offset of the tuple's first value in `values`, not its tuple index.
    std::size_t at;
  };
  std::vector<Keyed> order(to - from);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t at = (from + i) * len;
    const std::uint64_t second = len > 1 ? values[at + 1].raw() : 0;
    // The first column outranks the second: (1, 9) gives 4294967305, which sorts before (2, 0) at
    // 8589934592.
    order[i] = Keyed{(std::uint64_t{values[at].raw()} << 32) | second, at};
  }
  auto less = [&](const Keyed& a, const Keyed& b) {
    if (a.head != b.head) return a.head < b.head;
    // With at most two columns, equal heads mean equal tuples, and for one column the tail range
    // below would start past its end.
    if (len <= 2) return false;
    const auto tail = [&](std::size_t at) { return values.begin() + static_cast<std::ptrdiff_t>(at); };
    return std::lexicographical_compare(tail(a.at + 2), tail(a.at + len), tail(b.at + 2), tail(b.at + len));
  };
  if (std::is_sorted(order.begin(), order.end(), less)) return;
  std::sort(order.begin(), order.end(), less);
  // Gathered apart because `order` points at the old places; writing in place would overwrite
  // tuples not yet read.
  std::vector<Value> sorted;
  sorted.reserve((to - from) * len);
  for (const Keyed& t : order) {
    const auto begin = values.begin() + static_cast<std::ptrdiff_t>(t.at);
    sorted.insert(sorted.end(), begin, begin + static_cast<std::ptrdiff_t>(len));
  }
  std::copy(sorted.begin(), sorted.end(), values.begin() + static_cast<std::ptrdiff_t>(from * len));
}

Matches::Matches(std::vector<Value> matches, std::vector<ResolvedVar> vars, std::vector<std::size_t> unsorted)
    : matches_(std::move(matches)), vars_(std::move(vars)), unsorted_(std::move(unsorted)) {
  // Checked first, since the size test below divides by the number of columns.
  if (vars_.empty()) throw corvane::InternalError("scheduled matches need at least one tuple column");
  if (matches_.size() % vars_.size() != 0) {
    throw corvane::InternalError("scheduled matches hold " + std::to_string(matches_.size()) +
                                 " values, not whole tuples of " + std::to_string(vars_.size()));
  }
  for (std::size_t i = 0; i < unsorted_.size(); ++i) {
    // A start equal to the tuple count is allowed and means an empty run. With 5 tuples, {2, 5}
    // passes while {4, 2} and {6} throw.
    if (unsorted_[i] > match_size() || (i > 0 && unsorted_[i] < unsorted_[i - 1])) {
      throw corvane::InternalError("the unsorted runs of scheduled matches are out of order or out of range");
    }
  }
}

void Matches::put_in_order() const {
  const std::size_t count = match_size();
  for (std::size_t i = 0; i < unsorted_.size(); ++i) {
    // Each run ends where the next starts, and runs are not merged. With 6 tuples and starts {2,
    // 4}, tuples 2-3 and 4-5 are sorted separately and 0-1 keep their places.
    const std::size_t to = i + 1 < unsorted_.size() ? unsorted_[i + 1] : count;
    sort_tuples(matches_, tuple_len(), unsorted_[i], to);
  }
  unsorted_.clear();
}

std::span<const Value> Matches::tuple(std::size_t index) const {
  if (index >= match_size()) {
    throw corvane::InternalError("match index " + std::to_string(index) + " out of range for " +
                                 std::to_string(match_size()) + " matches");
  }
  // Ordering comes before the first span is handed out, so an index keeps naming the same tuple on
  // later reads.
  if (!unsorted_.empty()) put_in_order();
  return std::span<const Value>(matches_).subspan(index * tuple_len(), tuple_len());
}

void Matches::choose(std::size_t index) {
  if (index >= match_size()) {
    throw corvane::InternalError("chose match " + std::to_string(index) + " of only " +
                                 std::to_string(match_size()) + " matches");
  }
  // Only the index is kept, and it refers to the sorted order even if no tuple has been read yet.
  // Repeated indexes are kept too.
  chosen_.push_back(index);
}

Matches::Split Matches::split() && {
  Split out;
  // Nothing chosen: the tuples stay as they are, their order still owed.
  if (!all_chosen_ && chosen_.empty()) {
    out.remaining = std::move(matches_);
    out.unsorted = std::move(unsorted_);
    return out;
  }
  // A scheduler may choose by index without reading a tuple, so the order its indexes refer to
  // must be settled here.
  put_in_order();
  if (all_chosen_) {
    out.chosen = std::move(matches_);
    return out;
  }
  const std::size_t len = tuple_len();
  out.chosen.reserve(chosen_.size() * len);
  // Copies follow the order of choosing, and an index chosen twice yields its tuple twice.
  for (std::size_t index : chosen_) {
    auto t = tuple(index);
    out.chosen.insert(out.chosen.end(), t.begin(), t.end());
  }
  // Sorted and without duplicates, so each chosen tuple is removed once.
  std::vector<std::size_t> gone = chosen_;
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  // Each hole is filled with the last tuple, from the highest index down, so the last tuple is
  // never one still to be removed. Choosing 1 and 3 of A B C D E gives A B C E, then A E C. The
  // rest is therefore not in sorted order, and no run is recorded to sort it again.
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    const std::size_t last = matches_.size() - len;
    std::copy_n(matches_.begin() + static_cast<std::ptrdiff_t>(last), len,
                matches_.begin() + static_cast<std::ptrdiff_t>(*it * len));
    matches_.resize(last);
  }
  out.remaining = std::move(matches_);
  return out;
}

// The clone gets its own buffer holding the tuples gathered so far, so later matches on either
// side stay apart. Only the source needs locking, as nothing else can reach the new buffer yet.
std::unique_ptr<ExternalFunction> MatchCollector::clone() const {
  auto copy = std::make_shared<MatchBuffer>();
  {
    std::lock_guard lock(buffer_->mutex);
    copy->values = buffer_->values;
    copy->unsorted = buffer_->unsorted;
  }
  return std::make_unique<MatchCollector>(std::move(copy));
}

std::optional<Value> MatchCollector::invoke(ExecutionState&, std::span<const Value> args) {
  std::lock_guard lock(buffer_->mutex);
  std::vector<Value>& values = buffer_->values;
  // A tuple is a few values and a query hands over tens of thousands: the
  // generic range insert cost more than the copy, so room is made by
  // doubling and the values are appended one by one.
  if (values.capacity() - values.size() < args.size()) {
    // From an empty buffer a 3-value tuple asks for room for 64 values; once 64 are in use, the
    // next request is for 128.
    values.reserve(std::max(values.capacity() * 2, values.size() + std::max<std::size_t>(args.size(), 64)));
  }
  for (const Value v : args) values.push_back(v);
  return Value(0);
}

// `rows` must hold whole tuples end to end, since Matches later rejects a buffer that does not
// divide into tuples.
std::optional<Value> MatchCollector::invoke_rows(ExecutionState&, std::span<const Value> rows, std::size_t) {
  std::lock_guard lock(buffer_->mutex);
  // A whole batch: the range insert grows the buffer geometrically itself.
  buffer_->values.insert(buffer_->values.end(), rows.begin(), rows.end());
  return Value(0);
}

// Looks the collector up in `db` by the id stored in `info`, so that id must name the same rule's
// collector there.
std::shared_ptr<MatchBuffer> collector_buffer(Database& db, const SchedulerRuleInfo& info, const std::string& name) {
  auto* collector = dynamic_cast<MatchCollector*>(&db.external_function(info.collector));
  if (collector == nullptr) {
    throw corvane::InternalError("the match collector of scheduled rule " + name + " is missing from the copy");
  }
  return collector->buffer();
}

SchedulerRecord SchedulerRecord::copy_for(Database& db) const {
  SchedulerRecord copy(scheduler_->clone());
  for (const auto& [name, info] : rules_) {
    SchedulerRuleInfo mine = info;
    // The copied info still points at the source's buffer. Without this line, steps on the copy
    // would read one buffer while its queries filled another.
    mine.buffer = collector_buffer(db, info, name);
    copy.rules_.insert({name, std::move(mine)});
  }
  return copy;
}

// Finds the variables the actions read but do not bind themselves.
std::vector<ResolvedVar> scheduled_tuple_vars(const std::vector<CoreAction>& actions, const SortPtr& unit,
                                              SymbolGen& names) {
  ResolvedVarSet vars;
  auto add = [&](const AtomTerm& term) {
    if (term.kind() == AtomTerm::Kind::Var) vars.insert(term.variable());
  };
  auto add_all = [&](const std::vector<AtomTerm>& terms) {
    for (const auto& t : terms) add(t);
  };
  // Walking backwards lets a binding cancel the reads that follow it. For `let x = f(a)` then `set
  // g(x) = b`, the set adds x and b, then the let adds a and erases x, leaving a and b.
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
    std::visit(corvane::Overloaded{
                   [&](const CoreAction::Let& a) {
                     add_all(a.args);
                     vars.erase(a.var);
                   },
                   [&](const CoreAction::LetTerm& a) {
                     add(a.term);
                     vars.erase(a.var);
                   },
                   [&](const CoreAction::Set& a) {
                     add_all(a.args);
                     add(a.value);
                   },
                   [&](const CoreAction::Change& a) { add_all(a.args); },
                   [&](const CoreAction::Union& a) {
                     add(a.left);
                     add(a.right);
                   },
                   [&](const CoreAction::Panic&) {},
               },
               it->node());
  }
  std::vector<ResolvedVar> out(vars.begin(), vars.end());
  // Matches refuses tuples without columns, so a rule that needs no variable gets one fresh unit
  // column to show that it matched.
  if (out.empty()) out.push_back(ResolvedVar{names.fresh("match_marker"), unit, false});
  return out;
}

}  // namespace sarvik
