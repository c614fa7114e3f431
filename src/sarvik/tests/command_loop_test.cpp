// Programs through the command loop: their printed outputs, the texts of
// their errors, and the tables their declarations add, at 1 and 15
// worker threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "sarvik/tests/program_text.h"
#include "support/log.h"
#include "support/tests/deep_depth.h"

namespace sarvik {
namespace {

using program_text::run;
using program_text::run_fresh;

using program_text::ProgramCase;

const ProgramCase kPrograms[] = {
    {"datatype declares sort and constructors", "(datatype Math (Num i64) (Add Math Math))\n(print-size)",
     "((Add 0)\n (Num 0))\n"},
    {"sizes sort by name, not by declaration",
     "(relation b (i64))\n(function a (i64) i64 :no-merge)\n(print-size b)\n(print-size)", "0\n((a 0)\n (b 0))\n"},
    {"empty e-graph prints an empty size list", "(print-size)", "()\n"},
    {"pop drops a function declared after push",
     "(push)\n(function g (i64) i64 :no-merge)\n(print-size)\n(pop)\n(print-size)", "((g 0))\n()\n"},
    {"push and pop by counts", "(push 2)\n(pop 2)\n(print-size)", "()\n"},
    {"fail swallows the inner error", "(function f (i64) i64 :no-merge)\n(fail (print-size g))\n(print-size f)",
     "0\n"},
    {"rule sets and merges declare quietly",
     "(ruleset r)\n(unstable-combined-ruleset c r)\n(function best (i64) i64 :merge (max old new))", ""},
    {"set rows survive a pop of later ones",
     "(function f (i64) i64 :no-merge)\n(set (f 1) 10)\n(push)\n(set (f 2) 20)\n(print-size f)\n(pop)\n(print-size f)",
     "2\n1\n"},
    {"a merge combines writes to one key",
     "(function best (i64) i64 :merge (max old new))\n(set (best 1) 3)\n(set (best 1) 7)\n(set (best 2) 1)\n"
     "(print-size best)",
     "2\n"},
    {"a relation holds a fact once", "(relation edge (i64 i64))\n(edge 1 2)\n(edge 1 2)\n(print-size edge)", "1\n"},
    {"lets become hidden tables, constructors rows",
     "(datatype T (Leaf) (F T))\n(let $a (Leaf))\n(union $a (F $a))\n(print-size)", "((F 1)\n (Leaf 1))\n"},
    {"rules register into declared plain rule sets",
     "(ruleset r)\n(relation e (i64))\n(rule ((e x)) ((e 1)) :ruleset r)\n(rule ((e x)) ((e 1)) :ruleset r)", ""},
    {"rules run to a fixed point",
     "(relation edge (i64 i64))\n(relation path (i64 i64))\n(edge 1 2)\n(edge 2 3)\n(edge 3 4)\n"
     "(rule ((edge a b)) ((path a b)))\n(rule ((path a b) (edge b c)) ((path a c)))\n"
     "(run-schedule (saturate (run)))\n(check (path 1 4))\n(print-size path)\n(print-size)",
     "6\n((edge 3)\n (path 6))\n"},
    {"run counts bound the iterations",
     "(relation edge (i64 i64))\n(relation path (i64 i64))\n(edge 1 2)\n(edge 2 3)\n(edge 3 4)\n"
     "(rule ((edge a b)) ((path a b)))\n(rule ((path a b) (edge b c)) ((path a c)))\n"
     "(run 2)\n(print-size path)\n(run-schedule (repeat 0 (run)))\n(run-schedule (seq (run) (run)))\n"
     "(print-size path)",
     "5\n6\n"},
    {"until stops a saturation once its facts hold",
     "(relation edge (i64 i64))\n(relation path (i64 i64))\n(edge 1 2)\n(edge 2 3)\n(edge 3 4)\n"
     "(rule ((edge a b)) ((path a b)))\n(rule ((path a b) (edge b c)) ((path a c)))\n"
     "(run-schedule (saturate (run :until (path 1 3))))\n(print-size path)",
     "5\n"},
    {"a rewrite adds its right side", "(datatype Math (Num i64) (Add Math Math))\n"
     "(rewrite (Add (Num a) (Num b)) (Num (+ a b)))\n(let $e (Add (Num 1) (Num 2)))\n(run 1)\n(print-size)",
     "((Add 1)\n (Num 3))\n"},
    {"overall statistics before any run", "(print-stats)", "Overall statistics:\n"},
    {"variables never stay declared",
     "(relation e (i64))\n(e 1)\n(rule ((e x)) ())\n(rule ((e x) (e x)) ())\n(check (e x))\n(ruleset x)\n"
     "(print-size e)",
     "1\n"},
    {"pop forgets the names declared after push", "(push)\n(ruleset r)\n(datatype M (Num i64))\n(pop)\n(ruleset r)\n"
     "(datatype M (Num i64))\n(print-size)",
     "((Num 0))\n"},
};

const ProgramCase kErrors[] = {
    {"unbound function in print-size", "(print-size g)", "In 1:1-14: (print-size g)\nUnbound function g"},
    {"pop without push", "(pop)", "In 1:1-5: (pop)\nTried to pop too much"},
    {"pop more than pushed", "(push)\n(pop 2)", "In 2:1-7: (pop 2)\nTried to pop too much"},
    {"fail around a success", "(fail (ruleset r))", "In 1:1-18: (fail (ruleset r))\nCommand should have failed."},
    {"missing include", "(include \"missing.sarvik\")",
     "In 1:1-26: (include \"missing.sarvik\")\nIO error: missing.sarvik: No such file or directory"},
    {"lookup of a missing row", "(function f (i64) i64 :no-merge)\n(f 1)",
     "Panic: In 2:1-5: (f 1): lookup of function f failed"},
    {"panic action", "(panic \"boom\")", "Panic: boom"},
    {"subsume of a function", "(function f (i64) i64 :no-merge)\n(subsume (f 1))",
     "In 2:1-15: (subsume (f 1))\nCannot subsume function with merge: f"},
    {"rule for an undeclared rule set", "(rule ((= x 1)) () :ruleset nope)",
     "In 1:1-33: (rule ((= x 1)) () :ruleset nope)\nNo such ruleset: nope"},
    {"rule for a combined rule set", "(ruleset a)\n(unstable-combined-ruleset c a)\n(rule ((= x 1)) () :ruleset c)",
     "In 3:1-30: (rule ((= x 1)) () :ruleset c)\nAttempted to add a rule to combined ruleset c. Combined rulesets "
     "may only depend on other rulesets."},
    {"check of a missing fact", "(relation edge (i64 i64))\n(edge 1 2)\n(check (edge 2 1))",
     "In 3:1-18: (check (edge 2 1))\nCheck failed: \n(edge 2 1)"},
    {"run of an undeclared rule set", "(run-schedule (run nope))", "In 1:15-24: (run nope)\nNo such ruleset: nope"},
    {"combined rule set containing itself", "(unstable-combined-ruleset a a)\n(run-schedule (run a))",
     "Combined ruleset a contains itself"},
    {"an until that does not lower ends the schedule", "(run-schedule (run :until (< x 3)))",
     "In 1:15-34: (run :until (< x 3))\nVariable x is ungrounded"},
    {"a rule set declared twice", "(ruleset r)\n(ruleset r)",
     "In 1:1-11: (ruleset r)\nIn 2:1-11: (ruleset r)\nShadowing is not allowed, but found r"},
    {"a rule set named like a constructor", "(datatype Math (Num i64))\n(ruleset Num)",
     "In 1:16-24: (Num i64)\nIn 2:1-13: (ruleset Num)\nShadowing is not allowed, but found Num"},
    {"a sort named like a rule set", "(ruleset M)\n(sort M)",
     "In 1:1-11: (ruleset M)\nIn 2:1-8: (sort M)\nShadowing is not allowed, but found M"},
    {"a pattern variable named like a global", "(datatype Math (Num i64))\n(let $n (Num 1))\n(rule ((Num n)) ())",
     "In 2:1-16: (let $n (Num 1))\nIn 3:13-13: n\nShadowing is not allowed, but found pattern variable `n` conflicts "
     "with global `$n`"},
    {"a check variable named like a function", "(function f (i64) i64 :no-merge)\n(check (= f 1))",
     "In 1:1-32: (function f (i64) i64 :no-merge)\nIn 2:11-11: f\nShadowing is not allowed, but found f"},
    {"a fail's inner declaration is checked, not expected to fail", "(ruleset r)\n(fail (ruleset r))",
     "In 1:1-11: (ruleset r)\nIn 2:7-17: (ruleset r)\nShadowing is not allowed, but found r"},
    // The inner fail fails as expected, so the rule set stays; declaring
    // it again is refused with the span it was declared with.
    {"a rule set kept by a successful fail", "(fail (fail (ruleset r)))\n(ruleset r)",
     "In 1:13-23: (ruleset r)\nIn 2:1-11: (ruleset r)\nShadowing is not allowed, but found r"},
    {"a combined rule set kept by a successful fail", "(fail (fail (unstable-combined-ruleset c)))\n"
     "(unstable-combined-ruleset c)",
     "In 1:13-41: (unstable-combined-ruleset c)\nIn 2:1-29: (unstable-combined-ruleset c)\nShadowing is not "
     "allowed, but found c"},
    // Nothing here records proofs.
    {"prove-exists", "(datatype Math (Num i64))\n(prove-exists Num)",
     "Not found: proofs (this e-graph does not record them)"},
    {"merge reads a variable other than old and new", "(function f (i64) i64 :merge (max old x))",
     nullptr},
};

class CommandLoop : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CommandLoop, ProgramsPrintTheirOutputs) {
  ScopedThreadCount threads(GetParam());
  for (const ProgramCase& c : kPrograms) EXPECT_EQ(run_fresh(c.program), c.expected) << c.name;
}

TEST_P(CommandLoop, ErrorsShowTheirTexts) {
  ScopedThreadCount threads(GetParam());
  for (const ProgramCase& c : kErrors) {
    const std::string out = run_fresh(c.program);
    if (c.expected == nullptr) {
      EXPECT_TRUE(out.starts_with("error: ")) << c.name << ": " << out;
    } else {
      EXPECT_EQ(out, std::string("error: ") + c.expected) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, CommandLoop, ::testing::Values(1u, 15u));

// A failing command keeps what ran before it, drops the call's outputs,
// and the next call runs on the same e-graph.
TEST(CommandLoop, AFailureKeepsEarlierEffects) {
  EGraph egraph = EGraph::make_default();
  EXPECT_EQ(run(egraph, "(function f (i64) i64 :no-merge)\n(print-size f)\n(print-size g)"),
            "error: In 3:1-14: (print-size g)\nUnbound function g");
  EXPECT_EQ(run(egraph, "(print-size)"), "((f 0))\n");
}

TEST(CommandLoop, DeclarationsConfigureTheirTables) {
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype Math (Num i64))\n(function f (i64 String) i64 :no-merge)"), "");
  const auto& backend = egraph.backend();
  const Function& num = egraph.functions().at("Num");
  EXPECT_TRUE(num.can_subsume);
  const auto& num_info = backend.function_info(num.backend_id);
  EXPECT_EQ(num_info.default_val, sarvik_bridge::FunctionDefault::fresh_id());
  ASSERT_EQ(num_info.schema.size(), 2u);
  EXPECT_TRUE(num_info.schema[0].is_base());
  EXPECT_TRUE(num_info.schema[1].is_id());
  const Function& f = egraph.functions().at("f");
  EXPECT_FALSE(f.can_subsume);
  const auto& f_info = backend.function_info(f.backend_id);
  EXPECT_EQ(f_info.default_val, sarvik_bridge::FunctionDefault::fail());
  ASSERT_EQ(f_info.schema.size(), 3u);
  EXPECT_NE(f_info.schema[0], f_info.schema[1]);
  EXPECT_EQ(f_info.schema[0], f_info.schema[2]);
  EXPECT_EQ(*f_info.name, "f");
}

// Outputs of an included file appear where the include stands; a file
// that includes itself stops at 64 levels with an error, not the stack.
TEST(CommandLoop, IncludesRunInPlaceAndStopWhenNestedTooDeep) {
  const auto dir = std::filesystem::temp_directory_path() / ("sarvik_include_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string inc = (dir / "inc.sarvik").string();
  const std::string self = (dir / "self.sarvik").string();
  std::ofstream(inc) << "(function g (i64) i64 :no-merge)\n(print-size g)\n";
  std::ofstream(self) << "(include \"" << self << "\")\n";
  EXPECT_EQ(run_fresh("(print-size)\n(include \"" + inc + "\")\n(print-size)"), "()\n0\n((g 0))\n");
  const std::string deep = run_fresh("(include \"" + self + "\")");
  EXPECT_TRUE(deep.starts_with("error: In 1:1-")) << deep;
  // Spans name the file by its last component.
  EXPECT_TRUE(deep.ends_with(" of self.sarvik: (include \"" + self + "\")\nIO error: " + self +
                             ": include nested more than 64 levels deep"))
      << deep;
  std::filesystem::remove_all(dir);
}

// Each print-size twice.
class Twice final : public CommandRewriter {
 public:
  EngineResult<std::vector<Command>> expand(Command command, Parser&, TypeInfo&) const override {
    if (!command.is<Command::PrintSize>()) return std::vector<Command>{std::move(command)};
    return std::vector<Command>{command, command};
  }
};

// A print-size of a function not declared yet is dropped; a rule set
// named "boom" is refused.
class DropUnknown final : public CommandRewriter {
 public:
  EngineResult<std::vector<Command>> expand(Command command, Parser&, TypeInfo& type_info) const override {
    if (command.is<Command::AddRuleset>() && command.as<Command::AddRuleset>().name == "boom") {
      return corvane::err(Error(Error::BackendError{"no boom"}));
    }
    if (command.is<Command::PrintSize>()) {
      const auto& table = command.as<Command::PrintSize>().table;
      if (table && type_info.get_func_type(*table) == nullptr) return std::vector<Command>{};
    }
    return std::vector<Command>{std::move(command)};
  }
};

// The rule set "a" is renamed "b", and "b" "c": in that order, "a" ends as
// "c".
class Rename final : public CommandRewriter {
 public:
  Rename(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}
  EngineResult<std::vector<Command>> expand(Command command, Parser&, TypeInfo&) const override {
    if (command.is<Command::AddRuleset>() && command.as<Command::AddRuleset>().name == from_) {
      return std::vector<Command>{Command::AddRuleset{command.as<Command::AddRuleset>().span, to_}};
    }
    return std::vector<Command>{std::move(command)};
  }

 private:
  std::string from_, to_;
};

// Every command, included ones too, passes the macros in their order; a
// later command is expanded after the earlier ones ran.
TEST_P(CommandLoop, CommandMacrosExpandEveryCommandInOrder) {
  ScopedThreadCount threads(GetParam());
  const auto dir = std::filesystem::temp_directory_path() / ("sarvik_macro_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string inc = (dir / "inc.sarvik").string();
  std::ofstream(inc) << "(print-size f)\n(print-size g)\n";

  EGraph egraph = EGraph::make_default();
  egraph.add_command_macro(std::make_shared<DropUnknown>());
  egraph.add_command_macro(std::make_shared<Twice>());
  egraph.add_command_macro(std::make_shared<Rename>("a", "b"));
  egraph.add_command_macro(std::make_shared<Rename>("b", "c"));
  ASSERT_EQ(egraph.command_macros().size(), 4u);
  EXPECT_EQ(run(egraph, "(print-size f)\n(function f (i64) i64 :no-merge)\n(set (f 1) 1)\n(print-size f)\n"
                        "(include \"" + inc + "\")\n(ruleset a)"),
            "1\n1\n1\n1\n");
  EXPECT_TRUE(egraph.rulesets().contains("c"));
  EXPECT_FALSE(egraph.rulesets().contains("a"));
  EXPECT_FALSE(egraph.rulesets().contains("b"));
  // A macro's error ends the call; what ran before it stays.
  EXPECT_EQ(run(egraph, "(ruleset d)\n(ruleset boom)\n(ruleset e)"), "error: no boom");
  EXPECT_TRUE(egraph.rulesets().contains("d"));
  EXPECT_FALSE(egraph.rulesets().contains("e"));
  // The macros are part of the state push saves.
  egraph.push();
  ASSERT_TRUE(egraph.pop().ok());
  EXPECT_EQ(egraph.command_macros().size(), 4u);
  std::filesystem::remove_all(dir);
}

std::size_t live_rules(const EGraph& egraph) {
  const auto& rules = egraph.backend().rules();
  std::size_t live = 0;
  for (std::size_t i = 0; i < rules.slot_count(); ++i) live += rules.contains(RuleId(static_cast<std::uint32_t>(i)));
  return live;
}

// A pop past the saved states pops what there is, then fails with the
// command's span: the e-graph is left in the oldest state.
TEST_P(CommandLoop, PopPastTheSavedStatesEndsInTheOldest) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  EXPECT_EQ(run(egraph, "(function f (i64) i64 :no-merge)\n(set (f 1) 1)\n(push)\n(set (f 2) 2)\n(ruleset r)\n"
                        "(push)\n(set (f 3) 3)\n(pop 3)"),
            "error: In 8:1-7: (pop 3)\nTried to pop too much");
  EXPECT_EQ(egraph.saved_depth(), 0u);
  EXPECT_EQ(run(egraph, "(print-size f)\n(ruleset r)"), "1\n");
}

// Push, run, pop: the rows and the declared names are those of the push,
// the undone run stays in the statistics, and a name drawn before the pop
// is not drawn again after it.
TEST_P(CommandLoop, PopRestoresRowsAndNamesButKeepsRunsAndFreshNames) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(relation edge (i64 i64))\n(relation path (i64 i64))\n(edge 1 2)\n(edge 2 3)\n"
                        "(rule ((edge a b)) ((path a b)))\n(push)\n(run 1)\n(ruleset r)\n(print-size path)"),
            "2\n");
  const auto i64 = egraph.type_info().get_sort_by_name("i64");
  auto edges_into_2 = [&] {
    return prelude::query(egraph, {{"a", i64}},
                          {Fact::fact(prelude::call("edge", {prelude::var("a"), prelude::int_lit(2)}))});
  };
  auto before = edges_into_2();
  ASSERT_TRUE(before.ok()) << before.error().to_string();
  EXPECT_TRUE(egraph.declared_names().declared.contains("@query_ruleset"));
  ASSERT_EQ(run(egraph, "(pop)\n(print-size path)"), "0\n");
  EXPECT_FALSE(egraph.declared_names().declared.contains("r"));
  EXPECT_FALSE(egraph.declared_names().declared.contains("@query_ruleset"));
  EXPECT_TRUE(egraph.declared_names().declared.contains("edge"));
  // The run and the query's run, both undone, still count.
  EXPECT_EQ(egraph.overall_report().iterations.size(), 2u);
  EXPECT_EQ(egraph.overall_report().num_matches_per_rule.size(), 2u);
  auto after = edges_into_2();
  ASSERT_TRUE(after.ok()) << after.error().to_string();
  EXPECT_TRUE(egraph.declared_names().declared.contains("@query_ruleset1"));
  EXPECT_EQ(run(egraph, "(ruleset r)"), "");
}

