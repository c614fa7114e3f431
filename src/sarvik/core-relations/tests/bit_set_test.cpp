// BitSet and the debug forms of scan constraints.
#include <gtest/gtest.h>

#include "sarvik/core-relations/bit_set.h"
#include "sarvik/core-relations/scan_constraint.h"

namespace sarvik {
namespace bit_set_test {

TEST(BitSet, RangesCountsAndCombinations) {
  BitSet a;
  // The end is exclusive and an empty set grows to reach it: bits 3 to 199 are set, 197 in all, at
  // length 200.
  a.set_range(3, 200);
  EXPECT_EQ(a.size(), 200u);
  EXPECT_EQ(a.count(), 197u);
  EXPECT_FALSE(a.test(2));
  EXPECT_TRUE(a.test(199));
  EXPECT_FALSE(a.test(200));
  BitSet b(200);
  b.set_range(0, 10);
  BitSet x;
  // xor_with changes the set it is called on, so a copy takes it and a stays whole for the union
  // below.
  x.copy_from(a);
  x.xor_with(b);
  // Bits 3 to 9 are in both sets and cancel (7); 0 to 2 come from b alone (3), leaving 193.
  EXPECT_EQ(x.count(), 197u - 7u + 3u);
  BitSet u;
  u.copy_from(a);
  u.union_with(b);
  EXPECT_EQ(u.count(), 200u);
  // Shrinking clears the bits beyond the new length.
  u.resize(65);
  EXPECT_EQ(u.count(), 65u);
  // Growing back must not revive bits 65 to 199, which a shrink that only lowered the length could
  // leave behind.
  u.resize(200);
  EXPECT_EQ(u.count(), 65u);
  u.clear();
  EXPECT_FALSE(u.any());
  EXPECT_EQ(u.size(), 0u);
}

TEST(ScanConstraint, DebugForms) {
  EXPECT_EQ(debug(ScanConstraint::eq_const(ColumnId(3), Value(7))), "EqConst { col: ColumnId(3), val: Value(7) }");
  EXPECT_EQ(debug(std::vector<ScanConstraint>{ScanConstraint::eq(ColumnId(0), ColumnId(1)),
                                              ScanConstraint::ge_const(ColumnId(2), Value(4))}),
            "[Eq { l_col: ColumnId(0), r_col: ColumnId(1) }, GeConst { col: ColumnId(2), val: Value(4) }]");
  EXPECT_EQ(debug(std::vector<ScanConstraint>{}), "[]");
  const Value row[] = {Value(5), Value(5), Value(9)};
  EXPECT_TRUE(ScanConstraint::eq(ColumnId(0), ColumnId(1)).holds(row));
  EXPECT_TRUE(ScanConstraint::lt_const(ColumnId(2), Value(10)).holds(row));
  // The bound is strict: column 2 holds 9 itself.
  EXPECT_FALSE(ScanConstraint::gt_const(ColumnId(2), Value(9)).holds(row));
}

}  // namespace bit_set_test
}  // namespace sarvik
