// Type-only inference against full inference: over a table of expressions,
// succeeding and failing, infer_type gives the type infer records on its
// typed root, or the same error with the same frames (names, texts, spans),
// and the left-spine loops of operator chains keep the frames of the
// recursion they replace, at any failing level.
#include <gtest/gtest.h>

#include "corvane_ast/structural.h"
#include "corvane_typing/tests/collection_fixtures.h"
#include "support/tests/deep_depth.h"

namespace corvane::typing::testing {
namespace type_only_inference_test {

LExpr u_binary(BinaryNumericOp op, LExpr a, LExpr b, SrcSpan op_span = {}) {
  return LExpr(Expr::make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(op, op_span), std::move(a),
                                                        std::move(b), LaTeXMetadata{}}));
}
LExpr u_add(LExpr a, LExpr b) { return u_binary(BinaryNumericOp::Add, std::move(a), std::move(b)); }
LExpr u_mul(LExpr a, LExpr b) { return u_binary(BinaryNumericOp::Mul, std::move(a), std::move(b)); }
LExpr u_unary(UnaryNumericOp op, LExpr a) {
  return LExpr(Expr::make(node::OverloadedUnaryNumeric{Located<UnaryNumericOp>(op), std::move(a), LaTeXMetadata{}}));
}
LExpr u_logical(BinaryLogicalOp op, LExpr a, LExpr b, SrcSpan op_span = {}) {
  return LExpr(Expr::make(node::OverloadedBinaryLogical{Located<BinaryLogicalOp>(op, op_span), std::move(a),
                                                        std::move(b), LaTeXMetadata{}}));
}
LExpr u_and(LExpr a, LExpr b) { return u_logical(BinaryLogicalOp::And, std::move(a), std::move(b)); }
LExpr u_shape(ShapeOp op, LExpr a) {
  return LExpr(Expr::make(node::OverloadedShapeOp{Located<ShapeOp>(op), std::move(a), LaTeXMetadata{}}));
}
LExpr at(const char* name, std::int64_t i) { return u_subscript(u_var(name), {u_int(i)}); }

TypingContext names() {
  return context({{"N", nat()},
                  {"n", nat()},
                  {"b", bool_()},
                  {"S", set(nat())},
                  {"f", arr(nat(), flt())},
                  {"x", tensor(std::vector<DimensionSpec>{dim("N")}, dyn(ScalarKind::Binary))},
                  {"c", tensor(std::vector<DimensionSpec>{dim("N")}, flt())},
                  {"bs", tensor(std::vector<DimensionSpec>{dim("N")}, bool_())}},
                 {"Colour"});
}

// `terms` joined left-deep by `join`, as a Python loop builds them.
template <class Join>
LExpr left_chain(std::vector<LExpr> terms, Join join) {
  LExpr e = terms.front();
  for (std::size_t i = 1; i < terms.size(); ++i) e = join(std::move(e), terms[i]);
  return e;
}

// x[0] + ... + x[k-1], with `bad` in place of term `bad_at`.
LExpr sum_chain(int k, int bad_at, LExpr bad) {
  std::vector<LExpr> terms;
  for (int i = 0; i < k; ++i) terms.push_back(i == bad_at ? bad : at("x", i));
  return left_chain(std::move(terms), u_add);
}

// bs[0] && ... && bs[k-1], with `bad` in place of term `bad_at`.
LExpr and_chain(int k, int bad_at, LExpr bad) {
  std::vector<LExpr> terms;
  for (int i = 0; i < k; ++i) terms.push_back(i == bad_at ? bad : at("bs", i));
  return left_chain(std::move(terms), u_and);
}

