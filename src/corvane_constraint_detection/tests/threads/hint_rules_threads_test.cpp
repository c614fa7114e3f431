// Every detection rule set at 1 and 15 worker threads on a few hundred
// constraint facts stated directly: the same hints, in the same order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_constraint_detection/run/decoded_hints.h"
#include "corvane_constraint_detection/tests/hint_rules_fixture.h"
#include "sarvik/concurrency/worker_pool.h"

namespace corvane::detection {
namespace hint_rules_threads_test {

using namespace hint_rules_fixture;

constexpr int kGroups = 100;

// Per group i: one-hot a_i + b_i == 1, and bin_i: p_i + q_i <= 1 with the
// big-M partners c_i <= 5 * p_i and d_i <= 5 * q_i, 0 <= c_i, d_i <= 5.
std::string facts() {
  std::string out;
  auto var = [](const std::string& n) { return "(FVar \"" + n + "\")"; };
  auto source = [](const std::string& comparison, const std::string& name) {
    return "(set (constraint_sources " + comparison + ") (set-of (MkConstraintSource \"" + name + "\" (Single))))\n";
  };
  for (int i = 0; i < kGroups; ++i) {
    const std::string n = std::to_string(i);
    for (const char* b : {"a", "b", "p", "q"}) {
      out += "(set (type_of " + var(b + n) + ") (ScalarTy (Binary) (Dynamic)))\n";
    }
    for (const char* c : {"c", "d"}) {
      out += "(set (type_of " + var(c + n) + ") (ScalarTy (Float) (Dynamic)))\n";
      out += "(have (Bin (Scalar 0.0) (BLeq) " + var(c + n) + "))\n(have (Bin " + var(c + n) +
             " (BLeq) (Scalar 5.0)))\n";
    }
    out += source("(Bin (Bin " + var("a" + n) + " (BAdd) " + var("b" + n) + ") (BEql) (Scalar 1.0))", "k" + n);
    out += source("(Bin (Bin " + var("p" + n) + " (BAdd) " + var("q" + n) + ") (BLeq) (Scalar 1.0))", "bin" + n);
    out += source("(Bin " + var("c" + n) + " (BLeq) (Bin (Scalar 5.0) (BMul) " + var("p" + n) + "))", "bc" + n);
    out += source("(Bin " + var("d" + n) + " (BLeq) (Bin (Scalar 5.0) (BMul) " + var("q" + n) + "))", "bd" + n);
  }
  return out;
}

std::vector<std::string> hints_at(std::size_t threads) {
  sarvik::ScopedThreadCount count(threads);
  std::string refused;
  sarvik::EGraph egraph = detection_engine({ConstraintHintName::OneHot, ConstraintHintName::Sos1}, refused);
  EXPECT_EQ(refused, "");
  EXPECT_EQ(run_text(egraph, facts()), "");
  EXPECT_EQ(run_detection(egraph, 5), "");
  return hint_rows(egraph);
}

TEST(HintRulesThreads, OneAndFifteenWorkersFindTheSameHints) {
  const std::vector<std::string> one = hints_at(1);
  // A one-hot, a binary SOS1 and a big-M SOS1 hint per group.
  EXPECT_EQ(one.size(), 3u * kGroups);
  EXPECT_EQ(hints_at(15), one);
}

std::vector<ConstraintHint> decoded_at(std::size_t threads, const DetectedHintRows& rows) {
  sarvik::ScopedThreadCount count(threads);
  return decoded_hints(rows);
}

// The rows of one run listed five times over, past the count that decodes
// in chunks on the pool, each time followed by a row that does not decode:
// the same hints at both thread counts, in row order, the bad rows skipped.
TEST(HintRulesThreads, DecodedRowsAgreeAtOneAndFifteenWorkers) {
  std::string refused;
  sarvik::EGraph egraph = detection_engine({ConstraintHintName::OneHot, ConstraintHintName::Sos1}, refused);
  ASSERT_EQ(refused, "");
  ASSERT_EQ(run_text(egraph, facts()), "");
  ASSERT_EQ(run_detection(egraph, 5), "");
  auto listed = list_detected_hints(egraph, std::nullopt);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed.value().size(), 1u);
  const auto* printed = listed.value().front().get_if<sarvik::CommandOutput::PrintFunction>();
  ASSERT_NE(printed, nullptr);
  ASSERT_EQ(printed->rows.size(), 3u * kGroups);
  sarvik::CommandOutput::PrintFunction many = *printed;
  many.rows.clear();
  const sarvik::TermId bad = many.termdag.app("hint_detected", {many.termdag.lit(sarvik::Literal::integer(7))});
  constexpr std::size_t kCopies = 5;
  for (std::size_t copy = 0; copy < kCopies; ++copy) {
    many.rows.insert(many.rows.end(), printed->rows.begin(), printed->rows.end());
    many.rows.emplace_back(bad, printed->rows.front().second);
  }
  std::vector<sarvik::CommandOutput> outputs;
  outputs.emplace_back(std::move(many));
  const DetectedHintRows rows(std::move(outputs));

  const std::vector<ConstraintHint> once = decoded_at(1, DetectedHintRows(std::move(listed).value()));
  ASSERT_EQ(once.size(), 3u * kGroups);
  const std::vector<ConstraintHint> one = decoded_at(1, rows);
  ASSERT_EQ(one.size(), kCopies * once.size());
  for (std::size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], once[i % once.size()]) << i;
  EXPECT_EQ(decoded_at(15, rows), one);
}

}  // namespace hint_rules_threads_test
}  // namespace corvane::detection
