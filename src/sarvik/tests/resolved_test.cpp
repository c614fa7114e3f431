// Equality and display of resolved names: sorts compare by name, calls of
// one primitive are equal at any sorts, functions compare by subtype too.
#include <gtest/gtest.h>

#include "sarvik/front_end/resolved.h"
#include "sarvik/tests/front_end_test_host.h"

namespace resolved_test {

// Read only: the tests share it.
front_end_test_host::TestHost& host() {
  static front_end_test_host::TestHost shared;
  return shared;
}
// A new handle each time, so equality cannot lean on the shared object.
sarvik::SortPtr sort(const char* name) {
  return std::make_shared<front_end_test_host::StandInSort>(name, host().sort(name)->value_type());
}

TEST(Resolved, VariablesCompareByNameAndSortName) {
  sarvik::ResolvedVar x{"x", sort("i64"), false};
  EXPECT_EQ(x, (sarvik::ResolvedVar{"x", sort("i64"), true}));
  EXPECT_NE(x, (sarvik::ResolvedVar{"x", sort("f64"), false}));
  EXPECT_NE(x, (sarvik::ResolvedVar{"y", sort("i64"), false}));
}

TEST(Resolved, Calls) {
  auto func = [](sarvik::DeclSubtype subtype, const char* out) {
    return sarvik::ResolvedCall::func(sarvik::FuncType{"f", subtype, {sort("i64")}, sort(out)});
  };
  EXPECT_EQ(func(sarvik::DeclSubtype::Custom, "i64"), func(sarvik::DeclSubtype::Custom, "i64"));
  EXPECT_NE(func(sarvik::DeclSubtype::Custom, "i64"), func(sarvik::DeclSubtype::Constructor, "i64"));
  EXPECT_NE(func(sarvik::DeclSubtype::Custom, "i64"), func(sarvik::DeclSubtype::Custom, "f64"));
  // The host's "+" on i64 and on f64 are two entries with ids of their own.
  auto specialised = [&](const char* at, std::size_t entry) {
    return sarvik::ResolvedCall::primitive(
        sarvik::SpecializedPrimitive{host().primitive("+", entry), {sort(at), sort(at)}, sort(at)});
  };
  EXPECT_EQ(specialised("i64", 0), specialised("f64", 0));
  EXPECT_NE(specialised("i64", 0), specialised("i64", 1));
  EXPECT_NE(specialised("i64", 0), func(sarvik::DeclSubtype::Custom, "i64"));
  EXPECT_EQ(specialised("i64", 0).display(), "+");
  EXPECT_EQ(specialised("f64", 0).output_sort()->name(), "f64");
  // Resolved expressions print with the call's display text.
  sarvik::ResolvedExpr e = sarvik::ResolvedExpr::call(
      sarvik::Span(), specialised("i64", 0),
      {sarvik::ResolvedExpr::var(sarvik::Span(), {"x", sort("i64"), false}),
       sarvik::ResolvedExpr::lit(sarvik::Span(), sarvik::Literal::integer(1))});
  EXPECT_EQ(e.to_string(), "(+ x 1)");
  EXPECT_EQ(e.hash(), sarvik::ResolvedExpr(e).hash());
  sarvik::SymbolGen gen;
  sarvik::ResolvedVar first = sarvik::fresh_from_display(gen, specialised("i64", 0));
  sarvik::ResolvedVar second = sarvik::fresh_from_display(gen, func(sarvik::DeclSubtype::Custom, "f64"));
  EXPECT_EQ(first.name, "@+");
  EXPECT_EQ(first.sort->name(), "i64");
  EXPECT_FALSE(first.is_global_ref);
  EXPECT_EQ(second.name, "@f");
  EXPECT_EQ(second.sort->name(), "f64");
}

}  // namespace resolved_test
