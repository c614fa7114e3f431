// The process-wide table of source spans.
#include "corvane_ast/src_span.h"

#include <deque>
#include <mutex>
#include <shared_mutex>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include "support/internal_error.h"

namespace corvane::ast {
namespace {

struct SpanKey {
  std::uint32_t file;
  std::uint64_t l0, c0, l1, c1;
  friend bool operator==(const SpanKey&, const SpanKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const SpanKey& k) {
    return H::combine(std::move(h), k.file, k.l0, k.c0, k.l1, k.c1);
  }
};

class SpanTable {
 public:
  // The empty span in slot 0 keeps id 0 for NoSrcSpan, so the first interned span gets id 1.
  SpanTable() { spans_.emplace_back(); }

  std::uint32_t intern(const RealSrcSpan& s) {
    SpanKey key{s.filename.id(), s.start.line, s.start.column, s.end.line, s.end.column};
    {
      // Spans already known are found under a shared lock, so threads that build nodes from the
      // same call sites do not wait for each other.
      std::shared_lock lock(mutex_);
      if (auto it = ids_.find(key); it != ids_.end()) return it->second;
    }
    std::unique_lock lock(mutex_);
    // The lookup is repeated because another thread may have added the key between the two locks.
    // Without it one position could get two ids, and SrcSpan equality, which compares ids, would
    // call them different.
    if (auto it = ids_.find(key); it != ids_.end()) return it->second;
    if (spans_.size() >= UINT32_MAX) throw InternalError("source span table is full");
    spans_.push_back(s);
    auto id = static_cast<std::uint32_t>(spans_.size() - 1);
    ids_.emplace(key, id);
    return id;
  }

  const RealSrcSpan& get(std::uint32_t id) {
    std::shared_lock lock(mutex_);
    if (id == 0 || id >= spans_.size()) throw InternalError("read of an absent source span");
    // The reference outlives the lock; that holds because entries are only appended, not changed
    // or removed.
    return spans_[id];  // deque elements never move
  }

 private:
  std::shared_mutex mutex_;
  std::deque<RealSrcSpan> spans_;
  absl::flat_hash_map<SpanKey, std::uint32_t> ids_;
};

SpanTable& table() {
  static SpanTable* instance = new SpanTable();
  return *instance;
}

}  // namespace

SrcSpan SrcSpan::real(const RealSrcSpan& span) {
  SrcSpan s;
  s.id_ = table().intern(span);
  return s;
}

const RealSrcSpan& SrcSpan::get() const { return table().get(id_); }

}  // namespace corvane::ast
