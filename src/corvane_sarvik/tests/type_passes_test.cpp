// The field-type passes and the matcher, on the types the definitions use.
#include <gtest/gtest.h>

#include "corvane_sarvik/type_matcher.h"
#include "corvane_sarvik/type_passes.h"
#include "support/internal_error.h"
#include "vornith/parse.h"

namespace corvane::sarvik_conversion {
namespace type_passes_test {

using vornith::parse_type;

// Runs the two type passes in a fixed order and returns the resulting type as text. BoxUnwrapper
// goes first, so Vec<Box<Self>> becomes Vec<Self>, and SelfReplacer then puts in the given type,
// giving Vec<CVExpr<X>>. Both passes edit the parsed type in place. With this order the inserted
// type is not itself searched for boxes. The tests below also run the passes on a very deep chain,
// check which self types are refused, and cover the matcher, which works on parsed types without
// either pass.
std::string both_passes(const char* text, const char* self_type) {
  vornith::TypeExpr type = parse_type(text);
  BoxUnwrapper().visit_type_mut(type);
  SelfReplacer(parse_type(self_type)).visit_type_mut(type);
  return type.to_string();
}

TEST(TypePasses, UnwrapBoxesThenReplaceSelf) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      // One layer goes per node: the replacement is not tested again.
      {"Box<Box<T>>", "Box<T>"},
      {"Vec<Box<Self>>", "Vec<CVExpr<X>>"},
      {"Option<Box<Self>>", "Option<CVExpr<X>>"},
      {"Box<Self>", "CVExpr<X>"},
      {"Self", "CVExpr<X>"},
      // Not a plain Self, or not a one-argument Box.
      {"Self::Assoc", "Self::Assoc"},
      {"Self<i64>", "Self<i64>"},
      {"::Self", "::Self"},
      {"Box<T, A>", "Box<T, A>"},
      {"Box", "Box"},
      {"Box<'a>", "Box<'a>"},
      {"i64", "i64"},
      // Self in every nested position.
      {"HashMap<Self, Vec<Self>>", "HashMap<CVExpr<X>, Vec<CVExpr<X>>>"},
      {"Iterator<Item = Self>", "Iterator<Item = CVExpr<X>>"},
      {"Fn(Self) -> Self", "Fn(CVExpr<X>) -> CVExpr<X>"},
      {"(Self, [Self; 2], [Self])", "(CVExpr<X>, [CVExpr<X>; 2], [CVExpr<X>])"},
      {"&'a mut *const (Self)", "&'a mut *const (CVExpr<X>)"},
      {"fn(Self) -> Self", "fn(CVExpr<X>) -> CVExpr<X>"},
      {"<Self as Tr<Self>>::A", "<CVExpr<X> as Tr<CVExpr<X>>>::A"},
      {"dyn Tr<Self> + 'a", "dyn Tr<CVExpr<X>> + 'a"},
  };
  for (const Case& c : cases) EXPECT_EQ(both_passes(c.text, "CVExpr<X>"), c.expected) << c.text;
  // A second self type shows that the inserted text comes from the constructor argument.
  EXPECT_EQ(both_passes("Vec<Box<Self>>", "Var"), "Vec<Var>");
}

TEST(TypePasses, MillionDeepBoxChainLosesEveryOtherLayer) {
  // At this depth, recursion per level in the parser, in either pass or in the destruction of the
  // type would need a million nested stack frames.
  constexpr std::size_t kDepth = 1'000'000;
  std::string text;
  for (std::size_t i = 0; i < kDepth; ++i) text += "Box<";
  text += "Self" + std::string(kDepth, '>');
  vornith::TypeExpr type = parse_type(text);
  BoxUnwrapper().visit_type_mut(type);
  SelfReplacer(parse_type("Var")).visit_type_mut(type);
  std::size_t boxes = 0;
  // Points into the type owned above, so the type must not change during the walk. Each remaining
  // Box has one child, and the walk stops at the first node without children.
  const vornith::TypeExpr* node = &type;
  while (!node->children().empty()) {
    ++boxes;
    node = &node->children()[0];
  }
  // An unwrapped node takes on its argument, here the next Box, and the visit moves on to the
  // child of that Box. With four layers, the first is replaced by the second, which stays, and the
  // third by the fourth, which stays: two are left.
  EXPECT_EQ(boxes, kDepth / 2);
  EXPECT_EQ(node->to_string(), "Var");
}

TEST(TypePasses, ASelfTypeThatSaysSelfIsRefused) {
  // Self is found when it is the whole type, a generic argument, or behind a reference in a tuple.
  // Self::Assoc is accepted further down, just as the replacer leaves it alone in the table above.
  for (const char* self_type : {"Self", "Vec<Self>", "(i64, &Self)"}) {
    EXPECT_THROW(SelfReplacer{parse_type(self_type)}, corvane::InternalError) << self_type;
  }
  EXPECT_NO_THROW(SelfReplacer{parse_type("Self::Assoc")});
}

TEST(TypeMatcher, LastSegmentAndOptionalArgumentCount) {
  // Without a count the matcher accepts any number of arguments; a count of 0 is a real condition
  // and accepts only the bare name.
  const TypeMatcher any{"Comprehension", std::nullopt};
  const TypeMatcher one{"Comprehension", 1};
  const TypeMatcher none{"Comprehension", 0};
  struct Case {
    const char* type;
    bool any, one, none;
  };
  // Only the outermost path is looked at, and only its last segment: crate::ast::Comprehension<X>
  // matches, but Comprehension<X>::Inner ends in Inner, Vec<Comprehension<X>> is a Vec, and a
  // reference is not a path.
  const Case cases[] = {
      {"Comprehension", true, false, true},
      {"Comprehension<X>", true, true, false},
      {"crate::ast::Comprehension<X>", true, true, false},
      {"Comprehension<X, Y>", true, false, false},
      {"Comprehension<X>::Inner", false, false, false},
      {"Vec<Comprehension<X>>", false, false, false},
      {"&Comprehension", false, false, false},
  };
  for (const Case& c : cases) {
    vornith::TypeExpr type = parse_type(c.type);
    EXPECT_EQ(any.matches(type), c.any) << c.type;
    EXPECT_EQ(one.matches(type), c.one) << c.type;
    EXPECT_EQ(none.matches(type), c.none) << c.type;
  }
  EXPECT_EQ(one.debug_string(), "TypeMatcher { name: \"Comprehension\", arg_count: Some(1) }");
  EXPECT_EQ(any.debug_string(), "TypeMatcher { name: \"Comprehension\", arg_count: None }");
}

}  // namespace type_passes_test
}  // namespace corvane::sarvik_conversion
