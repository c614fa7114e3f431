// The memo of recorded types' joins gives what the join itself gives, for
// pairs met again, in the other order, after others pushed them out, and
// for pairs without a join.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_sarvik/ast/type_join_memo.h"
#include "corvane_typing/lattice.h"

namespace corvane::sarvik_ast {
namespace type_join_memo_test {

ast::Type scalar(ast::Stage mode, ast::ScalarKind kind) { return ast::make_scalar(mode, kind); }
ast::Type set_of(ast::Type element) { return ast::Type::make(ast::ty::Set{ast::LType(std::move(element))}); }

TEST(TypeJoinMemo, JoinsAsTheLatticeDoes) {
  using ast::ScalarKind;
  using ast::Stage;
  // Scalars whose joins widen, sets whose joins build a new tree, and a
  // string and a bool, which join with no scalar.
  const std::vector<ast::Type> types = {
      scalar(Stage::Static, ScalarKind::Binary),  scalar(Stage::Static, ScalarKind::Natural),
      scalar(Stage::Dynamic, ScalarKind::Binary), set_of(scalar(Stage::Static, ScalarKind::Binary)),
      set_of(scalar(Stage::Static, ScalarKind::Natural)), ast::make_string(), ast::make_bool()};
  // Every ordered pair, three rounds: in order (each pair more than the
  // memo holds apart from its next meeting), each pair twice running, and
  // in reverse.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t a = 0; a < types.size(); ++a) {
    for (std::size_t b = 0; b < types.size(); ++b) pairs.emplace_back(a, b);
  }
  std::vector<std::pair<std::size_t, std::size_t>> order = pairs;
  for (const auto& pair : pairs) {
    order.push_back(pair);
    order.push_back(pair);
  }
  order.insert(order.end(), pairs.rbegin(), pairs.rend());
  TypeJoinMemo memo;
  for (const auto& [a, b] : order) {
    const std::optional<ast::Type> expected = typing::join(types[a], types[b]);
    const std::optional<ast::Type> got = memo.join(types[a], types[b]);
    ASSERT_EQ(got.has_value(), expected.has_value()) << a << ", " << b;
    if (expected) {
      EXPECT_EQ(*got, *expected) << a << ", " << b;
    }
  }
  // Met again at once, the pair's result is the one kept, not a new tree.
  const std::optional<ast::Type> first = memo.join(types[3], types[4]);
  const std::optional<ast::Type> again = memo.join(types[3], types[4]);
  ASSERT_TRUE(first && again);
  EXPECT_TRUE(first->same_node(*again));
}

// A join that equals its first type is that tree itself, so that an entry
// joined with a narrower or equal type over and over keeps one tree and
// the memo finds the pair again; a join that widens is a tree of its own.
TEST(TypeJoinMemo, AJoinEqualToTheFirstTypeIsThatTree) {
  using ast::ScalarKind;
  using ast::Stage;
  struct Case {
    ast::Type recorded;
    ast::Type added;
    bool kept;
  };
  const ast::Type natural_set = set_of(scalar(Stage::Static, ScalarKind::Natural));
  const std::vector<Case> cases = {
      // The same set built anew joins to the recorded tree.
      {natural_set, set_of(scalar(Stage::Static, ScalarKind::Natural)), true},
      // A narrower element: the recorded set already holds it.
      {natural_set, set_of(scalar(Stage::Static, ScalarKind::Binary)), true},
      // A wider element makes a new set.
      {natural_set, set_of(scalar(Stage::Dynamic, ScalarKind::Float)), false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TypeJoinMemo memo;
    const std::optional<ast::Type> joined = memo.join(cases[i].recorded, cases[i].added);
    ASSERT_TRUE(joined) << i;
    EXPECT_EQ(*joined, *typing::join(cases[i].recorded, cases[i].added)) << i;
    EXPECT_EQ(joined->same_node(cases[i].recorded), cases[i].kept) << i;
    const std::optional<ast::Type> again = memo.join(cases[i].recorded, cases[i].added);
    ASSERT_TRUE(again) << i;
    EXPECT_TRUE(again->same_node(*joined)) << i;
  }
}

}  // namespace type_join_memo_test
}  // namespace corvane::sarvik_ast
