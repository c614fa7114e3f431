// Binding an argument to a lambda's parameter pattern: the value (and the
// checked type) of every variable the pattern binds, taking tuples apart
// by component and tensors and jagged arrays by their first-level rows as
// the pattern's evidence says. A stuck argument is taken apart by stuck
// subscripts instead.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane_ast/type.h"
#include "corvane_typing/pattern_dict.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/pattern_binding.h"
#include "support/result.h"

namespace corvane::compiler {

// `count` slots (the pattern's bound-variable count), then the value bound
// to the pattern. Tuples and arrays with more parts than the pattern has
// components bind only the first ones; a pattern with more components than
// the value has parts leaves the remaining ones unbound. The first
// conversion failure (or the failure an Error value carries) is returned.
EvalResult<PatternBindings> bind_lambda_pattern(EvalValue value, std::uint64_t count,
                                                const typing::PatternDict& pattern);

// Binds into existing slots, depth first and in component order; an
// element of an array is computed only when its component is bound. The
// walk keeps its own stack, so deep patterns do not use the C stack.
EvalResult<Unit> bind_pattern(PatternBindings& bindings, EvalValue value, const typing::PatternDict& pattern);

}  // namespace corvane::compiler
