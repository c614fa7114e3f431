// Texts and debug forms of the SDK errors this system never raises.
#include "zelqa/sdk_errors.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zelqa/float_text.h"

namespace zelqa {

// Renders four SDK error types as text, each in two forms: message() gives a sentence for a
// reader, debug() the variant name followed by its fields in braces. Both switch on the variant
// and read just the members that this variant uses, so whoever fills an error must set those
// members to match. The same member can mean different things from one variant to the next, and
// the case decides which ID type it is wrapped in before formatting. The small helpers for lists,
// sets and booleans are shared by both forms, which keeps their spelling the same in each.
std::string subscripts_text(const std::vector<std::int64_t>& s) { return fmt::format("[{}]", fmt::join(s, ", ")); }

namespace {

// Builds the parts first because each ID goes through debug() before the join. The btree_set
// iterates in ascending order, so equal sets give equal text. In the format string the doubled
// braces print one literal brace each and the middle pair is the placeholder; an empty set
// therefore gives "{}".
std::string sample_set_text(const absl::btree_set<SampleID>& s) {
  std::vector<std::string> parts;
  for (auto id : s) parts.push_back(debug(id));
  return fmt::format("{{{}}}", fmt::join(parts, ", "));
}

const char* tf(bool b) { return b ? "true" : "false"; }

}  // namespace

// The two variants about a missing or parameter ID hand the whole id to its formatter, while the
// recursive one prints the bare number in id.value. Swapping one for the other would change the
// text. The cyclic variant names no variable and leaves id unread.
std::string SubstitutionError::message() const {
  switch (variant) {
    case Variant::RecursiveAssignment:
      return fmt::format(
          "Recursive assignment detected: variable {} cannot be assigned to a function that depends on itself",
          id.value);
    case Variant::CyclicAssignmentDetected:
      return "Cyclic assignment detected: circular dependency found in variable assignments";
    case Variant::ParameterSubstitution:
      return fmt::format("Cannot substitute parameter {}; use with_parameters to assign parameter values", id);
    case Variant::UndefinedSubstitutionVariable:
      return fmt::format("Undefined variable ID is used in substitution: {}", id);
  }
  // Reached when variant holds none of the listed values. As there is no default label, a new
  // variant without a case can be flagged by the compiler; otherwise it would yield this empty
  // text.
  return "";
}

// Keeps the same split as message(): id.value for the recursive variant and the formatted id for
// the other two. The field label differs by variant (var_id, parameter, variable), so it cannot be
// factored out without changing the output.
std::string SubstitutionError::debug() const {
  switch (variant) {
    case Variant::RecursiveAssignment:
      return fmt::format("RecursiveAssignment {{ var_id: {} }}", id.value);
    case Variant::CyclicAssignmentDetected:
      return "CyclicAssignmentDetected";
    case Variant::ParameterSubstitution:
      return fmt::format("ParameterSubstitution {{ parameter: {} }}", id);
    case Variant::UndefinedSubstitutionVariable:
      return fmt::format("UndefinedSubstitutionVariable {{ variable: {} }}", id);
  }
  return "";
}

// One set of members serves all the variants: id and other_id hold numbers whose kind depends on
// the variant, text holds a variable, constraint or function name or a field name, and the flags
// and doubles belong to the inconsistency cases. Wrapping id in VariableID, ConstraintID or
// NamedFunctionID selects that type's formatter, so a new case must pick the wrapper that fits
// what its id stands for.
std::string SolutionError::message() const {
  using V = Variant;
  switch (variant) {
    case V::InconsistentFeasibility:
      return fmt::format("Inconsistent feasibility for solution: provided={}, computed={}", tf(provided), tf(computed));
    case V::InconsistentFeasibilityRelaxed:
      return fmt::format("Inconsistent feasibility (relaxed) for solution: provided={}, computed={}", tf(provided),
                         tf(computed));
    // The id is printed here, and in the missing-value case below, as the plain member without a
    // VariableID wrapper. The doubles use shortest_text, whereas debug() uses debug_text for the
    // same two values.
    case V::InconsistentVariableValue:
      return fmt::format("Inconsistent value for variable {}: state={}, substituted_value={}", id,
                         shortest_text(state_value), shortest_text(substituted_value));
    case V::MissingVariableValue:
      return fmt::format("Missing value for variable {}: not found in state and no substituted_value", id);
    case V::ParameterizedVariable:
      return "Decision variable with parameters is not supported";
    case V::ParameterizedConstraint:
      return "Constraint with parameters is not supported";
    case V::DuplicateSubscript:
      return fmt::format("Duplicate subscript: {}", subscripts_text(subscripts));
    case V::UnknownConstraintID:
      return fmt::format("Unknown constraint ID: {}", ConstraintID(id));
    case V::UnknownVariableName:
      return fmt::format("No decision variables with name '{}' found", text);
    case V::UnknownConstraintName:
      return fmt::format("No constraint with name '{}' found", text);
    case V::UnknownNamedFunctionID:
      return fmt::format("Unknown named function ID: {}", NamedFunctionID(id));
    case V::UnknownNamedFunctionName:
      return fmt::format("No named function with name '{}' found", text);
    case V::ParameterizedNamedFunction:
      return "Named function with parameters is not supported";
    case V::MissingRequiredField:
      return fmt::format("Required field is missing: {}", text);
    // For the three key mismatch variants, id is the key under which the entry is stored and
    // other_id is the ID the entry itself carries, so both get the same wrapper.
    case V::InconsistentDecisionVariableID:
      return fmt::format("Decision variable key {} does not match value's id {}", VariableID(id), VariableID(other_id));
    case V::InconsistentConstraintID:
      return fmt::format("Constraint key {} does not match value's id {}", ConstraintID(id), ConstraintID(other_id));
    // Here the two members are of different kinds: id is the variable and other_id the constraint
    // that uses it. Exchanging them would still compile but would name the wrong objects.
    case V::UndefinedVariableInConstraint:
      return fmt::format("Variable ID {} used in constraint {} is not in decision_variables", VariableID(id),
                         ConstraintID(other_id));
    case V::InconsistentNamedFunctionID:
      return fmt::format("Named function key {} does not match value's id {}", NamedFunctionID(id),
                         NamedFunctionID(other_id));
  }
  return "";
}

// Mirrors message() case by case, reading the same members with the same wrappers, so a change to
// what a variant stores has to be made in both. Variants without data return the bare name with no
// braces.
std::string SolutionError::debug() const {
  using V = Variant;
  switch (variant) {
    case V::InconsistentFeasibility:
      // The labels are longer than in the message: provided and computed become provided_feasible
      // and computed_feasible, and the relaxed variant adds a _relaxed suffix to both.
      return fmt::format("InconsistentFeasibility {{ provided_feasible: {}, computed_feasible: {} }}", tf(provided),
                         tf(computed));
    case V::InconsistentFeasibilityRelaxed:
      return fmt::format(
          "InconsistentFeasibilityRelaxed {{ provided_feasible_relaxed: {}, computed_feasible_relaxed: {} }}",
          tf(provided), tf(computed));
    case V::InconsistentVariableValue:
      return fmt::format("InconsistentVariableValue {{ id: {}, state_value: {}, substituted_value: {} }}", id,
                         debug_text(state_value), debug_text(substituted_value));
    case V::MissingVariableValue:
      return fmt::format("MissingVariableValue {{ id: {} }}", id);
    case V::ParameterizedVariable:
      return "ParameterizedVariable";
    case V::ParameterizedConstraint:
      return "ParameterizedConstraint";
    case V::DuplicateSubscript:
      return fmt::format("DuplicateSubscript {{ subscripts: {} }}", subscripts_text(subscripts));
    case V::UnknownConstraintID:
      return fmt::format("UnknownConstraintID {{ id: {} }}", ConstraintID(id));
    // The quotes come from the format string and are double here, where message() puts the name in
    // single quotes.
    case V::UnknownVariableName:
      return fmt::format("UnknownVariableName {{ name: \"{}\" }}", text);
    case V::UnknownConstraintName:
      return fmt::format("UnknownConstraintName {{ name: \"{}\" }}", text);
    case V::UnknownNamedFunctionID:
      return fmt::format("UnknownNamedFunctionID {{ id: {} }}", NamedFunctionID(id));
    case V::UnknownNamedFunctionName:
      return fmt::format("UnknownNamedFunctionName {{ name: \"{}\" }}", text);
    case V::ParameterizedNamedFunction:
      return "ParameterizedNamedFunction";
    case V::MissingRequiredField:
      return fmt::format("MissingRequiredField {{ field: \"{}\" }}", text);
    case V::InconsistentDecisionVariableID:
      return fmt::format("InconsistentDecisionVariableID {{ key: {}, value_id: {} }}", VariableID(id),
                         VariableID(other_id));
    case V::InconsistentConstraintID:
      return fmt::format("InconsistentConstraintID {{ key: {}, value_id: {} }}", ConstraintID(id),
                         ConstraintID(other_id));
    case V::UndefinedVariableInConstraint:
      // The second label is constraint_id rather than value_id, since other_id names a constraint
      // in this variant and not the entry's own ID.
      return fmt::format("UndefinedVariableInConstraint {{ id: {}, constraint_id: {} }}", VariableID(id),
                         ConstraintID(other_id));
    case V::InconsistentNamedFunctionID:
      return fmt::format("InconsistentNamedFunctionID {{ key: {}, value_id: {} }}", NamedFunctionID(id),
                         NamedFunctionID(other_id));
  }
  return "";
}

// Follows the same scheme as SolutionError, with value_id in the place of other_id. In the two
// feasibility variants id is the sample that disagrees, printed as the plain member; in the
// unknown-sample case it is wrapped in SampleID, and in the key mismatch cases it is the stored
// key.
std::string SampleSetError::message() const {
  using V = Variant;
  switch (variant) {
    case V::InconsistentFeasibility:
      return fmt::format("Inconsistent feasibility for sample {}: provided={}, computed={}", id, tf(provided),
                         tf(computed));
    case V::InconsistentFeasibilityRelaxed:
      return fmt::format("Inconsistent feasibility (relaxed) for sample {}: provided={}, computed={}", id, tf(provided),
                         tf(computed));
    // Both sets are printed in full rather than as a difference, so the reader has to compare
    // them; their ascending order makes a missing ID easier to spot.
    case V::InconsistentSampleIDs:
      return fmt::format("Inconsistent sample IDs: expected {}, found {}", sample_set_text(expected),
                         sample_set_text(found));
    // Uses two members at once: text for the name and subscripts for the repeated index, so {1, 2}
    // under the name x reads "Duplicate subscripts for x: [1, 2]".
    case V::DuplicateSubscripts:
      return fmt::format("Duplicate subscripts for {}: {}", text, subscripts_text(subscripts));
    case V::UnknownVariableName:
      return fmt::format("No decision variables with name '{}' found", text);
    case V::UnknownConstraintName:
      return fmt::format("No constraint with name '{}' found", text);
    case V::ParameterizedVariable:
      return "Decision variable with parameters is not supported";
    case V::ParameterizedConstraint:
      return "Constraint with parameters is not supported";
    case V::UnknownSampleIDError:
      return fmt::format("Unknown sample ID: {}", SampleID(id));
    case V::NoFeasibleSolution:
      return "No feasible solution found";
    case V::NoFeasibleSolutionRelaxed:
      return "No feasible solution found in relaxed problem";
    case V::UnknownNamedFunctionName:
      return fmt::format("No named function with name '{}' found", text);
    case V::ParameterizedNamedFunction:
      return "Named function with parameters is not supported";
    case V::MissingRequiredField:
      return fmt::format("Required field is missing: {}", text);
    case V::InconsistentDecisionVariableID:
      return fmt::format("Decision variable key {} does not match value's id {}", VariableID(id), VariableID(value_id));
    case V::InconsistentConstraintID:
      return fmt::format("Constraint key {} does not match value's id {}", ConstraintID(id), ConstraintID(value_id));
    case V::InconsistentNamedFunctionID:
      return fmt::format("Named function key {} does not match value's id {}", NamedFunctionID(id),
                         NamedFunctionID(value_id));
  }
  return "";
}

// The variant names match those of SolutionError in many cases but the fields do not: the
// feasibility forms start with sample_id here. Code that compares debug texts therefore cannot
// treat the two types alike.
std::string SampleSetError::debug() const {
  using V = Variant;
  switch (variant) {
    case V::InconsistentFeasibility:
      return fmt::format("InconsistentFeasibility {{ sample_id: {}, provided_feasible: {}, computed_feasible: {} }}",
                         id, tf(provided), tf(computed));
    case V::InconsistentFeasibilityRelaxed:
      // The two adjacent literals join into one format string with three placeholders, the last of
      // them opening the second literal. Arguments are matched by position, so moving a field
      // means moving its argument as well.
      return fmt::format(
          "InconsistentFeasibilityRelaxed {{ sample_id: {}, provided_feasible_relaxed: {}, computed_feasible_relaxed: "
          "{} }}",
          id, tf(provided), tf(computed));
    case V::InconsistentSampleIDs:
      return fmt::format("InconsistentSampleIDs {{ expected: {}, found: {} }}", sample_set_text(expected),
                         sample_set_text(found));
    case V::DuplicateSubscripts:
      return fmt::format("DuplicateSubscripts {{ name: \"{}\", subscripts: {} }}", text, subscripts_text(subscripts));
    case V::UnknownVariableName:
      return fmt::format("UnknownVariableName {{ name: \"{}\" }}", text);
    case V::UnknownConstraintName:
      return fmt::format("UnknownConstraintName {{ name: \"{}\" }}", text);
    case V::ParameterizedVariable:
      return "ParameterizedVariable";
    case V::ParameterizedConstraint:
      return "ParameterizedConstraint";
    case V::UnknownSampleIDError:
      // The name appears twice on purpose of the form: the variant wraps an inner error of the
      // same name, so the output has round brackets around a second name and its braces. The
      // data-carrying variants around it have just the one level.
      return fmt::format("UnknownSampleIDError(UnknownSampleIDError {{ id: {} }})", SampleID(id));
    case V::NoFeasibleSolution:
      return "NoFeasibleSolution";
    case V::NoFeasibleSolutionRelaxed:
      return "NoFeasibleSolutionRelaxed";
    case V::UnknownNamedFunctionName:
      return fmt::format("UnknownNamedFunctionName {{ name: \"{}\" }}", text);
    case V::ParameterizedNamedFunction:
      return "ParameterizedNamedFunction";
    case V::MissingRequiredField:
      return fmt::format("MissingRequiredField {{ field: \"{}\" }}", text);
    // key is the ID the entry is stored under and value_id the one it carries, in the same order
    // as in the message.
    case V::InconsistentDecisionVariableID:
      return fmt::format("InconsistentDecisionVariableID {{ key: {}, value_id: {} }}", VariableID(id),
                         VariableID(value_id));
    case V::InconsistentConstraintID:
      return fmt::format("InconsistentConstraintID {{ key: {}, value_id: {} }}", ConstraintID(id),
                         ConstraintID(value_id));
    case V::InconsistentNamedFunctionID:
      return fmt::format("InconsistentNamedFunctionID {{ key: {}, value_id: {} }}", NamedFunctionID(id),
                         NamedFunctionID(value_id));
  }
  return "";
}

// length is the row count or the column count, depending on the variant, and value_length is the
// number of values. With 3 rows and 2 values the text is "Row length (3) does not match value
// length (2)". There is no switch here: whatever is not RowLengthMismatch gets the column wording,
// so a third variant would need its own test.
std::string QuadraticParseError::message() const {
  if (variant == Variant::RowLengthMismatch)
    return fmt::format("Row length ({}) does not match value length ({})", length, value_length);
  return fmt::format("Column length ({}) does not match value length ({})", length, value_length);
}

// The label before length changes with the variant, row or column, while the second is value in
// both. As in message(), the last return covers everything but RowLengthMismatch.
std::string QuadraticParseError::debug() const {
  if (variant == Variant::RowLengthMismatch)
    return fmt::format("RowLengthMismatch {{ row: {}, value: {} }}", length, value_length);
  return fmt::format("ColumnLengthMismatch {{ column: {}, value: {} }}", length, value_length);
}

}  // namespace zelqa