// Top-level actions run as one-off rules that are freed again: a union
// merges its classes and leaves no rule behind.
TEST_P(CommandLoop, TopLevelActionsLeaveNoRuleBehind) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype Math (Num i64))\n(union (Num 1) (Num 2))\n(check (= (Num 1) (Num 2)))\n"
                        "(print-size Num)"),
            "2\n");
  EXPECT_EQ(live_rules(egraph), 0u);
  ASSERT_FALSE(egraph.backend().free_rule_ids().empty());
  const RuleId freed = egraph.backend().free_rule_ids().back();
  EXPECT_EQ(std::move(egraph.backend().new_rule("next", false)).build(), freed);
}

// A second rule of one name in a rule set is dropped with a warning, its
// bridge rule freed again: the command succeeds and the first rule alone
// runs.
TEST_P(CommandLoop, ARuleNamedTwiceKeepsTheFirst) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(relation e (i64))\n(relation g (i64))\n(e 1)\n(rule ((e x)) ((g x)) :name \"r\")"), "");
  corvane::ScopedLogCapture capture(corvane::LogLevel::Warn);
  EXPECT_EQ(run(egraph, "(rule ((e x)) ((g (+ x 1))) :name \"r\")\n(run 1)\n(check (g 1))\n(print-size g)"),
            "1\n");
  EXPECT_EQ(capture.messages(corvane::LogLevel::Warn, "sarvik"),
            std::vector<std::string>{"Rule r was already present in its ruleset"});
  EXPECT_EQ(egraph.rulesets().at("").rules().size(), 1u);
  EXPECT_EQ(live_rules(egraph), 1u);
}

