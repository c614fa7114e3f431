// List display adaptors, quoted name lists, and printing of trees a
// million levels deep.
#include <set>

#include <gtest/gtest.h>

#include "corvane_ast/print_adaptors.h"
#include "corvane_ast/print_expr.h"
#include "corvane_ast/printer.h"
#include "support/tests/deep_depth.h"
#include "print_test_util.h"

namespace corvane::ast {
namespace print_adaptors_test {

using namespace testing;

template <class F>
std::string sink_text(F&& f) {
  std::string s;
  StringSink sink(s);
  EXPECT_FALSE(f(sink));
  return s;
}

TEST(PrintAdaptors, JoinedItems) {
  EXPECT_EQ(display_expr_list({}), "");
  EXPECT_EQ(display_expr_list(Ls({var("x")})), "x");
  EXPECT_EQ(display_expr_list(Ls({var("x"), add(var("y"), int_(1))})), "x, y + 1");
  // Each item starts from a fresh context.
  EXPECT_EQ(display_expr_list(Ls({bvar(0, 0)})), "__dangling_0");
  EXPECT_EQ(display_types({scalar(ScalarKind::Natural), flt_t(), arrow(int_t(), int_t())}),
            "natural, float, int -> int");
  EXPECT_EQ(sink_text([](TextSink& s) { return print_type_pair({scalar(ScalarKind::Natural), flt_t()}, s); }),
            "(natural, float)");
  EXPECT_EQ(sink_text([](TextSink& s) {
              return print_joined(std::vector<Located<std::uint64_t>>{{0}, {2}}, s);
            }),
            "0, 2");
  DictEntries entries;
  EXPECT_EQ(sink_text([&](TextSink& s) { return print_dict_entries(entries, s); }), "{}");
  entries.insert_or_assign(L(var("a")), L(int_(1)));
  entries.insert_or_assign(L(var("b")), L(int_(2)));
  EXPECT_EQ(sink_text([&](TextSink& s) { return print_dict_entries(entries, s); }), "{a: 1, b: 2}");
}

TEST(PrintAdaptors, QuotedNames) {
  std::vector<Symbol> names = {Symbol::intern("b"), Symbol::intern("a"), Symbol::intern("a1")};
  EXPECT_EQ(quote_names(names), (std::vector<std::string>{"`b`", "`a`", "`a1`"}));
  // "`a1`" sorts before "`a`": '1' is below the backtick.
  EXPECT_EQ(sorted_join(names), "`a1`, `a`, `b`");
  EXPECT_EQ(sorted_join(std::set<Symbol>{}), "");
  EXPECT_EQ(format_category_labels({Symbol::intern("x"), Symbol::intern("x2"), Symbol::intern("a b`")}),
            (std::vector<std::string>{"`a b``", "`x2`", "`x`"}));
  EXPECT_EQ(display(ScalarKind::Integer), "integer");
  EXPECT_EQ(display(int_t()), "int");
}

TEST(PrintAdaptors, SeparatedItems) {
  auto item = [](const std::string& x, TextSink& s) { return !s.write(x); };
  using V = std::vector<std::string>;
  EXPECT_EQ(sink_text([&](TextSink& s) { return print_separated(V{}, " ", s, item); }), "");
  EXPECT_EQ(sink_text([&](TextSink& s) { return print_separated(V{"a"}, " ", s, item); }), "a");
  EXPECT_EQ(sink_text([&](TextSink& s) { return print_separated(V{"a", "b", "c"}, " ", s, item); }), "a b c");
}

TEST(PrintAdaptors, DisplayVec) {
  DisplayVec<Type> empty;
  DisplayVec<Type> two{{int_t(), make_bool()}};
  EXPECT_EQ(debug(empty), "DisplayVec([])");
  EXPECT_EQ(debug(two), "DisplayVec([Scalar { mode: Static, kind: Integer }, Bool])");
  EXPECT_EQ(sink_text([&](TextSink& s) { return print_joined(two, s); }), "int, bool");
}

TEST(PrintAdaptors, FailureStopsTheList) {
  FailingSink sink(2);
  EXPECT_TRUE(print_expr_list(Ls({var("x"), var("y"), var("z")}), sink));
  EXPECT_EQ(sink.text, "x, ");
  EXPECT_EQ(sink.after_refusal(), 0u);
}

TEST(PrintDeep, MillionDeepChainsDoNotOverflow) {
  const int kDepth = corvane::testing::deep_test_depth();
  // ((x + y) + y) + ...: a left chain, the shape Python loops build.
  Expr left = var("x");
  for (int i = 0; i < kDepth; ++i) left = add(left, var("y"));
  std::string s = display(left);
  EXPECT_EQ(s.size(), 1 + 4u * kDepth);
  EXPECT_EQ(s.substr(0, 9), "x + y + y");

  // x - (y - (y - ...)): a right chain that needs every parenthesis.
  Expr right = var("y");
  for (int i = 0; i < kDepth; ++i) right = sub(var("x"), right);
  std::string r = display(right);
  EXPECT_EQ(r.substr(0, 10), "x - (x - (");
  EXPECT_EQ(r.back(), ')');

  // Nested lambdas, each naming its variable i: i, i_1, i_2, ... (fewer:
  // every level interns a new name, which is what costs here).
  constexpr int kLambdas = 100000;
  Expr body = bvar(kLambdas - 1, 0);
  for (int i = 0; i < kLambdas; ++i) body = lam(pv(0, "i"), body);
  std::string l = display(body);
  EXPECT_EQ(l.substr(0, 22), "lambda i: lambda i_1: ");
  EXPECT_EQ(l.substr(l.size() - 3), ": i");

  // Negations and method calls: the prefix and receiver forms.
  Expr unary = var("x");
  for (int i = 0; i < kDepth; ++i) unary = i % 2 ? neg(unary) : unum(UnaryNumericOp::Abs, unary);
  std::string u = display(unary);
  EXPECT_EQ(u.substr(0, 4), "- (-");
}

}  // namespace print_adaptors_test
}  // namespace corvane::ast
