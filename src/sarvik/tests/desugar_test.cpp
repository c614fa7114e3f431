// Desugaring: programs and the printed forms of what they desugar into.
#include <gtest/gtest.h>

#include <string>

#include "sarvik/front_end/desugar.h"
#include "sarvik/sarvik-ast/parser.h"

namespace desugar_test {

using sarvik::DesugaredCommand;

// On failure printed holds the error text and commands is empty, so tests that index commands
// should check the size first.
struct Desugared {
  std::string printed;
  std::vector<DesugaredCommand> commands;
};

// The whole text is parsed before anything is desugared, and all commands draw on the one parser's
// symbol generator. That is why a second rewrite in the same program gets @rewrite_var__1, while
// each call of this function starts numbering afresh. The first failure ends the run and discards
// what earlier commands had printed.
Desugared desugar_program(std::string_view text, bool prove_checks = false) {
  sarvik::Parser parser;
  auto commands = sarvik::parse_program(parser, std::nullopt, text);
  if (!commands.ok()) return {"parse error: " + commands.error().message, {}};
  Desugared out;
  for (auto& command : commands.value()) {
    auto desugared = sarvik::desugar_command(std::move(command), parser.symbol_gen(), prove_checks);
    if (!desugared.ok()) return {"error: " + desugared.error().to_string(), {}};
    for (auto& d : desugared.value()) {
      // Print before the move on the next line, which may leave d without its contents.
      out.printed += sarvik::to_command(d).to_string() + "\n";
      out.commands.push_back(std::move(d));
    }
  }
  // Drops the newline after the last command. A program such as (datatype*) desugars to nothing,
  // and pop_back on an empty string is undefined, hence the check.
  if (!out.printed.empty()) out.printed.pop_back();
  return out;
}

TEST(Desugar, PrintedForms) {
  // Each row is a program and its full expected text, with the desugared commands joined by
  // newlines. Every row gets a new parser, so fresh names start without a number in each one.
  const std::pair<std::string, std::string> rows[] = {
      // Unnamed rules are named by their own text, quotes as apostrophes.
      {"(rule ((f \"s\")) ())", "(rule ((f \"s\"))\n      ()\n         :name \"(rule ((f 's'))\n      ()\n         )\")"},
      {"(rule () () :name \"r\")", "(rule ()\n      ()\n         :name \"r\")"},
      // Two identical rewrites: same rule name, fresh variables.
      {"(rewrite (f a) a) (rewrite (f a) a)",
       "(rule ((= @rewrite_var__ (f a)))\n      ((union @rewrite_var__ a))\n         :name \"(rewrite (f a) a)\")\n"
       "(rule ((= @rewrite_var__1 (f a)))\n      ((union @rewrite_var__1 a))\n         :name \"(rewrite (f a) a)\")"},
      {"(rewrite (f a) a :subsume :when ((g a)) :ruleset r)",
       "(rule ((= @rewrite_var__ (f a))\n       (g a))\n      ((union @rewrite_var__ a)\n       (subsume (f a)))\n"
       "        :ruleset r :name \"(rewrite (f a) a :subsume :when ((g a)) :ruleset r)\")"},
      {"(birewrite (f a) (g a))",
       "(rule ((= @rewrite_var__ (f a)))\n      ((union @rewrite_var__ (g a)))\n         :name \"(birewrite (f a) (g a))=>\")\n"
       "(rule ((= @rewrite_var__1 (g a)))\n      ((union @rewrite_var__1 (f a)))\n         :name \"(birewrite (f a) (g a))<=\")"},
      // Declarations become sorts and functions.
      {"(datatype Math (Num i64) (Add Math Math :cost 2) (Hid :unextractable)) (datatype E)",
       "(sort Math)\n(constructor Num (i64) Math)\n(constructor Add (Math Math) Math :cost 2)\n"
       "(constructor Hid () Math :unextractable)\n(sort E)"},
      {"(datatype* (E (A) (B i64 :unextractable)) (sort V (Vec E)) (F (C V)))",
       "(sort E)\n(sort F)\n(sort V (Vec E))\n(constructor A () E)\n(constructor B (i64) E)\n(constructor C (V) F)"},
      {"(datatype*)", ""},
      {"(relation my-rel (i64)) (relation myrel (i64))",
       "(sort @myrelSort)\n(constructor my-rel (i64) @myrelSort)\n(sort @myrelSort1)\n(constructor myrel (i64) @myrelSort1)"},
      {"(function f (i64) i64 :no-merge) (function g (i64) i64 :merge (max old new))",
       "(function f (i64) i64 :no-merge)\n(function g (i64) i64 :merge (max old new))"},
      {"(constructor C (i64) E :cost 3 :internal-let :term-constructor T)",
       "(constructor C (i64) E :cost 3 :internal-let :term-constructor T)"},
      {"(prove (f x))",
       "(sort @ExistsSort)\n(constructor @ExistsConstructor () @ExistsSort :internal-hidden)\n(ruleset @exists)\n"
       "(rule ((f x))\n      ((@ExistsConstructor ))\n        :ruleset @exists :name \"@prove_exists_rule\")\n"
       "(run-schedule (run @exists))\n(prove-exists @ExistsConstructor)"},
      {"(check (f x))", "(check (f x))"},
      // fail wraps the last command only.
      {"(fail (relation r (i64)))", "(sort @rSort)\n(fail (constructor r (i64) @rSort))"},
      {"(fail (fail (ruleset a)))", "(fail (fail (ruleset a)))"},
      {"(push 2) (pop) (extract e) (print-size f) (let x 1) (output \"o\" x) (input t \"f\") (print-stats)",
       "(push 2)\n(pop 1)\n(extract e 0)\n(print-size f)\n(let x 1)\n(output \"o\" x)\n(input t \"f\")\n(print-stats)"},
      // Failures, at the command's span.
      {"(rewrite a b :subsume)",
       "error: In 1:1-22: (rewrite a b :subsume)\nparse error: Subsumed rewrite must have a function call on the lhs"},
      {"(fail (include \"f\"))",
       "error: In 1:7-19: (include \"f\")\nparse error: internal error: entered unreachable code: Include commands "
       "should be expanded before desugaring"},
      {"(fail (datatype*))", "error: In 1:1-18: (fail (datatype*))\nparse error: usage: (fail <command>)"},
  };
  // The program is streamed into the message so that a failing row can be told from the others.
  for (const auto& [program, printed] : rows) EXPECT_EQ(desugar_program(program).printed, printed) << program;
}

TEST(Desugar, FlagsTheTextDoesNotShow) {
  auto relation = desugar_program("(relation r (i64)) (sort S) (datatype D (A))");
  // The relation gives a sort and a constructor (0 and 1), S gives one sort (2), and the datatype
  // gives sort D and constructor A (3 and 4).
  ASSERT_EQ(relation.commands.size(), 5u);
  // The sort made up for a relation cannot be unioned, unlike S and D below, though all three
  // print as a plain sort command.
  EXPECT_FALSE(relation.commands[0].as<DesugaredCommand::Sort>().unionable);
  const auto& decl = relation.commands[1].as<DesugaredCommand::Function>().decl;
  EXPECT_EQ(decl.subtype, sarvik::DeclSubtype::Constructor);
  EXPECT_FALSE(decl.unextractable);
  // Desugaring leaves the resolved schema empty; only the schema as written is there at this
  // stage.
  EXPECT_TRUE(decl.resolved_schema.empty());
  EXPECT_TRUE(relation.commands[2].as<DesugaredCommand::Sort>().unionable);
  EXPECT_TRUE(relation.commands[3].as<DesugaredCommand::Sort>().unionable);
  auto function = desugar_program("(function f () i64 :no-merge)");
  // A custom function is unextractable even though its printed form carries no :unextractable, so
  // only the flag shows it.
  EXPECT_TRUE(function.commands[0].as<DesugaredCommand::Function>().decl.unextractable);
  EXPECT_EQ(function.commands[0].as<DesugaredCommand::Function>().decl.subtype, sarvik::DeclSubtype::Custom);
  // Under prove_checks a check is proved like prove.
  EXPECT_EQ(desugar_program("(check (f x))", true).commands.size(), 6u);
}

// At 200000 levels, work that recursed once per level would risk running out of stack. The test
// takes such a chain through parsing, desugaring, printing, copying, comparing and destruction.
TEST(Desugar, DeepFailChain) {
  std::string text;
  const std::size_t depth = 200000;
  // Spacing matters: the text is later compared with the printed form, so it must be written just
  // as the printer writes it, with one space after each fail.
  for (std::size_t i = 0; i < depth; ++i) text += "(fail ";
  text += "(ruleset r)";
  text.append(depth, ')');
  auto out = desugar_program(text);
  // Stops here on failure, since an error leaves commands empty and the indexing below would be
  // out of range.
  ASSERT_EQ(out.commands.size(), 1u);
  EXPECT_EQ(out.printed, text);
  // The copy and the original are both destroyed at the end of the test, so tearing down the chain
  // is exercised too.
  DesugaredCommand copy = out.commands[0];
  EXPECT_TRUE(copy == out.commands[0]);
}

}  // namespace desugar_test
