// Problem rendering.
#include "corvane_latex/problem_latex.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "corvane_ast/escape_latex_text.h"
#include "corvane_ast/name_order.h"
#include "corvane_latex/constraint_latex.h"
#include "corvane_latex/decision_var_latex.h"
#include "corvane_latex/expr_latex.h"
#include "corvane_latex/latex_concat.h"
#include "corvane_latex/membership.h"
#include "corvane_latex/placeholder_latex.h"
#include "corvane_latex/render_type.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"

namespace corvane::latex {
namespace problem_latex_detail {

using L = ast::LaTeX;
using Row = std::pair<L, L>;
using Row4 = std::array<L, 4>;
using sarvik_ast::ConversionEnv;

// Fills a cell that has nothing to show. Row and Row4 have a fixed number of cells, so an unused
// column still needs a value.
L empty() { return ast::latex::Concat{}; }
Row blank() { return {empty(), empty()}; }
Row4 blank4() { return {empty(), empty(), empty(), empty()}; }

// Custom LaTeX goes in verbatim as Raw, while a plain name goes through L::text.
L symbol(Symbol name, const std::optional<std::string>& custom_latex) {
  if (custom_latex) return ast::latex::Raw{*custom_latex};
  return L::text(name.str());
}

L type_latex(const ast::Type& t, const sarvik_ast::LaTeXNameTable& names) { return model_type_latex(t, names, 0); }

// The (name, item) pairs of a table in listing order.
template <class Table>
std::vector<const typename Table::value_type*> sorted(const Table& table) {
  // The result points into the table's own entries, so the table must outlive it and stay
  // unchanged while it is in use.
  std::vector<const typename Table::value_type*> out;
  out.reserve(table.size());
  for (const auto& entry : table) out.push_back(&entry);
  // Only the keys are compared; the items themselves play no part in the order.
  std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return ast::name_less(a->first, b->first); });
  return out;
}

// The comparison is partial. A type that can't be compared with the dynamic natural gives no order
// and so falls to General, as does a greater one; less or equal gives Natural.
ast::SetKind kind_of(const ast::Type& t) {
  auto order = typing::partial_cmp(t, typing::scalar(ast::Stage::Dynamic, ast::ScalarKind::Natural));
  return order && *order != typing::Ordering::Greater ? ast::SetKind::Natural : ast::SetKind::General;
}

// The description row of an item that has one, then a blank row unless it
// is the last.
void item_tail(std::vector<Row4>& rows, const std::optional<std::string>& description, bool last) {
  // An item without a description adds nothing, not even the blank row. With three items of which
  // only the first is described, the rows are item 1, its description, a blank, item 2, item 3.
  if (!description) return;
  rows.push_back({empty(), empty(), empty(), *L::description_text(description)});
  if (!last) rows.push_back(blank4());
}

// Indents a finished four-column table so that it sits under its section title as one cell of the
// outer array.
L block(std::vector<Row4> rows) { return cat(L::qquad(), L::alignedat_block(std::move(rows))); }

// Builds the outer two-column array row by row in rows_, in the order the reader sees them.
// render() moves rows_ out at its end, so an instance serves for one call. The problem is held by
// reference and must outlive the renderer.
class ProblemRenderer {
 public:
  ProblemRenderer(const model::Problem& p, sarvik_ast::LaTeXNameTable names)
      : p_(p), names_(std::move(names)), env_(ConversionEnv::with_names(names_)) {}

  std::string render() {
    // The name is escaped here because Raw passes its content through untouched.
    rows_.push_back({cat(L::command_with_text("text", "Problem"), L::colon()),
                     L::command("text", ast::latex::Raw{ast::escape_latex_text(p_.name)})});
    if (auto d = L::description_text(p_.description)) rows_.push_back({empty(), std::move(*d)});
    // Any sense other than Minimize prints as max.
    L sense = ast::latex::Command{p_.sense == model::ProblemSense::Minimize ? "min" : "max", {}};
    // The objective is rewritten by the membership rules first, and the result then goes through
    // the optimizing renderer. Precedence 0 keeps the outermost operator free of parentheses.
    rows_.push_back({cat(L::displaystyle(), std::move(sense)),
                     cat(L::displaystyle(), render_expr_latex_optimized(
                                                optimize_membership_with_rules(env_, p_.objective), env_, 0))});
    constraints();
    where();
    L display = ast::latex::DisplayMath{std::make_shared<const L>(L::array("r", "l", std::move(rows_)))};
    return display.to_string();
  }

