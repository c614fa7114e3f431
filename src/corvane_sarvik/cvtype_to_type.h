// Analysis-universe type nodes back into model types: the inverse of
// type_to_cvtype but for spans (everything located carries none) and the
// expressions inside RangeNat and ElementOf, which come back as
// cvexpr_to_expression rebuilds them. Other, which no model type gives,
// is refused with UnexpectedType {"CVType::Other(<text>)"}. The two
// conversions call each other; the first failure in conversion order is
// the result (a dictionary converts its keys before its values).
#pragma once

#include <string>
#include <vector>

#include "corvane_ast/type.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/natural_numbers.h"

namespace corvane::sarvik_conversion {

using AnalysisType = sarvik_ast::CVType<sarvik_ast::AnalysisUniverse>;

ConversionResult<ast::Type> cvtype_to_type(const AnalysisType& type);
// For callers outside a deep-stack run, as cvexpr_to_expression_deep.
ConversionResult<ast::Type> cvtype_to_type_deep(const AnalysisType& type);

// Interned in order; a repeated string keeps its first position.
ast::Variants interned_name_set(const std::vector<std::string>& strings);

}  // namespace corvane::sarvik_conversion
