// Proof normal form of queries: nested calls lifted into fresh variables.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "sarvik/proofs/proof_normal_form.h"
#include "sarvik/tests/proof_program.h"
#include "support/log.h"
#include "support/tests/deep_depth.h"

namespace proof_normal_form_test {

using sarvik::EGraph;
using sarvik::ResolvedCommand;
using sarvik::ResolvedExpr;
using sarvik::ResolvedFact;
using sarvik::proof_program::prepare_and_run;

// f, g and k are custom functions, while h, Add and Mul are constructors. The cases depend on this
// split: a custom call is lifted wherever it is nested, a constructor call only when it sits under
// a primitive.
constexpr const char* kDeclarations =
    "(function f (i64) i64 :no-merge) (function g (i64) i64 :no-merge) (function k (i64) i64 :no-merge)"
    "(datatype Math (h i64) (Add Math Math) (Mul Math Math))";

// Joins the facts with single spaces so that a whole body can be compared as one string; an empty
// body gives an empty string.
std::string facts_text(const std::vector<ResolvedFact>& facts) {
  std::string out;
  for (const ResolvedFact& fact : facts) {
    if (!out.empty()) out += " ";
    out += fact.to_string();
  }
  return out;
}

// One query and its expected normal form. The query is the text between the parentheses of a rule
// body, and the label is printed when a row fails.
struct NormalFormCase {
  const char* what;
  const char* query;
  const char* normalised;
  // Counts the lifts that warn. In the table these are the ones that introduce an @n variable;
  // arguments lifted from under a primitive get @v and stay silent.
  std::size_t warnings;
};

// A lifted fact stands before the fact that uses its variable: (= (f (g x)) v) becomes (= (g x)
// @n) followed by (= (f @n) v). The n and v names are numbered separately, so one body can hold
// @n, @v and @v1.
TEST(ProofNormalForm, QueriesAreNormalised) {
  const NormalFormCase cases[] = {
      {"already normal", "(= (f x) v)", "(= (f x) v)", 0},
      {"a call on the right", "(= v (f x))", "(= (f x) @n) (= v @n)", 1},
      {"a bare call", "(f x)", "(= (f x) @n) @n", 1},
      {"a nested call", "(= (f (g x)) v)", "(= (g x) @n) (= (f @n) v)", 1},
      {"under a primitive", "(< (g x) 3)", "(= (g x) @v) (< @v 3)", 0},
      {"a constructor under a primitive", "(!= (h x) (h y))", "(= (h x) @v) (= (h y) @v1) (!= @v @v1)", 0},
      {"custom inside a constructor under a primitive", "(!= (h (k y)) (h 1))",
       "(= (k y) @n) (= (h @n) @v) (= (h 1) @v1) (!= @v @v1)", 1},
      {"constructors nest freely", "(= w (Add a (Mul b c)))", "(= w (Add a (Mul b c)))", 0},
      {"primitives nest freely", "(< (+ 2 1) 3)", "(< (+ 2 1) 3)", 0},
      {"both sides", "(= (f x) (g y))", "(= (f x) @n) (= (g y) @n1) (= @n @n1)", 2},
      {"no sharing of equal calls", "(= (f x) (f x))", "(= (f x) @n) (= (f x) @n1) (= @n @n1)", 2},
  };
  for (const NormalFormCase& c : cases) {
    // Each row needs its own e-graph, because the symbol generator lives in it. With a shared one,
    // later rows would get numbered names where @n is expected.
    EGraph egraph = EGraph::make_default();
    const std::string rule = std::string("(rule (") + c.query + ") () :name \"r\")";
    sarvik::ProofProgram program = prepare_and_run(egraph, kDeclarations + rule);
    // The rule is the last command, so it is found with back(), which must not be called on an
    // empty program.
    ASSERT_FALSE(program.empty()) << c.what;
    // Opened after the program has run, so that messages logged while preparing it are not
    // counted.
    corvane::ScopedLogCapture capture(corvane::LogLevel::Warn);
    ResolvedCommand normalised = sarvik::normalize_command(program.back(), egraph.symbol_gen());
    EXPECT_EQ(facts_text(normalised.as<ResolvedCommand::Rule>().body), c.normalised) << c.what;
    EXPECT_EQ(capture.messages(corvane::LogLevel::Warn, "sarvik::proofs::proof_normal_form").size(), c.warnings)
        << c.what;
  }
}

TEST(ProofNormalForm, WarningText) {
  EGraph egraph = EGraph::make_default();
  sarvik::ProofProgram program =
      prepare_and_run(egraph, "(function f (i64) i64 :merge (+ old new)) (rule ((= (f 1) 3)) () :name \"r\")");
  corvane::ScopedLogCapture capture(corvane::LogLevel::Warn);
  ResolvedCommand normalised = sarvik::normalize_command(program.back(), egraph.symbol_gen());
  // A call equated with a variable is left in place, but here the other side is the literal 3, so
  // the call is lifted and @n is compared with 3.
  EXPECT_EQ(facts_text(normalised.as<ResolvedCommand::Rule>().body), "(= (f 1) @n) (= @n 3)");
  // The message keeps its indentation: twelve spaces open each line after the first, and the
  // final, otherwise blank line has sixteen. The comparison is exact, so spaces count.
  const std::string blanks(12, ' ');
  EXPECT_EQ(capture.messages(corvane::LogLevel::Warn, "sarvik::proofs::proof_normal_form"),
            std::vector<std::string>{
                "Input program not in proof normal form! All function calls must be top-level in query.\n" + blanks +
                "Original fact: (f 1)\n" + blanks + "New top level fact: (= (f 1) @n)\n" + blanks +
                "Replace with new variable @n\n" + std::string(16, ' ')});
}

// Checks, :until facts and the command inside a fail are normalised; heads
// and other commands are left alone.
TEST(ProofNormalForm, CommandsAndSchedules) {
  EGraph egraph = EGraph::make_default();
  sarvik::ProofProgram program = prepare_and_run(egraph,
                                                 "(function f (i64) i64 :merge (+ old new)) (set (f 1) 2)"
                                                 "(check (< (f 1) 3))"
                                                 "(run-schedule (seq (repeat 2 (run :until (< (f 1) 0))) (saturate (run))))"
                                                 "(rule ((= x (f 1))) ((set (f 2) (+ x 1))) :name \"r\")");
  std::vector<std::string> texts;
  // All commands draw from one symbol generator, so numbering runs on across them. The check takes
  // @v, the :until fact then takes @v1, and the rule still gets a plain @n because that hint is
  // new. Reordering the program changes these names.
  for (ResolvedCommand& command : program) {
    texts.push_back(sarvik::to_command(sarvik::normalize_command(command, egraph.symbol_gen())).to_string());
  }
  ASSERT_EQ(texts.size(), program.size());
  std::string joined;
  for (const std::string& t : texts) joined += t + "\n";
  EXPECT_NE(joined.find("(check (= (f 1) @v)\n(< @v 3))"), std::string::npos) << joined;
  EXPECT_NE(joined.find("(run :until (= (f 1) @v1) (< @v1 0))"), std::string::npos) << joined;
  EXPECT_NE(joined.find("(rule ((= (f 1) @n)\n       (= x @n))"), std::string::npos) << joined;
  EXPECT_NE(joined.find("(set (f 2) (+ x 1))"), std::string::npos) << joined;
}

// Primitive calls nested a million deep over one custom call.
TEST(ProofNormalForm, DeepQueries) {
  EGraph egraph = EGraph::make_default();
  sarvik::ProofProgram program =
      prepare_and_run(egraph, "(function f (i64) i64 :no-merge) (rule ((= y (+ (f x) 1))) () :name \"r\")");
  const auto& fact = program.back().as<ResolvedCommand::Rule>().body.at(0);
  // Parsing one small rule yields a resolved primitive call whose head and span can be reused for
  // the nest. This is a reference into the program, which must stay alive and unchanged through
  // the loop.
  const ResolvedExpr& plus = fact.as_eq().right;
  ResolvedExpr nest = plus.as_call().args.at(0);
  const ResolvedExpr one = plus.as_call().args.at(1);
  const int depth = corvane::testing::deep_test_depth();
  for (int i = 0; i < depth; ++i) {
    std::vector<ResolvedExpr> args;
    // Moving the nest into the vector keeps each step cheap; copying it would cost more at each
    // level.
    args.push_back(std::move(nest));
    args.push_back(one);
    nest = ResolvedExpr::call(plus.as_call().span, plus.as_call().head, std::move(args));
  }
  std::vector<ResolvedFact> facts;
  facts.push_back(ResolvedFact::fact(std::move(nest)));
  std::vector<ResolvedFact> normalised = sarvik::normalize_facts(egraph.symbol_gen(), std::move(facts));
  ASSERT_EQ(normalised.size(), 2u);
  EXPECT_EQ(normalised[0].to_string(), "(= (f x) @v)");
  // The lifted call leaves a variable in its place, so the depth is the number of additions plus
  // one leaf. With three additions, (+ (+ (+ @v 1) 1) 1) has depth 4.
  EXPECT_EQ(normalised[1].as_fact().depth(), static_cast<std::size_t>(depth) + 1);
}

}  // namespace proof_normal_form_test
