// The compiler's small tables: named functions by name with consecutive
// ids, category labels by name with the error that lists the known ones,
// and the copy that shares labels and cells.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/namespaces/named_function_registry.h"

namespace corvane::compiler {
namespace compiler_construction_tables_test {

// Fills a function registry and a compiler's label table by hand, without a model or instance
// data, and reads them back through lookups. The first test depends on the order of its
// registrations, since the ids it expects are positions in that order. The second looks up one
// label, misses another, then clones the compiler and writes to the clone to see which tables the
// two still have in common.
Subscript sub(std::vector<SubscriptElement> e) { return Subscript(std::move(e)); }

TEST(NamedFunctionIds, ConsecutiveIdsInStorageOrder) {
  NamedFunctionRegistry registry;
  const auto store = [&](std::optional<std::string> name, Subscript keys) {
    return registry.register_function(zelqa::Function::zero(), std::move(name), {}, keys, std::nullopt);
  };
  store("total", sub({}));
  for (int k = 0; k < 6; ++k) store(std::nullopt, sub({}));
  // `total` and six unnamed functions have taken ids 0 to 6, so the first `Cost` gets 7: a
  // function without a name uses up an id too.
  EXPECT_EQ(store("Cost", sub({SubscriptElement::integer(0)})), 7u);
  store("Cost", sub({SubscriptElement::integer(2)}));
  store("Cost", sub({SubscriptElement::string("k")}));

  auto cost = registry.ids_by_name("Cost");
  ASSERT_TRUE(cost.has_value());
  std::vector<std::string> seen;
  for (const auto& [s, id] : *cost) seen.push_back(s.display() + "=" + std::to_string(id));
  EXPECT_EQ(seen, (std::vector<std::string>{"(0)=7", "(2)=8", "(k)=9"}));

  auto total = registry.ids_by_name("total");
  ASSERT_TRUE(total.has_value());
  ASSERT_EQ(total->size(), 1u);
  EXPECT_EQ(total->front().second, 0u);

  // A lookup compares the whole name, case and trailing space included, and a miss gives no value
  // rather than an empty list.
  for (const char* absent : {"cost", "COST", "Cost ", "missing", ""}) {
    EXPECT_FALSE(registry.ids_by_name(absent).has_value()) << absent;
  }
}

TEST(CompilerLookup, CategoryLabelsByNameAndTheErrorListingThem) {
  auto c = std::make_shared<Compiler>();
  for (const char* name : {"Colour", "Size"}) {
    auto def = std::make_shared<model::CategoryLabelDef>();
    def->name = Symbol::intern(name);
    def->labels.insert(model::PrimValue::string("a"));
    c->category_label_values.insert_or_assign(def->name, def);
  }
  auto found = c->lookup_category_label(Symbol::intern("Size"));
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value()->name.str(), "Size");

  auto missing = c->lookup_category_label(Symbol::intern("Shape"));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().call_stack.frames.empty());
  // The reason sits two variants deep: the compiler error holds a namespace error, which holds the
  // undefined label. get_if gives null for another alternative, so each ASSERT_NE has to come
  // before the dereference after it.
  const auto* ns_error = std::get_if<model::NamespaceError>(&missing.error().error.v);
  ASSERT_NE(ns_error, nullptr);
  const auto* undefined = std::get_if<model::nse::UndefinedCategoryLabel>(&ns_error->v);
  ASSERT_NE(undefined, nullptr);
  EXPECT_EQ(undefined->name.str(), "Shape");
  ASSERT_EQ(undefined->labels.size(), 2u);
  EXPECT_EQ(undefined->labels[0].str(), "Colour");
  EXPECT_EQ(undefined->labels[1].str(), "Size");

  // A copy shares the label sets and the cells, and owns its other tables.
  CompilerPtr copy = c->clone();
  // Both sides are pointers, so equality means the same label set, not one with equal contents.
  EXPECT_EQ(copy->category_label_values.at(Symbol::intern("Size")),
            c->category_label_values.at(Symbol::intern("Size")));
  EXPECT_EQ(copy->named_values, c->named_values);
  // The write goes to the copy and the check to the original; a registry held in common would show
  // up as a group in `c`.
  copy->named_functions.register_function(zelqa::Function::zero(), "f", {}, Subscript(), std::nullopt);
  EXPECT_TRUE(c->named_functions.groups().empty());
}

}  // namespace compiler_construction_tables_test
}  // namespace corvane::compiler
