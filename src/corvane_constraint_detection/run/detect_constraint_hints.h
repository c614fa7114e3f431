// The detection run: one engine instance of the analysis universe for one
// compiled problem. It declares the typing layer, "propagation", the
// primitives and the detection rule sets, enters the namespace's facts and
// every constraint's comparison term with its sources, runs the schedule
// the settings describe and lists the rows of `hint_detected`. The engine
// instance lives for the call; the result holds only the listed rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_constraint_detection/run/detection_hooks.h"
#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "corvane_model/problem.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/term/term.h"
#include "corvane_zelqa_compiler/assembly/detection_settings.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/command_output.h"
#include "sarvik/front_end/termdag.h"
#include "support/result.h"

namespace corvane::detection {

// Whether a read-back keeps the term of every row, for a caller that
// looks at the rows (rows() below), or only the terms of the rows it
// decodes from their terms, for a caller that wants the hints alone.
enum class RowTerms : bool { Kept, Dropped };

// The rows of `hint_detected` a run listed: the outputs of its final
// print command, which own the listed rows and their term store, or the
// rows read back in chunks, each chunk with a store of its own and each
// row's decoding.
class DetectedHintRows {
 public:
  // A run of rows read back together: each row's hint argument term in
  // the chunk's store (kNoTerm for a row read without one), and its
  // decoding.
  struct DecodedChunk {
    static constexpr sarvik::TermId kNoTerm = static_cast<sarvik::TermId>(-1);
    sarvik::TermDag termdag;
    std::vector<sarvik::TermId> terms;
    std::vector<sarvik_conversion::ConversionResult<ConstraintHint>> decoded;
  };

  DetectedHintRows() = default;
  explicit DetectedHintRows(std::vector<sarvik::CommandOutput> outputs) : outputs_(std::move(outputs)) {}
  explicit DetectedHintRows(std::vector<DecodedChunk> chunks) : chunks_(std::move(chunks)) {}

  // One hint argument term with the store it lives in.
  struct Row {
    const sarvik::TermDag* termdag;
    sarvik::TermId term;
  };
  // The argument of every row of `hint_detected` listed, in row order:
  // the printed rows, then the decoded chunks' rows. A printed row that is
  // not an application of "hint_detected" to one argument, every other
  // output, and a chunk's row read without its term give nothing.
  std::vector<Row> rows() const;
  std::size_t row_count() const { return rows().size(); }
  // Only the printed rows, which are not decoded yet.
  std::vector<Row> printed_rows() const;
  const std::vector<DecodedChunk>& decoded_chunks() const { return chunks_; }
  // The decoded chunks moved out, leaving none: their hints are then
  // moved rather than copied.
  std::vector<DecodedChunk> take_decoded_chunks() { return std::exchange(chunks_, {}); }

 private:
  std::vector<sarvik::CommandOutput> outputs_;
  std::vector<DecodedChunk> chunks_;
};

// The outputs (print-function hint_detected [max_hints]) gives on an
// instance that declares hint_detected, made without the command's
// extraction over the whole instance when no row would be listed.
sarvik_conversion::RunResult list_detected_hints(sarvik::EGraph& egraph, std::optional<std::uint64_t> max_hints);

// The rows list_detected_hints lists, read back in fixed chunks of rows on
// the engine's pool, each chunk's terms rebuilt into a store of its own
// and decoded in the same task: the decodings, the terms' texts and the
// log records are those of list_detected_hints and decoded_hints at any
// thread count. With the row terms dropped, a row whose hint the chosen
// rows give directly (HintRowReader) has no term, and the others are
// rebuilt and decoded as before; the decodings and log records are the
// same.
sarvik::EngineResult<DetectedHintRows> read_back_detected_hints(sarvik::EGraph& egraph,
                                                                std::optional<std::uint64_t> max_hints,
                                                                RowTerms row_terms = RowTerms::Kept);

// The declarations every run starts from: the universe, the typing layer,
// the condition relations, "propagation", the primitives, the sign
// relations, the rule sets of the detection subsystem and the run's own
// tables. The first refusal ends them.
Result<Unit, ConstraintDetectionFailure> declare_detection_program(sarvik::EGraph& egraph);

// With a tracer (tests only), the run declares an instance of its own with
// the tracer attached, sends the print command even when no row would be
// listed, and hands the tracer the instance after the read-back. With
// `beside`, an untraced run leaves work that no result waits for to tasks
// of that scope (freeing its type records, restoring its kept instance),
// which the caller waits for once it has used the rows.
// `row_terms` applies to the untraced read-back; a traced run keeps every
// row's term.
Result<DetectedHintRows, ConstraintDetectionFailure> detect_constraint_hints(
    const ast::Located<model::Problem>& problem, const DetectionSettings& settings,
    DetectionTracer* tracer = nullptr, sarvik::TaskScope* beside = nullptr, RowTerms row_terms = RowTerms::Kept);

}  // namespace corvane::detection
