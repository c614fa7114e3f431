// Type rendering and the notebook display of a type.
#include "corvane_latex/render_type.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_latex/latex_concat.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"
#include "corvane_typing/typing_depth.h"

namespace corvane::latex {
namespace render_type_detail {

using L = ast::LaTeX;
using B = sarvik_ast::LaTeXUniverse;
namespace ty = sarvik_ast::ty;
namespace dim = sarvik_ast::dim;

// "\mathop{\mathrm{name}}": an upright operator name.
L rm_operator(std::string_view name) { return L::command("mathop", L::command_with_text("mathrm", name)); }

L applied(std::string_view name, L args) { return cat(rm_operator(name), L::bracketed(std::move(args))); }

// Only a fixed dimension uses p. A bounded one renders its type at 4 whatever p is, and the
// remaining kind shows no type at all.
L array_dim(const sarvik_ast::ArrayDim<B>& d, const sarvik_ast::ConversionEnv& env, std::uint64_t p) {
  if (const auto* f = std::get_if<dim::Fixed<B>>(&d.v)) return render_type_latex(f->type, env, p);
  if (const auto* m = std::get_if<dim::AtMost<B>>(&d.v)) {
    auto group = [](L x) { return L(ast::latex::Group{std::make_shared<const L>(std::move(x))}); };
    // TeX sets a group as an ordinary symbol, so the inner one keeps "<" from being spaced as a
    // relation, and the outer one holds sign and bound together as one dimension.
    return group(cat(group(L::text("<")), render_type_latex(m->type, env, 4)));
  }
  return L::text("(-)");
}

}  // namespace render_type_detail

// Bracketed, braced and single-symbol forms ignore p, ranges and element types hand it on to the
// expression renderer, and tuples and arrows compare it with a threshold of their own.
ast::LaTeX render_type_latex(const LTypeB& t, sarvik_ast::ConversionEnv env, std::uint64_t p) {
  using namespace render_type_detail;
  if (stack_nearly_exhausted(kRecursionStackReserve)) throw InternalError("type too deeply nested to render as LaTeX");
  auto r = [&](const LTypeB& x, std::uint64_t q) { return render_type_latex(x, env, q); };
  // std::visit needs one result type for all alternatives, so the lambda names L; some branches
  // return a bare Command or Raw that converts to it.
  return std::visit(
      [&](const auto& x) -> L {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ty::Bool>) {
          return L::command_with_text("mathrm", "Bool");
        } else if constexpr (std::is_same_v<T, ty::String>) {
          return L::command_with_text("mathrm", "String");
        } else if constexpr (std::is_same_v<T, ty::Slice>) {
          return L::command_with_text("mathrm", "Slice");
        } else if constexpr (std::is_same_v<T, ty::LiteralString>) {
          std::vector<L> items;
          for (const std::string& s : x.literals) items.push_back(L::text(s));
          return L::braced(joined(std::move(items), ast::latex::Raw{","}));
        } else if constexpr (std::is_same_v<T, ty::CategoryLabel>) {
          return L::command_with_text("mathrm", x.name);
        } else if constexpr (std::is_same_v<T, ty::Scalar>) {
          switch (x.kind) {
            case ast::ScalarKind::Binary: return L::braced_text("0, 1");
            case ast::ScalarKind::Natural: return L::command_with_text("mathbb", "N");
            case ast::ScalarKind::Integer: return L::command_with_text("mathbb", "Z");
            case ast::ScalarKind::Float: return L::command_with_text("mathbb", "R");
          }
          // Reached only by a kind outside the four enumerators above; it keeps every path
          // returning a value.
          return L::command_with_text("mathbb", "R");
        } else if constexpr (std::is_same_v<T, ty::RangeNat<B>>) {
          // Only the bound is written, so the naturals below N read "N". It stands in the type's
          // place and therefore takes p: the bound N+1 is parenthesised at 7 but not at 0.
          return render_expr_latex_optimized(x.bound, env, p);
        } else if constexpr (std::is_same_v<T, ty::ElementOf<B>>) {
          return render_expr_latex_optimized(x.set, env, p);
        } else if constexpr (std::is_same_v<T, ty::ArrayLike<B>>) {
          std::vector<L> dims;
          for (const auto& d : x.shape) dims.push_back(array_dim(d, env, 0));
          return applied(x.jagged ? "JaggedArray" : "Array",
                         cat(joined(std::move(dims), L::times()), ast::latex::Raw{";"}, r(x.element, 0)));
        } else if constexpr (std::is_same_v<T, ty::TotalDict<B>> || std::is_same_v<T, ty::PartialDict<B>>) {
          return applied(std::is_same_v<T, ty::TotalDict<B>> ? "TotalDict" : "PartialDict",
                         cat(r(x.keys, 0), ast::latex::Raw{";"}, r(x.element, 0)));
        } else if constexpr (std::is_same_v<T, ty::Tuple<B>>) {
          std::vector<L> items;
          for (const LTypeB& c : x.items) items.push_back(r(c, 0));
          // This function passes down 0, 1 or 4 itself, so a tuple gets parentheses only when an
          // outside caller asks for 8 or more.
          return L::parenthesized_if(p >= 8, joined(std::move(items), L::times()));
        } else if constexpr (std::is_same_v<T, ty::Set<B>>) {
          return applied("Set", r(x.element, 0));
        } else if constexpr (std::is_same_v<T, ty::Arrow<B>>) {
          // The domain at 1 and the codomain at 0 make arrows associate to the right: (A to B) to
          // C keeps its parentheses, while A to (B to C) is written without them.
          return L::parenthesized_if(p != 0, cat(r(x.domain, 1), L(ast::latex::Command{"to", {}}), r(x.codomain, 0)));
        } else if constexpr (std::is_same_v<T, ty::Comparison<B>>) {
          // At 4 a side that is an arrow is parenthesised and a side that is a tuple is not.
          return applied("Comparison", cat(r(x.lhs, 4), ast::latex::Raw{","}, r(x.rhs, 4)));
        } else if constexpr (std::is_same_v<T, ty::Bottom>) {
          return ast::latex::Command{"bot", {}};
        } else {
          // Takes whatever alternative has no branch above, so a newly added one compiles here
          // only if it has a text member, which is then written raw.
          return ast::latex::Raw{x.text};
        }
      },
      t.v());
}

// Sets up no deep stack of its own; a caller with deeply nested types has to provide one, as
// render_type_repr_latex does.
ast::LaTeX model_type_latex(const ast::Type& t, const sarvik_ast::LaTeXNameTable& names, std::uint64_t precedence) {
  sarvik_ast::ConversionEnv env = sarvik_ast::ConversionEnv::with_names(names);
  return render_type_latex(sarvik_ast::type_to_cvtype<render_type_detail::B>(t, env, nullptr), env, precedence);
}

std::string render_type_repr_latex(const ast::Type& t, const sarvik_ast::LaTeXNameTable& names) {
  using render_type_detail::B;
  using render_type_detail::L;
  ast::LType located(t);
  // The first lambda measures the nesting and the second does the work, with four times the typing
  // cost budgeted for each level.
  return run_with_deep_stack([&] { return typing::typing_nesting_depth(located); },
                             4 * typing::typing_stack_bytes_per_level(), [&] {
                               // Nothing encloses the displayed type, hence precedence 0. Writing
                               // the tree out and destroying it also happen inside the lambda, on
                               // the same stack that built it.
                               L display = ast::latex::DisplayMath{std::make_shared<const L>(model_type_latex(t, names, 0))};
                               return display.to_string();
                             });
}

}  // namespace corvane::latex
