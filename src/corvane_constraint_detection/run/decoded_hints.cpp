#include "corvane_constraint_detection/run/decoded_hints.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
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

// Decodes rows [begin, end), row_at(i) each, into their slots. The chunk
// runs on a stack sized for its deepest row, measured once: every decoder
// inside then runs directly. A pool worker's stack is below the margin
// the deep-stack check keeps, so without this every row had started a
// thread of its own (10^4 rows took half a second at 15 threads). No rows
// start nothing: a chunk of the read-back whose rows were all read from
// their chosen rows has none to decode, and each such chunk on a worker
// had started a thread for them all the same.
template <typename RowAt>
void decode_rows(std::size_t begin, std::size_t end, const RowAt& row_at, std::vector<DecodedRow>& decoded) {
  if (begin == end) return;
  run_with_deep_stack(
      [&] {
        std::size_t deepest = 0;
        for (std::size_t i = begin; i < end; ++i) {
          const DetectedHintRows::Row row = row_at(i);
          deepest = std::max(deepest, sarvik_conversion::term_nesting_depth(*row.termdag, row.term));
        }
        return deepest;
      },
      sarvik_conversion::kNodeCodecStackBytesPerLevel,
      [&] {
        for (std::size_t i = begin; i < end; ++i) {
          const DetectedHintRows::Row row = row_at(i);
          decoded[i].emplace(sarvik_conversion::Term<ConstraintHint>::from_term(*row.termdag, row.term));
        }
      });
}

void decode_chunk(const std::vector<DetectedHintRows::Row>& rows, std::size_t begin, std::size_t end,
                  std::vector<DecodedRow>& decoded) {
  decode_rows(begin, end, [&](std::size_t i) { return rows[i]; }, decoded);
}

// A row kept, or skipped with its log record: a hint the caller owns is
// moved out, else copied.
template <class Decoded>
void keep_hint(const DetectedHintRows::Row& row, Decoded& hint, std::vector<ConstraintHint>& hints) {
  if (hint.ok()) {
    if constexpr (std::is_const_v<Decoded>) {
      hints.push_back(hint.value());
    } else {
      hints.push_back(std::move(hint).value());
    }
    return;
  }
  log_lazy(LogLevel::Debug, "corvane_constraint_detection", [&] {
    return "skipped a detected hint that does not decode: " + row.termdag->to_string(row.term) + ": " +
           hint.error().message();
  });
}

// The printed rows decoded, then the decoded chunks' hints.
template <class Chunks>
std::vector<ConstraintHint> hints_of(const DetectedHintRows& rows, Chunks& chunks) {
  const std::vector<DetectedHintRows::Row> listed = rows.printed_rows();
  std::vector<DecodedRow> decoded(listed.size());
  if (sarvik::should_parallelize_large(listed.size())) {
    sarvik::parallel_for(
        listed.size(), [&](std::size_t begin, std::size_t end) { decode_chunk(listed, begin, end, decoded); },
        kRowsPerChunk);
  } else {
    decode_chunk(listed, 0, listed.size(), decoded);
  }
  std::size_t count = listed.size();
  for (const DetectedHintRows::DecodedChunk& chunk : chunks) count += chunk.terms.size();
  std::vector<ConstraintHint> hints;
  hints.reserve(count);
  for (std::size_t i = 0; i < listed.size(); ++i) keep_hint(listed[i], *decoded[i], hints);
  for (auto& chunk : chunks) {
    for (std::size_t i = 0; i < chunk.terms.size(); ++i) {
      keep_hint(DetectedHintRows::Row{&chunk.termdag, chunk.terms[i]}, chunk.decoded[i], hints);
    }
  }
  return hints;
}

}  // namespace

// Each row decodes on its own into its own slot, so the rows are decoded
// in fixed chunks on the engine's pool and read back in row order: the
// hints and the log records are those of one pass at any thread count.
std::vector<ConstraintHint> decoded_hints(const DetectedHintRows& rows) {
  return hints_of(rows, rows.decoded_chunks());
}

// The chunks' hints are moved, so the mapping holds their only handles
// and frees their trees where it releases them (on the pool for a long
// list); the chunks' stores go on the pool here. Copied, 10^4 single rows'
// hints had been freed with their chunks on one thread at any count.
std::vector<ConstraintHint> decoded_hints(DetectedHintRows&& rows) {
  std::vector<DetectedHintRows::DecodedChunk> chunks = rows.take_decoded_chunks();
  std::vector<ConstraintHint> hints = hints_of(rows, chunks);
  if (sarvik::should_parallelize_large(hints.size())) {
    sarvik::parallel_for(
        chunks.size(),
        [&](std::size_t begin, std::size_t end) {
          for (std::size_t i = begin; i < end; ++i) DetectedHintRows::DecodedChunk released = std::move(chunks[i]);
        },
        1);
  }
  return hints;
}

std::vector<sarvik_conversion::ConversionResult<ConstraintHint>> decode_hint_terms(
    const sarvik::TermDag& termdag, std::span<const sarvik::TermId> terms) {
  std::vector<DecodedRow> decoded(terms.size());
  decode_rows(0, terms.size(), [&](std::size_t i) { return DetectedHintRows::Row{&termdag, terms[i]}; }, decoded);
  std::vector<sarvik_conversion::ConversionResult<ConstraintHint>> out;
  out.reserve(terms.size());
  for (DecodedRow& row : decoded) out.push_back(std::move(*row));
  return out;
}

}  // namespace corvane::detection
