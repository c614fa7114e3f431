// Binding arguments to lambda patterns: which slot receives which value and
// type, tuples and arrays taken apart in order, stuck arguments taken apart
// by stuck subscripts, failures and the faults the type checker excludes.
#include "corvane_zelqa_compiler/operations/lambda_pattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "corvane_ast/structural.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "corvane_zelqa_compiler/values/value_equality.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace eval_lambda_pattern_test {

using namespace testing_sets;
namespace pd = typing::pattern_dict;
using typing::PatternDict;

ast::Type int_type() { return ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Integer); }
ast::Type str_type() { return ast::make_string(); }

// The offset is the index of the slot that receives the value, and the type is recorded beside it.
// The default integer type also keeps slots() from reading a bound value as a placeholder.
PatternDict var(std::uint64_t offset, ast::Type type = int_type()) { return pd::WriteTo{offset, std::move(type)}; }
PatternDict tuple(std::vector<PatternDict> c) { return pd::Tuple{std::move(c)}; }
PatternDict tensor(std::vector<PatternDict> c) { return pd::Tensor{std::move(c)}; }
PatternDict jagged(std::vector<PatternDict> c) { return pd::Jagged{std::move(c)}; }
PatternDict discard() { return pd::Discard{}; }

// For patterns that must bind: a returned failure becomes an exception carrying its message. Tests
// that expect a returned failure go through failure() instead.
PatternBindings bind(EvalValue v, std::uint64_t count, const PatternDict& p) {
  auto r = bind_lambda_pattern(std::move(v), count, p);
  if (!r.ok()) throw InternalError("binding failed: " + r.error().error.message());
  return std::move(r).value();
}

std::string failure(EvalValue v, std::uint64_t count, const PatternDict& p) {
  auto r = bind_lambda_pattern(std::move(v), count, p);
  // The marker text matches none of the expected messages, so an unexpected success shows up as a
  // plain mismatch.
  if (r.ok()) return "<succeeded>";
  return r.error().error.message();
}

// The slots in brief form; a placeholder slot reads "-".
std::vector<std::string> slots(const PatternBindings& b) {
  std::vector<std::string> out;
  for (const PatternBinding& x : b) {
    // A placeholder is the value false with the boolean type. Both parts are tested, so a false
    // bound under another type would still be printed, but one bound under the boolean type would
    // read "-" too.
    const bool placeholder = x.value.kind() == ValueKind::Bool && !x.value.as<ValueKind::Bool>() &&
                             ast::structural_eq(x.type, ast::make_bool());
    out.push_back(placeholder ? "-" : brief(x.value));
  }
  return out;
}

TEST(BindLambdaPattern, VariablesReceiveTheirPartsAndTypes) {
  // The integer 4 is bound under a string type on purpose: the recorded type comes from the
  // pattern and is not derived from the value.
  PatternBindings whole = bind(I(4), 1, var(0, str_type()));
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(brief(whole[0].value), "4");
  EXPECT_TRUE(ast::structural_eq(whole[0].type, str_type()));

  // Item 0, the 5, goes to slot 1 and item 1, the 6, to slot 0. The slots therefore read 6, 5, and
  // each type moves along with its value.
  PatternBindings swapped = bind(T({I(5), I(6)}), 2, tuple({var(1, int_type()), var(0, str_type())}));
  EXPECT_EQ(slots(swapped), (std::vector<std::string>{"6", "5"}));
  EXPECT_TRUE(ast::structural_eq(swapped[0].type, str_type()));
  EXPECT_TRUE(ast::structural_eq(swapped[1].type, int_type()));
}

TEST(BindLambdaPattern, SlotsThePatternDoesNotWriteKeepThePlaceholder) {
  struct Case {
    const char* name;
    EvalValue value;
    std::uint64_t count;
    PatternDict pattern;
    std::vector<std::string> expected;
  };
  // The count alone fixes the number of slots, so a discard with count 2 gives two placeholders.
  // Surplus components stay unbound and surplus items are dropped, neither being a failure. In the
  // nested case 1 goes to slot 2, "a" to slot 0 and 3 to slot 1.
  Case cases[] = {
      {"offsets 0 and 2 only", T({I(1), I(2)}), 3, tuple({var(0), var(2)}), {"1", "-", "2"}},
      {"discard", T({I(1), I(2)}), 2, discard(), {"-", "-"}},
      {"discarded component", T({I(1), I(2)}), 2, tuple({discard(), var(1)}), {"-", "2"}},
      {"more components than items", T({I(1), I(2)}), 3, tuple({var(0), var(1), var(2)}), {"1", "2", "-"}},
      {"more items than components", T({I(1), I(2), I(3)}), 2, tuple({var(0), var(1)}), {"1", "2"}},
      {"nested", T({T({I(1), S("a")}), I(3)}), 3, tuple({tuple({var(2), var(0)}), var(1)}), {"a", "3", "1"}},
      {"an Error value is bound as it is", error_value(compile_error(CompilerError::impossible("e"))), 1, var(0),
       {"Error: Internal error: e."}},
  };
  for (auto& c : cases) EXPECT_EQ(slots(bind(c.value, c.count, c.pattern)), c.expected) << c.name;
}

