// The process-wide string interner behind Symbol: names kept for good, and
// counted fresh names whose slots are given back and reused.
#include "support/symbol.h"

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include <absl/container/flat_hash_map.h>

#include "support/internal_error.h"

namespace corvane {
namespace {

// One counted name. `holds` is changed without the lock by holders; the
// rest only under the interner's exclusive lock (read under either).
struct FreshEntry {
  std::atomic<std::uint32_t> holds{0};
  bool live = false;
  // Interned for good since: never given back, whatever the holds.
  bool kept = false;
  std::string text;
};

// Counted entries live in chunks that are allocated once and never move or
// go away, found through a fixed table of pointers, so that a holder can
// reach its entry's count without taking the lock. The table sits in
// zero-initialised static storage: its pages cost nothing until used.
constexpr std::uint32_t kChunkBits = 12;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
// 2^28 fresh names alive at once.
constexpr std::uint32_t kMaxChunks = 1u << 16;
constinit std::array<std::atomic<FreshEntry*>, kMaxChunks> g_chunks{};

FreshEntry& fresh_entry(std::uint32_t slot) {
  return g_chunks[slot >> kChunkBits].load(std::memory_order_acquire)[slot & (kChunkSize - 1)];
}

// The texts of names kept for good, by id, in chunks that never move, so
// that reading a name (hashing a variable reads one on every thread) takes
// no lock: one shared lock's line had bounced between all readers. A slot
// is published after its text is stored; the texts never change.
constexpr std::uint32_t kKeptChunkBits = 14;
constexpr std::uint32_t kKeptChunkSize = 1u << kKeptChunkBits;
constexpr std::uint32_t kMaxKeptChunks = Symbol::kCountedBit >> kKeptChunkBits;
using KeptSlot = std::atomic<const std::string*>;
constinit std::array<std::atomic<KeptSlot*>, kMaxKeptChunks> g_kept_chunks{};

const std::string* kept_text(std::uint32_t id) {
  const KeptSlot* chunk = g_kept_chunks[id >> kKeptChunkBits].load(std::memory_order_acquire);
  if (chunk == nullptr) return nullptr;
  return chunk[id & (kKeptChunkSize - 1)].load(std::memory_order_acquire);
}

class Interner {
 public:
  Interner() { publish(0, texts_.emplace_back()); }  // id 0: "no name"

  std::uint32_t intern(std::string_view text) {
    {
      std::shared_lock lock(mutex_);
      if (auto it = ids_.find(text); it != ids_.end()) {
        if (!counted(it->second) || fresh_entry(slot_of(it->second)).kept) return it->second;
      }
    }
    std::unique_lock lock(mutex_);
    if (auto it = ids_.find(text); it != ids_.end()) {
      // Someone may keep this id as a plain Symbol from now on.
      if (counted(it->second)) fresh_entry(slot_of(it->second)).kept = true;
      return it->second;
    }
    if (texts_.size() >= Symbol::kCountedBit) throw InternalError("symbol interner is full");
    // A deque never moves its elements, so views into them stay valid.
    const std::string& stored = texts_.emplace_back(text);
    auto id = static_cast<std::uint32_t>(texts_.size() - 1);
    ids_.emplace(std::string_view(stored), id);
    publish(id, stored);
    return id;
  }

  // The id of `text` with one more hold when it is a counted name.
  std::uint32_t intern_fresh(std::string_view text) {
    std::unique_lock lock(mutex_);
    if (auto it = ids_.find(text); it != ids_.end()) {
      // A count of 0 here is a release waiting for the lock: it sees the
      // new hold and leaves the entry alone.
      if (counted(it->second)) fresh_entry(slot_of(it->second)).holds.fetch_add(1, std::memory_order_relaxed);
      return it->second;
    }
    const std::uint32_t slot = take_slot();
    FreshEntry& e = fresh_entry(slot);
    e.text.assign(text);
    e.live = true;
    e.kept = false;
    e.holds.store(1, std::memory_order_relaxed);
    const std::uint32_t id = Symbol::kCountedBit | slot;
    ids_.emplace(std::string_view(e.text), id);
    ++live_fresh_;
    return id;
  }

  // A hold taken from a plain Symbol: fine while another holder lives or the
  // name is kept; a name already given back is a fault of the caller.
  void retain_checked(std::uint32_t id) {
    FreshEntry& e = fresh_entry(slot_of(id));
    if (e.holds.fetch_add(1, std::memory_order_relaxed) != 0) return;
    std::shared_lock lock(mutex_);
    if (e.live) return;
    e.holds.fetch_sub(1, std::memory_order_relaxed);
    throw InternalError("fresh name " + std::to_string(id) + " was used after it was given back");
  }

