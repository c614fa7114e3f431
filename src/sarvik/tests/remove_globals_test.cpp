// Global removal on real programs: parsed, desugared and checked on the
// shared host, then printed through the commands they mirror.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sarvik/front_end/action_lowering.h"
#include "sarvik/front_end/command_typecheck.h"
#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/remove_globals.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace remove_globals_test {

using RC = sarvik::ResolvedCommand;
using sarvik::Span;

class Removal : public ::testing::Test {
 protected:
  // The program's commands, checked in order on the host; a refused one
  // fails the test.
  std::vector<RC> check(std::string_view program) {
    sarvik::Parser parser;
    auto commands = sarvik::parse_program(parser, std::nullopt, program);
    EXPECT_TRUE(commands.ok()) << commands.error().to_string();
    if (!commands.ok()) return {};
    std::vector<RC> out;
    for (auto& command : commands.value()) {
      auto desugared = sarvik::desugar_command(std::move(command), host_.symbol_gen(), false);
      EXPECT_TRUE(desugared.ok()) << program;
      if (!desugared.ok()) return {};
      for (const auto& one : desugared.value()) {
        auto checked = sarvik::typecheck_command(host_, one);
        EXPECT_TRUE(checked.ok()) << checked.error().to_string();
        if (checked.ok()) out.push_back(std::move(checked).value());
      }
    }
    return out;
  }
  std::vector<RC> remove(std::vector<RC> commands) {
    return sarvik::remove_globals(std::move(commands), host_.symbol_gen(), host_.type_info());
  }
  // What the program's commands become, printed one a line.
  std::string removed(std::string_view program) {
    std::string out;
    for (const RC& c : remove(check(program))) out += sarvik::to_command(c).to_string() + "\n";
    if (!out.empty()) out.pop_back();
    return out;
  }

  front_end_test_host::TestHost host_;
};

