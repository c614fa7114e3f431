// The text form of evaluated values and stuck computations.
#include "corvane_zelqa_compiler/errors/value_print.h"

#include <gtest/gtest.h>

#include <string>

#include "corvane_ast/builders.h"
#include "corvane_ast/printer.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_zelqa_compiler/eval/ext_value.h"
#include "corvane_zelqa_compiler/operations/logical_eval.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace value_print_test {

using namespace testing_values;

// Each row pairs a value with its exact text: a tag for the kind of value around the payload, so
// the integer 3 reads Constant(Integer(3)). These strings fix the format character by character,
// including spaces and the None written for an absent slice part.
TEST(ValuePrint, ScalarsTuplesSlicesOptionsAndSets) {
  struct Row {
    EvalValue value;
    std::string expected;
  };
  // The rows include forms that are easy to lose: -0.0 keeps its sign, quotes and newlines in a
  // string come out escaped, an empty tuple still shows its brackets, and sets print their
  // operation tree instead of their elements, so range(0, 3) stays 0..3.
  const Row rows[] = {
      {F(1.0), "Constant(Float(1.0))"},
      {I(3), "Constant(Integer(3))"},
      {F(-0.0), "Constant(Float(-0.0))"},
      {B(true), "Bool(true)"},
      {S("a\"b\n"), "String(\"a\\\"b\\n\")"},
      {T({I(1), S("a")}), "Tuple(Tuple([Constant(Integer(1)), String(\"a\")]))"},
      {T({}), "Tuple(Tuple([]))"},
      {EvalValue::slice(std::nullopt, std::nullopt, std::nullopt),
       "Slice(Slice { start: None, stop: None, step: None })"},
      {EvalValue::slice(I(1), std::nullopt, I(-1)),
       "Slice(Slice { start: Some(Constant(Integer(1))), stop: None, step: Some(Constant(Integer(-1))) })"},
      {EvalValue::option(B(true)), "Option(Some(Bool(true)))"},
      {EvalValue::option(std::nullopt), "Option(None)"},
      {EvalValue::set(set::range(0, 3)), "Set(Range(0..3))"},
      {EvalValue::set(set::binary(SetKind::Union, set::range(0, 2), set::product({set::range(1, 2)}))),
       "Set(Union { lhs: Range(0..2), rhs: Product { components: [Range(1..2)] } })"},
      {EvalValue::set(set::map(Lambda{plus_lambda(1).as<ValueKind::Lam>()}, set::range(0, 3))),
       "Set(Map { fun: λx. Neutral(x + Constant(Integer(1))), inner: Range(0..3) })"},
      {EvalValue::set(set::filter(identity_lambda().as<ValueKind::Lam>(),
                                  set::unique(set::enumerate(set::from_jagged(JaggedValue::from_values({I(5)})))))),
       "Set(Filter { pred: λx. Neutral(x), inner: Unique { inner: Enumerate { inner: FromJaggedArray(JaggedArray { "
       "data: [Constant(Integer(5))], dim: 1 }) } } })"},
      {EvalValue::set(set::binary(SetKind::SymmetricDiff, set::range(0, 1),
                                  set::flat_map(identity_lambda().as<ValueKind::Lam>(), set::range(1, 2), {}))),
       "Set(SymmetricDiff { lhs: Range(0..1), rhs: FlatMap { fun: λx. Neutral(x), inner: Range(1..2), "
       "codomain_to_set: None } })"},
      {EvalValue::set(set::from_tensor(TensorValue::from_vec({I(4)}))),
       "Set(FromTensor(DelayedArray(shape=[1], [Constant(Integer(4))])))"},
      {EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(7))), "Function(DecVar(DecisionVarId(7)))"},
      {EvalValue::comparison(I(1), ComparisonOp::Leq, I(2)),
       "Comparison(Constant(Integer(1)) <= Constant(Integer(2)))"},
      {EvalValue::jagged(JaggedValue::from_values({I(1), I(2)})),
       "JaggedArray(JaggedArray { data: [Constant(Integer(1)), Constant(Integer(2))], dim: 1 })"},
      {error_value(compile_error(CompilerError::impossible("boom"))),
       "Error(ErrorValue(WithCallStack { error: Impossible { message: \"boom\" }, call_stack: CallStack([]) }))"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every row that differs.
  for (const auto& row : rows) EXPECT_EQ(text(row.value), row.expected);
}

