// The reflected declarations of every type the two universes declare, each
// a fixed text parsed anew on every request. The owners of the types use
// these for their type definitions; no second copy exists. A text that does
// not parse is a defect: corvane::InternalError with the parser's message
// and the C++ file and line of the definition.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "vornith/reflected_type.h"

namespace corvane::sarvik_vocabulary {

// Parses `text` into a reflected type; `sort_name` overrides its sort.
vornith::ReflectedType reflected_type(std::string_view text, std::optional<std::string> sort_name = std::nullopt,
                                      std::source_location where = std::source_location::current());

// The expression library's enumerations and the empty extension.
vornith::ReflectedType stage_definition();
vornith::ReflectedType overloaded_fold_op_definition();  // sort "FoldOp"
vornith::ReflectedType scalar_kind_definition();
vornith::ReflectedType no_ext_definition();

// The e-graph nodes and their companions.
vornith::ReflectedType cvexpr_definition();
vornith::ReflectedType condition_definition();
vornith::ReflectedType cvexpr_pair_definition();
vornith::ReflectedType var_definition();
vornith::ReflectedType nonce_definition();
vornith::ReflectedType idx_definition();
vornith::ReflectedType cvtype_definition();
vornith::ReflectedType array_dim_definition();
vornith::ReflectedType math_bin_op_definition();
vornith::ReflectedType math_prim_op_definition();

// Set optimisation's comprehension record.
vornith::ReflectedType comprehension_definition();

// The records of constraint detection.
vornith::ReflectedType variables_definition();
vornith::ReflectedType constraint_instances_definition();
vornith::ReflectedType constraint_instance_definition();
vornith::ReflectedType constraint_hint_definition();
vornith::ReflectedType constraint_domain_definition();
vornith::ReflectedType constraint_source_definition();

// LaTeX rendering's formatting data.
vornith::ReflectedType subscript_style_definition();
vornith::ReflectedType set_kind_definition();

}  // namespace corvane::sarvik_vocabulary
