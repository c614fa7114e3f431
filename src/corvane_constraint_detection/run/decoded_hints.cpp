#include "corvane_constraint_detection/run/decoded_hints.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "corvane_constraint_detection/vocabulary/detected_hint_terms.h"
#include "corvane_sarvik/node_nesting.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/deep_stack.h"
#include "support/log.h"

namespace corvane::detection {

namespace {

// Rows per chunk of the decoding: a row takes a few microseconds, and a
// chunk may start a thread of its own (below).
constexpr std::size_t kRowsPerChunk = 256;

using DecodedRow = std::optional<sarvik_conversion::ConversionResult<ConstraintHint>>;

// Decodes rows [begin, end) into their slots. The chunk runs on a stack
// sized for its deepest row, measured once: every decoder inside then runs
// directly. A pool worker's stack is below the margin the deep-stack check
// keeps, so without this every row had started a thread of its own (10^4
// rows took half a second at 15 threads).
void decode_chunk(const std::vector<DetectedHintRows::Row>& rows, std::size_t begin, std::size_t end,
                  std::vector<DecodedRow>& decoded) {
  run_with_deep_stack(
      [&] {
        std::size_t deepest = 0;
        for (std::size_t i = begin; i < end; ++i) {
          deepest = std::max(deepest, sarvik_conversion::term_nesting_depth(*rows[i].termdag, rows[i].term));
        }
        return deepest;
      },
      sarvik_conversion::kNodeCodecStackBytesPerLevel,
      [&] {
        for (std::size_t i = begin; i < end; ++i) {
          decoded[i].emplace(sarvik_conversion::Term<ConstraintHint>::from_term(*rows[i].termdag, rows[i].term));
        }
      });
}

}  // namespace

// Each row decodes on its own into its own slot, so the rows are decoded
// in fixed chunks on the engine's pool and read back in row order: the
// hints and the log records are those of one pass at any thread count.
std::vector<ConstraintHint> decoded_hints(const DetectedHintRows& rows) {
  const std::vector<DetectedHintRows::Row> listed = rows.rows();
  std::vector<DecodedRow> decoded(listed.size());
  if (sarvik::should_parallelize_large(listed.size())) {
    sarvik::parallel_for(
        listed.size(), [&](std::size_t begin, std::size_t end) { decode_chunk(listed, begin, end, decoded); },
        kRowsPerChunk);
  } else {
    decode_chunk(listed, 0, listed.size(), decoded);
  }
  std::vector<ConstraintHint> hints;
  hints.reserve(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    sarvik_conversion::ConversionResult<ConstraintHint>& hint = *decoded[i];
    if (hint.ok()) {
      hints.push_back(std::move(hint).value());
      continue;
    }
    const DetectedHintRows::Row& row = listed[i];
    log_lazy(LogLevel::Debug, "corvane_constraint_detection", [&] {
      return "skipped a detected hint that does not decode: " + row.termdag->to_string(row.term) + ": " +
             hint.error().message();
    });
  }
  return hints;
}

}  // namespace corvane::detection
