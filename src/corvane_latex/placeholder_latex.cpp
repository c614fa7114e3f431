// Placeholder rendering.
#include "corvane_latex/placeholder_latex.h"

#include <memory>
#include <utility>
#include <vector>

#include "corvane_latex/expr_latex.h"
#include "corvane_latex/latex_concat.h"
#include "corvane_latex/render_type.h"
#include "corvane_model/item_types.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"

namespace corvane::latex {
namespace placeholder_latex_detail {

using L = ast::LaTeX;
using sarvik_ast::ConversionEnv;

// Goes through the same conversion as expressions, again with a null fact table. `env` is only
// borrowed, so keys_latex can pass one environment for every element of a tuple.
L type_latex(const ast::Type& t, const ConversionEnv& env, std::uint64_t precedence) {
  return render_type_latex(sarvik_ast::type_to_cvtype<sarvik_ast::LaTeXUniverse>(t, env, nullptr), env, precedence);
}

// One body for total and partial dictionaries, which differ only in the element type E and in
// `to_type`, the function that turns an element into a model type. The keys are either a set
// expression, a single element type or a tuple of element types.
template <class E, class ToType>
L keys_latex(const model::DictKeySpecOf<E>& keys, const ConversionEnv& env, std::uint64_t precedence,
             ToType to_type) {
  // A key set goes through expr_to_latex, so custom LaTeX on its root replaces the whole set here
  // too.
  if (const auto* set = std::get_if<typename model::DictKeySpecOf<E>::Expr>(&keys.v)) {
    return expr_to_latex(set->expr.inner.expr(), env, precedence);
  }
  const auto& key_type = std::get<typename model::DictKeySpecOf<E>::Type>(keys.v).key_type;
  if (const auto* prim = std::get_if<typename model::KeyTypeOf<E>::Prim>(&key_type.v)) {
    return type_latex(to_type(prim->element), env, precedence);
  }
  // Two elements A and B become A, comma, B inside one pair of parentheses; a tuple of one keeps
  // the parentheses but gets no comma. `precedence` reaches each element but does not affect the
  // outer parentheses, which are always written.
  std::vector<L> items;
  for (const E& e : std::get<typename model::KeyTypeOf<E>::Tuple>(key_type.v).elements) {
    items.push_back(type_latex(to_type(e), env, precedence));
  }
  return L::parenthesized(joined(std::move(items), L::comma()));
}

// The spaces at the end of `opening` and around "values in" must stay inside the text command,
// since math mode drops ordinary spaces. The values are described by `dtype`, not by the
// placeholder's full type, which would bring the dictionary in again.
L dict_sentence(const char* opening, L keys, const model::Placeholder& p, const sarvik_ast::LaTeXNameTable& names) {
  return cat(L::command_with_text("text", opening), std::move(keys), L::command_with_text("text", ", values in "),
             model_type_latex(p.dtype.to_type(), names, 0));
}

}  // namespace placeholder_latex_detail

ast::LaTeX placeholder_symbol_latex(const model::Placeholder& p) {
  if (p.custom_latex) return ast::latex::Raw{*p.custom_latex};
  return ast::LaTeX::text(p.name.str());
}

// Uses the type of the whole placeholder, where the array and dictionary sentences below use only
// the element type `dtype`.
ast::LaTeX render_placeholder_type_latex(const model::Placeholder& p, const sarvik_ast::LaTeXNameTable& names) {
  return model_type_latex(p.to_type(), names, 0);
}

// Tries array, then total dictionary, and takes whatever remains as a partial one: a new
// alternative in the repr would make the final std::get throw std::bad_variant_access until it
// gets its own branch.
ast::LaTeX describe_placeholder_latex(const model::Placeholder& p, const sarvik_ast::LaTeXNameTable& names) {
  using namespace placeholder_latex_detail;
  sarvik_ast::ConversionEnv env = sarvik_ast::ConversionEnv::with_names(names);
  if (const auto* array = std::get_if<model::PlaceholderRepr::Array>(&p.repr.v)) {
    if (array->ndim.inner == 0) {
      return cat(L::command_with_text("text", "A scalar placeholder in "), render_placeholder_type_latex(p, names));
    }
    // With ndim 2 this reads "2-dimensional array of placeholders with elements in " and then the
    // element type. Zero was handled above, so the count is at least 1 here.
    return cat(L::text(std::to_string(array->ndim.inner)),
               L::command_with_text("text", "-dimensional array of placeholders with elements in "),
               model_type_latex(p.dtype.to_type(), names, 0));
  }
  if (const auto* total = std::get_if<model::PlaceholderRepr::TotalDict>(&p.repr.v)) {
    return dict_sentence("A total dictionary of placeholders with keys ", render_total_dict_keys_latex(total->spec, env, 0),
                         p, names);
  }
  const auto& partial = std::get<model::PlaceholderRepr::PartialDict>(p.repr.v);
  return dict_sentence("A partial dictionary of placeholders with keys ",
                       render_partial_dict_keys_latex(partial.spec, env, 0), p, names);
}

ast::LaTeX render_total_dict_keys_latex(const model::TotalDictKeySpec& keys, sarvik_ast::ConversionEnv env,
                                        std::uint64_t precedence) {
  return placeholder_latex_detail::keys_latex(keys, env, precedence, model::total_key_element_to_type);
}

ast::LaTeX render_partial_dict_keys_latex(const model::PartialDictKeySpec& keys, sarvik_ast::ConversionEnv env,
                                          std::uint64_t precedence) {
  return placeholder_latex_detail::keys_latex(keys, env, precedence, model::partial_key_element_to_type);
}

// Renders one element just as keys_latex renders a component of a tuple, without parentheses of
// its own.
ast::LaTeX render_total_key_element_latex(const model::TotalKeyElement& e, sarvik_ast::ConversionEnv env,
                                          std::uint64_t precedence) {
  return placeholder_latex_detail::type_latex(model::total_key_element_to_type(e), env, precedence);
}

ast::LaTeX render_partial_key_element_latex(const model::PartialKeyElement& e, sarvik_ast::ConversionEnv env,
                                            std::uint64_t precedence) {
  return placeholder_latex_detail::type_latex(model::partial_key_element_to_type(e), env, precedence);
}

// Measures the depth first, then builds and prints the line on a stack sized for it. Only a key
// set given as an expression needs measuring: one of depth 10 counts as 14, and every other
// placeholder as 4.
std::string render_placeholder_repr_latex(const model::Placeholder& p, const sarvik_ast::LaTeXNameTable& names) {
  using namespace placeholder_latex_detail;
  // Types hold only shape and key expressions, which are shallow, but a
  // key set may be any expression.
  auto depth = [&]() -> std::size_t {
    const auto* total = std::get_if<model::PlaceholderRepr::TotalDict>(&p.repr.v);
    if (total) {
      if (const auto* set = std::get_if<model::TotalDictKeySpec::Expr>(&total->spec.v)) {
        return typing::typing_nesting_depth(set->expr.inner.expr()) + 4;
      }
    }
    const auto* partial = std::get_if<model::PlaceholderRepr::PartialDict>(&p.repr.v);
    if (partial) {
      if (const auto* set = std::get_if<model::PartialDictKeySpec::Expr>(&partial->spec.v)) {
        return typing::typing_nesting_depth(set->expr.inner.expr()) + 4;
      }
    }
    return 4;
  };
  return run_with_deep_stack(depth, 4 * typing::typing_stack_bytes_per_level(), [&] {
    // `array` is null for dictionaries, so it must be tested before `ndim` is read. A scalar gives
    // symbol, membership sign and type; everything else gives symbol, comma and the descriptive
    // sentence, so the scalar wording in describe_placeholder_latex is not reached from here.
    const auto* array = std::get_if<model::PlaceholderRepr::Array>(&p.repr.v);
    L line = array && array->ndim.inner == 0
                 ? cat(placeholder_symbol_latex(p), L::in(), render_placeholder_type_latex(p, names))
                 : cat(placeholder_symbol_latex(p), L::comma(), describe_placeholder_latex(p, names));
    // `line` is moved into a new Concat before the result is assigned back to it, so the nested
    // document is not copied.
    if (auto text = L::description_text(p.description)) line = cat(std::move(line), L::comma(), std::move(*text));
    L display = ast::latex::DisplayMath{std::make_shared<const L>(std::move(line))};
    return display.to_string();
  });
}

}  // namespace corvane::latex
