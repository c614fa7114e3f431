// Constant folding, the basic algebraic rules and the maximum and minimum
// laws on an engine instance declared as the detection run declares it:
// what each set adds, what its refusals say, and which equalities a short
// run of the sets establishes, checked in the engine's command language at
// 1 and 15 worker threads.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane_constraint_detection/rules/detection_rule_sets.h"
#include "corvane_constraint_detection/rules/min_max_rules.h"
#include "corvane_sarvik/simplification/simplification_primitives.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/tests/program_text.h"

namespace corvane::detection {
namespace algebraic_rule_sets_test {

using sarvik::EGraph;
using sarvik_conversion::DeclareResult;
using sarvik_conversion::SarvikConversionError;

void must(const DeclareResult& result) {
  if (!result.ok()) throw std::runtime_error(result.error().message());
}

// The universe, the typing layer, the condition relations, the
// simplification primitives and the sign relations: what the run declares
// before it loads these sets.
EGraph detection_engine() {
  EGraph egraph = sarvik::experimental::new_experimental();
  must(sarvik_conversion::declare_analysis_universe(egraph));
  must(sarvik_typing::declare_typing_rules(egraph));
  must(sarvik_conversion::declare_condition_functions(egraph));
  if (!sarvik_simplification::register_simplification_primitives(egraph).ok()) {
    throw std::runtime_error("the simplification primitives were refused");
  }
  for (const char* sign : {"non_zero", "positive", "negative"}) {
    if (!sarvik::prelude::add_relation(egraph, sign, {"Expr"}).ok()) throw std::runtime_error(sign);
  }
  return egraph;
}

EGraph with_both_sets() {
  EGraph egraph = detection_engine();
  must(declare_constant_folding_rules(egraph));
  must(declare_basic_algebraic_rules(egraph));
  return egraph;
}

// The rules of a set by kind: a bidirectional rewrite is two engine rules,
// named by the command's text with "=>" and "<=" after it.
struct RuleCounts {
  int rewrites = -1;
  int birewrites = -1;
  friend bool operator==(const RuleCounts&, const RuleCounts&) = default;
  friend std::ostream& operator<<(std::ostream& os, const RuleCounts& c) {
    return os << c.rewrites << " rewrites and " << c.birewrites << " birewrites";
  }
};

RuleCounts counts_of(const EGraph& egraph, const std::string& ruleset) {
  auto found = egraph.rulesets().find(ruleset);
  if (found == egraph.rulesets().end()) return {};
  int forward = 0;
  int backward = 0;
  int plain = 0;
  for (const auto& [name, rule] : found->second.rules()) {
    if (name.ends_with("=>")) {
      ++forward;
    } else if (name.ends_with("<=")) {
      ++backward;
    } else {
      ++plain;
    }
  }
  EXPECT_EQ(forward, backward) << ruleset;
  return {plain, forward};
}

class ThreadCount : public ::testing::TestWithParam<std::size_t> {
 protected:
  sarvik::ScopedThreadCount threads_{GetParam()};
};

using RuleSetBuilders = ThreadCount;

TEST_P(RuleSetBuilders, AddTheirCommandsOnce) {
  EGraph egraph = with_both_sets();
  EXPECT_EQ(counts_of(egraph, "CONSTANT_FOLDING"), (RuleCounts{39, 0}));
  EXPECT_EQ(counts_of(egraph, "BASIC_ALGEBRAIC_RULES"), (RuleCounts{57, 26}));

  // The maximum and minimum laws alone, into a set declared for them.
  EGraph alone = detection_engine();
  ASSERT_TRUE(sarvik::prelude::add_ruleset(alone, kBasicAlgebraicRules).ok());
  must(declare_min_max_rules(alone));
  EXPECT_EQ(counts_of(alone, kBasicAlgebraicRules), (RuleCounts{10, 4}));
}

struct Refusal {
  const char* what;
  DeclareResult (*builder)(EGraph&);
  // Texts the engine's message holds: what it refused, and the builder's
  // own source, which the command's span names.
  std::vector<std::string> mentions;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

TEST_P(RuleSetBuilders, RefuseAtTheirFirstCommandAndKeepWhatWasThere) {
  const std::vector<Refusal> cases = {
      {"second constant folding", declare_constant_folding_rules, {"CONSTANT_FOLDING", "constant_folding_rules.cpp"}},
      {"second basic algebra", declare_basic_algebraic_rules, {"BASIC_ALGEBRAIC_RULES", "basic_algebraic_rules.cpp"}},
      // Declared already: the laws go in a second time, so this one
      // succeeds; the refusal without the set is below.
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    EGraph egraph = with_both_sets();
    const DeclareResult result = c.builder(egraph);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), SarvikConversionError::Kind::SarvikError);
    EXPECT_EQ(result.error().message(),
              "Internal error: the e-graph engine failed during constraint detection.\n\n" + result.error().text());
    for (const std::string& text : c.mentions) {
      EXPECT_NE(result.error().text().find(text), std::string::npos) << result.error().text();
    }
    // Stopped at the declaration: nothing was added twice.
    EXPECT_EQ(counts_of(egraph, "CONSTANT_FOLDING"), (RuleCounts{39, 0}));
    EXPECT_EQ(counts_of(egraph, "BASIC_ALGEBRAIC_RULES"), (RuleCounts{57, 26}));
  }

