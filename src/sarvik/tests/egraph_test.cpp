// The e-graph record: its initial state, the host operations the front
// end calls, registration of user commands and schedulers, and push/pop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/action/external_batch.h"
#include "sarvik/core-relations/action/mask.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/sort/base_sort.h"
#include "support/internal_error.h"
#include "support/log.h"

namespace egraph_test {

using sarvik::EGraph;
using sarvik::Error;

// A sort that counts its registration hooks.
class CountingSort final : public sarvik::Sort {
 public:
  CountingSort(std::string name, int* backend, int* primitives)
      : name_(std::move(name)), backend_(backend), primitives_(primitives) {}
  std::string name() const override { return name_; }
  bool is_eq_sort() const override { return false; }
  void register_backend_type(sarvik::FrontEndHost&) const override { ++*backend_; }
  void register_primitives(sarvik::FrontEndHost&) const override { ++*primitives_; }

 private:
  std::string name_;
  int* backend_;
  int* primitives_;
};

class Echo final : public sarvik::UserCommand {
 public:
  sarvik::EngineResult<std::optional<sarvik::CommandOutput>> update(EGraph&, const std::vector<sarvik::Expr>&) override {
    return std::optional<sarvik::CommandOutput>(sarvik::CommandOutput::PrintFunctionSize{7});
  }
};

class NamedMacro final : public sarvik::CommandMacro {
 public:
  std::string name() const override { return "my-macro"; }
  sarvik::ParseResult<std::vector<sarvik::Command>> parse(std::span<const sarvik::Sexp>, const sarvik::Span&,
                                                          sarvik::Parser&) const override {
    return std::vector<sarvik::Command>{};
  }
};

TEST(EGraph, InitialState) {
  EGraph egraph;
  ASSERT_EQ(egraph.rulesets().size(), 1u);
  EXPECT_EQ(egraph.rulesets().begin()->first, "");
  EXPECT_FALSE(egraph.rulesets().begin()->second.is_combined());
  EXPECT_TRUE(egraph.functions().empty());
  EXPECT_TRUE(egraph.user_commands().empty());
  EXPECT_TRUE(egraph.schedulers().empty());
  EXPECT_TRUE(egraph.overall_report().iterations.empty());
  EXPECT_TRUE(egraph.seminaive());
  EXPECT_FALSE(egraph.strict_mode());
  EXPECT_EQ(egraph.proof_state().unencoded_egraph, nullptr);
  // The seventeen proof names, un-numbered, "Ast" second; asking again
  // for one of them gives a numbered name.
  const auto reserved = egraph.proof_state().names.builtin();
  ASSERT_EQ(reserved.size(), 17u);
  EXPECT_EQ(reserved[0], "@ProofList");
  EXPECT_EQ(reserved[1], "@Ast");
  EXPECT_EQ(reserved[16], "@delete_subsume_ruleset");
  EXPECT_EQ(egraph.symbol_gen().fresh("Ast"), "@Ast1");
  EXPECT_EQ(egraph.symbol_gen().fresh("query_ruleset"), "@query_ruleset");
  // The union-find table is the database's first; the bridge's second,
  // unnamed one is kept for proofs.
  EXPECT_EQ(egraph.database().table_count(), 2u);
  EXPECT_EQ(egraph.uf_table(), sarvik::TableId(0));
  const auto& uf_name = egraph.database().get_table_info(egraph.uf_table()).name;
  ASSERT_NE(uf_name, nullptr);
  EXPECT_EQ(*uf_name, "$uf");
  auto ids = egraph.container_backend_ids();
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(ids->union_find, egraph.uf_table());
  EXPECT_EQ(egraph.database().counters().read(ids->timestamp_counter), 1u);
}

TEST(EGraph, AddArcsortRunsTheBackendHookBeforeTheDuplicateCheck) {
  EGraph egraph;
  int backend = 0;
  int primitives = 0;
  ASSERT_TRUE(egraph.add_arcsort(std::make_shared<CountingSort>("i64", &backend, &primitives), sarvik::Span()).ok());
  auto again = egraph.add_arcsort(std::make_shared<CountingSort>("i64", &backend, &primitives), sarvik::Span());
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), sarvik::TypeError::Kind::SortAlreadyBound);
  EXPECT_EQ(again.error().name(), "i64");
  EXPECT_EQ(backend, 2);
  EXPECT_EQ(primitives, 1);
  EXPECT_EQ(egraph.type_info().sorts().size(), 1u);
}