// A host's scheduled step of a rule set never declared fails with
// NoSuchRuleset at a span of the engine's own code.
TEST_P(CommandLoop, AHostStepOfAnUnknownRulesetFails) {
  ScopedThreadCount threads(GetParam());
  class Nothing final : public Scheduler {
   public:
    std::unique_ptr<Scheduler> clone() const override { return std::make_unique<Nothing>(); }
    bool can_stop(const std::vector<std::string>&, const std::string&) override { return true; }
    bool filter_matches(const std::string&, const std::string&, Matches&) override { return true; }
  };
  EGraph egraph = EGraph::make_default();
  const SchedulerId id = egraph.add_scheduler(std::make_unique<Nothing>());
  auto stepped = egraph.step_rules_with_scheduler(id, "nope");
  ASSERT_FALSE(stepped.ok());
  const auto* missing = stepped.error().get_if<Error::NoSuchRuleset>();
  ASSERT_NE(missing, nullptr) << stepped.error().debug_string();
  EXPECT_EQ(missing->name, "nope");
  EXPECT_NE(missing->span.code_record(), nullptr);
}

// The live rows of every backend table, hidden ones (globals, the
// union-find) included, in declaration order.
std::vector<std::size_t> table_sizes(const EGraph& egraph) {
  std::vector<std::size_t> sizes;
  const auto& backend = egraph.backend();
  for (std::size_t i = 0; i < backend.function_count(); ++i)
    sizes.push_back(backend.table_size(sarvik_bridge::FunctionId(static_cast<std::uint32_t>(i))));
  return sizes;
}

