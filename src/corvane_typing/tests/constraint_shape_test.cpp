// The constraint shape of a comparison: the conversion of each evidence
// case by name, the refusals (category labels, nested comparisons, jagged
// arrays compared element by element, non-scalar leaves), and the debug
// form with named fields.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_typing/constraint_shape.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/overload_comparison.h"
#include "overload_fixtures.h"

namespace corvane::typing {
namespace constraint_shape_test {

using namespace testing;
using Op = ComparisonOp;
namespace cd = comparison_dict;

// Returns the evidence half of the resolved pair. A comparison that does not resolve throws with
// the resolver's message, so a row built from it stops the test instead of reading a value that is
// not there. The operator defaults to `<=`; the category label rows pass `==` or `!=` themselves.
ComparisonDict resolved(const Type& l, const Type& r, Op op = Op::Leq) {
  auto c = resolve_comparison(l, r, op, {});
  if (!c.ok()) throw std::runtime_error(c.error().error.message());
  return c.value().second;
}

// Each row turns finished evidence into a constraint shape and checks the variant and the scalar
// kind. With two different kinds the wider one is expected: a dynamic float against a natural
// gives Float, while binary dictionary values against a natural give Natural. Swapping the
// operands changes the variant name but not the kind.
TEST(ConstraintShape, Conversions) {
  const Type t = tensor({dim("N")}, dyn(ScalarKind::Float));
  const Type j = jagged({any_dim()}, dyn(ScalarKind::Float));
  // The evidence is stored already resolved, so a throw from `resolved` happens while the table is
  // being built, before the loop has set a trace naming the row.
  struct Case {
    const char* name;
    ComparisonDict dict;
    const char* variant;
    ScalarKind scalar;
  };
  // The range leaf is wrapped in cd::Scalar by hand, without the resolver, to show that a range
  // type used directly as a leaf is read as Natural.
  const Case cases[] = {
      {"dynamic float against a number", resolved(dyn(ScalarKind::Float), nat()), "Scalar", ScalarKind::Float},
      {"a range leaf", ComparisonDict(cd::Scalar{rng(var("n", nat()))}), "Scalar", ScalarKind::Natural},
      {"set against scalar", resolved(set(dyn(ScalarKind::Integer)), nat()), "SetVsScalar", ScalarKind::Integer},
      {"scalar against set", resolved(nat(), set(dyn(ScalarKind::Integer))), "ScalarVsSet", ScalarKind::Integer},
      {"scalar against tensor", resolved(nat(), t), "ScalarVsTensorLike", ScalarKind::Float},
      {"jagged against scalar", resolved(j, nat()), "TensorLikeVsScalar", ScalarKind::Float},
      {"two tensors", resolved(t, t), "SameTensorLike", ScalarKind::Float},
      {"total dict against scalar", resolved(tdict(nat(), dyn(ScalarKind::Float)), nat()), "TotalDictVsScalar",
       ScalarKind::Float},
      {"scalar against total dict", resolved(nat(), tdict(nat(), dyn(ScalarKind::Float))), "ScalarVsTotalDict",
       ScalarKind::Float},
      {"partial dict against scalar", resolved(pdict(nat(), dyn(ScalarKind::Binary)), nat()), "PartialDictVsScalar",
       ScalarKind::Natural},
      {"scalar against partial dict", resolved(nat(), pdict(nat(), dyn(ScalarKind::Binary))), "ScalarVsPartialDict",
       ScalarKind::Natural},
      {"two total dicts", resolved(tdict(nat(), dyn(ScalarKind::Float)), tdict(nat(), flt())), "SameTotalDict",
       ScalarKind::Float},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = StaticBinaryNumericDict::from_comparison(c.dict);
    // The value is read right after this, so a failed conversion has to stop here. ASSERT leaves
    // the whole test, which means the rows after a failing one are not run.
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(s.value().variant_name(), c.variant);
    EXPECT_EQ(s.value().scalar, c.scalar);
  }
  // The positions of the dictionary cases are swapped against the input's
  // order; the names are kept.
  auto total_left = StaticBinaryNumericDict::from_comparison(resolved(tdict(nat(), flt()), nat()));
  auto total_right = StaticBinaryNumericDict::from_comparison(resolved(nat(), tdict(nat(), flt())));
  // These two lines pin the enumerator numbers, not just the names: the dictionary on the left is
  // 7 and on the right is 6. Inserting or reordering enumerators before them fails here even when
  // the variant names stay the same.
  EXPECT_EQ(static_cast<int>(total_left.value().kind), 7);
  EXPECT_EQ(static_cast<int>(total_right.value().kind), 6);
  // A jagged array against a scalar keeps its jagged spec.
  auto jagged_scalar = StaticBinaryNumericDict::from_comparison(resolved(j, nat()));
  // The expected spec is derived from `j` itself, so its inferred axis and float element come from
  // the operand and not from a second hand-written copy.
  EXPECT_EQ(jagged_scalar.value().spec, TensorLikeSpec::of(j));
}

// Short forms are compared whole. Forms that contain a spec or a key are compared only up to the
// start of that first field, so the layout of nested types can change without touching this test.
TEST(ConstraintShape, DebugFormsNameEveryField) {
  auto scalar = StaticBinaryNumericDict::from_comparison(resolved(dyn(ScalarKind::Float), nat()));
  EXPECT_EQ(debug(scalar.value()), "Scalar { scalar: Float }");
  auto set_case = StaticBinaryNumericDict::from_comparison(resolved(set(nat()), dyn(ScalarKind::Integer)));
  // Set elements are natural and the scalar is an integer, so the wider Integer is reported
  // although it comes from the right operand.
  EXPECT_EQ(debug(set_case.value()), "SetVsScalar { scalar: Integer }");
  const Type t = tensor({dim("N")}, flt());
  auto same = StaticBinaryNumericDict::from_comparison(resolved(t, t));
  // Searching backwards from position 0 can match only at the start, so the result is 0 exactly
  // when the text begins with this prefix and npos otherwise.
  EXPECT_EQ(debug(same.value()).rfind("SameTensorLike { spec: TensorSpec {", 0), 0u);
  auto dict = StaticBinaryNumericDict::from_comparison(resolved(nat(), tdict(nat(), flt())));
  EXPECT_EQ(debug(dict.value()).rfind("ScalarVsTotalDict { key: Located {", 0), 0u);
}

// A static comparison's lowered evidence gives the same shape as the
// dynamic evidence of the same comparison.
TEST(ConstraintShape, StaticAndDynamicAgree) {
  // Both the element type and the scalar operand are static here, which is what lets the staged
  // resolution produce static evidence.
  const Type t = tensor({dim("N")}, nat());
  auto staged = resolve_comparison_staged(t, nat(), Op::Leq, {});
  ASSERT_TRUE(staged.ok());
  // Without this check a resolver that fell back to dynamic evidence would leave the test
  // comparing dynamic with dynamic, and it would still pass.
  ASSERT_TRUE(staged.value().second.is_static());
  auto from_static = StaticBinaryNumericDict::from_staged(staged.value().second);
  // The dynamic side resolves the same operands through `resolved` and is wrapped as a stage dict,
  // so both sides enter through from_staged.
  auto from_dynamic = StaticBinaryNumericDict::from_staged(ComparisonStageDict::make_dynamic(resolved(t, nat())));
  ASSERT_TRUE(from_static.ok() && from_dynamic.ok());
  EXPECT_EQ(from_static.value(), from_dynamic.value());
  // Equality alone would also hold if both paths agreed on a wrong shape, so the variant is
  // checked as well.
  EXPECT_EQ(from_static.value().variant_name(), "TensorLikeVsScalar");
}

// The resolved rows are comparisons the resolver accepts; the refusal comes only when their
// evidence is turned into a constraint shape. The bool and string-literal leaves are assembled by
// hand, so the leaf check is reached directly.
TEST(ConstraintShape, Refusals) {
  struct Case {
    const char* name;
    ComparisonDict dict;
    const char* variant;
    const char* message;
  };
  const Case cases[] = {
      {"labels with ==", resolved(label("Color"), label("Color"), Op::Eql), "ConversionError",
       "The category label `Color` cannot be used in a constraint"},
      {"labels with !=", resolved(label("Color"), label("Color"), Op::Neq), "ConversionError",
       "The category label `Color` cannot be used in a constraint"},
      {"set of sets against a scalar", resolved(set(set(nat())), nat()), "NestedConstraintNotSupported",
       "Nested comparisons are not supported in constraints yet.\n\nA constraint must be a single `<=`, `>=`, or `==` "
       "comparison."},
      {"two jagged arrays", resolved(jagged({any_dim()}, nat()), jagged({any_dim()}, nat())),
       "JaggedArrayConstraintNotSupported",
       "Constraints comparing jagged arrays are not supported.\n\nPossible fix: compare regular arrays or scalar "
       "elements instead."},
      {"a bool leaf", ComparisonDict(cd::Scalar{bool_()}), "ConversionError",
       "Invalid comparison involving an operand of type `bool`.\n\nComparison operands in this position must be "
       "scalar values."},
      {"a string-literal leaf under a set", ComparisonDict(cd::SetVsScalar{EvidenceBox(ComparisonDict(cd::Scalar{lit({"a"})}))}),
       "ConversionError",
       "Invalid comparison involving an operand of type `Literal[\"a\"]`.\n\nComparison operands in this position "
       "must be scalar values."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = StaticBinaryNumericDict::from_comparison(c.dict);
    ASSERT_FALSE(s.ok());
    // Labels and non-scalar leaves share the ConversionError variant, so it takes the message on
    // the next line to tell those refusals apart.
    EXPECT_EQ(s.error().variant_name(), c.variant);
    EXPECT_EQ(s.error().message(), c.message);
  }
  // Nesting is checked before jaggedness: two jagged arrays of sets.
  const Type js = jagged({any_dim()}, set(nat()));
  // This evidence breaks two rules at once: the spec is jagged, and the element evidence compares
  // a set with a scalar instead of being a scalar leaf. Checking jaggedness first would give
  // JaggedArrayConstraintNotSupported instead.
  ComparisonDict nested_jagged(cd::TensorLikeVsTensorLike{*TensorLikeSpec::of(js), EvidenceBox(resolved(set(nat()), nat()))});
  EXPECT_EQ(StaticBinaryNumericDict::from_comparison(nested_jagged).error().variant_name(),
            "NestedConstraintNotSupported");
  // The label refusal carries the conversion error with its field.
  auto label_error = StaticBinaryNumericDict::from_comparison(resolved(label("Color"), label("Color"), Op::Eql));
  // The refusal keeps the underlying conversion error as an object, so the label name can be read
  // from its field and not only from the message text.
  EXPECT_EQ(debug(*label_error.error().conversion), "CategoryLabelCannotBeConstrained { name: \"Color\" }");
}

}  // namespace constraint_shape_test
}  // namespace corvane::typing