TEST(BindLambdaPattern, ValuesThatCannotBeTakenApartFail) {
  EXPECT_EQ(failure(I(3), 2, tuple({var(0), var(1)})), "Could not convert value from integer to Tuple");
  EXPECT_EQ(failure(S("a"), 1, tensor({var(0)})), "Could not convert value from string to Tensor");
  // The outer tuple can be taken apart, but its second item is the integer 2, which the inner
  // tuple pattern refuses. A failure at depth fails the whole binding.
  EXPECT_EQ(failure(T({I(1), I(2)}), 2, tuple({var(0), tuple({var(1)})})),
            "Could not convert value from integer to Tuple");
  // An Error value that has to be taken apart gives its own error and not a conversion message,
  // whereas a plain variable binds it untouched.
  EXPECT_EQ(failure(error_value(compile_error(CompilerError::impossible("e"))), 1, tuple({var(0)})),
            "Internal error: e.");
  EXPECT_EQ(failure(error_value(compile_error(CompilerError::impossible("j"))), 1, jagged({var(0)})),
            "Internal error: j.");
}

TEST(BindLambdaPattern, TensorsAreTakenApartByRowsComputingNothing) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  model::ArrayDims shape{2, 3};
  // Each element is its row-major position, 3 times the row plus the column, so a printed value
  // tells which cell was read.
  EvalValue counted = EvalValue::tensor(TensorValue::from_fn(shape, [calls](model::IndexView i) {
    ++*calls;
    return I(static_cast<std::int64_t>(i[0] * 3 + i[1]));
  }));
  PatternBindings rows = bind(counted, 2, tensor({var(0), var(1)}));
  // Must be checked before for_each below, which computes the elements of the row and raises the
  // counter.
  EXPECT_EQ(calls->load(), 0) << "the rows are views";
  const TensorValue& row1 = rows[1].value.as<ValueKind::Tensor>();
  EXPECT_EQ(row1.shape(), model::ArrayDims{3});
  std::vector<std::string> items;
  row1.for_each([&](EvalValue&& x) { items.push_back(brief(x)); });
  // Row 1 holds 1 * 3 + 0 to 1 * 3 + 2.
  EXPECT_EQ(items, (std::vector<std::string>{"3", "4", "5"}));

  // A vector's rows are zero-dimensional tensors; fewer rows than
  // components leave the rest unbound.
  PatternBindings elems = bind(vec({I(7), I(8)}), 3, tensor({var(0), var(1), var(2)}));
  // An element of a vector is bound as a tensor without axes, so it has to be read through
  // as_scalar.
  EXPECT_EQ(elems[1].value.as<ValueKind::Tensor>().ndim(), 0u);
  EXPECT_EQ(brief(*elems[1].value.as<ValueKind::Tensor>().as_scalar()), "8");
  EXPECT_EQ(slots(elems)[2], "-");
  // Nested: the rows of the rows.
  PatternBindings nested = bind(iota({2, 2}), 4, tensor({tensor({var(0), var(1)}), tensor({var(2), var(3)})}));
  std::vector<std::string> scalars;
  // Walking the slots in order gives 0 to 3, since the offsets follow the rows of the 2 by 2
  // tensor.
  for (const auto& b : nested) scalars.push_back(brief(*b.value.as<ValueKind::Tensor>().as_scalar()));
  EXPECT_EQ(scalars, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST(BindLambdaPattern, JaggedArraysAreTakenApartByTheirTopLevelEntries) {
  PatternBindings rows = bind(EvalValue::jagged(jagged_rows({{1, 2}, {3}})), 2, jagged({var(0), var(1)}));
  const JaggedValue& first = rows[0].value.as<ValueKind::JaggedArray>();
  // Taking an entry removes the top level, so the rows of a two-level array have one level each.
  EXPECT_EQ(first.dim(), 1u);
  std::vector<std::string> leaves;
  // The elements are taken from a copy, which leaves the bound row as it is; the loop ends when
  // next returns nothing.
  for (auto it = JaggedValue(first).into_elements(); auto x = it.next();) leaves.push_back(brief(*x));
  EXPECT_EQ(leaves, (std::vector<std::string>{"1", "2"}));
  // One level: the entries are single elements.
  PatternBindings flat = bind(EvalValue::jagged(JaggedValue::from_values({I(5), I(6)})), 2, jagged({var(0), var(1)}));
  // The entry has no levels left and is still a jagged array, so its element is read with
  // root_element.
  EXPECT_EQ(brief(*flat[1].value.as<ValueKind::JaggedArray>().root_element()), "6");
}

TEST(BindLambdaPattern, AStuckValueIsTakenApartByStuckSubscripts) {
  struct Case {
    const char* name;
    PatternDict pattern;
  };
  // One expectation serves the three pattern kinds, because each takes a stuck value apart with
  // the same kind of subscript.
  Case cases[] = {{"tuple", tuple({var(0), var(1)})}, {"tensor", tensor({var(0), var(1)})},
                  {"jagged", jagged({var(0), var(1)})}};
  for (auto& c : cases) {
    PatternBindings b = bind(Q(0), 2, c.pattern);
    for (std::int64_t i = 0; i < 2; ++i) {
      const EvalValue& part = b[static_cast<std::size_t>(i)].value;
      ASSERT_EQ(part.kind(), ValueKind::Neutral) << c.name;
      // Component i is the subscript of the original value by the integer i, so the two parts
      // differ only in that index.
      EXPECT_TRUE(value_eq(part, EvalValue::neutral(fv::subscript(Q(0), {I(i)})))) << c.name << " " << text(part);
    }
  }
  // Nested: the part of the part.
  PatternBindings nested = bind(Q(3), 1, tuple({discard(), tuple({var(0)})}));
  EXPECT_TRUE(value_eq(nested[0].value,
                       EvalValue::neutral(fv::subscript(EvalValue::neutral(fv::subscript(Q(3), {I(1)})), {I(0)}))))
      << text(nested[0].value);
}

TEST(BindLambdaPattern, ExcludedShapesAreInternalFaults) {
  // With a count of 1 the only slot is 0, so offset 1 has nowhere to go. This is thrown as an
  // exception and not returned as a failure.
  EXPECT_THROW((void)bind_lambda_pattern(I(1), 1, var(1)), InternalError);
  // A tensor without axes has no rows to hand out.
  EXPECT_THROW((void)bind_lambda_pattern(iota({}), 1, tensor({var(0)})), InternalError);
  // Unlike the tuple and tensor patterns, which return a conversion failure for a value of the
  // wrong kind, the jagged pattern throws here.
  EXPECT_THROW((void)bind_lambda_pattern(I(1), 1, jagged({var(0)})), InternalError);
  // An array made of a single element has no top level to take entries from.
  EXPECT_THROW((void)bind_lambda_pattern(EvalValue::jagged(JaggedValue::single(I(1))), 1, jagged({var(0)})),
               InternalError);
}

TEST(BindLambdaPattern, DeeplyNestedPatternsUseNoCStack) {
  // A pattern nested 5,000 tuples deep (the pattern's own release recurses,
  // so the depth stays moderate) against a value of the same nesting.
  const int depth = 5'000;
  // Pattern and value are built from the leaf outwards, in step: each round adds a discarded
  // integer at position 0 and puts everything built so far at position 1.
  PatternDict p = var(0);
  EvalValue v = S("leaf");
  for (int i = 0; i < depth; ++i) {
    // The components are pushed one by one so that the inner pattern can be moved. The elements of
    // a braced list are const, and the growing pattern would be copied in each round.
    std::vector<PatternDict> components;
    components.push_back(discard());
    components.push_back(std::move(p));
    p = tuple(std::move(components));
    v = T({I(i), std::move(v)});
  }
  // The leaf reaches slot 0 only if all 5,000 levels are walked, since the single variable sits in
  // the innermost tuple.
  EXPECT_EQ(slots(bind(v, 1, p)), (std::vector<std::string>{"leaf"}));
}

}  // namespace eval_lambda_pattern_test
}  // namespace corvane::compiler