// Evaluating a literal gives its base sort and touches no table; a
// constructor call inserts its row once, and a second evaluation finds
// the same class. Neither leaves a rule behind.
TEST_P(CommandLoop, HostEvaluationOfExpressions) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype Math (Num i64))\n(let $one (Num 1))\n(Num 2)"), "");
  const std::vector<std::size_t> before = table_sizes(egraph);
  auto three = egraph.eval_expr(prelude::int_lit(3));
  ASSERT_TRUE(three.ok()) << three.error().to_string();
  EXPECT_EQ(three.value().first->name(), "i64");
  EXPECT_EQ(table_sizes(egraph), before);

  EGraph fresh = EGraph::make_default();
  ASSERT_EQ(run(fresh, "(datatype Math (Num i64))"), "");
  auto first = fresh.eval_expr(prelude::call("Num", [] {
    std::vector<Expr> args;
    args.push_back(prelude::int_lit(1));
    return args;
  }()));
  ASSERT_TRUE(first.ok()) << first.error().to_string();
  auto second = fresh.eval_expr(prelude::call("Num", [] {
    std::vector<Expr> args;
    args.push_back(prelude::int_lit(1));
    return args;
  }()));
  ASSERT_TRUE(second.ok()) << second.error().to_string();
  EXPECT_EQ(first.value().first->name(), "Math");
  EXPECT_EQ(first.value().second, second.value().second);
  EXPECT_EQ(run(fresh, "(print-size Num)"), "1\n");
  EXPECT_EQ(live_rules(fresh), 0u);
}

