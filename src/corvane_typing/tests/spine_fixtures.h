// Builders of user-phase expressions and readers of typing results for the
// tests of the type checker's spine.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/printer.h"
#include "corvane_typing/tests/fixtures.h"
#include "corvane_typing/typing_context.h"

namespace corvane::typing::testing {

// --- user-phase expressions ----------------------------------------------
inline LExpr u_int(std::int64_t v, SrcSpan s = {}) { return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::integer(v), s), LaTeXMetadata{}}), s); }
// The span is stored twice, on the literal and on the expression around it. LaTeXMetadata takes
// the place where a typed node holds WithType, which makes this an input for the checker and not a
// result.
inline LExpr u_float(double v, SrcSpan s = {}) { return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::floating(v), s), LaTeXMetadata{}}), s); }
inline LExpr u_str(const char* v, SrcSpan s = {}) { return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::string(v), s), LaTeXMetadata{}}), s); }
inline LExpr u_var(const char* name, SrcSpan s = {}) { return LExpr(Expr::make(node::FVar{Symbol::intern(name), LaTeXMetadata{}}), s); }
// Neither number is checked against an enclosing lambda here; the caller has to place the variable
// where it is bound.
inline LExpr u_bvar(std::uint64_t binder, std::uint64_t offset, SrcSpan s = {}) {
  return LExpr(Expr::make(node::BVar{BoundVar{binder, offset}, LaTeXMetadata{}}), s);
}
inline LExpr u_tuple(std::vector<LExpr> cs, SrcSpan s = {}) { return LExpr(Expr::make(node::Tuple{std::move(cs), LaTeXMetadata{}}), s); }
inline LExpr u_list(std::vector<LExpr> cs, SrcSpan s = {}) { return LExpr(Expr::make(node::List{std::move(cs), LaTeXMetadata{}}), s); }
inline LExpr u_dict(std::vector<std::pair<LExpr, LExpr>> entries, SrcSpan s = {}) {
  DictEntries d;
  // A key equal to an earlier one replaces that entry's value, so the dictionary built here cannot
  // hold duplicates.
  for (auto& [k, v] : entries) d.insert_or_assign(k, v);
  return LExpr(Expr::make(node::Dict{std::move(d), LaTeXMetadata{}}), s);
}
inline LExpr u_app(LExpr f, LExpr x, SrcSpan s = {}) { return LExpr(Expr::make(node::App{std::move(f), std::move(x), LaTeXMetadata{}}), s); }
// f(f(...f(leaf)...)), `depth` applications.
inline LExpr u_app_chain(std::size_t depth, LExpr leaf) {
  LExpr e = std::move(leaf);
  // Grows from the leaf outwards in a loop, so building a very deep chain needs no recursion.
  // Depth 2 over x gives f(f(x)), and depth 0 returns the leaf unchanged.
  for (std::size_t i = 0; i < depth; ++i) e = u_app(u_var("f"), std::move(e));
  return e;
}
// Binds one plain variable. Use u_lam_pattern for any other pattern; that builder takes no type
// hint.
inline LExpr u_lam(LExpr body, std::optional<LType> hint = std::nullopt, SrcSpan s = {}) {
  return LExpr(Expr::make(node::Lam{LPattern(Pattern::bvar(0)), std::move(hint), std::move(body), LaTeXMetadata{}}), s);
}
inline LExpr u_lam_pattern(LPattern p, LExpr body, SrcSpan s = {}) {
  return LExpr(Expr::make(node::Lam{std::move(p), std::nullopt, std::move(body), LaTeXMetadata{}}), s);
}
inline LExpr u_sig(LExpr body, LType t, SrcSpan s = {}) { return LExpr(Expr::make(node::Sig{std::move(body), std::move(t), LaTeXMetadata{}}), s); }
// An omitted part is an empty optional, so three empty ones spell `:`. The span goes on the
// expression, while the inner SliceSpec gets none.
inline LExpr u_slice(std::optional<LExpr> start, std::optional<LExpr> stop, std::optional<LExpr> step, SrcSpan s = {}) {
  return LExpr(Expr::make(node::Slice{Located<SliceSpec>(SliceSpec{std::move(start), std::move(stop), std::move(step)}), LaTeXMetadata{}}), s);
}
inline LExpr u_labels(const char* name, SrcSpan s = {}) { return LExpr(Expr::make(node::IterCategoryLabels{Symbol::intern(name), LaTeXMetadata{}}), s); }
inline LExpr u_label_count(const char* name, SrcSpan s = {}) { return LExpr(Expr::make(node::CategoryLabelCount{Symbol::intern(name), LaTeXMetadata{}}), s); }
// The operator itself is stored without a span, so a test can tell the location of the whole
// expression from that of the operator. u_not does the same.
inline LExpr u_dict_op(DictOpKind op, LExpr d, SrcSpan s = {}) { return LExpr(Expr::make(node::DictOp{Located<DictOpKind>(op), std::move(d), LaTeXMetadata{}}), s); }
inline LExpr u_not(LExpr a, SrcSpan s = {}) { return LExpr(Expr::make(node::OverloadedUnaryLogical{Located<UnaryLogicalOp>(UnaryLogicalOp::Not), std::move(a), LaTeXMetadata{}}), s); }
inline LExpr u_range(LExpr stop, SrcSpan s = {}) { return LExpr(Expr::make(node::Range{range::To{std::move(stop)}, LaTeXMetadata{}}), s); }

