// zelqa::DecisionVariable and its checked constructor, which fits the bound
// to the variable's kind and checks a fixed value against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"
#include "zelqa/ids.h"
#include "zelqa/parameters.h"
#include "zelqa/scalars.h"
#include "zelqa/variable_subscripts.h"

namespace zelqa {

namespace v1 {
class DecisionVariable;
}

enum class Kind { Continuous, Integer, Binary, SemiContinuous, SemiInteger };
std::string_view name(Kind k);

struct DecisionVariableError {
  enum class Variant {
    BoundInconsistentToKind,
    SubstitutedValueOverwrite,
    SubstitutedValueInconsistent,
    EmptyBoundIntersection
  };
  Variant variant;
  VariableID id;
  Kind kind = Kind::Continuous;
  Bound bound{0, 0};          // the bound; existing_bound for EmptyBoundIntersection
  Bound new_bound{0, 0};      // EmptyBoundIntersection
  double previous_value = 0;  // SubstitutedValueOverwrite
  double value = 0;           // new_value or substituted_value
  ATol atol{0};

  std::string message() const;
  std::string debug() const;
};

class DecisionVariable {
 public:
  // Fits `bound` to `kind` with the tolerance and checks `substituted_value`
  // against the fitted bound (and integrality for Integer, Binary and
  // SemiInteger).
  static Result<DecisionVariable, DecisionVariableError> create(VariableID id, Kind kind, Bound bound,
                                                                std::optional<double> substituted_value, ATol atol);

  VariableID id;
  Kind kind;
  Bound bound;
  std::optional<double> substituted_value;
  std::optional<std::string> name;
  VariableSubscripts subscripts;
  Parameters parameters;
  std::optional<std::string> description;

  v1::DecisionVariable to_message() &&;
  // Fills `out` (which may live on an arena) instead of returning a message.
  void to_message(v1::DecisionVariable *out) &&;

 private:
  DecisionVariable(VariableID i, Kind k, Bound b, std::optional<double> v)
      : id(i), kind(k), bound(b), substituted_value(v) {}
};

}  // namespace zelqa
