// Decision-variable rendering.
#include "corvane_latex/decision_var_latex.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "corvane_ast/instantiate.h"
#include "corvane_ast/pattern_ops.h"
#include "corvane_latex/latex_concat.h"
#include "corvane_latex/membership.h"
#include "corvane_latex/placeholder_latex.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"

namespace corvane::latex {
namespace decision_var_latex_detail {

using L = ast::LaTeX;
using model::DecisionVarKind;
using sarvik_ast::ConversionEnv;

// Builds the notebook line of a decision variable from its symbol, number set, bounds and a
// sentence about its shape or keys. The index names are settled once in decision_var_bounds_latex
// and handed to the symbol and to both bounds, so the inequality chain uses the same letters
// throughout. They come from a function bound's own pattern when it fits the number of indices, or
// from the default letters. Function bounds are then shown by substituting those names into the
// lambda's body, other indexed bounds by a subscript. The display entry point runs the rendering
// on a deep stack sized from the two bounds.
L number_set(DecisionVarKind kind) {
  switch (kind) {
    case DecisionVarKind::Binary:
      return L::braced(cat(L::text("0"), ast::latex::Raw{","}, L::text("1")));
    case DecisionVarKind::Integer:
      return L::command_with_text("mathbb", "Z");
    case DecisionVarKind::Continuous:
      return L::command_with_text("mathbb", "R");
    case DecisionVarKind::SemiInteger:
      return L::command_with_text("mathbb", "N");
    case DecisionVarKind::SemiContinuous:
      return L::subscript(L::command_with_text("mathbb", "R"), cat(L::geq(), L::text("0")));
  }
  throw InternalError("decision variable kind out of range");
}

// These words are placed in the description sentence, as in "2-dim semi-integer variable". A value
// outside the enumerators falls past the switch and throws.
const char* kind_word(DecisionVarKind kind) {
  switch (kind) {
    case DecisionVarKind::Binary:
      return "binary";
    case DecisionVarKind::Integer:
      return "integer";
    case DecisionVarKind::Continuous:
      return "continuous";
    case DecisionVarKind::SemiInteger:
      return "semi-integer";
    case DecisionVarKind::SemiContinuous:
      return "semi-continuous";
  }
  throw InternalError("decision variable kind out of range");
}

// Arrays count their dimensions, so an empty shape gives 0 and leads to a symbol without a
// subscript. Dictionaries count the elements of a tuple key, and a key that is not a tuple counts
// as 1, whichever way the keys are specified.
std::size_t index_count(const model::DecisionVariable& v) {
  if (const auto* array = std::get_if<model::DecisionVarRepr::Array>(&v.repr.v)) return array->shape.inner.size();
  const auto& keys = std::get<model::DecisionVarRepr::Dict>(v.repr.v).keys;
  if (const auto* t = std::get_if<model::TotalDictKeySpec::Type>(&keys.v)) {
    if (const auto* tuple = std::get_if<model::TotalKeyType::Tuple>(&t->key_type.v)) return tuple->elements.size();
    return 1;
  }
  const auto& key_type = std::get<model::TotalDictKeySpec::Expr>(keys.v).expr.key_type;
  if (const auto* tuple = std::get_if<model::PartialKeyType::Tuple>(&key_type.v)) return tuple->elements.size();
  return 1;
}

// Null means the bound is not a function. The pointer refers into the bound and must not outlive
// it.
const typing::LambdaExpression* function_bound(const model::DecisionVarBound& b) {
  return std::get_if<typing::LambdaExpression>(&b.v);
}

// The result is a reference into the given expression, so callers have to keep that expression
// alive while they use the lambda.
const ast::node::Lam& lambda_of(const ast::LExpr& function) {
  const ast::Expr& e = function.inner;
  if (e.kind() != ast::ExprKind::Lam) throw InternalError("LambdaExpression must have a lambda abstraction expression");
  return e.as<ast::node::Lam>();
}

// The names of a function bound's pattern when it binds exactly n
// variables, unnamed positions taking their default names.
std::optional<std::vector<std::string>> pattern_names(const model::DecisionVarBound& b, std::size_t n) {
  const typing::LambdaExpression* f = function_bound(b);
  if (!f) return std::nullopt;
  // Hints are ordered by variable offset, and a position without a name holds an empty entry. For
  // two indices, a pattern naming only its first variable r gives r, j. A pattern with one
  // variable for two indices does not fit and returns nullopt.
  auto hints = ast::vars_by_offset(lambda_of(f->function().expr()).pattern.inner);
  if (hints.size() != n) return std::nullopt;
  std::vector<std::string> defaults = index_names(n);
  std::vector<std::string> out;
  for (std::size_t k = 0; k < n; ++k) {
    out.push_back(hints[k] ? std::string(hints[k]->inner.name.str()) : defaults[k]);
  }
  return out;
}

L index_list(const std::vector<std::string>& names) {
  std::vector<L> items;
  for (const std::string& name : names) items.push_back(L::text(name));
  return joined(std::move(items), ast::latex::Raw{","});
}

// Memberships are rewritten first, in the same environment that then renders the result.
L rendered(const ast::LExpr& e, const ConversionEnv& env) {
  return render_expr_latex_optimized(optimize_membership_with_rules(env, e), env, 0);
}

}  // namespace decision_var_latex_detail

ast::LExpr applied_to_index_names(const ast::LExpr& function, const std::vector<std::string>& names) {
  using namespace decision_var_latex_detail;
  const ast::node::Lam& lam = lambda_of(function);
  // The argument type is read from the lambda's own type annotation, which must be an arrow for
  // the new variables to be typed.
  const auto* arrow = ast::extension_type(lam.ext).dyn<ast::ty::Arrow>();
  if (!arrow) throw InternalError("FunctionExpression must have type Arrow");
  const ast::Type& domain = arrow->domain.inner;
  const auto* tuple = domain.dyn<ast::ty::Tuple>();
  std::vector<ast::LExpr> terms;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Names beyond the tuple's components have no type to take and are dropped. When the argument
    // is not a tuple, the variables take the whole domain type.
    if (tuple && k >= tuple->components.size()) break;
    const ast::Type& t = tuple ? tuple->components[k].inner : domain;
    terms.emplace_back(ast::Expr::make(
        ast::node::FVar{Symbol::intern(names[k]), ast::WithType{t, ast::LaTeXMetadata{}}}));
  }
  // Terms replace the lambda's variables by position, so their order has to follow the pattern's
  // offsets. The original function is not modified.
  return ast::instantiate(lam.body, 0, terms);
}

