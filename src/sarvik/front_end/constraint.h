// Sort inference as constraint solving: constraints over atom terms that
// fix a term's value, tie two terms together, require several constraints
// at once, choose among alternatives, or wait for values before they
// apply. The solver propagates them over one persistent assignment until a
// pass changes nothing. Generic in the variable and the value: type
// inference solves for the sorts of plain-name terms; values are compared
// only through the caller's key (a sort's name), never by identity.
#pragma once

#include <tsl/ordered_set.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/front_end/core.h"
#include "sarvik/sort.h"
#include "support/persistent_hash_map.h"
#include "support/result.h"

namespace sarvik {

// Why a constraint can never hold.
struct ArityMismatch {
  // The atom's terms include its result; `expected` counts them so.
  GenericAtom<std::string, std::string> atom;
  std::size_t expected = 0;
};
struct FunctionMismatch {
  SortPtr expected_output;
  std::vector<SortPtr> expected_input;
  SortPtr actual_output;
  std::vector<SortPtr> actual_input;
};
using ImpossibleCase = std::variant<ArityMismatch, FunctionMismatch>;

std::string impossible_case_debug(const ImpossibleCase& c);

// The debug forms of the values the program solves for.
inline std::string value_debug(const SortPtr& sort) { return sort->debug_string(); }
// The value of the groundedness instance: the term is grounded.
struct Grounded {};
inline std::string value_debug(Grounded) { return "()"; }

// A map from term to value; copies are O(1) and isolated.
template <class Var, class Value>
class VariableAssignment {
 public:
  const Value* get(const Var& var) const { return map_.find(var); }
  void insert(const Var& var, Value value) { map_.insert(var, std::move(value)); }

 private:
  corvane::PersistentHashMap<Var, Value, AtomTermHash<typename Var::VariableType>> map_;
};

// The key under which two values count as the same.
template <class Value>
using ValueKey = std::function<std::string(const Value&)>;

template <class Var, class Value>
class ConstraintError {
 public:
  enum class Kind : std::uint8_t { InconsistentConstraint, UnconstrainedVar, NoConstraintSatisfied,
                                   ImpossibleCaseIdentified };

  // The failing constraint's value first, the present one second.
  static ConstraintError inconsistent(Var var, Value brought, Value present) {
    ConstraintError e(Kind::InconsistentConstraint);
    e.var_ = std::move(var);
    e.values_ = {std::move(brought), std::move(present)};
    return e;
  }
  static ConstraintError unconstrained(Var var) {
    ConstraintError e(Kind::UnconstrainedVar);
    e.var_ = std::move(var);
    return e;
  }
  static ConstraintError none_satisfied(std::vector<ConstraintError> errors) {
    ConstraintError e(Kind::NoConstraintSatisfied);
    e.errors_ = std::move(errors);
    return e;
  }
  static ConstraintError impossible(ImpossibleCase c) {
    ConstraintError e(Kind::ImpossibleCaseIdentified);
    e.case_ = std::move(c);
    return e;
  }

  Kind kind() const { return kind_; }
  const Var& var() const { return *var_; }
  const std::vector<Value>& values() const { return values_; }
  const std::vector<ConstraintError>& errors() const { return errors_; }
  const ImpossibleCase& impossible_case() const { return case_; }

  std::string debug_string() const {
    switch (kind_) {
      case Kind::InconsistentConstraint:
        return "InconsistentConstraint(" + atom_term_debug(*var_) + ", " + value_debug(values_[0]) + ", " +
               value_debug(values_[1]) + ")";
      case Kind::UnconstrainedVar:
        return "UnconstrainedVar(" + atom_term_debug(*var_) + ")";
      case Kind::NoConstraintSatisfied: {
        std::string out = "NoConstraintSatisfied([";
        for (std::size_t i = 0; i < errors_.size(); ++i) {
          if (i > 0) out += ", ";
          out += errors_[i].debug_string();
        }
        return out + "])";
      }
      case Kind::ImpossibleCaseIdentified:
        return "ImpossibleCaseIdentified(" + impossible_case_debug(case_) + ")";
    }
    return {};
  }