TEST(EGraph, AddCommand) {
  EGraph egraph;
  int hooks = 0;
  ASSERT_TRUE(egraph.add_arcsort(std::make_shared<CountingSort>("i64", &hooks, &hooks), sarvik::Span()).ok());
  sarvik::Function f;
  f.decl.name = "f";
  egraph.functions().insert({"f", f});
  egraph.parser().add_command_macro(std::make_shared<NamedMacro>());

  // A keyword of the language may be taken over.
  ASSERT_TRUE(egraph.add_command("run-schedule", std::make_shared<Echo>()).ok());
  EXPECT_TRUE(egraph.parser().user_defined_commands().contains("run-schedule"));

  struct Row {
    const char* name;
    std::size_t commands_after;
  };
  // A sort, a function, an existing command: refused with nothing added;
  // a macro's name: refused by the parser with the command kept.
  const Row rows[] = {{"i64", 1}, {"f", 1}, {"run-schedule", 1}, {"my-macro", 2}};
  for (const auto& row : rows) {
    auto result = egraph.add_command(row.name, std::make_shared<Echo>());
    ASSERT_FALSE(result.ok()) << row.name;
    const auto* exists = result.error().get_if<Error::CommandAlreadyExists>();
    ASSERT_NE(exists, nullptr) << result.error().debug_string();
    EXPECT_EQ(exists->name, row.name);
    EXPECT_EQ(egraph.user_commands().size(), row.commands_after) << row.name;
  }
  EXPECT_EQ(egraph.user_commands().nth(0)->first, "run-schedule");
}

TEST(EGraph, PrefixChecksWarnOnceOrFailInStrictMode) {
  const auto file = sarvik::SrcFile::make(std::nullopt, "(rule ((= $x 1)) ())");
  const sarvik::Span span = sarvik::Span::text(file, 10, 12);
  const auto sort = std::make_shared<sarvik::EqSort>("M");
  const sarvik::ResolvedVar dollar{"$x", sort, false};
  const sarvik::ResolvedVar global{"$x", sort, true};
  {
    corvane::ScopedLogCapture capture;
    EGraph egraph;
    EXPECT_TRUE(egraph.check_non_global_prefix(span, global).ok());
    EXPECT_TRUE(capture.records().empty());
    EXPECT_TRUE(egraph.check_non_global_prefix(span, dollar).ok());
    EXPECT_TRUE(egraph.check_global_prefix(span, "g").ok());
    EXPECT_TRUE(egraph.check_non_global_prefix(span, dollar).ok());
    EXPECT_EQ(capture.messages(corvane::LogLevel::Warn, "sarvik"),
              std::vector<std::string>{"In 1:11-12: $x\nNon-global `$x` should not start with `$`. Enable "
                                       "`--strict-mode` to turn this warning into an error. Suppressing additional "
                                       "warnings of this type."});
    EXPECT_EQ(capture.records().size(), 1u);
  }
  {
    // A global without "$" first: the other text, still one record.
    corvane::ScopedLogCapture capture;
    EGraph egraph;
    EXPECT_TRUE(egraph.check_global_prefix(span, "g").ok());
    EXPECT_TRUE(egraph.check_non_global_prefix(span, dollar).ok());
    EXPECT_EQ(capture.messages(corvane::LogLevel::Warn, "sarvik"),
              std::vector<std::string>{"In 1:11-12: $x\nGlobal `g` should start with `$`. Enable `--strict-mode` to "
                                       "turn this warning into an error. Suppressing additional warnings of this "
                                       "type."});
  }
  corvane::ScopedLogCapture capture;
  EGraph strict;
  strict.set_strict_mode(true);
  auto non_global = strict.check_non_global_prefix(span, dollar);
  ASSERT_FALSE(non_global.ok());
  EXPECT_EQ(non_global.error().kind(), sarvik::TypeError::Kind::NonGlobalPrefixed);
  auto missing = strict.check_global_prefix(span, "g");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), sarvik::TypeError::Kind::GlobalMissingPrefix);
  EXPECT_TRUE(capture.records().empty());
}