 private:
  // An empty map returns before any row is added, so an unconstrained problem shows no "s.t."
  // heading.
  void constraints() {
    if (p_.constraint_map.empty()) return;
    rows_.push_back(blank());
    rows_.push_back({L::command_with_text("text", "s.t."), empty()});
    std::vector<Row> block;
    // The map is walked in its own iteration order, without sorted(). One key can hold several
    // constraints; each gets its own row, labelled with the constraint's inner name and not with
    // the key.
    for (const auto& [name, list] : p_.constraint_map) {
      for (const auto& c : list) {
        block.push_back({L::command("text", ast::latex::Raw{ast::escape_latex_text(c.inner.name)}),
                         cat(L::quad(), cat(L::displaystyle(), render_constraint_latex(c.inner, env_)))});
        // The empty left cell puts the description in the second column, under the formula it
        // belongs to.
        if (auto d = L::description_text(c.inner.description)) block.push_back({empty(), std::move(*d)});
      }
    }
    // The constraints form a nested "aligned" environment inside a single cell, so the width of
    // their names doesn't affect the columns of the outer array.
    rows_.push_back({empty(), L::environment("aligned", {},
                                             ast::latex::Concat{L::aligned_rows(std::move(block),
                                                                                ast::latex::LineBreak{})})});
  }

  void where() {
    const model::Namespace& ns = p_.namespace_;
    // One non-empty table is enough for the heading. Each section below checks its own table again
    // and leaves out its title when there is nothing to list.
    if (ns.decision_vars().empty() && ns.placeholders().empty() && ns.category_labels().empty() &&
        ns.named_exprs().empty()) {
      return;
    }
    rows_.push_back(blank());
    rows_.push_back({L::command_with_text("text", "where"), empty()});
    decision_variables();
    placeholders();
    category_labels();
    named_expressions();
  }

  // Adds no blank row before its title, unlike the three sections after it, because it comes
  // straight after the "where" heading.
  void decision_variables() {
    auto items = sorted(p_.namespace_.decision_vars());
    if (items.empty()) return;
    rows_.push_back({empty(), L::command_with_text("text", "Decision Variables:")});
    std::vector<Row4> rows;
    for (std::size_t k = 0; k < items.size(); ++k) {
      const model::DecisionVariable& v = items[k]->second.inner;
      L type = type_latex(v.to_type(), names_);
      // Bounds are optional: when there are any, they follow the type in parentheses within the
      // same cell.
      if (auto bounds = decision_var_bounds_latex(v, names_)) {
        type = cat(std::move(type), L::thick_space(), L::parenthesized(std::move(*bounds)));
      }
      // The four cells are symbol, membership in the type, a spacer and the describing sentence.
      // item_tail puts the user's own description under that sentence, in the fourth cell.
      rows.push_back({decision_var_symbol_latex(v), cat(L::in(), std::move(type)), L::quad(),
                      decision_var_description_latex(v)});
      item_tail(rows, v.description, k + 1 == items.size());
    }
    rows_.push_back({empty(), block(std::move(rows))});
  }

  void placeholders() {
    auto items = sorted(p_.namespace_.placeholders());
    if (items.empty()) return;
    rows_.push_back(blank());
    rows_.push_back({empty(), L::command("text", L::text("Placeholders:"))});
    std::vector<Row4> rows;
    for (std::size_t k = 0; k < items.size(); ++k) {
      const model::Placeholder& ph = items[k]->second.inner;
      rows.push_back({placeholder_symbol_latex(ph), cat(L::in(), render_placeholder_type_latex(ph, names_)),
                      L::quad(), describe_placeholder_latex(ph, names_)});
      item_tail(rows, ph.description, k + 1 == items.size());
    }
    rows_.push_back({empty(), block(std::move(rows))});
  }

  void category_labels() {
    auto items = sorted(p_.namespace_.category_labels());
    if (items.empty()) return;
    rows_.push_back(blank());
    rows_.push_back({empty(), L::command_with_text("text", "Category Labels:")});
    // A label has no type to show, so two columns do and the table is a plain array instead of the
    // four-column block.
    std::vector<Row> rows;
    for (const auto* entry : items) {
      const model::CategoryLabel& c = entry->second;
      auto d = L::description_text(c.description);
      // The user's description takes the place of the generic "Category Label" text; the two are
      // not shown together.
      rows.push_back({symbol(c.name, c.custom_latex), d ? std::move(*d) : L::command("text", L::text("Category Label"))});
    }
    rows_.push_back({empty(), cat(L::qquad(), L::array("r", "l", std::move(rows)))});
  }

