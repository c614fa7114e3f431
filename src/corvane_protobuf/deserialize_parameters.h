// Reading the parameters of a namespace: a placeholder's representation and
// element type, a decision variable's kind, representation and bounds, and
// the dictionary key types, each checked against the definitions read
// before it.
#pragma once

#include "corvane_model/decision_variable.h"
#include "corvane_model/model_error.h"
#include "corvane_model/namespace.h"
#include "corvane_model/placeholder.h"
#include "corvane_protobuf/decode_error.h"
#include "corvane_protobuf/read_budget.h"
#include "corvane_protobuf/schema.h"
#include "support/result.h"

namespace corvane::protobuf {

// A model error as the reader reports it: a lifted typing or namespace
// error as that error, its frames dropped.
DecodeError lift_model_error(model::ModelErrorWithStack e);

// Name, representation, element type, texts; not entered. The dimensions of
// `ndim` are charged to `budget`. A shape whose entries are not one per
// dimension fails with InconsistentDimensionAndShape, and an element type
// or key naming an undeclared category label with UndefinedCategoryLabel,
// as a declaration does.
Result<model::Placeholder, DecodeError> decode_placeholder(const model::Namespace& ns, const schema::Placeholder& p,
                                                           ReadBudget& budget);

// Kind, name, representation, bounds, then the checked constructor; not
// entered.
Result<model::DecisionVariable, DecodeError> decode_decision_var(const model::Namespace& ns,
                                                                 const schema::DecisionVar& d, ReadBudget& budget);

}  // namespace corvane::protobuf
