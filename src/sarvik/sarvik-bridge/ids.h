// The id types of the rule bridge, and the storage layer's ids it uses
// under their own names.
#pragma once

#include "sarvik/core-relations/ids.h"
#include "sarvik/numeric-id/numeric_id.h"

namespace sarvik_bridge {

using sarvik::AtomId;
using sarvik::BaseValueId;
using sarvik::ColumnId;
using sarvik::CounterId;
using sarvik::ExternalFunctionId;
using sarvik::RuleId;
using sarvik::TableId;
using sarvik::Value;

// A declared function; ids are dense and never reused.
SARVIK_ID_TYPE(FunctionId);
// A variable of one bridge rule (not the core's sarvik::Variable).
SARVIK_ID_TYPE(VariableId);
// A value of the logical clock (the timestamp counter).
SARVIK_ID_TYPE(Timestamp);
// A position in the e-graph's list of ReasonSpecs.
SARVIK_ID_TYPE(ReasonSpecId);

}  // namespace sarvik_bridge