  // The last hold gone: the entry is given back unless a new hold came in
  // meanwhile or the name is kept.
  void give_back(std::uint32_t id) noexcept {
    const std::uint32_t slot = slot_of(id);
    FreshEntry& e = fresh_entry(slot);
    std::unique_lock lock(mutex_);
    if (e.holds.load(std::memory_order_acquire) != 0 || !e.live || e.kept) return;
    ids_.erase(std::string_view(e.text));
    e.live = false;
    std::string().swap(e.text);
    // First in, first out: a slot is reused as late as possible, so that a
    // plain Symbol kept past its holders by mistake is caught as given back
    // rather than read as another name.
    free_slots_.push_back(slot);
    --live_fresh_;
  }

  std::string_view text(std::uint32_t id) {
    if (!counted(id)) {
      if (const std::string* kept = kept_text(id)) return *kept;
      throw InternalError("unknown symbol id " + std::to_string(id));
    }
    // A fresh name's entry is given back and reused under the lock.
    std::shared_lock lock(mutex_);
    const std::uint32_t slot = slot_of(id);
    if (slot < next_slot_) {
      const FreshEntry& e = fresh_entry(slot);
      if (e.live) return e.text;
    }
    throw InternalError("unknown symbol id " + std::to_string(id));
  }

  bool issued(std::uint32_t id) {
    std::shared_lock lock(mutex_);
    if (counted(id)) return slot_of(id) < next_slot_ && fresh_entry(slot_of(id)).live;
    return id < texts_.size();
  }

  std::size_t live_fresh() {
    std::shared_lock lock(mutex_);
    return live_fresh_;
  }

 private:
  static bool counted(std::uint32_t id) { return (id & Symbol::kCountedBit) != 0; }
  static std::uint32_t slot_of(std::uint32_t id) { return id & ~Symbol::kCountedBit; }

  // Under the exclusive lock (or in the constructor).
  static void publish(std::uint32_t id, const std::string& text) {
    std::atomic<KeptSlot*>& chunk_ptr = g_kept_chunks[id >> kKeptChunkBits];
    KeptSlot* chunk = chunk_ptr.load(std::memory_order_relaxed);
    if (chunk == nullptr) {
      chunk = new KeptSlot[kKeptChunkSize]();
      chunk_ptr.store(chunk, std::memory_order_release);
    }
    chunk[id & (kKeptChunkSize - 1)].store(&text, std::memory_order_release);
  }

  // Under the exclusive lock.
  std::uint32_t take_slot() {
    if (!free_slots_.empty()) {
      const std::uint32_t slot = free_slots_.front();
      free_slots_.pop_front();
      return slot;
    }
    if (next_slot_ >= kMaxChunks * kChunkSize) throw InternalError("symbol interner is full");
    const std::uint32_t slot = next_slot_;
    if ((slot & (kChunkSize - 1)) == 0) {
      g_chunks[slot >> kChunkBits].store(new FreshEntry[kChunkSize], std::memory_order_release);
    }
    ++next_slot_;
    return slot;
  }

  std::shared_mutex mutex_;
  std::deque<std::string> texts_;
  absl::flat_hash_map<std::string_view, std::uint32_t> ids_;
  std::uint32_t next_slot_ = 0;
  std::deque<std::uint32_t> free_slots_;
  std::size_t live_fresh_ = 0;
};

Interner& interner() {
  static Interner* instance = new Interner();  // never destroyed: symbols outlive statics
  return *instance;
}

}  // namespace

Symbol Symbol::intern(std::string_view text) { return Symbol(interner().intern(text)); }

Symbol Symbol::from_id(std::uint32_t id) {
  if (id == 0 || !interner().issued(id)) throw InternalError("unknown symbol id " + std::to_string(id));
  return Symbol(id);
}

std::string_view Symbol::str() const { return interner().text(id_); }

void HeldSymbol::retain_checked() const { interner().retain_checked(id_); }

HeldSymbol HeldSymbol::fresh(std::string_view text) { return HeldSymbol(interner().intern_fresh(text), Adopt{}); }

void HeldSymbol::retain_counted() const noexcept {
  fresh_entry(id_ & ~kCountedBit).holds.fetch_add(1, std::memory_order_relaxed);
}

void HeldSymbol::release_counted() const noexcept {
  if (fresh_entry(id_ & ~kCountedBit).holds.fetch_sub(1, std::memory_order_acq_rel) == 1) interner().give_back(id_);
}

std::size_t live_fresh_symbol_count() { return interner().live_fresh(); }

}  // namespace corvane
