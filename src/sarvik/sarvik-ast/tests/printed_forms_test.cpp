// Programs and the printed forms of the commands parsed from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sarvik/sarvik-ast/for_macro.h"
#include "sarvik/sarvik-ast/parser.h"

namespace printed_forms_test {

using sarvik::Parser;

std::string print_program(Parser& parser, std::string_view text) {
  auto commands = sarvik::parse_program(parser, std::nullopt, text);
  if (!commands.ok()) return "error: " + commands.error().to_string();
  std::string out;
  for (const auto& command : commands.value()) out += command.to_string() + "\n";
  if (!out.empty()) out.pop_back();
  return out;
}

struct Row {
  std::string program;
  std::string printed;
};

TEST(PrintedForms, ProgramsPrintAsExpected) {
  const Row rows[] = {
      // Literals: signs, exponents, the ".0" of floats that look like integers.
      {"(f 1 -2 +3 2.5 1e3 .5 true x)", "(f 1 -2 3 2.5 1000.0 0.5 true x)"},
      // 2^63 is a float; 1e400 and nan are atoms; positional floats.
      {"(g 9223372036854775808 1e400 nan NaN 1e-7 -0.0 1e21)",
       "(g 9223372036854776000 1e400 nan NaN 0.0000001 -0.0 1000000000000000000000)"},
      // Strings print unescaped; () is the unit literal.
      {"(h 3.0 3.25 1e100 inf -inf \"a\\\"b\" ())",
       "(h 3.0 3.25 1" + std::string(100, '0') + " inf -inf \"a\"b\" ())"},
      // run is a repeat of one run; an empty until list is kept.
      {"(run R 5 :until (= a b) (f x)) (run 3 :until)",
       "(run-schedule (repeat 5 (run R :until (= a b) (f x))))\n(run-schedule (repeat 3 (run :until )))"},
      {"(run 5)", "(run-schedule (repeat 5 (run)))"},
      // Inner schedules of saturate and repeat are always sequences.
      {"(run-schedule (saturate r) (repeat 2 a b))",
       "(run-schedule (seq (saturate (seq (run r))) (repeat 2 (seq (run a) (run b)))))"},
      {"(run-schedule (saturate) (repeat 3) (run :foo) (run r :until))",
       "(run-schedule (seq (saturate (seq )) (repeat 3 (seq )) (run :foo) (run r :until )))"},
      // Options print in their fixed order.
      {"(constructor C (i64) E :unextractable :cost 3 :term-constructor T)",
       "(constructor C (i64) E :cost 3 :unextractable :term-constructor T)"},
      {"(constructor C (i64) E :cost 2 :cost 5 :internal-let :internal-hidden)",
       "(constructor C (i64) E :cost 5 :internal-hidden :internal-let)"},
      {"(sort S :internal-uf U :internal-uf V) (sort W (Vec))", "(sort S :internal-uf V)\n(sort W (Vec ))"},
      {"(sort S) (sort S (Vec i64)) (sort P :internal-proof-func F)",
       "(sort S)\n(sort S (Vec i64))\n(sort P :internal-proof-func F)"},
      {"(rewrite (Add a b) (Add b a) :ruleset r :when ((= a 1)))",
       "(rewrite (Add a b) (Add b a) :when ((= a 1)) :ruleset r)"},
      {"(rewrite a b :subsume) (birewrite a b :ruleset r)", "(rewrite a b :subsume)\n(birewrite a b :ruleset r)"},
      // File names: quoted (and escaped) except in print-stats.
      {"(print-function f 10 :mode csv :file \"o\\\"ut\") (include \"a\\tb\") (print-stats :file \"s.json\")",
       "(print-function f 10 :file \"o\\\"ut\" :mode csv)\n(include \"a\\tb\")\n(print-stats :file s.json)"},
      {"(print-function f) (print-function f :mode default) (print-stats)",
       "(print-function f)\n(print-function f)\n(print-stats)"},
      {"(input t \"in.csv\") (output \"o\" (f 1) x) (output \"f\")",
       "(input t \"in.csv\")\n(output \"o\" (f 1) x)\n(output \"f\" )"},
      {"(push) (extract e) (delete (f)) (set (f) 1) (print-size) (check (f x) (= a b))",
       "(push 1)\n(extract e 0)\n(delete (f ))\n(set (f) 1)\n(print-size )\n(check (f x)\n(= a b))"},
      {"(pop 2) (push 3) (extract e 4) (print-size t) (prove) (prove (f x) (g y)) (prove-exists C)",
       "(pop 2)\n(push 3)\n(extract e 4)\n(print-size t)\n(prove)\n(prove (f x) (g y))\n(prove-exists C)"},
      // Wildcards are fresh variables; a call head may use the prefix.
      {"(f _ _) (@f x)", "(f @_ @_1)\n(@f x)"},
      {"(rule ((f x) (g x)) ((union x y)) :ruleset r :name \"n\") (rule () ())",
       "(rule ((f x)\n       (g x))\n      ((union x y))\n        :ruleset r :name \"n\")\n(rule ()\n      ()\n         )"},
      {"(datatype Math (Num i64) (Add Math Math :cost 2) (Nil) (Hid i64 :unextractable)) (datatype E)",
       "(datatype Math (Num i64) (Add Math Math :cost 2) (Nil) (Hid i64))\n(datatype E )"},
      {"(datatype* (E (A) (B i64)) (sort V (Vec E)))", "(datatype* (E (A) (B i64)) (sort V (Vec E)))"},
      {"(function f (i64 i64) i64 :no-merge) (function g () i64 :merge (max old new) :internal-hidden)",
       "(function f (i64 i64) i64 :no-merge)\n(function g () i64 :merge (max old new) :internal-hidden)"},
      {"(relation R (i64 String)) (ruleset r) (unstable-combined-ruleset c a b)",
       "(relation R (i64 String))\n(ruleset r)\n(unstable-combined-ruleset c a b)"},
      // Top-level actions, and capitalised keywords that are only calls.
      {"(let x (f 1)) (union a b) (subsume (f a)) (panic \"oops\") (f 1 2) (Sort S)",
       "(let x (f 1))\n(union a b)\n(subsume (f a))\n(panic \"oops\")\n(f 1 2)\n(Sort S)"},
      {"(fail (ruleset r)) (fail (fail (union a b)))", "(fail (ruleset r))\n(fail (fail (union a b)))"},
      // Comments and whitespace of every kind separate items.
      {"(a ; comment ) still comment\n b)\u00a0(c\u3000d)", "(a b)\n(c d)"},
      {"", ""},
      {"; only a comment", ""},
  };
  for (const Row& row : rows) {
    Parser parser;
    EXPECT_EQ(print_program(parser, row.program), row.printed) << row.program;
  }
}

TEST(PrintedForms, ForMacroExpandsWithFreshNames) {
  Parser parser;
  parser.add_command_macro(std::make_shared<sarvik::ForMacro>());
  EXPECT_EQ(print_program(parser, "(for ((= x (f y))) ((set (g y) x)))"),
            "(ruleset @for_ruleset)\n(rule ((= x (f y)))\n      ((set (g y) x))\n        :ruleset @for_ruleset "
            ":name \"@for_rule\")\n(run-schedule (run @for_ruleset))");
  // A second use in the same parser draws the next names.
  EXPECT_EQ(print_program(parser, "(for () ())"),
            "(ruleset @for_ruleset1)\n(rule ()\n      ()\n        :ruleset @for_ruleset1 :name \"@for_rule1\")\n"
            "(run-schedule (run @for_ruleset1))");
}

}  // namespace printed_forms_test
