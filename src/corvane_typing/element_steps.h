// The element-wise steps of inference: each walks a sequence front to
// back, types or reads every element, collects the results in order and
// stops at the first failure (whose error it returns unchanged).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/typing_context.h"
#include "support/result.h"

namespace corvane::typing {

// The component types of a typed tuple literal, located without a span.
std::vector<LType> tuple_component_types(const std::vector<LExpr>& typed);
// The types of typed list elements.
std::vector<Type> list_element_types(const std::vector<LExpr>& typed);
// The (key type, value type) pairs of typed dictionary entries, in order.
std::vector<std::pair<Type, Type>> dict_entry_types(const ast::DictEntries& typed);
// Infers each key, then its value, into `out`; an equal typed key keeps
// the earlier key and position and takes the later value. The first
// failure comes back on the heap (a dictionary nested in a value recurses
// through this frame, which so stays small).
std::unique_ptr<TypingError> infer_dict_entries(TypingContext& cx, const ast::DictEntries& entries,
                                                ast::DictEntries& out);
// Checks each key against `key`, then its value against `value`, both
// given as located types without a span.
Result<ast::DictEntries, TypingError> check_dict_entries(TypingContext& cx, const ast::DictEntries& entries,
                                                         const Type& key, const Type& value);
// Infers each shape expression and requires a type that fits natural;
// otherwise TypeMismatch (expected "natural") at that expression.
Result<std::vector<LExpr>, TypingError> infer_natural_dims(TypingContext& cx, const std::vector<LExpr>& shape);
// One Specified RangeNat axis per typed shape expression.
std::vector<DimensionSpec> dims_to_index_types(const std::vector<LExpr>& typed);
// The types of typed subscripts.
std::vector<Type> subscript_types(const std::vector<LExpr>& typed);
// The same, located without a span.
std::vector<LType> subscript_located_types(const std::vector<LExpr>& typed);

}  // namespace corvane::typing