TEST_F(Removal, Programs) {
  struct Row {
    // Checked and removed first; its output is not compared.
    const char* before;
    const char* program;
    const char* want;
  };
  const char* math = "(datatype Math (Add Math Math) (Num i64)) (let $x (Num 1)) (let $y (Num 2))";
  const Row rows[] = {
      {"", "(let $x 1)", "(function $x () i64 :no-merge :internal-let)\n(set ($x) 1)"},
      {"", "(let $s \"a\")", "(function $s () String :no-merge :internal-let)\n(set ($s) \"a\")"},
      // A global defined from another reads its table.
      {"(let $x 1)", "(let $y (+ $x 1))", "(function $y () i64 :no-merge :internal-let)\n(set ($y) (+ ($x ) 1))"},
      {"(function f (i64) i64 :no-merge) (let $x 1) (let $y 2)", "(set (f $x) $y)", "(set (f ($x )) ($y ))"},
      {"(let $x 1)", "(function g () i64 :merge (+ old $x))", "(function g () i64 :merge (+ old ($x )))"},
      // The actions use a fresh variable bound by an appended fact; the
      // query looks the table up in place.
      {math, "(rule ((= e (Add a $x))) ((union e $x)) :name \"r\")",
       "(rule ((= e (Add a ($x )))\n       (= ($x ) @$x))\n      ((union e @$x))\n         :name \"r\")"},
      // Two uses draw two names and both take the second; one fact. A
      // later rule continues the count.
      {math,
       "(rule ((= e (Add a a))) ((union e (Add $x $x))) :name \"r\") (rule ((= e (Num 1))) ((union e $x)) :name \"s\")",
       "(rule ((= e (Add a a))\n       (= ($x ) @$x1))\n      ((union e (Add @$x1 @$x1)))\n         :name \"r\")\n"
       "(rule ((= e (Num 1))\n       (= ($x ) @$x2))\n      ((union e @$x2))\n         :name \"s\")"},
      // One fact per global, after the rule's own, in order of first use.
      {math, "(rule ((= e (Num 1)) (= e (Num 2))) ((union e (Add $y $x))) :name \"t\")",
       "(rule ((= e (Num 1))\n       (= e (Num 2))\n       (= ($y ) @$y)\n       (= ($x ) @$x))\n"
       "      ((union e (Add @$y @$x)))\n         :name \"t\")"},
      // Only the query: no name drawn, no fact.
      {math, "(rule ((= e (Add a $x))) ((union e a)) :name \"q\")",
       "(rule ((= e (Add a ($x ))))\n      ((union e a))\n         :name \"q\")"},
      {"", "(fail (let $x 1))", "(function $x () i64 :no-merge :internal-let)\n(fail (set ($x) 1))"},
      {"(let $x 1)", "(check (= $x 1)) (run-schedule (saturate (repeat 2 (run r :until (= $x 2)))))",
       "(check (= ($x ) 1))\n(run-schedule (seq (saturate (seq (repeat 2 (seq (run r :until (= ($x ) 2))))))))"},
      {"(let $x 1)", "(extract $x $x)", "(extract ($x ) ($x ))"},
      // Commands without expressions print as the commands they mirror.
      {"(datatype Math (Num i64))",
       "(prove-exists Num) (print-size Num) (ruleset r) (sort S) (constructor C () S :cost 2) (push) (pop)",
       "(prove-exists Num)\n(print-size Num)\n(ruleset r)\n(sort S)\n(constructor C () S :cost 2)\n(push 1)\n(pop 1)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    host_ = front_end_test_host::TestHost();
    (void)removed(row.before);
    EXPECT_EQ(removed(row.program), row.want);
  }
}

// Proof mode: a global becomes a constructor without inputs whose term is
// unioned with the value, and a rule reads it as a call in place, with no
// fresh names and no extra facts.
TEST_F(Removal, ProofModePrograms) {
  struct Row {
    const char* before;
    const char* program;
    const char* want;
  };
  const char* math = "(datatype Math (Add Math Math) (Num i64)) (let $e (Num 1))";
  const Row rows[] = {
      {"(datatype Math (Add Math Math) (Num i64))", "(let $e (Num 1))",
       "(constructor $e () Math :unextractable :internal-let)\n(union ($e ) (Num 1))"},
      {math, "(rule ((= a (Add b $e))) ((union a $e)) :name \"r\")",
       "(rule ((= a (Add b ($e ))))\n      ((union a ($e )))\n         :name \"r\")"},
      {math, "(let $f (Add $e $e))",
       "(constructor $f () Math :unextractable :internal-let)\n(union ($f ) (Add ($e ) ($e )))"},
      {"(datatype Math (Add Math Math) (Num i64))", "(fail (let $e (Num 1)))",
       "(constructor $e () Math :unextractable :internal-let)\n(fail (union ($e ) (Num 1)))"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    host_ = front_end_test_host::TestHost();
    (void)sarvik::proof_remove_globals(check(row.before), host_.type_info());
    std::string out;
    for (const RC& c : sarvik::proof_remove_globals(check(row.program), host_.type_info())) {
      out += sarvik::to_command(c).to_string() + "\n";
    }
    if (!out.empty()) out.pop_back();
    EXPECT_EQ(out, row.want);
  }
  // A global of a primitive sort never reaches the pass; if one does, it
  // is an internal error.
  host_ = front_end_test_host::TestHost();
  try {
    (void)sarvik::proof_remove_globals(check("(let $n 3)"), host_.type_info());
    ADD_FAILURE() << "no internal error";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "Global variable $n has non-eq sort i64");
  }
}

TEST_F(Removal, ProgramsWithoutGlobalsComeOutUnchanged) {
  std::vector<RC> checked = check(
      "(datatype Math (Num i64)) (function f (i64) i64 :merge (+ old new)) (set (f 1) 2) (check (f 1))"
      "(rule ((= e (Num x))) ((set (f x) 3))) (run-schedule (run :until (= (f 1) 2))) (extract (Num 1) 0)");
  std::vector<RC> out = remove(checked);
  EXPECT_EQ(out, checked);
}

// Checked syntax converts back to the parsed form: names plain, sorts gone.
TEST_F(Removal, UntypedForms) {
  std::vector<RC> checked = check("(function f () i64 :no-merge) (check (= (+ (f) 1) x))");
  const auto& fact = checked.back().as<RC::Check>().facts.front();
  sarvik::Fact plain = sarvik::to_untyped(fact);
  EXPECT_EQ(plain.to_string(), "(= (+ (f ) 1) x)");
  EXPECT_EQ(plain.as_eq().left.as_call().args.front().as_call().args.size(), 0u);
  EXPECT_EQ(plain.span(), fact.span());
  EXPECT_EQ(sarvik::to_untyped(fact.as_eq().right).as_var().var, "x");
}

TEST_F(Removal, CollectGlobalRefDrawsOnlyAtGlobals) {
  (void)check("(let $g 1)");
  sarvik::GlobalRefMap map;
  sarvik::SymbolGen& gen = host_.symbol_gen();
  const auto i64 = host_.sort("i64");
  const auto local = sarvik::ResolvedExpr::var(Span(), {"x", i64, false});
  const auto global = sarvik::ResolvedExpr::var(Span(), {"$g", i64, true});
  const auto literal = sarvik::ResolvedExpr::lit(Span(), sarvik::Literal::integer(1));
  const auto call = sarvik::ResolvedExpr::call(Span(), sarvik::resolved_var_to_call(global.as_var().var), {});
  for (const auto* e : {&local, &literal, &call}) {
    EXPECT_EQ(&sarvik::collect_global_ref(*e, gen, map), e);
  }
  EXPECT_TRUE(map.empty());
  sarvik::collect_global_ref(global, gen, map);
  sarvik::collect_global_ref(global, gen, map);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->second.as_var().var.name, "@$g1");
  EXPECT_FALSE(map.begin()->second.as_var().var.is_global_ref);
  // Nothing else was drawn.
  EXPECT_EQ(gen.fresh("x"), "@x");
  EXPECT_EQ(gen.fresh("1"), "@1");
}