std::vector<std::string> index_names(std::size_t n) {
  static constexpr const char* kLetters[] = {"i", "j", "k", "l", "m", "n"};
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t p = 0; p < n; ++p) {
    // The letter cycles with p % 6 and the suffix counts completed rounds: p = 7 gives "j_1" and p
    // = 12 gives "i_2", so the names stay distinct.
    std::string name = kLetters[p % 6];
    if (p >= 6) name += "_" + std::to_string(p / 6);
    out.push_back(std::move(name));
  }
  return out;
}

ast::LaTeX decision_var_symbol_latex(const model::DecisionVariable& v) {
  // Custom LaTeX goes in raw, whereas the plain name goes through the text form.
  if (v.custom_latex) return ast::latex::Raw{*v.custom_latex};
  return ast::LaTeX::text(v.name.str());
}

ast::LaTeX bound_latex(const model::DecisionVarBound& bound, const std::vector<std::string>& index_names,
                       const sarvik_ast::LaTeXNameTable& names) {
  using namespace decision_var_latex_detail;
  ConversionEnv env = ConversionEnv::with_names(names);
  // The names go into the body itself, so a function bound gets no subscript: a lambda over r with
  // body r + 1 and the name i shows i + 1.
  if (const typing::LambdaExpression* f = function_bound(bound)) {
    return rendered(applied_to_index_names(f->function().expr(), index_names), env);
  }
  L out = rendered(bound.expr(), env);
  // A static float expression is one value shared by the whole variable and stays bare. Other
  // expressions vary by index, so u with names i, j becomes u with subscript i,j. An empty name
  // list also suppresses the subscript.
  const bool indexed = !std::holds_alternative<model::StaticFloatExpression>(bound.v);
  if (indexed && !index_names.empty()) return L::subscript(std::move(out), index_list(index_names));
  return out;
}