// A command that remembers whether its own name was registered while it
// ran and returns a fixed output.
class Probe final : public sarvik::UserCommand {
 public:
  sarvik::EngineResult<std::optional<sarvik::CommandOutput>> update(EGraph& egraph,
                                                                    const std::vector<sarvik::Expr>& args) override {
    saw_itself = egraph.user_commands().contains("run-schedule");
    arguments = args.size();
    return std::optional<sarvik::CommandOutput>(sarvik::CommandOutput::PrintFunctionSize{7});
  }
  bool saw_itself = true;
  std::size_t arguments = 0;
};

// On the default e-graph: sorts and declared functions are refused, a
// keyword is taken over; running the command gives its output as is and
// registers it again, last.
class EGraphPrograms : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EGraphPrograms, UserCommandsRunThroughTheCommandLoop) {
  sarvik::ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_TRUE(egraph.parse_and_run_program(std::nullopt, "(datatype Math (Num i64))").ok());
  for (const char* taken : {"i64", "Math", "Num"}) {
    auto refused = egraph.add_command(taken, std::make_shared<Echo>());
    ASSERT_FALSE(refused.ok()) << taken;
    EXPECT_EQ(refused.error().kind(), Error::Kind::CommandAlreadyExists);
  }
  auto probe = std::make_shared<Probe>();
  ASSERT_TRUE(egraph.add_command("run-schedule", probe).ok());
  ASSERT_TRUE(egraph.add_command("later", std::make_shared<Echo>()).ok());
  EXPECT_FALSE(egraph.add_command("run-schedule", std::make_shared<Echo>()).ok());
  auto outputs = egraph.parse_and_run_program(std::nullopt, "(run-schedule (Num 1) 2)");
  ASSERT_TRUE(outputs.ok()) << outputs.error().to_string();
  ASSERT_EQ(outputs.value().size(), 1u);
  const auto* size = outputs.value()[0].get_if<sarvik::CommandOutput::PrintFunctionSize>();
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->rows, 7u);
  EXPECT_FALSE(probe->saw_itself);
  EXPECT_EQ(probe->arguments, 2u);
  ASSERT_EQ(egraph.user_commands().size(), 2u);
  EXPECT_EQ(egraph.user_commands().nth(0)->first, "later");
  EXPECT_EQ(egraph.user_commands().nth(1)->first, "run-schedule");
}

TEST(EGraph, DuplicateSortsAndPresortsAreRefused) {
  EGraph egraph = EGraph::make_default();
  int backend = 0;
  int primitives = 0;
  const std::size_t sorts = egraph.type_info().sorts().size();
  auto again = egraph.add_arcsort(std::make_shared<CountingSort>("i64", &backend, &primitives), sarvik::Span());
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), sarvik::TypeError::Kind::SortAlreadyBound);
  EXPECT_EQ(egraph.type_info().sorts().size(), sorts);
  EXPECT_EQ(primitives, 0);
  auto presort = egraph.type_info().add_presort_vec(sarvik::Span());
  ASSERT_FALSE(presort.ok());
  EXPECT_EQ(presort.error().kind(), sarvik::TypeError::Kind::SortAlreadyBound);
  EXPECT_EQ(presort.error().name(), "Vec");
}

