// Decision-variable kinds, bound access, the text form and debug forms.
#include "corvane_model/decision_variable.h"

#include "support/print_quote.h"
#include "corvane_ast/printer.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::model {

// Gives decision variables their names, scalar types and printed forms. DecisionVariable::fmt
// writes the readable text to a sink and stops at the first failed write, and display collects
// that text in a string. The write_debug overloads instead print the structure field by field, the
// one for the whole variable relying on those for its kind, representation and bounds. Bounds come
// in four forms, so fmt reaches them through DecisionVarBound::expr, while the debug form labels
// them with variant_name.
std::string_view decision_var_kind_name(DecisionVarKind k) {
  switch (k) {
    case DecisionVarKind::Binary:
      return "Binary";
    case DecisionVarKind::Integer:
      return "Integer";
    case DecisionVarKind::Continuous:
      return "Continuous";
    case DecisionVarKind::SemiInteger:
      return "SemiInteger";
    case DecisionVarKind::SemiContinuous:
      return "SemiContinuous";
  }
  throw InternalError("decision variable kind out of range");
}

// fmt prints this spelling and write_debug the other, so one kind reads SEMI_INTEGER in the text
// and SemiInteger in the debug form.
std::string_view decision_var_kind_upper_name(DecisionVarKind k) {
  switch (k) {
    case DecisionVarKind::Binary:
      return "BINARY";
    case DecisionVarKind::Integer:
      return "INTEGER";
    case DecisionVarKind::Continuous:
      return "CONTINUOUS";
    case DecisionVarKind::SemiInteger:
      return "SEMI_INTEGER";
    case DecisionVarKind::SemiContinuous:
      return "SEMI_CONTINUOUS";
  }
  throw InternalError("decision variable kind out of range");
}

// The semi kinds share the scalar type of their plain counterparts, so the result cannot tell
// Integer from SemiInteger; code that cares must look at the kind itself.
ast::ScalarKind decision_var_scalar_kind(DecisionVarKind k) {
  switch (k) {
    case DecisionVarKind::Binary:
      return ast::ScalarKind::Binary;
    case DecisionVarKind::Integer:
    case DecisionVarKind::SemiInteger:
      return ast::ScalarKind::Integer;
    case DecisionVarKind::Continuous:
    case DecisionVarKind::SemiContinuous:
      return ast::ScalarKind::Float;
  }
  throw InternalError("decision variable kind out of range");
}

// The explicit reference return types matter: without them each lambda would return a copy, and
// the reference handed out would dangle. The result lives inside the bound and must not outlive
// it.
const ast::LExpr& DecisionVarBound::expr() const {
  return std::visit(Overloaded{
                        [](const StaticFloatExpression& e) -> const ast::LExpr& { return e.expr(); },
                        [](const typing::StaticTensorExpression& e) -> const ast::LExpr& { return e.expr(); },
                        [](const typing::StaticTotalDictExpression& e) -> const ast::LExpr& { return e.expr(); },
                        [](const typing::LambdaExpression& e) -> const ast::LExpr& { return e.function().expr(); },
                    },
                    v);
}

std::string_view DecisionVarBound::variant_name() const {
  // Indexed by the variant's position, so this list must stay in the order of the alternatives of
  // `v`; reordering one without the other would mislabel bounds silently.
  static constexpr std::string_view kNames[] = {"Scalar", "Tensor", "Dict", "Func"};
  return kNames[v.index()];
}

// Each part writes its own trailing separator, so the order of calls is the order of the text and
// the closing parenthesis follows a comma and a space.
bool DecisionVariable::fmt(ast::TextSink& out) const {
  auto part = [&](std::string_view label, const std::string& value) {
    return out.write(label) && out.write(value) && out.write(", ");
  };
  if (!out.write("DecisionVariable(")) return false;
  if (!part("name=", quoted(name.str()))) return false;
  if (!part("kind=", std::string(decision_var_kind_upper_name(kind)))) return false;
  if (const auto* a = std::get_if<DecisionVarRepr::Array>(&repr.v)) {
    // Axes are joined with commas and no brackets: axes 2 and 3 print as "shape=2, 3, ", and a
    // scalar variable, having no axes, prints an empty shape.
    std::string shape;
    for (std::size_t i = 0; i < a->shape.inner.size(); ++i) {
      if (i > 0) shape += ", ";
      shape += ast::display(a->shape.inner[i].expr());
    }
    if (!part("shape=", shape)) return false;
  } else if (!part("keys=", model::display(std::get<DecisionVarRepr::Dict>(repr.v).keys))) {
    return false;
  }
  if (!part("lower_bound=", ast::display(lower_bound.expr()))) return false;
  if (!part("upper_bound=", ast::display(upper_bound.expr()))) return false;
  // The label is "latex=", although the field and its debug form say custom_latex. Unset optional
  // parts are left out, but a set, empty string is printed.
  if (custom_latex && !part("latex=", quoted(*custom_latex))) return false;
  if (description && !part("description=", quoted(*description))) return false;
  return out.write(")");
}

std::string DecisionVariable::display() const {
  std::string s;
  ast::StringSink sink(s);
  fmt(sink);
  return s;
}

// Names are matched by position, so given {"a", unset} with defaults {"i", "j", "k"} yields {"a",
// "j"}: the default at a filled position is skipped, not saved for the next gap. Surplus defaults
// are ignored, but too few throw even if every name was given.
std::vector<std::string> bound_index_names(const std::vector<std::optional<std::string>>& given,
                                           const std::vector<std::string>& defaults) {
  if (defaults.size() < given.size()) throw InternalError("fewer default subscript names than given ones");
  std::vector<std::string> out;
  out.reserve(given.size());
  for (std::size_t i = 0; i < given.size(); ++i) out.push_back(given[i] ? *given[i] : defaults[i]);
  return out;
}

void write_debug(ast::DebugOut& o, DecisionVarKind k) { o.unit(decision_var_kind_name(k)); }

void write_debug(ast::DebugOut& o, const DecisionVarRepr& r) {
  std::visit(Overloaded{
                 [&](const DecisionVarRepr::Array& a) { o.record("Array").field("shape", a.shape).finish(); },
                 [&](const DecisionVarRepr::Dict& d) { o.record("Dict").field("keys", d.keys).finish(); },
             },
             r.v);
}

void write_debug(ast::DebugOut& o, const DecisionVarBound& b) {
  auto t = o.tuple(b.variant_name());
  // The generic lambda is instantiated for every alternative, so a new form of bound needs a debug
  // form of its own before this compiles.
  std::visit([&](const auto& payload) { t.field(payload); }, b.v);
  t.finish();
}

void write_debug(ast::DebugOut& o, const DecisionVariable& d) {
  o.record("DecisionVariable")
      .field("name", d.name)
      .field("repr", d.repr)
      .field("kind", d.kind)
      .field("lower_bound", d.lower_bound)
      .field("upper_bound", d.upper_bound)
      .field("description", d.description)
      .field("custom_latex", d.custom_latex)
      .finish();
}

}  // namespace corvane::model
