// Tests of declaring decision variables: shape and key arguments, bound
// classification and its plain-word expectations, the order of the checks,
// and the text and debug forms of the result.
#include "corvane_model/decision_var_build.h"

#include "corvane_ast/printer.h"
#include "corvane_model/shape_spec.h"
#include "corvane_model/tests/decl_fixtures.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace corvane::model {
namespace decision_var_test {

using namespace decl_testing;

using Shape = std::optional<Located<std::vector<LExpr>>>;

Shape shape_of(std::vector<LExpr> dims, SrcSpan s = {}) { return Located<std::vector<LExpr>>(std::move(dims), s); }

// Each build uses the name x1, the Continuous kind and the span 9, so a case varies in its shape,
// keys and bounds alone. The texts expected further down, such as `x1` in the conflict message and
// kind=CONTINUOUS in the printed form, depend on these fixed values.
Result<Located<DecisionVariable>, ModelErrorWithStack> build(Shape shape, std::optional<LExpr> keys, LExpr lower,
                                                            LExpr upper) {
  // The context ends with this call, so the tests read the returned variable or error after the
  // context it was checked in is gone.
  TypingContext ctx = declared_context();
  return DecisionVar::build(ctx, "x1", DecisionVarKind::Continuous, std::move(shape), std::move(keys), lower, upper,
                            std::nullopt, std::nullopt, span(9));
}

// \(i, j) -> f, a function of two subscripts.
LExpr two_argument_lambda() {
  // The body ignores both subscripts and is the float placeholder f, so the pattern's arity alone
  // decides the outcome: it fits a variable of two axes and is refused for one of three.
  return u_lam_pattern(LPattern(Pattern::tuple({LPattern(Pattern::bvar(0)), LPattern(Pattern::bvar(1))})), u_var("f"));
}

TEST(DecisionVarBuild, BoundsAreClassifiedByForm) {
  struct Case {
    const char* what;
    Shape shape;
    std::optional<LExpr> keys;
    LExpr bound;
    const char* variant;
  };
  // The variant follows from the form of the bound together with the shape or keys. The same f is
  // a Scalar for an N by M variable, while a2, whose axes are N and M, is a Tensor. A lambda gives
  // Func both for subscripts and for keys.
  const std::vector<Case> cases = {
      {"scalar number", std::nullopt, std::nullopt, u_int(0), "Scalar"},
      {"scalar placeholder", shape_of({u_var("N"), u_var("M")}), std::nullopt, u_var("f"), "Scalar"},
      {"array of the variable's dimension", shape_of({u_var("N"), u_var("M")}), std::nullopt, u_var("a2"), "Tensor"},
      {"function of two subscripts", shape_of({u_var("N"), u_var("M")}), std::nullopt, two_argument_lambda(), "Func"},
      {"function of one subscript", shape_of({u_var("N")}), std::nullopt, u_lam(u_var("f")), "Func"},
      {"dictionary over the same keys", std::nullopt, u_var("N"), u_var("D"), "Dict"},
      {"function of the key", std::nullopt, u_var("N"), u_lam(u_var("f")), "Func"},
  };
  for (const Case& c : cases) {
    // One expression serves as both bounds, so each row checks that the lower and the upper side
    // are classified alike.
    auto r = build(c.shape, c.keys, c.bound, c.bound);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().error.message();
    EXPECT_EQ(r.value().inner.lower_bound.variant_name(), c.variant) << c.what;
    EXPECT_EQ(r.value().inner.upper_bound.variant_name(), c.variant) << c.what;
    EXPECT_EQ(r.value().src_span, span(9)) << c.what;
  }
}

TEST(DecisionVarBuild, RefusedBoundsSayWhatIsExpected) {
  struct Case {
    const char* what;
    Shape shape;
    std::optional<LExpr> keys;
    LExpr bound;
    const char* message;
  };
  // The expected text is built from the declaration: the number is the count of the variable's
  // axes (2, 0 and 1 in these rows), and a keyed variable names its keys instead. In the actual
  // type, float! is the type of the decision variable x, as opposed to the plain float of a
  // placeholder.
  const std::vector<Case> cases = {
      {"one-axis array for a two-axis variable", shape_of({u_var("N"), u_var("M")}), std::nullopt, u_var("u1"),
       "Could not match actual type `Array[:; float]` with expected `A scalar value or array of dimension 2 containing "
       "no decision variables`"},
      {"decision variable in a scalar bound", std::nullopt, std::nullopt, u_var("x"),
       "Could not match actual type `float!` with expected `A scalar value or array of dimension 0 containing no "
       "decision variables`"},
      {"text", shape_of({u_var("N")}), std::nullopt, u_str("a"),
       "Could not match actual type `Literal[\"a\"]` with expected `A scalar value or array of dimension 1 containing "
       "no decision variables`"},
      {"partial dictionary for keyed variable", std::nullopt, u_var("N"), u_var("P"),
       "Could not match actual type `PartialDict[str; float]` with expected `A total dictionary placeholder matching "
       "keys: N`"},
  };
  for (const Case& c : cases) {
    // The upper bound is the valid number 1 in every row, so the refusal can only come from the
    // lower bound under test.
    auto e = model_failure(build(c.shape, c.keys, c.bound, u_int(1)));
    EXPECT_EQ(e.error.message(), c.message) << c.what;
    // A type mismatch is reported with the expectation in plain words and carries no typing
    // frames, unlike the arity error below, which keeps its own.
    EXPECT_TRUE(e.call_stack.frames.empty()) << c.what;
  }
  // A lambda of the wrong arity over three axes.
  auto arity = model_failure(build(shape_of({u_var("N"), u_var("N"), u_var("N")}), std::nullopt, two_argument_lambda(),
                                   u_int(1)));
  // The pattern refuses the domain: not a type mismatch, so the error and
  // its frames are kept as they are.
  EXPECT_EQ(arity.error.message(),
            "`2-ary pattern-match` is not supported for type `Tuple[natural, natural, natural]`");
  EXPECT_FALSE(arity.call_stack.frames.empty());
}

TEST(DecisionVarBuild, ChecksRunInOrder) {
  // The lower bound is checked first, the upper bound not at all then.
  auto lower = model_failure(build(std::nullopt, std::nullopt, u_str("low"), u_str("high")));
  // Both bounds are text and would both be refused, but their literals differ, so finding "low" in
  // the message shows which one was looked at first.
  EXPECT_NE(lower.error.message().find("Literal[\"low\"]"), std::string::npos) << lower.error.message();
  // Shape and keys together: refused before any bound, even bad ones...
  auto both = model_failure(build(shape_of({u_var("N")}), u_var("N"), u_str("low"), u_str("high")));
  EXPECT_EQ(both.error.message(), "Conflicting decision variable parameters for `x1`.\n\nCannot specify both `dict_keys` and `shape`.");
  EXPECT_EQ(both.error.code().text(), "E-MD0002");
  // ...but after the shape itself was converted.
  auto bad_shape = model_failure(build(shape_of({u_float(2.5)}), u_var("N"), u_int(0), u_int(1)));
  // This call has two faults, a float as shape and keys beside a shape. Getting the shape message
  // rather than E-MD0002 proves that the conversion comes before the conflict check.
  EXPECT_EQ(bad_shape.error.message(), "Could not match actual type `float` with expected `a tensor shape`");
}

TEST(DecisionVarBuild, ShapeArguments) {
  TypingContext ctx = declared_context();
  struct Case {
    const char* what;
    std::vector<LExpr> dims;
    const char* shape;    // the shape expressions printed, or empty when refused
    const char* message;  // the refusal
  };
  // A lone argument is judged as a whole shape, so it may be a natural or a tuple of naturals, and
  // its refusal says `a tensor shape`. With two or more arguments each one must itself be a
  // natural, so the same 2.5 is then refused with `natural`.
  const std::vector<Case> cases = {
      {"no shape: a scalar", {}, "", ""},
      {"one natural", {u_var("N")}, "N", ""},
      {"two naturals", {u_var("N"), u_var("M")}, "N, M", ""},
      {"a tuple of naturals", {u_var("pair")}, "pair[0], pair[1]", ""},
      {"one float", {u_float(2.5)}, nullptr, "Could not match actual type `float` with expected `a tensor shape`"},
      {"a tuple with a float", {u_var("mixed")}, nullptr,
       "Could not match actual type `Tuple[natural, float]` with expected `a tensor shape`"},
      {"a float first of two", {u_float(2.5), u_int(3)}, nullptr,
       "Could not match actual type `float` with expected `natural`"},
      {"a decision variable second", {u_var("N"), u_var("x")}, nullptr,
       "Could not match actual type `float!` with expected `natural`"},
  };
  for (const Case& c : cases) {
    auto r = shape_spec_from_exprs(ctx, Located<std::vector<LExpr>>(c.dims, span(2)));
    // A null shape, not an empty one, marks a refusal. The scalar row has the empty text and must
    // take this branch, where joining no axes gives the empty text as well.
    if (c.shape) {
      ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().error.message();
      std::string text;
      // The separator is added only once there is text before it: N and M give "N", then "N, M".
      for (const auto& d : r.value().inner) text += (text.empty() ? "" : ", ") + ast::display(d.expr());
      EXPECT_EQ(text, c.shape) << c.what;
      EXPECT_EQ(r.value().src_span, span(2)) << c.what;
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().error.message(), c.message) << c.what;
  }
  // The components of a tuple shape are located at the whole argument.
  auto tuple = model_success(shape_spec_from_exprs(ctx, Located<std::vector<LExpr>>({u_var("pair")}, span(2))));
  EXPECT_EQ(tuple.inner[1].expr().src_span, span(2));
  // The component pair[1] is typed on its own as a natural, although the argument it came from is
  // a tuple.
  EXPECT_EQ(ast::display(type_of(tuple.inner[1].expr())), "natural");
}

TEST(DecisionVarBuild, TextForm) {
  // The helper fills in the float bounds 0 and 1, which are replaced here by integer literals.
  // Both kinds of literal print as plain 0 and 1, as the next case, which keeps the float ones,
  // shows.
  DecisionVariable scalar = variable("b", DecisionVarKind::Binary, array_repr({}));
  scalar.lower_bound = DecisionVarBound{StaticFloatExpression::trusted(int_lit(0))};
  scalar.upper_bound = DecisionVarBound{StaticFloatExpression::trusted(int_lit(1))};
  // No axes leave nothing after `shape=`, and absent latex and description fields are left out
  // altogether. Each field ends with a comma and a space, so these also stand before the closing
  // parenthesis.
  EXPECT_EQ(scalar.display(), "DecisionVariable(name=\"b\", kind=BINARY, shape=, lower_bound=0, upper_bound=1, )");

  DecisionVariable full = variable("x", DecisionVarKind::SemiContinuous, array_repr({nat_expr("N"), nat_expr("M")}));
  full.custom_latex = "x_{\\alpha}";
  full.description = "say \"hi\"";
  // Quoted fields are escaped: the single backslash of x_{\alpha} prints as two, and each quote
  // inside the description gets a backslash. The latex comes before the description here, whereas
  // the debug form has them the other way round.
  EXPECT_EQ(full.display(),
            "DecisionVariable(name=\"x\", kind=SEMI_CONTINUOUS, shape=N, M, lower_bound=0, upper_bound=1, "
            "latex=\"x_{\\\\alpha}\", description=\"say \\\"hi\\\"\", )");

  DecisionVariable keyed = variable(
      "k", DecisionVarKind::Integer,
      DecisionVarRepr{DecisionVarRepr::Dict{TotalDictKeySpec::from_type(
          TotalKeyType::tuple({TotalKeyElement{key::RangeNat{nat_expr("N")}}, TotalKeyElement{key::CategoryLabel{sym("C")}}}))}});
  // A keyed variable prints `keys=` in the place of `shape=`, with tuple keys in parentheses.
  EXPECT_EQ(keyed.display(),
            "DecisionVariable(name=\"k\", kind=INTEGER, keys=(N, CategoryLabel(C)), lower_bound=0, upper_bound=1, )");
  // The debug form of a kind is its plain name, such as Continuous, while the text form uses the
  // upper-case name with underscores.
  for (auto k : {DecisionVarKind::Integer, DecisionVarKind::Continuous, DecisionVarKind::SemiInteger}) {
    EXPECT_EQ(ast::debug(k), std::string(decision_var_kind_name(k)));
  }
  EXPECT_EQ(decision_var_kind_upper_name(DecisionVarKind::SemiInteger), "SEMI_INTEGER");
}

TEST(DecisionVarBuild, DebugFormNamesFieldsInOrder) {
  DecisionVariable v = model_success(build(std::nullopt, std::nullopt, u_int(0), u_int(10))).inner;
  const std::string d = ast::debug(v);
  // A search backwards from position 0 can match only at 0, so this is a test of the prefix.
  EXPECT_EQ(d.rfind("DecisionVariable { name: \"x1\", repr: Array { shape: Located { inner: [], ", 0), 0u) << d;
  const std::vector<std::string> order = {"repr:", "kind: Continuous", "lower_bound: Scalar(StaticFloatExpression(",
                                          "upper_bound: Scalar(", "description: None", "custom_latex: None"};
  std::size_t at = 0;
  for (const auto& part : order) {
    // Each search starts where the previous part was found, so a field that stands earlier than
    // its predecessor is not found and the test fails. A plain search from the beginning would
    // accept the fields in any order.
    const std::size_t found = d.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " in " << d;
    at = found;
  }
}

TEST(DecisionVarBuild, ScalarVariableBoundsAreBothScalar) {
  DecisionVariable v = model_success(build(std::nullopt, std::nullopt, u_int(0), u_int(10))).inner;
  // With neither shape nor keys the variable is an array of no axes, not a form of its own.
  // std::get would throw if the dictionary form had been chosen.
  EXPECT_TRUE(std::get<DecisionVarRepr::Array>(v.repr.v).shape.inner.empty());
  EXPECT_EQ(v.lower_bound.variant_name(), "Scalar");
  EXPECT_EQ(ast::display(v.upper_bound.expr()), "10");
  EXPECT_EQ(ast::display(v.to_type()), "float!");
}

TEST(DecisionVarBuild, DeepBoundsAreTypedPrintedAndReleased) {
  // f + 1 + 1 + ... as deep as the deep-input tests go.
  const std::size_t depth = corvane::testing::deep_test_depth();
  LExpr deep = u_var("f");
  // The sum so far becomes the left operand of each new addition, so the tree is as deep as the
  // number of steps, with f at the very bottom.
  for (std::size_t i = 0; i < depth; ++i) deep = u_arith(BinaryNumericOp::Add, std::move(deep), u_int(1));
  {
    // The variable lives only in this block, so its release is exercised before the refused case
    // below is built.
    DecisionVariable v = model_success(build(std::nullopt, std::nullopt, u_int(0), deep)).inner;
    EXPECT_EQ(v.upper_bound.variant_name(), "Scalar");
    const std::string text = v.display();
    // Every addition contributes exactly the four characters " + 1". At a depth of 3 the bound
    // reads `f + 1 + 1 + 1`, twelve characters more than `f`, so parentheses around the nested
    // sums would break the equality.
    EXPECT_EQ(text.size(), std::string("DecisionVariable(name=\"x1\", kind=CONTINUOUS, shape=, lower_bound=0, "
                                       "upper_bound=f, )")
                                   .size() +
                               depth * std::string(" + 1").size());
    // Only named references are collected: the literals add nothing, and the variable's own name
    // x1 is not among them.
    EXPECT_EQ(referenced_exprs_of_item(v), std::vector<Symbol>{sym("f")});
    // The debug form either prints or stops with the internal error.
    try {
      EXPECT_FALSE(ast::debug(v).empty());
    } catch (const InternalError&) {
    }
  }
  // A refused deep bound: the key-less variable has no dictionary form, so
  // the tensor form's refusal is reported.
  LExpr deep_decision = u_var("x");
  // The decision variable sits at the bottom, so its float! type has to be carried up through
  // every addition before the bound can be refused.
  for (std::size_t i = 0; i < depth; ++i) deep_decision = u_arith(BinaryNumericOp::Add, std::move(deep_decision), u_int(1));
  auto e = model_failure(build(std::nullopt, std::nullopt, deep_decision, u_int(1)));
  EXPECT_EQ(e.error.message(),
            "Could not match actual type `float!` with expected `A scalar value or array of dimension 0 containing no "
            "decision variables`");
}

}  // namespace decision_var_test
}  // namespace corvane::model