// Compares the two entries on `e`; returns the outcome as one text (the
// type, or the error's variant and its frame names) for the table.
std::string same_outcome(TypingContext& cx, const LExpr& e, const std::string& name) {
  auto typed = cx.infer(e);
  auto type = cx.infer_type(e);
  EXPECT_EQ(typed.ok(), type.ok()) << name;
  if (typed.ok() != type.ok()) return "outcomes differ";
  if (typed.ok()) {
    const Type& recorded = type_of(typed.value());
    EXPECT_TRUE(ast::structural_eq(type.value(), recorded)) << name;
    EXPECT_EQ(display(type.value()), display(recorded)) << name;
    return display(type.value());
  }
  const TypingError& a = typed.error();
  const TypingError& b = type.error();
  EXPECT_EQ(b.error.variant_name(), a.error.variant_name()) << name;
  EXPECT_EQ(b.error.message(), a.error.message()) << name;
  EXPECT_EQ(b.call_stack.frames.size(), a.call_stack.frames.size()) << name;
  for (std::size_t i = 0; i < std::min(a.call_stack.frames.size(), b.call_stack.frames.size()); ++i) {
    EXPECT_EQ(frame_name(b.call_stack.frames[i]), frame_name(a.call_stack.frames[i])) << name << " frame " << i;
    EXPECT_EQ(frame_text(b.call_stack.frames[i]), frame_text(a.call_stack.frames[i])) << name << " frame " << i;
    EXPECT_EQ(frame_span(b.call_stack.frames[i]), frame_span(a.call_stack.frames[i])) << name << " frame " << i;
  }
  std::string out(a.error.variant_name());
  for (const std::string& f : frames(a)) out += " " + f;
  return out;
}

TEST(TypeOnlyInference, AgreesWithTheTypedRoot) {
  TypingContext cx = names();
  const std::string two_infer = " Infer Infer";
  struct Case {
    const char* name;
    LExpr expr;
    std::string outcome;
  } cases[] = {
      {"2", u_int(2), "natural"},
      {"2.5", u_float(2.5), "float"},
      {"\"a\"", u_str("a", span(3)), "Literal[\"a\"]"},
      {"f", u_var("f"), "CouldNotInferFunction InferSupertype" + two_infer},
      {"missing", u_var("missing"), "UnboundVariable" + two_infer},
      {"x[0]", at("x", 0), "binary!"},
      {"x[0, 1]", u_subscript(u_var("x"), {u_int(0), u_int(1)}, span(2)), "DimensionMismatch CheckSubscript" + two_infer},
      {"x[\"a\"]", u_subscript(u_var("x"), {u_str("a")}, span(2)), "TypeMismatch CheckSubscript" + two_infer},
      {"missing[0]", u_subscript(u_var("missing"), {u_int(0)}), "UnboundVariable" + two_infer + two_infer},
      {"x[missing]", u_subscript(u_var("x"), {u_var("missing")}), "UnboundVariable" + two_infer + two_infer},
      {"n[0]", u_subscript(u_var("n"), {u_int(0)}, span(2)), "NotSubscriptable CheckSubscript" + two_infer},
      {"-x[0]", u_unary(UnaryNumericOp::Neg, at("x", 0)), "int!"},
      {"abs(\"a\")", u_unary(UnaryNumericOp::Abs, u_str("a")), "InstanceNotFound CheckUnaryNumericOp" + two_infer},
      {"shape(c)", u_shape(ShapeOp::shape(), u_var("c")), ""},
      {"shape(n)", u_shape(ShapeOp::shape(), u_var("n")), ""},
      {"!b", u_not(u_var("b")), "bool"},
      {"!n", u_not(u_var("n")), "InstanceNotFound CheckUnaryLogicalOp" + two_infer},
      {"S | S", u_logical(BinaryLogicalOp::Or, u_var("S"), u_var("S")), "Set[natural]"},
      {"b && n", u_and(u_var("b"), u_var("n")), "BinaryInstanceNotFound CheckBinaryLogicalOp" + two_infer},
      {"c[0] * x[0] + c[1] * x[1]", u_add(u_mul(at("c", 0), at("x", 0)), u_mul(at("c", 1), at("x", 1))), "float!"},
      {"n + (n + \"a\")", u_add(u_var("n"), u_add(u_var("n"), u_str("a"))),
       "BinaryInstanceNotFound CheckBinaryNumericOp" + two_infer + two_infer},
      // Kinds typed in full, alone and under the type-only kinds.
      {"f(2)", u_app(u_var("f"), u_int(2)), "float"},
      {"f(\"a\") + 1", u_add(u_app(u_var("f"), u_str("a")), u_int(1)), ""},
      {"(1, b)", u_tuple({u_int(1), u_var("b")}), "Tuple[binary, bool]"},
      {"(1, b)[1]", u_subscript(u_tuple({u_int(1), u_var("b")}), {u_int(1)}), "bool"},
      {"[1, 2][0] + n", u_add(u_subscript(u_list({u_int(1), u_int(2)}), {u_int(0)}), u_var("n")), ""},
      {"-Colour", u_unary(UnaryNumericOp::Neg, u_labels("Colour")), ""},
      {"(lambda: x[0])(1)", u_app(u_lam(at("x", 0)), u_int(1)), ""},
      {"dangling", u_add(u_bvar(0, 0, span(5)), u_int(1)), "DanglingBoundVar" + two_infer + two_infer},
  };
  for (const auto& c : cases) {
    const std::string outcome = same_outcome(cx, c.expr, c.name);
    if (!c.outcome.empty()) {
      EXPECT_EQ(outcome, c.outcome) << c.name;
    }
  }
}

