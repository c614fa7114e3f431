// The expression entry point.
#include "corvane_latex/expr_latex.h"

#include <memory>
#include <utility>
#include <vector>

#include "corvane_latex/render_expr.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"

namespace corvane::latex {

// The custom rendering is looked up on the root only and returned as it stands: `precedence` has
// no effect on it, so no parentheses are added here. An Ext root skips the lookup and goes
// straight to conversion. Nothing here sets up a deep stack, so callers with deep expressions must
// already be on one, as both display functions below are.
ast::LaTeX expr_to_latex(const ast::LExpr& e, sarvik_ast::ConversionEnv env, std::uint64_t precedence) {
  if (e.inner.kind() != ast::ExprKind::Ext) {
    const auto& custom = ast::extension_metadata(ast::node_extension(e.inner)).custom_latex();
    if (custom) return *custom;
  }
  // The null last argument means no table of type facts is filled, unlike in
  // optimize_membership_with_rules. `env` is still needed by the renderer, so it may be moved only
  // on the next line.
  LExprB converted = sarvik_ast::expression_to_cvexpr<sarvik_ast::LaTeXUniverse>(e.inner, env, nullptr);
  return render_expr_latex_optimized(converted, std::move(env), precedence);
}

std::string render_expr_repr_latex(const ast::LExpr& e, const sarvik_ast::LaTeXNameTable& names) {
  // Conversion and rendering each take a few frames per level.
  return run_with_deep_stack([&] { return typing::typing_nesting_depth(e); },
                             4 * typing::typing_stack_bytes_per_level(), [&] {
                               sarvik_ast::ConversionEnv env = sarvik_ast::ConversionEnv::with_names(names);
                               ast::LaTeX display =
                                   ast::latex::DisplayMath{std::make_shared<const ast::LaTeX>(expr_to_latex(e, env, 0))};
                               // Turned into a string inside the deep-stack run, because the
                               // document can nest as deeply as the expression; its destruction
                               // happens there too, and only a flat string leaves.
                               return display.to_string();
                             });
}

std::string render_named_expr_repr_latex(Symbol name, const std::optional<std::string>& custom_latex,
                                         const ast::LExpr& definition, const std::optional<std::string>& description,
                                         const sarvik_ast::LaTeXNameTable& names) {
  // Only the definition is measured: the name, custom LaTeX and description are flat strings and
  // add no depth.
  return run_with_deep_stack([&] { return typing::typing_nesting_depth(definition); },
                             4 * typing::typing_stack_bytes_per_level(), [&] {
                               std::vector<ast::LaTeX> items;
                               items.push_back(custom_latex ? ast::LaTeX(ast::latex::Raw{*custom_latex})
                                                            : ast::LaTeX::text(name.str()));
                               items.push_back(ast::latex::Raw{" = "});
                               items.push_back(expr_to_latex(definition, sarvik_ast::ConversionEnv::with_names(names), 0));
                               // Without a description the line keeps its three items. No comma is
                               // put before the text, unlike in render_placeholder_repr_latex.
                               if (auto text = ast::LaTeX::description_text(description)) items.push_back(std::move(*text));
                               ast::LaTeX display = ast::latex::DisplayMath{
                                   std::make_shared<const ast::LaTeX>(ast::latex::Concat{std::move(items)})};
                               return display.to_string();
                             });
}

}  // namespace corvane::latex
