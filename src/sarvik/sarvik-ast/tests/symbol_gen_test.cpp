// Fresh names: per-hint counts, the first-count switch, no name twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "support/internal_error.h"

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
  // Names drawn before the first hint ending in a digit still count, also
  // the empty hint's and with the first count written.
  EXPECT_EQ(draw(sarvik::SymbolGen(), {"f", "g", "f", "f", "f1", "f2"}), (V{"@f", "@g", "@f1", "@f2", "@f11", "@f21"}));
  EXPECT_EQ(draw(sarvik::SymbolGen(), {"", "", "", "2"}), (V{"@", "@1", "@2", "@21"}));
  EXPECT_EQ(draw(sarvik::SymbolGen("", false), {"t", "t", "t0", "t1"}), (V{"t0", "t1", "t00", "t10"}));
}

TEST(SymbolGen, PrefixesAndTheFirstCount) {
  using V = std::vector<std::string>;
  EXPECT_EQ(draw(sarvik::SymbolGen("%"), {"v", "v"}), (V{"%v", "%v1"}));
  // With the first count written, "t1" first composes t10, which "t" drew
  // already; "t" then composes t11, which "t1" took.
  V hints(11, "t");
  hints.push_back("t1");
  hints.push_back("t");
  V want;
  for (int i = 0; i <= 10; ++i) want.push_back("t" + std::to_string(i));
  want.push_back("t11");
  want.push_back("t12");
  EXPECT_EQ(draw(sarvik::SymbolGen("", false), hints), want);

  // A new prefix keeps the counts drawn under the old one.
  sarvik::SymbolGen gen;
  EXPECT_EQ(gen.fresh("v"), "@v");
  gen.set_prefix("#");
  EXPECT_EQ(gen.prefix(), "#");
  EXPECT_EQ(gen.fresh("v"), "#v1");
  EXPECT_EQ(gen.fresh("w"), "#w");
  // A name drawn under the old prefix is not drawn again under the new one.
  sarvik::SymbolGen other;
  EXPECT_EQ(other.fresh("x"), "@x");
  other.set_prefix("");
  EXPECT_EQ(other.fresh("@x"), "@x1");
}

// The parser's generator outlives a program: the wildcards of a second
// program continue the count of the first.
TEST(SymbolGen, CountsContinueAcrossPrograms) {
  sarvik::Parser parser;
  std::string printed;
  for (const char* program : {"(f _ _)", "(g _)"}) {
    auto commands = sarvik::parse_program(parser, std::nullopt, program);
    ASSERT_TRUE(commands.ok());
    for (const auto& command : commands.value()) printed += command.to_string() + ";";
  }
  EXPECT_EQ(printed, "(f @_ @_1);(g @_2);");
}

TEST(SymbolGen, CopiesCountOnTheirOwn) {
  sarvik::SymbolGen gen;
  EXPECT_EQ(gen.fresh("a"), "@a");
  sarvik::SymbolGen copy = gen;
  EXPECT_EQ(copy.fresh("a"), "@a1");
  EXPECT_EQ(gen.fresh("a"), "@a1");
}

// After a rewind the generator draws again, in order, the names it drew
// since the mark, whatever those drawings added: new hints, higher counts,
// recording begun, another prefix.
TEST(SymbolGen, RewindDrawsTheNamesSinceTheMarkAgain) {
  struct Case {
    std::vector<std::string> before;
    std::vector<std::string> after;
    const char* prefix_after;  // set before drawing `after`, when given
  };
  const Case cases[] = {
      // Higher counts of known hints and a new hint.
      {{"v", "v", "n"}, {"v", "w", "n", "w"}, nullptr},
      // Recording begins after the mark: "v1" composes "@v1", which "v"
      // would draw next.
      {{"v"}, {"v1", "v", "v"}, nullptr},
      // Recording under way at the mark: its names drawn since are dropped.
      {{"f", "f1"}, {"f", "f1", "g2"}, nullptr},
      // Nothing drawn before the mark, and a prefix changed after it.
      {{}, {"v", "v"}, "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.before) + " then " + ::testing::PrintToString(c.after));
    sarvik::SymbolGen gen;
    for (const auto& hint : c.before) gen.fresh(hint);
    const sarvik::SymbolGen::Mark mark = gen.mark();
    auto draw_after = [&] {
      if (c.prefix_after != nullptr) gen.set_prefix(c.prefix_after);
      std::vector<std::string> out;
      for (const auto& hint : c.after) out.push_back(gen.fresh(hint));
      return out;
    };
    const std::vector<std::string> first = draw_after();
    gen.rewind(mark);
    EXPECT_EQ(gen.prefix(), "@");
    EXPECT_EQ(draw_after(), first);
    // The same as a generator that never drew them.
    sarvik::SymbolGen fresh;
    for (const auto& hint : c.before) fresh.fresh(hint);
    gen.rewind(mark);
    EXPECT_EQ(draw(gen, c.after), draw(fresh, c.after));
  }
}

// A mark of another generator, further along, is refused.
TEST(SymbolGen, RewindToAMarkNeverPassedFaults) {
  sarvik::SymbolGen ahead;
  ahead.fresh("v");
  ahead.fresh("v1");
  const sarvik::SymbolGen::Mark mark = ahead.mark();
  sarvik::SymbolGen behind;
  EXPECT_THROW(behind.rewind(mark), corvane::InternalError);
  behind.fresh("v");
  EXPECT_THROW(behind.rewind(mark), corvane::InternalError);
}

}  // namespace symbol_gen_test