 private:
  explicit ConstraintError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<Var> var_;
  std::vector<Value> values_;
  std::vector<ConstraintError> errors_;
  ImpossibleCase case_;
};

template <class Var, class Value>
class InferenceConstraint {
 public:
  using Assignment = VariableAssignment<Var, Value>;
  using Error = ConstraintError<Var, Value>;
  using Box = std::unique_ptr<InferenceConstraint>;
  // Whether the assignment or the constraint changed in a way further
  // passes can use. An error leaves the assignment as it was.
  using Outcome = corvane::Result<bool, Error>;

  virtual ~InferenceConstraint() = default;
  virtual Box clone_box() const = 0;
  virtual Outcome update(Assignment& assignment, const ValueKey<Value>& key) = 0;
  virtual std::string pretty() const = 0;
};

template <class Var, class Value>
using ConstraintBox = std::unique_ptr<InferenceConstraint<Var, Value>>;

namespace constraint_detail {

template <class Var, class Value>
std::string join_pretty(const std::vector<ConstraintBox<Var, Value>>& items, const char* separator) {
  std::string out = "(";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i]->pretty();
  }
  return out + ")";
}

template <class Var, class Value>
std::vector<ConstraintBox<Var, Value>> clone_all(const std::vector<ConstraintBox<Var, Value>>& items) {
  std::vector<ConstraintBox<Var, Value>> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(item->clone_box());
  return out;
}

}  // namespace constraint_detail

// x and y have the same value.
template <class Var, class Value>
class EqualConstraint final : public InferenceConstraint<Var, Value> {
 public:
  using Base = InferenceConstraint<Var, Value>;
  EqualConstraint(Var x, Var y) : x_(std::move(x)), y_(std::move(y)) {}

  typename Base::Box clone_box() const override { return std::make_unique<EqualConstraint>(*this); }
  typename Base::Outcome update(typename Base::Assignment& a, const ValueKey<Value>& key) override {
    const Value* x = a.get(x_);
    const Value* y = a.get(y_);
    if (x != nullptr && y != nullptr) {
      if (key(*x) == key(*y)) return false;
      return corvane::err(Base::Error::inconsistent(x_, *x, *y));
    }
    if (x != nullptr) {
      a.insert(y_, *x);
      return true;
    }
    if (y != nullptr) {
      a.insert(x_, *y);
      return true;
    }
    return false;
  }
  std::string pretty() const override { return atom_term_debug(x_) + " = " + atom_term_debug(y_); }

 private:
  Var x_;
  Var y_;
};

// x has the value v.
template <class Var, class Value>
class AssignConstraint final : public InferenceConstraint<Var, Value> {
 public:
  using Base = InferenceConstraint<Var, Value>;
  AssignConstraint(Var x, Value v) : x_(std::move(x)), v_(std::move(v)) {}

  typename Base::Box clone_box() const override { return std::make_unique<AssignConstraint>(*this); }
  typename Base::Outcome update(typename Base::Assignment& a, const ValueKey<Value>& key) override {
    if (const Value* present = a.get(x_)) {
      if (key(*present) == key(v_)) return false;
      return corvane::err(Base::Error::inconsistent(x_, v_, *present));
    }
    a.insert(x_, v_);
    return true;
  }
  std::string pretty() const override { return atom_term_debug(x_) + " = " + value_debug(v_); }

 private:
  Var x_;
  Value v_;
};

// All members hold. One update updates each once; the solver's passes
// repeat them.
template <class Var, class Value>
class AllConstraint final : public InferenceConstraint<Var, Value> {
 public:
  using Base = InferenceConstraint<Var, Value>;
  explicit AllConstraint(std::vector<ConstraintBox<Var, Value>> members) : members_(std::move(members)) {}

