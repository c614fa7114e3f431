// Texts and debug forms of the SDK's error enumerations.
#include <gtest/gtest.h>

#include "zelqa/instance_error.h"
#include "zelqa/sdk_errors.h"

namespace zelqa {
namespace errors_test {

using V = InstanceError::Variant;

// Builds one InstanceError per table row and compares its message, and for some rows its debug
// form, with literal text. The factory used depends on what the variant carries: with_id for one
// id, with_key for a map key and the id inside the value, and missing_required_field for a field
// name. The error types in the second test are filled in field by field instead, so those checks
// also show which field feeds which part of the sentence. The texts are compared in full, so any
// change of wording or punctuation has to be made here as well.
TEST(InstanceError, Texts) {
  struct Case {
    InstanceError e;
    const char* text;
    // Null means that the debug form is not checked for this row.
    const char* debug;
  };
  // The same number prints under a different wrapper depending on the variant: 1 becomes
  // VariableID(1) in the first row and ConstraintID(1) in the second. For with_key the first
  // number is the map key and the second the value's own id, so swapping the arguments would swap
  // them in the text.
  const Case cases[] = {
      {InstanceError::with_id(V::DuplicatedVariableID, 1),
       "Duplicated variable ID is found in definition: VariableID(1)", "DuplicatedVariableID { id: VariableID(1) }"},
      {InstanceError::with_id(V::DuplicatedConstraintID, 1),
       "Duplicated constraint ID is found in definition: ConstraintID(1)", nullptr},
      {InstanceError::with_id(V::UndefinedVariableID, 7), "Undefined variable ID is used: VariableID(7)",
       "UndefinedVariableID { id: VariableID(7) }"},
      {InstanceError::with_id(V::UndefinedConstraintID, 12), "Undefined constraint ID is used: ConstraintID(12)",
       nullptr},
      {InstanceError::with_id(V::NonUniqueVariableID, 2),
       "Non-unique variable ID is found where uniqueness is required: VariableID(2)", nullptr},
      {InstanceError::with_id(V::NonUniqueConstraintID, 2),
       "Non-unique constraint ID is found where uniqueness is required: ConstraintID(2)", nullptr},
      {InstanceError::with_id(V::DependentVariableUsed, 3),
       "Dependent variable cannot be used in objectives or constraints: VariableID(3)", nullptr},
      {InstanceError::with_id(V::DuplicatedNamedFunctionID, 3),
       "Duplicated named function ID is found in definition: NamedFunctionID(3)", nullptr},
      {InstanceError::with_id(V::FixedAndDependentVariable, 3),
       "Variable VariableID(3) cannot be both fixed (substituted_value set) and dependent", nullptr},
      {InstanceError::with_id(V::FixedVariableUsed, 3),
       "Fixed variable VariableID(3) (substituted_value set) cannot be used in objectives or constraints", nullptr},
      {InstanceError::missing_required_field("sense"), "Required field is missing: sense",
       "MissingRequiredField { field: \"sense\" }"},
      {InstanceError::with_id(V::OverlappingConstraintID, 4),
       "Constraint ID ConstraintID(4) is in both constraints and removed_constraints, but they must be disjoint",
       nullptr},
      {InstanceError::with_id(V::UndefinedDependentVariableID, 4),
       "Variable ID VariableID(4) in decision_variable_dependency is not in decision_variables", nullptr},
      {InstanceError::with_key(V::InconsistentDecisionVariableID, 1, 2),
       "Decision variable map key VariableID(1) does not match value's id VariableID(2)",
       "InconsistentDecisionVariableID { key: VariableID(1), value_id: VariableID(2) }"},
      {InstanceError::with_key(V::InconsistentConstraintID, 1, 2),
       "Constraint map key ConstraintID(1) does not match value's id ConstraintID(2)", nullptr},
      {InstanceError::with_key(V::InconsistentRemovedConstraintID, 1, 2),
       "Removed constraint map key ConstraintID(1) does not match value's id ConstraintID(2)", nullptr},
      // The value id of a parameter prints as a plain number.
      {InstanceError::with_key(V::InconsistentParameterID, 3, 4),
       "Parameter map key VariableID(3) does not match value's id 4",
       "InconsistentParameterID { key: VariableID(3), value_id: 4 }"},
      // Its second field is named `id`, not `value_id`.
      {InstanceError::with_key(V::InconsistentNamedFunctionID, 1, 2),
       "Named function map key NamedFunctionID(1) does not match value's id NamedFunctionID(2)",
       "InconsistentNamedFunctionID { key: NamedFunctionID(1), id: NamedFunctionID(2) }"},
  };
  // A failed expectation does not stop the loop, so one run reports every row whose text differs.
  for (const auto& c : cases) {
    EXPECT_EQ(c.e.message(), c.text);
    // The guard is required, since comparing a string with a null character pointer is undefined.
    if (c.debug != nullptr) {
      EXPECT_EQ(c.e.debug(), c.debug);
    }
  }
}

TEST(SdkErrors, Texts) {
  // This variant prints its id as a bare 5, whereas the next one, built from the same
  // VariableID(5), prints it with the wrapper.
  SubstitutionError recursive{SubstitutionError::Variant::RecursiveAssignment, VariableID(5)};
  EXPECT_EQ(recursive.message(),
            "Recursive assignment detected: variable 5 cannot be assigned to a function that depends on itself");
  SubstitutionError undefined{SubstitutionError::Variant::UndefinedSubstitutionVariable, VariableID(5)};
  EXPECT_EQ(undefined.message(), "Undefined variable ID is used in substitution: VariableID(5)");

  // Only provided is set; the text shows computed=false, so an error built this way relies on that
  // field's default. The id prints as a plain 2 here, but as SampleID(7) for the unknown sample
  // further down.
  SampleSetError feasibility{SampleSetError::Variant::InconsistentFeasibility};
  feasibility.id = 2;
  feasibility.provided = true;
  EXPECT_EQ(feasibility.message(), "Inconsistent feasibility for sample 2: provided=true, computed=false");
  // Subscripts print as a list in square brackets, while the id sets of the next error use braces.
  SampleSetError dup{SampleSetError::Variant::DuplicateSubscripts};
  dup.text = "x";
  dup.subscripts = {1, 2};
  EXPECT_EQ(dup.message(), "Duplicate subscripts for x: [1, 2]");
  SampleSetError ids{SampleSetError::Variant::InconsistentSampleIDs};
  // Given as 2, 1 and printed as 1, 2: the text lists sample ids in ascending order, so it does
  // not depend on how the set was filled. The found set is left empty and prints as {}.
  ids.expected = {SampleID(2), SampleID(1)};
  EXPECT_EQ(ids.message(), "Inconsistent sample IDs: expected {SampleID(1), SampleID(2)}, found {}");
  SampleSetError unknown{SampleSetError::Variant::UnknownSampleIDError};
  unknown.id = 7;
  EXPECT_EQ(unknown.message(), "Unknown sample ID: SampleID(7)");

  // Numbers print in their shortest form: 1.5 keeps its fraction and 2 has no trailing ".0".
  SolutionError value{SolutionError::Variant::InconsistentVariableValue};
  value.id = 3;
  value.state_value = 1.5;
  value.substituted_value = 2;
  EXPECT_EQ(value.message(), "Inconsistent value for variable 3: state=1.5, substituted_value=2");
  // Two ids of different types share one struct: id is the variable and other_id the constraint.
  // Both are assigned as plain numbers, so only the text reveals a mix-up of the two, which is why
  // they differ here.
  SolutionError in_constraint{SolutionError::Variant::UndefinedVariableInConstraint};
  in_constraint.id = 3;
  in_constraint.other_id = 4;
  EXPECT_EQ(in_constraint.message(),
            "Variable ID VariableID(3) used in constraint ConstraintID(4) is not in decision_variables");

  // The two numbers are positional, column length first and then value length; unequal values make
  // a swapped order visible.
  QuadraticParseError column{QuadraticParseError::Variant::ColumnLengthMismatch, 1, 2};
  EXPECT_EQ(column.message(), "Column length (1) does not match value length (2)");
}

}  // namespace errors_test
}  // namespace zelqa
