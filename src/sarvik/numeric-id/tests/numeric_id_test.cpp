// Typed ids: the full 32-bit range, the overflow fault naming the type, and
// the debug forms.
#include <fmt/format.h>

#include <cstdint>
#include <sstream>

#include <gtest/gtest.h>

#include "sarvik/numeric-id/numeric_id.h"
#include "support/internal_error.h"

namespace sarvik {
namespace numeric_id_test {

// Checks typed ids at the edges of their 32-bit range, in their printed forms, and in order and
// hash. Two id types are declared so that the expected texts show each type printing its own name.
SARVIK_ID_TYPE(TableId);
SARVIK_ID_TYPE(ColumnId);

TEST(NumericId, AcceptsTheWholeRangeAndNamesTheTypeOnOverflow) {
  EXPECT_EQ(TableId::from_usize(4294967295u).raw(), 0xFFFFFFFFu);
  EXPECT_EQ(TableId::from_usize(7).index(), 7u);
  try {
    TableId::from_usize(4294967296u);
    ADD_FAILURE() << "no overflow fault";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "overflowing id type TableId (represented as u32) with index 4294967296");
  }
  try {
    // The increment is done on the std::size_t index, so 4294967295 becomes 4294967296 and faults;
    // in 32 bits it would wrap to id 0.
    TableId::from_usize(4294967295u).next();
    ADD_FAILURE() << "no overflow fault";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "overflowing id type TableId (represented as u32) with index 4294967296");
  }
}

TEST(NumericId, DebugFormsInDecimalAndHex) {
  EXPECT_EQ(debug(TableId(3)), "TableId(3)");
  EXPECT_EQ(fmt::format("{}", ColumnId(255)), "ColumnId(255)");
  EXPECT_EQ(fmt::format("{:x}", ColumnId(255)), "ColumnId(ff)");
  std::ostringstream os;
  os << TableId(12);
  EXPECT_EQ(os.str(), "TableId(12)");
}

TEST(NumericId, OrdersAsTheInteger) {
  // 2 and 10 tell numeric order from text order, where "10" would come first.
  EXPECT_LT(TableId(2), TableId(10));
  EXPECT_EQ(TableId(4), TableId::from_usize(4));
  EXPECT_EQ(std::hash<TableId>{}(TableId(9)), std::hash<std::uint32_t>{}(9));
}

}  // namespace numeric_id_test
}  // namespace sarvik
