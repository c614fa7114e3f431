// The set sort and its primitives. Elements are kept ascending by Value,
// so membership is a binary search and the set operations are merges.
#include "sarvik/sort/set.h"

#include <algorithm>
#include <iterator>

namespace sarvik {

namespace set_sort_detail {

using Args = std::span<const Value>;

// Returns the contents by value, so a caller can edit them or register a new set without touching
// the interned original or holding on to the temporary reference.
SetContents copy_of(ExecutionState& state, Value v) {
  return *contents_of<SetContents>(state_containers(state), v, "a set primitive");
}

bool has(const SetContents& s, Value e) { return std::binary_search(s.elements.begin(), s.elements.end(), e); }

// Value(0) is the encoding of Unit, so a check that holds yields a value and one that fails yields
// the primitive's "no result".
std::optional<Value> unit_if(bool holds) { return holds ? std::optional<Value>(Value(0)) : std::nullopt; }

// The set of the first argument's flag with `f` of both element lists.
template <class F>
std::optional<Value> combine(ExecutionState& state, Args args, F f) {
  const SetContents a = copy_of(state, args[0]);
  const SetContents b = copy_of(state, args[1]);
  SetContents out{a.elements_need_rebuild, {}};
  // The standard merges need both ranges ascending and write ascending output, so the result keeps
  // the order that binary search relies on without a sort. For {1,3} and {3,5}, union gives
  // {1,3,5}, difference {1} and intersection {3}.
  f(a.elements.begin(), a.elements.end(), b.elements.begin(), b.elements.end(), std::back_inserter(out.elements));
  return state_containers(state).register_val(std::move(out), state);
}

}  // namespace set_sort_detail

void SetSort::for_each_inner_value(const ContainerValues& containers, Value v, Sort::InnerValueVisitor visit) const {
  for (Value e : borrowed_contents_of<SetContents>(containers, v, "inner_values").elements) visit(element, e);
}

std::string SetSort::debug_string() const {
  return "SetSort { name: \"" + name + "\", element: " + element->debug_string() + " }";
}

corvane::Result<SortPtr, TypeError> SetSort::make_sort(TypeInfo& type_info, std::string name,
                                                       const std::vector<Expr>& args) {
  SortPtr element = CORVANE_TRY(single_element_sort(type_info, "Set", args));
  return SortPtr(std::make_shared<SetSortImpl>(SetSort{std::move(name), std::move(element)}));
}

void SetSort::register_primitives(FrontEndHost& host, const SortPtr& self) const {
  using namespace set_sort_detail;
  using It = std::vector<Value>::const_iterator;
  using Out = std::back_insert_iterator<std::vector<Value>>;
  const TypeInfo& info = host.type_info();
  const SortPtr i64 = sort_of<std::int64_t>(info);
  const SortPtr unit = sort_of<Unit>(info);
  const SortPtr e = element;
  // Computed once per declared sort and captured by the two primitives that build a set from
  // nothing, set-empty and set-of. The others carry over the flag of the set they copy.
  const bool flag = needs_rebuild(*element);

  add_closure_primitive(host, "set-empty", {self}, [flag](ExecutionState& state, Args) {
    return state_containers(state).register_val(SetContents{flag, {}}, state);
  });
  // The uniform constraint accepts any number of arguments, all of the element sort. Being a
  // container, the result has no literal form here, so no validator is given.
  host.add_primitive(std::make_shared<ExternalPrimitive>("set-of", uniform_constraint("set-of", e, self), set_of(flag)),
                     std::nullopt);
  add_closure_primitive(host, "set-get", {self, i64, e}, [](ExecutionState& state, Args args) -> std::optional<Value> {
    ContainerRef<SetContents> s = contents_of<SetContents>(state_containers(state), args[0], "set-get");
    // The cast to unsigned lets one comparison reject both ends: -1 becomes 2^64-1, which is past
    // any size, and yields no result. Index 0 is the smallest element by Value, not the first one
    // inserted.
    const auto i = static_cast<std::uint64_t>(state_base_values(state).unwrap<std::int64_t>(args[1]));
    if (i >= s->elements.size()) return std::nullopt;
    return s->elements[static_cast<std::size_t>(i)];
  });
  add_closure_primitive(host, "set-insert", {self, e, self}, [](ExecutionState& state, Args args) {
    SetContents s = copy_of(state, args[0]);
    auto at = std::lower_bound(s.elements.begin(), s.elements.end(), args[1]);
    // lower_bound gives the first element not below the new one, so inserting there keeps the
    // order: 4 goes before 6 in {2,6}. The end test must come first, as end cannot be
    // dereferenced. An element already present leaves the contents as they were, so no duplicate
    // arises.
    if (at == s.elements.end() || *at != args[1]) s.elements.insert(at, args[1]);
    return state_containers(state).register_val(std::move(s), state);
  });
  add_closure_primitive(host, "set-remove", {self, e, self}, [](ExecutionState& state, Args args) {
    SetContents s = copy_of(state, args[0]);
    auto at = std::lower_bound(s.elements.begin(), s.elements.end(), args[1]);
    // lower_bound may stop at a larger element, so equality is checked before erasing. Removing an
    // absent element still succeeds and gives the same contents back.
    if (at != s.elements.end() && *at == args[1]) s.elements.erase(at);
    return state_containers(state).register_val(std::move(s), state);
  });
  add_closure_primitive(host, "set-length", {self, i64}, [](ExecutionState& state, Args args) {
    const auto n = contents_of<SetContents>(state_containers(state), args[0], "set-length")->elements.size();
    return state_base_values(state).get(static_cast<std::int64_t>(n));
  });
  add_closure_primitive(host, "set-contains", {self, e, unit}, [](ExecutionState& state, Args args) {
    // Membership is the existence of a result, not a boolean: an absent element makes the
    // primitive yield nothing. set-not-contains is the exact opposite.
    return unit_if(has(*contents_of<SetContents>(state_containers(state), args[0], "set-contains"), args[1]));
  });
  add_closure_primitive(host, "set-not-contains", {self, e, unit}, [](ExecutionState& state, Args args) {
    return unit_if(!has(*contents_of<SetContents>(state_containers(state), args[0], "set-not-contains"), args[1]));
  });
  add_closure_primitive(host, "set-union", {self, self, self}, [](ExecutionState& state, Args args) {
    // std::set_union is an overloaded template, so its arguments are spelled out to name one
    // function from which combine can deduce F.
    return combine(state, args, std::set_union<It, It, Out>);
  });
  add_closure_primitive(host, "set-diff", {self, self, self}, [](ExecutionState& state, Args args) {
    // Order matters here: the result holds the elements of the first argument that the second
    // lacks.
    return combine(state, args, std::set_difference<It, It, Out>);
  });
  add_closure_primitive(host, "set-intersect", {self, self, self}, [](ExecutionState& state, Args args) {
    return combine(state, args, std::set_intersection<It, It, Out>);
  });
}

}  // namespace sarvik

namespace sarvik {

corvane::Result<corvane::Unit, TypeError> TypeInfo::add_presort_set(const Span& span) {
  return add_presort("Set", &SetSort::make_sort, set_reserved_primitives, span);
}

}  // namespace sarvik
