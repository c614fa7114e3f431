// Sort: every sort of the command language behind one interface: the front
// end looks sorts up by name, the backend learns from them how their values
// are stored, and extraction asks them to turn values back into terms.
// Sorts are shared, immutable handles, compared by name only, never by the
// identity of the handle. The defaults here are an e-class sort's answers;
// base and container sorts override what differs (sort/base_sort.h,
// sort/container_sort.h). EqSort is the sort of a user-declared e-class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <absl/functional/function_ref.h>

#include "sarvik/core-relations/ids.h"
#include "support/internal_error.h"

namespace sarvik {

class BaseValues;
class ContainerValues;
class FrontEndHost;
class TermDag;
using TermId = std::size_t;

class Sort;
using SortPtr = std::shared_ptr<const Sort>;

// The kind of a table column holding values of a sort: e-class ids (also
// containers and function values, whose Values come from the id counter)
// or base values of one registered type.
class ColumnType {
 public:
  enum class Kind : std::uint8_t { Id, Base };

  static ColumnType id() { return ColumnType(Kind::Id, BaseValueId(0)); }
  static ColumnType base(BaseValueId type) { return ColumnType(Kind::Base, type); }

  Kind kind() const { return kind_; }
  // Only for Base.
  BaseValueId base_id() const {
    if (kind_ != Kind::Base) throw corvane::InternalError("an id column has no base value type");
    return base_;
  }
  friend bool operator==(const ColumnType&, const ColumnType&) = default;

 private:
  ColumnType(Kind kind, BaseValueId base) : kind_(kind), base_(base) {}
  Kind kind_;
  BaseValueId base_;
};

// enable_shared_from_this: a container sort registers primitives that hold
// a handle to the sort itself.
class Sort : public std::enable_shared_from_this<Sort> {
 public:
  virtual ~Sort() = default;

  virtual std::string name() const = 0;
  virtual ColumnType column_type(const BaseValues&) const { return ColumnType::id(); }
  // The element, key and value sorts of a container sort, in order.
  virtual std::vector<SortPtr> inner_sorts() const {
    throw corvane::InternalError("inner_sort called on non-container sort: " + name());
  }
  // Called only by the host's add_arcsort, before the name is entered; a
  // host without a backend makes it a no-op for the sorts of this library.
  virtual void register_backend_type(FrontEndHost&) const {}
  // True when the values are e-classes.
  virtual bool is_eq_sort() const = 0;
  virtual bool is_container_sort() const { return false; }
  // Whether a value may hold e-class ids, directly or in nested containers.
  virtual bool contains_eq_sort() const { return false; }
  virtual std::string value_head_name(const ContainerValues&, Value) const { return name(); }
  // The values a container value holds, each with its sort; extraction
  // turns them into terms before the container's own term. The visitor
  // sees each element's sort as the sort holds it (valid as long as the
  // sort and the value's contents are), so a reader of many elements of
  // one sort raises no count per element. The contents are borrowed from
  // the container store for the walk: the visitor registers no container
  // and rebuilds nothing.
  using InnerValueVisitor = absl::FunctionRef<void(const SortPtr& sort, Value value)>;
  virtual void for_each_inner_value(const ContainerValues&, Value, InnerValueVisitor) const {}
  std::vector<std::pair<SortPtr, Value>> inner_values(const ContainerValues& containers, Value v) const {
    std::vector<std::pair<SortPtr, Value>> out;
    for_each_inner_value(containers, v, [&out](const SortPtr& sort, Value value) { out.emplace_back(sort, value); });
    return out;
  }
  // The native type in which the sort stores its values, or none.
  virtual std::optional<std::type_index> value_type() const { return std::nullopt; }
  // Called only by the host's add_arcsort once the name was entered.
  virtual void register_primitives(FrontEndHost&) const {}
  // The term of a container value over the terms of its inner_values.
  virtual TermId reconstruct_termdag_container(const ContainerValues&, Value, TermDag&,
                                               const std::vector<TermId>&) const {
    throw corvane::InternalError("not yet implemented: reconstruct_termdag_container: " + name());
  }
  // The term of a base value.
  virtual TermId reconstruct_termdag_leaf(const BaseValues&, Value, TermDag&) const {
    throw corvane::InternalError("not yet implemented: reconstruct_termdag_leaf: " + name());
  }
  virtual std::string debug_string() const { return name(); }

  SortPtr handle() const { return shared_from_this(); }
};

inline bool same_sort(const SortPtr& a, const SortPtr& b) { return a->name() == b->name(); }

// The sort of first-class function values, as type inference reads it.
class FunctionSortBase : public Sort {
 public:
  virtual const std::vector<std::shared_ptr<const Sort>>& inputs() const = 0;
  virtual const std::shared_ptr<const Sort>& output() const = 0;
};

class EqSort final : public Sort {
 public:
  explicit EqSort(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  bool is_eq_sort() const override { return true; }
  std::string debug_string() const override { return "EqSort { name: \"" + name_ + "\" }"; }

 private:
  std::string name_;
};

}  // namespace sarvik
