// Decision-variable bounds: values kept as they are, bound functions called
// once per element in the domain's order with the element's subscript as
// their argument, and the failures of both.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/domains/dict_keys.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_namespace.h"
#include "corvane_zelqa_compiler/tests/dvar_test_util.h"
#include "corvane_zelqa_compiler/tests/typed_eval_fixture.h"

namespace corvane::compiler {
namespace decision_var_bounds_test {

using namespace testing_dvars;

using namespace typed_testing;

// A subscript argument in brief: numbers as themselves, strings quoted,
// tuples in parentheses.
std::string argument_text(const EvalValue& v) {
  if (const auto* n = v.get_if<ValueKind::Constant>()) return number_display(*n);
  if (const auto* s = v.get_if<ValueKind::String>()) return "\"" + *s + "\"";
  if (const auto* t = v.get_if<ValueKind::Tuple>()) {
    std::string out = "(";
    for (std::size_t k = 0; k < t->items().size(); ++k) out += (k ? ", " : "") + argument_text(t->items()[k]);
    return out + ")";
  }
  return "?";
}

// The sum of the integer parts of an argument, times ten per position
// (i, j) -> 10 i + j; strings count as 0.
std::int64_t argument_number(const EvalValue& v) {
  if (const auto* n = v.get_if<ValueKind::Constant>()) return std::get<std::int64_t>(n->value());
  std::int64_t out = 0;
  if (const auto* t = v.get_if<ValueKind::Tuple>())
    for (const EvalValue& item : t->items()) out = out * 10 + argument_number(item);
  return out;
}

// A bound function that records its arguments and gives back what
// `answer` makes of the argument and the call's position.
struct Recorder {
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();