// The prefix rule as programs meet it: one warning for the first offence
// of either kind, none after; strict mode refuses the program.
TEST_P(EGraphPrograms, PrefixWarningsOfPrograms) {
  sarvik::ScopedThreadCount threads(GetParam());
  const char* program = "(relation e (i64))\n(e 1)\n(rule ((e $x)) ())\n(rule ((e $y)) ())\n(let g 1)";
  {
    corvane::ScopedLogCapture capture;
    EGraph egraph = EGraph::make_default();
    auto result = egraph.parse_and_run_program(std::nullopt, program);
    ASSERT_TRUE(result.ok()) << result.error().to_string();
    const auto warnings = capture.messages(corvane::LogLevel::Warn, "sarvik");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("In 3:11-12: $x\nNon-global `$x` should not start with `$`.")) << warnings[0];
  }
  EGraph strict = EGraph::make_default();
  strict.set_strict_mode(true);
  auto refused = strict.parse_and_run_program(std::nullopt, program);
  ASSERT_FALSE(refused.ok());
  const auto* type = refused.error().get_if<Error::TypeError>();
  ASSERT_NE(type, nullptr) << refused.error().to_string();
  EXPECT_EQ(type->error.kind(), sarvik::TypeError::Kind::NonGlobalPrefixed);
}

// A pure call repeated in one action takes the first call's result, and
// only a call of the same primitive on the same arguments does: (A) was
// made first, so it orders below (B). Each row's last columns repeat an
// earlier call; a reuse keyed on the arguments alone or on the primitive
// alone puts (B) where (A) belongs.
TEST_P(EGraphPrograms, RepeatedPureCallsInOneActionKeepTheirResults) {
  sarvik::ScopedThreadCount threads(GetParam());
  struct Case {
    const char* action;
    const char* printed;
  };
  const Case cases[] = {
      // The same primitive on the same arguments, then on other arguments.
      {"(r (ordering-max x y) (ordering-min x y) (ordering-max x x) (ordering-min x y))",
       "(\n   (r (B) (A) (A) (A)) -> (r (B) (A) (A) (A))\n)\n"},
      // The other primitive on the same arguments, and the arguments swapped.
      {"(r (ordering-min x y) (ordering-max x y) (ordering-max y x) (ordering-min y x))",
       "(\n   (r (A) (B) (B) (A)) -> (r (A) (B) (B) (A))\n)\n"},
      // A call repeated within another call's arguments.
      {"(r (ordering-max (ordering-min x y) y) (ordering-min x y) (ordering-min (ordering-min x y) y) (A))",
       "(\n   (r (B) (A) (A) (A)) -> (r (B) (A) (A) (A))\n)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const std::string program = std::string(
                                    "(sort E)\n(constructor A () E)\n(constructor B () E)\n(relation r (E E E E))\n"
                                    "(rule ((= x (A)) (= y (B))) (") +
                                c.action + "))\n(A)\n(B)\n(run 1)\n(print-function r)";
    EGraph egraph = EGraph::make_default();
    auto outputs = egraph.parse_and_run_program(std::nullopt, program);
    ASSERT_TRUE(outputs.ok()) << outputs.error().to_string();
    std::string printed;
    for (const auto& output : outputs.value()) printed += output.to_string();
    EXPECT_EQ(printed, c.printed);
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, EGraphPrograms, ::testing::Values(1u, 15u));

sarvik::report::RunReport one_run(const char* ruleset) {
  return sarvik::report::RunReport::singleton(ruleset, sarvik::report::IterationReport{});
}

TEST(EGraph, PushAndPopRestoreTheStateButKeepNamesAndStatistics) {
  EGraph egraph;
  egraph.rulesets().insert({"kept", sarvik::Ruleset::plain()});
  egraph.overall_report().union_with(one_run("kept"));
  // A hint ending in a digit makes the generator record every name, so the
  // live generator holds names to lose as well as counts.
  const std::string fresh_before_push = egraph.symbol_gen().fresh("v");
  const std::string digit_before_push = egraph.symbol_gen().fresh("v1");
  egraph.push();
  EXPECT_EQ(egraph.saved_depth(), 1u);
  egraph.rulesets().insert({"undone", sarvik::Ruleset::plain()});
  ASSERT_TRUE(egraph.add_command("cmd", std::make_shared<Echo>()).ok());
  egraph.overall_report().union_with(one_run("undone"));
  const std::string fresh_before_pop = egraph.symbol_gen().fresh("v");
  // The push leaves the live generator as it was.
  EXPECT_NE(fresh_before_pop, fresh_before_push);
  EXPECT_NE(egraph.symbol_gen().fresh("v"), digit_before_push);
  const auto external = egraph.register_external_func(std::make_unique<sarvik::MatchCollector>(
      std::make_shared<sarvik::MatchBuffer>()));

  ASSERT_TRUE(egraph.pop().ok());
  EXPECT_EQ(egraph.saved_depth(), 0u);
  EXPECT_EQ(egraph.rulesets().size(), 2u);
  EXPECT_FALSE(egraph.rulesets().contains("undone"));
  EXPECT_TRUE(egraph.user_commands().empty());
  EXPECT_FALSE(egraph.parser().user_defined_commands().contains("cmd"));
  // The runs before the push and the undone run stay in the statistics;
  // fresh names go on counting.
  EXPECT_EQ(egraph.overall_report().iterations.size(), 2u);
  const std::string fresh_after_pop = egraph.symbol_gen().fresh("v");
  EXPECT_NE(fresh_after_pop, fresh_before_pop);
  EXPECT_NE(fresh_after_pop, fresh_before_push);
  EXPECT_NE(fresh_after_pop, digit_before_push);
  // The external function registered after push is gone again.
  EXPECT_EQ(egraph.register_external_func(std::make_unique<sarvik::MatchCollector>(
                std::make_shared<sarvik::MatchBuffer>())),
            external);

  auto again = egraph.pop();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), Error::Kind::Pop);
  EXPECT_EQ(egraph.rulesets().size(), 2u);
}

