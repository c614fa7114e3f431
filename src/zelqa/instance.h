// The instance domain model: constraints, named functions, removed
// constraints, constraint hints and the Instance itself, with its builder.
// Ordered maps keyed by identifier are walked in ascending order everywhere.
#pragma once

#include <absl/container/btree_set.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"
#include "zelqa/decision_variable.h"
#include "zelqa/encode.h"
#include "zelqa/error.h"
#include "zelqa/function.h"
#include "zelqa/id_map.h"
#include "zelqa/ids.h"
#include "zelqa/variable_map.h"
#include "zelqa/v1/instance.pb.h"

namespace zelqa {

enum class Sense { Minimize, Maximize };
enum class Equality { EqualToZero, LessThanOrEqualToZero };

class Constraint {
 public:
  ConstraintID id;
  Function function;
  Equality equality = Equality::EqualToZero;
  std::optional<std::string> name;
  // A family's row has one or two subscripts: kept inside the record, as
  // a variable's are, so 10^5 rows cost no allocation each for them.
  VariableSubscripts subscripts;
  Parameters parameters;
  std::optional<std::string> description;

  VariableIDSet variable_ids() const { return function.variable_ids(); }
  VariableIDSet required_ids() const { return variable_ids(); }
  v1::Constraint to_message() &&;
  // Fills `out` (which may live on an arena) instead of returning a message.
  void to_message(v1::Constraint* out) &&;
};

struct NamedFunction {
  NamedFunctionID id;
  Function function;
  std::optional<std::string> name;
  std::vector<std::int64_t> subscripts;
  Parameters parameters;
  std::optional<std::string> description;

  v1::NamedFunction to_message() &&;
  // Fills `out` (which may live on an arena) instead of returning a message.
  void to_message(v1::NamedFunction* out) &&;
};

struct RemovedConstraint {
  Constraint constraint;
  std::string removed_reason;
  Parameters removed_reason_parameters;

  v1::RemovedConstraint to_message() &&;
  // Fills `out` (which may live on an arena) instead of returning a message.
  void to_message(v1::RemovedConstraint* out) &&;
};

// Constraints are many and made in id order: a flat array. Variables are
// a VariableMap (variable_map.h).
using ConstraintMap = IdMap<ConstraintID, Constraint>;
using RemovedConstraintMap = std::map<ConstraintID, RemovedConstraint>;
using NamedFunctionMap = std::map<NamedFunctionID, NamedFunction>;
// Variables defined by a function of other variables. Kept ordered so that
// checks and output walk it deterministically.
using DependencyMap = std::map<VariableID, Function>;

// What a hint check looks identifiers up in: the key sets of an instance's
// decision variables, active constraints and removed constraints.
struct HintContext {
  const VariableMap& decision_variables;
  const ConstraintMap& constraints;
  const RemovedConstraintMap& removed_constraints;

  bool known(ConstraintID id) const { return constraints.contains(id) || removed_constraints.contains(id); }
  bool removed(ConstraintID id) const { return removed_constraints.contains(id); }
};

struct OneHot {
  ConstraintID constraint_id;
  absl::btree_set<VariableID> decision_variables;

  v1::OneHot to_message() &&;
  // Fills `out` (which may live on an arena) instead of returning a message.
  void to_message(v1::OneHot* out) &&;
  static Result<OneHot, ParseError> parse(const v1::OneHot& message, const HintContext& ctx);
  friend bool operator==(const OneHot&, const OneHot&) = default;
};

struct Sos1 {
  ConstraintID binary_constraint_id;
  absl::btree_set<ConstraintID> big_m_constraint_ids;
  absl::btree_set<VariableID> decision_variables;

  v1::Sos1 to_message() &&;
  // Fills `out` (which may live on an arena) instead of returning a message.
  void to_message(v1::Sos1* out) &&;
  static Result<Sos1, ParseError> parse(const v1::Sos1& message, const HintContext& ctx);
  friend bool operator==(const Sos1&, const Sos1&) = default;
};

struct ConstraintHints {
  std::vector<OneHot> one_hot_constraints;
  std::vector<Sos1> sos1_constraints;

  bool empty() const { return one_hot_constraints.empty() && sos1_constraints.empty(); }
  v1::ConstraintHints to_message() &&;
  // Fills `out` (which may live on an arena) instead of returning a message.
  void to_message(v1::ConstraintHints* out) &&;
  // Parses every hint (the first failure is returned with its path), then
  // drops, with a debug log line, the hints that refer to removed constraints.
  static Result<ConstraintHints, ParseError> parse(const v1::ConstraintHints& message, const HintContext& ctx);
  friend bool operator==(const ConstraintHints&, const ConstraintHints&) = default;
};

class InstanceBuilder;

class Instance {
 public:
  static InstanceBuilder builder();

  Sense sense = Sense::Minimize;
  Function objective;
  VariableMap decision_variables;
  ConstraintMap constraints;
  RemovedConstraintMap removed_constraints;
  NamedFunctionMap named_functions;
  DependencyMap decision_variable_dependency;
  ConstraintHints constraint_hints;
  std::optional<v1::ParameterValues> parameters;
  std::optional<v1::InstanceDescription> description;

  // Replaces the hints after checking them against this instance. Hints on
  // removed constraints are refused, then the hints are parsed back from
  // their message form. On failure the instance keeps its previous hints.
  [[nodiscard]] Result<corvane::Unit, Error> set_constraint_hints(ConstraintHints hints);
  [[nodiscard]] Result<corvane::Unit, Error> add_constraint_hints(ConstraintHints hints) {
    return set_constraint_hints(std::move(hints));
  }

  HintContext hint_context() const { return {decision_variables, constraints, removed_constraints}; }

  v1::Instance to_message() &&;
  // Fills `out` (which may live on an arena) instead of returning a message.
  void to_message(v1::Instance* out) &&;

 private:
  friend class InstanceBuilder;
  Instance() = default;
};

class InstanceBuilder {
 public:
  InstanceBuilder() = default;

  // Each setter stores its argument (the last call wins) and returns the builder.
  InstanceBuilder& sense(Sense s) &;
  InstanceBuilder& objective(Function f) &;
  InstanceBuilder& decision_variables(VariableMap m) &;
  InstanceBuilder& constraints(ConstraintMap m) &;
  InstanceBuilder& named_functions(NamedFunctionMap m) &;
  InstanceBuilder&& sense(Sense s) && { return std::move(sense(s)); }
  InstanceBuilder&& objective(Function f) && { return std::move(objective(std::move(f))); }
  InstanceBuilder&& decision_variables(VariableMap m) && { return std::move(decision_variables(std::move(m))); }
  InstanceBuilder&& constraints(ConstraintMap m) && { return std::move(constraints(std::move(m))); }
  InstanceBuilder&& named_functions(NamedFunctionMap m) && { return std::move(named_functions(std::move(m))); }

  // Checks the parts against each other in a fixed order and stops at the
  // first violation; otherwise moves every part into a new Instance.
  Result<Instance, Error> build() &&;

 private:
  friend struct BuilderAccess;  // for tests of slots that have no setter
  std::optional<Sense> sense_;
  std::optional<Function> objective_;
  std::optional<VariableMap> decision_variables_;
  std::optional<ConstraintMap> constraints_;
  NamedFunctionMap named_functions_;
  RemovedConstraintMap removed_constraints_;
  DependencyMap decision_variable_dependency_;
  ConstraintHints constraint_hints_;
  std::optional<v1::ParameterValues> parameters_;
  std::optional<v1::InstanceDescription> description_;
};

}  // namespace zelqa
