// Decision-variable records: kind, shape, representation, classified bounds
// and the decision variable itself, with its text form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "corvane_model/key_spec.h"
#include "corvane_model/static_expressions.h"
#include "corvane_typing/checked_function.h"
#include "corvane_typing/checked_tensor.h"
#include "corvane_typing/checked_total_dict.h"

namespace corvane::model {

enum class DecisionVarKind : std::uint8_t { Binary, Integer, Continuous, SemiInteger, SemiContinuous };

// "Binary", ... (the debug form) and "BINARY", ... (the text form).
std::string_view decision_var_kind_name(DecisionVarKind k);
std::string_view decision_var_kind_upper_name(DecisionVarKind k);
// Binary for Binary, Integer for Integer and SemiInteger, Float otherwise.
ast::ScalarKind decision_var_scalar_kind(DecisionVarKind k);

// The shape of an array-like decision variable: one length per axis, located
// at the whole shape argument. Empty for a scalar variable.
using ShapeSpec = ast::Located<std::vector<StaticNaturalExpression>>;

struct DecisionVarRepr {
  struct Array {
    ShapeSpec shape;
    friend bool operator==(const Array& a, const Array& b) { return a.shape == b.shape; }
  };
  struct Dict {
    TotalDictKeySpec keys;
    friend bool operator==(const Dict&, const Dict&) = default;
  };
  std::variant<Array, Dict> v;
  friend bool operator==(const DecisionVarRepr&, const DecisionVarRepr&) = default;
};

// A classified lower or upper bound.
struct DecisionVarBound {
  std::variant<StaticFloatExpression, typing::StaticTensorExpression, typing::StaticTotalDictExpression,
               typing::LambdaExpression>
      v;
  friend bool operator==(const DecisionVarBound&, const DecisionVarBound&) = default;
  // The bound's typed expression, whatever its variant.
  const ast::LExpr& expr() const;
  std::string_view variant_name() const;
};

struct DecisionVariable {
  Symbol name;
  DecisionVarRepr repr;
  DecisionVarKind kind = DecisionVarKind::Continuous;
  DecisionVarBound lower_bound;
  DecisionVarBound upper_bound;
  std::optional<std::string> description;
  std::optional<std::string> custom_latex;
  friend bool operator==(const DecisionVariable&, const DecisionVariable&) = default;

  // A dynamic scalar of the kind's scalar kind, a tensor over the shape or a
  // total dictionary over the keys (defined in item_types.cpp).
  ast::Type to_type() const;

  // `DecisionVariable(name="x", kind=CONTINUOUS, shape=N, M, lower_bound=0,
  // upper_bound=1, latex="..", description="..", )`: every part followed by
  // ", "; keys=<spec> instead of shape= for a dictionary variable.
  bool fmt(ast::TextSink& out) const;
  std::string display() const;
};

// The names of the subscripts of a function bound: at each position the
// name the lambda gave, else the default name. The default list is at least
// as long as the given one.
std::vector<std::string> bound_index_names(const std::vector<std::optional<std::string>>& given,
                                           const std::vector<std::string>& defaults);

// The names mentioned by the definition, one per occurrence: the shape
// entries (or the key description), the lower bound, the upper bound.
std::vector<Symbol> referenced_exprs_of_item(const DecisionVariable& d);

void write_debug(ast::DebugOut& o, DecisionVarKind k);
void write_debug(ast::DebugOut& o, const DecisionVarRepr& r);
void write_debug(ast::DebugOut& o, const DecisionVarBound& b);
void write_debug(ast::DebugOut& o, const DecisionVariable& d);

}  // namespace corvane::model