TEST(ValuePrint, LambdasNameTheirParameters) {
  EXPECT_EQ(text(identity_lambda()), "Lam(λx. Neutral(x))");
  EXPECT_EQ(text(identity_lambda(Symbol::intern("i"))), "Lam(λi. Neutral(i))");
  // Both binders below take this same symbol as their hint, which forces the clash that the
  // numbered suffix has to resolve.
  const Symbol x = Symbol::intern("x");
  // λx. λx. (outer, inner): the inner parameter shows as x_1.
  EvalValue nested = EvalValue::lam(make_closure([x](EvalValue outer) {
                                      // The inner closure keeps the outer argument by value, so
                                      // its tuple holds two different variables that share one
                                      // hint. The text has to tell them apart.
                                      return EvalValue::lam(make_closure([outer](EvalValue inner) {
                                                              return T({outer, std::move(inner)});
                                                            }),
                                                            x);
                                    }),
                                    x);
  // The outer parameter is named first and gets the plain x. The inner one finds x in scope and
  // becomes x_1, and the body uses the same two names.
  EXPECT_EQ(text(nested), "Lam(λx. Lam(λx_1. Tuple(Tuple([Neutral(x), Neutral(x_1)]))))");
  // Two sibling lambdas in one body each get x_1 from their own copy.
  EvalValue siblings = EvalValue::lam(make_closure([x](EvalValue outer) {
                                        return T({identity_lambda(x), EvalValue::lam(make_closure([outer](EvalValue) {
                                                                                       // This sibling ignores its own parameter and returns
                                                                                       // the enclosing one. Its body must read x under the
                                                                                       // binder λx_1, which shows that a variable is named
                                                                                       // by the binder it belongs to and not by the nearest
                                                                                       // one with the same hint.
                                                                                       return outer;
                                                                                     }),
                                                                                     x)});
                                      }),
                                      x);
  // The second sibling is x_1 again and not x_2, because the name given to the first is no longer
  // in scope when the second is printed.
  EXPECT_EQ(text(siblings), "Lam(λx. Tuple(Tuple([Lam(λx_1. Neutral(x_1)), Lam(λx_1. Neutral(x))])))");
  // A sibling printed after a nested lambda, outside the outer scope, is x.
  EXPECT_EQ(text(T({nested, identity_lambda(x)})),
            "Tuple(Tuple([Lam(λx. Lam(λx_1. Tuple(Tuple([Neutral(x), Neutral(x_1)])))), Lam(λx. Neutral(x))]))");
  // A body that fails prints its error in message form.
  EvalValue failing = EvalValue::lam(make_closure([](EvalValue) {
    // The body returns an error value instead of throwing. The λx. prefix is still printed, and
    // the error follows as a message, unlike the Error(ErrorValue(...)) form that the same kind of
    // value has on its own in the first test.
    return error_value(compile_error(CompilerError::impossible("no body")));
  }));
  EXPECT_EQ(text(failing), "Lam(λx. Error: Error {message: Internal error: no body., call_stack: []})");
}

// push_name returns the level of the new variable and the name chosen for it. The suffix depends
// on the names in scope at that moment, while the level keeps counting up.
TEST(ValuePrint, ContextNamesAndCounts) {
  ValuePrintContext c;
  const Symbol x = Symbol::intern("x");
  const Symbol y = Symbol::intern("y");
  EXPECT_EQ(c.push_name(x).second.str(), "x");
  auto second = c.push_name(x);
  EXPECT_EQ(second.first, 1u);
  EXPECT_EQ(second.second.str(), "x_1");
  c.pop_name();
  // With x_1 popped, its suffix is free again: y is pushed without one, the next x takes x_1 and
  // the one after it x_2.
  EXPECT_EQ(c.push_name(y).second.str(), "y");
  EXPECT_EQ(c.push_name(x).second.str(), "x_1");
  EXPECT_EQ(c.push_name(x).second.str(), "x_2");
  // Five names were pushed (x, x, y, x, x) and one was popped, so four remain in scope, yet the
  // next level is 5. Popping a name does not hand its level back.
  EXPECT_EQ(c.next_level(), 5u);
  ValuePrintContext empty;
  // Popping with no name in scope is allowed and leaves the scope empty.
  empty.pop_name();
  EXPECT_TRUE(empty.scope().empty());
}

