// Fresh names: per-hint counts, the first-count switch, no name twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/sarvik-ast/symbol_gen.h"

namespace symbol_gen_test {

std::vector<std::string> draw(sarvik::SymbolGen gen, std::vector<std::string> hints) {
  std::vector<std::string> out;
  for (const auto& hint : hints) out.push_back(gen.fresh(hint));
  return out;
}

TEST(SymbolGen, NamesPerHint) {
  using V = std::vector<std::string>;
  EXPECT_EQ(draw(sarvik::SymbolGen(), {"v", "n", "v", "v"}), (V{"@v", "@n", "@v1", "@v2"}));
  EXPECT_EQ(draw(sarvik::SymbolGen(), {"", ""}), (V{"@", "@1"}));
  EXPECT_EQ(draw(sarvik::SymbolGen(), {"x1", "x1"}), (V{"@x1", "@x11"}));
  EXPECT_EQ(draw(sarvik::SymbolGen("", false), {"t", "t", "prf"}), (V{"t0", "t1", "prf0"}));
  // A composed name that another hint already issued is skipped.
  EXPECT_EQ(draw(sarvik::SymbolGen(), {"f1", "f1", "f11"}), (V{"@f1", "@f11", "@f111"}));
  EXPECT_EQ(draw(sarvik::SymbolGen(), {"f", "f", "f1", "f1"}), (V{"@f", "@f1", "@f11", "@f12"}));
}

TEST(SymbolGen, CopiesCountOnTheirOwn) {
  sarvik::SymbolGen gen;
  EXPECT_EQ(gen.fresh("a"), "@a");
  sarvik::SymbolGen copy = gen;
  EXPECT_EQ(copy.fresh("a"), "@a1");
  EXPECT_EQ(gen.fresh("a"), "@a1");
}

}  // namespace symbol_gen_test
