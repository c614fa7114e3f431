// Equality and display of resolved names: sorts compare by name, calls of
// one primitive are equal at any sorts, functions compare by subtype too.
#include <gtest/gtest.h>

#include <memory>

#include "sarvik/resolved.h"
#include "sarvik/type_constraint.h"

namespace resolved_test {

struct NamedSort : public sarvik::Sort {
  explicit NamedSort(std::string n) : n_(std::move(n)) {}
  std::string name() const override { return n_; }
  bool is_eq_sort() const override { return false; }
  std::string n_;
};

struct NamedPrimitive : public sarvik::Primitive {
  std::string name() const override { return "+"; }
  // Never asked: these tests resolve no calls.
  std::unique_ptr<sarvik::TypeConstraint> get_type_constraints(const sarvik::Span&) const override { return nullptr; }
  std::optional<sarvik::Value> apply(sarvik::ExecutionState&, std::span<const sarvik::Value>) const override {
    return std::nullopt;
  }
};

sarvik::SortPtr sort(const char* name) { return std::make_shared<NamedSort>(name); }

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
  auto prim = std::make_shared<NamedPrimitive>();
  auto specialised = [&](const char* at, std::uint32_t id) {
    return sarvik::ResolvedCall::primitive(
        sarvik::SpecializedPrimitive{{prim, std::nullopt, sarvik::ExternalFunctionId(id)}, {sort(at), sort(at)}, sort(at)});
  };
  EXPECT_EQ(specialised("i64", 3), specialised("f64", 3));
  EXPECT_NE(specialised("i64", 3), specialised("i64", 4));
  EXPECT_NE(specialised("i64", 3), func(sarvik::DeclSubtype::Custom, "i64"));
  EXPECT_EQ(specialised("i64", 3).display(), "+");
  EXPECT_EQ(specialised("f64", 3).output_sort()->name(), "f64");
  // Resolved expressions print with the call's display text.
  sarvik::ResolvedExpr e = sarvik::ResolvedExpr::call(
      sarvik::Span(), specialised("i64", 3),
      {sarvik::ResolvedExpr::var(sarvik::Span(), {"x", sort("i64"), false}),
       sarvik::ResolvedExpr::lit(sarvik::Span(), sarvik::Literal::integer(1))});
  EXPECT_EQ(e.to_string(), "(+ x 1)");
  EXPECT_EQ(e.hash(), sarvik::ResolvedExpr(e).hash());
  sarvik::SymbolGen gen;
  sarvik::ResolvedVar first = sarvik::fresh_from_display(gen, specialised("i64", 3));
  sarvik::ResolvedVar second = sarvik::fresh_from_display(gen, func(sarvik::DeclSubtype::Custom, "f64"));
  EXPECT_EQ(first.name, "@+");
  EXPECT_EQ(first.sort->name(), "i64");
  EXPECT_FALSE(first.is_global_ref);
  EXPECT_EQ(second.name, "@f");
  EXPECT_EQ(second.sort->name(), "f64");
}

}  // namespace resolved_test
