// The SDK's error enumerations for operations this system does not call
// (substitution, solutions, sample sets, quadratic messages). They exist so
// that a parse error's reason can hold any of them, with its text.
#pragma once

#include <absl/container/btree_set.h>
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zelqa/ids.h"

namespace zelqa {

struct SubstitutionError {
  enum class Variant {
    RecursiveAssignment,
    CyclicAssignmentDetected,
    ParameterSubstitution,
    UndefinedSubstitutionVariable
  };
  Variant variant;
  VariableID id;  // var_id, parameter or variable

  std::string message() const;
  std::string debug() const;
};

struct SolutionError {
  enum class Variant {
    InconsistentFeasibility,
    InconsistentFeasibilityRelaxed,
    InconsistentVariableValue,
    MissingVariableValue,
    ParameterizedVariable,
    ParameterizedConstraint,
    DuplicateSubscript,
    UnknownConstraintID,
    UnknownVariableName,
    UnknownConstraintName,
    UnknownNamedFunctionID,
    UnknownNamedFunctionName,
    ParameterizedNamedFunction,
    MissingRequiredField,
    InconsistentDecisionVariableID,
    InconsistentConstraintID,
    UndefinedVariableInConstraint,
    InconsistentNamedFunctionID,
  };
  Variant variant;
  std::uint64_t id = 0;        // the identifier, or the key of the Inconsistent...ID variants
  std::uint64_t other_id = 0;  // value_id, or constraint_id of UndefinedVariableInConstraint
  bool provided = false;
  bool computed = false;
  double state_value = 0;
  double substituted_value = 0;
  std::vector<std::int64_t> subscripts{};
  std::string text{};  // name or field

  std::string message() const;
  std::string debug() const;
};

struct SampleSetError {
  enum class Variant {
    InconsistentFeasibility,
    InconsistentFeasibilityRelaxed,
    InconsistentSampleIDs,
    DuplicateSubscripts,
    UnknownVariableName,
    UnknownConstraintName,
    ParameterizedVariable,
    ParameterizedConstraint,
    UnknownSampleIDError,
    NoFeasibleSolution,
    NoFeasibleSolutionRelaxed,
    UnknownNamedFunctionName,
    ParameterizedNamedFunction,
    MissingRequiredField,
    InconsistentDecisionVariableID,
    InconsistentConstraintID,
    InconsistentNamedFunctionID,
  };
  Variant variant;
  std::uint64_t id = 0;  // sample_id, the unknown sample id, or the key
  std::uint64_t value_id = 0;
  bool provided = false;
  bool computed = false;
  absl::btree_set<SampleID> expected{};
  absl::btree_set<SampleID> found{};
  std::vector<std::int64_t> subscripts{};
  std::string text{};  // name or field

  std::string message() const;
  std::string debug() const;
};

// A sample identifier that a sample set does not hold.
struct UnknownSampleIDError {
  SampleID id;

  std::string message() const { return fmt::format("Unknown sample ID: {}", id); }
  std::string debug() const { return fmt::format("UnknownSampleIDError {{ id: {} }}", id); }
};

struct QuadraticParseError {
  enum class Variant { RowLengthMismatch, ColumnLengthMismatch };
  Variant variant;
  std::uint64_t length;        // row or column
  std::uint64_t value_length;  // value

  std::string message() const;
  std::string debug() const;
};

// "[1, 2]": a list of subscripts as the SDK's texts print it.
std::string subscripts_text(const std::vector<std::int64_t>& s);

}  // namespace zelqa
