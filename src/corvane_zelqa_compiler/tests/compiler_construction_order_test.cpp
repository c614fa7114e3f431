// The item order of a dependency graph: decision variables, placeholders and
// named expressions as roots in that order, references followed in edge
// order, every item after what it refers to; a cycle reported by the
// members of its strongly connected component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_zelqa_compiler/compiler/compiler.h"

namespace corvane::compiler {
namespace compiler_construction_order_test {

using Kind = model::ParameterRef::Kind;
using Node = model::DependencyGraph::NodeIndex;

std::string names(const std::vector<ItemRef>& items) {
  std::string out;
  for (const ItemRef& r : items) out += (out.empty() ? "" : " ") + std::string(r.name.str());
  return out;
}

// Nodes as the model adds them: placeholders, named expressions, decision
// variables; edges from dependent to dependency.
struct GraphCase {
  const char* what;
  std::vector<std::pair<Kind, const char*>> nodes;
  std::vector<std::pair<Node, Node>> edges;
  const char* order;  // nullptr when a cycle is expected
  const char* cycle;
};

TEST(DependencyOrder, RootsByKindAndReferencesInEdgeOrder) {
  const GraphCase cases[] = {
      {"independent items: variables, then placeholders, then named expressions",
       {{Kind::Placeholder, "P"}, {Kind::Placeholder, "Q"}, {Kind::NamedExpr, "s"}, {Kind::DecisionVar, "x"},
        {Kind::DecisionVar, "y"}},
       {},
       "x y P Q s",
       nullptr},
      {"a variable's extent comes before it",
       {{Kind::Placeholder, "N"}, {Kind::DecisionVar, "x"}},
       {{1, 0}},
       "N x",
       nullptr},
      {"references in edge order, each item once",
       {{Kind::NamedExpr, "s"}, {Kind::NamedExpr, "t"}, {Kind::NamedExpr, "u"}, {Kind::NamedExpr, "w"}},
       {{0, 2}, {0, 1}, {1, 3}, {0, 3}, {2, 3}},
       "w u t s",
       nullptr},
      {"a shape naming a later placeholder",
       {{Kind::Placeholder, "v"}, {Kind::Placeholder, "N"}},
       {{0, 1}},
       "N v",
       nullptr},
      {"two named expressions referring to each other",
       {{Kind::NamedExpr, "a"}, {Kind::NamedExpr, "b"}},
       {{0, 1}, {1, 0}},
       nullptr,
       "a b"},
      {"a self-reference is a cycle of one",
       {{Kind::Placeholder, "N"}, {Kind::NamedExpr, "a"}},
       {{1, 0}, {1, 1}},
       nullptr,
       "a"},
      {"only the component that holds the cycle, in visit order",
       {{Kind::NamedExpr, "a"}, {Kind::NamedExpr, "b"}, {Kind::NamedExpr, "c"}, {Kind::NamedExpr, "d"}},
       {{0, 3}, {0, 1}, {1, 2}, {2, 1}},
       nullptr,
       "b c"},
  };
  for (const GraphCase& c : cases) {
    model::DependencyGraph g;
    for (const auto& [kind, name] : c.nodes) g.add_node({kind, Symbol::intern(name)});
    for (const auto& [from, to] : c.edges) g.add_edge(from, to);
    auto r = dependency_order(g);
    if (c.order != nullptr) {
      ASSERT_TRUE(r.ok()) << c.what;
      EXPECT_EQ(names(r.value()), c.order) << c.what;
      EXPECT_EQ(names(dependency_order(g).value()), c.order) << c.what << ": a second run agrees";
    } else {
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(names(r.error().members), c.cycle) << c.what;
    }
  }
}

TEST(DependencyOrder, LongChainsNeedNoCallStack) {
  // n0 -> n1 -> ... -> n(k-1): the order is the chain reversed; closing it
  // makes one component of all of them.
  constexpr Node kLength = 200000;
  model::DependencyGraph g;
  for (Node i = 0; i < kLength; ++i) g.add_node({Kind::NamedExpr, Symbol::intern("n" + std::to_string(i))});
  for (Node i = 0; i + 1 < kLength; ++i) g.add_edge(i, i + 1);
  auto order = dependency_order(g);
  ASSERT_TRUE(order.ok());
  ASSERT_EQ(order.value().size(), kLength);
  EXPECT_EQ(order.value().front().name.str(), "n199999");
  EXPECT_EQ(order.value().back().name.str(), "n0");

  g.add_edge(kLength - 1, 0);
  auto cycle = dependency_order(g);
  ASSERT_FALSE(cycle.ok());
  ASSERT_EQ(cycle.error().members.size(), kLength);
  EXPECT_EQ(cycle.error().members.front().name.str(), "n0");
  EXPECT_EQ(cycle.error().members.back().name.str(), "n199999");
}

}  // namespace compiler_construction_order_test
}  // namespace corvane::compiler
