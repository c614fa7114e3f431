// Copies of jagged arrays, nested and element-wise mapped, stay fully
// usable after everything they were copied from is gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_model/delayed_jagged_array.h"

namespace corvane::compiler {
namespace jagged_copy_test {

using Jagged = model::DelayedJaggedArray<std::int64_t>;

TEST(JaggedCopy, CopiesOutliveTheirSources) {
  // Declared empty outside the inner block, so both copies are still alive when nested and negated
  // are destroyed at its closing brace.
  std::optional<Jagged> copy;
  std::optional<Jagged> mapped_copy;
  {
    std::vector<Jagged> parts;
    parts.push_back(Jagged::from_values({1, 2}));
    parts.push_back(Jagged::from_values({3}));
    auto nested = Jagged::from_sub_arrays(std::move(parts));
    ASSERT_TRUE(nested.ok());
    copy = nested.value().clone();
    // Cloning the mapped array, not just its source, means the copy must keep the negation usable
    // after negated itself is gone.
    auto negated = nested.value().clone().map<std::int64_t>([](std::int64_t&& x) { return -x; });
    mapped_copy = negated.clone();
  }
  const std::uint64_t root[] = {0};
  const std::uint64_t first_row_second[] = {0, 1};
  const std::uint64_t second_row_first[] = {1, 0};
  // Row 1 holds only the value 3, so position 1 in it is past the end; node_at reports that as an
  // Empty node.
  const std::uint64_t missing[] = {1, 1};
  // Negation changes values but not structure, so both copies must pass the same shape checks.
  for (const Jagged* j : {&*copy, &*mapped_copy}) {
    EXPECT_EQ(j->node_at({}).count, 2u);
    EXPECT_EQ(j->node_at(root).count, 2u);
    EXPECT_TRUE(j->node_at(first_row_second).is_leaf());
    EXPECT_EQ(j->node_at(missing).kind, model::JaggedNode::Kind::Empty);
  }
  EXPECT_EQ(copy->element_at(first_row_second), 2);
  // Row 1, position 0 held 3, so the mapped copy reads -3.
  EXPECT_EQ(mapped_copy->element_at(second_row_first), -3);
}

}  // namespace jagged_copy_test
}  // namespace corvane::compiler
