// Type nodes back into model types: every model type through its node and
// back, the shapes of arrays and dictionaries, the refusal of Other, the
// order of failures, and the types a conversion records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/cvexpr_to_expression.h"
#include "corvane_sarvik/cvtype_to_type.h"
#include "corvane_sarvik/tests/back_conversion_fixtures.h"

namespace corvane::sarvik_conversion {
namespace cvtype_to_type_test {

using namespace back_testing;
using ast::LType;
using ast::Type;
namespace aty = ast::ty;

// Converts type nodes into model types and compares them with an expected type or error. The first
// test starts from model types, sends them through the forward conversion and expects them back
// unchanged. The second writes nodes out directly, for rules that a round trip would not pin down,
// such as repeated literals and the order of dictionary fields. The failure test uses two
// refusable types with different names to show which part is converted first. The last test takes
// its nodes from the type table that an expression conversion fills.
Type scalar_of(ast::Stage mode, ast::ScalarKind kind) { return ast::make_scalar(mode, kind); }
Type range_nat(ast::LExpr bound) { return Type::make(aty::RangeNat{std::move(bound)}); }
// One dimension is left open and one is given by a type, so an array case covers both kinds. The
// second is bounded by the free variable N, which means that converting a shape also converts an
// expression.
std::vector<ast::DimensionSpec> dims() {
  return {ast::DimensionSpec::inferred(), ast::DimensionSpec::specified(LType(range_nat(ast::make_fvar("N"))))};
}

// No types are recorded on this path, hence the null table; the last test passes a real one.
T to_node(const Type& t) {
  return sarvik_ast::type_to_cvtype<A>(t, sarvik_ast::ConversionEnv::default_env(), nullptr);
}

TEST(CVTypeToType, EveryModelTypeComesBackThroughItsNode) {
  const Type f = scalar_of(ast::Stage::Static, ast::ScalarKind::Float);
  // The stage is part of a scalar type, so the Dynamic binary has to come back Dynamic and the
  // Static natural Static. The tensor without dimensions and the tuple without elements check that
  // an empty list stays an empty list and is not taken for a missing one. RangeNat over N + 1 and
  // ElementOf hold expressions, so they lead from the type conversion back into the expression
  // conversion.
  const Type types[] = {
      ast::make_bool(),
      ast::make_string(),
      Type::make(aty::LiteralString{ast::Located<ast::Variants>(ast::Variants{Symbol::intern("a"), Symbol::intern("b")})}),
      Type::make(aty::CategoryLabel{ast::Located<Symbol>(Symbol::intern("L"))}),
      scalar_of(ast::Stage::Dynamic, ast::ScalarKind::Binary),
      scalar_of(ast::Stage::Static, ast::ScalarKind::Natural),
      Type::make(aty::Tensor{ast::TensorSpec{dims(), LType(f)}}),
      Type::make(aty::Tensor{ast::TensorSpec{{}, LType(f)}}),
      Type::make(aty::Jagged{ast::JaggedSpec{dims(), LType(f)}}),
      Type::make(aty::Tuple{{LType(ast::make_bool()), LType(f)}}),
      Type::make(aty::Tuple{{}}),
      Type::make(aty::Set{LType(f)}),
      Type::make(aty::Arrow{LType(f), LType(ast::make_bool())}),
      Type::make(aty::Comparison{LType(f), LType(f)}),
      range_nat(ast::make_binary(ast::BinaryNumericOp::Add, ast::make_fvar("N"), ast::make_int(1))),
      Type::make(aty::ElementOf{ast::make_fvar("S")}),
      ast::make_slice(),
      ast::make_bottom(),
      Type::make(aty::PartialDict{LType(ast::make_string()), LType(f)}),
      Type::make(aty::TotalDict{LType(range_nat(ast::make_int(3))), LType(f)}),
  };
  for (const Type& t : types) {
    auto back = cvtype_to_type(to_node(t));
    // Ends the test on a failure, since the next line reads the value.
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(back.value(), t) << ast::display(t) << " came back as " << ast::display(back.value());
  }
}

TEST(CVTypeToType, NodesOfTheirOwnShape) {
  // A repeated literal keeps its first place.
  auto literals = cvtype_to_type(T::make(sty::LiteralString{{"a", "b", "a"}}));
  ASSERT_TRUE(literals.ok());
  EXPECT_EQ(ast::display(literals.value()), R"(Literal["a", "b"])");

  // Fixed and AtMost both give a specified dimension; the flag alone says
  // whether the array is jagged.
  const T n_type = T::make(sty::RangeNat<A>{fvar("N")});
  struct Case {
    sarvik_ast::ArrayDim<A> dim;
    bool jagged;
    Type expected;
  };
  // The third row is the telling one: AtMost without the jagged flag gives the same Tensor as
  // Fixed does in the first row, so the difference between the two dimension kinds is gone from
  // the model type.
  const Case cases[] = {
      {{sarvik_ast::dim::Fixed<A>{n_type}}, false, Type::make(aty::Tensor{ast::TensorSpec{dims(), LType(ast::make_bool())}})},
      {{sarvik_ast::dim::AtMost<A>{n_type}}, true, Type::make(aty::Jagged{ast::JaggedSpec{dims(), LType(ast::make_bool())}})},
      {{sarvik_ast::dim::AtMost<A>{n_type}}, false, Type::make(aty::Tensor{ast::TensorSpec{dims(), LType(ast::make_bool())}})},
  };
  for (const Case& c : cases) {
    // The open dimension comes first and the row's own second, matching the layout of dims(), from
    // which the expected types are built.
    std::vector<sarvik_ast::ArrayDim<A>> shape{{sarvik_ast::dim::InferredFromData{}}, c.dim};
    auto t = cvtype_to_type(T::make(sty::ArrayLike<A>{T::make(sty::Bool{}), std::move(shape), c.jagged}));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.value(), c.expected) << ast::display(c.expected);
  }

