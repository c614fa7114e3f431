// The id types of the storage layer: each its own type, each printing its
// own name.
#include <fmt/format.h>

#include <type_traits>

#include <gtest/gtest.h>

#include "sarvik/core-relations/ids.h"

namespace sarvik {
namespace ids_test {

TEST(Ids, EachTypePrintsItsOwnName) {
  EXPECT_EQ(fmt::format("{} {} {} {}", Value(7), TableId(3), ColumnId(0), RowId(5)),
            "Value(7) TableId(3) ColumnId(0) RowId(5)");
  EXPECT_EQ(fmt::format("{} {} {} {}", ShardId(1), CounterId(2), ExternalFunctionId(3), AtomId(4)),
            "ShardId(1) CounterId(2) ExternalFunctionId(3) AtomId(4)");
  EXPECT_EQ(fmt::format("{} {} {} {}", Variable(1), ActionId(2), RuleId(3), LevelId(4)),
            "Variable(1) ActionId(2) RuleId(3) LevelId(4)");
  EXPECT_EQ(fmt::format("{} {} {} {}", SubsetId(1), BufferIndex(2), BaseValueId(3), ContainerValueId(4)),
            "SubsetId(1) BufferIndex(2) BaseValueId(3) ContainerValueId(4)");
  static_assert(!std::is_same_v<RowId, ColumnId>);
  static_assert(!std::is_convertible_v<RowId, ColumnId>);
  static_assert(sizeof(Value) == 4);
}

}  // namespace ids_test
}  // namespace sarvik
