// The simplifications of one display, asked once each and run together.
// A display asks the simplifier about every fold, membership and domain it
// renders, and many are alike (the same sum under fifty constraints), so
// the answers are kept for the display by the structure of the question:
// the input, and the facts its run reads. The display renders twice when
// it has to: the first pass records the exact membership and comprehension
// questions it cannot answer yet and declines them, those run together on
// shared instances (see shared_run.h), and the second pass renders with
// every answer known, running whatever is still new on its own. Rendering
// without the engine takes a small fraction of one run, so the pass that
// is thrown away costs little, and the text is the one a fresh instance
// per question gives.
//
// The batch of a display belongs to the thread that renders it; a render
// moved onto a deep-stack worker asks the simplifier directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_latex/engine/set_kinds.h"
#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/ast/type_table.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::latex_engine {

// What the simplifier was asked.
enum class QuestionKind : std::uint8_t { Membership, Comprehension };

struct DisplayQuestion {
  QuestionKind kind = QuestionKind::Membership;
  bool approximate = false;
  // The expression, or the comprehension as a set comprehension, and the
  // facts its run enters, in record order.
  LaTeXExpr input;
  std::vector<sarvik_ast::TypeTableEntry<sarvik_ast::LaTeXUniverse>> facts;
  // The roots the run adds: the binders' encodings, or the comprehension's.
  std::vector<sarvik::Expr> roots;
  // The roots and the facts' expressions and types as the engine reads
  // them, each bound variable's nonce replaced by its place among the
  // nonces: the conversions draw new nonces every time, and a run's
  // answer does not depend on which.
  std::string key;
  std::uint64_t hash = 0;

  friend bool operator==(const DisplayQuestion& a, const DisplayQuestion& b);
};

// The question for `input` with the facts about the sets of `sets`.
DisplayQuestion make_question(QuestionKind kind, bool approximate, LaTeXExpr input, const MembershipSets& sets,
                              sarvik_ast::TypeFacts<sarvik_ast::LaTeXUniverse> facts);

// The answer: the cheapest term of each root, decoded (carried onto each
// asker's own input), or nothing for a decline.
using DisplayAnswer = std::optional<std::vector<LaTeXExpr>>;

class DisplayBatch {
 public:
  // Becomes the calling thread's batch until destroyed.
  DisplayBatch();
  ~DisplayBatch();
  DisplayBatch(const DisplayBatch&) = delete;
  DisplayBatch& operator=(const DisplayBatch&) = delete;

  // The calling thread's batch, or null.
  static DisplayBatch* current();

  const DisplayAnswer* find(const DisplayQuestion& q) const;
  void store(DisplayQuestion q, DisplayAnswer a);

  // While recording, an exact membership or comprehension question not
  // answered yet is deferred (the renderer gets a decline) for the shared
  // run; any other is answered directly, unless a decline was given this
  // pass already: then the question may be one the real answer never
  // leads to, and it waits for the next pass.
  bool recording() const { return recording_; }
  bool defers(const DisplayQuestion& q) const;
  void defer(DisplayQuestion q);
  bool deferred_any() const { return deferred_any_; }

  // Runs the deferred exact questions together and stops recording.
  void run_deferred();

 private:
  DisplayBatch* previous_;
  bool recording_ = true;
  bool deferred_any_ = false;
  // In the order asked.
  std::vector<DisplayQuestion> deferred_;
  // Positions in deferred_ by hash; looked up only.
  absl::flat_hash_map<std::uint64_t, std::vector<std::size_t>> deferred_by_hash_;
  // Looked up only, never iterated.
  absl::flat_hash_map<std::uint64_t, std::vector<std::pair<DisplayQuestion, DisplayAnswer>>> answers_;
};

// Renders `render` (no side effects, so it may run twice) with a batch for
// its display; inside another display's batch, directly.
template <class Render>
auto render_with_display_batch(Render&& render) -> decltype(render()) {
  if (DisplayBatch::current() != nullptr) return render();
  DisplayBatch batch;
  try {
    auto text = render();
    if (!batch.deferred_any()) return text;
  } catch (...) {
    // A declined question can lead the first pass where the real answers
    // do not; only a pass without declines speaks for the display.
    if (!batch.deferred_any()) throw;
  }
  batch.run_deferred();
  return render();
}

}  // namespace corvane::latex_engine