TEST_F(Removal, InternalFaults) {
  EXPECT_THROW((void)sarvik::resolved_var_to_call({"x", host_.sort("i64"), false}), corvane::InternalError);
  // A registry without the built-in sorts cannot type a literal.
  sarvik::TypeInfo empty;
  EXPECT_THROW((void)sarvik::literal_sort(empty, sarvik::Literal::integer(1)), corvane::InternalError);
}

// (let $y (f (f … (f $x) …))) built as the prelude builds its chains: it
// checks, lowers, loses its globals and prints at any depth.
TEST_F(Removal, ADeepChain) {
  (void)check("(function f (i64) i64 :no-merge) (let $x 1)");
  const int depth = corvane::testing::deep_test_depth();
  sarvik::Expr chain = sarvik::Expr::var(Span(), "$x");
  for (int i = 0; i < depth; ++i) {
    std::vector<sarvik::Expr> args;
    args.push_back(std::move(chain));
    chain = sarvik::Expr::call(Span(), "f", std::move(args));
  }
  auto checked =
      sarvik::typecheck_command(host_, sarvik::DesugaredCommand::Action_{sarvik::Action::LetNode{Span(), "$y", chain}});
  ASSERT_TRUE(checked.ok()) << checked.error().to_string();
  sarvik::ResolvedVarSet bound;
  sarvik::LoweringContext<sarvik::ResolvedCall, sarvik::ResolvedVar> ctx{host_.type_info(), bound, host_.symbol_gen(),
                                                                          true};
  auto lowered = sarvik::to_core_actions(std::vector{checked.value().as<RC::Action_>().action}, ctx);
  ASSERT_TRUE(lowered.ok()) << lowered.error().to_string();
  EXPECT_EQ(lowered.value().core.size(), static_cast<std::size_t>(depth) + 1);

  std::vector<RC> out = remove({std::move(checked).value()});
  ASSERT_EQ(out.size(), 2u);
  std::string text = sarvik::to_command(out[1]).to_string();
  std::string want = "(set ($y) ";
  for (int i = 0; i < depth; ++i) want += "(f ";
  want += "($x )";
  want.append(static_cast<std::size_t>(depth) + 1, ')');
  EXPECT_EQ(text, want);
}

// (fail (fail … (let $x 1) …)): the declaration comes out unwrapped and the
// set inside the whole chain.
TEST_F(Removal, ADeepFailChain) {
  const int depth = corvane::testing::deep_test_depth();
  std::string program;
  for (int i = 0; i < depth; ++i) program += "(fail ";
  program += "(let $x 1)";
  program.append(static_cast<std::size_t>(depth), ')');
  std::vector<RC> out = remove(check(program));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(sarvik::to_command(out[0]).to_string(), "(function $x () i64 :no-merge :internal-let)");
  std::string want;
  for (int i = 0; i < depth; ++i) want += "(fail ";
  want += "(set ($x) 1)";
  want.append(static_cast<std::size_t>(depth), ')');
  EXPECT_EQ(sarvik::to_command(out[1]).to_string(), want);
}

}  // namespace remove_globals_test