// The computations of one parameter named i, printed in its scope.
std::string in_scope_i(const FunctionValue& f, std::uint64_t precedence = 0) {
  // The context is new for each call and i is its first name, so level 0 prints as i, and level 1,
  // which has no name here, prints as _1.
  ValuePrintContext c;
  c.push_name(Symbol::intern("i"));
  std::string out;
  ast::StringSink sink(out);
  // The print functions return true when a write failed, so false is the success case.
  EXPECT_FALSE(print_function_value(f, c.with_precedence(precedence), sink));
  return out;
}

// Stuck computations print like source expressions, while operands that did evaluate keep their
// value form, as in i + Constant(Integer(1)).
TEST(ValuePrint, StuckComputationsInExpressionSyntax) {
  using K = FunctionValueKind;
  const EvalValue two = I(2);
  struct Row {
    FunctionValue f;
    std::string expected;
  };
  // Side tells which operand is stuck, counted in argument order. filter and flat_map take the
  // function first but print the collection first, so with RightStuck the i stands before the dot,
  // and with LeftStuck it stands inside the parentheses. map keeps the argument order in its text.
  const Row rows[] = {
      {fv::quoted_var(0), "i"},
      {fv::quoted_var(1), "_1"},
      {fv::unary_numeric(Q(0), ast::UnaryNumericOp::Abs), "i.abs()"},
      {fv::unary_numeric(Q(0), ast::UnaryNumericOp::Neg), "- i"},
      {fv::unary_numeric(Q(0), ast::UnaryNumericOp::Sin), "sin(i)"},
      {fv::unary_logical(Q(0)), "! i"},
      {fv::shape_op(ast::ShapeOp::shape(), Q(0)), "i.shape()"},
      {fv::shape_op(ast::ShapeOp::len_at(ast::Located<std::uint64_t>{1, {}}), Q(0)), "i.len_at(1)"},
      {fv::dict_op(Q(0), ast::DictOpKind::Keys), "i.keys()"},
      {fv::unary_collection(K::Rows, Q(0)), "i.rows()"},
      {fv::unary_collection(K::Indices, Q(0)), "i.indices()"},
      {fv::unary_collection(K::Enumerate, Q(0)), "i.enumerate()"},
      {fv::unary_collection(K::NDEnumerate, Q(0)), "i.ndenumerate()"},
      {fv::unary_collection(K::ToSet, Q(0)), "set(i)"},
      {fv::unary_collection(K::Unique, Q(0)), "unique(i)"},
      {fv::numeric_fold(Q(0), ast::OverloadedFoldOp::Sum), "sum(i)"},
      {fv::fold_tensor_like(Q(0), ast::OverloadedFoldOp::Max), "max(i)"},
      {fv::roll(Side::LeftStuck, Q(0), two, std::nullopt), "i.roll(Constant(Integer(2)))"},
      {fv::roll(Side::LeftStuck, Q(0), two, 2), "i.roll(Constant(Integer(2)), axis=2)"},
      {fv::filter(Side::RightStuck, identity_lambda(), Q(0)), "i.filter(Lam(λx. Neutral(x)))"},
      {fv::filter(Side::LeftStuck, Q(0), vec({})), "Tensor(DelayedArray(shape=[0], [])).filter(i)"},
      {fv::flat_map(Side::RightStuck, identity_lambda(), Q(0)), "i.flat_map(Lam(λx. Neutral(x)))"},
      {fv::map(Side::RightStuck, identity_lambda(), Q(0)), "map(Lam(λx. Neutral(x)), i)"},
      {fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Add, Q(0), I(1)), "i + Constant(Integer(1))"},
      {fv::binary_numeric(Side::BothStuck, ast::BinaryNumericOp::Mul, Q(0), Q(0)), "i * i"},
      {fv::binary_numeric(Side::RightStuck, ast::BinaryNumericOp::Sub, I(1), Q(0)), "Constant(Integer(1)) - i"},
      {fv::comparison(Side::LeftStuck, ComparisonOp::Geq, Q(0), I(0)), "i >= Constant(Integer(0))"},
      {fv::set_op(Side::BothStuck, ast::BinaryLogicalOp::Or, Q(0), Q(1)), "i || _1"},
      {fv::app(Q(0), I(1)), "i(Constant(Integer(1)))"},
      {fv::subscript(Q(0), {I(1), I(2)}), "Neutral(i)[Constant(Integer(1)), Constant(Integer(2))]"},
      // A sum under a product keeps its parentheses; a negated sum encloses it.
      {fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Mul,
                          EvalValue::neutral(fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Add, Q(0), I(1))),
                          I(2)),
       "(i + Constant(Integer(1))) * Constant(Integer(2))"},
  };
  for (const auto& row : rows) EXPECT_EQ(in_scope_i(row.f), row.expected);
  // Without a context that names level 0, the variable falls back to its level number, where the
  // table above shows i.
  EXPECT_EQ(format_function_value(fv::quoted_var(0)), "_0");
  // The same sum has no parentheses at precedence 0 and gains them at 7, as it does under the
  // product in the last row.
  EXPECT_EQ(in_scope_i(fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Add, Q(0), I(1)), 7),
            "(i + Constant(Integer(1)))");
}

