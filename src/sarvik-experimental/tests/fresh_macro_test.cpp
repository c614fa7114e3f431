// unstable-fresh! on the extended e-graph: the table a rule gets, the
// terms its matches make, its options and their errors, at 1 and 15
// worker threads.
#include <gtest/gtest.h>

#include <string>

#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/tests/program_text.h"

namespace sarvik::experimental {
namespace fresh_macro_test {

std::string run(EGraph& egraph, const std::string& text) { return program_text::run(egraph, text); }

// "(IN ...) OUT :cost C [:unextractable]" of a declared table.
std::string table(const EGraph& egraph, const std::string& name) {
  const auto it = egraph.functions().find(name);
  if (it == egraph.functions().end()) return "absent";
  const auto& decl = it->second.decl;
  std::string out;
  decl.schema.append_to(out);
  if (decl.cost) out += " :cost " + std::to_string(*decl.cost);
  if (decl.unextractable) out += " :unextractable";
  return out;
}

const char* const kProgram =
    "(datatype S (Leaf i64)) (relation R (i64)) (relation Out (i64 S)) (ruleset r)"
    "(rule ((R x)) ((let a (unstable-fresh! S)) (let b (unstable-fresh! S)) (Out x a) (Out x b)) :ruleset r)"
    "(R 1) (R 2) (run-schedule (run r))";

class FreshMacro : public ::testing::TestWithParam<std::size_t> {
 protected:
  ScopedThreadCount threads_{GetParam()};
  EGraph egraph_ = new_experimental();
};

TEST_P(FreshMacro, EachMatchGetsItsOwnStableTerms) {
  ASSERT_EQ(run(egraph_, kProgram), "");
  EXPECT_EQ(table(egraph_, "@GeneratedFreshTable"), "(i64 i64) S :cost 1");
  EXPECT_EQ(run(egraph_, "(print-size Out) (print-size @GeneratedFreshTable)"), "4\n4\n");
  EXPECT_EQ(egraph_.backend().table_size(egraph_.functions().at("@GeneratedFreshTable").backend_id), 4u);
  // The same match again makes no new terms; a new match makes two.
  EXPECT_EQ(run(egraph_, "(delete (R 1)) (R 1) (run-schedule (run r)) (print-size Out)"), "4\n");
  EXPECT_EQ(run(egraph_, "(R 3) (run-schedule (run r)) (print-size Out)"), "6\n");
}

TEST_P(FreshMacro, OptionsAndAQueryWithoutVariables) {
  ASSERT_EQ(run(egraph_, "(datatype S (Leaf i64)) (relation Out (S)) (relation Go ()) (Go)"
                         "(rule ((Go)) ((Out (unstable-fresh! S :cost 9 :cost 5 :unextractable))))"
                         "(rule ((Go)) ((Out (unstable-fresh! S))))"),
            "");
  EXPECT_EQ(table(egraph_, "@GeneratedFreshTable"), "(i64) S :cost 5 :unextractable");
  EXPECT_EQ(table(egraph_, "@GeneratedFreshTable1"), "(i64) S :cost 1");
}

TEST_P(FreshMacro, MalformedCallsGiveTheirMessages) {
  struct Case {
    const char* call;
    const char* message;
  };
  const Case cases[] = {
      {"(unstable-fresh!)", "unstable-fresh! requires at least 1 argument (the sort name)"},
      {"(unstable-fresh! 3)", "unstable-fresh! first argument must be a sort name"},
      {"(unstable-fresh! S 3)", "expected keyword argument (:cost or :unextractable)"},
      {"(unstable-fresh! S :fast)", "unknown option: :fast"},
      {"(unstable-fresh! S :cost)", ":cost requires a value"},
      {"(unstable-fresh! S :cost x)", ":cost value must be an integer"},
      {"(unstable-fresh! S :cost -1)", ":cost value must not be negative"},
  };
  ASSERT_EQ(run(egraph_, "(datatype S (Leaf i64)) (relation Out (S)) (relation R (i64))"), "");
  for (const Case& c : cases) {
    const std::string shown = run(egraph_, std::string("(rule ((R x)) ((Out ") + c.call + ")))");
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), std::string("parse error: ") + c.message) << c.call;
  }
  // The engine is usable after each refusal.
  EXPECT_EQ(run(egraph_, "(rule ((R x)) ((Out (unstable-fresh! S))))"), "");
}

TEST_P(FreshMacro, OnlyRuleActionsAreRewritten) {
  ASSERT_EQ(run(egraph_, "(datatype S (Leaf i64) (Wrap S))"), "");
  const std::string shown = run(egraph_, "(rewrite (Wrap x) (unstable-fresh! S))");
  // The type checker meets the call as it was written: its sort name is
  // no variable of the rewrite.
  EXPECT_EQ(shown, "error: In 1:36-36: S\nUnbound symbol S");
  EXPECT_EQ(table(egraph_, "@GeneratedFreshTable"), "absent");
  // With an argument the rewrite binds, the call itself is what is unknown.
  EXPECT_EQ(run(egraph_, "(rewrite (Wrap x) (unstable-fresh! x))"),
            "error: In 1:19-37: (unstable-fresh! x)\nUnbound function unstable-fresh!");
}

INSTANTIATE_TEST_SUITE_P(Threads, FreshMacro, ::testing::Values(1, 15));

}  // namespace fresh_macro_test
}  // namespace sarvik::experimental
