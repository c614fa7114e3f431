// Tests of the parameter records: debug forms with their variant and field
// names, length expressions of placeholder axes, and subscript names of
// function bounds.
#include "corvane_ast/printer.h"
#include "corvane_model/resolved_dtype.h"
#include "corvane_model/tests/decl_fixtures.h"
#include "support/internal_error.h"

namespace corvane::model {
namespace parameter_records_test {

using namespace decl_testing;

// Each debug text is built while the table is filled, so a throwing printer stops the test before
// any row is compared, and `what` then names the row that failed. Symbols inside a record print in
// quotes, as in CategoryLabel("C"), while enumerators such as Float print bare.
TEST(ParameterRecords, DebugFormsNameVariantsAndFields) {
  struct Case {
    const char* what;
    std::string debug;
    const char* expected;
  };
  const ast::Variants ab{sym("a"), sym("b")};
  const std::vector<Case> cases = {
      {"scalar data type", ast::debug(PlaceholderDtype::scalar(ScalarKind::Float)), "Scalar(Float)"},
      {"label data type", ast::debug(PlaceholderDtype::category_label(sym("C"))), "CategoryLabel(\"C\")"},
      {"tuple data type", ast::debug(PlaceholderDtype::tuple({PlaceholderDtype::scalar(ScalarKind::Binary)})),
       "Tuple([Scalar(Binary)])"},
      {"array representation",
       ast::debug(PlaceholderRepr{PlaceholderRepr::Array{Located<std::uint64_t>(2), std::nullopt, true}}),
       "Array { ndim: Located { inner: 2, src_span: NoSrcSpan }, shape: None, jagged: true }"},
      {"literal key element", ast::debug(TotalKeyElement{key::Literal{ab}}), "Literal(Variants({\"a\", \"b\"}))"},
      {"scalar key element", ast::debug(PartialKeyElement{key::Scalar{KeyScalarKind::Natural}}), "Scalar(Natural)"},
      {"label key tuple",
       ast::debug(TotalDictKeySpec::from_type(TotalKeyType::tuple({TotalKeyElement{key::CategoryLabel{sym("C")}}}))),
       "Type(Tuple([CategoryLabel(\"C\")]))"},
      {"kind", ast::debug(DecisionVarKind::SemiContinuous), "SemiContinuous"},
      {"resolved range", ast::debug(ResolvedDtype{ResolvedDtype::RangeNat{3, nullptr}}),
       "RangeNat { upper_bound: 3, upper_bound_source: None }"},
      {"resolved tuple", ast::debug(ResolvedDtype{ResolvedDtype::Tuple{{ResolvedDtype{ScalarKind::Integer}}}}),
       "Tuple([Scalar(Integer)])"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(c.debug, c.expected) << c.what;

  // A placeholder's fields in their order.
  Placeholder p = array_placeholder("p", 0, std::nullopt, PlaceholderDtype::scalar(ScalarKind::Natural));
  // Only the description is set, so one check covers both forms of an optional field: Some("d")
  // here and None for custom_latex.
  p.description = "d";
  const std::string d = ast::debug(p);
  // rfind with position 0 can match only at the very start, so this is a prefix test. The text
  // between the two checked parts is left open.
  EXPECT_EQ(d.rfind("Placeholder { name: \"p\", repr: Array { ndim: ", 0), 0u) << d;
  EXPECT_NE(d.find("dtype: Scalar(Natural), description: Some(\"d\"), custom_latex: None }"), std::string::npos) << d;
  // A key set prints as a record of the set and its key type.
  TypingContext ctx = declared_context();
  auto keys = success(DictKeyExpression::from_expression(ctx, u_var("S")));
  // The key type is derived from the set S of the fixture context. The second check expects its
  // elements to come out as a bounded natural range.
  const std::string k = ast::debug(PartialDictKeySpec::from_expr(keys));
  EXPECT_EQ(k.rfind("Expr(DictKeyExpression { inner: SetExpression(Located { ", 0), 0u) << k;
  EXPECT_NE(k.find("key_type: Prim(RangeNat(StaticNaturalExpression(Located { "), std::string::npos) << k;
}

TEST(ParameterRecords, LengthsOfPlaceholderAxes) {
  Placeholder dense = array_placeholder("q", 3, std::nullopt, PlaceholderDtype::scalar(ScalarKind::Float));
  Placeholder jagged = array_placeholder("j", 3, std::nullopt, PlaceholderDtype::scalar(ScalarKind::Float), true);
  // Joins the expressions with commas and writes "absent" for an axis without a length expression,
  // so that one string shows both which axes have a length and their order. The separator is added
  // only once `out` holds text.
  auto text = [](const std::vector<std::optional<LExpr>>& es) {
    std::string out;
    for (const auto& e : es) out += (out.empty() ? "" : ", ") + (e ? ast::display(*e) : std::string("absent"));
    return out;
  };
  EXPECT_EQ(text(dense.len_at_exprs(0, 3)), "q.len_at(0), q.len_at(1), q.len_at(2)");
  // In a jagged array only the outermost axis has a single length. Lengths further in differ from
  // row to row, so axes 1 and 2 give an empty optional, yet keep their place in the result.
  EXPECT_EQ(text(jagged.len_at_exprs(0, 3)), "j.len_at(0), absent, absent");
  const auto first = dense.len_at_exprs(0, 1);
  // The expression is made by the model and not read from source, so it has no span, but it must
  // already carry a type: type_of is called on it without a checking pass.
  EXPECT_EQ(first[0]->src_span, SrcSpan());
  EXPECT_EQ(type_of(*first[0]), nat());
  // The operand is the placeholder itself, typed with one open axis for each of its three
  // dimensions because no shape was given.
  EXPECT_EQ(ast::display(type_of(first[0]->inner.as<ast::node::OverloadedShapeOp>().arg)), "Array[:, :, :; float]");
  // The second argument is an exclusive end: (0, 3) gives axes 0, 1 and 2, and (2, 2) gives none.
  EXPECT_TRUE(dense.len_at_exprs(2, 2).empty());
}

TEST(ParameterRecords, SubscriptNamesOfFunctionBounds) {
  // An unnamed bound takes the fallback at its own position, not the first unused one: index 1
  // gives "b" although "a" was never taken. The result is as long as the first list, so the spare
  // "c" is dropped.
  EXPECT_EQ(bound_index_names({std::string("i"), std::nullopt}, {"a", "b", "c"}),
            (std::vector<std::string>{"i", "b"}));
  EXPECT_TRUE(bound_index_names({}, {"a"}).empty());
  // Position 1 has neither a name nor a fallback, which is treated as a broken internal
  // precondition and thrown, not returned as a user error.
  EXPECT_THROW(bound_index_names({std::nullopt, std::nullopt}, {"a"}), InternalError);
}

}  // namespace parameter_records_test
}  // namespace corvane::model
