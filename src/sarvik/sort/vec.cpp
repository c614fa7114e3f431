// The vector sort and its primitives. Every primitive copies what it reads
// out of the registry (get_val keeps no lock) before it registers a result.
#include "sarvik/sort/vec.h"

#include <algorithm>

#include "sarvik/sort/vec_map.h"

namespace sarvik {

namespace vec_sort_detail {

using Args = std::span<const Value>;

// Copies the elements out while the temporary reference from contents_of is still alive, which is
// until the end of this statement. The caller then owns a plain vector and holds no reference when
// it goes on to compare or register.
std::vector<Value> elements_of(ExecutionState& state, Value v) {
  return contents_of<VecContents>(state_containers(state), v, "a vector primitive")->elements;
}

// Serves the primitives that build a vector from nothing. The ones that change an existing vector
// copy its whole VecContents instead, so their results inherit the flag of the input and do not
// pass through here.
Value register_vec(ExecutionState& state, bool flag, std::vector<Value> elements) {
  return state_containers(state).register_val(VecContents{flag, std::move(elements)}, state);
}

// The position an i64 index names, or none: negative indexes read as
// unsigned are past every length.
std::optional<std::size_t> position(ExecutionState& state, Value index, std::size_t length) {
  // The cast lets the single comparison below reject both ends of the range: with length 3, index
  // 2 gives 2, while 3 and -1 (which becomes 2^64 - 1) give none. With length 0 every index gives
  // none.
  const auto i = static_cast<std::uint64_t>(state_base_values(state).unwrap<std::int64_t>(index));
  if (i >= length) return std::nullopt;
  return static_cast<std::size_t>(i);
}

// Linear scan with Value's own ==; it does not look into what the values stand for.
bool contains(const std::vector<Value>& elements, Value e) {
  return std::find(elements.begin(), elements.end(), e) != elements.end();
}

}  // namespace vec_sort_detail

// Visits in vector order and repeats a value as often as it occurs, each time paired with the same
// element sort.
void VecSort::for_each_inner_value(const ContainerValues& containers, Value v, Sort::InnerValueVisitor visit) const {
  for (Value e : borrowed_contents_of<VecContents>(containers, v, "inner_values").elements) visit(element, e);
}

// Works only from the child terms, which the caller has already built in vector order; neither the
// registry nor the value is read. Both heads are names that register_primitives registers.
TermId VecSort::reconstruct(const ContainerValues&, Value, TermDag& termdag, const std::vector<TermId>& elements) const {
  if (elements.empty()) return termdag.app("vec-empty", {});
  return termdag.app("vec-of", elements);
}

std::string VecSort::debug_string() const {
  return "VecSort { name: \"" + name + "\", element: " + element->debug_string() + " }";
}

// No value means the declaration is well formed. Otherwise the message quotes what was given, so
// an empty argument list ends in "Got []" and several arguments are shown separated by commas.
std::optional<std::string> VecSort::malformed_declaration(const std::vector<Expr>& args) {
  if (args.size() == 1 && args.front().is_var()) return std::nullopt;
  std::string shown = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) shown += ", ";
    shown += args[i].debug_string();
  }
  return "Vec sort must have sort as argument. Got " + shown + "]";
}

corvane::Result<SortPtr, TypeError> VecSort::make_sort(TypeInfo& type_info, std::string name,
                                                       const std::vector<Expr>& args) {
  // An error from the element lookup returns from here, before the name is moved into a new sort.
  SortPtr element = CORVANE_TRY(single_element_sort(type_info, "Vec", args));
  return SortPtr(std::make_shared<VecSortImpl>(VecSort{std::move(name), std::move(element)}));
}

