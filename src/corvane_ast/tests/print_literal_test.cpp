// Literals (integers, the positional float form, quoted strings, booleans),
// slices and subscripts; the string-quoting routine and its Unicode tables.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "corvane_ast/print_expr.h"
#include "support/print_quote.h"
#include "corvane_ast/printer.h"
#include "print_test_util.h"

namespace corvane::ast {
namespace print_literal_test {

using namespace testing;

// Small trees are built with the helpers from print_test_util.h, printed, and compared with exact
// text. Where only the plain form matters the text comes from display; where parentheses matter
// `at` prints the same tree at several precedences, to pin the level at which they appear. The
// quoting routine and the two Unicode predicates are also called directly, so a wrong escape can
// be traced either to the table or to the routine that reads it.
TEST(PrintLiteral, TextAndParentheses) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Expr e;
    const char* at0;
    const char* at7;
  };
  for (const Case& c : std::vector<Case>{
           {int_(3), "3", "3"},
           {int_(-3), "-3", "(-3)"},
           {int_(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808", "(-9223372036854775808)"},
           {flt(2.0), "2", "2"},
           {flt(0.1), "0.1", "0.1"},
           {flt(-0.5), "-0.5", "(-0.5)"},
           {flt(-0.0), "-0", "-0"},
           {flt(nan), "NaN", "NaN"},
           {flt(inf), "inf", "inf"},
           {flt(-inf), "-inf", "(-inf)"},
           {flt(1.5e-7), "0.00000015", "0.00000015"},
           {flt(1e21), "1000000000000000000000", "1000000000000000000000"},
           {flt(1e15), "1000000000000000", "1000000000000000"},
           {flt(9e-5), "0.00009", "0.00009"},
           {boolean(true), "true", "true"},
           {boolean(false), "false", "false"},
       }) {
    // Precedence 6 is the last tested level that leaves a negative number bare and 7 the first
    // that encloses it: -3 gives -3 at 6 and (-3) at 7. The -0.0 row keeps its minus sign yet
    // stays bare at 7, so a rule that looked at the sign bit instead of the value would fail here.
    EXPECT_EQ(at(c.e, 0), c.at0);
    EXPECT_EQ(at(c.e, 6), c.at0);
    EXPECT_EQ(at(c.e, 7), c.at7);
  }
  // The digits after the leading 1 must be padding zeros, 300 of them. The double nearest 1e300 is
  // not exactly that power of ten, so printing its full decimal expansion would give other digits
  // and fail the check two lines down.
  std::string big = display(flt(1e300));
  EXPECT_EQ(big.size(), 301u);
  EXPECT_EQ(big.substr(0, 1), "1");
  EXPECT_EQ(big.find_first_not_of('0', 1), std::string::npos);
  EXPECT_EQ(display(mul(var("x"), int_(-3))), "x * (-3)");
  EXPECT_EQ(display(Literal::integer(-3)), "-3");
}

TEST(PrintLiteral, StringEscapes) {
  struct Case {
    const char* what;
    // A std::string and not a const char*, because the NUL row holds a zero byte: it is built with
    // an explicit length of 2, and a C string would end before that byte.
    std::string in;
    const char* out;
  };
  for (const Case& c : std::vector<Case>{
           {"controls and quotes", "a\n\t\"\\'b", R"("a\n\t\"\\'b")"},
           {"carriage return and NUL", std::string("\r\0", 2), R"("\r\0")"},
           {"DEL is a control", "\x7f", R"("\u{7f}")"},
           {"zero-width joiner (Cf)", "a\u200db", R"("a\u{200d}b")"},
           {"private use (Co)", "\ue000", R"("\u{e000}")"},
           {"combining acute (grapheme extend)", "e\u0301", R"("e\u{301}")"},
           {"no-break space (Zs)", "\u00a0", R"("\u{a0}")"},
           {"line separator (Zl)", "\u2028", R"("\u{2028}")"},
           {"unassigned (Cn)", "\U000e0080", R"("\u{e0080}")"},
           {"printable non-ASCII stays", "\u00e9\u03bb\u4e2d\U0001f600", "\"\u00e9\u03bb\u4e2d\U0001f600\""},
           {"plain space stays", "a b", "\"a b\""},
           {"invalid UTF-8 byte", "\xff", R"("\u{fffd}")"},
       })
    EXPECT_EQ(display(str(c.in)), c.out) << c.what;
  // Only the delimiter in use is escaped: a single quote inside single quotes gets a backslash,
  // while a double quote there stays as it is.
  EXPECT_EQ(quoted("'", '\''), R"('\'')");
  EXPECT_EQ(quoted("\"", '\''), R"('"')");
}

TEST(PrintLiteral, UnicodeTables) {
  EXPECT_TRUE(is_printable(U'a'));
  EXPECT_FALSE(is_printable(U'\x1f'));
  EXPECT_FALSE(is_printable(0x85));  // NEL, Cc
  // A surrogate is passed as a plain number, since a character literal cannot name one.
  EXPECT_FALSE(is_printable(0xd800));
  EXPECT_FALSE(is_printable(0x10ffff));
  EXPECT_TRUE(is_printable(0x1f600));
  EXPECT_TRUE(is_grapheme_extend(0x301));
  EXPECT_TRUE(is_grapheme_extend(0x200c));
  EXPECT_FALSE(is_grapheme_extend(U'a'));
}

// A bound given as nullopt leaves its SliceSpec field unset, which is how the printer tells x[1:]
// from a slice with a stop.
Expr slice(std::optional<Expr> start, std::optional<Expr> stop, std::optional<Expr> step = std::nullopt) {
  SliceSpec s;
  if (start) s.start = L(*start);
  if (stop) s.stop = L(*stop);
  if (step) s.step = L(*step);
  return Expr::make(node::Slice{Located<SliceSpec>(s), {}});
}

TEST(PrintSlice, Shapes) {
  struct Case {
    Expr e;
    const char* at0;
    const char* at2;
  };
  for (const Case& c : std::vector<Case>{
           {slice(int_(1), int_(3)), "1:3", "(1:3)"},
           {slice(int_(1), int_(3), int_(2)), "1:3:2", "(1:3:2)"},
           {slice(std::nullopt, int_(3)), "(:3)", "(:3)"},
           {slice(std::nullopt, int_(3), int_(2)), "(:3:2)", "(:3:2)"},
           {slice(int_(1), std::nullopt), "(1:)", "(1:)"},
           {slice(std::nullopt, std::nullopt, int_(2)), "(::2)", "(::2)"},
           {slice(std::nullopt, std::nullopt), "(:)", "(:)"},
       }) {
    EXPECT_EQ(at(c.e, 0), c.at0);
    // A slice with both start and stop stays bare up to precedence 1 and is enclosed from 2. With
    // either one missing it is enclosed at all three levels, so at0 and at2 are then the same
    // text.
    EXPECT_EQ(at(c.e, 1), c.at0);
    EXPECT_EQ(at(c.e, 2), c.at2);
  }
  // Bounds at precedence 2: an "or" stands bare, a lambda does not.
  EXPECT_EQ(display(slice(logic(BinaryLogicalOp::Or, var("a"), var("b")), var("n"))), "a || b:n");
  EXPECT_EQ(display(subscript(var("x"), {slice(int_(1), int_(3))})), "x[1:3]");
  // The subscript prints its index at a level where 1:3 stands bare, but an open slice brings its
  // own parentheses even there.
  EXPECT_EQ(display(subscript(var("x"), {slice(std::nullopt, int_(3))})), "x[(:3)]");
}

TEST(PrintSubscript, Forms) {
  EXPECT_EQ(display(mul(subscript(var("W"), {var("i"), var("j")}), subscript(var("x"), {var("i"), var("j")}))),
            "W[i, j] * x[i, j]");
  EXPECT_EQ(display(subscript(var("x"), {})), "x[]");
  // Chained subscripts stay distinct from one subscript with two indices, which prints as x[i, j].
  EXPECT_EQ(display(subscript(subscript(var("x"), {var("i")}), {var("j")})), "x[i][j]");
  EXPECT_EQ(display(subscript(add(var("x"), var("y")), {var("i")})), "(x + y)[i]");
  // At 12 the subscript itself is enclosed, whereas in the line above it is the sum in the body
  // that needs parentheses.
  EXPECT_EQ(at(subscript(var("x"), {var("i")}), 12), "(x[i])");
}

}  // namespace print_literal_test
}  // namespace corvane::ast
