// Instance decision variables: every element of a registered decision
// variable as the instance format's record (bound, kind, fixed value,
// subscripts, name, description and the "subscripts" parameter), found by
// name and subscript or by id, and the walks that give a compilation's
// variables, all of them or only the used ones.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane_model/decision_variable.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/errors/dvar_namespace_error.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_namespace.h"
#include "support/result.h"
#include "support/symbol.h"
#include "zelqa/decision_variable.h"
#include "zelqa/function.h"
#include "zelqa/instance.h"

namespace corvane::compiler {

// The instance format's kind of a model kind. The two enumerations list the
// kinds in different orders, so the mapping goes by name.
zelqa::Kind instance_kind(model::DecisionVarKind kind);

// The subscript as compact JSON: "[" + the elements joined by "," + "]",
// integers in decimal, strings as JSON strings; "[]" when empty.
std::string subscript_json(const Subscript& s);

// The record of the element `id` of `entry` (registered under `name`),
// whose subscript is `key`: the stored bound or the kind's default, the
// fixed value at `key` as the substituted value, the default tolerance;
// then the instance subscripts of the element's offset, the name, the
// description and the "subscripts" parameter. The instance format's
// refusal of the bound or the fixed value becomes InvalidDecisionVar. An
// id outside the entry's block, or an element whose instance subscripts
// cannot be given, is an internal error.
Result<zelqa::DecisionVariable, DVarNamespaceError> make_instance_variable(const DecisionVarNamespace& ns,
                                                                           DecisionVarId id, Symbol name,
                                                                           const DecisionVarEntry& entry,
                                                                           const Subscript& key);

// The record of the variable `name` at `key` (empty for a variable without
// subscripts): UnknownName for a name never registered, SubscriptOutOfRange
// ("variable's domain", the variable's shape or keys) for a subscript that
// names none of its elements.
Result<zelqa::DecisionVariable, DVarNamespaceError> get_decision_variable_by_name(const DecisionVarNamespace& ns,
                                                                                  Symbol name, const Subscript& key);

// A registered variable and the entry whose block holds an id.
struct EntryOfId {
  Symbol name;
  const DecisionVarEntry* entry = nullptr;
};

// The entry whose block holds the id, found by binary search over the
// blocks (registration order is id order); nothing for an id at or past
// next_id.
std::optional<EntryOfId> find_entry_of_id(const DecisionVarNamespace& ns, DecisionVarId id);

// The record of an id; UnknownId when no block holds it.
Result<zelqa::DecisionVariable, DVarNamespaceError> get_decision_variable_by_id(const DecisionVarNamespace& ns,
                                                                                DecisionVarId id);

// The ids a compilation's functions refer to: one bit per id below the
// capacity (the namespace's next_id), and an ordered set for any id past
// it, which no block holds and the walk reports.
class UsedVariableIds {
 public:
  explicit UsedVariableIds(std::uint64_t capacity);

  void insert(std::uint64_t id);
  // Every id the function's terms refer to.
  void insert_all(const zelqa::Function& f);
  bool contains(std::uint64_t id) const;
  bool empty() const { return count_ == 0; }
  std::uint64_t size() const { return count_; }

  // The smallest id at or after `from`, or nothing.
  std::optional<std::uint64_t> next_at_or_after(std::uint64_t from) const;
  // The ids in ascending order.
  std::vector<std::uint64_t> ids() const;

 private:
  std::uint64_t capacity_ = 0;
  std::vector<std::uint64_t> words_;
  std::set<std::uint64_t> beyond_;
  std::uint64_t count_ = 0;
};

// Every element of every registered variable, in id order. The first
// refused element ends the walk with its error.
Result<zelqa::VariableMap, DVarNamespaceError> all_variables(const DecisionVarNamespace& ns);

// The records of the used ids, in id order. Every element that
// `fixed_variables` fixes is made too, so that a fixed value the instance
// format refuses fails here as it does in the full walk, and its record is
// kept only when used. The elements are made in id order and the first
// refusal ends the walk; a used id no block holds fails with UnknownId.
Result<zelqa::VariableMap, DVarNamespaceError> variables_for_ids(const DecisionVarNamespace& ns,
                                                                 const UsedVariableIds& used);

}  // namespace corvane::compiler
