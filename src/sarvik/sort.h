// Sort: what the front end asks of a sort object. Sorts are shared handles
// and are compared by name only, never by the identity of the handle.
// EqSort is the sort of a user-declared e-class.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace sarvik {

class FrontEndHost;

class Sort {
 public:
  virtual ~Sort() = default;

  virtual std::string name() const = 0;
  // True when the values are e-classes.
  virtual bool is_eq_sort() const = 0;
  // The native type in which the sort stores its values, or none.
  virtual std::optional<std::type_index> value_type() const { return std::nullopt; }
  virtual std::string debug_string() const { return name(); }

  // Called only by the host's add_arcsort: first the backend representation,
  // then (when the name was new) the sort's primitives.
  virtual void register_backend_type(FrontEndHost&) const {}
  virtual void register_primitives(FrontEndHost&) const {}
};

using SortPtr = std::shared_ptr<const Sort>;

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
