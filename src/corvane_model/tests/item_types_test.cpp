// Tests of the types of placeholders, decision variables and key
// descriptions, and of the names their definitions mention.
#include "corvane_model/item_types.h"

#include "corvane_ast/printer.h"
#include "corvane_model/tests/decl_fixtures.h"
#include "support/internal_error.h"

namespace corvane::model {
namespace item_types_test {

using namespace decl_testing;

PlaceholderDtype dt(ScalarKind k) { return PlaceholderDtype::scalar(k); }
// Each name becomes a declared axis located at span(7), and std::nullopt becomes an open axis. For
// example, {"N", std::nullopt} prints as "N, :" in an array type. The fixed span is what the span
// test below looks for.
std::vector<PlaceholderShapeEntry> entries(std::vector<std::optional<const char*>> names) {
  std::vector<PlaceholderShapeEntry> out;
  for (auto n : names) out.push_back(n ? PlaceholderShapeEntry(nat_expr(*n, span(7))) : std::nullopt);
  return out;
}
// Wraps the range as a single primitive key, not as a one-component tuple, so the printed key is
// just the bound, as in "TotalDict[N; float]".
TotalDictKeySpec total_range_keys(const char* bound) {
  return TotalDictKeySpec::from_type(TotalKeyType::prim(TotalKeyElement{key::RangeNat{nat_expr(bound)}}));
}

// Types are compared by their printed text, which keeps the table readable. The decision-variable
// rows end their element type with "!", while the placeholder rows print it plain.
TEST(ItemTypes, PrintedTypesOfPlaceholdersAndDecisionVariables) {
  struct Case {
    const char* what;
    ast::Type type;
    const char* text;
  };
  const ast::Variants ab{sym("a"), sym("b")};
  // The rows pair up to fix one rule at a time. With ndim 1 and three shape entries the type has
  // three axes, so a declared shape overrides ndim. The semi-integer and semi-continuous kinds
  // print the same element types as integer and continuous.
  const std::vector<Case> cases = {
      {"scalar float", array_placeholder("p", 0, std::nullopt, dt(ScalarKind::Float)).to_type(), "float"},
      {"jagged scalar is its element", array_placeholder("p", 0, std::nullopt, dt(ScalarKind::Float), true).to_type(),
       "float"},
      {"two open axes", array_placeholder("p", 2, std::nullopt, dt(ScalarKind::Integer)).to_type(), "Array[:, :; int]"},
      {"two open axes, jagged", array_placeholder("p", 2, std::nullopt, dt(ScalarKind::Integer), true).to_type(),
       "JaggedArray[:, :; int]"},
      {"declared and open axis", array_placeholder("p", 2, entries({"N", std::nullopt}), dt(ScalarKind::Float)).to_type(),
       "Array[N, :; float]"},
      {"shape wins over ndim", array_placeholder("p", 1, entries({"N", "M", std::nullopt}), dt(ScalarKind::Float)).to_type(),
       "Array[N, M, :; float]"},
      {"present but empty shape", array_placeholder("p", 0, entries({}), dt(ScalarKind::Binary)).to_type(), "binary"},
      {"range elements", array_placeholder("p", 1, std::nullopt, PlaceholderDtype::range_nat(nat_expr("N"))).to_type(),
       "Array[:; N]"},
      {"total dictionary", dict_placeholder("p", PlaceholderRepr{PlaceholderRepr::TotalDict{total_range_keys("N")}},
                                            dt(ScalarKind::Float))
                               .to_type(),
       "TotalDict[N; float]"},
      {"partial dictionary over strings",
       dict_placeholder("p",
                        PlaceholderRepr{PlaceholderRepr::PartialDict{PartialDictKeySpec::from_type(
                            PartialKeyType::prim(PartialKeyElement{key::String{}}))}},
                        dt(ScalarKind::Integer))
           .to_type(),
       "PartialDict[str; int]"},
      {"partial dictionary over naturals",
       dict_placeholder("p",
                        PlaceholderRepr{PlaceholderRepr::PartialDict{PartialDictKeySpec::from_type(
                            PartialKeyType::prim(PartialKeyElement{key::Scalar{KeyScalarKind::Natural}}))}},
                        dt(ScalarKind::Integer))
           .to_type(),
       "PartialDict[natural; int]"},
      {"semi-integer", variable("v", DecisionVarKind::SemiInteger, array_repr({})).to_type(), "int!"},
      {"semi-continuous", variable("v", DecisionVarKind::SemiContinuous, array_repr({})).to_type(), "float!"},
      {"binary", variable("v", DecisionVarKind::Binary, array_repr({})).to_type(), "binary!"},
      {"integer", variable("v", DecisionVarKind::Integer, array_repr({})).to_type(), "int!"},
      {"array variable", variable("v", DecisionVarKind::Continuous, array_repr({nat_expr("N"), nat_expr("M")})).to_type(),
       "Array[N, M; float!]"},
      {"dictionary variable",
       variable("v", DecisionVarKind::Continuous, DecisionVarRepr{DecisionVarRepr::Dict{total_range_keys("N")}}).to_type(),
       "TotalDict[N; float!]"},
  };
  // EXPECT_EQ does not end the loop, so one run reports each mismatching row, labelled by `what`.
  for (const Case& c : cases) EXPECT_EQ(ast::display(c.type), c.text) << c.what;
}

// Each part uses its own span number (7, 3 and 4), so a location taken from the wrong place would
// not match by accident.
TEST(ItemTypes, SpansSurviveOnlyOnBoundsAndDeclaredAxes) {
  // A declared axis is located at its length's span; the element has none.
  const ast::Type t = array_placeholder("p", 2, entries({"N", std::nullopt}), dt(ScalarKind::Float)).to_type();
  // This is a reference into `t`, so `t` has to stay a named local while the checks below read it.
  const auto& spec = t.as<ast::ty::Tensor>().spec;
  EXPECT_EQ(spec.shape[0].type.src_span, span(7));
  // An open axis has no length expression that could supply a location; it is marked as inferred
  // instead.
  EXPECT_TRUE(spec.shape[1].is_inferred());
  EXPECT_EQ(spec.element.src_span, SrcSpan());
  // A range element keeps its bound's span inside the type.
  const ast::Type r = PlaceholderDtype::range_nat(nat_expr("N", span(3))).to_type();
  EXPECT_EQ(r.as<ast::ty::RangeNat>().upper_bound.src_span, span(3));
  // Decision-variable axes are located at their shape entries.
  const ast::Type v = variable("v", DecisionVarKind::Continuous, array_repr({nat_expr("N", span(4))})).to_type();
  EXPECT_EQ(v.as<ast::ty::Tensor>().spec.shape[0].type.src_span, span(4));
  // The continuous kind becomes a dynamic float element, compared through `inner` so that its span
  // plays no part.
  EXPECT_EQ(v.as<ast::ty::Tensor>().spec.element.inner, dyn(ScalarKind::Float));
}

// Covers tuples on both sides of a type: as the element type of a placeholder and as the key of a
// dictionary.
TEST(ItemTypes, TupleDataTypesAndKeyTuples) {
  const PlaceholderDtype d = PlaceholderDtype::tuple(
      {dt(ScalarKind::Integer), PlaceholderDtype::category_label(sym("C")), PlaceholderDtype::tuple({})});
  const ast::Type t = array_placeholder("p", 0, std::nullopt, d).to_type();
  // With ndim 0 the result is the tuple itself, with no array around it, and the nested empty
  // tuple is kept as a component.
  EXPECT_EQ(t, tup({int_(), label("C"), tup({})}));
  // Checked separately from the equality above, so that a stray location on a component is
  // reported as such.
  for (const auto& c : t.as<ast::ty::Tuple>().components) EXPECT_EQ(c.src_span, SrcSpan());
  // A one-component tuple stays a tuple.
  EXPECT_EQ(PlaceholderDtype::tuple({dt(ScalarKind::Natural)}).to_type(), tup({nat()}));

  const TotalDictKeySpec keys = TotalDictKeySpec::from_type(TotalKeyType::tuple(
      {TotalKeyElement{key::RangeNat{nat_expr("N")}}, TotalKeyElement{key::Literal{ast::Variants{sym("a"), sym("b")}}}}));
  // Components keep their order: the natural range bounded by N comes first, then the literal of a
  // and b.
  EXPECT_EQ(dict_key_spec_to_type(keys), tup({rng(var("N", nat())), lit({"a", "b"})}));
  // The decision variable's key type equals the placeholder's over the same spec.
  const ast::Type dv = variable("v", DecisionVarKind::Binary, DecisionVarRepr{DecisionVarRepr::Dict{keys}}).to_type();
  const ast::Type ph =
      dict_placeholder("p", PlaceholderRepr{PlaceholderRepr::TotalDict{keys}}, dt(ScalarKind::Float)).to_type();
  // Only the keys are compared, because the element types differ: a binary variable here against a
  // float placeholder.
  EXPECT_EQ(dv.as<ast::ty::TotalDict>().key, ph.as<ast::ty::TotalDict>().key);
}

TEST(ItemTypes, KeySetsGiveLabelsOrElementsOfTheSet) {
  TypingContext ctx = declared_context();
  // The labels of C, also through an identity set conversion, located at
  // the expression's span.
  for (LExpr e : {u_labels("C", span(5)), u_to_set(u_labels("C", span(5)), span(6))}) {
    // Both inputs must give the same type. The second one wraps the labels in a conversion at
    // span(6), yet the name below is expected at span(5), so the conversion's own location is not
    // used.
    auto keys = success(DictKeyExpression::from_expression(ctx, e));
    const ast::Type t = dict_key_set_to_type(std::move(keys));
    // Fatal on purpose: the following lines read the type as a category label.
    ASSERT_TRUE(t.is<ast::ty::CategoryLabel>()) << ast::display(t);
    EXPECT_EQ(t.as<ast::ty::CategoryLabel>().name.inner, sym("C"));
    EXPECT_EQ(t.as<ast::ty::CategoryLabel>().name.src_span, span(5));
  }
  // An element of a set of sets is itself a set, but not typed as one: its
  // set conversion stays, so nothing reaches an ElementOf without a set.
  TypingContext inner = context({{"e", elem(var("SS", set(set(nat()))))}});
  // Here e is an element of SS, a set of sets of naturals, so e is itself a set of naturals. The
  // derived key type is "natural", while the type of the key set still names the converted set,
  // "ElementOf[set(e)]".
  auto of_element = success(DictKeyExpression::from_expression(inner, u_var("e")));
  EXPECT_EQ(display(of_element.key_type), "natural");
  EXPECT_EQ(ast::display(dict_key_set_to_type(of_element)), "ElementOf[set(e)]");
  // Any other set: ElementOf the set, whatever the derived key type says.
  auto keys = success(DictKeyExpression::from_expression(ctx, u_var("S")));
  // S prints bare, without the "set(...)" seen around e above.
  EXPECT_EQ(ast::display(dict_key_set_to_type(keys)), "ElementOf[S]");
}

// A caller has to rule out dictionary placeholders before asking for the tensor-like type; the
// call throws instead of returning an error value.
TEST(ItemTypes, TensorLikeTypeOfADictionaryPlaceholderIsAnInternalError) {
  const Placeholder p = dict_placeholder("p", PlaceholderRepr{PlaceholderRepr::TotalDict{total_range_keys("N")}},
                                         dt(ScalarKind::Float));
  try {
    (void)p.to_tensor_like_type();
    // Reached only if nothing was thrown. An exception of another type is not caught here, so it
    // fails the test as well.
    FAIL() << "expected an internal error";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "TensorLike conversion called on Dict placeholder");
  }
}

// The expected lists fix the order of the walk and also that repeated names are kept.
TEST(ItemTypes, ReferencedNamesInWalkOrder) {
  // Shape entries first (open ones skipped), then the element type's bounds.
  Placeholder p = array_placeholder("p", 2, entries({"N", std::nullopt}),
                                    PlaceholderDtype::tuple({PlaceholderDtype::range_nat(nat_expr("M")),
                                                             PlaceholderDtype::tuple({PlaceholderDtype::range_nat(
                                                                 nat_expr("K"))})}));
  // N comes from the shape, M from the first tuple component, and K from the tuple nested inside
  // the second, so inner tuples are walked in place.
  EXPECT_EQ(p.referenced_exprs(), (std::vector<Symbol>{sym("N"), sym("M"), sym("K")}));
  // A decision variable: the shape, the lower bound, the upper bound.
  DecisionVariable v = variable("v", DecisionVarKind::Continuous, array_repr({nat_expr("N"), nat_expr("N")}));
  v.lower_bound = DecisionVarBound{StaticFloatExpression::trusted(var("f", flt()))};
  // The sum has g on the left, so the walk yields g before f.
  v.upper_bound = DecisionVarBound{StaticFloatExpression::trusted(bin_op(BinaryNumericOp::Add, var("g", flt()), var("f", flt())))};
  // Nothing is merged: N appears once per axis, and f once for the lower bound and again for the
  // upper. Code that needs unique names must remove the duplicates itself.
  EXPECT_EQ(referenced_exprs_of_item(v), (std::vector<Symbol>{sym("N"), sym("N"), sym("f"), sym("g"), sym("f")}));
}

}  // namespace item_types_test
}  // namespace corvane::model
