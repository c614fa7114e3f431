// Constructors declared from the definitions of a small test universe: a
// record with a sort name of its own, a unit record, and an enumeration
// with a variant format, a cost, a list field and a field without a sort.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "corvane_sarvik/declare_types.h"
#include "corvane_sarvik/type_passes.h"
#include "support/internal_error.h"
#include "vornith/parse.h"
#include "vornith/tests/test_universe.h"

namespace corvane::sarvik_conversion {
namespace declare_types_test {

using vornith::test_universe::kEmpty;
using vornith::test_universe::kPoint;
using vornith::test_universe::kShape;

// The vocabulary's part in the test universe: the two passes, then a small
// table of primitives, rows and one list sort.
std::optional<std::string> test_sort_of_field_type(const vornith::TypeExpr& field_type,
                                                   const vornith::ReflectedType& declaring) {
  // The keys are types as to_string prints them after both passes, so they carry the generic
  // argument, as in TestShape<X>. i64 and usize share one sort. A type that is not listed, such as
  // Option<i64>, gives std::nullopt and serves the tests as the field without a sort.
  static const std::map<std::string, std::string> kSorts = {
      {"i64", "i64"},     {"usize", "i64"},         {"Symbol", "String"},
      {"TestPoint", "Point"}, {"TestShape<X>", "Shape"}, {"Vec<TestShape<X>>", "Shapes"},
  };
  // The passes rewrite a type in place and field_type is const, so they work on a copy.
  vornith::TypeExpr type = field_type;
  // Both passes have to run before the lookup, because the map compares whole printed texts and
  // would miss a type still written with its box or with Self.
  BoxUnwrapper().visit_type_mut(type);
  SelfReplacer(declaring.self_type()).visit_type_mut(type);
  const auto it = kSorts.find(type.to_string());
  if (it == kSorts.end()) return std::nullopt;
  return it->second;
}

// "Name(In, ...) -> Out :cost C" of a declared constructor, or "absent".
std::string declared(const sarvik::EGraph& egraph, const std::string& name) {
  // The answer comes from the engine's own function table, not from the result of the declaring
  // call, so a test can also see what a failed call left behind.
  const auto it = egraph.functions().find(name);
  if (it == egraph.functions().end()) return "absent";
  const sarvik::ResolvedFunctionDecl& decl = it->second.decl;
  std::string out = name + "(";
  for (std::size_t i = 0; i < decl.schema.input.size(); ++i) out += (i > 0 ? ", " : "") + decl.schema.input[i];
  out += ") -> " + decl.schema.output;
  // The suffixes appear only when set, so an expected text without them also asserts that there is
  // no cost and no unextractable mark.
  if (decl.cost) out += " :cost " + std::to_string(*decl.cost);
  if (decl.unextractable) out += " :unextractable";
  return out;
}

class DeclareTypes : public ::testing::Test {
 protected:
  // A constructor can only be declared over sorts the engine already knows, so they are entered
  // before each test body.
  void SetUp() override {
    auto sorts = egraph_.parse_and_run_program(
        std::nullopt, "(sort Point) (sort Empty) (sort Shape) (sort Shapes (Vec Shape))");
    ASSERT_TRUE(sorts.ok()) << sorts.error().to_string();
  }

  sarvik::EGraph egraph_ = sarvik::EGraph::make_default();
  vornith::ReflectedType shape_{kShape};
  vornith::ReflectedType point_{kPoint};
  vornith::ReflectedType empty_{kEmpty};
};

TEST_F(DeclareTypes, RecordsGetOneConstructorEachAndOnlyOnce) {
  ASSERT_TRUE(add_struct_constructor(egraph_, point_, test_sort_of_field_type).ok());
  ASSERT_TRUE(add_struct_constructor(egraph_, empty_, test_sort_of_field_type).ok());
  EXPECT_EQ(declared(egraph_, "MkTestPoint"), "MkTestPoint(i64, String) -> Point");
  EXPECT_EQ(declared(egraph_, "MkEmpty"), "MkEmpty() -> Empty");

  // The name is taken by now, so the repeat comes back as an error result of the engine's kind
  // that mentions the constructor.
  auto again = add_struct_constructor(egraph_, point_, test_sort_of_field_type);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), SarvikConversionError::Kind::SarvikError);
  EXPECT_NE(again.error().text().find("MkTestPoint"), std::string::npos) << again.error().text();
}

