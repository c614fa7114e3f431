// A detection run at 1 and 15 worker threads: the same outcome and the
// same report counts at both.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane_constraint_detection/analysis/model_analysis.h"
#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/tests/detection_run_fixtures.h"
#include "corvane_constraint_detection/run/decoded_hints.h"
#include "corvane_constraint_detection/run/detection_hooks.h"
#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/kept_egraphs.h"
#include "corvane_sarvik/simplifier/engine_simplifier.h"
#include "corvane_typing/typing_depth.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/nonce.h"

namespace corvane::detection {
namespace detection_run_threads_test {

// The iteration count and the matches of the run's report.
std::string report_counts(std::size_t threads) {
  sarvik::ScopedThreadCount count(threads);
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("detection_threads_" + std::to_string(::getpid()) + "_" +
                                      std::to_string(threads) + ".json");
  DetectionSettings settings = *DetectionSettings::from_config(ConstraintDetectionConfig::default_settings());
  settings.report_path = path.string();
  const ast::Located<model::Problem> problem(detection_fixtures::sample_problem());
  auto rows = detect_constraint_hints(problem, settings);
  EXPECT_TRUE(rows.ok());
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::filesystem::remove(path);
  // The times differ from run to run; what is counted does not.
  std::string counts;
  const std::string json = text.str();
  for (std::size_t at = json.find("\"num_matches_per_rule\""); at != std::string::npos && at < json.size();) {
    const std::size_t end = json.find('}', at);
    counts += json.substr(at, end - at);
    at = json.find("\"num_matches_per_rule\"", end);
  }
  return std::to_string(rows.ok() ? rows.value().row_count() : 99) + counts;
}

TEST(DetectionRunThreads, OneAndFifteenWorkersAgree) { EXPECT_EQ(report_counts(1), report_counts(15)); }

using namespace detection_fixtures;

constexpr std::int64_t kGroups = 300;

// Four constraints a group, past the count whose sides are converted
// ahead on the pool: sums of binaries against integers, a float sum with
// a float constant (its literal 2 also appears as an integer, so the
// record joins the two types), a big-M bound, and every fiftieth group a
// sum over a lambda, whose binder draws names from the run's one
// generator; one constraint too deep for detection and a family among
// them. Ahead of the family, which draws names in place, every seventh
// group adds a sum over a lambda, every third of them with a sum over a
// second lambda inside, so that rows converted on the workers draw
// different counts of names from the ranges handed out to them.
model::Problem many_constraints(bool with_deep = true) {
  ModelBuilder m;
  m.variable("x", {u_int(kGroups), u_int(3)}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  m.variable("y", {u_int(kGroups)}, u_float(0), u_float(10));
  model::Problem p = m.problem;
  auto x = [](std::int64_t i, std::int64_t j) { return u_at("x", {u_int(i), u_int(j)}); };
  auto name = [](const char* kind, std::int64_t i) {
    std::string n = std::to_string(i);
    return std::string(kind) + std::string(4 - n.size(), '0') + n;
  };
  for (std::int64_t i = 0; i < kGroups; ++i) {
    add(p, single(p, name("a", i), u_le(u_add(x(i, 0), x(i, 1)), u_int(1))));
    if (i % 7 == 0) {
      LExpr term = u_at("x", {u_int(i), u_bvar(0, 0)});
      if (i % 3 == 0) {
        LExpr inner = u_sum(u_map(u_lam(u_at("x", {u_int(i), u_bvar(0, 0)})), u_to_set(u_int(2))));
        term = u_add(std::move(term), std::move(inner));
      }
      LExpr row = u_sum(u_map(u_lam(std::move(term)), u_to_set(u_int(3))));
      add(p, single(p, name("a", i) + "sum", u_le(std::move(row), u_int(2))));
    }
    add(p, single(p, name("b", i), u_ge(u_add(u_add(x(i, 1), x(i, 2)), u_float(2)), u_int(2))));
    add(p, single(p, name("c", i),
                  u_le(u_at("y", {u_int(i)}), u_arith(BinaryNumericOp::Mul, u_int(10), x(i, 2)))));
    if (i % 50 == 0) {
      LExpr row = u_sum(u_map(u_lam(u_at("x", {u_int(i), u_bvar(0, 0)})), u_to_set(u_int(3))));
      add(p, single(p, name("d", i), u_eq(row, u_int(1))));
    } else {
      add(p, single(p, name("d", i), u_eq(u_add(u_add(x(i, 0), x(i, 1)), x(i, 2)), u_int(1))));
    }
  }
  if (with_deep) {
    LExpr deep = x(0, 0);
    for (int k = 0; k < 70; ++k) deep = u_add(std::move(deep), x(1, k % 3));
    add(p, single(p, "b0150deep", u_le(std::move(deep), u_int(100))));
  }
  add(p, family(p, "c0150row", u_int(3), u_lam(u_le(u_at("x", {u_bvar(0, 0), u_int(0)}), u_int(1)))));
  return p;
}

// The commands of a traced run, nonces drawn from fixed bytes, the
// problem's depth told as `deepest`.
std::vector<std::string> traced_commands(std::size_t threads, const ast::Located<model::Problem>& problem,
                                         std::optional<std::size_t> deepest = std::nullopt) {
  sarvik::ScopedThreadCount count(threads);
  Nonce seed;
  seed.bytes.fill(7);
  const std::optional<Nonce> previous = set_nonce_source_for_testing(seed);
  DetectionSettings settings = *DetectionSettings::from_config(ConstraintDetectionConfig::default_settings());
  settings.max_iter = 1;
  settings.deepest_expression = deepest;
  DetectionTracer tracer({"hint_detected"});
  auto rows = detect_constraint_hints(problem, settings, &tracer);
  set_nonce_source_for_testing(previous);
  EXPECT_TRUE(rows.ok());
  return tracer.take().commands;
}

// What the engine is sent (every fact, the type records' order and types,
// the lambdas' names) is the same when the constraints' sides are
// converted on 15 workers as on one.
TEST(DetectionRunThreads, ConstraintsConvertedOnTheWorkersSendWhatOneThreadSends) {
  const ast::Located<model::Problem> problem(many_constraints());
  // The set optimisation the extension installs, which leaves a sum over
  // a plain range to be converted on the workers.
  const sarvik_ast::EgraphSimplifier* previous =
      sarvik_ast::install_egraph_simplifier(&sarvik_simplifier::engine_simplifier());
  const std::vector<std::string> one = traced_commands(1, problem);
  const std::vector<std::string> fifteen = traced_commands(15, problem);
  sarvik_ast::install_egraph_simplifier(previous);
  ASSERT_EQ(fifteen.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(fifteen[i], one[i]) << "command " << i;
}

// The rows' kinds: a sum with a sum inside, a plain sum, a sum of no
// lambda (which draws no name).
enum class Row { DoubleSum, Sum, NoLambda };

// Rows of `kinds` in turn, by name in that order. The workers convert each
// row over the range it would take if every row drew as many names as the
// first.
model::Problem drawing_rows(const std::vector<Row>& kinds) {
  constexpr std::int64_t kRows = 1100;
  ModelBuilder m;
  m.variable("x", {u_int(kRows), u_int(3)}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  model::Problem p = m.problem;
  auto x_at = [](std::int64_t i, LExpr j) { return u_at("x", {u_int(i), std::move(j)}); };
  for (std::int64_t i = 0; i < kRows; ++i) {
    std::string n = std::to_string(i);
    const std::string name = "r" + std::string(4 - n.size(), '0') + n;
    LExpr row;
    switch (kinds[static_cast<std::size_t>(i) % kinds.size()]) {
      case Row::DoubleSum: {
        LExpr inner = u_sum(u_map(u_lam(x_at(i, u_bvar(0, 0))), u_to_set(u_int(2))));
        row = u_sum(u_map(u_lam(u_add(x_at(i, u_bvar(0, 0)), std::move(inner))), u_to_set(u_int(3))));
        break;
      }
      case Row::Sum:
        row = u_sum(u_map(u_lam(x_at(i, u_bvar(0, 0))), u_to_set(u_int(3))));
        break;
      case Row::NoLambda:
        row = u_add(u_add(x_at(i, u_int(0)), x_at(i, u_int(1))), x_at(i, u_int(2)));
        break;
    }
    add(p, single(p, name, u_le(std::move(row), u_int(2))));
  }
  return p;
}

// Whether the rows' guessed ranges held or not, the engine is sent at 15
// workers what it is sent at one.
TEST(DetectionRunThreads, RowsConvertedOverGuessedRangesSendWhatOneThreadSends) {
  struct Case {
    const char* what;
    std::vector<Row> kinds;
  };
  const Case cases[] = {
      {"every row drawing as many as the first", {Row::DoubleSum}},
      // The second row draws fewer from a range that is its own; the
      // third none; from the fourth on the ranges start elsewhere.
      {"fewer, then none", {Row::DoubleSum, Row::Sum, Row::NoLambda}},
      // The second row's range, its own start, is too short for it.
      {"more, then none", {Row::Sum, Row::DoubleSum, Row::NoLambda}},
  };
  const sarvik_ast::EgraphSimplifier* previous =
      sarvik_ast::install_egraph_simplifier(&sarvik_simplifier::engine_simplifier());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ast::Located<model::Problem> problem(drawing_rows(c.kinds));
    const std::vector<std::string> one = traced_commands(1, problem);
    const std::vector<std::string> fifteen = traced_commands(15, problem);
    ASSERT_EQ(fifteen.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(fifteen[i], one[i]) << "command " << i;
  }
  sarvik_ast::install_egraph_simplifier(previous);
}

// Rows over x and, from row 700 on, over z too, whose length is a
// placeholder's successor: z's type holds an expression that is neither a
// literal nor a name, so its record may read an environment. The records
// of the rows before are made on the pool in batches, beside the
// registration; a batch turns down the first row over z, whose records,
// and every later row's, are then made in place after the batches'.
model::Problem rows_reaching_a_computed_length() {
  constexpr std::int64_t kRows = 1100;
  ModelBuilder m;
  m.natural("n");
  m.variable("x", {u_int(kRows), u_int(3)}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  m.variable("z", {u_arith(BinaryNumericOp::Add, u_var("n"), u_int(1))}, u_float(0), u_float(1),
             model::DecisionVarKind::Binary);
  model::Problem p = m.problem;
  for (std::int64_t i = 0; i < kRows; ++i) {
    std::string n = std::to_string(i);
    LExpr row = u_add(u_at("x", {u_int(i), u_int(0)}), u_at("x", {u_int(i), u_int(1)}));
    if (i >= 700) row = u_add(std::move(row), u_at("z", {u_int(0)}));
    add(p, single(p, "r" + std::string(4 - n.size(), '0') + n, u_le(std::move(row), u_int(1))));
  }
  return p;
}

TEST(DetectionRunThreads, RowsWhoseRecordsAreMadeInPlaceAfterThePoolsSendWhatOneThreadSends) {
  const ast::Located<model::Problem> problem(rows_reaching_a_computed_length());
  const std::vector<std::string> one = traced_commands(1, problem);
  const std::vector<std::string> fifteen = traced_commands(15, problem);
  ASSERT_EQ(fifteen.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(fifteen[i], one[i]) << "command " << i;
}

// The depth of the deepest constraint side, as a compilation measures it.
std::size_t deepest_side(const model::Problem& p) {
  std::size_t deepest = 0;
  for (const auto& [name, definitions] : p.constraint_map) {
    for (const ast::Located<model::Constraint>& c : definitions) {
      if (const model::SimpleComparison* simple = c.inner.body.simple()) {
        deepest = std::max({deepest, typing::typing_nesting_depth(simple->left),
                            typing::typing_nesting_depth(simple->right)});
      } else {
        const model::ComparisonFamily& family = *c.inner.body.family();
        deepest = std::max({deepest, typing::typing_nesting_depth(family.domain.expr()),
                            typing::typing_nesting_depth(family.body.function().expr())});
      }
    }
  }
  return deepest;
}

// A run told the problem's measured depth sends what a run measuring each
// constraint sends, at 1 and 15 workers: every constraint when the depth
// is within the bound, and the deep one still left out when it is not.
TEST(DetectionRunThreads, AToldDepthLeavesOutWhatEachConstraintsOwnMeasureLeavesOut) {
  struct Case {
    const char* what;
    bool with_deep;
  };
  for (const Case& c : {Case{"a constraint past the bound", true}, Case{"every constraint within it", false}}) {
    SCOPED_TRACE(c.what);
    const ast::Located<model::Problem> problem(many_constraints(c.with_deep));
    const std::size_t deepest = deepest_side(problem.inner);
    EXPECT_EQ(deepest > kMaxDetectionDepth, c.with_deep);
    for (std::size_t threads : {1, 15}) {
      SCOPED_TRACE(threads);
      const std::vector<std::string> measured = traced_commands(threads, problem);
      const std::vector<std::string> told = traced_commands(threads, problem, deepest);
      ASSERT_EQ(told.size(), measured.size());
      for (std::size_t i = 0; i < measured.size(); ++i) EXPECT_EQ(told[i], measured[i]) << "command " << i;
    }
  }
}

// Runs that leave their records' freeing and their instance's restore to
// the pool, their rows decoded while that work may still run, read what a
// run that does both itself reads, and hand the restored instance on to
// the next run. Nonces come from fixed bytes: the lambdas' names are in
// the hints.
TEST(DetectionRunThreads, RunsRestoringTheirInstanceOnThePoolReadWhatOthersRead) {
  const ast::Located<model::Problem> problem(many_constraints());
  const DetectionSettings settings = *DetectionSettings::from_config(ConstraintDetectionConfig::default_settings());
  Nonce seed;
  seed.bytes.fill(7);
  auto hints = [&](sarvik::TaskScope* beside) {
    const std::optional<Nonce> previous = set_nonce_source_for_testing(seed);
    auto rows = detect_constraint_hints(problem, settings, nullptr, beside);
    set_nonce_source_for_testing(previous);
    EXPECT_TRUE(rows.ok());
    return rows.ok() ? decoded_hints(std::move(rows).value()) : std::vector<ConstraintHint>{};
  };
  for (std::size_t threads : {1, 15}) {
    SCOPED_TRACE(threads);
    sarvik::ScopedThreadCount count(threads);
    const std::vector<ConstraintHint> expected = hints(nullptr);
    EXPECT_FALSE(expected.empty());
    const std::size_t declared = sarvik_conversion::kept_egraphs_declared();
    for (int run = 0; run < 3; ++run) {
      sarvik::TaskScope beside;
      const std::vector<ConstraintHint> read = hints(&beside);
      beside.wait();
      EXPECT_TRUE(read == expected) << "run " << run;
    }
    EXPECT_EQ(sarvik_conversion::kept_egraphs_declared(), declared);
  }
}

}  // namespace detection_run_threads_test
}  // namespace corvane::detection
