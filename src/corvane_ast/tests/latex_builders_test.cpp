// The LaTeX node builders: the node shapes they build and the text those
// shapes write.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/latex_doc.h"

namespace corvane::ast {
namespace latex_builders_test {

// Raw is written out unchanged, so in the tables below whatever surrounds the operand in an
// expected string was added by the builder under test.
LaTeX raw(const char* s) { return latex::Raw{s}; }

TEST(LaTeXBuilders, TextWritten) {
  struct Case {
    const char* what;
    LaTeX node;
    std::string expected;
  };
  using L = LaTeX;
  // Operands are mostly Raw to keep escaping out of the picture; the rows with "a_b" or "a&b" are
  // there to show which builders escape. The big operators read piece by piece: the sum with both
  // limits is "\sum " with the space a command without arguments carries, then "_{i=1}", "^{n}"
  // and the grouped body "{x}". A missing limit drops its piece and leaves no empty braces behind.
  const Case cases[] = {
      {"text is escaped", L::text("a_b"), "a\\_{}b"},
      {"zero", L::integer(0), "0"},
      {"a negative integer", L::integer(-5), "-5"},
      {"the smallest 32-bit integer", L::integer(INT32_MIN), "-2147483648"},
      {"the largest 32-bit integer", L::integer(INT32_MAX), "2147483647"},
      {"the largest unsigned 64-bit integer", L::unsigned_integer(UINT64_MAX), "18446744073709551615"},
      {"unsigned zero", L::unsigned_integer(0), "0"},
      {"a command with one argument", L::command("mathbf", raw("x")), "\\mathbf{x}"},
      {"a command with text escapes it", L::command_with_text("text", "a_b"), "\\text{a\\_{}b}"},
      {"a description is not escaped", *L::description_text(std::string("a_b")), "\\text{a_b}"},
      {"an environment", L::environment("array", {LaTeXArg{LaTeXArg::Kind::FixArg, raw("rl")}}, raw("x")),
       "\\begin{array}{rl}\nx\\end{array}\n"},
      {"parentheses", L::parenthesized(raw("x")), "\\left(x\\right)"},
      {"parentheses when asked", L::parenthesized_if(true, raw("x")), "\\left(x\\right)"},
      {"no parentheses otherwise", L::parenthesized_if(false, raw("x")), "x"},
      {"braces", L::braced(raw("x")), "\\left\\{x\\right\\}"},
      {"braced text is escaped", L::braced_text("a&b"), "\\left\\{a\\&b\\right\\}"},
      {"brackets", L::bracketed(raw("x")), "\\left[x\\right]"},
      {"angle brackets carry the commands' spaces", L::angle_bracketed(raw("x")), "\\left\\langle x\\right\\rangle "},
      {"a subscript", L::subscript(raw("x"), raw("i")), "{x}_{i}"},
      {"a superscript", L::superscript(raw("x"), raw("2")), "{x}^{2}"},
      {"a sum without limits", L::sum_over(std::nullopt, std::nullopt, raw("x")), "\\sum {x}"},
      {"a sum with both limits", L::sum_over(raw("i=1"), raw("n"), raw("x")), "\\sum _{i=1}^{n}{x}"},
      {"a sum with the upper limit only", L::sum_over(std::nullopt, raw("n"), raw("x")), "\\sum ^{n}{x}"},
      {"a sum with the lower limit only", L::sum_over(raw("i"), std::nullopt, raw("x")), "\\sum _{i}{x}"},
      {"a product", L::prod_over(raw("i"), raw("n"), raw("x")), "\\prod _{i}^{n}{x}"},
      {"a maximum without limits", L::max_over(std::nullopt, std::nullopt, raw("x")), "\\max {x}"},
      {"a minimum", L::min_over(raw("i"), std::nullopt, raw("x")), "\\min _{i}{x}"},
      {"a comma-separated list", L::comma_separated({raw("a"), raw("b"), raw("c")}), "a,b,c"},
      {"a list of one", L::comma_separated({raw("a")}), "a"},
      {"a list of none", L::comma_separated({}), ""},
      {"a pair", L::comma_pair(raw("a"), raw("b")), "a,b"},
  };
  // EXPECT lets the loop go on after a mismatch, and the streamed text names the row that failed.
  for (const Case& c : cases) EXPECT_EQ(c.node.to_string(), c.expected) << c.what;
}

TEST(LaTeXBuilders, Constants) {
  using L = LaTeX;
  // The constants spelled with letters end in a space, which keeps a following letter from joining
  // the command name: "\in " before "x" must not become "\inx". Signs and "\;" need no such guard
  // and carry no space.
  const std::pair<LaTeX, const char*> cases[] = {
      {L::comma(), ","},           {L::semicolon(), ";"},        {L::ampersand(), "&"},
      {L::less_than(), "<"},       {L::greater_than(), ">"},     {L::equals(), "="},
      {L::thick_space(), "\\;"},   {L::displaystyle(), "\\displaystyle "},
      {L::in(), "\\in "},          {L::geq(), "\\geq "},         {L::leq(), "\\leq "},
      {L::neq(), "\\neq "},        {L::quad(), "\\quad "},       {L::qquad(), "\\qquad "},
      {L::colon(), "\\colon "},    {L::ldots(), "\\ldots "},     {L::times(), "\\times "},
      {L::forall(), "\\forall "},
  };
  // This compares text only. Text and Raw nodes holding "=" would both pass here, so the node
  // kinds are checked separately below.
  for (const auto& [node, expected] : cases) EXPECT_EQ(node.to_string(), expected);
  // "=" is a Text node, the alignment tab a Raw one.
  EXPECT_EQ(L::equals(), LaTeX(latex::Text{"="}));
  // The kind matters here: a Text "&" would be written as "\&", a printed sign, and would no
  // longer separate columns.
  EXPECT_EQ(L::ampersand(), LaTeX(latex::Raw{"&"}));
}

// Different trees can write the same text, so these checks compare the debug form, which shows
// node kinds and nesting. That form doubles each backslash inside quotes, so a node holding
// "\left" appears as "\\left".
TEST(LaTeXBuilders, NodeShapes) {
  using L = LaTeX;
  // The delimiters are pieces of their own; parentheses are one piece each.
  EXPECT_EQ(debug(L::braced(raw("x"))),
            R"(Concat([Raw("\\left"), Raw("\\{"), Raw("x"), Raw("\\right"), Raw("\\}")]))");
  // The raw string needs its own delimiter x because the expected text contains a parenthesis
  // followed by a quote, which would end a plain raw string early.
  EXPECT_EQ(debug(L::parenthesized(raw("x"))), R"x(Concat([Raw("\\left("), Raw("x"), Raw("\\right)")]))x");
  // The angle delimiters are Command nodes without arguments, unlike the Raw braces above; that is
  // where the spaces in the written "\left\langle x\right\rangle " come from.
  EXPECT_EQ(debug(L::angle_bracketed(raw("x"))),
            R"(Concat([Raw("\\left"), Command { name: "langle", args: [] }, Raw("x"), Raw("\\right"), )"
            R"(Command { name: "rangle", args: [] }]))");
  // A big operator always groups its body, even a single symbol.
  EXPECT_EQ(debug(L::sum_over(raw("i"), std::nullopt, raw("x"))),
            R"(Concat([Command { name: "sum", args: [] }, Concat([Raw("_"), Group(Raw("i"))]), )"
            R"(Group(Raw("x"))]))");
  // The argument is a Text node, so escaping happens when the tree is written and not when it is
  // built.
  EXPECT_EQ(debug(L::command_with_text("text", "a")), R"(Command { name: "text", args: [FixArg(Text("a"))] })");
  // Here the argument is Raw: a description is taken as LaTeX source, and "a_b" reaches the output
  // with its underscore intact.
  EXPECT_EQ(debug(*L::description_text(std::string("a"))),
            R"(Command { name: "text", args: [FixArg(Raw("a"))] })");
  // An absent description stays absent and does not turn into an empty \text{}. The dereferences
  // elsewhere rely on a string having been passed.
  EXPECT_EQ(L::description_text(std::nullopt), std::nullopt);
  // Text and Raw would both write "-7", since the minus sign is not escaped; only comparing nodes
  // pins the kind.
  EXPECT_EQ(L::integer(-7), LaTeX(latex::Text{"-7"}));
  // Without the flag the node comes back as it was, with no Concat around it.
  EXPECT_EQ(L::parenthesized_if(false, raw("x")), raw("x"));
  // The commas are items of the same flat Concat, so n items give 2n - 1 children: two items give
  // three. A list of one has no comma.
  EXPECT_EQ(debug(L::comma_separated({raw("a"), raw("b")})), R"(Concat([Raw("a"), Raw(","), Raw("b")]))");
}

// Writes the nodes one after another with nothing in between, so the flat vector from aligned_rows
// can be compared as a single text.
std::string joined(const std::vector<LaTeX>& nodes) {
  std::string out;
  for (const LaTeX& n : nodes) out += n.to_string();
  return out;
}

TEST(LaTeXBuilders, AlignedRows) {
  using Rows = std::vector<std::pair<LaTeX, LaTeX>>;
  // Numbers the cells from 1, so rows(2) is (l1, r1), (l2, r2). A swapped side or a changed row
  // order then shows in the output.
  auto rows = [](int n) {
    Rows r;
    for (int i = 1; i <= n; ++i) {
      r.emplace_back(latex::Raw{"l" + std::to_string(i)}, latex::Raw{"r" + std::to_string(i)});
    }
    return r;
  };
  // No rows must give no nodes at all, not a lone separator.
  EXPECT_TRUE(LaTeX::aligned_rows({}, latex::LineBreak{}).empty());

  // With one row there is nothing to separate, and the conspicuous "SEP" would stand out if it
  // were written anyway.
  std::vector<LaTeX> one = LaTeX::aligned_rows(rows(1), raw("SEP"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].to_string(), "l1&r1");

  // Two rows give three nodes: row, separator, row.
  std::vector<LaTeX> two = LaTeX::aligned_rows(rows(2), latex::LineBreak{});
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(joined(two), "l1&r1\\\\l2&r2");
  // Each row is a Concat of exactly three nodes; the separator stands alone between rows.
  EXPECT_EQ(debug(two[0]), R"(Concat([Raw("l1"), Raw("&"), Raw("r1")]))");
  EXPECT_EQ(two[1], LaTeX(latex::LineBreak{}));

  // A separator may be a tree of its own. Three rows use it twice, and nothing follows the last
  // row.
  std::vector<LaTeX> three = LaTeX::aligned_rows(rows(3), latex::Concat{{raw("\\\\"), raw("\n")}});
  EXPECT_EQ(joined(three), "l1&r1\\\\\nl2&r2\\\\\nl3&r3");
}

TEST(LaTeXBuilders, ArrayAndAlignedatBlocks) {
  using Rows = std::vector<std::pair<LaTeX, LaTeX>>;
  Rows two;
  two.emplace_back(raw("a"), LaTeX::text("x_1"));
  // An empty Concat stands for an empty cell: it writes nothing, but the "&" stays, so "b" keeps
  // its place in the second column.
  two.emplace_back(latex::Concat{}, raw("b"));
  // No "\\" after the last row; line feeds after both ends of the environment.
  EXPECT_EQ(LaTeX::array("r", "l", std::move(two)).to_string(), "\\begin{array}{rl}\na&x\\_{}1\\\\&b\\end{array}\n");
  // Even without rows the environment is written in full, with the column specification "rl"
  // joined from the two alignment arguments.
  EXPECT_EQ(LaTeX::array("r", "l", {}).to_string(), "\\begin{array}{rl}\n\\end{array}\n");

  // Four cells per row take three "&" signs, making two pairs of right and left aligned columns,
  // hence the {2} in the output.
  std::vector<std::array<LaTeX, 4>> rows;
  rows.push_back({raw("x"), raw("\\in T"), LaTeX::quad(), raw("d")});
  // A row of empty cells is not dropped: it still writes its three tabs and its line break.
  rows.push_back({latex::Concat{}, latex::Concat{}, latex::Concat{}, latex::Concat{}});
  // Every row ends in "\\", the last too; no line feed anywhere.
  EXPECT_EQ(LaTeX::alignedat_block(std::move(rows)).to_string(),
            "\\begin{alignedat}{2}x&\\in T&\\quad &d\\\\&&&\\\\\\end{alignedat}");
  // With no rows there is no line break either, since each break belongs to a row.
  EXPECT_EQ(LaTeX::alignedat_block({}).to_string(), "\\begin{alignedat}{2}\\end{alignedat}");
}

}  // namespace latex_builders_test
}  // namespace corvane::ast