  typename Base::Box clone_box() const override {
    return std::make_unique<AllConstraint>(constraint_detail::clone_all(members_));
  }
  typename Base::Outcome update(typename Base::Assignment& a, const ValueKey<Value>& key) override {
    typename Base::Assignment snapshot = a;
    bool changed = false;
    for (auto& member : members_) {
      auto outcome = member->update(a, key);
      if (!outcome.ok()) {
        a = std::move(snapshot);
        return corvane::err(std::move(outcome).error());
      }
      changed = outcome.value() || changed;
    }
    return changed;
  }
  std::string pretty() const override { return constraint_detail::join_pretty(members_, " /\\ "); }

 private:
  std::vector<ConstraintBox<Var, Value>> members_;
};

// Exactly one alternative holds. While several can still hold, the choice
// waits and assigns nothing; once only one can, the constraint collapses
// to it for good.
template <class Var, class Value>
class ExactlyOneConstraint final : public InferenceConstraint<Var, Value> {
 public:
  using Base = InferenceConstraint<Var, Value>;
  explicit ExactlyOneConstraint(std::vector<ConstraintBox<Var, Value>> alternatives)
      : alternatives_(std::move(alternatives)) {}

  typename Base::Box clone_box() const override {
    return std::make_unique<ExactlyOneConstraint>(constraint_detail::clone_all(alternatives_));
  }
  typename Base::Outcome update(typename Base::Assignment& a, const ValueKey<Value>& key) override {
    typename Base::Assignment entry = a;
    auto backup = constraint_detail::clone_all(alternatives_);
    typename Base::Assignment working = a;
    auto alternatives = std::move(alternatives_);
    alternatives_.clear();
    std::vector<typename Base::Error> errors;
    enum class Found : std::uint8_t { None, One, Several } found = Found::None;
    ConstraintBox<Var, Value> chosen;
    bool chosen_changed = false;
    for (auto& alternative : alternatives) {
      auto outcome = alternative->update(a, key);
      if (!outcome.ok()) {
        errors.push_back(std::move(outcome).error());
        continue;
      }
      if (found == Found::One) {
        found = Found::Several;
        break;
      }
      found = Found::One;
      chosen = std::move(alternative);
      chosen_changed = outcome.value();
      // Later alternatives are tried against the state on entry.
      if (chosen_changed) std::swap(a, working);
    }
    switch (found) {
      case Found::None:
        alternatives_ = std::move(backup);
        a = std::move(entry);
        return corvane::err(Base::Error::none_satisfied(std::move(errors)));
      case Found::One:
        alternatives_.push_back(std::move(chosen));
        a = std::move(working);
        return chosen_changed;
      case Found::Several:
        alternatives_ = std::move(backup);
        a = std::move(entry);
        return false;
    }
    return false;
  }
  std::string pretty() const override { return constraint_detail::join_pretty(alternatives_, " \\/ "); }

 private:
  std::vector<ConstraintBox<Var, Value>> alternatives_;
};

// Can never hold.
template <class Var, class Value>
class FailingConstraint final : public InferenceConstraint<Var, Value> {
 public:
  using Base = InferenceConstraint<Var, Value>;
  explicit FailingConstraint(ImpossibleCase c) : case_(std::move(c)) {}

  typename Base::Box clone_box() const override { return std::make_unique<FailingConstraint>(*this); }
  typename Base::Outcome update(typename Base::Assignment&, const ValueKey<Value>&) override {
    return corvane::err(Base::Error::impossible(case_));
  }
  std::string pretty() const override { return impossible_case_debug(case_); }

 private:
  ImpossibleCase case_;
};

// Once every listed variable has a value, the constraint the builder makes
// from those values holds.
template <class Var, class Value>
class DeferredConstraint final : public InferenceConstraint<Var, Value> {
 public:
  using Base = InferenceConstraint<Var, Value>;
  using Builder = std::function<ConstraintBox<Var, Value>(const std::vector<Value>&)>;

  DeferredConstraint(std::vector<Var> vars, Var display, std::shared_ptr<const Builder> builder)
      : vars_(std::move(vars)), display_(std::move(display)), builder_(std::move(builder)) {}

