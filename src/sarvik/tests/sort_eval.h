// Calling primitives the way the engine does: the call's sorts resolve it
// to one registered entry (the front end's resolution), and its backend
// copy runs through the database's external function table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/front_end/call_resolution.h"
#include "sarvik/sort/primitive_templates.h"
#include "sarvik/tests/sort_test_host.h"

namespace sort_eval {

// The sort names of a call: the arguments', then the result's.
inline std::vector<sarvik::SortPtr> sorts_of(const sort_test_host::SortTestHost& host,
                                             const std::vector<std::string>& names) {
  std::vector<sarvik::SortPtr> sorts;
  for (const std::string& name : names) sorts.push_back(host.sort(name));
  return sorts;
}

inline const sarvik::PrimitiveEntry& resolve(sort_test_host::SortTestHost& host, const std::string& head,
                                             const std::vector<std::string>& sort_names) {
  sarvik::ResolvedCall call = sarvik::resolve_call(head, sorts_of(host, sort_names), host.type_info());
  for (const auto& entry : *host.type_info().get_prims(head)) {
    if (entry.id == call.as_primitive().prim_with_id.id) return entry;
  }
  throw corvane::InternalError("resolved to no entry");
}

// Calls `head` over argument Values; the sorts are those of the arguments
// and of the result.
inline std::optional<sarvik::Value> call(sort_test_host::SortTestHost& host, const std::string& head,
                                         const std::vector<std::string>& sort_names,
                                         const std::vector<sarvik::Value>& args) {
  const sarvik::ExternalFunctionId id = resolve(host, head, sort_names).id;
  sarvik::ExecutionState state(host.db());
  return state.call_external_func(id, args);
}

template <class T>
sarvik::Value box(sort_test_host::SortTestHost& host, T value) {
  return sarvik::ValueCodec<T>::encode(host.db().base_values(), std::move(value));
}

template <class T>
T unbox(sort_test_host::SortTestHost& host, sarvik::Value v) {
  return sarvik::ValueCodec<T>::decode(host.db().base_values(), v);
}

// Calls `head` on native arguments, the sorts being those that store the
// argument types and R; the result read back as R, or none.
template <class R, class... A>
std::optional<R> eval(sort_test_host::SortTestHost& host, const std::string& head, A... args) {
  const sarvik::TypeInfo& info = host.type_info();
  std::vector<std::string> names{sarvik::sort_of<A>(info)->name()..., sarvik::sort_of<R>(info)->name()};
  std::optional<sarvik::Value> v = call(host, head, names, {box<A>(host, std::move(args))...});
  if (!v) return std::nullopt;
  return unbox<R>(host, *v);
}

// The text of a value's term, built the way extraction builds it: a
// container's inner values first, each with its own sort.
inline sarvik::TermId term_of(sort_test_host::SortTestHost& host, const sarvik::SortPtr& sort, sarvik::Value v,
                              sarvik::TermDag& dag) {
  sarvik::Database& db = host.db();
  if (!sort->is_container_sort()) return sort->reconstruct_termdag_leaf(db.base_values(), v, dag);
  std::vector<sarvik::TermId> children;
  for (const auto& [inner, value] : sort->inner_values(db.container_values(), v)) {
    children.push_back(term_of(host, inner, value, dag));
  }
  return sort->reconstruct_termdag_container(db.container_values(), v, dag, children);
}

inline std::string extract(sort_test_host::SortTestHost& host, const std::string& sort, std::optional<sarvik::Value> v) {
  if (!v) return "none";
  sarvik::TermDag dag;
  return dag.to_string(term_of(host, host.sort(sort), *v, dag));
}

}  // namespace sort_eval
