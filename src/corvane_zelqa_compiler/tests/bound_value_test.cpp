// Bounds of decision variables from evaluated values: uniform numbers,
// tensors and dictionaries read lazily, failures of Error values and of
// other kinds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/operations/bound_value.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace bound_value_test {

using namespace testing_values;

// Checks how into_bound turns an evaluated value into a bound, which is either one number or a
// tensor or dictionary whose numbers are read later. Each test builds EvalValue inputs, moves them
// into into_bound and picks the expected alternative out of the result's variant. Numbers are
// compared as text after being wrapped back into a constant value, so an integer and a float of
// equal size stay distinct. Whole errors are compared by their debug text against a sample error
// that carries one frame.
std::string number_text(const ast::Number& n) { return text(EvalValue::constant(n)); }

// Each call builds an equal error, so a test can put one copy into a tensor or dictionary and
// compare what comes out with a fresh one.
CompileError framed_error() {
  CompileError e = compile_error(CompilerError::impossible("boom"));
  e.push(compiler_frame::EvalExpr{ast::make_int(1)});
  return e;
}

TEST(BoundValue, UniformBounds) {
  struct Case {
    EvalValue value;
    std::string want;
  };
  std::vector<Case> cases;
  cases.push_back({I(3), "Constant(Integer(3))"});
  cases.push_back({F(-1.5), "Constant(Float(-1.5))"});
  // A function that is constant counts as a number and gives its float 2.0, while a function of a
  // decision variable is refused in the next test.
  cases.push_back({EvalValue::function(ArithmeticFunction::constant(ast::Number(2.0))), "Constant(Float(2.0))"});
  for (auto& c : cases) {
    auto b = into_bound(std::move(c.value));
    ASSERT_TRUE(b.ok());
    const auto* u = std::get_if<bound_value::Uniform>(&b.value().v);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(number_text(u->value), c.want);
  }
}

TEST(BoundValue, OtherKindsFail) {
  struct Case {
    EvalValue value;
    std::string want;
  };
  std::vector<Case> cases;
  cases.push_back({S("a"), "Could not convert value from string to bound"});
  cases.push_back({EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(1))),
                   "Could not convert value from function of decision variable to bound"});
  cases.push_back({B(true), "Could not convert value from boolean to bound"});
  cases.push_back({T({I(1)}), "Could not convert value from tuple to bound"});
  for (auto& c : cases) {
    auto b = into_bound(std::move(c.value));
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error().error.kind(), CompilerErrorKind::ConversionError);
    EXPECT_EQ(b.error().error.message(), c.want);
    // A refused conversion starts with an empty call stack: into_bound adds no frame of its own.
    EXPECT_TRUE(b.error().call_stack.frames.empty());
  }
  // An Error value gives back its own error and frames.
  const CompileError original = framed_error();
  auto b = into_bound(error_value(original));
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(ast::debug(b.error()), ast::debug(original));
}

TEST(BoundValue, TensorBoundsConvertElementsWhenRead) {
  int reads = 0;
  // The order of the tests matters: (1,1) must be caught before the check for index[1] == 1, or it
  // would give 0.5 instead of the string. That leaves (0,0) as 7, (0,1) as a constant function and
  // (1,0) as an error.
  auto t = TensorValue::from_fn(model::ArrayDims{2, 2}, [&reads](model::IndexView index) {
    ++reads;
    if (index[0] == 1 && index[1] == 0) return error_value(framed_error());
    if (index[0] == 1 && index[1] == 1) return S("x");
    if (index[1] == 1) return EvalValue::function(ArithmeticFunction::constant(ast::Number(0.5)));
    return I(7);
  });
  auto b = into_bound(EvalValue::tensor(std::move(t)));
  ASSERT_TRUE(b.ok());
  // Converting the tensor must not evaluate an element, which is why the unusable elements in row
  // 1 do not make into_bound fail.
  EXPECT_EQ(reads, 0);
  const auto& tb = std::get<bound_value::Tensor>(b.value().v).values;
  EXPECT_EQ(tb.shape(), (model::ArrayDims{2, 2}));
  const std::uint64_t i00[] = {0, 0}, i01[] = {0, 1}, i10[] = {1, 0}, i11[] = {1, 1};
  EXPECT_EQ(number_text(tb.call_element(i00).value()), "Constant(Integer(7))");
  EXPECT_EQ(number_text(tb.call_element(i01).value()), "Constant(Float(0.5))");
  EXPECT_EQ(ast::debug(tb.call_element(i10).error()), ast::debug(framed_error()));
  const auto odd = tb.call_element(i11);
  ASSERT_FALSE(odd.ok());
  // A string found inside a tensor is reported as an internal error, not with the conversion
  // message that a bare string gets.
  EXPECT_EQ(odd.error().error.message(), "Internal error: a bound element is not a number but a string.");
  // Four element reads give four evaluations, so neither the conversion nor shape() evaluated one.
  EXPECT_EQ(reads, 4);
}

TEST(BoundValue, DictBoundsKeepTheKeys) {
  model::DictMap<EvalValue> map;
  map.insert({model::DictKey::prim(model::PrimValue::integer(3)), F(2.5)});
  map.insert({model::DictKey::tuple({model::PrimValue::string("a"), model::PrimValue::integer(1)}),
              error_value(framed_error())});
  // The error stored under the tuple key does not stop the conversion; it comes back only from
  // get(k1).
  auto b = into_bound(EvalValue::dict(DictValue::from_map(std::move(map))));
  ASSERT_TRUE(b.ok());
  const auto& db = std::get<bound_value::Dict>(b.value().v).values;
  EXPECT_EQ(db.size(), 2u);
  const auto k0 = model::DictKey::prim(model::PrimValue::integer(3));
  const auto k1 = model::DictKey::tuple({model::PrimValue::string("a"), model::PrimValue::integer(1)});
  const std::uint64_t first[] = {0};
  EXPECT_EQ(db.keys().call_element(first), k0);
  EXPECT_TRUE(db.contains_key(k1));
  EXPECT_FALSE(db.contains_key(model::DictKey::prim(model::PrimValue::integer(4))));
  EXPECT_EQ(number_text(db.get(k0).value()), "Constant(Float(2.5))");
  EXPECT_EQ(ast::debug(db.get(k1).error()), ast::debug(framed_error()));
}

}  // namespace bound_value_test
}  // namespace corvane::compiler
