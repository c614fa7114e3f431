// ContainerSortImpl<C>: a container sort presented to the engine. C is the
// declared sort (its name and inner sorts) and says how its values look:
// the content type registered with ContainerValues (C::Contents, also the
// sort's value type), the head name and inner values of a value, its
// primitives and the term of a value over its elements' terms. The rest
// is the same for every container sort.
//
// ClosurePrimitive is the primitive the container sorts build most: a
// name, a type constraint and a body that reads and registers contents.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "sarvik/core-relations/containers/container_primitives.h"
#include "sarvik/core-relations/containers/container_values.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/front_end/front_end_host.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/sort.h"
#include "sarvik/sort/primitive_templates.h"

namespace sarvik {

template <class C>
class ContainerSortImpl final : public Sort {
 public:
  using Contents = typename C::Contents;

  explicit ContainerSortImpl(C sort) : sort_(std::move(sort)) {}

  const C& container() const { return sort_; }

  std::string name() const override { return sort_.name; }
  std::vector<SortPtr> inner_sorts() const override { return sort_.inner_sorts(); }
  // Every container sort shares the one store of its content type; a host
  // without a backend stores no values.
  void register_backend_type(FrontEndHost& host) const override {
    Database* db = host.backend_database();
    std::optional<ContainerBackendIds> ids = host.container_backend_ids();
    if (db == nullptr || !ids) return;
    db->container_values().register_container_type<Contents>(ids->id_counter,
                                                             container_merge(ids->timestamp_counter, ids->union_find));
  }
  bool is_eq_sort() const override { return false; }
  bool is_container_sort() const override { return true; }
  // Inner e-class sorts first, then nested containers, as the flag of the
  // contents is computed the same way.
  bool contains_eq_sort() const override {
    const std::vector<SortPtr> inner = sort_.inner_sorts();
    for (const SortPtr& s : inner) {
      if (s->is_eq_sort()) return true;
    }
    for (const SortPtr& s : inner) {
      if (s->contains_eq_sort()) return true;
    }
    return false;
  }
  std::string value_head_name(const ContainerValues& containers, Value v) const override {
    return sort_.value_head_name(containers, v);
  }
  void for_each_inner_value(const ContainerValues& containers, Value v, InnerValueVisitor visit) const override {
    sort_.for_each_inner_value(containers, v, visit);
  }
  std::optional<std::type_index> value_type() const override { return std::type_index(typeid(Contents)); }
  void register_primitives(FrontEndHost& host) const override { sort_.register_primitives(host, handle()); }
  TermId reconstruct_termdag_container(const ContainerValues& containers, Value v, TermDag& termdag,
                                       const std::vector<TermId>& elements) const override {
    return sort_.reconstruct(containers, v, termdag, elements);
  }
  TermId reconstruct_termdag_leaf(const BaseValues&, Value, TermDag&) const override {
    throw corvane::InternalError("not yet implemented: reconstruct_termdag_leaf: " + name());
  }
  std::string debug_string() const override { return "ContainerSortImpl(" + sort_.debug_string() + ")"; }

 private:
  C sort_;
};

// Whether contents over this sort's values must be rebuilt after unions.
inline bool needs_rebuild(const Sort& element) { return element.is_eq_sort() || element.contains_eq_sort(); }

class ClosurePrimitive final : public Primitive {
 public:
  using Body = std::function<std::optional<Value>(ExecutionState&, std::span<const Value>)>;

  ClosurePrimitive(std::string name, ConstraintFactory constraint, Body body)
      : name_(std::move(name)), constraint_(std::move(constraint)), body_(std::move(body)) {}

  std::string name() const override { return name_; }
  std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const override { return constraint_(span); }
  std::optional<Value> apply(ExecutionState& state, std::span<const Value> args) const override {
    return body_(state, args);
  }

 private:
  std::string name_;
  ConstraintFactory constraint_;
  Body body_;
};

// The container registry of the state a primitive runs in.
ContainerValues& state_containers(ExecutionState& state);

// Registers a fixed-signature closure primitive without a validator: the
// body runs after the argument count was checked.
void add_closure_primitive(FrontEndHost& host, std::string name, std::vector<SortPtr> signature,
                           ClosurePrimitive::Body body);

// The contents of a container Value; a Value that names none is an
// internal inconsistency (type checking rules it out).
template <class Contents>
ContainerRef<Contents> contents_of(const ContainerValues& containers, Value v, const char* what) {
  ContainerRef<Contents> c = containers.get_val<Contents>(v);
  if (!c) throw corvane::InternalError(std::string(what) + " of a value that is no such container");
  return c;
}
// As contents_of, borrowed (valid until the container store is next
// written): for walks over the elements, such as for_each_inner_value.
template <class Contents>
const Contents& borrowed_contents_of(const ContainerValues& containers, Value v, const char* what) {
  const Contents* c = containers.borrow_val<Contents>(v);
  if (c == nullptr) throw corvane::InternalError(std::string(what) + " of a value that is no such container");
  return *c;
}

// The one element sort of a Vec, Set or MultiSet declaration, or the type
// error: not exactly one argument is Arity over the application, an
// argument that is no plain name or no declared sort UndefinedSort.
corvane::Result<SortPtr, TypeError> single_element_sort(const TypeInfo& type_info, const char* presort,
                                                        const std::vector<Expr>& args);
// The sort named by a plain-name argument, or UndefinedSort.
corvane::Result<SortPtr, TypeError> argument_sort(const TypeInfo& type_info, const Expr& arg);

}  // namespace sarvik
