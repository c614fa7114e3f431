// The text of a resolved element type (model::ResolvedDtype), as the
// messages of random-data generation name it: "float", "RangeNat<3>", a
// category label's name, "(integer, C)"; and whether such a type has values.
#pragma once

#include <string>

#include "corvane_ast/print_sink.h"
#include "corvane_model/resolved_dtype.h"

namespace corvane::compiler {

// False when a write failed; a tuple nested deeper than the stack allows
// stops with an InternalError.
bool write_resolved_dtype(ast::TextSink& out, const model::ResolvedDtype& d);
std::string resolved_dtype_text(const model::ResolvedDtype& d);

// Whether the type has no values: RangeNat<0>, a category label without
// labels, or a tuple with such a component (the empty tuple has one value).
// Random generation asks this before drawing values of the type.
bool resolved_dtype_is_empty(const model::ResolvedDtype& d);

}  // namespace corvane::compiler
