// Definitions read at run time: the declaration tree keeps every order and
// attribute, the reflected type answers from its `sarvik` keys, and bad
// keys or texts are refused when the type registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/internal_error.h"
#include "vornith/parse.h"
#include "vornith/reflected_type.h"
#include "vornith/tests/test_universe.h"

namespace vornith {
namespace reflected_type_test {

using test_universe::kEmpty;
using test_universe::kPoint;
using test_universe::kShape;

// Reduces variants to their names, so one comparison checks both the count and the declaration
// order.
std::vector<std::string> names(const std::vector<Variant>& variants) {
  std::vector<std::string> out;
  for (const Variant& v : variants) out.push_back(v.name);
  return out;
}

// Uses the three shared definitions to cover an enumeration, a record with named fields and a unit
// record.
TEST(TypeDefinition, TreeKeepsEveryOrderAndAttribute) {
  TypeDefinition shape = parse_type_definition(kShape);
  EXPECT_TRUE(shape.is_pub);
  EXPECT_EQ(shape.name, "TestShape");
  // The two `///` lines each become a `doc` attribute of their own and the `sarvik` list is the
  // third. ASSERT stops the test here on a wrong count, before the indexing below could run past
  // the end.
  ASSERT_EQ(shape.attributes.size(), 3u);
  EXPECT_EQ(shape.attributes[0].path, "doc");
  // The leading space is part of the value, because everything after the three slashes is kept.
  EXPECT_EQ(shape.attributes[0].string_value(), " A shape of the test universe.");
  EXPECT_EQ(shape.attributes[1].string_value(), " Second line.");
  EXPECT_EQ(shape.attributes[2].path, "sarvik");
  EXPECT_EQ(shape.attributes[2].style, Attribute::Style::List);
  ASSERT_EQ(shape.generics.size(), 1u);
  EXPECT_EQ(shape.generics[0].name, "X");
  // The bound is compared as a parsed type expression, not as text.
  EXPECT_EQ(shape.generics[0].bounds, std::vector<TypeExpr>{parse_type("SarvikExtension")});

  const auto& variants = std::get<std::vector<Variant>>(shape.data);
  EXPECT_EQ(names(variants), (std::vector<std::string>{"Dot", "Line", "Group", "Odd"}));
  EXPECT_EQ(variants[0].fields.shape, Fields::Shape::Unit);
  EXPECT_EQ(variants[0].attributes[0].string_value(), " No extent.");
  EXPECT_EQ(variants[1].fields.shape, Fields::Shape::Positional);
  ASSERT_EQ(variants[1].fields.fields.size(), 2u);
  // Positional fields have no name, which shows as an empty optional rather than an empty string.
  EXPECT_FALSE(variants[1].fields.fields[0].name.has_value());
  EXPECT_EQ(variants[1].fields.fields[1].type.to_string(), "usize");
  EXPECT_EQ(variants[2].fields.shape, Fields::Shape::Named);
  EXPECT_EQ(variants[2].fields.fields[0].name, "items");
  // `Self` stays as written and is not replaced by the enumeration's name.
  EXPECT_EQ(variants[2].fields.fields[0].type.to_string(), "Vec<Box<Self>>");
  EXPECT_EQ(variants[2].fields.fields[1].name, "at");

  TypeDefinition point = parse_type_definition(kPoint);
  ASSERT_TRUE(point.is_struct());
  // Index 1, because in this definition the `sarvik` attribute is written before `derive`.
  EXPECT_EQ(point.attributes[1].path, "derive");
  EXPECT_EQ(point.attributes[1].tokens.size(), 3u);  // Clone , Debug
  const Fields& fields = std::get<Fields>(point.data);
  ASSERT_EQ(fields.fields.size(), 2u);
  EXPECT_FALSE(fields.fields[0].is_pub);
  EXPECT_TRUE(fields.fields[1].is_pub);
  // Written as `#[doc = "the label"]`, so unlike a `///` line it has no leading space.
  EXPECT_EQ(fields.fields[1].attributes[0].string_value(), "the label");

  TypeDefinition empty = parse_type_definition(kEmpty);
  EXPECT_EQ(std::get<Fields>(empty.data).shape, Fields::Shape::Unit);
  // A field type nests as deep as it likes: the type parser's stack holds it.
  std::string deep = "pub struct Deep { f: ";
  for (int i = 0; i < 100'000; ++i) deep += "Vec<";
  deep += "Self" + std::string(100'000, '>') + " }";
  // Each level adds five characters, `Vec<` and its `>`, and the innermost `Self` adds four,
  // giving 500,004.
  EXPECT_EQ(std::get<Fields>(parse_type_definition(deep).data).fields[0].type.to_string().size(), 100'000u * 5 + 4);

  // Neither the spacing nor the trailing comma leaves a trace in the tree, so the two texts
  // compare equal.
  EXPECT_EQ(parse_type_definition("pub struct Pair(pub i64, Self);"),
            parse_type_definition("pub struct Pair ( pub i64 , Self , ) ;"));
}

TEST(TypeDefinition, UnparsableDefinitionsNameTheirByteOffset) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Offsets count from 0 at the start of the text. In `pub union U {}` the unexpected word starts
  // at 4. When the text ends too early the offset is its length: `pub struct S(i64)` has 17
  // characters and fails at 17.
  const Case cases[] = {
      {"pub union U {}", "cannot read type definition at byte 4: expected `struct` or `enum`"},
      {"pub struct S { x i64 }", "cannot read type definition at byte 17: expected `:`"},
      {"pub struct S(i64)", "cannot read type definition at byte 17: expected `;`"},
      {"pub enum E { A B }", "cannot read type definition at byte 15: expected `}`"},
      {"#[sarvik(name = \"x\" pub struct S;", "cannot read type definition at byte 33: unbalanced brackets in an attribute"},
      {"pub struct S; extra", "cannot read type definition at byte 14: unexpected text after the definition"},
  };
  for (const Case& c : cases) {
    try {
      parse_type_definition(c.text);
      // Reached when the parse did not throw. It records a failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.text;
    } catch (const corvane::InternalError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

TEST(ReflectedType, AnswersFromItsSarvikKeys) {
  ReflectedType shape(kShape);
  EXPECT_EQ(shape.type_name(), "TestShape");
  // The `name` key wins over the type's own name, which type_name still reports.
  EXPECT_EQ(shape.sort_name(), "Shape");
  EXPECT_EQ(shape.variant_constructor_name("Line"), "SLine");
  // `Line` carries `cost = 7` in the definition while `Dot` has no `sarvik` attribute, so the
  // second lookup is empty rather than zero.
  EXPECT_EQ(shape.variant_cost("Line"), 7u);
  EXPECT_EQ(shape.variant_cost("Dot"), std::nullopt);
  EXPECT_EQ(names(shape.enum_variants()), (std::vector<std::string>{"Dot", "Line", "Group", "Odd"}));
  EXPECT_EQ(shape.self_type().to_string(), "TestShape<X>");
  EXPECT_EQ(shape.type_definition(), parse_type_definition(kShape));

  ReflectedType point(kPoint);
  EXPECT_EQ(point.sort_name(), "Point");
  // Built from the type's name `TestPoint`, although the sort is called `Point`.
  EXPECT_EQ(point.constructor_name(), "MkTestPoint");
  EXPECT_EQ(point.struct_fields().size(), 2u);
  // Without generic parameters self_type is a bare path, equal to the parsed name with no angle
  // brackets.
  EXPECT_EQ(point.self_type(), parse_type("TestPoint"));

  // A registration's sort name wins over the type's own name.
  ReflectedType fold("pub enum OverloadedFoldOp { Sum, Prod, Min, Max }", "FoldOp");
  EXPECT_EQ(fold.sort_name(), "FoldOp");
  // This definition has no `variant_format`, so the variant's name is returned unchanged.
  EXPECT_EQ(fold.variant_constructor_name("Sum"), "Sum");
  // Neither an override nor a `name` key is present here, so the type's name is the last resort.
  EXPECT_EQ(ReflectedType(kEmpty).sort_name(), "Empty");

  ReflectedType listed("#[sarvik(universe, custom_cost, vec_repr = list)] pub struct V<'a, X: A + B> { x: &'a X }");
  // The first two members are the absent `name` and `variant_format`; both flags are set by keys
  // that stand alone without a value.
  EXPECT_EQ(listed.params(), (DeclarationParams{std::nullopt, std::nullopt, true, true, ListEncoding::List}));
  // The bounds `A + B` are dropped and the lifetime keeps its place before the type parameter.
  EXPECT_EQ(listed.self_type().to_string(), "V<'a, X>");
  EXPECT_EQ(ReflectedType("#[sarvik(vec_repr = Vec)] pub struct R;").params().vec_repr, ListEncoding::Records);
}

TEST(ReflectedType, WrongKindViewsAreUnreachable) {
  // The unary plus turns each captureless lambda into a plain function pointer. Without it the two
  // lambdas would have different types and the braced list could not be deduced.
  for (auto view : {+[] { ReflectedType(kShape).struct_fields(); }, +[] { ReflectedType(kPoint).enum_variants(); }}) {
    try {
      view();
      ADD_FAILURE();
    } catch (const corvane::InternalError& e) {
      EXPECT_STREQ(e.what(), "internal error: entered unreachable code");
    }
  }
}

TEST(ReflectedType, BadSarvikKeysAreRefusedAtRegistration) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Messages from the key checks begin with the type's name. The last case fails in the parser,
  // before any key is read, and so has the parser's wording instead. The byte in `malformed sarvik
  // key list at byte 20` counts from the start of the whole definition, where `universe` begins,
  // not from the start of the list.
  const Case cases[] = {
      {"#[sarvik(nmae = \"X\")] pub struct S;", "type S: unknown sarvik key `nmae` on the type"},
      {"#[sarvik(name = X)] pub struct S;", "type S: sarvik key `name` takes a string literal"},
      {"#[sarvik(name)] pub struct S;", "type S: sarvik key `name` takes a string literal"},
      {"#[sarvik(name = \"A\", name = \"B\")] pub struct S;", "type S: sarvik key `name` is given twice"},
      {"#[sarvik(variant_format = \"S{}\")] pub struct S;",
       "type S: sarvik key `variant_format` belongs on an enumeration"},
      {"#[sarvik(variant_format = \"S\")] pub enum E { A }", "type E: sarvik key `variant_format` needs exactly one `{}`"},
      {"#[sarvik(universe = 1)] pub struct S;", "type S: sarvik key `universe` takes no value"},
      {"#[sarvik(vec_repr = array)] pub struct S;", "type S: sarvik key `vec_repr` takes `list`, `vec` or `Vec`"},
      {"#[sarvik(cost = 3)] pub struct S;", "type S: unknown sarvik key `cost` on the type"},
      {"#[sarvik] pub struct S;", "type S: the sarvik attribute takes a parenthesised key list"},
      {"#[sarvik(name = \"A\" universe)] pub struct S;", "type S: malformed sarvik key list at byte 20"},
      {"pub enum E { #[sarvik(cost = 1.5)] A }", "type E: sarvik key `cost` of variant A takes an unsigned integer"},
      {"pub enum E { #[sarvik(cost = \"7\")] A }", "type E: sarvik key `cost` of variant A takes an unsigned integer"},
      {"pub enum E { #[sarvik(cost = 99999999999999999999)] A }",
       "type E: sarvik key `cost` of variant A takes an unsigned integer"},
      {"pub enum E { #[sarvik(name = \"A\")] A }", "type E: unknown sarvik key `name` on variant A"},
      {"pub struct S { #[sarvik(cost = 1)] x: i64 }",
       "type S: sarvik keys belong on the type or its variants, not on fields"},
      {"pub struct S { x: }", "cannot read type definition at byte 18: expected a type"},
  };
  for (const Case& c : cases) {
    try {
      // Construction alone must throw; no view is called, which shows that the keys are checked at
      // registration.
      ReflectedType type(c.text);
      ADD_FAILURE() << c.text;
    } catch (const corvane::InternalError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

}  // namespace reflected_type_test
}  // namespace vornith