// Host expressions of every shape: a closed one of constructors, one
// reading a global and one whose literal does not fit. The first two reach
// the same class, the third fails with the checker's text, and the names
// drawn on the way are the same whichever road an expression took.
TEST_P(CommandLoop, HostExpressionsOfEveryShape) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype Math (Num i64) (Add Math Math))\n(let $one (Num 1))"), "");
  auto call = [](const char* head, std::vector<Expr> args) { return prelude::call(head, std::move(args)); };
  auto sum_with = [&](Expr left) {
    std::vector<Expr> num;
    num.push_back(prelude::int_lit(2));
    std::vector<Expr> args;
    args.push_back(std::move(left));
    args.push_back(call("Num", std::move(num)));
    return call("Add", std::move(args));
  };
  std::vector<Expr> one;
  one.push_back(prelude::int_lit(1));
  auto closed = egraph.eval_expr(sum_with(call("Num", std::move(one))));
  ASSERT_TRUE(closed.ok()) << closed.error().to_string();
  const std::string after_closed = egraph.symbol_gen().fresh("Add") + " " + egraph.symbol_gen().fresh("Num");
  auto global = egraph.eval_expr(sum_with(prelude::var("$one")));
  ASSERT_TRUE(global.ok()) << global.error().to_string();
  const std::string after_global = egraph.symbol_gen().fresh("Add") + " " + egraph.symbol_gen().fresh("Num");
  EXPECT_EQ(closed.value().first->name(), "Math");
  EXPECT_EQ(closed.value().second, global.value().second);
  EXPECT_EQ(after_closed + " / " + after_global, "@Add2 @Num6 / @Add5 @Num9");

  std::vector<Expr> misfit;
  misfit.push_back(prelude::float_lit(1.5));
  auto bad = egraph.eval_expr(call("Num", std::move(misfit)));
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().to_string().ends_with("\n Expect expression 1.5 to have type i64, but get type f64"))
      << bad.error().to_string();
  EXPECT_EQ(run(egraph, "(print-size Add)\n(print-size Num)"), "1\n2\n");
  EXPECT_EQ(live_rules(egraph), 0u);
}

