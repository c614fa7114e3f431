// Column types: their equality and debug forms, which error messages quote.
#include "sarvik/sarvik-bridge/column_ty.h"

#include <gtest/gtest.h>

namespace sarvik_bridge {
namespace {

TEST(ColumnTyTest, DebugFormsAndEquality) {
  EXPECT_EQ(ColumnTy::id().debug(), "Id");
  EXPECT_EQ(ColumnTy::base(BaseValueId(3)).debug(), "Base(BaseValueId(3))");
  EXPECT_EQ(ColumnTy::base(BaseValueId(3)), ColumnTy::base(BaseValueId(3)));
  EXPECT_NE(ColumnTy::base(BaseValueId(3)), ColumnTy::base(BaseValueId(4)));
  EXPECT_NE(ColumnTy::base(BaseValueId(0)), ColumnTy::id());
}

}  // namespace
}  // namespace sarvik_bridge
