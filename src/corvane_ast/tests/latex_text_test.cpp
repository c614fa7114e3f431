// The text form of LaTeX document trees and the escaping of plain text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane_ast/latex_doc.h"
#include "corvane_ast/print_sink.h"
#include "corvane_ast/escape_latex_text.h"

namespace corvane::ast {
namespace latex_text_test {

// Raw and Text differ only when written: raw("_") gives "_", while text("_") gives "\_{}".
LaTeX raw(const char* s) { return latex::Raw{s}; }
LaTeX text(const char* s) { return latex::Text{s}; }
// Nodes such as Group, Math and Subscript hold their children through shared pointers to const,
// while Concat items and arguments are held by value and need no box.
std::shared_ptr<const LaTeX> box(LaTeX x) { return std::make_shared<const LaTeX>(std::move(x)); }
LaTeXArg fix(LaTeX x) { return LaTeXArg{LaTeXArg::Kind::FixArg, std::move(x)}; }
LaTeXArg opt(LaTeX x) { return LaTeXArg{LaTeXArg::Kind::OptArg, std::move(x)}; }
// The items go in the third field; the value field is unused for this kind and gets an empty node.
LaTeXArg mopt(std::vector<LaTeX> xs) { return LaTeXArg{LaTeXArg::Kind::MOptArg, LaTeX(), std::move(xs)}; }
LaTeX command(const char* name, std::vector<LaTeXArg> args) { return latex::Command{name, std::move(args)}; }

TEST(LaTeXText, NodesAndArguments) {
  struct Case {
    const char* what;
    LaTeX node;
    std::string expected;
  };
  // Each row isolates one writing rule. The last one combines them: the dollar signs of Math
  // enclose a subscript whose index is a Concat, and the space after "\leq" comes from the command
  // having no arguments.
  const Case cases[] = {
      {"an empty Concat writes nothing", latex::Concat{}, ""},
      {"a Concat writes its children without separators", latex::Concat{{raw("a"), text("b"), raw("c")}}, "abc"},
      {"a command without arguments gets a trailing space", command("quad", {}), "\\quad "},
      {"a command with arguments gets none", command("text", {fix(text("x_1 & y"))}), "\\text{x\\_{}1 \\& y}"},
      {"optional and mandatory arguments in order", command("sqrt", {opt(raw("3")), fix(raw("x"))}),
       "\\sqrt[3]{x}"},
      {"several optional arguments", command("c", {mopt({raw("a"), raw("b")})}), "\\c[a][b]"},
      {"an empty list of optional arguments writes nothing", command("c", {mopt({}), fix(raw("x"))}), "\\c{x}"},
      {"an empty name is written as it is", command("", {}), "\\ "},
      {"an environment: line feeds after the arguments and after the end",
       latex::Environment{"aligned", {}, box(raw("a&b"))}, "\\begin{aligned}\na&b\\end{aligned}\n"},
      {"an environment with an argument", latex::Environment{"array", {fix(raw("rl"))}, box(raw("x"))},
       "\\begin{array}{rl}\nx\\end{array}\n"},
      {"a group", latex::Group{box(raw("x"))}, "{x}"},
      {"inline mathematics", latex::Math{box(raw("x"))}, "$x$"},
      {"empty inline mathematics", latex::Math{box(latex::Concat{})}, "$$"},
      {"empty displayed mathematics", latex::DisplayMath{box(latex::Concat{})}, "$$$$"},
      {"a superscript", latex::Superscript{box(raw("x")), box(raw("2"))}, "{x}^{2}"},
      {"a subscript", latex::Subscript{box(raw("x")), box(raw("i"))}, "{x}_{i}"},
      {"a line break is two backslashes and nothing else", latex::LineBreak{}, "\\\\"},
      {"a line break inside a Concat adds no line feed", latex::Concat{{raw("a"), latex::LineBreak{}, raw("b")}},
       "a\\\\b"},
      {"Text of a backslash", text("\\"), "\\textbackslash{}"},
      {"Text keeps non-ASCII and the unlisted ASCII signs", text("\xC3\xA9<|>[]\n"), "\xC3\xA9<|>[]\n"},
      {"Raw is never escaped", raw("\\alpha_1"), "\\alpha_1"},
      {"names and brackets are not escaped", command("a_b", {opt(raw("#"))}), "\\a_b[#]"},
      {"nested children in stored order",
       latex::Math{box(latex::Concat{{latex::Subscript{box(text("x")), box(latex::Concat{{raw("i"), raw(","), raw("j")}})},
                                      command("leq", {}), raw("1")}})},
       "${x}_{i,j}\\leq 1$"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.node.to_string(), c.expected) << c.what;
}

TEST(LaTeXText, EscapesTheTenSpecialCharacters) {
  // Six of the signs only need a backslash in front. "\^", "\_" and "\~" also get an empty group,
  // because the accent commands among them would otherwise take the next character as their
  // argument. The group after "\textbackslash" ends the command name, so a letter that follows
  // cannot join it.
  EXPECT_EQ(escape_latex_text(std::string_view("#$%&{}^_~\\")),
            "\\#\\$\\%\\&\\{\\}\\^{}\\_{}\\~{}\\textbackslash{}");
  EXPECT_EQ(escape_latex_text(std::string_view("")), "");
  EXPECT_EQ(escape_latex_text(std::string_view("plain text, 1 < 2")), "plain text, 1 < 2");
  // The owning form gives the same text.
  EXPECT_EQ(escape_latex_text(std::string("a_b\\c")), escape_latex_text(std::string_view("a_b\\c")));
  // Text nodes are written through the same escaping.
  const std::string all = "x#$%&{}^_~\\y \xE2\x88\x91";
  // The sample puts all ten special characters between plain letters and adds a multibyte
  // character, which must come through whole.
  EXPECT_EQ(LaTeX(latex::Text{all}).to_string(), escape_latex_text(std::string_view(all)));
}

// Accepts `budget` bytes, then refuses every write.
class FailingSink final : public TextSink {
 public:
  explicit FailingSink(std::size_t budget) : budget_(budget) {}
  bool write(std::string_view s) override {
    // A write is taken whole or not at all. A refusal leaves the budget as it was, so a later,
    // shorter write could still succeed; a writer that carried on after a failure would therefore
    // leave traces in written.
    if (s.size() > budget_) return false;
    budget_ -= s.size();
    written += s;
    return true;
  }
  std::string written;

 private:
  std::size_t budget_;
};

TEST(LaTeXText, StopsAtTheFirstFailingWrite) {
  LaTeX node = latex::Concat{{raw("ab"), command("quad", {}), text("x_y")}};
  // Of 4 bytes, "ab" leaves 2 and the backslash leaves 1, so the 4-byte name "quad" is refused.
  // The "x" of the last node would still fit, which makes its absence proof that writing stopped.
  FailingSink sink(4);
  EXPECT_FALSE(node.fmt(sink));
  // "ab" and the backslash were written; the name did not fit, and nothing after it was written.
  EXPECT_EQ(sink.written, "ab\\");

  // The same node is written in full this time, so the failed attempt left nothing behind in it.
  FailingSink roomy(100);
  EXPECT_TRUE(node.fmt(roomy));
  EXPECT_EQ(roomy.written, "ab\\quad x\\_{}y");
}

TEST(LaTeXText, WritingLeavesTheTreeUnchanged) {
  LaTeX node = latex::Group{box(latex::Concat{{text("a&b"), latex::LineBreak{}}})};
  LaTeX copy = node;
  // Written twice on purpose: a writer that moved children out of the tree would give a different
  // text the second time.
  EXPECT_EQ(node.to_string(), "{a\\&b\\\\}");
  EXPECT_EQ(node.to_string(), "{a\\&b\\\\}");
  EXPECT_EQ(node, copy);
}

}  // namespace latex_text_test
}  // namespace corvane::ast
