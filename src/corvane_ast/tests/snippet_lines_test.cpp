// The snippet block: line splitting, gutter numbers and caret rows.
#include "corvane_ast/snippet_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::ast {
namespace snippet_lines_test {

// Each case hands format_snippet_lines a text and a span and compares the whole block: every
// source line becomes a row with a numbered gutter, followed by a row of carets under the part
// that the span covers. The first line of the text carries the number of the span's start line,
// and later lines count up from it. A separate test fixes the digit counts of decimal_digits.
struct SnippetCase {
  const char* what;
  std::string text;
  // Columns count from 0 and the end is exclusive: {7, 4} to {7, 13} marks 13 - 4 = 9 bytes.
  SrcLoc start, end;
  // The least number of digits for a line number, padded with zeros: 9 at width 2 is 09, while 123
  // at width 1 is kept whole.
  std::size_t width;
  std::string expected;
};

TEST(SnippetLines, Table) {
  // Four spaces, the number, two spaces, a bar and two spaces make 10 characters at width 1. Caret
  // rows are padded by that amount, hence the 10, 11 and 12 spaces in the cases below.
  const std::string g7 = "    7  |  ";       // gutter of line 7, width 1
  const std::string pad7(g7.size(), ' ');
  // In a span over several lines the first row is marked from the start column to the line's end,
  // middle rows from their first non-space, and the last up to the end column. A span within one
  // line gets end minus start carets even past the text: the fallback text has 24 characters but
  // 29 carets.
  const SnippetCase cases[] = {
      {"one line of 13 bytes, columns 4 to 13", "abcdefghijklm\n", {7, 4}, {7, 13}, 1,
       g7 + "abcdefghijklm\n" + pad7 + "    ^^^^^^^^^"},
      {"two lines, width 2 pads 9 as 09", "    y = x[i]\n    z\n", {9, 4}, {10, 5}, 2,
       "    09  |      y = x[i]\n" + std::string(11, ' ') + "    ^^^^^^^^\n" + "    10  |      z\n" +
           std::string(11, ' ') + "    ^"},
      {"three lines: to the end, whole, up to the end column",
       "    0123456789ab\n        cd\n      ef\n", {3, 8}, {5, 8}, 1,
       "    3  |      0123456789ab\n" + std::string(10, ' ') + "        ^^^^^^^^\n" +
           "    4  |          cd\n" + std::string(10, ' ') + "        ^^\n" +
           "    5  |        ef\n" + std::string(10, ' ') + "      ^^"},
      {"an empty line inside the span", "  a\n\n  b\n", {1, 2}, {3, 3}, 1,
       "    1  |    a\n" + std::string(10, ' ') + "  ^\n" + "    2  |  \n" + std::string(10, ' ') + "\n" +
           "    3  |    b\n" + std::string(10, ' ') + "  ^"},
      {"CR LF loses both, a lone CR stays", "ab\r\ncd\ref\n", {1, 0}, {2, 2}, 1,
       "    1  |  ab\n" + std::string(10, ' ') + "^^\n" + "    2  |  cd\ref\n" + std::string(10, ' ') + "^^"},
      {"no final line end still makes a line", "xyz", {4, 1}, {4, 2}, 1,
       "    4  |  xyz\n" + std::string(10, ' ') + " ^"},
      {"an empty text gives nothing", "", {1, 0}, {1, 5}, 1, ""},
      {"the fallback text on one line", "<No Code Info Available>", {2, 1}, {2, 30}, 1,
       "    2  |  <No Code Info Available>\n" + std::string(10, ' ') + " " + std::string(29, '^')},
      {"an end column not after the start column", "abcdef\n", {1, 4}, {1, 4}, 1,
       "    1  |  abcdef\n" + std::string(10, ' ') + "    "},
      {"a span ending before its start: no carets, never a wrapped count", "abcdef\n", {1, 5}, {1, 2}, 1,
       "    1  |  abcdef\n" + std::string(10, ' ') + "     "},
      {"a span starting past a shortened line: spaces only", "ab\ncd\n", {1, 9}, {2, 0}, 1,
       "    1  |  ab\n" + std::string(10, ' ') + "  \n" + "    2  |  cd\n" + std::string(10, ' ')},
      {"a number wider than the width is written whole", "q\n", {123, 0}, {123, 1}, 1,
       "    123  |  q\n" + std::string(12, ' ') + "^"},
      {"a tab ends the run of leading spaces", "a\n  \tb\n", {1, 0}, {2, 4}, 1,
       "    1  |  a\n" + std::string(10, ' ') + "^\n" + "    2  |    \tb\n" + std::string(10, ' ') + "  ^^"},
  };
  for (const SnippetCase& c : cases) {
    EXPECT_EQ(format_snippet_lines(c.text, c.start, c.end, c.width, "\n"), c.expected) << c.what;
  }
}

TEST(SnippetLines, SeparatorStandsBetweenRowsOnly) {
  // The line end of the input does not survive: rows are joined by the separator alone, and none
  // follows the last row.
  EXPECT_EQ(format_snippet_lines("a\n", {1, 0}, {1, 1}, 1, "|"), "    1  |  a|" + std::string(10, ' ') + "^");
}

TEST(SnippetLines, DecimalDigits) {
  // Zero still takes one digit, which a loop that divides until nothing is left would miss.
  EXPECT_EQ(decimal_digits(0), 1u);
  EXPECT_EQ(decimal_digits(9), 1u);
  EXPECT_EQ(decimal_digits(10), 2u);
  EXPECT_EQ(decimal_digits(18446744073709551615ull), 20u);
}

}  // namespace snippet_lines_test
}  // namespace corvane::ast