TEST(ValuePrint, StuckLogicalOperationsShowTheirUnevaluatedOperand) {
  const ast::LExpr y = ast::make_fvar("y");
  // The left operand is stuck, so the right one is held as an expression that has not been
  // evaluated. It prints in the debug form of the syntax tree, not as a value.
  const FunctionValue f =
      fv::logical_op(Q(0), make_deferred_expr(y), ast::BinaryLogicalOp::And);
  // The expected text is built with ast::debug, so a change to that layout does not break this
  // test.
  EXPECT_EQ(in_scope_i(f), "i && " + ast::debug(y));
  // Printed where a product's operand stands, it is enclosed.
  EXPECT_EQ(in_scope_i(f, 7), "(i && " + ast::debug(y) + ")");
}

TEST(ValuePrint, ComparisonValuesTakeParenthesesAboveTheirPrecedence) {
  const EvalValue c = EvalValue::comparison(I(1), ComparisonOp::Leq, I(2));
  // StringSink writes into the string it was given, so each precedence needs its own string and
  // sink.
  std::string at0, at5;
  ast::StringSink s0(at0), s5(at5);
  EXPECT_FALSE(print_comparison_value(c.as<ValueKind::Comparison>(), ValuePrintContext(), s0));
  EXPECT_FALSE(print_comparison_value(c.as<ValueKind::Comparison>(), ValuePrintContext().with_precedence(5), s5));
  EXPECT_EQ(at0, "Constant(Integer(1)) <= Constant(Integer(2))");
  EXPECT_EQ(at5, "(Constant(Integer(1)) <= Constant(Integer(2)))");
}

TEST(ValuePrint, DictionariesPrintKeysByTheirComponents) {
  model::DictMap<EvalValue> map;
  map.insert({model::DictKey::prim(model::PrimValue::integer(3)), I(1)});
  // A key with one component and a tuple key print alike, as a list inside Subscript, so a single
  // 3 reads Subscript([Integer(3)]).
  map.insert({model::DictKey::tuple({model::PrimValue::integer(3), model::PrimValue::string("a")}), S("b")});
  EXPECT_EQ(text(EvalValue::dict(DictValue::from_map(map))),
            "Dict({Subscript([Integer(3)]): Constant(Integer(1)), Subscript([Integer(3), String(\"a\")]): "
            "String(\"b\")})");
  EXPECT_EQ(text(EvalValue::dict(DictValue::from_map({}))), "Dict({})");
  // Entry order is the map's order.
  model::DictMap<EvalValue> reversed;
  // "z" goes in before "a" and must come out first, so sorting the keys when printing would fail
  // here. The second entry also checks a dictionary nested as a value.
  reversed.insert({model::DictKey::prim(model::PrimValue::string("z")), I(1)});
  reversed.insert({model::DictKey::prim(model::PrimValue::string("a")), EvalValue::dict(DictValue::from_map(map))});
  EXPECT_EQ(text(EvalValue::dict(DictValue::from_map(reversed))),
            "Dict({Subscript([String(\"z\")]): Constant(Integer(1)), Subscript([String(\"a\")]): "
            "Dict({Subscript([Integer(3)]): Constant(Integer(1)), Subscript([Integer(3), String(\"a\")]): "
            "String(\"b\")})})");
}