  // The value type is the node's first field, the key type its second.
  auto dict = cvtype_to_type(T::make(sty::TotalDict<A>{scalar_type(), T::make(sty::String{})}));
  ASSERT_TRUE(dict.ok());
  // The model type takes the key first, so the fields cross over: the node (Float, String) becomes
  // a dictionary from String to Float. The expected type is written out because a round trip would
  // also succeed if both directions forgot to cross.
  EXPECT_EQ(dict.value(), Type::make(aty::TotalDict{LType(ast::make_string()),
                                                    LType(scalar_of(ast::Stage::Static, ast::ScalarKind::Float))}));
  EXPECT_EQ(to_node(dict.value()), T::make(sty::TotalDict<A>{scalar_type(), T::make(sty::String{})}));

  // A signature of the empty tuple type.
  auto e = cvexpr_to_expression(sig(T::make(sty::Tuple<A>{{}}), fvar("a")));
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e.value().as<ast::node::Sig>().sig.inner, Type::make(aty::Tuple{{}}));
}

TEST(CVTypeToType, FailuresAndTheirOrder) {
  // Both types are refused wherever they occur; the letter in the error tells which of them was
  // reached first.
  const T other_k = T::make(sty::Other{"k"});
  const T other_v = T::make(sty::Other{"v"});
  struct Case {
    const char* what;
    T type;
    SarvikConversionError error;
  };
  // PartialDict{v, k} reports k: the key is the node's second field but is converted first. An
  // array goes the other way and reports its element, the first field, before its dimensions; the
  // dimension's error surfaces once the element is a valid scalar. A fault in an expression inside
  // a type, such as Shape without arguments, comes through as the expression's own error and is
  // not wrapped in one about types.
  const Case cases[] = {
      {"Other is refused", T::make(sty::Other{"x"}), SarvikConversionError::unexpected_type("CVType::Other(x)")},
      {"a bound that is Nothing", T::make(sty::RangeNat<A>{nothing()}), SarvikConversionError::nothing_on_non_optional()},
      {"the set of ElementOf", T::make(sty::ElementOf<A>{call(MathPrimOp::Shape, {})}),
       SarvikConversionError::arity_mismatch("shape", 1, 0)},
      {"a dictionary converts its keys first", T::make(sty::PartialDict<A>{other_v, other_k}),
       SarvikConversionError::unexpected_type("CVType::Other(k)")},
      {"an array converts its element first",
       T::make(sty::ArrayLike<A>{other_v, {{sarvik_ast::dim::Fixed<A>{other_k}}}, false}),
       SarvikConversionError::unexpected_type("CVType::Other(v)")},
      {"then its dimensions", T::make(sty::ArrayLike<A>{scalar_type(), {{sarvik_ast::dim::Fixed<A>{other_k}}}, true}),
       SarvikConversionError::unexpected_type("CVType::Other(k)")},
      {"an arrow converts its domain first", T::make(sty::Arrow<A>{other_v, other_k}),
       SarvikConversionError::unexpected_type("CVType::Other(v)")},
      {"a tuple in order", T::make(sty::Tuple<A>{{scalar_type(), other_k, other_v}}),
       SarvikConversionError::unexpected_type("CVType::Other(k)")},
  };
  for (const Case& c : cases) {
    auto r = cvtype_to_type(c.type);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().message();
  }
  // The rows above compare error values, so the wording is checked separately, including the
  // backticks around the type.
  EXPECT_EQ(SarvikConversionError::unexpected_type("CVType::Other(x)").message(),
            "Internal error: unexpected type `CVType::Other(x)` in the e-graph engine.");
}

TEST(CVTypeToType, RecordedTypesComeBack) {
  // x + x, typed: the table records x, then the sum; each recorded node
  // type converts back to the model type it was made from.
  const Type n = scalar_of(ast::Stage::Dynamic, ast::ScalarKind::Natural);
  ast::LExpr x(ast::Expr::make(ast::node::FVar{Symbol::intern("x"), ast::WithType{n, ast::LaTeXMetadata()}}));
  ast::LExpr sum(ast::Expr::make(
      ast::node::OverloadedBinaryNumeric{ast::BinaryNumericOp::Add, x, x, ast::WithType{n, ast::LaTeXMetadata()}}));
  sarvik_ast::CVExprTypeTable<A> table;
  const E node = sarvik_ast::expression_to_cvexpr<A>(sum.inner, sarvik_ast::ConversionEnv::default_env(), &table);
  // x stands on both sides of the sum but is recorded once, so there are two entries and not
  // three. The operand comes before the node that uses it: x is entry 0 and x + x entry 1. A wrong
  // size ends the test before the entries are indexed.
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].expr, fvar("x"));
  EXPECT_EQ(table.entries()[1].expr, node);
  for (const auto& entry : table.entries()) {
    auto back = cvtype_to_type(entry.cvtype());
    ASSERT_TRUE(back.ok()) << back.error().message();
    // An entry offers both forms, the node type through cvtype() and the model type through
    // type(), so the table itself supplies the expected value.
    EXPECT_EQ(back.value(), entry.type()) << ast::display(entry.type());
  }
}

}  // namespace cvtype_to_type_test
}  // namespace corvane::sarvik_conversion
