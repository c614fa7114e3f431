// Tests of the sorted, back-quoted name lists.
#include "corvane_model/quoted_names.h"

#include <gtest/gtest.h>

namespace corvane::model {
namespace quoted_names_test {

TEST(QuotedSortedNames, SortsByteWiseAndQuotes) {
  EXPECT_EQ(quoted_sorted_names({Symbol::intern("b"), Symbol::intern("a")}), "`a`, `b`");
  EXPECT_EQ(quoted_sorted_names({}), "");
  EXPECT_EQ(quoted_sorted_names({Symbol::intern("a"), Symbol::intern("Z"), Symbol::intern("C10"), Symbol::intern("C2")}),
            "`C10`, `C2`, `Z`, `a`");
}

}  // namespace quoted_names_test
}  // namespace corvane::model
