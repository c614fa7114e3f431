// Every detection rule set at 1 and 15 worker threads on a few hundred
// constraint facts stated directly: the same hints, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane_constraint_detection/run/decoded_hints.h"
#include "corvane_constraint_detection/tests/hint_rules_fixture.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/log.h"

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

// What a read-back of the rows gives: each row's text, the hints, and every
// log record, the listing's and the decoding's.
struct ReadBack {
  std::vector<std::string> rows;
  std::vector<ConstraintHint> hints;
  std::vector<LogRecord> records;
  friend bool operator==(const ReadBack&, const ReadBack&) = default;
};

ReadBack read_back(sarvik::EGraph& egraph, std::optional<std::uint64_t> max_hints, std::size_t threads,
                   bool chunked) {
  sarvik::ScopedThreadCount count(threads);
  ScopedLogCapture capture;
  ReadBack out;
  DetectedHintRows rows;
  if (chunked) {
    auto read = read_back_detected_hints(egraph, max_hints);
    if (!read.ok()) return ReadBack{{"error: " + read.error().to_string()}, {}, {}};
    rows = std::move(read).value();
  } else {
    auto listed = list_detected_hints(egraph, max_hints);
    if (!listed.ok()) return ReadBack{{"error: " + listed.error().to_string()}, {}, {}};
    rows = DetectedHintRows(std::move(listed).value());
  }
  for (const DetectedHintRows::Row& row : rows.rows()) out.rows.push_back(row.termdag->to_string(row.term));
  out.hints = decoded_hints(rows);
  out.records = capture.records();
  // The detector's road moves the chunks' hints out and frees the chunks
  // on the pool: the same hints as the copies.
  EXPECT_EQ(decoded_hints(std::move(rows)), out.hints) << threads << " threads";
  return out;
}

// The rows read back in chunks against the one listing and its decoding,
// over more rows than a chunk holds, one of which does not decode (an
// index in the extension slot, which no hint holds), with and without a
// limit on the rows (one ending inside the second chunk): the same row
// texts, hints and log records at 1 and 15 workers.
TEST(HintRulesThreads, ChunkedReadBackAgreesWithTheListingAtOneAndFifteenWorkers) {
  std::string refused;
  sarvik::EGraph egraph = detection_engine({ConstraintHintName::OneHot, ConstraintHintName::Sos1}, refused);
  ASSERT_EQ(refused, "");
  ASSERT_EQ(run_text(egraph, facts()), "");
  ASSERT_EQ(run_detection(egraph, 5), "");
  ASSERT_EQ(run_text(egraph, "(hint_detected (OneHot (set-of (MkConstraintSource \"bad\" (Single))) (VarsVar \"q\" "
                             "(ConsExprs (Ext (MkNoExt)) (NilExprs)))))\n"),
            "");
  const struct {
    std::optional<std::uint64_t> max_hints;
    std::size_t rows;
  } cases[] = {{std::nullopt, 3 * kGroups + 1}, {std::uint64_t{270}, 270}, {std::uint64_t{1}, 1}};
  for (const auto& c : cases) {
    const ReadBack listed = read_back(egraph, c.max_hints, 1, false);
    ASSERT_EQ(listed.rows.size(), c.rows);
    if (!c.max_hints) {
      ASSERT_EQ(listed.hints.size(), 3u * kGroups);
      const auto skipped = std::count_if(listed.records.begin(), listed.records.end(), [](const LogRecord& r) {
        return r.level == LogLevel::Debug && r.message.starts_with("skipped a detected hint");
      });
      ASSERT_EQ(skipped, 1);
    }
    for (const std::size_t threads : {1, 15}) {
      EXPECT_EQ(read_back(egraph, c.max_hints, threads, true), listed) << threads << " threads";
    }
  }
}

}  // namespace hint_rules_threads_test
}  // namespace corvane::detection
