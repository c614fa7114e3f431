// Programs that fail to parse, and the display of their errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sarvik/sarvik-ast/for_macro.h"
#include "sarvik/sarvik-ast/parser.h"

namespace parse_errors_test {

using sarvik::Parser;

// Feeds malformed programs to the parser and compares the whole displayed error, location and
// quoted source included, with an expected string. The tables go through error_of, which builds a
// new Parser on each call, so no fresh name or registration passes from one row to the next. It
// registers ForMacro because some rows use `for`, and it hands the optional file name on to the
// spans. A program that parses gives "parsed", which equals no expected display, so an unexpected
// success fails its row. Tests that change a parser setting or look at the bare message build
// their own Parser.
std::string error_of(std::string_view text, std::optional<std::string> file = std::nullopt) {
  Parser parser;
  parser.add_command_macro(std::make_shared<sarvik::ForMacro>());
  auto commands = sarvik::parse_program(parser, std::move(file), text);
  if (commands.ok()) return "parsed";
  return commands.error().to_string();
}

// Both fields own their text, since one expected display is put together at run time from a shared
// usage string.
struct Row {
  std::string program;
  std::string display;
};

TEST(ParseErrors, ReaderErrors) {
  // Positions are line:column, counted from 1, and the end column is inclusive. `(ruleset a)
  // (ruleset` has 20 characters, so the end of the file is reported at 21-21 with nothing quoted.
  // For a bad escape the span runs from the opening quote to the backslash, 1-3 in `"a\qb"`, and
  // the letter after it appears only in the message. In `(ruleset) (ruleset` the first form alone
  // would be a usage error, yet the unclosed second one is what gets reported.
  const Row rows[] = {
      {")", "In 1:1-1: )\nparse error: unexpected `)`"},
      {"(ruleset a) (ruleset", "In 1:21-21: \nparse error: unexpected end of file"},
      {"\"ab\ncd", "In 1:1-2:2: \"ab\ncd\nparse error: string is missing end quote"},
      {"\"a\\qb\"", "In 1:1-3: \"a\\\nparse error: unrecognized escape character q"},
      // All s-expressions are read before any is parsed as a command.
      {"(ruleset) (ruleset", "In 1:19-19: \nparse error: unexpected end of file"},
      {"(foo) )", "In 1:7-7: )\nparse error: unexpected `)`"},
      // Columns count characters, not bytes.
      {"(f \u00e9\u00e9 \"\\x\")", "In 1:7-8: \"\\\nparse error: unrecognized escape character x"},
  };
  // The checks share one line of code, so the streamed program text is what tells a failing row
  // from the others.
  for (const Row& row : rows) EXPECT_EQ(error_of(row.program), row.display) << row.program;
  // Only the last component of the path is displayed, and the eight characters of `(ruleset` put
  // the end of the file at column 9.
  EXPECT_EQ(error_of("(ruleset", "dir/bad.sarvik"), "In 1:9-9 of bad.sarvik: \nparse error: unexpected end of file");
}

TEST(ParseErrors, InvalidUtf8IsRefusedAtTheLastBoundary) {
  // The two bytes c3 a9 form one character at column 4, so the stray ff is reported at column 5,
  // as an empty span at the end of the valid text.
  EXPECT_EQ(error_of("(f \xc3\xa9\xff)"), "In 1:5-5: \nparse error: invalid UTF-8 in program text");
  // c0 80 is an overlong encoding, which UTF-8 forbids, so the text is already invalid at its
  // first byte and the position is 1:1.
  EXPECT_EQ(error_of("\xc0\x80"), "In 1:1-1: \nparse error: invalid UTF-8 in program text");
  Parser parser;
  // ed a0 80 would encode a surrogate, which is not valid UTF-8 either. The single-expression
  // entry point has to refuse it just as parse_program does.
  auto expr = parser.parse_expr_from_text(std::nullopt, "(f \xed\xa0\x80)");
  ASSERT_FALSE(expr.ok());
  EXPECT_EQ(expr.error().message, "invalid UTF-8 in program text");
}

TEST(ParseErrors, GrammarErrors) {
  // Four forms are listed when the options of a sort cannot be parsed. A bare `(sort)` gives a
  // shorter text with two forms, written out in its own row, so the two must not be merged.
  const std::string sort_usages =
      "usages:\n(sort <name>)\n(sort <name> :internal-uf <uf-function>)\n(sort <name> :internal-proof-func "
      "<internal-proof-func-name>)\n(sort <name> (<container sort> <argument sort>*))";
  // What matters in each row is which s-expression gets the blame. A wrong argument is quoted
  // alone: in `(relation R i64)` the sort list is missing and i64 sits at 13-15. A wrong argument
  // count or a bad option set quotes the whole form. 4294967296 is 2^32, one more than 32 bits
  // hold, and the error then falls on R, not on the number. When merge options conflict, the later
  // one is named first, so swapping them in the program swaps them in the message.
  const Row rows[] = {
      // Accessor texts name the s-expression they examined.
      {"x", "In 1:1-1: x\nparse error: expected command"},
      {"()", "In 1:1-2: ()\nparse error: expected command"},
      {"(relation R i64)", "In 1:13-15: i64\nparse error: expected input sorts"},
      {"(function f i64 i64 :no-merge)", "In 1:13-15: i64\nparse error: expected input sorts"},
      {"(constructor C (i64) E :cost -1)", "In 1:30-31: -1\nparse error: expected cost to be a nonnegative integer literal"},
      {"(rule ((= a b)) ((union a b)) :name r)", "In 1:37-37: r\nparse error: expected rule name to be a string literal"},
      {"(rewrite a b :when (= a b))", "In 1:21-21: =\nparse error: expected fact"},
      {"(run R)", "In 1:6-6: R\nparse error: expected number of iterations to be a nonnegative integer literal"},
      {"(run R 4294967296)",
       "In 1:6-6: R\nparse error: expected number of iterations to be a nonnegative integer literal"},
      {"(pop -1)", "In 1:6-7: -1\nparse error: expected number of times to pop to be a nonnegative integer literal"},
      {"(let (x) 1)", "In 1:6-8: (x)\nparse error: expected binding name"},
      {"(set f 1)", "In 1:6-6: f\nparse error: expected table lookup"},
      {"(panic msg)", "In 1:8-10: msg\nparse error: expected error message to be a string literal"},
      {"(f ((g) x))", "In 1:4-10: ((g) x)\nparse error: expected call expression"},
      {"((f) x)", "In 1:1-7: ((f) x)\nparse error: expected command"},
      {"(check x)", "In 1:8-8: x\nparse error: expected fact"},
      {"(datatype* (sort V))", "In 1:12-19: (sort V)\nparse error: usage: (sort <name> (<container sort> <argument sort>*))"},
      {"(datatype E (A :cost x))", "In 1:22-22: x\nparse error: expected cost to be a nonnegative integer literal"},
      {"(for x ())", "In 1:6-6: x\nparse error: expected query"},
      // Usage texts carry the command's span.
      {"(ruleset)", "In 1:1-9: (ruleset)\nparse error: usage: (ruleset <name>)"},
      {"(datatype)", "In 1:1-10: (datatype)\nparse error: usage: (datatype <name> <variant>*)"},
      {"(union a)", "In 1:1-9: (union a)\nparse error: usage: (union <expr> <expr>)"},
      {"(let x)", "In 1:1-7: (let x)\nparse error: usage: (let <name> <expr>)"},
      {"(delete (f x) y)", "In 1:1-16: (delete (f x) y)\nparse error: usage: (delete (<table name> <expr>*))"},
      {"(check (= a))", "In 1:8-12: (= a)\nparse error: usage: (= <expr> <expr>)"},
      {"(fail a b)", "In 1:1-10: (fail a b)\nparse error: usage: (fail <command>)"},
      {"(output)", "In 1:1-8: (output)\nparse error: usage: (output <file name> <expr>+)"},
      {"(print-stats :file)",
       "In 1:1-19: (print-stats :file)\nparse error: usages: (print-stats)\n(print-stats :file \"<filename>\")"},
      {"(sort)", "In 1:1-6: (sort)\nparse error: usages:\n(sort <name>)\n(sort <name> (<container sort> <argument sort>*))"},
      {"(sort S :internal-uf)", "In 1:1-21: (sort S :internal-uf)\nparse error: " + sort_usages},
      {"(for ((f x)))", "In 1:1-13: (for ((f x)))\nparse error: expected (for <query> <action>)"},
      {"(run-schedule (repeat))",
       "In 1:15-22: (repeat)\nparse error: usage: (repeat <number of iterations> <schedule>*)"},
      // Option texts.
      {"(sort S Vec)", "In 1:9-11: Vec\nparse error: option key must start with ':'"},
      {"(print-function f -1)", "In 1:19-20: -1\nparse error: option key must start with ':'"},
      {"(run-schedule (run R 5))", "In 1:22-22: 5\nparse error: option key must start with ':'"},
      {"(function f (i64) i64)",
       "In 1:1-22: (function f (i64) i64)\nparse error: functions are required to specify merge behaviour"},
      {"(function f (i64) i64 :no-merge :merge x)",
       "In 1:1-41: (function f (i64) i64 :no-merge :merge x)\nparse error: conflicting merge options: :merge and "
       ":no-merge cannot both be specified"},
      {"(function f (i64) i64 :merge x :no-merge)",
       "In 1:1-41: (function f (i64) i64 :merge x :no-merge)\nparse error: conflicting merge options: :no-merge and "
       ":merge cannot both be specified"},
      {"(function f (i64) i64 :cost 3 :no-merge)",
       "In 1:1-40: (function f (i64) i64 :cost 3 :no-merge)\nparse error: could not parse function options"},
      {"(constructor C (i64) E :merge x)",
       "In 1:1-32: (constructor C (i64) E :merge x)\nparse error: could not parse constructor options"},
      {"(rule () () :foo)", "In 1:1-17: (rule () () :foo)\nparse error: could not parse rule option"},
      {"(birewrite a b :subsume)", "In 1:1-24: (birewrite a b :subsume)\nparse error: could not parse birewrite options"},
      {"(run 3 :limit 4)", "In 1:1-16: (run 3 :limit 4)\nparse error: could not parse run options"},
      {"(run-schedule (run R :until a :until b))",
       "In 1:15-39: (run R :until a :until b)\nparse error: could not parse run options"},
      {"(run-schedule (loop R))", "In 1:15-22: (loop R)\nparse error: expected either saturate, seq, repeat, or run"},
      {"(run-schedule \"R\")", "In 1:15-17: \"R\"\nparse error: expected schedule"},
      {"(print-function f :mode json)",
       "In 1:1-29: (print-function f :mode json)\nparse error: Unknown print-function mode. Supported modes are "
       "`default` and `csv`."},
      {"(print-function f :mode \"csv\")",
       "In 1:1-30: (print-function f :mode \"csv\")\nparse error: Unknown option to print-function. Supported "
       "options are `:mode csv|default` and `:file \"<filename>\"`."},
      // Reserved names: variables and let names, not call heads.
      {"(f @x)", "In 1:4-5: @x\nparse error: symbols starting with '@' are reserved for sarvik internals"},
      {"(let @y 1)", "In 1:6-7: @y\nparse error: symbols starting with '@' are reserved for sarvik internals"},
      {"(f @)", "In 1:4-4: @\nparse error: symbols starting with '@' are reserved for sarvik internals"},
  };
  // Displays are compared in full, so rewording a message or usage text in the parser means
  // changing its rows here too.
  for (const Row& row : rows) EXPECT_EQ(error_of(row.program), row.display) << row.program;
}

TEST(ParseErrors, ReservedCheckCanBeTurnedOff) {
  Parser parser;
  // The setting belongs to this parser and must be in place before the program is parsed.
  parser.set_check_reserved_symbols(false);
  // Covers a let name and a variable that start with the prefix, and a@b, where the sign is not at
  // the start.
  auto commands = sarvik::parse_program(parser, std::nullopt, "(let @y (f @x a@b))");
  ASSERT_TRUE(commands.ok());
  EXPECT_EQ(commands.value().front().to_string(), "(let @y (f @x a@b))");
  Parser empty_prefix;
  // The check itself stays on here and only the generator's prefix changes. `(f @x)` then parses,
  // which shows that the reserved names follow the current prefix and not a fixed '@'.
  empty_prefix.symbol_gen().set_prefix("");
  EXPECT_TRUE(sarvik::parse_program(empty_prefix, std::nullopt, "(f @x)").ok());
}

}  // namespace parse_errors_test