// The term-encoded e-graph: its switches, and a companion of its own
// that push copies deeply, so that pop also takes back what the companion
// declared after the push.
TEST(EGraph, TermEncodedEGraphOwnsItsCompanionThroughPushAndPop) {
  for (const bool proofs : {false, true}) {
    SCOPED_TRACE(proofs);
    EGraph egraph = EGraph::make_term_encoded(proofs);
    EXPECT_TRUE(egraph.proof_state().term_encoding);
    EXPECT_EQ(egraph.proof_state().proofs, proofs);
    ASSERT_NE(egraph.proof_state().unencoded_egraph, nullptr);
    EGraph& companion = *egraph.proof_state().unencoded_egraph;
    EXPECT_TRUE(companion.type_info().sorts().contains("i64"));
    EXPECT_EQ(companion.proof_state().unencoded_egraph, nullptr);
    ASSERT_TRUE(companion.parse_and_run_program(std::nullopt, "(datatype Kept (K))").ok());

    egraph.push();
    EGraph& live = *egraph.proof_state().unencoded_egraph;
    ASSERT_TRUE(live.parse_and_run_program(std::nullopt, "(datatype Undone (U))").ok());
    ASSERT_TRUE(egraph.pop().ok());

    const EGraph& restored = *egraph.proof_state().unencoded_egraph;
    EXPECT_TRUE(restored.type_info().sorts().contains("Kept"));
    EXPECT_FALSE(restored.type_info().sorts().contains("Undone"));
    EXPECT_TRUE(egraph.proof_state().term_encoding);
    EXPECT_EQ(egraph.proof_state().proofs, proofs);
  }
  // The default e-graph has no companion and records nothing.
  EGraph plain = EGraph::make_default();
  EXPECT_FALSE(plain.proof_state().term_encoding);
  EXPECT_FALSE(plain.proof_state().proofs);
  ASSERT_TRUE(plain.parse_and_run_program(std::nullopt, "(datatype Math (Num i64)) (Num 1)").ok());
  EXPECT_TRUE(plain.proof_commands().empty());
}

