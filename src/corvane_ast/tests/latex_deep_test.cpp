// Million-deep LaTeX trees (the rendering of a long chain built in a Python
// loop) are written and destroyed without recursion per level.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "corvane_ast/debug.h"
#include "corvane_ast/latex_doc.h"
#include "corvane_ast/structural.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace corvane::ast {
namespace latex_deep_test {

// A million levels, fewer in sanitizer builds.
const int kDepth = corvane::testing::deep_test_depth();

bool repeats(const std::string& s, std::size_t at, std::string_view piece, int times) {
  for (int i = 0; i < times; ++i, at += piece.size()) {
    if (s.compare(at, piece.size(), piece) != 0) return false;
  }
  return true;
}

TEST(LaTeXDeep, NestedConcatsWriteAndDie) {
  LaTeX x = latex::Raw{"x"};
  for (int i = 0; i < kDepth; ++i) x = LaTeX::parenthesized(std::move(x));
  std::string s = x.to_string();
  ASSERT_EQ(s.size(), kDepth * std::string_view("\\left(\\right)").size() + 1);
  EXPECT_TRUE(repeats(s, 0, "\\left(", kDepth));
  EXPECT_EQ(s[kDepth * 6], 'x');
  EXPECT_TRUE(repeats(s, kDepth * 6 + 1, "\\right)", kDepth));
  // The debug form recurses under a depth guard: too deep a tree stops with the internal error.
  EXPECT_THROW((void)debug(x), InternalError);
}

TEST(LaTeXDeep, NestedArgumentsWriteAndDie) {
  LaTeX x = latex::Text{"_"};
  for (int i = 0; i < kDepth; ++i) x = LaTeX::command("f", std::move(x));
  std::string s = x.to_string();
  EXPECT_TRUE(repeats(s, 0, "\\f{", kDepth));
  EXPECT_EQ(s.substr(kDepth * 3, 3), "\\_{");
  EXPECT_EQ(s.size(), static_cast<std::size_t>(kDepth) * 4 + 4);
}

TEST(LaTeXDeep, NestedBoxedChildrenWriteAndDie) {
  LaTeX x = latex::Raw{"x"};
  for (int i = 0; i < kDepth; ++i) {
    x = i % 2 == 0 ? LaTeX::subscript(std::move(x), latex::Raw{"i"})
                   : LaTeX(latex::Math{std::make_shared<const LaTeX>(std::move(x))});
  }
  // Outermost first: the openings of levels kDepth-1 .. 0, the leaf, then
  // the closings of levels 0 .. kDepth-1.
  std::string expected;
  for (int i = kDepth - 1; i >= 0; --i) expected += i % 2 == 0 ? "{" : "$";
  expected += "x";
  for (int i = 0; i < kDepth; ++i) expected += i % 2 == 0 ? "}_{i}" : "$";
  EXPECT_EQ(x.to_string(), expected);
}

TEST(LaTeXDeep, SharedChildrenSurviveTheirParents) {
  // A boxed child still held elsewhere is not destroyed with its parent.
  LaTeX x = latex::Raw{"x"};
  for (int i = 0; i < kDepth; ++i) x = LaTeX::superscript(std::move(x), latex::Raw{"2"});
  auto kept = std::get<latex::Superscript>(x.v).base;
  x = LaTeX();
  ASSERT_NE(kept, nullptr);
  std::string s = kept->to_string();
  EXPECT_EQ(s.size(), static_cast<std::size_t>(kDepth - 1) * std::string_view("{}^{2}").size() + 1);
}

std::uint64_t hash_of(const LaTeX& x) {
  Hasher h;
  hash_into(h, x);
  return h.finish();
}

TEST(LaTeXDeep, CopiesCompareAndHashWithoutRecursion) {
  // Nodes held by value (Concat items, arguments) nest here, so a copy
  // copies every level.
  auto chain = [](const char* leaf) {
    LaTeX x = latex::Raw{leaf};
    for (int i = 0; i < kDepth; ++i) {
      x = i % 2 == 0 ? LaTeX::parenthesized(std::move(x)) : LaTeX::command("f", std::move(x));
    }
    return LaTeX::command("g", std::move(x));
  };
  LaTeX a = chain("x");
  LaTeX copy = a;
  LaTeX other = chain("y");
  EXPECT_EQ(copy, a);
  EXPECT_NE(other, a);
  EXPECT_EQ(hash_of(copy), hash_of(a));
  EXPECT_NE(hash_of(other), hash_of(a));
  EXPECT_EQ(copy.to_string(), a.to_string());
  // Assigning a tree its own child keeps the child's copy.
  LaTeX inner = std::get<latex::Command>(a.v).args[0].value;
  a = std::get<latex::Command>(a.v).args[0].value;
  EXPECT_EQ(a.to_string(), inner.to_string());
  EXPECT_EQ(a, inner);
}

}  // namespace latex_deep_test
}  // namespace corvane::ast
