// Container constructor primitives and the container merge operation.
#include "sarvik/core-relations/containers/container_primitives.h"

#include <optional>
#include <span>
#include <vector>

#include "sarvik/core-relations/containers/container_kinds.h"

namespace sarvik {

namespace container_primitives_detail {

// Builds vectors, sets and multisets from argument Values and interns them in the registry of the
// calling state's database. One ExternalFunction class serves all the constructors: a factory
// fixes the Kind and the rebuild flag, and invoke switches on the Kind, building directly or
// through a helper. A count out of range yields no value, while a container argument of the wrong
// type throws. container_merge stands apart: it makes the callback through which a store unites
// two containers whose contents became equal.
enum class Kind { kVecOf, kVecAppend, kSetOf, kMultiSetOf, kMultiSetSingle, kMultiSetResetCounts };

class Constructor final : public ExternalFunction {
 public:
  Constructor(Kind kind, bool elements_need_rebuild) : kind_(kind), flag_(elements_need_rebuild) {}
  // The kind and the flag are the whole state, so a copy behaves exactly as its source does.
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Constructor>(*this); }
  // Containers are built from their arguments alone.
  bool reads_rows() const override { return false; }
  std::optional<Value> invoke(ExecutionState& state, std::span<const Value> args) override;

 private:
  Kind kind_;
  bool flag_;
};

void expect_args(std::span<const Value> args, std::size_t n) {
  // The helpers index `args` directly and span does not check bounds, so the exact count is
  // established first.
  if (args.size() != n) throw corvane::InternalError("wrong number of arguments");
}

std::optional<Value> append(ContainerValues& containers, ExecutionState& state, bool flag,
                            std::span<const Value> args) {
  // The result takes this constructor's flag, not the flags of the vectors joined. With no
  // arguments it is the empty vector.
  VecContents out{flag, {}};
  for (Value v : args) {
    ContainerRef<VecContents> vec = containers.get_val<VecContents>(v);
    if (!vec) throw corvane::InternalError("vec-append of a value that is no vector");
    // Tested before each copy, so `out` never passes the limit; a sum of exactly 2^28 elements is
    // still accepted.
    if (out.elements.size() + vec->elements.size() > kMaxContainerElements) return std::nullopt;
    out.elements.insert(out.elements.end(), vec->elements.begin(), vec->elements.end());
  }
  return containers.register_val(std::move(out), state);
}

std::optional<Value> single(Database& db, ExecutionState& state, bool flag, std::span<const Value> args) {
  expect_args(args, 2);
  const std::int64_t n = db.base_values().unwrap<std::int64_t>(args[1]);
  // Zero is a valid count and 2^28 the largest; a negative count yields no value instead of
  // throwing.
  if (n < 0 || static_cast<std::uint64_t>(n) > kMaxContainerElements) return std::nullopt;
  MultiSetContents out{flag, {}, static_cast<std::uint64_t>(n)};
  // Stored counts are at least 1, so a count of 0 must leave the list empty; an (element, 0) entry
  // would make a second, unequal form of the empty multiset.
  if (n > 0) out.counts.emplace_back(args[0], static_cast<std::uint64_t>(n));
  return db.container_values().register_val(std::move(out), state);
}

std::optional<Value> reset_counts(ContainerValues& containers, ExecutionState& state, std::span<const Value> args) {
  expect_args(args, 1);
  ContainerRef<MultiSetContents> m = containers.get_val<MultiSetContents>(args[0]);
  if (!m) throw corvane::InternalError("multiset-reset-counts of a value that is no multiset");
  // Each count becomes 1, so the total is the number of distinct elements: (3, 2), (8, 5) with
  // total 7 becomes (3, 1), (8, 1) with total 2.
  MultiSetContents out{m->elements_need_rebuild, m->counts, m->counts.size()};
  // The contents are copied by now, so the shared handle is given up before registering; `m` must
  // not be read below.
  m.reset();
  for (auto& [e, n] : out.counts) n = 1;
  return containers.register_val(std::move(out), state);
}

std::optional<Value> Constructor::invoke(ExecutionState& state, std::span<const Value> args) {
  Database* db = state.database();
  if (db == nullptr) throw corvane::InternalError("a primitive needs a state over a database");
  ContainerValues& containers = db->container_values();
  // Called only in the cases that need a list of their own, so a call refused for its size copies
  // nothing.
  auto elements = [&] { return std::vector<Value>(args.begin(), args.end()); };
  switch (kind_) {
    case Kind::kVecOf:
      if (args.size() > kMaxContainerElements) return std::nullopt;
      return containers.register_val(VecContents{flag_, elements()}, state);
    case Kind::kVecAppend:
      return append(containers, state, flag_, args);
    case Kind::kSetOf:
      return containers.register_val(SetContents::of(flag_, elements()), state);
    case Kind::kMultiSetOf:
      if (args.size() > kMaxContainerElements) return std::nullopt;
      return containers.register_val(MultiSetContents::of(flag_, elements()), state);
    case Kind::kMultiSetSingle:
      return single(*db, state, flag_, args);
    case Kind::kMultiSetResetCounts:
      return reset_counts(containers, state, args);
  }
  // Every enumerator returns above, so only a kind_ outside the enumeration gets here.
  return std::nullopt;
}

}  // namespace container_primitives_detail

using container_primitives_detail::Constructor;
using container_primitives_detail::Kind;

std::unique_ptr<ExternalFunction> vec_of(bool flag) { return std::make_unique<Constructor>(Kind::kVecOf, flag); }
std::unique_ptr<ExternalFunction> vec_append(bool flag) {
  return std::make_unique<Constructor>(Kind::kVecAppend, flag);
}
std::unique_ptr<ExternalFunction> set_of(bool flag) { return std::make_unique<Constructor>(Kind::kSetOf, flag); }
std::unique_ptr<ExternalFunction> multiset_of(bool flag) {
  return std::make_unique<Constructor>(Kind::kMultiSetOf, flag);
}
std::unique_ptr<ExternalFunction> multiset_single(bool flag) {
  return std::make_unique<Constructor>(Kind::kMultiSetSingle, flag);
}
std::unique_ptr<ExternalFunction> multiset_reset_counts() {
  // The flag passed here is not consulted: the result takes the flag of the multiset it is given.
  return std::make_unique<Constructor>(Kind::kMultiSetResetCounts, false);
}

ContainerMerge container_merge(CounterId ts_counter, TableId uf_table) {
  return [ts_counter, uf_table](ExecutionState& state, Value a, Value b) {
    if (a == b) return a;
    // Read when two containers meet, not when the callback is made, so the row carries the
    // counter's value at that moment.
    const Value ts = Value::from_usize(state.read_counter(ts_counter));
    const Value row[] = {a, b, ts};
    state.stage_insert(uf_table, row);
    // The store relabels its entry when the answer differs from the Value it has: a stored 9
    // meeting 4 is kept under 4 from then on.
    return std::min(a, b);
  };
}

}  // namespace sarvik
