/*
 * Reduces each simplifier question to a canonical key and keeps the answers of one display under
 * it. make_question comes first, since lookup, deferral and storage all rely on its key and hash.
 * After a miss in find, defers tells the caller whether to queue the question with defer or to
 * answer it and store the result. run_deferred then answers the queue together and files the
 * answers where the second pass finds them. Batches reach their callers through a thread-local
 * pointer, which each batch saves and restores.
 */
#include <string_view>

#include <absl/hash/hash.h>
// The answers of one display.
#include "corvane_latex/engine/display_batch.h"

#include "corvane_latex/engine/shared_run.h"
#include "corvane_latex/engine/membership_engine.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/sets/comprehension_term.h"

namespace corvane::latex_engine {
namespace display_batch_detail {

thread_local DisplayBatch* current_batch = nullptr;


}  // namespace display_batch_detail

using display_batch_detail::current_batch;

// The hash is compared first as a cheap rejection, but the key decides, so colliding hashes do no
// harm. Input and facts are left out: two askers whose nonces differ still count as equal.
bool operator==(const DisplayQuestion& a, const DisplayQuestion& b) {
  return a.hash == b.hash && a.kind == b.kind && a.approximate == b.approximate && a.key == b.key;
}

namespace display_batch_detail {

// `text` with each nonce outside string literals written as its place in
// the order of first appearance.
void append_canonical(std::string& out, const std::string& text,
                      absl::flat_hash_map<std::string, std::size_t>& nonces) {
  static constexpr std::string_view kNonce = "(MkNonce ";
  bool in_string = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (in_string) {
      out.push_back(c);
      // An escaped character is copied together with its backslash, so an escaped quote does not
      // end the literal.
      if (c == '\\' && k + 1 < text.size()) {
        out.push_back(text[++k]);
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      out.push_back(c);
      continue;
    }
    if (c == '(' && text.compare(k, kNonce.size(), kNonce) == 0) {
      const std::size_t start = k + kNonce.size();
      const std::size_t end = text.find(')', start);
      if (end != std::string::npos) {
        // The size is read before the insertion, so places count from 0: nonces a, b, a become #0,
        // #1, #0.
        auto [it, fresh] = nonces.try_emplace(text.substr(start, end - start), nonces.size());
        out.append(kNonce);
        out.push_back('#');
        out.append(std::to_string(it->second));
        out.push_back(')');
        // Continues at the closing parenthesis, which the loop's increment then passes.
        k = end;
        continue;
      }
    }
    out.push_back(c);
  }
  out.push_back('\n');
}

}  // namespace display_batch_detail

// A Comprehension question must come with a set comprehension as its input, as the access below is
// unchecked.
DisplayQuestion make_question(QuestionKind kind, bool approximate, LaTeXExpr input, const MembershipSets& sets,
                              sarvik_ast::TypeFacts<sarvik_ast::LaTeXUniverse> facts) {
  using display_batch_detail::append_canonical;
  DisplayQuestion q{kind, approximate, std::move(input), {}, {}, {}, 0};
  if (kind == QuestionKind::Comprehension) {
    const auto& c = *q.input.get_if<sarvik_ast::expr::SetComprehension<sarvik_ast::LaTeXUniverse>>();
    q.roots.push_back(sarvik_conversion::Term<LaTeXComprehension>::to_expr(LaTeXComprehension{c.term, c.conditions}));
  } else {
    for (const LaTeXExpr& binder : sets.binders()) q.roots.push_back(sarvik_conversion::to_expr(binder));
  }
  // One map serves all roots and facts, so a variable met in a root keeps its number when a fact
  // mentions it.
  absl::flat_hash_map<std::string, std::size_t> nonces;
  for (const sarvik::Expr& r : q.roots) append_canonical(q.key, r.to_string(), nonces);
  for (const auto& entry : facts) {
    if (!sets.holds(entry.expr)) continue;
    q.facts.push_back(entry);
    append_canonical(q.key, sarvik_conversion::to_expr(entry.expr).to_string(), nonces);
    append_canonical(q.key, sarvik_conversion::to_expr(entry.cvtype()).to_string(), nonces);
  }
  // Kind and flag flip the two lowest bits: an approximate membership flips 1, an exact
  // comprehension flips 2.
  q.hash = absl::Hash<std::string>{}(q.key) ^ (static_cast<std::uint64_t>(kind) << 1) ^ (approximate ? 1U : 0U);
  return q;
}

DisplayBatch::DisplayBatch() : previous_(current_batch) { current_batch = this; }

DisplayBatch::~DisplayBatch() { current_batch = previous_; }

DisplayBatch* DisplayBatch::current() { return current_batch; }

// Null means not asked yet, while a stored decline is a non-null pointer to an empty answer. Copy
// the answer before the next store, which may move or replace it.
const DisplayAnswer* DisplayBatch::find(const DisplayQuestion& q) const {
  auto it = answers_.find(q.hash);
  if (it == answers_.end()) {
    return nullptr;
  }
  for (const auto& [question, answer] : it->second) {
    if (question == q) return &answer;
  }
  return nullptr;
}

// An equal question has its answer replaced, so a bucket never holds the same question twice.
void DisplayBatch::store(DisplayQuestion q, DisplayAnswer a) {
  auto& bucket = answers_[q.hash];
  for (auto& [question, answer] : bucket) {
    if (question == q) {
      answer = std::move(a);
      return;
    }
  }
  bucket.emplace_back(std::move(q), std::move(a));
}

bool DisplayBatch::defers(const DisplayQuestion& q) const {
  if (!recording_) return false;
  const bool exact = !q.approximate;
  return exact || deferred_any_;
}

void DisplayBatch::defer(DisplayQuestion q) {
  deferred_any_ = true;
  const bool exact = !q.approximate;
  if (!exact) return;  // asked again, and answered directly, next pass
  auto& positions = deferred_by_hash_[q.hash];
  for (std::size_t k : positions) {
    if (deferred_[k] == q) return;
  }
  positions.push_back(deferred_.size());
  deferred_.push_back(std::move(q));
}

void DisplayBatch::run_deferred() {
  // Recording ends first, so whatever the second pass asks anew is answered directly.
  recording_ = false;
  for (auto& [question, answer] : answer_together(deferred_)) store(std::move(question), std::move(answer));
  deferred_.clear();
  deferred_by_hash_.clear();
}

}  // namespace corvane::latex_engine
