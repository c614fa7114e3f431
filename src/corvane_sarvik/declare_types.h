// Declaring a reflected model type's constructors in an e-graph: one for a
// record, one per variant of an enumeration, each field's input sort found
// by the caller's resolver (the universe's vocabulary) with the declaring
// type at hand. The type's sort and its field sorts must be declared first.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvane_sarvik/sarvik_conversion_error.h"
#include "sarvik/driver/egraph.h"
#include "support/result.h"
#include "vornith/reflected_type.h"
#include "vornith/type_expr.h"

namespace corvane::sarvik_conversion {

// The engine sort of one field type as written in the definition (before
// any normalising pass), or nothing when the type has no sort.
using FieldSortResolver =
    std::function<std::optional<std::string>(const vornith::TypeExpr& field_type, const vornith::ReflectedType& declaring)>;

using DeclareResult = corvane::Result<corvane::Unit, SarvikConversionError>;

// The result of one declaring command: its outputs dropped, a refusal as
// SarvikError holding the engine's message.
DeclareResult declared(const sarvik::EngineResult<std::vector<sarvik::CommandOutput>>& result);

// "Mk" and the type's name, over the record's field sorts in order, into
// the type's sort; extractable at the engine's default cost. A field
// without a sort declares nothing (UnexpectedType "add_struct_constructor:
// " and the field type's debug form); an engine refusal, such as a second
// declaration, is SarvikError with the engine's message. An InternalError
// for an enumeration.
//
// With `describe_vocabulary`, a field without a sort first logs one error
// record (target "corvane_sarvik::term"): "Failed to parse type {the field
// type as written} with dict: {the vocabulary's debug form}".
DeclareResult add_struct_constructor(sarvik::EGraph& egraph, const vornith::ReflectedType& type,
                                     const FieldSortResolver& sort_of_field_type,
                                     const std::function<std::string()>& describe_vocabulary = {});

// One constructor per variant in declaration order, named by the type's
// variant format, costed by its `cost` keys. The first variant that fails
// ends the routine (UnexpectedType "add_variants(Type.Variant.None): " and
// the field type's debug form, or SarvikError) with the earlier variants'
// constructors kept. An InternalError for a record. The log record as above.
DeclareResult add_variants(sarvik::EGraph& egraph, const vornith::ReflectedType& type,
                           const FieldSortResolver& sort_of_field_type,
                           const std::function<std::string()>& describe_vocabulary = {});

}  // namespace corvane::sarvik_conversion