std::optional<ast::LaTeX> decision_var_bounds_latex(const model::DecisionVariable& v,
                                                    const sarvik_ast::LaTeXNameTable& names) {
  using namespace decision_var_latex_detail;
  // The number set {0, 1} already states a binary variable's limits.
  if (v.kind == DecisionVarKind::Binary) return std::nullopt;
  const std::size_t n = index_count(v);
  L symbol = decision_var_symbol_latex(v);
  std::vector<std::string> chosen;
  if (n > 0) {
    // The lower bound's names win, and the upper bound is asked only if those do not fit. If the
    // lower bound uses r, c and the upper one a, b, both are shown with r, c, because substitution
    // goes by position.
    auto from_bounds = pattern_names(v.lower_bound, n);
    if (!from_bounds) from_bounds = pattern_names(v.upper_bound, n);
    chosen = from_bounds ? std::move(*from_bounds) : index_names(n);
    symbol = L::subscript(std::move(symbol), index_list(chosen));
  }
  // With no indices, chosen is still empty here, so symbol and bounds come out without subscripts.
  return cat(bound_latex(v.lower_bound, chosen, names), L::leq(), std::move(symbol), L::leq(),
             bound_latex(v.upper_bound, chosen, names));
}

ast::LaTeX decision_var_description_latex(const model::DecisionVariable& v) {
  using namespace decision_var_latex_detail;
  // The dimension count is used even when it is 0, which reads "0-dim". Dictionaries describe
  // their keys instead of a count.
  if (const auto* array = std::get_if<model::DecisionVarRepr::Array>(&v.repr.v)) {
    return cat(L::text(std::to_string(array->shape.inner.size())),
               L::command_with_text("text", std::string("-dim ") + kind_word(v.kind) + " variable"));
  }
  const auto& keys = std::get<model::DecisionVarRepr::Dict>(v.repr.v).keys;
  return cat(L::command_with_text("text", "a dictionary of "), L::command_with_text("text", kind_word(v.kind)),
             L::command_with_text("text", " variables with key "),
             render_total_dict_keys_latex(keys, ConversionEnv::with_names({}), 0));
}

std::string render_parameter_latex(const model::DecisionVariable& v, const sarvik_ast::LaTeXNameTable& names) {
  using namespace decision_var_latex_detail;
  // The larger bound depth plus 4 levels of margin sizes the stack, so bounds nested 3 and 9 deep
  // ask for 13.
  auto depth = [&] {
    return std::max(typing::typing_nesting_depth(v.lower_bound.expr()),
                    typing::typing_nesting_depth(v.upper_bound.expr())) + 4;
  };
  return run_with_deep_stack(depth, 4 * typing::typing_stack_bytes_per_level(), [&] {
    std::optional<L> bounds = decision_var_bounds_latex(v, names);
    // Missing bounds contribute an empty piece, so the comma before them disappears as well.
    L first = cat(decision_var_symbol_latex(v), L::in(), number_set(v.kind),
                  bounds ? cat(ast::latex::Raw{","}, std::move(*bounds)) : L(ast::latex::Concat{}));
    L line = cat(std::move(first), ast::latex::Raw{","}, L::quad(), decision_var_description_latex(v));
    if (v.description) {
      line = cat(std::move(line), ast::latex::Raw{","}, L::command("text", ast::latex::Raw{*v.description}));
    }
    L display = ast::latex::DisplayMath{std::make_shared<const L>(std::move(line))};
    return display.to_string();
  });
}

}  // namespace corvane::latex