  EGraph bare = detection_engine();
  const DeclareResult result = declare_min_max_rules(bare);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), SarvikConversionError::Kind::SarvikError);
  EXPECT_NE(result.error().text().find("BASIC_ALGEBRAIC_RULES"), std::string::npos) << result.error().text();
  EXPECT_NE(result.error().text().find("min_max_rules.cpp"), std::string::npos) << result.error().text();
  EXPECT_FALSE(bare.rulesets().contains(kBasicAlgebraicRules));
}

INSTANTIATE_TEST_SUITE_P(Threads, RuleSetBuilders, ::testing::Values(1, 15));

// One short run: a program of terms and facts, the sets run a few times,
// and a fact that must hold afterwards or must not.
struct Equality {
  const char* what;
  std::string setup;
  std::string check;
  bool holds;
};

void PrintTo(const Equality& c, std::ostream* os) { *os << c.what; }

const char* const kTerms =
    "(let x (FVar \"x\")) (let y (FVar \"y\")) (let z (FVar \"z\")) "
    "(let ninf (Scalar -inf)) (let pinf (Scalar inf))";

std::string run(EGraph& egraph, const std::string& text) { return sarvik::program_text::run(egraph, text); }

using ShortRuns = ThreadCount;

TEST_P(ShortRuns, EstablishExactlyTheirEqualities) {
  const std::vector<Equality> cases = {
      // Folding.
      {"sum of literals", "(let e (Bin (Scalar 2.0) (BAdd) (Scalar 3.0)))", "(= e (Scalar 5.0))", true},
      {"remainder", "(let e (Bin (Scalar 7.0) (BRem) (Scalar 3.0)))", "(= e (Scalar 1.0))", true},
      {"power", "(let e (Bin (Scalar 2.0) (BPow) (Scalar 10.0)))", "(= e (Scalar 1024.0))", true},
      {"minimum", "(let e (Bin (Scalar 2.0) (BMin) (Scalar -3.0)))", "(= e (Scalar -3.0))", true},
      {"less than", "(let e (Bin (Scalar 1.0) (BLt) (Scalar 2.0)))", "(= e (Bool true))", true},
      {"at least", "(let e (Bin (Scalar 1.0) (BGeq) (Scalar 2.0)))", "(= e (Bool false))", true},
      {"inequality keeps its form", "(let e (Bin (Scalar 1.0) (BNeq) (Scalar 2.0)))", "(= e (Bool v))", false},
      {"square root", "(let e (Call (PSqrt) (ConsExprs (Scalar 9.0) (NilExprs))))", "(= e (Scalar 3.0))", true},
      {"floor", "(let e (Call (PFloor) (ConsExprs (Scalar -2.5) (NilExprs))))", "(= e (Scalar -3.0))", true},
      // A primitive without a value for its operands leaves the node as
      // it is, and the run goes on.
      {"division by zero", "(let e (Bin (Scalar 1.0) (BDiv) (Scalar 0.0)))", "(= e (Scalar v))", false},
      {"remainder by zero", "(let e (Bin (Scalar 1.0) (BRem) (Scalar -0.0)))", "(= e (Scalar v))", false},
      {"square root of zero", "(let e (Call (PSqrt) (ConsExprs (Scalar 0.0) (NilExprs))))", "(= e (Scalar v))",
       false},
      {"logarithm of a negative", "(let e (Call (PLn) (ConsExprs (Scalar -1.0) (NilExprs))))", "(= e (Scalar v))",
       false},
      // Only finite results fold: infinity and NaN would each gather a
      // whole family of sums into one e-class.
      {"an infinite sum", "(let e (Bin pinf (BAdd) (Scalar 1.0)))", "(= e (Scalar v))", false},
      {"infinity plus minus infinity", "(let e (Bin pinf (BAdd) ninf))", "(= e (Scalar v))", false},
      {"a finite result of an infinite operand", "(let e (Bin (Scalar 1.0) (BDiv) ninf))", "(= e (Scalar -0.0))",
       true},
      {"a comparison with infinity", "(let e (Bin (Scalar 1.0) (BLt) pinf))", "(= e (Bool true))", true},
      {"two arguments are no unary call",
       "(let e (Call (PAbs) (ConsExprs (Scalar -1.0) (ConsExprs (Scalar 2.0) (NilExprs)))))", "(= e (Scalar v))",
       false},
      {"a variable argument", "(let e (Call (PAbs) (ConsExprs x (NilExprs))))", "(= e (Scalar v))", false},
      {"not", "(let e (Call (PNot) (ConsExprs (Bool true) (NilExprs))))", "(= e (Bool false))", true},
      {"difference of truths", "(let e (Bin (Bool true) (BDiff) (Bool true)))", "(= e (Bool false))", true},
      {"difference of truth and falsehood", "(let e (Bin (Bool true) (BDiff) (Bool false)))", "(= e (Bool true))",
       true},
      {"exclusive or", "(let e (Bin (Bool true) (BXor) (Bool false)))", "(= e (Bool true))", true},

      // Comparisons and moving terms.
      {"less than is greater than reversed", "(let e (Bin x (BLt) y))", "(= e (Bin y (BGt) x))", true},
      {"and back", "(let e (Bin y (BGt) x))", "(= e (Bin x (BLt) y))", true},
      {"equality is symmetric", "(let e (Bin x (BEql) y))", "(= e (Bin y (BEql) x))", true},
      {"a term moves across, then folds",
       "(let e (Bin (Bin (Bin x (BAdd) y) (BAdd) (Scalar 1.0)) (BEql) (Scalar 2.0)))",
       "(= e (Bin (Bin x (BAdd) y) (BEql) (Scalar 1.0)))", true},
      // A typed term whose opposite stands on one side is added to both,
      // and cancels there; a term from elsewhere in the e-graph is not.
      {"a typed opposite on the right is added to both sides",
       "(let e (Bin x (BLt) (Bin y (BAdd) (Call (PNeg) (ConsExprs z (NilExprs))))))"
       " (set (type_of z) (ScalarTy (Float) (Dynamic)))",
       "(= e (Bin (Bin x (BAdd) z) (BLt) (Bin (Bin y (BAdd) (Call (PNeg) (ConsExprs z (NilExprs)))) (BAdd) z)))",
       true},
      {"and cancels there", "(let e (Bin x (BLt) (Bin y (BAdd) (Call (PNeg) (ConsExprs z (NilExprs))))))"
       " (set (type_of z) (ScalarTy (Float) (Dynamic)))",
       "(= e (Bin (Bin x (BAdd) z) (BLt) y))", true},
      {"a typed opposite on the left moves right",
       "(let e (Bin (Bin y (BAdd) (Call (PNeg) (ConsExprs z (NilExprs)))) (BEql) x))"
       " (set (type_of z) (ScalarTy (Float) (Dynamic)))",
       "(= e (Bin y (BEql) (Bin x (BAdd) z)))", true},
      {"an untyped opposite is not added",
       "(let e (Bin x (BLt) (Bin y (BAdd) (Call (PNeg) (ConsExprs z (NilExprs)))))) (let s (Bin x (BAdd) z))",
       "(= e (Bin s (BLt) (Bin (Bin y (BAdd) (Call (PNeg) (ConsExprs z (NilExprs)))) (BAdd) z)))", false},
      {"a typed term of another expression is not added",
       "(let e (Bin x (BLt) y)) (set (type_of z) (ScalarTy (Float) (Dynamic)))",
       "(= e (Bin (Bin x (BAdd) z) (BLt) (Bin y (BAdd) z)))", false},

      // Sums and products.
      {"a typed term plus zero", "(set (type_of x) (ScalarTy (Integer) (Static)))",
       "(= x (Bin x (BAdd) (Scalar 0.0)))", true},
      {"difference as a sum", "(let e (Bin x (BSub) y))", "(= e (Bin x (BAdd) (Call (PNeg) (ConsExprs y (NilExprs)))))",
       true},
      {"a term plus itself", "(let e (Bin x (BAdd) x))", "(= e (Bin (Scalar 2.0) (BMul) x))", true},
      {"distribution", "(let e (Bin (Scalar 2.0) (BMul) (Bin x (BAdd) y)))",
       "(= e (Bin (Bin (Scalar 2.0) (BMul) x) (BAdd) (Bin (Scalar 2.0) (BMul) y)))", true},
      {"times minus one", "(let e (Bin x (BMul) (Scalar -1.0)))", "(= e (Call (PNeg) (ConsExprs x (NilExprs))))",
       true},
      {"into a sum's body", "(let e (Bin x (BMul) (Fold (Sum) (NilConditions) y)))",
       "(= e (Fold (Sum) (NilConditions) (Bin x (BMul) y)))", true},

      // Division and powers need signs, stated here as facts.
      {"division unknown to be safe", "(let e (Bin x (BDiv) y)) (let i (Bin y (BPow) (Scalar -1.0)))",
       "(= e (Bin x (BMul) i))", false},
      {"division by a non-zero", "(let e (Bin x (BDiv) y)) (non_zero y)",
       "(= e (Bin x (BMul) (Bin y (BPow) (Scalar -1.0))))", true},
      {"zero to an unknown power", "(let e (Bin (Scalar 0.0) (BPow) x))", "(= e (Scalar 0.0))", false},
      {"zero to a positive power", "(let e (Bin (Scalar 0.0) (BPow) x)) (positive x)", "(= e (Scalar 0.0))", true},
      {"an unknown base to the zeroth", "(let e (Bin x (BPow) (Scalar 0.0)))", "(= e (Scalar 1.0))", false},
      {"a positive base to the zeroth", "(let e (Bin x (BPow) (Scalar 0.0))) (positive x)", "(= e (Scalar 1.0))",
       true},
      {"a non-zero base is not positive", "(let e (Bin x (BPow) (Scalar 0.0))) (non_zero x)", "(= e (Scalar 1.0))",
       false},

      // Maximum and minimum.
      {"minimum with minus infinity", "(let e (Bin x (BMin) ninf))", "(= e ninf)", true},
      {"maximum with infinity", "(let e (Bin x (BMax) pinf))", "(= e pinf)", true},
      {"maximum with minus infinity of any term", "(let e (Bin x (BMax) ninf))", "(= e x)", false},
      {"maximum with minus infinity of minus infinity", "(let e (Bin x (BMax) ninf)) (union x ninf)", "(= e x)",
       true},
      {"absorption", "(let e (Bin x (BMin) (Bin x (BMax) y)))", "(= e x)", true},
      {"minimum over a maximum",
       "(let e (Bin x (BMin) (Bin y (BMax) z)))", "(= e (Bin (Bin x (BMin) y) (BMax) (Bin x (BMin) z)))", true},

      // Boolean laws.
      {"a conjunction with its negation",
       "(let e (Bin x (BAnd) (Call (PNot) (ConsExprs x (NilExprs)))))", "(= e (Bool false))", true},
      {"a disjunction with its negation gains no literal",
       "(let e (Bin x (BOr) (Call (PNot) (ConsExprs x (NilExprs)))))", "(= e (Bool v))", false},
      {"de Morgan", "(let e (Call (PNot) (ConsExprs (Bin x (BAnd) y) (NilExprs))))",
       "(= e (Bin (Call (PNot) (ConsExprs x (NilExprs))) (BOr) (Call (PNot) (ConsExprs y (NilExprs)))))", true},
      {"exclusive or with itself", "(let e (Bin x (BXor) x))", "(= e (Bool false))", true},
  };
  for (const Equality& c : cases) {
    SCOPED_TRACE(c.what);
    EGraph egraph = with_both_sets();
    ASSERT_EQ(run(egraph, std::string(kTerms) + " " + c.setup), "");
    ASSERT_EQ(run(egraph, "(run-schedule (repeat 3 (seq (run BASIC_ALGEBRAIC_RULES) (run CONSTANT_FOLDING))))"), "");
    const std::string checked = run(egraph, "(check " + c.check + ")");
    EXPECT_EQ(checked.empty(), c.holds) << checked;
    // A check that fails for a misspelt name proves nothing.
    if (!c.holds) {
      EXPECT_NE(checked.find("Check failed"), std::string::npos) << checked;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, ShortRuns, ::testing::Values(1, 15));

TEST(RuleSetRuns, GrowTheSameEGraphAtEveryThreadCount) {
  // Typed terms on both sides of two comparisons, one of them subtracted,
  // so that the rules which move typed terms across a comparison fire.
  const std::string program =
      std::string(kTerms) +
      " (let e (Bin (Bin x (BAdd) y) (BLeq) (Scalar 1.0)))"
      " (let f (Bin (Bin (Scalar 2.0) (BMul) x) (BEql) (Bin z (BSub) y)))"
      " (set (type_of x) (ScalarTy (Binary) (Dynamic))) (set (type_of y) (ScalarTy (Binary) (Dynamic)))"
      " (set (type_of z) (ScalarTy (Float) (Dynamic)))"
      " (run-schedule (repeat 3 (seq (saturate (run CONSTANT_FOLDING)) (run BASIC_ALGEBRAIC_RULES))))"
      " (print-size) (extract e) (extract f)";
  std::vector<std::string> outputs;
  for (std::size_t threads : {1, 15}) {
    sarvik::ScopedThreadCount scoped(threads);
    EGraph egraph = with_both_sets();
    outputs.push_back(run(egraph, program));
  }
  EXPECT_EQ(outputs[0].find("error"), std::string::npos) << outputs[0];
  EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace algebraic_rule_sets_test
}  // namespace corvane::detection
