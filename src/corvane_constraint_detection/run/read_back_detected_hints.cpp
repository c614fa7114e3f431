// The untraced run's read-back of `hint_detected`: the rows' extraction
// costs once, then the terms of each chunk of rows rebuilt and decoded on
// the engine's pool.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/run/decoded_hints.h"
#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/extraction/function_row_listing.h"

namespace corvane::detection {

namespace {

// Rows per chunk: a row takes some microseconds to rebuild and decode,
// and a chunk may start a thread of its own for a deep row.
constexpr std::size_t kRowsPerChunk = 256;

}  // namespace

// A row's term depends on the costs and the instance only, and rebuilding
// every row into one store on one thread was over half of the listing at
// 10^4 single hints. A chunk keeps its own store and cache, so its rows
// share no term with another chunk's; the texts of the terms, and so their
// decodings, do not depend on that.
sarvik::EngineResult<DetectedHintRows> read_back_detected_hints(sarvik::EGraph& egraph,
                                                                std::optional<std::uint64_t> max_hints) {
  const auto found = egraph.functions().find("hint_detected");
  if (found == egraph.functions().end() || max_hints == std::uint64_t{0} ||
      egraph.backend().table_size(found->second.backend_id) == 0) {
    return DetectedHintRows(CORVANE_TRY(list_detected_hints(egraph, max_hints)));
  }
  const sarvik::FunctionRowListing listing = CORVANE_TRY(
      sarvik::FunctionRowListing::list_printed(egraph, "hint_detected", max_hints, sarvik::PrintFunctionMode::Default));
  const std::size_t count = listing.size();
  const std::size_t chunk_rows = sarvik::parallel_chunk_size(count, kRowsPerChunk);
  std::vector<DetectedHintRows::DecodedChunk> chunks((count + chunk_rows - 1) / chunk_rows);
  sarvik::parallel_for(
      count,
      [&](std::size_t begin, std::size_t end) {
        // The rebuild shares sub-terms by e-class through its cache, and
        // e-classes whose terms are equal are one e-class after the
        // schedule's rebuild, so looking each new term up in the store
        // found nothing.
        sarvik::TermDag termdag;
        termdag.append_applications_unshared();
        sarvik::FunctionRowTerms terms = listing.terms(egraph, begin, end, std::move(termdag));
        DetectedHintRows::DecodedChunk& chunk = chunks[begin / chunk_rows];
        chunk.termdag = std::move(terms.termdag);
        chunk.terms.reserve(terms.terms.size());
        // The argument of each row's (hint_detected h), as the printed
        // rows are read.
        for (const sarvik::TermId call : terms.terms) chunk.terms.push_back(chunk.termdag.get(call).children()[0]);
        chunk.decoded = decode_hint_terms(chunk.termdag, chunk.terms);
      },
      kRowsPerChunk);
  listing.log_columns();
  return DetectedHintRows(std::move(chunks));
}

}  // namespace corvane::detection