// --- written types ---------------------------------------------------------
inline Type u_rng(LExpr bound) { return range_nat(std::move(bound)); }
inline Type u_elem(LExpr set) { return element_of(std::move(set)); }
// Each number becomes an axis that ranges below it: {2, 3} gives one axis over range_nat(2) and
// one over range_nat(3). An empty list gives a tensor without axes.
inline Type sized_tensor(std::vector<std::int64_t> dims, Type element) {
  std::vector<DimensionSpec> shape;
  for (auto d : dims) shape.push_back(DimensionSpec::specified(L(range_nat(int_lit(d)))));
  return Type::make(ty::Tensor{tensor_spec(std::move(shape), L(std::move(element)))});
}

// --- contexts and results --------------------------------------------------
inline TypingContext context(std::vector<std::pair<const char*, Type>> names, std::vector<const char*> labels = {}) {
  TypingContext::FreeVarTypes declared;
  // Declaring a name twice keeps the last type, and repeated labels collapse into one.
  for (auto& [n, t] : names) declared.insert_or_assign(Symbol::intern(n), t);
  TypingContext::CategoryLabels ls;
  for (const char* l : labels) ls.insert(Symbol::intern(l));
  return TypingContext(std::move(declared), std::move(ls));
}

// Prints the type of the expression, not the expression, and so needs one that has already been
// typed.
inline std::string printed(const LExpr& typed) { return display(type_of(typed)); }

// The variant names of the frames, innermost first.
inline std::vector<std::string> frames(const TypingError& e) { return frame_names(e); }
using Frames = std::vector<std::string>;

template <class V>
const V& error_as(const TypingError& e) {
  // The returned reference points into `e`, so the error must outlive its use; do not keep the
  // reference when passing a temporary.
  const V* v = std::get_if<V>(&e.error.v);
  // These readers throw because the fatal assertions of GoogleTest work only in functions
  // returning void. The exception ends the test and its text names the variant that was found.
  if (!v) throw std::runtime_error("unexpected error variant " + std::string(e.error.variant_name()) + ": " + e.error.message());
  return *v;
}

// The error of a result that must have failed.
template <class T>
TypingError failure(Result<T, TypingError> r) {
  // The result is taken by value, so the error can be moved out and outlives the result it came
  // from.
  if (r.ok()) throw std::runtime_error("expected a failure, but typing succeeded");
  return std::move(r).error();
}
// The value of a result that must have succeeded.
template <class T>
T success(Result<T, TypingError> r) {
  if (!r.ok()) throw std::runtime_error("typing failed: " + r.error().error.message());
  return std::move(r).value();
}

}  // namespace corvane::typing::testing
