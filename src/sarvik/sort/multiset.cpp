// The multiset sort and its primitives. Counts are kept ascending by
// element Value with every count at least 1; no multiset holds more than
// kMaxContainerElements occurrences, since rebuilds and extraction walk
// every one of them.
#include "sarvik/sort/multiset.h"

#include <algorithm>

#include "sarvik/sort/multiset_fn.h"

namespace sarvik {

namespace multiset_sort_detail {

using Args = std::span<const Value>;
using Counts = std::vector<std::pair<Value, std::uint64_t>>;

// Finds the entry of e or, when e is absent, the position where inserting it keeps the order.
// Callers must compare the element before they use the count.
Counts::iterator lower(Counts& counts, Value e) {
  return std::lower_bound(counts.begin(), counts.end(), e,
                          [](const std::pair<Value, std::uint64_t>& c, Value k) { return c.first < k; });
}

}  // namespace multiset_sort_detail

// Expects n to be at least 1: a zero for an absent element would store an entry with count 0,
// which count_of and the emptiness tests rely on not existing.
bool multiset_add(MultiSetContents& m, Value e, std::uint64_t n) {
  // Tested before anything is touched, which is what leaves m unchanged on failure.
  if (m.total + n > kMaxContainerElements) return false;
  auto at = multiset_sort_detail::lower(m.counts, e);
  if (at != m.counts.end() && at->first == e) {
    at->second += n;
  } else {
    m.counts.insert(at, {e, n});
  }
  // The total must equal the sum of the counts, as the limit test above and multiset-length read
  // it without walking the entries.
  m.total += n;
  return true;
}

namespace multiset_sort_detail {

// Returns contents that the caller may change or keep while it registers other values; the
// interned multiset stays as it was.
MultiSetContents copy_of(ExecutionState& state, Value v) {
  return *contents_of<MultiSetContents>(state_containers(state), v, "a multiset primitive");
}

// A result of 0 can only mean that e is absent, since stored counts are at least 1.
std::uint64_t count_of(const MultiSetContents& m, Value e) {
  auto at = std::lower_bound(m.counts.begin(), m.counts.end(), e,
                             [](const std::pair<Value, std::uint64_t>& c, Value k) { return c.first < k; });
  return at != m.counts.end() && at->first == e ? at->second : 0;
}

// Returns an optional so that primitives which can also end without a value share one return type.
std::optional<Value> register_multiset(ExecutionState& state, MultiSetContents m) {
  return state_containers(state).register_val(std::move(m), state);
}

// Removes n occurrences of e, or false when fewer are there.
bool remove(MultiSetContents& m, Value e, std::uint64_t n) {
  auto at = lower(m.counts, e);
  // Absence and too small a count are both settled before the subtraction, so m is unchanged on
  // failure and the unsigned count cannot wrap around.
  if (at == m.counts.end() || at->first != e || at->second < n) return false;
  at->second -= n;
  // An entry must not stay behind with count 0: multiset-pick would still return its element, and
  // equal multisets could differ in their entries. Taking one b from {a: 2, b: 1} leaves {a: 2}
  // with total 2.
  if (at->second == 0) m.counts.erase(at);
  m.total -= n;
  return true;
}

// Has a value only when every element of what occurs often enough in from. {a: 3, b: 1} less {a:
// 1, b: 1} is {a: 2}, while {a: 3, b: 1} less {b: 2} has no value.
std::optional<Value> subtract(ExecutionState& state, Value from, Value what) {
  MultiSetContents out = copy_of(state, from);
  const MultiSetContents b = copy_of(state, what);
  for (const auto& [e, n] : b.counts) {
    // Earlier elements may already be taken out at this point, but only from the local copy, which
    // is dropped.
    if (!remove(out, e, n)) return std::nullopt;
  }
  return register_multiset(state, std::move(out));
}

std::optional<Value> unit_if(bool holds) { return holds ? std::optional<Value>(Value(0)) : std::nullopt; }

}  // namespace multiset_sort_detail

void MultiSetSort::for_each_inner_value(const ContainerValues& containers, Value v,
                                        Sort::InnerValueVisitor visit) const {
  for (const auto& [e, n] : borrowed_contents_of<MultiSetContents>(containers, v, "inner_values").counts) {
    // An element is visited once per occurrence, so {a: 2, b: 1} gives a, a, b. The term built
    // from these visits thereby repeats a as often as it occurs.
    for (std::uint64_t k = 0; k < n; ++k) visit(element, e);
  }
}

std::string MultiSetSort::debug_string() const {
  return "MultiSetSort { name: \"" + name + "\", element: " + element->debug_string() + " }";
}

corvane::Result<SortPtr, TypeError> MultiSetSort::make_sort(TypeInfo& type_info, std::string name,
                                                            const std::vector<Expr>& args) {
  SortPtr element = CORVANE_TRY(single_element_sort(type_info, "MultiSet", args));
  return SortPtr(std::make_shared<MultiSetSortImpl>(MultiSetSort{std::move(name), std::move(element)}));
}

void MultiSetSort::register_primitives(FrontEndHost& host, const SortPtr& self) const {
  using namespace multiset_sort_detail;
  const TypeInfo& info = host.type_info();
  const SortPtr i64 = sort_of<std::int64_t>(info);
  const SortPtr unit = sort_of<Unit>(info);
  const SortPtr e = element;
  // Tells whether the element sort needs rebuilding. It goes into the primitives that start from
  // bare elements; those that start from an existing multiset take over the flag of that multiset.
  const bool flag = needs_rebuild(*element);

  // Takes a varying number of elements of one sort, so it has a uniform constraint where the
  // primitives with a fixed list of arguments give a signature.
  host.add_primitive(
      std::make_shared<ExternalPrimitive>("multiset-of", uniform_constraint("multiset-of", e, self), multiset_of(flag)),
      std::nullopt);
  host.add_primitive(std::make_shared<ExternalPrimitive>("multiset-single", simple_constraint("multiset-single", {e, i64, self}),
                                                         multiset_single(flag)),
                     std::nullopt);
  // An empty multiset has nothing to pick: the run fails with the text.
  const std::optional<ExternalFunctionId> panic = host.new_panic("Cannot pick from an empty multiset");
  add_closure_primitive(host, "multiset-pick", {self, e}, [panic](ExecutionState& state, Args args) -> std::optional<Value> {
    ContainerRef<MultiSetContents> m = contents_of<MultiSetContents>(state_containers(state), args[0], "multiset-pick");
    // The counts ascend, so the front entry is the smallest element Value.
    if (!m->counts.empty()) return m->counts.front().first;
    // The reference to the contents is given up before the panic function is called, so it is not
    // held during that call.
    m.reset();
    if (!panic) throw corvane::InternalError("Cannot pick from an empty multiset");
    return state.call_external_func(*panic, {});
  });
  add_closure_primitive(host, "multiset-insert", {self, e, self}, [](ExecutionState& state, Args args) -> std::optional<Value> {
    MultiSetContents m = copy_of(state, args[0]);
    // A multiset already at the limit gives no value rather than a truncated result.
    if (!multiset_add(m, args[1], 1)) return std::nullopt;
    return register_multiset(state, std::move(m));
  });
  // Shared by multiset-remove and its swapped form, which differ only in the order of their
  // arguments. It has no value when x does not occur.
  auto remove_one = [](ExecutionState& state, Value m_value, Value x) -> std::optional<Value> {
    MultiSetContents m = copy_of(state, m_value);
    if (!remove(m, x, 1)) return std::nullopt;
    return register_multiset(state, std::move(m));
  };
  add_closure_primitive(host, "multiset-remove", {self, e, self},
                        [remove_one](ExecutionState& state, Args args) { return remove_one(state, args[0], args[1]); });
  add_closure_primitive(host, "multiset-remove-swapped", {e, self, self},
                        [remove_one](ExecutionState& state, Args args) { return remove_one(state, args[1], args[0]); });
  add_closure_primitive(host, "multiset-subtract", {self, self, self},
                        [](ExecutionState& state, Args args) { return subtract(state, args[0], args[1]); });
  // Here the first argument is what gets taken away and the second is what it is taken from.
  add_closure_primitive(host, "multiset-subtract-swapped", {self, self, self},
                        [](ExecutionState& state, Args args) { return subtract(state, args[1], args[0]); });
  add_closure_primitive(host, "multiset-length", {self, i64}, [](ExecutionState& state, Args args) {
    const std::uint64_t total = contents_of<MultiSetContents>(state_containers(state), args[0], "multiset-length")->total;
    return state_base_values(state).get(static_cast<std::int64_t>(total));
  });
  // The reference returned by contents_of lives until the end of the full expression, so count_of
  // reads contents that are still held.
  auto occurs = [](ExecutionState& state, Value m, Value x) {
    return count_of(*contents_of<MultiSetContents>(state_containers(state), m, "a multiset test"), x) > 0;
  };
  add_closure_primitive(host, "multiset-contains", {self, e, unit},
                        [occurs](ExecutionState& state, Args args) { return unit_if(occurs(state, args[0], args[1])); });
  add_closure_primitive(host, "multiset-not-contains", {self, e, unit},
                        [occurs](ExecutionState& state, Args args) { return unit_if(!occurs(state, args[0], args[1])); });
  add_closure_primitive(host, "multiset-contains-swapped", {e, self, unit},
                        [occurs](ExecutionState& state, Args args) { return unit_if(occurs(state, args[1], args[0])); });
  add_closure_primitive(host, "multiset-not-contains-swapped", {e, self, unit},
                        [occurs](ExecutionState& state, Args args) { return unit_if(!occurs(state, args[1], args[0])); });
  add_closure_primitive(host, "multiset-intersection", {self, self, self}, [](ExecutionState& state, Args args) {
    const MultiSetContents a = copy_of(state, args[0]);
    const MultiSetContents b = copy_of(state, args[1]);
    // The rebuild flag comes from the first operand; both operands have the same sort.
    MultiSetContents out{a.elements_need_rebuild, {}, 0};
    for (const auto& [x, n] : a.counts) {
      // Keeps the smaller of the two counts. {x: 3, y: 1} and {x: 2, z: 4} give {x: 2}: y has
      // count 0 in b, and z is not met because only a is walked.
      const std::uint64_t k = std::min(n, count_of(b, x));
      if (k == 0) continue;
      // Appending is enough to keep the order, since a is walked in ascending order and elements
      // are only left out. The total has to be added up by hand, as multiset_add is not used.
      out.counts.emplace_back(x, k);
      out.total += k;
    }
    return register_multiset(state, std::move(out));
  });
  add_closure_primitive(host, "multiset-sum", {self, self, self}, [](ExecutionState& state, Args args) -> std::optional<Value> {
    MultiSetContents out = copy_of(state, args[0]);
    const MultiSetContents b = copy_of(state, args[1]);
    // The elements of b can fall between those of out, so each one goes through the search in
    // multiset_add. Passing the limit midway drops the local copy and gives no value.
    for (const auto& [x, n] : b.counts) {
      if (!multiset_add(out, x, n)) return std::nullopt;
    }
    return register_multiset(state, std::move(out));
  });
  host.add_primitive(std::make_shared<ExternalPrimitive>("multiset-reset-counts",
                                                         simple_constraint("multiset-reset-counts", {self, self}),
                                                         multiset_reset_counts()),
                     std::nullopt);
  // The largest element among those of the highest count.
  add_closure_primitive(host, "multiset-pick-max", {self, e}, [](ExecutionState& state, Args args) -> std::optional<Value> {
    ContainerRef<MultiSetContents> m = contents_of<MultiSetContents>(state_containers(state), args[0], "multiset-pick-max");
    if (m->counts.empty()) return std::nullopt;
    auto best = m->counts.begin();
    for (auto it = m->counts.begin(); it != m->counts.end(); ++it) {
      // With >= a later element wins a tie, and later means larger. For {a: 2, b: 3, c: 3} best
      // moves from a to b and then to c.
      if (it->second >= best->second) best = it;
    }
    return best->first;
  });
  add_closure_primitive(host, "multiset-count", {self, e, i64}, [](ExecutionState& state, Args args) {
    const std::uint64_t n = count_of(*contents_of<MultiSetContents>(state_containers(state), args[0], "multiset-count"), args[1]);
    return state_base_values(state).get(static_cast<std::int64_t>(n));
  });
  // Over a multiset of multisets of E's own kind: their sum, each as often
  // as it occurs.
  if (element->value_type() == std::optional<std::type_index>(typeid(MultiSetContents))) {
    // The result is a multiset of the inner kind, so the flag must describe the elements of the
    // inner multisets, not those of the outer one.
    const bool inner_flag = needs_rebuild(*element->inner_sorts().front());
    add_closure_primitive(host, "multiset-sum-multisets", {self, e},
                          [inner_flag](ExecutionState& state, Args args) -> std::optional<Value> {
                            const MultiSetContents outer = copy_of(state, args[0]);
                            MultiSetContents out{inner_flag, {}, 0};
                            for (const auto& [inner, n] : outer.counts) {
                              const MultiSetContents m = copy_of(state, inner);
                              for (const auto& [x, c] : m.counts) {
                                // n * c occurrences, bounded before they are added.
                                if (c != 0 && n > kMaxContainerElements / c) return std::nullopt;
                                // An inner multiset {x: 3} that occurs twice in the outer one adds
                                // 2 * 3 = 6 occurrences of x. The division above ensures that the
                                // product is at most kMaxContainerElements, so it cannot overflow.
                                if (!multiset_add(out, x, n * c)) return std::nullopt;
                              }
                            }
                            return register_multiset(state, std::move(out));
                          });
  }
  // The cast is unchecked: self must be the MultiSetSortImpl that wraps this sort, which is what
  // make_sort creates.
  register_multiset_fn_primitives_for_multiset(host, std::static_pointer_cast<const MultiSetSortImpl>(self));
  if (element->is_eq_sort()) {
    // Stages the union of every element with the smallest; the smallest is
    // the result.
    std::optional<ContainerBackendIds> ids = host.container_backend_ids();
    std::optional<ContainerMerge> merge;
    // Without backend ids merge stays empty. The primitive is still registered then, and throws
    // only when it is run.
    if (ids) merge = container_merge(ids->timestamp_counter, ids->union_find);
    add_closure_primitive(host, "multiset-union-values", {self, e},
                          [merge](ExecutionState& state, Args args) -> std::optional<Value> {
                            if (!merge) throw corvane::InternalError("multiset-union-values needs a backend");
                            const MultiSetContents m = copy_of(state, args[0]);
                            if (m.counts.empty()) return std::nullopt;
                            const Value first = m.counts.front().first;
                            // Runs once per distinct element, whatever its count, and the first
                            // element is passed along with itself too. An empty multiset has
                            // returned before this, as it has no element to give back.
                            for (const auto& [x, n] : m.counts) (*merge)(state, first, x);
                            return first;
                          });
  }
}

corvane::Result<corvane::Unit, TypeError> TypeInfo::add_presort_multiset(const Span& span) {
  return add_presort("MultiSet", &MultiSetSort::make_sort, multiset_reserved_primitives, span);
}

}  // namespace sarvik
