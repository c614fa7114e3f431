// Set-building expressions for the tests of their conversion, and the
// compact text of what they convert to: comprehensions as
// {term : condition; ...}, with `v ∈ S` (`v < S` for a Natural membership),
// `v := e` and `if p`; variables as name_suffix, their nonces checked for
// consistency instead of shown.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_sarvik/ast/comprehension.h"

namespace corvane::sarvik_ast::set_text {

using ast::LExpr;
using A = AnalysisUniverse;
using B = LaTeXUniverse;
namespace n = ast::node;

inline Symbol sym(const char* s) { return Symbol::intern(s); }
inline LExpr mk(ast::Expr e) { return LExpr(std::move(e)); }
inline LExpr fv(const char* name) { return ast::make_fvar(name); }
// The variable at `offset` of the innermost binder.
inline LExpr bv(std::uint64_t offset) { return ast::make_bvar(0, offset); }
// The body of a binder reaches this variable by its offset, through bv(offset); the hint only
// supplies a name, so two variables under one binder need different offsets even when their hints
// differ.
inline ast::Pattern var(std::uint64_t offset, const char* hint) {
  return ast::Pattern::bvar(offset, ast::Located<ast::IrrelevantName>(ast::IrrelevantName{sym(hint)}));
}
// Offsets are taken as the caller gave them, not renumbered: for a pair, var(0, "i") and var(1,
// "j") are what bv(0) and bv(1) then read in the body.
inline ast::Pattern tuple_pattern(std::vector<ast::Pattern> parts) {
  std::vector<ast::LPattern> located;
  for (ast::Pattern& p : parts) located.emplace_back(std::move(p));
  return ast::Pattern::tuple(std::move(located));
}
inline LExpr lam(ast::Pattern p, LExpr body) { return ast::make_lam(std::move(p), std::move(body)); }
// The one variable takes offset 0, so the body reads it as bv(0). Inside a nested lam, bv(0) means
// the inner variable, since bv names the innermost binder.
inline LExpr lam(const char* hint, LExpr body) { return lam(var(0, hint), std::move(body)); }
inline LExpr app(LExpr f, LExpr x) { return mk(ast::Expr::make(n::App{std::move(f), std::move(x), {}})); }
// Metadata can be passed here, such as what custom or styled build; filter and flat_map leave
// theirs empty.
inline LExpr map(LExpr f, LExpr s, ast::LaTeXMetadata meta = {}) {
  return mk(ast::Expr::make(n::Map{std::move(f), std::move(s), meta}));
}
inline LExpr filter(LExpr p, LExpr s) { return mk(ast::Expr::make(n::Filter{std::move(p), std::move(s), {}})); }
inline LExpr flat_map(LExpr f, LExpr s) { return mk(ast::Expr::make(n::FlatMap{std::move(f), std::move(s), {}})); }
inline LExpr to_set(LExpr s) { return mk(ast::Expr::make(n::ToSet{std::move(s), {}})); }
inline LExpr tuple(std::vector<LExpr> parts) { return mk(ast::Expr::make(n::Tuple{std::move(parts), {}})); }
inline LExpr compare(ast::ComparisonOp op, LExpr a, LExpr b) {
  return mk(ast::Expr::make(n::OverloadedComparison{ast::Comparison{op, std::move(a), std::move(b), {}}}));
}
inline LExpr add(LExpr a, LExpr b) { return ast::make_binary(ast::BinaryNumericOp::Add, std::move(a), std::move(b)); }
inline LExpr sum(LExpr operand) {
  return mk(ast::Expr::make(n::OverloadedNumericFold{ast::OverloadedFoldOp::Sum, std::move(operand), {}}));
}
inline ast::LaTeXMetadata custom(const char* latex) {
  return ast::LaTeXMetadata().with_custom_latex(ast::LaTeX(ast::latex::Raw{latex}));
}
inline ast::LaTeXMetadata styled(ast::SetKind kind) {
  return ast::LaTeXMetadata(ast::LaTeXMetadata::Data{std::nullopt, ast::SetStyle{std::nullopt, kind}, {}});
}

// The compact text of nodes, conditions and patterns. A name_suffix met
// with two nonces is marked "!": the variables would differ in the engine.
template <class X>
class Show {
 public:
  std::string variable(const Variable& v) {
    std::string text = std::string(v.name.str()) + "_" + std::to_string(v.suffix);
    // emplace leaves an existing entry alone, so the first nonce met under a text stays the
    // reference. With nonces 5, 7, 5 for j_0 the results are j_0, j_0!, j_0. The map lasts as long
    // as the Show, so texts made by one Show are checked against each other and a new Show starts
    // afresh.
    auto [at, fresh] = nonces_.emplace(text, v.nonce);
    return fresh || at->second == v.nonce ? text : text + "!";
  }