// Arrays indexed by names and literals are resolved from the indices'
// types alone: every axis form, the partial and the full index, each kind
// of index type and each failure must come out as the typed rule gives it.
TEST(TypeOnlyInference, ArraysIndexedByNamesAndLiterals) {
  TypingContext cx = context({{"N", nat()},
                              {"M", nat()},
                              {"i", nat()},
                              {"z", int_()},
                              {"k", dyn(ScalarKind::Natural)},
                              {"r", range_nat(var("N", nat()))},
                              {"S", set(nat())},
                              {"m", tensor(std::vector<DimensionSpec>{dim("N"), dim("M")}, flt())},
                              {"J", jagged({any_dim(), any_dim()}, int_())},
                              {"w", tensor(std::vector<DimensionSpec>{DimensionSpec::specified(L(flt()))}, flt())},
                              {"fs", tensor(std::vector<DimensionSpec>{dim("N")}, arr(nat(), flt()))}},
                             {});
  const std::string two_infer = " Infer Infer";
  struct Case {
    const char* name;
    LExpr expr;
    std::string outcome;
  };
  const std::vector<Case> cases{
      {"m[0]", u_subscript(u_var("m"), {u_int(0)}), "Array[M; float]"},
      {"m[0, i]", u_subscript(u_var("m"), {u_int(0), u_var("i")}), "float"},
      {"m[r, 1]", u_subscript(u_var("m"), {u_var("r"), u_int(1)}), "float"},
      {"m[i, 1, 2]", u_subscript(u_var("m"), {u_var("i"), u_int(1), u_int(2)}, span(2)),
       "DimensionMismatch CheckSubscript" + two_infer},
      {"m[k]", u_subscript(u_var("m"), {u_var("k")}, span(2)), "TypeMismatch CheckSubscript" + two_infer},
      {"m[z]", u_subscript(u_var("m"), {u_var("z")}, span(2)), "TypeMismatch CheckSubscript" + two_infer},
      {"m[-1]", u_subscript(u_var("m"), {u_int(-1)}, span(2)), "TypeMismatch CheckSubscript" + two_infer},
      {"m[0.5]", u_subscript(u_var("m"), {u_float(0.5)}, span(2)), "TypeMismatch CheckSubscript" + two_infer},
      {"m[S, 0]", u_subscript(u_var("m"), {u_var("S"), u_int(0)}), ""},
      {"m[missing]", u_subscript(u_var("m"), {u_var("missing")}), "UnboundVariable" + two_infer + two_infer},
      {"J[0]", u_subscript(u_var("J"), {u_int(0)}), ""},
      {"J[0, i]", u_subscript(u_var("J"), {u_int(0), u_var("i")}), "int"},
      {"w[0]", u_subscript(u_var("w"), {u_int(0)}, span(2)), "InvalidDimension CheckSubscript" + two_infer},
      {"fs[0]", u_subscript(u_var("fs"), {u_int(0)}, span(2)), "CouldNotInferFunction InferSupertype" + two_infer},
      {"fs[0](1)", u_app(u_subscript(u_var("fs"), {u_int(0)}), u_int(1)), "float"},
  };
  for (const auto& c : cases) {
    const std::string outcome = same_outcome(cx, c.expr, c.name);
    if (!c.outcome.empty()) {
      EXPECT_EQ(outcome, c.outcome) << c.name;
    }
  }
}