// Expressions evaluated together: closed constructor terms, terms sharing
// rows, one calling a primitive and one reading a global. Each gets the
// sort and class evaluating it alone gives, the tables end alike, and no
// rule is left behind; one expression that does not check fails the whole
// with the checker's text and adds nothing. After a union, the class
// representative of a value is what evaluating its term again gives.
TEST_P(CommandLoop, HostExpressionsEvaluatedTogether) {
  ScopedThreadCount threads(GetParam());
  const char* program = "(datatype Math (Num i64) (Add Math Math))\n(let $one (Num 1))";
  const std::vector<std::string> texts = {"(Add (Num 1) (Num 2))", "(Num 2)", "(Num (+ 1 2))",
                                          "(Add $one (Num 3))", "(Add (Num 1) (Num 2))", "7"};
  auto parse = [](EGraph& egraph, const std::vector<std::string>& in) {
    std::vector<Expr> out;
    for (const std::string& text : in) {
      auto e = egraph.parser().parse_expr_from_text(std::nullopt, text);
      EXPECT_TRUE(e.ok()) << text;
      out.push_back(std::move(e).value());
    }
    return out;
  };
  auto term = [](EGraph& egraph, const SortPtr& sort, Value value) {
    auto best = egraph.extract_cheapest_term(sort, value);
    return best.ok() ? best.value().termdag.to_string(best.value().term) : best.error().to_string();
  };
  EGraph alone = EGraph::make_default();
  ASSERT_EQ(run(alone, program), "");
  EGraph together = EGraph::make_default();
  ASSERT_EQ(run(together, program), "");
  std::vector<std::pair<SortPtr, Value>> each;
  for (const Expr& e : parse(alone, texts)) {
    auto value = alone.eval_expr(e);
    ASSERT_TRUE(value.ok()) << value.error().to_string();
    each.push_back(std::move(value).value());
  }
  auto all = together.eval_exprs(parse(together, texts));
  ASSERT_TRUE(all.ok()) << all.error().to_string();
  ASSERT_EQ(all.value().size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto& [sort, value] = all.value()[i];
    EXPECT_EQ(sort->name(), each[i].first->name()) << texts[i];
    EXPECT_EQ(term(together, sort, together.class_representative(value)), term(alone, each[i].first, each[i].second))
        << texts[i];
    for (std::size_t j = 0; j < i; ++j) {
      if (!sort->is_eq_sort() || sort->name() != all.value()[j].first->name()) continue;
      EXPECT_EQ(together.class_representative(value) == together.class_representative(all.value()[j].second),
                each[i].second == each[j].second)
          << texts[i] << " / " << texts[j];
    }
  }
  EXPECT_EQ(table_sizes(together), table_sizes(alone));
  EXPECT_EQ(live_rules(together), 0u);

  const std::vector<std::size_t> before = table_sizes(together);
  auto bad = together.eval_exprs(parse(together, {"(Num 4)", "(Num 1.5)"}));
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().to_string().ends_with("\n Expect expression 1.5 to have type i64, but get type f64"))
      << bad.error().to_string();
  EXPECT_EQ(table_sizes(together), before);
  EXPECT_EQ(live_rules(together), 0u);

  ASSERT_EQ(run(together, "(union (Num 2) (Num 3))\n(run 1)"), "");
  auto again = together.eval_expr(parse(together, {"(Num 2)"}).front());
  ASSERT_TRUE(again.ok()) << again.error().to_string();
  EXPECT_EQ(together.class_representative(all.value()[1].second), again.value().second);
  EXPECT_EQ(together.class_representative(all.value()[2].second), again.value().second);
}

