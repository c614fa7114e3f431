// Deriving dictionary key types: key elements from types and typed
// expressions, key sets, the conversion of partial key elements into the
// bounded ones total dictionaries need, key component checks, and key
// values from what the Python layer extracted from a key object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_model/key_spec.h"
#include "corvane_model/model_error.h"
#include "corvane_model/prim_value.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/type_error.h"

namespace corvane::model {

// The key element a key set's element type describes: String, literal
// strings, a label set, a static scalar of a key kind, a range. Others fail
// with InstanceNotFound "use as a partial dictionary key"; a float scalar
// with the ConversionError from "float" to "Dictionary key".
Result<PartialKeyElement, typing::TypeError> partial_key_element_from_type(const ast::Type& t);
// Binary, Natural and Integer; Float fails (from "float" to "Dictionary key").
Result<KeyScalarKind, typing::ConversionError> scalar_kind_as_dict_key(ast::ScalarKind k);
// Each component in order; the first failure is the result.
Result<std::vector<PartialKeyElement>, typing::TypeError> key_tuple_from_set_elements(
    const std::vector<ast::LType>& components);

// A list literal of string literals (typed as a one-axis string array) gives
// Literal of its texts, first occurrence kept; anything else must be a
// static natural, the bound of a range; otherwise TypeMismatch (expected
// "natural", no location).
Result<TotalKeyElement, ModelErrorWithStack> total_key_element_from_expr(ast::LExpr typed);
// One element per component of a tuple-typed expression: of a tuple literal,
// its own components (a whole label set among them gives its labels); of
// any other tuple, e[0], e[1]...
Result<std::vector<TotalKeyElement>, ModelErrorWithStack> key_tuple_from_exprs(const ast::LExpr& typed);

// Ranges, literal strings and label sets pass; String fails from
// "undeterminate String", a scalar kind from "unbounded key of type {Kind}",
// both to "bounded key".
Result<TotalKeyElement, typing::ConversionError> partial_key_element_to_total(PartialKeyElement e);
// Every element converted; the key-set form is kept.
Result<TotalDictKeySpec, typing::ConversionError> partial_dict_key_spec_to_total(PartialDictKeySpec spec);

// The `dict_keys` argument of a decision variable, and an expression given
// as a dictionary placeholder's keys: a tuple-typed expression gives a
// tuple of its components' elements, another one element; if that fails for
// any reason, the expression is taken as a key set, whose failure is then
// the result.
Result<TotalDictKeySpec, ModelErrorWithStack> total_dict_key_spec_from_expr(typing::TypingContext& ctx,
                                                                             const ast::LExpr& expr);

// Whether a key component fits a key scalar kind: Binary takes 0 and 1,
// Natural integers of at least 0, Integer every integer; a text never.
Result<std::monostate, typing::ConversionError> check_key_scalar_kind(KeyScalarKind kind, const PrimValue& c);

// What the Python layer extracted from a key object.
struct ExtractedKey {
  std::variant<std::int64_t, double, std::string, std::vector<ExtractedKey>> v;
};
// An integer; a float with no fractional part (saturated to 64 bits); a
// text. A list, NaN, infinities and fractional floats give nothing.
std::optional<PrimValue> prim_value_from_extracted(const ExtractedKey& e);
// A number or a text is a Prim key, a list of such a Tuple key.
std::optional<DictKey> dict_key_from_extracted(const ExtractedKey& e);

// The typed subscript `typed[i]` of a tuple-typed expression, resolved as
// inference would resolve it, located at `span`.
Result<ast::LExpr, typing::TypingError> typed_tuple_component(const ast::LExpr& typed, std::uint64_t i,
                                                              ast::SrcSpan span);

}  // namespace corvane::model