// A failing term at each level of a left-deep chain: the resolver's or the
// operand's frames, then one Infer pair per enclosing level, each naming
// that level's sub-chain, innermost first.
TEST(TypeOnlyInference, ChainFailuresAtEveryLevel) {
  TypingContext cx = names();
  const int k = 5;
  struct Chain {
    const char* name;
    LExpr (*make)(int, int, LExpr);
    LExpr bad;
    Frames inner;  // the frames of the failing term's own level
  } chains[] = {
      {"sum, unbound term", sum_chain, u_var("missing"), {"Infer", "Infer"}},
      {"sum, string term", sum_chain, u_str("a"), {"CheckBinaryNumericOp"}},
      {"and, numeric term", and_chain, at("x", 0), {"CheckBinaryLogicalOp"}},
      {"and, bad subscript", and_chain, u_subscript(u_var("bs"), {u_str("a")}), {"CheckSubscript", "Infer", "Infer"}},
  };
  for (const auto& chain : chains) {
    for (int bad_at = 0; bad_at < k; ++bad_at) {
      const std::string name = std::string(chain.name) + " at " + std::to_string(bad_at);
      const LExpr e = chain.make(k, bad_at, chain.bad);
      same_outcome(cx, e, name);
      const TypingError err = failure(cx.infer_type(e));
      // The level that fails: the first operator, for a bad first term.
      const int level = std::max(bad_at, 1);
      Frames expected = chain.inner;
      for (int j = level; j <= k - 1; ++j) {
        expected.push_back("Infer");
        expected.push_back("Infer");
      }
      EXPECT_EQ(frames(err), expected) << name;
      // Every Infer pair after the term's own frames names its level's
      // sub-chain: the chain of the first j + 1 terms.
      const std::size_t own = chain.inner.size();
      for (int j = level; j <= k - 1; ++j) {
        const std::size_t i = own + 2 * static_cast<std::size_t>(j - level);
        const LExpr sub = chain.make(j + 1, bad_at, chain.bad);
        EXPECT_EQ(frame_text(err.call_stack.frames[i]), frame_text(frame::Infer{sub, {}})) << name << " level " << j;
        EXPECT_EQ(frame_text(err.call_stack.frames[i + 1]), frame_text(frame::Infer{sub, {}})) << name;
      }
    }
  }
}

TEST(TypeOnlyInference, DeepChains) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  TypingContext cx = names();
  LExpr sum = at("x", 0);
  LExpr conj = at("bs", 0);
  LExpr bad_sum = u_str("a");
  LExpr bad_conj = u_var("n");
  for (std::size_t i = 1; i <= depth; ++i) {
    sum = u_add(std::move(sum), at("x", 1));
    conj = u_and(std::move(conj), at("bs", 1));
    bad_sum = u_add(std::move(bad_sum), at("x", 1));
    bad_conj = u_and(std::move(bad_conj), at("bs", 1));
  }
  EXPECT_EQ(display(success(cx.infer_type(sum))), "natural!");
  EXPECT_EQ(display(success(cx.infer_type(conj))), "bool");
  // A failure at the bottom comes back with every level's frames, from
  // both entries and for both operators.
  EXPECT_EQ(failure(cx.infer_type(bad_sum)).call_stack.frames.size(), 1 + 2 * depth);
  EXPECT_EQ(failure(cx.infer_type(bad_conj)).call_stack.frames.size(), 1 + 2 * depth);
  EXPECT_EQ(failure(cx.infer(bad_conj)).call_stack.frames.size(), 1 + 2 * depth);
  // Subscripts nested in their bodies recurse in both entries and fail
  // alike at the bottom.
  LExpr bodies = u_int(2);
  for (std::size_t i = 0; i < depth; ++i) bodies = u_subscript(std::move(bodies), {u_int(0)});
  const TypingError typed = failure(cx.infer(bodies));
  const TypingError typed_only = failure(cx.infer_type(bodies));
  EXPECT_EQ(typed_only.error.message(), typed.error.message());
  EXPECT_EQ(typed_only.call_stack.frames.size(), typed.call_stack.frames.size());
}

}  // namespace type_only_inference_test
}  // namespace corvane::typing::testing
