// Unary numeric function resolution: every cell of the scalar table in
// both stages, ranges, arrays, the ElementOf retry, failures and frames.
#include <gtest/gtest.h>

#include "corvane_ast/structural.h"
#include "corvane_typing/unary_numeric.h"
#include "overload_fixtures.h"
#include "support/internal_error.h"

namespace corvane::typing {
namespace unary_numeric_test {

using namespace testing;
using Op = UnaryNumericOp;
namespace un = unary_numeric_dict;

constexpr Op kAllOps[] = {Op::Neg,  Op::Abs,   Op::Sqrt,  Op::Sin,   Op::Cos,   Op::Tan,   Op::Asin,
                          Op::Acos, Op::Atan,  Op::Sinh,  Op::Cosh,  Op::Tanh,  Op::Asinh, Op::Acosh,
                          Op::Atanh, Op::Exp,  Op::Ln,    Op::Log10, Op::Log2,  Op::Ceil,  Op::Floor};

// The result kind of the table: Neg, Abs, the transcendental ones, rounding.
const char* expected_kind(ScalarKind k, Op op) {
  static const char* kNames[] = {"binary", "natural", "int", "float"};
  if (op >= Op::Sqrt && op <= Op::Log2) return "float";
  switch (op) {
    case Op::Neg:
      return k == ScalarKind::Float ? "float" : "int";
    case Op::Abs:
      return k == ScalarKind::Integer ? "natural" : kNames[static_cast<int>(k)];
    default:
      return k <= ScalarKind::Natural ? "natural" : "int";
  }
}

TEST(ResolveUnaryNumeric, ScalarTableInBothStages) {
  // The expected function is written out for the corner cells as well, so a
  // slip in it cannot hide one in the resolver.
  EXPECT_STREQ(expected_kind(ScalarKind::Binary, Op::Abs), "binary");
  EXPECT_STREQ(expected_kind(ScalarKind::Float, Op::Abs), "float");
  EXPECT_STREQ(expected_kind(ScalarKind::Float, Op::Floor), "int");
  EXPECT_STREQ(expected_kind(ScalarKind::Binary, Op::Ceil), "natural");
  for (ScalarKind k : {ScalarKind::Binary, ScalarKind::Natural, ScalarKind::Integer, ScalarKind::Float}) {
    for (Op op : kAllOps) {
      for (Stage s : {Stage::Static, Stage::Dynamic}) {
        auto r = resolve_unary_numeric(scalar(s, k), op, span(2));
        ASSERT_TRUE(r.ok());
        std::string want = std::string(expected_kind(k, op)) + (s == Stage::Dynamic ? "!" : "");
        EXPECT_EQ(display(r.value().first), want) << display(scalar(s, k)) << " " << debug(op);
        EXPECT_EQ(debug(r.value().second), "Scalar(" + debug(k) + ")");
      }
    }
  }
}

TEST(ResolveUnaryNumeric, Ranges) {
  Type range_n = rng(var("n", nat()));
  for (Op op : kAllOps) {
    auto r = resolve_unary_numeric(range_n, op, span(2));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(debug(r.value().second), "Scalar(Natural)");
    const Type& t = r.value().first;
    if (op == Op::Abs || op == Op::Ceil || op == Op::Floor) {
      EXPECT_TRUE(t.same_node(range_n)) << debug(op);
    } else if (op == Op::Neg) {
      EXPECT_EQ(display(t), "int");
    } else {
      EXPECT_EQ(display(t), "float") << debug(op);
    }
  }
  // A range below the constant 2 is a static binary scalar first.
  Type range_2 = rng(int_lit(2));
  EXPECT_EQ(display(resolve_unary_numeric(range_2, Op::Abs, span(2)).value().first), "binary");
  EXPECT_EQ(display(resolve_unary_numeric(range_2, Op::Neg, span(2)).value().first), "int");
  EXPECT_EQ(debug(resolve_unary_numeric(range_2, Op::Neg, span(2)).value().second), "Scalar(Binary)");
}

TEST(ResolveUnaryNumeric, ArraysAndElements) {
  Type n_nat = tensor({dim("N")}, nat());
  auto r = resolve_unary_numeric(n_nat, Op::Exp, span(2));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(display(r.value().first), "Array[N; float]");
  EXPECT_TRUE(r.value().first.as<ty::Tensor>().spec.element.src_span.is_none());
  // The operand's spec, with its own element type.
  EXPECT_EQ(debug(r.value().second), "Tensor(" + debug(n_nat.as<ty::Tensor>().spec) + ", Scalar(Natural))");

  Type jag = jagged({dim("N"), any_dim()}, int_());
  r = resolve_unary_numeric(jag, Op::Abs, span(2));
  EXPECT_EQ(display(r.value().first), "JaggedArray[N, :; natural]");
  EXPECT_EQ(debug(r.value().second), "Jagged(" + debug(jag.as<ty::Jagged>().spec) + ", Scalar(Integer))");

  Type nested = tensor({dim("N")}, tensor({dim("M")}, int_()));
  r = resolve_unary_numeric(nested, Op::Sin, span(2));
  EXPECT_EQ(display(r.value().first), "Array[N; Array[M; float]]");
  EXPECT_EQ(debug(r.value().second), "Tensor(" + debug(nested.as<ty::Tensor>().spec) + ", Tensor(" +
                                         debug(tensor({dim("M")}, int_()).as<ty::Tensor>().spec) +
                                         ", Scalar(Integer)))");

  r = resolve_unary_numeric(elem(set_var("S", dyn(ScalarKind::Natural))), Op::Sqrt, span(2));
  EXPECT_EQ(display(r.value().first), "float!");
  EXPECT_EQ(debug(r.value().second), "Scalar(Natural)");

  // Equality follows the record, hashing agrees.
  auto a = resolve_unary_numeric(n_nat, Op::Exp, span(1)).value().second;
  auto b = resolve_unary_numeric(n_nat, Op::Ln, span(2)).value().second;
  auto c = resolve_unary_numeric(tensor({dim("N")}, int_()), Op::Exp, span(1)).value().second;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  Hasher ha, hb;
  hash_into(ha, a);
  hash_into(hb, b);
  EXPECT_EQ(ha.finish(), hb.finish());
  EXPECT_EQ(make_evidence(a)->record_name(), "UnaryNumericDict");
}

TEST(ResolveUnaryNumeric, Failures) {
  struct Case {
    const char* name;
    Type operand;
    Op op;
    const char* message;
    std::size_t frames;
  } cases[] = {
      {"abs of str", str(), Op::Abs, "`numeric operator abs` is not supported for type `str`", 1},
      {"- of bool", bool_(), Op::Neg, "`numeric operator -` is not supported for type `bool`", 1},
      {"sqrt of a set", set(nat()), Op::Sqrt, "`numeric operator sqrt` is not supported for type `Set[natural]`", 1},
      {"floor of a dict", tdict(str(), flt()), Op::Floor,
       "`numeric operator floor` is not supported for type `TotalDict[str; float]`", 1},
      {"log10 of a tuple", tup({nat(), nat()}), Op::Log10,
       "`numeric operator log10` is not supported for type `Tuple[natural, natural]`", 1},
      {"abs of an array of str", tensor({dim("N")}, str()), Op::Abs,
       "`numeric operator abs` is not supported for type `str`", 2},
      {"abs of an array of arrays of str", tensor({dim("N")}, jagged({any_dim()}, str())), Op::Abs,
       "`numeric operator abs` is not supported for type `str`", 3},
      {"exp of an element of a set of str", elem(set_var("S", str())), Op::Exp,
       "`numeric operator exp` is not supported for type `str`", 2},
  };
  for (const auto& c : cases) {
    auto r = resolve_unary_numeric(c.operand, c.op, span(7));
    ASSERT_FALSE(r.ok()) << c.name;
    const TypingError& e = r.error();
    EXPECT_EQ(e.error.message(), c.message) << c.name;
    EXPECT_EQ(frame_names(e), Names(c.frames, "CheckUnaryNumericOp")) << c.name;
    const auto& outer = std::get<frame::CheckUnaryNumericOp>(e.call_stack.frames.back());
    EXPECT_TRUE(structural_eq(outer.type_, c.operand)) << c.name;
    EXPECT_EQ(outer.op, c.op);
    EXPECT_EQ(outer.loc, span(7));
  }
  EXPECT_THROW((void)resolve_unary_numeric(elem(var("n", nat())), Op::Neg, SrcSpan()), InternalError);
  Type deep = nat();
  for (int i = 0; i < 5000; ++i) deep = jagged({any_dim()}, deep);
  EXPECT_THROW((void)resolve_unary_numeric(deep, Op::Neg, SrcSpan()), InternalError);
}

}  // namespace unary_numeric_test
}  // namespace corvane::typing
