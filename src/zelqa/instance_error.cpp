// Texts and debug forms of InstanceError.
#include "zelqa/instance_error.h"

#include <fmt/format.h>

namespace zelqa {

namespace {

using V = InstanceError::Variant;

// One row of the table that drives both output forms: message() fills in `text`, while debug()
// builds its output from `name` and the field labels.
struct VariantInfo {
  const char* name;
  // Needs one {} for each value message() passes. It is parsed only at run time, so a placeholder
  // too many throws fmt::format_error when the message is made, not at compile time.
  const char* text;
  // Which identifier type each of the (up to two) id fields prints as:
  // 'v' VariableID, 'c' ConstraintID, 'n' NamedFunctionID, 'p' plain number.
  char first;
  // Zero marks a variant with a single id, and both output methods branch on it.
  char second;
  // Label of the second id in the debug form, left empty where there is none.
  const char* second_name;
};

const VariantInfo& info(V v) {
  // Rows are found by position, so they must stand in the order of the Variant enumerators: a new
  // variant needs its row at the same place, or later ones print another variant's text.
  static const VariantInfo table[] = {
      {"DuplicatedVariableID", "Duplicated variable ID is found in definition: {}", 'v', 0, ""},
      {"DuplicatedConstraintID", "Duplicated constraint ID is found in definition: {}", 'c', 0, ""},
      {"UndefinedVariableID", "Undefined variable ID is used: {}", 'v', 0, ""},
      {"UndefinedConstraintID", "Undefined constraint ID is used: {}", 'c', 0, ""},
      {"NonUniqueVariableID", "Non-unique variable ID is found where uniqueness is required: {}", 'v', 0, ""},
      {"NonUniqueConstraintID", "Non-unique constraint ID is found where uniqueness is required: {}", 'c', 0, ""},
      {"DependentVariableUsed", "Dependent variable cannot be used in objectives or constraints: {}", 'v', 0, ""},
      {"DuplicatedNamedFunctionID", "Duplicated named function ID is found in definition: {}", 'n', 0, ""},
      {"FixedAndDependentVariable", "Variable {} cannot be both fixed (substituted_value set) and dependent", 'v', 0,
       ""},
      {"FixedVariableUsed", "Fixed variable {} (substituted_value set) cannot be used in objectives or constraints",
       'v', 0, ""},
      {"MissingRequiredField", "Required field is missing: {}", 0, 0, ""},
      {"OverlappingConstraintID",
       "Constraint ID {} is in both constraints and removed_constraints, but they must be disjoint", 'c', 0, ""},
      {"UndefinedDependentVariableID", "Variable ID {} in decision_variable_dependency is not in decision_variables",
       'v', 0, ""},
      {"InconsistentDecisionVariableID", "Decision variable map key {} does not match value's id {}", 'v', 'v',
       "value_id"},
      {"InconsistentConstraintID", "Constraint map key {} does not match value's id {}", 'c', 'c', "value_id"},
      {"InconsistentRemovedConstraintID", "Removed constraint map key {} does not match value's id {}", 'c', 'c',
       "value_id"},
      {"InconsistentParameterID", "Parameter map key {} does not match value's id {}", 'v', 'p', "value_id"},
      {"InconsistentNamedFunctionID", "Named function map key {} does not match value's id {}", 'n', 'n', "id"},
  };
  return table[static_cast<int>(v)];
}

// A free function, so `debug` here means the identifier overload from ids.h; inside InstanceError
// the member debug() would hide it.
std::string id_text(char type, std::uint64_t v) {
  switch (type) {
    case 'v':
      return debug(VariableID(v));
    case 'c':
      return debug(ConstraintID(v));
    case 'n':
      return debug(NamedFunctionID(v));
    // Reached by 'p': the bare number, with no type name around it.
    default:
      return std::to_string(v);
  }
}

}  // namespace

std::string InstanceError::message() const {
  const auto& i = info(variant_);
  // Tested first because this variant carries a field name and no id; its zero `second` would
  // otherwise send it to the single-id branch, printing 0.
  if (variant_ == V::MissingRequiredField) return fmt::format(fmt::runtime(i.text), field_);
  if (i.second == 0) return fmt::format(fmt::runtime(i.text), id_text(i.first, a_));
  // InconsistentParameterID with key 3 and value id 5 gives "Parameter map key VariableID(3) does
  // not match value's id 5".
  return fmt::format(fmt::runtime(i.text), id_text(i.first, a_), id_text(i.second, b_));
}

std::string InstanceError::debug() const {
  const auto& i = info(variant_);
  if (variant_ == V::MissingRequiredField) return fmt::format("{} {{ field: \"{}\" }}", i.name, field_);
  if (i.second == 0) return fmt::format("{} {{ id: {} }}", i.name, id_text(i.first, a_));
  // Doubled braces print as single ones: the same error gives "InconsistentParameterID { key:
  // VariableID(3), value_id: 5 }".
  return fmt::format("{} {{ key: {}, {}: {} }}", i.name, id_text(i.first, a_), i.second_name, id_text(i.second, b_));
}

}  // namespace zelqa
