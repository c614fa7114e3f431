// The interner: same text, same id; id 0 is never issued.
#include <gtest/gtest.h>

#include "support/internal_error.h"
#include "support/symbol.h"

namespace corvane {
namespace symbol_test {

TEST(Symbol, SameTextSameId) {
  Symbol a = Symbol::intern("x");
  Symbol b = Symbol::intern(std::string("x"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a.id(), 0u);
  EXPECT_EQ(a.str(), "x");
  EXPECT_NE(Symbol::intern("y"), a);
  EXPECT_TRUE(Symbol().is_none());
  EXPECT_THROW(Symbol::from_id(0), InternalError);
}

}  // namespace symbol_test
}  // namespace corvane