TEST(ValuePrint, ArraysShowTheirShapeAndShortenLargeAxes) {
  // iota numbers elements by row-major position: index [1, 0] in shape [2, 2] gives 1 * 2 + 0 = 2,
  // the first element of the second row.
  EXPECT_EQ(text(iota({2, 2})),
            "Tensor(DelayedArray(shape=[2, 2], [[Constant(Integer(0)), Constant(Integer(1))], "
            "[Constant(Integer(2)), Constant(Integer(3))]]))");
  // An empty shape means one element and no axes, so the element stands without brackets.
  EXPECT_EQ(text(EvalValue::tensor(TensorValue::from_fn({}, [](model::IndexView) { return I(7); }))),
            "Tensor(DelayedArray(shape=[], Constant(Integer(7))))");
  // Both this shape and the next hold no elements, but the text differs: two empty rows give [[],
  // []], and no rows at all give [].
  EXPECT_EQ(text(iota({2, 0})), "Tensor(DelayedArray(shape=[2, 0], [[], []]))");
  EXPECT_EQ(text(iota({0, 2})), "Tensor(DelayedArray(shape=[0, 2], []))");
  // 1000 elements: the axis shows its first and last three.
  EXPECT_EQ(text(iota({1000})),
            "Tensor(DelayedArray(shape=[1000], [Constant(Integer(0)), Constant(Integer(1)), Constant(Integer(2)), "
            "..., Constant(Integer(997)), Constant(Integer(998)), Constant(Integer(999))]))");
  // Below 500 elements nothing is shortened.
  EXPECT_EQ(text(iota({499})).find("..."), std::string::npos);
  // [10, 2, 25]: the outer axis (over 6) and the last (over 11) shorten,
  // the middle one (2) does not.
  const std::string t3 = text(iota({10, 2, 25}));
  // rfind with position 0 can match only at the start, so this is a prefix test. The shape holds
  // 10 * 2 * 25 = 500 elements, exactly the count at which shortening begins.
  EXPECT_EQ(t3.rfind("Tensor(DelayedArray(shape=[10, 2, 25], [[[Constant(Integer(0)), Constant(Integer(1)), "
                     "Constant(Integer(2)), ..., Constant(Integer(22)), Constant(Integer(23)), "
                     "Constant(Integer(24))], [Constant(Integer(25)), ",
                     0),
            0u);
  // After outer items 0 to 2 the printer jumps to 10 - 3 = 7, whose first element is 7 * 2 * 25 =
  // 350.
  EXPECT_NE(t3.find("]], ..., [[Constant(Integer(350)), "), std::string::npos) << t3;
  // The alternate debug layout prints the whole array.
  EXPECT_EQ(ast::debug(iota({1000}), true).find("..."), std::string::npos);
  // The plain debug layout of the same array is shortened, so the whole array above is due to the
  // flag alone.
  EXPECT_NE(ast::debug(iota({1000})).find("..."), std::string::npos);
}

TEST(ValuePrint, AFailedWriteStopsAtOnce) {
  // This sink refuses each write and counts the attempts, so the count shows whether printing went
  // on after a failure.
  struct Failing final : ast::TextSink {
    int writes = 0;
    bool write(std::string_view) override {
      ++writes;
      return false;
    }
  } sink;
  // A true result reports the failed write to the caller. The tuple has several pieces to print,
  // so a printer that ignored the result would push the count above 1.
  EXPECT_TRUE(print_value(T({I(1), I(2)}), ValuePrintContext(), sink));
  EXPECT_EQ(sink.writes, 1);
}

TEST(ValuePrint, AnExtNodePrintsItsValue) {
  // Linking the values installs their printer; no call is needed.
  const ast::LExpr ext(ast::Expr::make(
      ast::node::Ext{make_ext_value(T({I(1), S("a")}), ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Integer))}));
  // display shows only the value. The type stored with it appears only in the debug form below.
  EXPECT_EQ(ast::display(ext), "Tuple(Tuple([Constant(Integer(1)), String(\"a\")]))");
  // As an operand the node prints the same text, placed directly into the surrounding expression.
  const ast::LExpr sum = ast::make_binary(ast::BinaryNumericOp::Add, ast::make_fvar("y"), ext);
  EXPECT_EQ(ast::display(sum), "y + Tuple(Tuple([Constant(Integer(1)), String(\"a\")]))");
  EXPECT_EQ(ast::debug(ext),
            "Located { inner: Ext(Value { value: Tuple(Tuple([Constant(Integer(1)), String(\"a\")])), type_: Scalar { "
            "mode: Static, kind: Integer } }), src_span: NoSrcSpan }");
}

}  // namespace value_print_test
}  // namespace corvane::compiler
