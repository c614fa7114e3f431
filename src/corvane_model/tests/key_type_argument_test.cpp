// Tests of the conversion of declared dictionary keys into key descriptions.
#include "corvane_model/key_type_argument.h"

#include "corvane_ast/printer.h"
#include "corvane_model/tests/decl_fixtures.h"

namespace corvane::model {
namespace key_type_argument_test {

using namespace decl_testing;

PartialDictKeySpec converted(KeyTypeArgument a) {
  TypingContext ctx = declared_context();
  return model_success(key_type_argument_to_key_type(std::move(a), ctx));
}

TEST(KeyTypeArgument, ElementsAndTuples) {
  struct Case {
    KeyTypeArgument argument;
    const char* display;
  };
  const std::vector<Case> cases = {
      {{KeyElementArgument{key_argument::String{}}}, "String"},
      {{KeyElementArgument{key_argument::Scalar{KeyScalarKind::Integer}}}, "integer"},
      {{KeyElementArgument{key_argument::Natural{0}}}, "0"},
      {{KeyElementArgument{key_argument::Natural{7}}}, "7"},
      {{KeyElementArgument{key_argument::Literal{{"a", "b", "a"}}}}, "Literal[\"a\", \"b\"]"},
      {{KeyElementArgument{key_argument::CategoryLabel{"C"}}}, "CategoryLabel(C)"},
      {{KeyTypeArgument::Tuple{{{key_argument::String{}}, {key_argument::Natural{3}}}}}, "(String, 3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(display(converted(c.argument)), c.display);
}

TEST(KeyTypeArgument, LiteralKeysKeepFirstPlaces) {
  const PartialDictKeySpec spec = converted({KeyElementArgument{key_argument::Literal{{"a", "b", "a"}}}});
  const auto& type = std::get<PartialDictKeySpec::Type>(spec.v).key_type;
  const auto& literal = std::get<key::Literal>(std::get<PartialKeyType::Prim>(type.v).element.v);
  EXPECT_EQ(literal.variants, (ast::Variants{sym("a"), sym("b")}));
}

TEST(KeyTypeArgument, RangeBoundIsAnUnlocatedLiteral) {
  const PartialKeyElement e = key_type_element_from_spec({key_argument::Natural{0}});
  const auto& bound = std::get<key::RangeNat>(e.v).bound.expr();
  EXPECT_EQ(ast::display(bound), "0");
  EXPECT_EQ(bound.src_span, SrcSpan());
  // The literal as inference types it (binary for 0 and 1), so that a size
  // and the same size written as an expression give equal keys.
  TypingContext ctx = declared_context();
  for (std::int64_t n : {0, 1, 3}) {
    const PartialKeyElement inferred{key::RangeNat{StaticNaturalExpression::trusted(success(ctx.infer(u_int(n))))}};
    EXPECT_EQ(key_type_element_from_spec({key_argument::Natural{static_cast<std::uint64_t>(n)}}), inferred) << n;
  }
}

TEST(KeyTypeArgument, Expressions) {
  // A static natural bounds a key range; a set gives a key set.
  EXPECT_EQ(display(converted({KeyTypeArgument::Bound{var("N", nat())}})), "N");
  const PartialDictKeySpec keys = converted({KeyTypeArgument::Bound{var("S", set(rng(var("N", nat()))))}});
  ASSERT_TRUE(std::holds_alternative<PartialDictKeySpec::Expr>(keys.v));
  // Neither: the failure of the set reading is reported.
  TypingContext ctx = declared_context();
  auto r = key_type_argument_to_key_type({KeyTypeArgument::Bound{var("f", flt())}}, ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.code().text(), "E-TE0014");
  EXPECT_EQ(r.error().error.message(), "`iteration as a set` is not supported for type `float`");
}

}  // namespace key_type_argument_test
}  // namespace corvane::model