  std::string expr(const CVExpr<X>& e) {
    if (const auto* v = e.template get_if<expr::Var>()) return variable(v->var);
    if (const auto* f = e.template get_if<expr::FVar>()) return std::string(f->name.str());
    if (const auto* a = e.template get_if<expr::App<X>>()) return expr(a->function) + "(" + expr(a->arg) + ")";
    if (const auto* t = e.template get_if<expr::Tuple<X>>()) return "(" + list(t->items) + ")";
    if (const auto* c = e.template get_if<expr::Call<X>>()) {
      return std::string(name_of(c->function)) + "(" + list(c->args) + ")";
    }
    if (const auto* s = e.template get_if<expr::Subscript<X>>()) return expr(s->base) + "[" + list(s->subscripts) + "]";
    // No parentheses are written, so both groupings of three summands read x + y + z.
    if (const auto* b = e.template get_if<expr::Bin<X>>()) return expr(b->lhs) + " " + op(b->op) + " " + expr(b->rhs);
    if (const auto* c = e.template get_if<expr::SetComprehension<X>>()) return braces(c->term, c->conditions);
    if (const auto* f = e.template get_if<expr::Fold<X>>()) {
      return ast::debug(f->op) + braces(f->body, f->conditions);
    }
    // Kinds without a short form are printed whole by ast::debug, so variables inside them skip
    // the nonce check in variable().
    return ast::debug(e);
  }

  std::string conditions(const std::vector<Condition<X>>& cs) {
    std::string out;
    for (const Condition<X>& c : cs) {
      if (!out.empty()) out += "; ";
      out += condition(c);
    }
    return out;
  }

  // An absent comprehension becomes a word, so a test can compare both outcomes as plain strings.
  std::string comprehension(const std::optional<Comprehension<X>>& c) {
    return c ? braces(c->term, c->conditions) : "nothing";
  }

  std::string pattern(const SetPattern& p) {
    if (const auto* v = std::get_if<Variable>(&p.v)) return variable(*v);
    std::string out = "(";
    for (const SetPattern& part : std::get<std::vector<SetPattern>>(p.v)) {
      // The opening parenthesis is already in the text, so a size above 1 means a part was
      // written. An empty tuple gives (), a nested one (i_0, (j_0, k_0)).
      if (out.size() > 1) out += ", ";
      out += pattern(part);
    }
    return out + ")";
  }

 private:
  static std::string op(MathBinOp o) {
    switch (o) {
      case MathBinOp::Add: return "+";
      case MathBinOp::Lt: return "<";
      case MathBinOp::Geq: return ">=";
      default: return std::string(name_of(o));
    }
  }
  std::string list(const std::vector<CVExpr<X>>& xs) {
    std::string out;
    for (const CVExpr<X>& x : xs) out += (out.empty() ? "" : ", ") + expr(x);
    return out;
  }
  std::string braces(const CVExpr<X>& term, const std::vector<Condition<X>>& cs) {
    // Term and conditions share one nonce map, so a term whose variable differs by nonce from the
    // one its condition binds shows a mark on one of the two. With no conditions the text ends in
    // " : }".
    return "{" + expr(term) + " : " + conditions(cs) + "}";
  }
  std::string condition(const Condition<X>& c) {
    if (const auto* l = std::get_if<cond::Let<X>>(&c.v)) return expr(l->lhs) + " := " + expr(l->rhs);
    if (const auto* s = std::get_if<cond::SuchThat<X>>(&c.v)) return "if " + expr(s->condition);
    const auto& in = std::get<cond::BelongTo<X>>(c.v);
    const char* sign = "∈";
    // The extension is read only in the B universe; for A this branch is discarded at compile
    // time, so its memberships are written with ∈.
    if constexpr (std::is_same_v<X, B>) {
      if (in.ext == ast::SetKind::Natural) sign = "<";
    }
    return expr(in.element) + " " + sign + " " + expr(in.set);
  }

  // Keyed by the printed name_suffix, without the mark.
  std::map<std::string, Nonce> nonces_;
};

}  // namespace corvane::sarvik_ast::set_text