// Registers the primitives of this one sort. The closures outlive this call, so they capture by
// value the little they need, namely the flag and the merge, and never this object or the host.
void VecSort::register_primitives(FrontEndHost& host, const SortPtr& self) const {
  using namespace vec_sort_detail;
  const TypeInfo& info = host.type_info();
  const SortPtr i64 = sort_of<std::int64_t>(info);
  const SortPtr unit = sort_of<Unit>(info);
  const SortPtr e = element;
  // Computed once from the element sort, then baked into the primitives that create vectors from
  // nothing, because those have no input vector to take the flag from.
  const bool flag = needs_rebuild(*element);

  add_closure_primitive(host, "vec-empty", {self},
                        [flag](ExecutionState& state, Args) { return register_vec(state, flag, {}); });
  host.add_primitive(std::make_shared<ExternalPrimitive>("vec-of", uniform_constraint("vec-of", e, self), vec_of(flag)),
                     std::nullopt);
  host.add_primitive(
      std::make_shared<ExternalPrimitive>("vec-append", uniform_constraint("vec-append", self, self), vec_append(flag)),
      std::nullopt);
  add_closure_primitive(host, "vec-push", {self, e, self}, [](ExecutionState& state, Args args) -> std::optional<Value> {
    ContainerRef<VecContents> v = contents_of<VecContents>(state_containers(state), args[0], "vec-push");
    // A full vector has no push result. The test comes before the copy, so a refused push costs no
    // copying, and a vector one short of the limit may still grow to exactly the limit.
    if (v->elements.size() >= kMaxContainerElements) return std::nullopt;
    VecContents out = *v;
    // Releases the reference before registering; as a named variable it would otherwise live until
    // the closure returns.
    v.reset();
    out.elements.push_back(args[1]);
    return state_containers(state).register_val(std::move(out), state);
  });
  add_closure_primitive(host, "vec-pop", {self, self}, [](ExecutionState& state, Args args) {
    VecContents out = *contents_of<VecContents>(state_containers(state), args[0], "vec-pop");
    // Popping an empty vector is not a failure: the unchanged contents are registered again, and
    // as contents are interned this yields an equal vector.
    if (!out.elements.empty()) out.elements.pop_back();
    return state_containers(state).register_val(std::move(out), state);
  });
  add_closure_primitive(host, "vec-length", {self, i64}, [](ExecutionState& state, Args args) {
    const auto n = contents_of<VecContents>(state_containers(state), args[0], "vec-length")->elements.size();
    return state_base_values(state).get(static_cast<std::int64_t>(n));
  });
  add_closure_primitive(host, "vec-contains", {self, e, unit}, [](ExecutionState& state, Args args) {
    // The output sort is Unit, so the answer lies in whether there is a result: Value(0) when the
    // element is present, none when it is absent.
    return contains(elements_of(state, args[0]), args[1]) ? std::optional<Value>(Value(0)) : std::nullopt;
  });
  add_closure_primitive(host, "vec-not-contains", {self, e, unit}, [](ExecutionState& state, Args args) {
    // The mirror of vec-contains, so for the same arguments exactly one of the two has a result.
    return contains(elements_of(state, args[0]), args[1]) ? std::nullopt : std::optional<Value>(Value(0));
  });
  add_closure_primitive(host, "vec-get", {self, i64, e}, [](ExecutionState& state, Args args) -> std::optional<Value> {
    // Nothing is registered here, so the reference may be held while the element is read, and no
    // copy of the vector is needed.
    ContainerRef<VecContents> v = contents_of<VecContents>(state_containers(state), args[0], "vec-get");
    std::optional<std::size_t> at = position(state, args[1], v->elements.size());
    if (!at) return std::nullopt;
    return v->elements[*at];
  });
  add_closure_primitive(host, "vec-set", {self, i64, e, self},
                        [](ExecutionState& state, Args args) -> std::optional<Value> {
                          // Changes are made to a copy, so the input vector keeps its contents.
                          // The index is checked against that copy before it is used.
                          VecContents out = *contents_of<VecContents>(state_containers(state), args[0], "vec-set");
                          std::optional<std::size_t> at = position(state, args[1], out.elements.size());
                          if (!at) return std::nullopt;
                          out.elements[*at] = args[2];
                          return state_containers(state).register_val(std::move(out), state);
                        });
  add_closure_primitive(host, "vec-remove", {self, i64, self},
                        [](ExecutionState& state, Args args) -> std::optional<Value> {
                          VecContents out = *contents_of<VecContents>(state_containers(state), args[0], "vec-remove");
                          std::optional<std::size_t> at = position(state, args[1], out.elements.size());
                          if (!at) return std::nullopt;
                          // The later elements move down by one: removing index 1 from [a, b, c]
                          // gives [a, c]. The check above keeps the iterator short of the end.
                          out.elements.erase(out.elements.begin() + static_cast<std::ptrdiff_t>(*at));
                          return state_containers(state).register_val(std::move(out), state);
                        });
  // Offered only over an e-class sort, as its effect is to union the elements.
  if (element->is_eq_sort()) {
    // The unions are staged; the vectors become equal at the next rebuild.
    std::optional<ContainerBackendIds> ids = host.container_backend_ids();
    std::optional<ContainerMerge> merge;
    // Without backend ids the merge stays empty; registration still succeeds, and only a call with
    // two arguments throws.
    if (ids) merge = container_merge(ids->timestamp_counter, ids->union_find);
    auto body = [merge](ExecutionState& state, Args args) -> std::optional<Value> {
      if (args.size() != 2) return std::nullopt;
      if (!merge) throw corvane::InternalError("vec-union needs a backend");
      const ContainerValues& containers = state_containers(state);
      ContainerRef<VecContents> a = containers.get_val<VecContents>(args[0]);
      ContainerRef<VecContents> b = containers.get_val<VecContents>(args[1]);
      // All refusals come before the loop, so vectors of different lengths stage no union at all
      // rather than a partial one.
      if (!a || !b || a->elements.size() != b->elements.size()) return std::nullopt;
      // Pairs by position: [a, b] with [c, d] stages a with c and b with d. Two empty vectors
      // stage nothing and still return the first.
      for (std::size_t i = 0; i < a->elements.size(); ++i) (*merge)(state, a->elements[i], b->elements[i]);
      return args[0];
    };
    host.add_primitive(std::make_shared<ClosurePrimitive>("vec-union", simple_constraint("vec-union", {self, self, self}),
                                                          std::move(body)),
                       std::nullopt);
  }
  if (element->name() == "i64") {
    add_closure_primitive(host, "vec-range", {i64, self}, [flag](ExecutionState& state, Args args) -> std::optional<Value> {
      const BaseValues& bv = state_base_values(state);
      const std::int64_t n = bv.unwrap<std::int64_t>(args[0]);
      // Tested before anything is built. Zero and negative counts pass and skip the loop, giving
      // the empty vector; 3 gives [0, 1, 2].
      if (n > static_cast<std::int64_t>(kMaxContainerElements)) return std::nullopt;
      std::vector<Value> elements;
      for (std::int64_t i = 0; i < n; ++i) elements.push_back(bv.get(i));
      return register_vec(state, flag, std::move(elements));
    });
  }
  // The cast is unchecked and relies on self being the VecSortImpl that make_sort creates. The map
  // from this sort to itself is found only if the type info already lists this sort.
  register_vec_maps_for_vector(host, std::static_pointer_cast<const VecSortImpl>(self));
}

}  // namespace sarvik

namespace sarvik {

corvane::Result<corvane::Unit, TypeError> TypeInfo::add_presort_vec(const Span& span) {
  return add_presort("Vec", &VecSort::make_sort, vec_reserved_primitives, span);
}

}  // namespace sarvik
