// The instance build: the checks of an instance's parts, in a fixed order.
#include <absl/container/flat_hash_set.h>

#include "zelqa/instance.h"
#include "zelqa/sorted_id_set.h"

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

using IdSet = absl::flat_hash_set<std::uint64_t>;

// The smallest id of `f` for which `pred` holds.
template <class Pred>
std::optional<VariableID> smallest_id_where(const Function& f, Pred pred) {
  std::optional<VariableID> found;
  f.for_each_variable_id([&](VariableID id) {
    if ((!found || id < *found) && pred(id)) found = id;
  });
  return found;
}

std::optional<InstanceError> undefined_variable(const Function& f, const SortedIdSet& defined) {
  auto id = smallest_id_where(f, [&](VariableID v) { return !defined.contains(v.value); });
  if (!id) return std::nullopt;
  return InstanceError::with_id(V::UndefinedVariableID, id->value);
}

// The smallest id used by the objective or an active constraint that is in `ids`.
std::optional<VariableID> first_used_in(const Function& objective, const ConstraintMap& cons, const IdSet& ids) {
  if (ids.empty()) return std::nullopt;
  auto in_ids = [&](VariableID v) { return ids.contains(v.value); };
  std::optional<VariableID> found = smallest_id_where(objective, in_ids);
  for (const auto& [key, c] : cons) {
    auto id = smallest_id_where(c.function, in_ids);
    if (id && (!found || *id < *found)) found = id;
  }
  return found;
}

}  // namespace

Result<Instance, Error> InstanceBuilder::build() && {
  if (!sense_) return corvane::err(Error(InstanceError::missing_required_field("sense")));
  if (!objective_) return corvane::err(Error(InstanceError::missing_required_field("objective")));
  if (!decision_variables_) return corvane::err(Error(InstanceError::missing_required_field("decision_variables")));
  if (!constraints_) return corvane::err(Error(InstanceError::missing_required_field("constraints")));
  const VariableMap& vars = *decision_variables_;
  const ConstraintMap& cons = *constraints_;
  // Membership tests run once per term; which id is reported never
  // depends on how the set holds them.
  const SortedIdSet defined = vars.id_set();

  // A block's elements are consistent and unfixed by construction.
  for (const auto& [key, v] : vars.records()) {
    if (key != v.id)
      return corvane::err(Error(InstanceError::with_key(V::InconsistentDecisionVariableID, key.value, v.id.value)));
  }
  // One sweep over the constraints checks their ids and their variables;
  // a constraint's undefined variable is reported where the checks before
  // it would have passed, as if each check had a sweep of its own.
  std::optional<InstanceError> undefined_in_constraint;
  for (const auto& [key, c] : cons) {
    if (key != c.id)
      return corvane::err(Error(InstanceError::with_key(V::InconsistentConstraintID, key.value, c.id.value)));
    if (!undefined_in_constraint) undefined_in_constraint = undefined_variable(c.function, defined);
  }
  for (const auto& [key, r] : removed_constraints_) {
    if (key != r.constraint.id)
      return corvane::err(
          Error(InstanceError::with_key(V::InconsistentRemovedConstraintID, key.value, r.constraint.id.value)));
  }
  if (auto e = undefined_variable(*objective_, defined)) return corvane::err(Error(*e));
  if (undefined_in_constraint) return corvane::err(Error(*undefined_in_constraint));
  for (const auto& [key, r] : removed_constraints_) {
    if (auto e = undefined_variable(r.constraint.function, defined)) return corvane::err(Error(*e));
  }
  for (const auto& [key, nf] : named_functions_) {
    if (key != nf.id)
      return corvane::err(Error(InstanceError::with_key(V::InconsistentNamedFunctionID, key.value, nf.id.value)));
    if (auto e = undefined_variable(nf.function, defined)) return corvane::err(Error(*e));
  }
  for (const auto& [key, r] : removed_constraints_) {
    if (cons.contains(key)) return corvane::err(Error(InstanceError::with_id(V::OverlappingConstraintID, key.value)));
  }
  for (const auto& [key, f] : decision_variable_dependency_) {
    if (!vars.contains(key))
      return corvane::err(Error(InstanceError::with_id(V::UndefinedDependentVariableID, key.value)));
  }

  // Fixed and dependent variables are usually few: each check looks the used
  // ids up in them instead of collecting every used id.
  IdSet fixed;
  for (const auto& [key, v] : vars.records()) {
    if (v.substituted_value) fixed.insert(key.value);
  }
  IdSet dependent;
  for (const auto& [key, f] : decision_variable_dependency_) dependent.insert(key.value);
  if (auto id = first_used_in(*objective_, cons, dependent))
    return corvane::err(Error(InstanceError::with_id(V::DependentVariableUsed, id->value)));
  if (auto id = first_used_in(*objective_, cons, fixed))
    return corvane::err(Error(InstanceError::with_id(V::FixedVariableUsed, id->value)));
  for (const auto& [key, f] : decision_variable_dependency_) {  // ascending, so the first hit is the smallest
    if (fixed.contains(key.value))
      return corvane::err(Error(InstanceError::with_id(V::FixedAndDependentVariable, key.value)));
  }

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
