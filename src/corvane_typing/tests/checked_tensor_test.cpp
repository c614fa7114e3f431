// The static tensor and static total-dictionary wrappers: inference of the
// kind of type, then the axis count or the key type.
#include <gtest/gtest.h>

#include "corvane_ast/printer.h"
#include "corvane_typing/checked_tensor.h"
#include "corvane_typing/checked_total_dict.h"
#include "corvane_typing/typing_context.h"
#include "fixtures.h"

namespace corvane::typing {
namespace checked_tensor_test {

using namespace testing;

// Exercises two wrappers that admit an expression only when its type is a tensor, or a total
// dictionary, without decision variables. infer takes an untyped user expression and a context
// from model(), runs inference and then judges the resulting type; from_typed takes an expression
// that already carries its type and also compares an axis count or a key type. Refusals come back
// as a TypeMismatch whose texts and span are compared exactly. Handing from_typed the wrong kind
// of type altogether is an InternalError that is thrown, not returned.
LExpr N() { return var("N", nat()); }
LExpr M() { return var("M", nat()); }
// The bound becomes a natural-range type, which prints as the bound itself: dim(N()) and dim(M())
// give the N and M in Array[N, M; float].
DimensionSpec dim(LExpr bound) { return DimensionSpec::specified(located_range_nat(std::move(bound))); }
Type tensor(std::vector<DimensionSpec> shape, Type element) {
  return Type::make(ty::Tensor{tensor_spec(std::move(shape), L(std::move(element)))});
}
// An inferred axis prints as a colon, so the J of model() shows up as JaggedArray[:; float].
Type jagged(std::vector<DimensionSpec> shape, Type element) {
  return Type::make(ty::Jagged{JaggedSpec{std::move(shape), L(std::move(element))}});
}
// A user-phase name as the model writes it.
LExpr name(const char* n, SrcSpan s) { return LExpr(Expr::make(node::FVar{Symbol::intern(n), LaTeXMetadata{}}), s); }
// The literal carries metadata but no type, so infer has to work one out; for 1 it arrives at
// binary.
LExpr user_int(std::int64_t v, SrcSpan s) {
  return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::integer(v)), LaTeXMetadata{}}), s);
}

// The result points into e, so the error must outlive it; the tests pass the error of a local
// result. Another variant throws with its own message, which names the real error in the test log.
const te::TypeMismatch& mismatch(const TypingError& e) {
  const auto* m = std::get_if<te::TypeMismatch>(&e.error.v);
  if (!m) throw std::runtime_error("not a TypeMismatch: " + e.error.message());
  return *m;
}

// Keeps the order of the stack, innermost frame first. The entries are views and own no text.
std::vector<std::string_view> frame_names(const TypingError& e) {
  std::vector<std::string_view> names;
  for (const auto& f : e.call_stack.frames) names.push_back(frame_name(f));
  return names;
}

// X and Y repeat the shapes of A and D with a decision-variable element, so a refusal of either
// can only come from that element. The infer tables build a new context for each case, so no case
// depends on an earlier one.
TypingContext model() {
  TypingContext::FreeVarTypes declared;
  auto declare = [&](const char* n, Type t) { declared.emplace(Symbol::intern(n), std::move(t)); };
  declare("N", nat());
  declare("M", nat());
  declare("A", tensor({dim(N()), dim(M())}, flt()));
  declare("B", tensor({DimensionSpec::inferred(), DimensionSpec::inferred()}, nat()));
  declare("X", tensor({dim(N())}, dyn(ScalarKind::Float)));
  declare("J", jagged({DimensionSpec::inferred()}, flt()));
  declare("S", set(nat()));
  declare("T", tup({nat(), flt()}));
  declare("D", tdict(rng(N()), flt()));
  declare("Y", tdict(rng(N()), dyn(ScalarKind::Float)));
  declare("P", pdict(rng(N()), flt()));
  return TypingContext(std::move(declared), {});
}

