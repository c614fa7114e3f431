// Text forms the compiler's messages use: instance-data values (with the
// shortened text of large arrays), resolved
// element types and whether they have values, and the debug forms of the
// compiler's small records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_zelqa_compiler/domains/constraint_id.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/errors/instance_data_value_text.h"
#include "corvane_zelqa_compiler/errors/resolved_dtype_text.h"

namespace corvane::compiler {
namespace compiler_text_forms_test {

using model::ResolvedDtype;
using model::SubscriptValue;

// The argument's type chooses the kind of number: an std::int64_t gives an integer constant, whose
// debug form is Constant(Integer(1)), and a double gives a floating one.
SubscriptValue integer(std::int64_t v) { return SubscriptValue::constant(ast::Number(v)); }
SubscriptValue floating(double v) { return SubscriptValue::constant(ast::Number(v)); }

// The array over `dims` whose element at row-major position p is p.
SubscriptValue counting(model::ArrayDims dims) {
  // The lambda keeps its own copy of dims, so it doesn't depend on this function's parameter if
  // elements are computed after the return.
  return SubscriptValue::tensor(model::DelayedArray<SubscriptValue>::from_fn(dims, [dims](model::IndexView at) {
    std::int64_t p = 0;
    // Each step scales the position so far by the axis length and adds the index. For dims {2, 2}
    // and index [1, 0], p goes 0, then 0 * 2 + 1 = 1, then 1 * 2 + 0 = 2. With no axes the loop
    // doesn't run and the single element is 0.
    for (std::size_t i = 0; i < dims.size(); ++i) p = p * static_cast<std::int64_t>(dims[i]) + static_cast<std::int64_t>(at[i]);
    return integer(p);
  }));
}

// Whole floating values print without a fraction and without an exponent, so 2.0 reads as 2 and
// 1e20 as all its digits. Strings are quoted and escaped, and a tuple's elements are joined
// without parentheses around them.
TEST(InstanceDataValueText, EachKindHasItsTextForm) {
  const std::vector<std::pair<SubscriptValue, std::string>> cases = {
      {integer(-7), "-7"},
      {floating(2.0), "2"},
      {floating(0.5), "0.5"},
      {floating(1e20), "100000000000000000000"},
      {SubscriptValue::string("a\"b"), "\"a\\\"b\""},
      {SubscriptValue::boolean(true), "true"},
      {SubscriptValue::boolean(false), "false"},
      {SubscriptValue::tuple({integer(1), SubscriptValue::string("a")}), "1, \"a\""},
      {counting({2, 2}), "DelayedArray(shape=[2, 2], [[0, 1], [2, 3]])"},
      {counting({}), "DelayedArray(shape=[], 0)"},
      {counting({0}), "DelayedArray(shape=[0], [])"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(instance_data_value_text(value), text);
}

// The limit is on the total number of elements, not on the length of an axis: 499 in one axis
// print whole, while 2 * 250 = 500 are shortened.
TEST(InstanceDataValueText, ArraysOfFiveHundredElementsOrMoreAreShortened) {
  const std::vector<std::pair<model::ArrayDims, std::string>> cases = {
      // 499 elements: whole.
      {{499}, "DelayedArray(shape=[499], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "},
      // 500 elements: a last axis longer than 11 is cut, a short outer axis kept.
      {{2, 250}, "DelayedArray(shape=[2, 250], [[0, 1, 2, ..., 247, 248, 249], [250, 251, 252, ..., 497, 498, 499]])"},
      {{1000}, "DelayedArray(shape=[1000], [0, 1, 2, ..., 997, 998, 999])"},
      // An outer axis longer than 6 is cut; last axes of at most 11 are kept.
      {{10, 10, 5},
       "DelayedArray(shape=[10, 10, 5], [[[0, 1, 2, 3, 4], [5, 6, 7, 8, 9], [10, 11, 12, 13, 14], [15, 16, 17, 18, 19], "},
  };
  // Only the start is compared, because the texts of the first and last rows run on far beyond
  // what is written in the table.
  for (const auto& [dims, start] : cases) {
    const std::string text = instance_data_value_text(counting(dims));
    EXPECT_TRUE(text.starts_with(start)) << text;
  }
  const std::string three_axes = instance_data_value_text(counting({10, 10, 5}));
  // The outer axis keeps its first and last three blocks of 10 * 5 = 50 elements. Blocks 3 to 6
  // are skipped, so the text resumes with block 7, whose first element is 7 * 50 = 350. The middle
  // axis is also 10 long but is not cut: the start above shows its fourth row.
  EXPECT_NE(three_axes.find("]], ..., [[350, 351"), std::string::npos) << three_axes;
  // The start alone can't show that nothing was left out further on, so the whole text is searched
  // for the dots.
  EXPECT_EQ(instance_data_value_text(counting({499})).find("..."), std::string::npos);
}

// An empty list of labels gives a category that has a name but no values, which the emptiness test
// needs.
std::shared_ptr<const model::CategoryLabelDef> label_def(const char* name, std::vector<const char*> labels) {
  model::CategoryLabelDef def{Symbol::intern(name), {}};
  for (const char* l : labels) def.labels.insert(model::PrimValue::string(l));
  return std::make_shared<const model::CategoryLabelDef>(std::move(def));
}

ResolvedDtype tuple(std::vector<ResolvedDtype> cs) { return ResolvedDtype{ResolvedDtype::Tuple{std::move(cs)}}; }
ResolvedDtype range_nat(std::uint64_t n) { return ResolvedDtype{ResolvedDtype::RangeNat{n, nullptr}}; }

// A type is empty when it has no values: a range below 0 or a category without labels. A tuple is
// empty as soon as one component is, at any depth, so (float, (Colour, Nothing)) is empty. The
// tuple without components is not, since it has exactly one value, ().
TEST(ResolvedDtypeText, TextAndEmptiness) {
  const ResolvedDtype flt{ast::ScalarKind::Float};
  const ResolvedDtype colours{ResolvedDtype::CategoryLabel{label_def("Colour", {"red", "blue"})}};
  const ResolvedDtype none{ResolvedDtype::CategoryLabel{label_def("Nothing", {})}};
  struct Case {
    ResolvedDtype type;
    std::string text;
    bool empty;
  };
  const std::vector<Case> cases = {
      {ResolvedDtype{ast::ScalarKind::Binary}, "binary", false},
      {ResolvedDtype{ast::ScalarKind::Natural}, "natural", false},
      {ResolvedDtype{ast::ScalarKind::Integer}, "integer", false},
      {flt, "float", false},
      {range_nat(3), "RangeNat<3>", false},
      {range_nat(0), "RangeNat<0>", true},
      {colours, "Colour", false},
      {none, "Nothing", true},
      {tuple({}), "()", false},
      {tuple({flt}), "(float)", false},
      {tuple({flt, colours}), "(float, Colour)", false},
      {tuple({tuple({ResolvedDtype{ast::ScalarKind::Natural}, ResolvedDtype{ast::ScalarKind::Binary}}), range_nat(3)}),
       "((natural, binary), RangeNat<3>)", false},
      {tuple({flt, range_nat(0)}), "(float, RangeNat<0>)", true},
      {tuple({flt, tuple({colours, none})}), "(float, (Colour, Nothing))", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolved_dtype_text(c.type), c.text);
    EXPECT_EQ(resolved_dtype_is_empty(c.type), c.empty) << c.text;
  }
}

// Debug forms name the variant where the message texts don't: the float type is Scalar(Float) here
// and `float` there. A subscript's own elements print as Integer(0), while a number held in a
// SubscriptValue has one more layer, Constant(Integer(1)).
TEST(CompilerDebugForms, SmallRecordsAndValues) {
  EXPECT_EQ(ast::debug(ConstraintId(4)), "ConstraintId(4)");
  EXPECT_EQ(ast::debug(DecisionVarId(7)), "DecisionVarId(7)");
  EXPECT_EQ(ast::debug(Subscript({model::PrimValue::integer(0), model::PrimValue::string("a")})),
            "Subscript([Integer(0), String(\"a\")])");
  EXPECT_EQ(ast::debug(ResolvedDtype{ast::ScalarKind::Float}), "Scalar(Float)");
  // The null source pointer set by range_nat prints as None, also when the range is nested in a
  // tuple.
  EXPECT_EQ(ast::debug(range_nat(3)), "RangeNat { upper_bound: 3, upper_bound_source: None }");
  EXPECT_EQ(ast::debug(tuple({range_nat(0)})), "Tuple([RangeNat { upper_bound: 0, upper_bound_source: None }])");
  EXPECT_EQ(ast::debug(integer(1)), "Constant(Integer(1))");
  EXPECT_EQ(ast::debug(SubscriptValue::string("a")), "String(\"a\")");
  EXPECT_EQ(ast::debug(SubscriptValue::tuple({SubscriptValue::boolean(true)})), "Tuple([Bool(true)])");
}

}  // namespace compiler_text_forms_test
}  // namespace corvane::compiler
