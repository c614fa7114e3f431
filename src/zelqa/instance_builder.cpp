// The instance build: the checks of an instance's parts, in a fixed order.
#include "zelqa/instance.h"

namespace zelqa {

using V = InstanceError::Variant;

InstanceBuilder Instance::builder() { return InstanceBuilder(); }

InstanceBuilder& InstanceBuilder::sense(Sense s) & {
  sense_ = s;
  return *this;
}
InstanceBuilder& InstanceBuilder::objective(Function f) & {
  objective_ = std::move(f);
  return *this;
}
InstanceBuilder& InstanceBuilder::decision_variables(VariableMap m) & {
  decision_variables_ = std::move(m);
  return *this;
}
InstanceBuilder& InstanceBuilder::constraints(ConstraintMap m) & {
  constraints_ = std::move(m);
  return *this;
}
InstanceBuilder& InstanceBuilder::named_functions(NamedFunctionMap m) & {
  named_functions_ = std::move(m);
  return *this;
}

namespace {

std::optional<InstanceError> undefined_variable(const Function& f, const VariableMap& defined) {
  for (auto id : f.variable_ids()) {
    if (!defined.contains(id)) return InstanceError::with_id(V::UndefinedVariableID, id.value);
  }
  return std::nullopt;
}

// The smallest identifier in both sets.
std::optional<VariableID> first_shared(const VariableIDSet& a, const VariableIDSet& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      return *i;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<Instance, Error> InstanceBuilder::build() && {
  if (!sense_) return corvane::err(Error(InstanceError::missing_required_field("sense")));
  if (!objective_) return corvane::err(Error(InstanceError::missing_required_field("objective")));
  if (!decision_variables_) return corvane::err(Error(InstanceError::missing_required_field("decision_variables")));
  if (!constraints_) return corvane::err(Error(InstanceError::missing_required_field("constraints")));
  const VariableMap& vars = *decision_variables_;
  const ConstraintMap& cons = *constraints_;

  for (const auto& [key, v] : vars) {
    if (key != v.id)
      return corvane::err(Error(InstanceError::with_key(V::InconsistentDecisionVariableID, key.value, v.id.value)));
  }
  for (const auto& [key, c] : cons) {
    if (key != c.id)
      return corvane::err(Error(InstanceError::with_key(V::InconsistentConstraintID, key.value, c.id.value)));
  }
  for (const auto& [key, r] : removed_constraints_) {
    if (key != r.constraint.id)
      return corvane::err(
          Error(InstanceError::with_key(V::InconsistentRemovedConstraintID, key.value, r.constraint.id.value)));
  }
  if (auto e = undefined_variable(*objective_, vars)) return corvane::err(Error(*e));
  for (const auto& [key, c] : cons) {
    if (auto e = undefined_variable(c.function, vars)) return corvane::err(Error(*e));
  }
  for (const auto& [key, r] : removed_constraints_) {
    if (auto e = undefined_variable(r.constraint.function, vars)) return corvane::err(Error(*e));
  }
  for (const auto& [key, nf] : named_functions_) {
    if (key != nf.id)
      return corvane::err(Error(InstanceError::with_key(V::InconsistentNamedFunctionID, key.value, nf.id.value)));
    if (auto e = undefined_variable(nf.function, vars)) return corvane::err(Error(*e));
  }
  for (const auto& [key, r] : removed_constraints_) {
    if (cons.contains(key)) return corvane::err(Error(InstanceError::with_id(V::OverlappingConstraintID, key.value)));
  }
  for (const auto& [key, f] : decision_variable_dependency_) {
    if (!vars.contains(key))
      return corvane::err(Error(InstanceError::with_id(V::UndefinedDependentVariableID, key.value)));
  }

  VariableIDSet used = objective_->variable_ids();
  for (const auto& [key, c] : cons) {
    for (auto id : c.function.variable_ids()) used.insert(id);
  }
  VariableIDSet fixed;
  for (const auto& [key, v] : vars) {
    if (v.substituted_value) fixed.insert(fixed.end(), key);
  }
  VariableIDSet dependent;
  for (const auto& [key, f] : decision_variable_dependency_) dependent.insert(dependent.end(), key);
  if (auto id = first_shared(used, dependent))
    return corvane::err(Error(InstanceError::with_id(V::DependentVariableUsed, id->value)));
  if (auto id = first_shared(used, fixed))
    return corvane::err(Error(InstanceError::with_id(V::FixedVariableUsed, id->value)));
  if (auto id = first_shared(fixed, dependent))
    return corvane::err(Error(InstanceError::with_id(V::FixedAndDependentVariable, id->value)));

  HintContext ctx{vars, cons, removed_constraints_};
  auto hints = ConstraintHints::parse(std::move(constraint_hints_).to_message(), ctx);
  if (!hints.ok()) return corvane::err(Error(std::move(hints).error()));

  Instance instance;
  instance.sense = *sense_;
  instance.objective = std::move(*objective_);
  instance.decision_variable_dependency = std::move(decision_variable_dependency_);
  instance.constraint_hints = std::move(hints).value();
  instance.description = std::move(description_);
  instance.decision_variables = std::move(*decision_variables_);
  instance.constraints = std::move(*constraints_);
  instance.removed_constraints = std::move(removed_constraints_);
  instance.named_functions = std::move(named_functions_);
  instance.parameters = std::move(parameters_);
  return instance;
}

}  // namespace zelqa
