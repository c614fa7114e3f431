// The form a placeholder's instance data must take, derived from its
// declaration against a compiler: every axis length and range bound the
// conversion needs evaluated, every category label replaced by its labels.
// Construction derives it once per placeholder, after the items the
// declaration refers to are in the compiler.
#pragma once

#include <vector>

#include "corvane_model/placeholder.h"
#include "corvane_model/resolved_dtype.h"
#include "corvane_zelqa_compiler/compiler/placeholder_value_spec.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"

namespace corvane::compiler {

class Compiler;

// The element type with its range bounds evaluated as naturals and its
// category labels looked up; tuple components in order, the first failure
// ending the resolution. Failures come back unchanged.
EvalResult<model::ResolvedDtype> resolve_element_type(const Compiler& compiler, const model::PlaceholderDtype& dtype);

// One entry per listed axis: nothing where the data decides the length,
// else the evaluated natural; the first failure ends the walk.
EvalResult<ExpectedShape> eval_shape_dims(const Compiler& compiler,
                                          const std::vector<model::PlaceholderShapeEntry>& shape);

// Scalar for an array declaration without axes (shape and jagged flag not
// looked at); Array or Jagged with the evaluated shape, or one unknown
// length per axis when no shape was declared; the dictionaries with a copy
// of their key specification. Errors come only from evaluation and the
// label lookup, unchanged.
EvalResult<PlaceholderValueSpec> placeholder_data_spec(const Compiler& compiler, const model::Placeholder& placeholder);

}  // namespace corvane::compiler
