// Set elements as one-item subscripts: each element as itself, a tuple as
// one item, anything without a subscript form (an Error element included)
// as its position; skipped elements count for the positions after them.
#include "corvane_zelqa_compiler/operations/element_subscripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"

namespace corvane::compiler {
namespace element_subscripts_test {

using namespace testing_sets;

// Each subscript as its items' debug forms in brackets.
std::vector<std::string> subscripts_of(ElementSubscripts& it) {
  std::vector<std::string> out;
  while (auto sub = it.next()) out.push_back(ast::debug(*sub));
  EXPECT_FALSE(it.next().has_value()) << "the end stays reported";
  return out;
}

EvalValue failing() { return error_value(compile_error(CompilerError::impossible("boom"))); }

TEST(ElementSubscripts, EachElementGivesOneItem) {
  struct Row {
    std::vector<EvalValue> elements;
    std::uint64_t first_position;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {{I(10), identity_lambda(), S("x")},
       0,
       {"[Constant(Integer(10))]", "[Constant(Integer(1))]", "[String(\"x\")]"}},
      {{T({I(1), S("a")}), B(true), F(2.5)},
       0,
       {"[Tuple([Constant(Integer(1)), String(\"a\")])]", "[Bool(true)]", "[Constant(Float(2.5))]"}},
      {{failing(), T({I(1), identity_lambda()}), identity_lambda()},
       7,
       {"[Constant(Integer(7))]", "[Constant(Integer(8))]", "[Constant(Integer(9))]"}},
      {{}, 0, {}},
  };
  for (const Row& r : rows) {
    ElementSubscripts it(iter_ok(tensor_set(r.elements)), r.first_position);
    EXPECT_EQ(subscripts_of(it), r.expected);
  }
}

TEST(ElementSubscripts, SkippedElementsCountForLaterPositions) {
  ElementSubscripts it(iter_ok(tensor_set({I(10), identity_lambda(), S("x"), identity_lambda()})));
  EXPECT_EQ(it.advance_by(2), 0u);
  EXPECT_EQ(subscripts_of(it), (std::vector<std::string>{"[String(\"x\")]", "[Constant(Integer(3))]"}));

  ElementSubscripts short_set(iter_ok(ints({1, 2})));
  EXPECT_EQ(short_set.advance_by(0), 0u);
  EXPECT_EQ(short_set.advance_by(5), 3u);
  EXPECT_FALSE(short_set.next().has_value());
}

}  // namespace element_subscripts_test
}  // namespace corvane::compiler