  void named_expressions() {
    auto items = sorted(p_.namespace_.named_exprs());
    if (items.empty()) return;
    rows_.push_back(blank());
    rows_.push_back({empty(), L::command("text", L::text("Named Expressions:"))});
    std::vector<Row4> rows;
    for (std::size_t k = 0; k < items.size(); ++k) {
      const model::NamedExpr& e = items[k]->second.inner;
      // The separator comes before every item but the first, described or not, whereas item_tail
      // adds one only after a described item.
      if (k > 0) rows.push_back(blank4());
      // The type is worked out from the definition. A description joins it after a comma in the
      // same cell instead of taking a row of its own.
      L type = cat(L::in(), type_latex(typing::type_of(e.definition), names_));
      if (auto d = L::description_text(e.description)) type = cat(std::move(type), L::comma(), std::move(*d));
      rows.push_back({symbol(e.name, e.custom_latex), cat(L::equals(), expr_to_latex(e.definition, env_, 0)),
                      L::quad(), std::move(type)});
      if (e.save_in_zelqa) {
        rows.push_back({empty(), empty(), empty(),
                        L::command("text", L::command_with_text("texttt", "save_in_zelqa=True"))});
      }
    }
    rows_.push_back({empty(), block(std::move(rows))});
  }

  const model::Problem& p_;
  // Must stay declared before env_: members are initialised in declaration order, and env_ is
  // built from names_ after the constructor argument has been moved into it.
  sarvik_ast::LaTeXNameTable names_;
  ConversionEnv env_;
  std::vector<Row> rows_;
};

// The deepest expression the rendering walks: the objective, a side or
// domain of a constraint, a bound or a definition.
std::size_t problem_depth(const model::Problem& p) {
  std::size_t depth = typing::typing_nesting_depth(p.objective);
  for (const auto& [name, list] : p.constraint_map) {
    for (const auto& c : list) {
      // A constraint body is either simple or a family, so family() is read without a check once
      // simple() gives null.
      if (const auto* s = c.inner.body.simple()) {
        depth = std::max({depth, typing::typing_nesting_depth(s->left), typing::typing_nesting_depth(s->right)});
      } else {
        const auto* f = c.inner.body.family();
        // Domain and body are measured separately and the larger wins; the depths are not added
        // up.
        depth = std::max({depth, typing::typing_nesting_depth(f->domain.expr()),
                          typing::typing_nesting_depth(f->body.function().expr())});
      }
    }
  }
  for (const auto& [name, v] : p.namespace_.decision_vars()) {
    depth = std::max({depth, typing::typing_nesting_depth(v.inner.lower_bound.expr()),
                      typing::typing_nesting_depth(v.inner.upper_bound.expr())});
  }
  for (const auto& [name, e] : p.namespace_.named_exprs()) {
    depth = std::max(depth, typing::typing_nesting_depth(e.inner.definition));
  }
  // Leaves eight levels of margin over the deepest expression found: a depth of 20 is reported as
  // 28.
  return depth + 8;
}

}  // namespace problem_latex_detail

sarvik_ast::LaTeXNameTable latex_name_table_for_problem(const model::Problem& p) {
  using problem_latex_detail::kind_of;
  sarvik_ast::LaTeXNameTable t;
  const model::Namespace& ns = p.namespace_;
  // Names without custom LaTeX get no entry, so a lookup for them finds nothing and the renderer
  // falls back to the name itself.
  auto custom = [&](Symbol name, const std::optional<std::string>& latex) {
    if (latex) t.custom_latex_by_name.emplace(name, ast::latex::Raw{*latex});
  };
  for (const auto& [name, v] : ns.placeholders()) {
    custom(name, v.inner.custom_latex);
    t.set_style_by_name.emplace(name, ast::SetStyle{std::nullopt, kind_of(v.inner.to_type())});
  }
  for (const auto& [name, v] : ns.decision_vars()) {
    custom(name, v.inner.custom_latex);
    t.set_style_by_name.emplace(name, ast::SetStyle{std::nullopt, kind_of(v.inner.to_type())});
  }
  for (const auto& [name, e] : ns.named_exprs()) {
    custom(name, e.inner.custom_latex);
    t.set_style_by_name.emplace(name, ast::SetStyle{std::nullopt, kind_of(typing::type_of(e.inner.definition))});
  }
  // Category labels contribute custom LaTeX only and get no set style.
  for (const auto& [name, c] : ns.category_labels()) custom(name, c.custom_latex);
  return t;
}

std::string render_problem_latex(const model::Problem& p, sarvik_ast::LaTeXNameTable names) {
  // The stack is budgeted at four times the typing cost per level. The last callable moves names
  // into the renderer, so it can run only once.
  return run_with_deep_stack([&] { return problem_latex_detail::problem_depth(p); },
                             4 * typing::typing_stack_bytes_per_level(), [&] {
                               return problem_latex_detail::ProblemRenderer(p, std::move(names)).render();
                             });
}

}  // namespace corvane::latex