// Each refused row has the same expected text, and its actual text is the printed inferred type. J
// shows that a jagged array does not count as a tensor, even with a static element.
TEST(StaticTensorExpression, InferAcceptsOnlyStaticTensors) {
  struct Case {
    LExpr expr;
    const char* actual;  // none: accepted
  } cases[] = {
      {name("A", span(1)), nullptr},
      {name("B", span(1)), nullptr},
      {name("X", span(1)), "Array[N; float!]"},
      {user_int(1, span(1)), "binary"},
      {name("J", span(1)), "JaggedArray[:; float]"},
      {name("S", span(1)), "Set[natural]"},
      {name("T", span(1)), "Tuple[natural, float]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(display(c.expr));
    TypingContext ctx = model();
    Result<StaticTensorExpression, TypingError> r = StaticTensorExpression::infer(ctx, c.expr);
    if (!c.actual) {
      ASSERT_TRUE(r.ok()) << r.error().error.message();
      // Wrapping keeps the source span of the user's expression.
      EXPECT_EQ(r->expr().src_span, span(1));
      continue;
    }
    ASSERT_FALSE(r.ok());
    // Inference itself succeeded here and the wrapper refused afterwards, so no frame was
    // recorded. The next test shows the two Infer frames that a failed inference leaves.
    EXPECT_TRUE(r.error().call_stack.frames.empty());
    EXPECT_EQ(mismatch(r.error()).expected, "Tensor without decision variable");
    EXPECT_EQ(mismatch(r.error()).actual, c.actual);
    EXPECT_EQ(mismatch(r.error()).loc, span(1));
  }
}

// When inference fails there is no type to judge, so the error must stay an UnboundVariable and
// not be reworded as a tensor mismatch.
TEST(StaticTensorExpression, InferenceFailureComesBackUnchanged) {
  TypingContext ctx = model();
  Result<StaticTensorExpression, TypingError> r = StaticTensorExpression::infer(ctx, name("nowhere", span(1)));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(std::holds_alternative<te::UnboundVariable>(r.error().error.v));
  EXPECT_EQ(frame_names(r.error()), (std::vector<std::string_view>{"Infer", "Infer"}));
}

// A has the bounds N and M, B has two inferred axes, and both pass for a count of 2: the bounds
// play no part.
TEST(StaticTensorExpression, FromTypedComparesTheAxisCountOnly) {
  const LExpr A = var("A", tensor({dim(N()), dim(M())}, flt()), span(1));
  const LExpr B = var("B", tensor({DimensionSpec::inferred(), DimensionSpec::inferred()}, flt()), span(1));
  EXPECT_TRUE(StaticTensorExpression::from_typed(A, 2).ok());
  EXPECT_TRUE(StaticTensorExpression::from_typed(B, 2).ok());
  // A has two axes, so 0, 1 and 3 must all be refused. For 3 the expected text reads "Tensor of
  // dimension 3 without decision variable", while the actual text stays the full type of A.
  for (std::uint64_t n : {0u, 1u, 3u}) {
    Result<StaticTensorExpression, TypingError> r = StaticTensorExpression::from_typed(A, n);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(mismatch(r.error()).expected, "Tensor of dimension " + std::to_string(n) + " without decision variable");
    EXPECT_EQ(mismatch(r.error()).actual, "Array[N, M; float]");
    EXPECT_EQ(mismatch(r.error()).loc, span(1));
  }
  // The debug form is the wrapper's name around the debug form of the wrapped expression.
  EXPECT_EQ(ast::debug(StaticTensorExpression::from_typed(A, 2).value()), "StaticTensorExpression(" + ast::debug(A) + ")");
  // Being a tensor is a precondition of from_typed, so a natural throws even with a count of 0: a
  // scalar does not pass for a 0-dimensional tensor.
  try {
    (void)StaticTensorExpression::from_typed(var("n", nat()), 0);
    // Reached only when nothing was thrown; without it the test would pass silently.
    FAIL() << "a non-tensor was accepted";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()),
              "internal error: entered unreachable code: StaticTensorExpression should always have a Tensor type");
  }
}

// Y fails for its decision-variable values, P because it is partial, and A because it is no
// dictionary.
TEST(StaticTotalDictExpression, InferAcceptsOnlyStaticTotalDictionaries) {
  struct Case {
    const char* name;
    const char* actual;  // none: accepted
  } cases[] = {
      {"D", nullptr},
      {"Y", "TotalDict[N; float!]"},
      {"P", "PartialDict[N; float]"},
      {"A", "Array[N, M; float]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypingContext ctx = model();
    // The unqualified name is the helper function; the case's field of the same name is reached
    // through c.
    Result<StaticTotalDictExpression, TypingError> r = StaticTotalDictExpression::infer(ctx, name(c.name, span(1)));
    if (!c.actual) {
      EXPECT_TRUE(r.ok()) << r.error().error.message();
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().call_stack.frames.empty());
    EXPECT_EQ(mismatch(r.error()).expected, "A total dictionary without decision variables");
    EXPECT_EQ(mismatch(r.error()).actual, c.actual);
    EXPECT_EQ(mismatch(r.error()).loc, span(1));
  }
}

// The key type must equal the dictionary's own key type as built, apart from source spans: N at
// span 7 matches N without a span, while M does not match N. A range bounded by 2 and binary count
// as different keys here.
TEST(StaticTotalDictExpression, FromTypedWantsTheKeyTypeAsWritten) {
  const LExpr D = var("D", tdict(rng(N()), flt()), span(1));
  const LExpr D2 = var("D2", tdict(rng(int_lit(2)), flt()), span(1));
  struct Case {
    const char* name;
    // Refers to D or D2 above, which therefore have to outlive the table.
    const LExpr& dict;
    Type key;
    bool accepted;
  } cases[] = {
      {"the same bound written elsewhere", D, rng(var("N", nat(), span(7))), true},
      {"another bound", D, rng(M()), false},
      {"a range bounded by 2 is not binary here", D2, bin(), false},
      {"a range bounded by 2", D2, rng(int_lit(2)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<StaticTotalDictExpression, TypingError> r = StaticTotalDictExpression::from_typed(c.dict, c.key);
    if (c.accepted) {
      EXPECT_TRUE(r.ok());
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(mismatch(r.error()).expected, "Matching dictionary placeholder");
    // The text shows the whole dictionary type, not just its key, and the requested key appears in
    // neither text.
    EXPECT_EQ(mismatch(r.error()).actual, display(type_of(c.dict)));
    EXPECT_EQ(mismatch(r.error()).loc, span(1));
  }
  // The loop computes its expected text with display, so this line pins the wording itself.
  EXPECT_EQ(display(type_of(D)), "TotalDict[N; float]");
  // The key type natural agrees here, so the throw is due to the dictionary being partial. The
  // message includes the offending type.
  try {
    (void)StaticTotalDictExpression::from_typed(var("P", pdict(nat(), flt())), nat());
    FAIL() << "a partial dictionary was accepted";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()),
              "internal error: entered unreachable code: TotalDict expected, but got: PartialDict[natural; float]");
  }
}

}  // namespace checked_tensor_test
}  // namespace corvane::typing