  template <class F>
  EvalValue function(F answer) const {
    return EvalValue::lam(make_closure([calls = calls, answer](EvalValue argument) {
      calls->push_back(argument_text(argument));
      return answer(argument, calls->size());
    }));
  }
  EvalValue numbering() const {
    return function([](const EvalValue& a, std::size_t) { return EvalValue::constant(ast::Number(argument_number(a))); });
  }
};

LExpr bound_expr(EvalValue v) { return ext(std::move(v), arr(nat(), flt())); }

// Range 2 times the names a, b.
DecisionVarDomain product_domain() {
  return DecisionVarDomain::from_dict_keys(DictKeys::make(DictKeysDomain::product(
      {KeyComponentDomain::range_nat(2), KeyComponentDomain::literal(names({"a", "b"}).variants)})));
}

// The keys "p" and "q", one element each.
DecisionVarDomain single_key_domain() {
  return DecisionVarDomain::from_dict_keys(DictKeys::make(DictKeysDomain::concrete(
      {Subscript({SubscriptElement::string("p")}), Subscript({SubscriptElement::string("q")})})));
}

// The elements of a tensor bound, row-major, as numbers in brief.
std::string tensor_numbers(const BoundValue& b) {
  const auto& t = std::get<bound_value::Tensor>(b.v).values;
  std::string out;
  t.for_each([&](BoundElement&& e) { out += (out.empty() ? "" : " ") + number_display(e.value()); });
  return out;
}

std::vector<std::string> list(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

TEST(DecisionVarBounds, ValuesAreKeptWhateverTheDomain) {
  TestCompiler t;
  for (const DecisionVarDomain& d : {shape({2, 3}), shape({}), product_domain()}) {
    const BoundValue b = value_of(eval_decision_var_bound(*t.compiler, t.typed(u_int(0)), d));
    ASSERT_TRUE(std::holds_alternative<bound_value::Uniform>(b.v));
    EXPECT_EQ(number_display(std::get<bound_value::Uniform>(b.v).value), "0");
  }
  // A tensor is read lazily, with its own shape.
  t.floats("lo", vec_n(flt()), {1.0, 2.5});
  const BoundValue tensor_bound = value_of(eval_decision_var_bound(*t.compiler, t.typed(u_var("lo")), shape({2})));
  EXPECT_EQ(tensor_numbers(tensor_bound), "1 2.5");
}

TEST(DecisionVarBounds, FunctionOverAShapeIsCalledInRowMajorOrder) {
  TestCompiler t;
  struct Row {
    std::vector<std::uint64_t> dims;
    std::vector<std::string> calls;
    const char* numbers;
  };
  const Row rows[] = {
      // Two axes: tuples, the last axis fastest.
      {{2, 3}, list({"(0, 0)", "(0, 1)", "(0, 2)", "(1, 0)", "(1, 1)", "(1, 2)"}), "0 1 2 10 11 12"},
      // One axis: the index itself, not a one-element tuple.
      {{3}, list({"0", "1", "2"}), "0 1 2"},
      // An axis of extent 0: no element, no call.
      {{2, 0}, {}, ""},
      // No axes: one call with the empty tuple.
      {{}, list({"()"}), "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dims.size());
    Recorder r;
    const BoundValue b = value_of(eval_decision_var_bound(*t.compiler, bound_expr(r.numbering()), shape(row.dims)));
    EXPECT_EQ(*r.calls, row.calls);
    const auto& values = std::get<bound_value::Tensor>(b.v).values;
    EXPECT_EQ(std::vector<std::uint64_t>(values.shape().begin(), values.shape().end()), row.dims);
    EXPECT_EQ(tensor_numbers(b), row.numbers);
  }
}

TEST(DecisionVarBounds, FunctionOverKeysFollowsTheKeyOrder) {
  TestCompiler t;
  Recorder r;
  const BoundValue b = value_of(eval_decision_var_bound(*t.compiler, bound_expr(r.numbering()), product_domain()));
  EXPECT_EQ(*r.calls, list({"(0, \"a\")", "(0, \"b\")", "(1, \"a\")", "(1, \"b\")"}));
  const auto& d = std::get<bound_value::Dict>(b.v).values;
  std::vector<std::string> keys;
  d.keys().for_each([&](model::DictKey&& k) { keys.push_back(k.display()); });
  EXPECT_EQ(keys, list({"(0, \"a\")", "(0, \"b\")", "(1, \"a\")", "(1, \"b\")"}));

  // Keys of one element are passed as that element; registration reads the
  // bound back under each subscript.
  Recorder single;
  const BoundValue by_name =
      value_of(eval_decision_var_bound(*t.compiler, bound_expr(single.numbering()), single_key_domain()));
  EXPECT_EQ(*single.calls, list({"\"p\"", "\"q\""}));
  const auto read = eval_bound(by_name, "v", Subscript({SubscriptElement::string("q")}));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), 0.0);
}

TEST(DecisionVarBounds, FailuresOfTheBound) {
  TestCompiler t;
  // The third call fails: its failure, and no further call.
  Recorder third;
  const EvalValue failing = third.function([](const EvalValue& a, std::size_t n) {
    if (n == 3) return error_value(compile_error(CompilerError::impossible("third element")));
    return EvalValue::constant(ast::Number(argument_number(a)));
  });
  const CompileError e3 = failure_of(eval_decision_var_bound(*t.compiler, bound_expr(failing), shape({2, 3})));
  EXPECT_EQ(std::get<compiler_error::Impossible>(e3.error.v).message, "third element");
  EXPECT_EQ(third.calls->size(), 3u);

  // A bound that is no number, array or dictionary.
  const CompileError text =
      failure_of(eval_decision_var_bound(*t.compiler, ext(EvalValue::string("1"), str()), shape({2})));
  EXPECT_EQ(text.error.message(), "Could not convert value from string to bound");

  // A count beyond 64 bits fails before any call.
  Recorder huge;
  const CompileError overflow = failure_of(eval_decision_var_bound(
      *t.compiler, bound_expr(huge.numbering()), shape({std::uint64_t{1} << 32, std::uint64_t{1} << 32, 2})));
  EXPECT_TRUE(huge.calls->empty());
  EXPECT_EQ(overflow.error.kind(), CompilerErrorKind::ConversionError);
  EXPECT_NE(overflow.error.message().find("the shape does not fit in type limits"), std::string::npos);

  // The bound expression fails to evaluate: its frames and EvalExpr.
  t.scalar("k", nat(), ast::Number(5));
  t.integers("b", vec_n(nat()), {1, 2, 3});
  const LExpr bad = t.typed(u_subscript(u_var("b"), {u_var("k")}));
  const CompileError evaluation = failure_of(eval_decision_var_bound(*t.compiler, bad, shape({2})));
  EXPECT_EQ(evaluation.error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
  EXPECT_EQ(frame_names(evaluation).back(), "EvalExpr");
}

TEST(DecisionVarBounds, BoundFunctionResults) {
  const Subscript one({SubscriptElement::integer(4)});
  struct Row {
    const char* what;
    EvalValue result;
    const char* number;     // the number read, or
    const char* non_scalar; // the printed value of the internal error
  };
  const Row rows[] = {
      {"a number", EvalValue::constant(ast::Number(2.5)), "2.5", nullptr},
      {"a constant function", EvalValue::function(ArithmeticFunction::constant(ast::Number(-1))), "-1", nullptr},
      {"a variable", EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(7))), nullptr,
       "Function(DecVar(DecisionVarId(7)))"},
      {"a string", EvalValue::string("s"), nullptr, "String(\"s\")"},
      {"a boolean", EvalValue::boolean(true), nullptr, "Bool(true)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const EvalValue result = row.result;
    const Lambda f{make_closure([result](EvalValue) { return result; }), {}};
    auto n = apply_bound_function(f, one);
    if (row.number != nullptr) {
      EXPECT_EQ(number_display(value_of(std::move(n))), row.number);
      continue;
    }
    const CompileError e = failure_of(std::move(n));
    EXPECT_EQ(std::get<compiler_error::Impossible>(e.error.v).message,
              std::string("Bound-defining closure returned non-scalar ") + row.non_scalar);
    EXPECT_TRUE(e.error.is_internal());
  }
}

}  // namespace decision_var_bounds_test
}  // namespace corvane::compiler