// Host expressions with vector primitives below constructors: each
// evaluates to the term, and draws the names, the checker's road gives it,
// alone and all together; a misfit keeps the checker's text.
TEST_P(CommandLoop, HostExpressionsWithVectorPrimitives) {
  ScopedThreadCount threads(GetParam());
  const std::string program =
      "(datatype Math (Num i64))\n(sort IV (Vec i64))\n(datatype Box (MkBox IV Math) (MkTwo IV IV))";
  struct Row {
    const char* text;
    const char* want;  // the extracted term and the next names of the heads
  };
  const Row rows[] = {
      // A primitive without arguments takes its sort from the constructor.
      {"(MkBox (vec-empty) (Num 1))",
       "(MkBox (vec-empty) (Num 1)) "
       "@MkBox2 @MkTwo @Num2 @vec-empty2 @vec-of @vec-push @eval_resolved_expr1"},
      // One whose arguments are settled.
      {"(MkBox (vec-of 1 2) (Num 2))",
       "(MkBox (vec-of 1 2) (Num 2)) "
       "@MkBox2 @MkTwo @Num2 @vec-empty @vec-of2 @vec-push @eval_resolved_expr1"},
      // Two, each settled by its own place.
      {"(MkTwo (vec-of 5) (vec-empty))",
       "(MkTwo (vec-of 5) (vec-empty)) "
       "@MkBox @MkTwo2 @Num @vec-empty2 @vec-of2 @vec-push @eval_resolved_expr1"},
      // A primitive below a primitive.
      {"(MkBox (vec-push (vec-empty) 3) (Num 1))",
       "(MkBox (vec-of 3) (Num 1)) "
       "@MkBox2 @MkTwo @Num2 @vec-empty2 @vec-of @vec-push2 @eval_resolved_expr1"},
      // A primitive at the root.
      {"(vec-of 4)",
       "(vec-of 4) "
       "@MkBox @MkTwo @Num @vec-empty @vec-of2 @vec-push @eval_resolved_expr1"},
      // A misfit argument of a primitive.
      {"(MkBox (vec-of 1.5) (Num 1))",
       "In 1:16-18: 1.5\n Expect expression 1.5 to have type i64, but get type f64"},
  };
  auto parse = [](EGraph& egraph, const std::string& text) {
    auto e = egraph.parser().parse_expr_from_text(std::nullopt, text);
    EXPECT_TRUE(e.ok()) << text;
    return std::move(e).value();
  };
  auto shown = [](EGraph& egraph, const EngineResult<std::pair<SortPtr, Value>>& value) {
    if (!value.ok()) return value.error().to_string();
    auto best = egraph.extract_cheapest_term(value.value().first, egraph.class_representative(value.value().second));
    return best.ok() ? best.value().termdag.to_string(best.value().term) : best.error().to_string();
  };
  EGraph together = EGraph::make_default();
  ASSERT_EQ(run(together, program), "");
  std::vector<Expr> fitting;
  std::vector<std::string> alone;
  for (const Row& row : rows) {
    EGraph egraph = EGraph::make_default();
    ASSERT_EQ(run(egraph, program), "");
    auto value = egraph.eval_expr(parse(egraph, row.text));
    std::string got = shown(egraph, value);
    if (value.ok()) {
      alone.push_back(got);
      for (const char* hint : {"MkBox", "MkTwo", "Num", "vec-empty", "vec-of", "vec-push", "eval_resolved_expr"}) {
        got += " " + egraph.symbol_gen().fresh(hint);
      }
      fitting.push_back(parse(together, row.text));
    }
    EXPECT_TRUE(got.ends_with(row.want)) << row.text << ": " << got;
  }
  auto all = together.eval_exprs(fitting);
  ASSERT_TRUE(all.ok()) << all.error().to_string();
  ASSERT_EQ(all.value().size(), alone.size());
  for (std::size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(shown(together, all.value()[i]), alone[i]) << i;
  }
}

// A primitive below a constructor that has no result ends the evaluation
// as the rule's match ends: its text, the rows made before it kept and
// none after (in this root or a later one), the names every call draws,
// and an instance that goes on. One case a row, on a fresh instance.
TEST_P(CommandLoop, HostExpressionsWithAFailingPrimitive) {
  ScopedThreadCount threads(GetParam());
  const std::string program =
      "(datatype Math (Num i64))\n(sort IV (Vec i64))\n(datatype Box (MkBox IV Math) (MkTwo IV IV))";
  struct Row {
    std::vector<const char*> texts;
    const char* want;  // the error, the table sizes after it, and the next names of the heads
  };
  const Row rows[] = {
      // Fails after the vector was made, before its parent.
      {{"(MkBox (vec-of 1) (Num (/ 1 0)))"},
       "Failed to evaluate expression '(MkBox (vec-of 1) (Num (/ 1 0)))': Panic: In 1:24-30: (/ 1 0): call of "
       "primitive / failed\n0\n0\n0\n@MkBox2 @MkTwo @Num2 @vec-of2 @/2 @eval_resolved_expr1"},
      // Among several: the first root's rows kept, the third's never made.
      {{"(MkTwo (vec-of 7) (vec-empty))", "(MkBox (vec-of 1) (Num (/ 1 0)))", "(Num 3)"},
       "Failed to evaluate expressions: Panic: In 1:24-30: (/ 1 0): call of primitive / failed\n1\n0\n0\n"
       "@MkBox2 @MkTwo2 @Num4 @vec-of4 @/2 @eval_resolved_expr3"},
  };
  auto parse = [](EGraph& egraph, const std::string& text) {
    auto e = egraph.parser().parse_expr_from_text(std::nullopt, text);
    EXPECT_TRUE(e.ok()) << text;
    return std::move(e).value();
  };
  for (const Row& row : rows) {
    EGraph egraph = EGraph::make_default();
    ASSERT_EQ(run(egraph, program), "");
    std::vector<Expr> exprs;
    for (const char* text : row.texts) exprs.push_back(parse(egraph, text));
    std::string got;
    if (exprs.size() == 1) {
      auto value = egraph.eval_expr(exprs.front());
      ASSERT_FALSE(value.ok()) << row.texts.front();
      got = value.error().to_string();
    } else {
      auto values = egraph.eval_exprs(exprs);
      ASSERT_FALSE(values.ok()) << row.texts.front();
      got = values.error().to_string();
    }
    got += "\n" + run(egraph, "(print-size MkTwo)\n(print-size MkBox)\n(print-size Num)");
    for (const char* hint : {"MkBox", "MkTwo", "Num", "vec-of", "/", "eval_resolved_expr"}) {
      got += egraph.symbol_gen().fresh(hint) + " ";
    }
    EXPECT_EQ(got, std::string(row.want) + " ") << row.texts.front();
    EXPECT_EQ(live_rules(egraph), 0u);
    auto after = egraph.eval_expr(parse(egraph, "(MkBox (vec-of 1) (Num 2))"));
    EXPECT_TRUE(after.ok()) << after.error().to_string();
  }
}

