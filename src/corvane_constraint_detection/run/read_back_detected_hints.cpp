// The untraced run's read-back of `hint_detected`: the rows' extraction
// costs once, then each chunk of rows decoded on the engine's pool, from
// the chosen rows directly or from the rows' rebuilt terms.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "corvane_constraint_detection/run/decoded_hints.h"
#include "corvane_constraint_detection/run/detect_constraint_hints.h"
#include "corvane_constraint_detection/vocabulary/detected_hint_row_reading.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/extraction/function_row_listing.h"

namespace corvane::detection {

namespace {

// Rows per chunk: a row takes some microseconds to rebuild and decode,
// and a chunk may start a thread of its own for a deep row.
constexpr std::size_t kRowsPerChunk = 256;

using Chunk = DetectedHintRows::DecodedChunk;

// The chunk's rows with every term rebuilt, then decoded.
void rebuild_and_decode(sarvik::EGraph& egraph, const sarvik::FunctionRowListing& listing, std::size_t begin,
                        std::size_t end, Chunk& chunk) {
  // The rebuild shares sub-terms by e-class through its cache, and
  // e-classes whose terms are equal are one e-class after the schedule's
  // rebuild, so looking each new term up in the store found nothing.
  sarvik::TermDag termdag;
  termdag.append_applications_unshared();
  sarvik::FunctionRowTerms terms = listing.terms(egraph, begin, end, std::move(termdag));
  chunk.termdag = std::move(terms.termdag);
  chunk.terms.reserve(terms.terms.size());
  // The argument of each row's (hint_detected h), as the printed rows are
  // read.
  for (const sarvik::TermId call : terms.terms) chunk.terms.push_back(chunk.termdag.get(call).children()[0]);
  chunk.decoded = decode_hint_terms(chunk.termdag, chunk.terms);
}

// The walk's lists, kept by a chunk from row to row: each row's output
// is walked, and lists made for each walk had cost a heap block per row.
struct TermWalk {
  std::vector<sarvik::Extractor::NodeRef> pending;
  std::vector<sarvik::Extractor::NodeRef> elements;
  absl::flat_hash_set<std::uint32_t> seen;
  std::string head;
};

// Whether the rebuild would make the node's term: every e-class below it
// has a chosen row. On an explicit stack, each e-class below the node
// once; `known`, whose term the rebuild makes, is not walked.
bool has_term(const sarvik::Extractor& extractor, sarvik::EGraph& egraph, const sarvik::Extractor::NodeRef& node,
              const sarvik::Extractor::NodeRef& known, TermWalk& walk) {
  using Kind = sarvik::Extractor::Column::Kind;
  std::vector<sarvik::Extractor::NodeRef>& pending = walk.pending;
  std::vector<sarvik::Extractor::NodeRef>& elements = walk.elements;
  absl::flat_hash_set<std::uint32_t>& seen = walk.seen;
  std::string& head = walk.head;
  pending.assign(1, node);
  seen.clear();
  while (!pending.empty()) {
    const sarvik::Extractor::NodeRef at = pending.back();
    pending.pop_back();
    if (at.column.kind == Kind::Primitive) continue;
    const auto children = extractor.node_children(egraph, at, head, elements);
    if (!children) return false;
    for (std::size_t i = 0; i < children->size(); ++i) {
      const sarvik::Extractor::NodeRef child = (*children)[i];
      if (child.column.kind != Kind::EClass) {
        pending.push_back(child);
        continue;
      }
      if (child.value == known.value && child.column.sort == known.column.sort) continue;
      if (seen.insert(child.value.raw()).second) pending.push_back(child);
    }
  }
  return true;
}

// The hint of row `row` read from the chosen rows, its columns then marked
// as the rebuild marks them; none when the reader declines it.
std::optional<ConstraintHint> read_row(sarvik::EGraph& egraph, const sarvik::FunctionRowListing& listing,
                                       HintRowReader& reader, TermWalk& walk, std::size_t row) {
  const std::optional<sarvik::Extractor::NodeRef> hint = listing.column_node(row, 0);
  if (!hint) return std::nullopt;
  std::optional<ConstraintHint> read = reader.hint(*hint);
  if (!read) return std::nullopt;
  listing.mark_rebuilt(row, 0);
  // The output of a relation's row, (hint_detected h) over the row's own
  // hint: a value without a term leaves it unmarked, as the rebuild
  // leaves it.
  const std::optional<sarvik::Extractor::NodeRef> output = listing.column_node(row, 1);
  if (output && has_term(listing.extractor(), egraph, *output, *hint, walk)) listing.mark_rebuilt(row, 1);
  return read;
}

// The chunk's rows read from the chosen rows where the reader takes them;
// the rest rebuilt one by one into the chunk's store and decoded from
// their terms, in row order among themselves. Rebuilding a row's terms
// was most of the read-back's cost, and a hint's decoding builds the same
// value from the rows as from the term.
void read_and_decode(sarvik::EGraph& egraph, const sarvik::FunctionRowListing& listing, std::size_t begin,
                     std::size_t end, Chunk& chunk) {
  HintRowReader reader(listing.extractor(), egraph);
  TermWalk walk;
  std::vector<std::optional<ConstraintHint>> read;
  read.reserve(end - begin);
  std::vector<sarvik::TermId> rebuilt;
  chunk.termdag.append_applications_unshared();
  std::vector<sarvik::Value> ahead;
  for (std::size_t row = begin; row < end; ++row) {
    // The next few rows' chosen rows are loaded level by level before
    // they are read, as the rebuild loads its rows' terms: reading a
    // hint waits on each of its chosen rows in turn, where a few dozen
    // hints' loads overlap.
    if ((row - begin) % sarvik::FunctionRowListing::kRowsPrefetched == 0) {
      listing.prefetch_column(row, std::min(end, row + sarvik::FunctionRowListing::kRowsPrefetched), 0, ahead);
    }
    read.push_back(read_row(egraph, listing, reader, walk, row));
    if (read.back()) continue;
    sarvik::FunctionRowTerms terms = listing.terms(egraph, row, row + 1, std::move(chunk.termdag));
    chunk.termdag = std::move(terms.termdag);
    rebuilt.push_back(chunk.termdag.get(terms.terms[0]).children()[0]);
  }
  std::vector<sarvik_conversion::ConversionResult<ConstraintHint>> decoded = decode_hint_terms(chunk.termdag, rebuilt);
  chunk.terms.reserve(read.size());
  chunk.decoded.reserve(read.size());
  std::size_t next = 0;
  for (std::optional<ConstraintHint>& hint : read) {
    if (hint) {
      chunk.terms.push_back(Chunk::kNoTerm);
      chunk.decoded.emplace_back(std::move(*hint));
      continue;
    }
    chunk.terms.push_back(rebuilt[next]);
    chunk.decoded.push_back(std::move(decoded[next]));
    ++next;
  }
}

}  // namespace

// A row's term depends on the costs and the instance only, and rebuilding
// every row into one store on one thread was over half of the listing at
// 10^4 single hints. A chunk keeps its own store and cache, so its rows
// share no term with another chunk's; the texts of the terms, and so their
// decodings, do not depend on that.
sarvik::EngineResult<DetectedHintRows> read_back_detected_hints(sarvik::EGraph& egraph,
                                                                std::optional<std::uint64_t> max_hints,
                                                                RowTerms row_terms) {
  const auto found = egraph.functions().find("hint_detected");
  if (found == egraph.functions().end() || max_hints == std::uint64_t{0} ||
      egraph.backend().table_size(found->second.backend_id) == 0) {
    return DetectedHintRows(CORVANE_TRY(list_detected_hints(egraph, max_hints)));
  }
  const sarvik::FunctionRowListing listing = CORVANE_TRY(
      sarvik::FunctionRowListing::list_printed(egraph, "hint_detected", max_hints, sarvik::PrintFunctionMode::Default));
  const std::size_t count = listing.size();
  const std::size_t chunk_rows = sarvik::parallel_chunk_size(count, kRowsPerChunk);
  std::vector<Chunk> chunks((count + chunk_rows - 1) / chunk_rows);
  // The reader needs a row of one input and its output.
  const bool read_rows = row_terms == RowTerms::Dropped && found->second.schema.input.size() == 1;
  sarvik::parallel_for(
      count,
      [&](std::size_t begin, std::size_t end) {
        Chunk& chunk = chunks[begin / chunk_rows];
        if (read_rows) {
          read_and_decode(egraph, listing, begin, end, chunk);
        } else {
          rebuild_and_decode(egraph, listing, begin, end, chunk);
        }
      },
      kRowsPerChunk);
  listing.log_columns();
  return DetectedHintRows(std::move(chunks));
}

}  // namespace corvane::detection
