// The compiler's small tables: named functions by name with consecutive
// ids, category labels by name with the error that lists the known ones,
// and the copy that shares labels and cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/compiler.h"
#include "corvane_zelqa_compiler/named_function_table.h"

namespace corvane::compiler {
namespace {

Subscript sub(std::vector<SubscriptElement> e) { return Subscript(std::move(e)); }

TEST(NamedFunctionIds, ConsecutiveIdsInStorageOrder) {
  NamedFunctionTable table;
  table.insert_or_assign("Cost", NamedFunctionEntry{{sub({SubscriptElement::integer(0)}),
                                                     sub({SubscriptElement::integer(2)}),
                                                     sub({SubscriptElement::string("k")})},
                                                    7});
  table.insert_or_assign("total", NamedFunctionEntry{{sub({})}, 0});
  table.insert_or_assign("unused", NamedFunctionEntry{{}, 12});

  auto cost = named_function_ids(table, "Cost");
  ASSERT_TRUE(cost.has_value());
  std::vector<std::string> seen;
  for (const auto& [s, id] : *cost) seen.push_back(s.display() + "=" + std::to_string(id));
  EXPECT_EQ(seen, (std::vector<std::string>{"(0)=7", "(2)=8", "(k)=9"}));

  auto total = named_function_ids(table, "total");
  ASSERT_TRUE(total.has_value());
  ASSERT_EQ(total->size(), 1u);
  EXPECT_EQ(total->front().second, 0u);

  ASSERT_TRUE(named_function_ids(table, "unused").has_value());
  EXPECT_TRUE(named_function_ids(table, "unused")->empty()) << "stored with no instance: present, empty";
  for (const char* absent : {"cost", "COST", "Cost ", "missing", ""}) {
    EXPECT_FALSE(named_function_ids(table, absent).has_value()) << absent;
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
  EXPECT_EQ(copy->category_label_values.at(Symbol::intern("Size")),
            c->category_label_values.at(Symbol::intern("Size")));
  EXPECT_EQ(copy->named_values, c->named_values);
  copy->named_functions.insert_or_assign("f", NamedFunctionEntry{{}, 0});
  EXPECT_TRUE(c->named_functions.empty());
}

}  // namespace
}  // namespace corvane::compiler