// Closed terms of constructors from the host get the classes, rows and
// later behaviour the command language's own evaluation gives the same
// terms: shared subterms once, children before parents, and a rule run
// afterwards sees the same instance. Each text is a global in the command
// instance and an expression of the host in the other, one at a time and
// all together.
TEST_P(CommandLoop, HostConstructorTermsMatchTheCommandRoad) {
  ScopedThreadCount threads(GetParam());
  const std::string program = "(datatype Math (Num i64) (Var String) (Add Math Math) (Neg Math))\n";
  const std::vector<std::string> texts = {"(Add (Num 1) (Var \"x\"))", "(Neg (Add (Num 1) (Var \"x\")))",
                                          "(Add (Neg (Num 2)) (Add (Num 1) (Var \"x\")))", "(Num 1)"};
  const std::string after = "(rewrite (Neg (Neg a)) a)\n(rewrite (Add a b) (Add b a))\n"
                            "(union (Num 1) (Neg (Num 2)))\n(run 3)\n(print-size Add)\n(print-size Neg)\n"
                            "(print-size Num)";
  auto parse = [](EGraph& egraph, const std::string& text) {
    auto e = egraph.parser().parse_expr_from_text(std::nullopt, text);
    EXPECT_TRUE(e.ok()) << text;
    return std::move(e).value();
  };
  auto extracted = [](EGraph& egraph, const SortPtr& sort, Value value) {
    auto best = egraph.extract_cheapest_term(sort, egraph.class_representative(value));
    return best.ok() ? best.value().termdag.to_string(best.value().term) : best.error().to_string();
  };
  EGraph commands = EGraph::make_default();
  std::string lets = program;
  for (std::size_t i = 0; i < texts.size(); ++i) lets += "(let $t" + std::to_string(i) + " " + texts[i] + ")\n";
  ASSERT_EQ(run(commands, lets), "");
  std::vector<std::pair<SortPtr, Value>> expected;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto value = commands.eval_expr(prelude::var("$t" + std::to_string(i)));
    ASSERT_TRUE(value.ok()) << value.error().to_string();
    expected.push_back(std::move(value).value());
  }
  const std::string expected_after = run(commands, after);
  std::vector<std::string> expected_terms;
  for (const auto& [sort, value] : expected) expected_terms.push_back(extracted(commands, sort, value));

  for (const bool together : {false, true}) {
    EGraph host = EGraph::make_default();
    ASSERT_EQ(run(host, program), "");
    std::vector<std::pair<SortPtr, Value>> got;
    if (together) {
      std::vector<Expr> exprs;
      for (const std::string& text : texts) exprs.push_back(parse(host, text));
      auto all = host.eval_exprs(exprs);
      ASSERT_TRUE(all.ok()) << all.error().to_string();
      got = std::move(all).value();
    } else {
      for (const std::string& text : texts) {
        auto value = host.eval_expr(parse(host, text));
        ASSERT_TRUE(value.ok()) << value.error().to_string();
        got.push_back(std::move(value).value());
      }
    }
    const char* road = together ? "together" : "one at a time";
    ASSERT_EQ(got.size(), texts.size()) << road;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(got[i].first->name(), "Math") << texts[i] << ", " << road;
      EXPECT_EQ(got[i].second, expected[i].second) << texts[i] << ", " << road;
    }
    EXPECT_EQ(run(host, "(print-size Add)\n(print-size Neg)\n(print-size Num)\n(print-size Var)"),
              "2\n2\n2\n1\n")
        << road;
    EXPECT_EQ(run(host, after), expected_after) << road;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(extracted(host, got[i].first, got[i].second), expected_terms[i]) << texts[i] << ", " << road;
    }
  }
}

// A chain of constructor calls as deep as the input allows, built by host
// code, goes through desugaring, type checking, global removal, the name
// check, lowering and the run as one global.
TEST_P(CommandLoop, DeepChainFromTheHost) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype N (Z) (S N))"), "");
  const int depth = corvane::testing::deep_test_depth();
  Expr chain = prelude::call("Z", {});
  for (int i = 0; i < depth; ++i) {
    std::vector<Expr> args;
    args.push_back(std::move(chain));
    chain = prelude::call("S", std::move(args));
  }
  std::vector<Command> program;
  program.push_back(Command::Action{Action::LetNode{Span::code(), "$chain", std::move(chain)}});
  auto result = egraph.run_program(std::move(program));
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  EXPECT_EQ(run(egraph, "(print-size S)\n(print-size Z)"), std::to_string(depth) + "\n1\n");
}

}  // namespace
}  // namespace sarvik