class ChooseNothing final : public sarvik::Scheduler {
 public:
  std::unique_ptr<Scheduler> clone() const override { return std::make_unique<ChooseNothing>(); }
  bool can_stop(const std::vector<std::string>&, const std::string&) override { return true; }
  bool filter_matches(const std::string&, const std::string&, sarvik::Matches&) override { return true; }
};

// After pop, a scheduled rule's record reads the buffer of the restored
// database's collector, holding what was buffered at push.
TEST(EGraph, PopRestoresSchedulerBuffersOfTheSavedCopy) {
  EGraph egraph;
  const auto id = egraph.add_scheduler(std::make_unique<ChooseNothing>());
  EXPECT_EQ(id, sarvik::SchedulerId(0));
  EXPECT_EQ(egraph.add_scheduler(std::make_unique<ChooseNothing>()), sarvik::SchedulerId(1));
  auto buffer = std::make_shared<sarvik::MatchBuffer>();
  buffer->values = {sarvik::Value(1)};
  const auto collector = egraph.register_external_func(std::make_unique<sarvik::MatchCollector>(buffer));
  const auto sort = std::make_shared<sarvik::EqSort>("M");
  egraph.schedulers()[0]->rules().insert(
      {"r", sarvik::SchedulerRuleInfo{{sarvik::ResolvedVar{"a", sort, false}}, buffer, collector, {}, {}, {}, true, {}, {}}});

  egraph.push();
  buffer->values.push_back(sarvik::Value(2));
  ASSERT_TRUE(egraph.pop().ok());
  const auto& restored = egraph.schedulers()[0]->rules().at("r");
  EXPECT_NE(restored.buffer, buffer);
  EXPECT_EQ(restored.buffer->values, std::vector<sarvik::Value>{sarvik::Value(1)});
  auto& in_db = dynamic_cast<sarvik::MatchCollector&>(egraph.database().external_function(collector));
  EXPECT_EQ(in_db.buffer(), restored.buffer);
}

// The sorts register their primitives through the e-graph: each backend
// copy first, the registry entry under its id.
TEST(EGraph, BaseSortsRegisterPrimitivesOnTheDatabase) {
  EGraph egraph;
  for (const auto& sort : sarvik::builtin_base_sorts()) ASSERT_TRUE(egraph.add_arcsort(sort, sarvik::Span()).ok());
  const auto* plus = egraph.type_info().get_prims("+");
  ASSERT_NE(plus, nullptr);
  // String, i64 and f64 so far, in sort order; the big-number sorts add
  // theirs after them.
  ASSERT_GE(plus->size(), 3u);
  for (std::size_t i = 1; i < plus->size(); ++i) EXPECT_LT((*plus)[i - 1].id, (*plus)[i].id);
  const auto next = egraph.register_external_func(std::make_unique<sarvik::MatchCollector>(
      std::make_shared<sarvik::MatchBuffer>()));
  EXPECT_LT(plus->back().id, next);

  // The second "+" is the i64 one (String registers before it).
  auto& db = egraph.database();
  const sarvik::Value args[] = {db.base_values().get<std::int64_t>(2), db.base_values().get<std::int64_t>(3)};
  sarvik::ExecutionState state(db);
  auto sum = db.external_function((*plus)[1].id).invoke(state, args);
  ASSERT_TRUE(sum.has_value());
  EXPECT_EQ(db.base_values().unwrap<std::int64_t>(*sum), 5);
}

// Dropping a long push history neither recurses per level nor leaks.
TEST(EGraph, DeepPushHistory) {
  auto egraph = std::make_unique<EGraph>();
  for (int i = 0; i < 20000; ++i) egraph->push();
  EXPECT_EQ(egraph->saved_depth(), 20000u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(egraph->pop().ok());
  EXPECT_EQ(egraph->saved_depth(), 19997u);
  egraph.reset();
}

}  // namespace egraph_test