TEST_F(DeclareTypes, VariantsUpToTheFirstFieldWithoutASort) {
  // Nothing is rolled back on failure: the three constructors before Odd stay declared, and SOdd
  // itself is absent.
  auto result = add_variants(egraph_, shape_, test_sort_of_field_type);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), SarvikConversionError::Kind::UnexpectedType);
  EXPECT_EQ(result.error().text(),
            "add_variants(TestShape.Odd.None): " + vornith::parse_type("Option<i64>").debug_string());
  EXPECT_EQ(declared(egraph_, "SDot"), "SDot() -> Shape");
  EXPECT_EQ(declared(egraph_, "SLine"), "SLine(i64, i64) -> Shape :cost 7");
  EXPECT_EQ(declared(egraph_, "SGroup"), "SGroup(Shapes, Point) -> Shape");
  EXPECT_EQ(declared(egraph_, "SOdd"), "absent");
}

TEST_F(DeclareTypes, NamedFieldAndRecordFieldFailuresNameTheirPlace) {
  const vornith::ReflectedType tagged(
      "pub enum Tagged { Plain, Marked { tag: Option<i64> } }");
  ASSERT_TRUE(egraph_.parse_and_run_program(std::nullopt, "(sort Tagged)").ok());
  auto variant = add_variants(egraph_, tagged, test_sort_of_field_type);
  ASSERT_FALSE(variant.ok());
  // The place reads type, variant, field. A named field appears as Some("tag"), where the unnamed
  // field of Odd gives None.
  EXPECT_EQ(variant.error().text(),
            "add_variants(Tagged.Marked.Some(\"tag\")): " + vornith::parse_type("Option<i64>").debug_string());
  EXPECT_EQ(declared(egraph_, "Plain"), "Plain() -> Tagged");

  const vornith::ReflectedType holder("pub struct Holder { inner: Option<i64> }");
  auto record = add_struct_constructor(egraph_, holder, test_sort_of_field_type);
  ASSERT_FALSE(record.ok());
  // For a record the text holds only the function and the type, without the record or the field.
  EXPECT_EQ(record.error().text(),
            "add_struct_constructor: " + vornith::parse_type("Option<i64>").debug_string());
  EXPECT_EQ(declared(egraph_, "MkHolder"), "absent");
}

TEST_F(DeclareTypes, AnUndeclaredSortIsTheEnginesRefusal) {
  // The field's sort is found, so the call gets as far as the engine, which refuses Nowhere, the
  // output sort named by the attribute.
  const vornith::ReflectedType lost("#[sarvik(name = \"Nowhere\")] pub struct Lost { x: i64 }");
  auto result = add_struct_constructor(egraph_, lost, test_sort_of_field_type);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), SarvikConversionError::Kind::SarvikError);
  EXPECT_NE(result.error().message().find("Nowhere"), std::string::npos) << result.error().message();
}

TEST_F(DeclareTypes, AWrongKindOfDefinitionIsAnInternalError) {
  // Passing an enumeration where a record is needed, or the reverse, throws instead of returning
  // an error result.
  EXPECT_THROW((void)add_struct_constructor(egraph_, shape_, test_sort_of_field_type), corvane::InternalError);
  EXPECT_THROW((void)add_variants(egraph_, point_, test_sort_of_field_type), corvane::InternalError);
}

}  // namespace declare_types_test
}  // namespace corvane::sarvik_conversion
