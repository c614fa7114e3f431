// Names in evaluation: the lookup order of placeholders, decision variables
// (with fixed values) and named values, names known to no table, category
// labels, the lazily computed named values, and the compiler's lifetime as
// lambda values see it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane_model/namespace.h"
#include "corvane_zelqa_compiler/domains/fixed_values.h"
#include "corvane_zelqa_compiler/tests/expr_eval_test_util.h"

namespace corvane::compiler {
namespace expr_eval_lookup_test {

using namespace expr_eval_testing;
using ast::BinaryNumericOp;

LExpr add(LExpr a, LExpr b) { return u_arith(BinaryNumericOp::Add, std::move(a), std::move(b)); }
LExpr at(const char* name, std::int64_t i) { return u_subscript(u_var(name), {u_int(i)}); }

std::shared_ptr<const FixedValue> fixed_elements(std::vector<std::pair<std::int64_t, double>> values) {
  FixedValueMap map;
  for (auto [i, x] : values) map.insert_or_assign(Subscript({SubscriptElement::integer(i)}), x);
  return std::make_shared<const FixedValue>(FixedValue::dict(std::move(map)));
}

TEST(ExprEvalLookup, PlaceholdersComeBeforeNamedValues) {
  Evaluator ev;
  int runs = 0;
  ev.named("p", nat(), [&runs](const Compiler&) {
    ++runs;
    return I(99);
  });
  ev.placeholder("p", nat(), number(ast::Number(std::int64_t{7})));
  EXPECT_EQ(shown(ev.eval(u_var("p"))), "7");
  EXPECT_EQ(runs, 0);
}

TEST(ExprEvalLookup, DecisionVariablesAndTheirFixedValues) {
  Evaluator ev;
  ev.decision_variable("y", {});                                  // id 0
  ev.decision_variable("x", {3}, fixed_elements({{2, 1.5}}));     // ids 1 to 3
  ev.decision_variable("z", {}, std::make_shared<const FixedValue>(FixedValue::scalar(2.5)));  // id 4
  struct Row {
    const char* what;
    LExpr expr;
    const char* shown;
  } rows[] = {
      {"a scalar variable is its function, not an array", u_var("y"), "Function(DecVar(DecisionVarId(0)))"},
      {"a fixed element reads as its value", at("x", 2), "Constant(Float(1.5))"},
      {"another element is its variable", at("x", 1), "Function(DecVar(DecisionVarId(2)))"},
      {"a variable with axes is an array",
       u_var("x"),
       "[3] Function(DecVar(DecisionVarId(1))) Function(DecVar(DecisionVarId(2))) Constant(Float(1.5))"},
      {"a fixed scalar variable is its value", u_var("z"), "Constant(Float(2.5))"},
  };
  for (const Row& row : rows) EXPECT_EQ(shown(ev.eval(row.expr)), row.shown) << row.what;
}

// Placeholder N, decision variable x, named expression s and category
// label C in the compiler's namespace copy.
model::Namespace small_namespace() {
  using namespace model;
  model::Namespace ns;
  PlaceholderRepr::Array scalar;
  scalar.ndim = ast::Located<std::uint64_t>(0);
  EXPECT_TRUE(ns.insert_placeholder(ast::Located<Placeholder>(Placeholder{
                                        sym("N"), PlaceholderRepr{scalar}, PlaceholderDtype::scalar(ScalarKind::Natural),
                                        std::nullopt, std::nullopt}))
                  .ok());
  auto zero = [] { return DecisionVarBound{StaticFloatExpression::trusted(typing::int_literal(0))}; };
  EXPECT_TRUE(ns.insert_decision_var(ast::Located<DecisionVariable>(DecisionVariable{
                                         sym("x"), DecisionVarRepr{DecisionVarRepr::Array{ShapeSpec(std::vector<StaticNaturalExpression>{})}},
                                         DecisionVarKind::Continuous, zero(), zero(), std::nullopt, std::nullopt}))
                  .ok());
  EXPECT_TRUE(ns.insert_named_expr(ast::Located<NamedExpr>(
                                       NamedExpr{sym("s"), typing::int_literal(1), std::nullopt, std::nullopt, false}))
                  .ok());
  EXPECT_TRUE(ns.insert_category_label(CategoryLabel{sym("C"), std::nullopt, std::nullopt}).ok());
  return ns;
}

TEST(ExprEvalLookup, NamesNoTableHoldsListEveryKnownName) {
  Evaluator ev;
  ev.compiler->ns = small_namespace();
  ev.declare_only("q", nat());
  const auto r = ev.eval(u_var("q"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(),
            "No placeholder, named expression, decision variable, or category label named `q` is defined.\n\n"
            "Currently defined names:\n  - decision variables: [x]\n  - placeholders: [N]\n"
            "  - named expressions: [s]\n  - category labels: [C]");
  EXPECT_TRUE(r.error().call_stack.frames.empty());

  // A category label is not a value: its name alone falls through too.
  ev.category_label("C", {model::PrimValue::string("a")});
  ev.declare_only("C", typing::testing::set(str()));
  const auto label = ev.eval(u_var("C"));
  ASSERT_FALSE(label.ok());
  EXPECT_EQ(label.error().error.kind(), CompilerErrorKind::NamespaceError);
}

TEST(ExprEvalLookup, CategoryLabelsInDefinitionOrder) {
  Evaluator ev;
  ev.category_label("C", {model::PrimValue::string("a"), model::PrimValue::string("b"),
                          model::PrimValue::string("c")});
  ev.category_label("K", {model::PrimValue::integer(3), model::PrimValue::integer(1)});
  EXPECT_EQ(shown(ev.eval(u_label_count("C"))), "3");
  EXPECT_EQ(shown(ev.eval(u_labels("C"))), "{a, b, c}");
  EXPECT_EQ(shown(ev.eval(u_labels("K"))), "{3, 1}");
  EXPECT_EQ(shown(ev.eval(u_label_count("K"))), "2");
}

TEST(ExprEvalLookup, NamedValuesAreComputedOnFirstUseAndOnce) {
  Evaluator ev;
  ev.placeholder("v", sized_tensor(std::vector<std::int64_t>{3}, flt()), number_array({1.5, 0.0, -2.0}));
  int runs = 0;
  ev.named("n", nat(), [&runs](const Compiler&) {
    ++runs;
    return I(5);
  });
  // The definition of `bad` fails; until something uses it, nothing does.
  const LExpr bad_definition = ev.typed(at("v", 5));
  int bad_runs = 0;
  ev.named("bad", flt(), [&bad_runs, bad_definition](const Compiler& c) {
    ++bad_runs;
    return eval_deferred_expr(c, bad_definition);
  });
  EXPECT_EQ(shown(ev.eval(u_int(1))), "1");
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(shown(ev.eval(add(u_var("n"), u_var("n")))), "Function(Constant(Integer(10)))");
  EXPECT_EQ(shown(ev.eval(u_var("n"))), "5");
  EXPECT_EQ(runs, 1);

  // The failure is kept: every use reports it with the definition's frame
  // first, then the frames of the evaluation that looked it up.
  for (int use = 0; use < 2; ++use) {
    const auto r = ev.eval(add(u_var("bad"), u_float(1)));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
    EXPECT_EQ(frame_texts(r.error()), (std::vector<std::string>{"EvalExpr `v[5]`", "EvalExpr `bad`"}));
  }
  EXPECT_EQ(bad_runs, 1);
}

TEST(ExprEvalOwnership, LambdasHoldTheCompilerWeakly) {
  // A lambda outliving its compiler fails as an internal error when
  // applied, never reading freed memory.
  EvalValue lam = [] {
    Evaluator ev;
    return value_of(ev.eval(u_lam(add(u_v(), u_int(1)), L(nat()))));
  }();
  ASSERT_EQ(lam.kind(), ValueKind::Lam);
  EXPECT_THROW(lam.as<ValueKind::Lam>().apply(I(1)), InternalError);

  // A lambda kept in the compiler's own named-value cell does not keep the
  // compiler alive.
  std::weak_ptr<Compiler> watch;
  {
    Evaluator ev;
    const LExpr definition = ev.typed(u_lam(add(u_v(), u_int(1)), L(nat())));
    ev.named("f", arr(nat(), nat()), [definition](const Compiler& c) { return eval_deferred_expr(c, definition); });
    EXPECT_EQ(shown(ev.eval(u_app(u_var("f"), u_int(2)))), "Function(Constant(Integer(3)))");
    watch = ev.compiler;
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace expr_eval_lookup_test
}  // namespace corvane::compiler