namespace egraph_default_test {

using sarvik::EGraph;
using sarvik::Value;

std::vector<std::string> names(const auto& map) {
  std::vector<std::string> out;
  for (const auto& [name, value] : map) out.push_back(name);
  return out;
}

TEST(EGraphDefault, SortsPrimitivesAndRuleset) {
  EGraph egraph = EGraph::make_default();
  EXPECT_EQ(names(egraph.type_info().sorts()),
            (std::vector<std::string>{"Unit", "String", "bool", "i64", "f64", "BigInt", "BigRat"}));
  EXPECT_NE(egraph.type_info().get_presort("Set"), nullptr);
  EXPECT_NE(egraph.type_info().get_presort("Vec"), nullptr);
  EXPECT_EQ(names(egraph.rulesets()), std::vector<std::string>{""});
  EXPECT_TRUE(egraph.functions().empty());
  for (const char* name : {"!=", "bool-!=", "value-eq", "ordering-min", "ordering-max"}) {
    const auto* entries = egraph.type_info().get_prims(name);
    ASSERT_NE(entries, nullptr) << name;
    ASSERT_EQ(entries->size(), 1u) << name;
    // Only the two inequalities carry a validator.
    EXPECT_EQ(entries->front().validator.has_value(), std::string(name) == "!=" || std::string(name) == "bool-!=")
        << name;
  }
}

// Each comparison run through its backend copy on the e-graph's database.
TEST(EGraphDefault, ComparisonsCompareIdsUnsigned) {
  EGraph egraph = EGraph::make_default();
  auto& db = egraph.database();
  sarvik::ExecutionState state(db);
  auto run = [&](const char* name, std::uint32_t a, std::uint32_t b) -> std::optional<std::uint32_t> {
    const Value args[] = {Value(a), Value(b)};
    auto result = db.external_function(egraph.type_info().get_prims(name)->front().id).invoke(state, args);
    if (!result) return std::nullopt;
    return result->raw();
  };
  struct Row {
    const char* name;
    std::uint32_t a, b;
    std::optional<std::uint32_t> result;
  };
  const Row rows[] = {
      {"value-eq", 5, 5, 0u},          {"value-eq", 5, 6, std::nullopt},
      {"!=", 5, 5, std::nullopt},      {"!=", 5, 6, 0u},
      {"bool-!=", 5, 5, 0u},           {"bool-!=", 5, 6, 1u},
      {"ordering-max", 3, 4000000000u, 4000000000u},
      {"ordering-min", 3, 4000000000u, 3u},
      {"ordering-min", 7, 7, 7u},
  };
  for (const auto& row : rows) EXPECT_EQ(run(row.name, row.a, row.b), row.result) << row.name << " " << row.a;
  const Value one[] = {Value(1)};
  EXPECT_THROW(db.external_function(egraph.type_info().get_prims("!=")->front().id).invoke(state, one),
               corvane::InternalError);
}

// A batch evaluates a comparison in its own loop rather than through the
// primitive's call per row: each live row must get the call's answer and a
// row without one must be killed, in every operand shape and in both the
// binding and the assigning form. The comparisons read ids, whatever the
// arguments' sort, so one column of ids stands for every sort. A call of
// another arity still fails as the primitive's call does.
TEST(EGraphDefault, ComparisonsInABatchAnswerAsTheirCalls) {
  EGraph egraph = EGraph::make_default();
  auto& db = egraph.database();
  sarvik::ExecutionState state(db);
  // Equal ids, each order, ids past 2^31, and a dead row.
  const std::vector<Value> left = {Value(5), Value(5), Value(6), Value(3), Value(4000000000u),
                                   Value(0), Value(7), Value(0xfffffffeu)};
  const std::vector<Value> right = {Value(5), Value(6), Value(5), Value(4000000000u), Value(3),
                                    Value(0xfffffffeu), Value(7), Value(0)};
  const std::vector<bool> live = {true, true, true, true, true, true, false, true};
  const std::size_t n = left.size();
  constexpr Value kFilled = Value(9);
  struct Shape {
    const char* text;
    bool left_is_column;
    bool right_is_column;
  };
  const Shape shapes[] = {{"VV", true, true}, {"VC", true, false}, {"CV", false, true}};
  const Value constant = Value(5);
  for (const char* name : {"!=", "bool-!=", "value-eq", "ordering-min", "ordering-max"}) {
    sarvik::ExternalFunction& func = db.external_function(egraph.type_info().get_prims(name)->front().id);
    for (const Shape& shape : shapes) {
      for (bool assign : {false, true}) {
        SCOPED_TRACE(std::string(name) + " " + shape.text + (assign ? " assigned" : " bound"));
        sarvik::Bindings bindings;
        bindings.insert(sarvik::Variable(0), left);
        bindings.insert(sarvik::Variable(1), right);
        bindings.insert(sarvik::Variable(2), std::vector<Value>(n, kFilled));
        sarvik::Mask mask(n);
        for (std::size_t i = 0; i < n; ++i) {
          if (!live[i]) mask.kill(i);
        }
        const sarvik::QueryEntry args[] = {
            shape.left_is_column ? sarvik::QueryEntry::var(sarvik::Variable(0)) : sarvik::QueryEntry::constant(constant),
            shape.right_is_column ? sarvik::QueryEntry::var(sarvik::Variable(1))
                                  : sarvik::QueryEntry::constant(constant)};
        std::vector<Value> expected(n, assign ? kFilled : sarvik::kStaleValue);
        std::vector<bool> expected_live(n, false);
        for (std::size_t i = 0; i < n; ++i) {
          if (!live[i]) continue;
          const Value row[] = {shape.left_is_column ? left[i] : constant, shape.right_is_column ? right[i] : constant};
          const std::optional<Value> answer = func.invoke(state, row);
          expected_live[i] = answer.has_value();
          if (answer) expected[i] = *answer;
        }
        const sarvik::Variable out = assign ? sarvik::Variable(2) : sarvik::Variable(3);
        if (assign) {
          sarvik::invoke_batch_assign(func, state, mask, bindings, args, out);
        } else {
          sarvik::invoke_batch(func, state, mask, bindings, args, out);
        }
        const std::span<const Value> got = bindings.column(out);
        EXPECT_EQ(std::vector<Value>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n)), expected);
        std::vector<bool> got_live(n);
        for (std::size_t i = 0; i < n; ++i) got_live[i] = mask.is_live(i);
        EXPECT_EQ(got_live, expected_live);
      }
    }
    for (std::size_t arity : {1u, 3u}) {
      sarvik::Bindings bindings;
      bindings.insert(sarvik::Variable(0), left);
      sarvik::Mask mask(n);
      const std::vector<sarvik::QueryEntry> args(arity, sarvik::QueryEntry::var(sarvik::Variable(0)));
      EXPECT_THROW(sarvik::invoke_batch(func, state, mask, bindings, args, sarvik::Variable(3)),
                   corvane::InternalError)
          << name << " of " << arity;
    }
  }
}

TEST(EGraphDefault, InequalityValidatorsOnTerms) {
  EGraph egraph = EGraph::make_default();
  sarvik::TermDag dag;
  const std::size_t a = dag.lit(sarvik::Literal::integer(1));
  const std::size_t b = dag.lit(sarvik::Literal::integer(2));
  const auto& ne = *egraph.type_info().get_prims("!=")->front().validator;
  const auto& bool_ne = *egraph.type_info().get_prims("bool-!=")->front().validator;
  const std::size_t same[] = {a, a};
  const std::size_t differ[] = {a, b};
  EXPECT_EQ(ne->validate(dag, same), std::nullopt);
  EXPECT_EQ(dag.to_string(*ne->validate(dag, differ)), "()");
  EXPECT_EQ(dag.to_string(*bool_ne->validate(dag, same)), "false");
  EXPECT_EQ(dag.to_string(*bool_ne->validate(dag, differ)), "true");
}

}  // namespace egraph_default_test
