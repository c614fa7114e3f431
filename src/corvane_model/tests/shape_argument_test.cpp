// Tests of telling shapes from key sets in parameter arguments.
#include "corvane_model/shape_argument.h"

#include "corvane_ast/printer.h"
#include "corvane_model/tests/decl_fixtures.h"

namespace corvane::model {
namespace shape_argument_test {

using namespace decl_testing;

// Checks how a parameter's shape argument is read: as separate dimensions, as one shape expression
// or as a set of keys. Arguments are inferred against the declared context, and describe() turns
// the resulting variant into text so that tables can compare plain strings. The later tests pass
// such results on to bounded_shape_argument, which narrows what decision variables accept, and
// check split_tuple_components on inferred tuples by itself.
std::string describe(const ShapeArgument& a) {
  if (const auto* d = std::get_if<ShapeArgument::Dimensions>(&a.v)) {
    std::string out = "Dimensions";
    for (const auto& e : d->entries) out += " " + e.display();
    return out;
  }
  if (const auto* s = std::get_if<ShapeArgument::ShapeExpr>(&a.v)) return "ShapeExpr " + ast::display(s->expr);
  // Keys is taken as the remaining alternative; std::get throws if the variant holds something
  // else, so a new alternative needs its own branch above.
  return "Keys " + display(std::get<ShapeArgument::Keys>(a.v).keys.key_type);
}

TEST(ShapeArgument, ShapesAndKeySetsAreToldApart) {
  TypingContext ctx = declared_context();
  struct Case {
    const char* what;
    LExpr arg;
    const char* result;  // describe() of the result, or the refusal's message
    bool ok;
  };
  const std::vector<Case> cases = {
      {"tuple of two naturals", u_tuple({u_var("N"), u_var("M")}), "Dimensions N M", true},
      {"tuple with labels and a text", u_tuple({u_labels("C"), u_var("s")}), "Dimensions CategoryLabel(C) String", true},
      {"one-axis natural array", u_var("nv"), "ShapeExpr nv", true},
      {"label set", u_labels("C"), "Keys CategoryLabel(C)", true},
      {"set of pairs", u_var("SP"), "Keys (N, M)", true},
      {"elements through ElementOf", u_map(u_lam(u_v()), u_var("S")), "Keys N", true},
      {"neither: the key-set error", u_var("f"), "`iteration as a set` is not supported for type `float`", false},
  };
  for (const Case& c : cases) {
    auto r = interpret_shape_argument(ctx, c.arg);
    if (c.ok) {
      ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().error.message();
      EXPECT_EQ(describe(r.value()), c.result) << c.what;
      // A success case ends here, because the checks below read r.error(), which exists only for a
      // refusal.
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().error.message(), c.result) << c.what;
  }
}

TEST(ShapeArgument, DecisionVariablesNeedBoundedAxes) {
  TypingContext ctx = declared_context();
  // model_success unwraps the interpretation first, so (N, s) is a valid shape argument by itself
  // and the refusal comes from the bounding step: a String axis has no bound.
  auto strings = bounded_shape_argument(model_success(interpret_shape_argument(ctx, u_tuple({u_var("N"), u_var("s")}))));
  ASSERT_FALSE(strings.ok());
  EXPECT_EQ(strings.error().message(), "Could not convert value from undeterminate String to bounded key");
  auto keys = bounded_shape_argument(model_success(interpret_shape_argument(ctx, u_var("SP"))));
  ASSERT_TRUE(keys.ok());
  EXPECT_EQ(describe(keys.value()), "Keys (N, M)");
  // A natural and a category label both count as bounded, so the dimensions come through unchanged
  // and in order.
  auto dims = bounded_shape_argument(model_success(interpret_shape_argument(ctx, u_tuple({u_var("N"), u_labels("C")}))));
  ASSERT_TRUE(dims.ok());
  EXPECT_EQ(describe(dims.value()), "Dimensions N CategoryLabel(C)");
}

TEST(ShapeArgument, TupleComponentsSplitIntoDimensions) {
  TypingContext ctx = declared_context();
  auto dims = model_success(split_tuple_components(success(ctx.infer(u_var("mixed")))));
  ASSERT_EQ(dims.size(), 1u);
  // The component is expressed as an index into the original expression, so a tuple held in a
  // variable can be split without a tuple literal to take apart.
  EXPECT_EQ(ast::display(dims[0]), "mixed[0]");
  EXPECT_EQ(model_success(split_tuple_components(success(ctx.infer(u_var("pair"))))).size(), 2u);
}

}  // namespace shape_argument_test
}  // namespace corvane::model