  typename Base::Box clone_box() const override {
    auto copy = std::make_unique<DeferredConstraint>(vars_, display_, builder_);
    if (built_) copy->built_ = built_->clone_box();
    return copy;
  }
  typename Base::Outcome update(typename Base::Assignment& a, const ValueKey<Value>& key) override {
    bool became_ready = false;
    if (!built_) {
      std::vector<Value> values;
      values.reserve(vars_.size());
      for (const Var& var : vars_) {
        const Value* value = a.get(var);
        if (value == nullptr) return false;
        values.push_back(*value);
      }
      built_ = (*builder_)(values);
      builder_.reset();
      became_ready = true;
    }
    auto outcome = built_->update(a, key);
    if (!outcome.ok()) return outcome;
    return became_ready || outcome.value();
  }
  std::string pretty() const override {
    std::string vars;
    for (std::size_t i = 0; i < vars_.size(); ++i) {
      if (i > 0) vars += ", ";
      vars += atom_term_debug(vars_[i]);
    }
    return vars + " => " + atom_term_debug(display_) + "(" + vars + ")";
  }

 private:
  std::vector<Var> vars_;
  Var display_;
  std::shared_ptr<const Builder> builder_;
  ConstraintBox<Var, Value> built_;
};

template <class Var, class Value>
struct ConstraintProblem {
  using Assignment = VariableAssignment<Var, Value>;
  using Error = ConstraintError<Var, Value>;

  std::vector<ConstraintBox<Var, Value>> constraints;
  // The terms that must have a value once solved, in insertion order, so
  // the first unassigned one is the same on every run.
  tsl::ordered_set<Var, AtomTermHash<typename Var::VariableType>> range;

  // Passes over every constraint until one changes nothing; the first
  // error ends solving.
  corvane::Result<Assignment, Error> solve(const ValueKey<Value>& key) && {
    Assignment assignment;
    bool changed = true;
    while (changed) {
      changed = false;
      for (auto& constraint : constraints) {
        auto outcome = constraint->update(assignment, key);
        if (!outcome.ok()) return corvane::err(std::move(outcome).error());
        changed = outcome.value() || changed;
      }
    }
    for (const Var& var : range) {
      if (assignment.get(var) == nullptr) return corvane::err(Error::unconstrained(var));
    }
    return assignment;
  }
};

// The instance of type inference: plain-name terms, sorts keyed by name.
using TypeConstraintBox = ConstraintBox<PlainAtomTerm, SortPtr>;
using TypeAssignment = VariableAssignment<PlainAtomTerm, SortPtr>;
using TypeConstraintError = ConstraintError<PlainAtomTerm, SortPtr>;
using TypeProblem = ConstraintProblem<PlainAtomTerm, SortPtr>;
inline std::string sort_key(const SortPtr& sort) { return sort->name(); }

inline TypeConstraintBox assign_constraint(PlainAtomTerm term, SortPtr sort) {
  return std::make_unique<AssignConstraint<PlainAtomTerm, SortPtr>>(std::move(term), std::move(sort));
}
inline TypeConstraintBox equal_constraint(PlainAtomTerm x, PlainAtomTerm y) {
  return std::make_unique<EqualConstraint<PlainAtomTerm, SortPtr>>(std::move(x), std::move(y));
}
inline TypeConstraintBox failing_constraint(ImpossibleCase c) {
  return std::make_unique<FailingConstraint<PlainAtomTerm, SortPtr>>(std::move(c));
}
inline TypeConstraintBox all_constraint(std::vector<TypeConstraintBox> members) {
  return std::make_unique<AllConstraint<PlainAtomTerm, SortPtr>>(std::move(members));
}
inline TypeConstraintBox exactly_one_constraint(std::vector<TypeConstraintBox> alternatives) {
  return std::make_unique<ExactlyOneConstraint<PlainAtomTerm, SortPtr>>(std::move(alternatives));
}

}  // namespace sarvik
