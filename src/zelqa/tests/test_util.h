// Small builders of functions and records for the SDK tests.
#pragma once

#include <initializer_list>
#include <optional>
#include <utility>

#include "zelqa/instance.h"

namespace zelqa {

// Reaches the builder slots that have no setter. One definition for every
// test that needs it: the builder befriends this one name.
struct BuilderAccess {
  static RemovedConstraintMap& removed(InstanceBuilder& b) { return b.removed_constraints_; }
  static DependencyMap& dependency(InstanceBuilder& b) { return b.decision_variable_dependency_; }
  static ConstraintHints& hints(InstanceBuilder& b) { return b.constraint_hints_; }
};

}  // namespace zelqa

namespace zelqa::fixtures {

inline VariableID vid(std::uint64_t v) { return VariableID(v); }
inline ConstraintID cid(std::uint64_t v) { return ConstraintID(v); }

// Linear {x_id: c, ...} with an optional constant term, inserted in order.
inline Function lin(std::initializer_list<std::pair<std::uint64_t, double>> terms,
                    std::optional<double> constant = std::nullopt) {
  LinearTerms m;
  for (auto [id, c] : terms) m.emplace(LinearTermKey::variable(VariableID(id)), c);
  if (constant) m.emplace(LinearTermKey::constant(), *constant);
  return Function::linear(std::move(m));
}

struct QTerm {
  std::initializer_list<std::uint64_t> ids;  // 0, 1 or 2 ids
  double c;
};

inline Function quad(std::initializer_list<QTerm> terms) {
  QuadraticTerms m;
  for (const auto& t : terms) {
    auto it = t.ids.begin();
    if (t.ids.size() == 2) {
      m.emplace(QuadraticTermKey::pair(VariableID(it[0]), VariableID(it[1])), t.c);
    } else if (t.ids.size() == 1) {
      m.emplace(QuadraticTermKey::variable(VariableID(it[0])), t.c);
    } else {
      m.emplace(QuadraticTermKey::constant(), t.c);
    }
  }
  return Function::quadratic(std::move(m));
}

inline Function poly(std::initializer_list<QTerm> terms) {
  PolynomialTerms m;
  for (const auto& t : terms) m.emplace(MonomialKey::from_ids(t.ids), t.c);
  return Function::polynomial(std::move(m));
}

inline Function cst(double c) { return Function::constant(Coefficient::try_from(c).value()); }

inline DecisionVariable continuous(std::uint64_t id, std::optional<double> fixed = std::nullopt) {
  return DecisionVariable::create(VariableID(id), Kind::Continuous, Bound::unbounded(), fixed, ATol(1e-6)).value();
}

inline VariableMap variables(std::initializer_list<std::uint64_t> ids) {
  VariableMap m;
  for (auto id : ids) m.emplace(VariableID(id), continuous(id));
  return m;
}

inline Constraint constraint(std::uint64_t id, Function f, Equality eq = Equality::EqualToZero) {
  Constraint c;
  c.id = ConstraintID(id);
  c.function = std::move(f);
  c.equality = eq;
  return c;
}

}  // namespace zelqa::fixtures
