// Pools of temporaries. Every thread that runs engine code owns a PoolSet of
// fifteen pools, one per kind of object (vectors of values or row offsets,
// hash tables, insertion-ordered maps, bit sets, ...), each with a byte
// budget. An object is taken empty but with the capacity it had when last
// used, and a Pooled handle returns it, when dropped, to the pool set of the
// thread that drops it (not of the one that took it), unless it is too small
// to be worth keeping or the budget is spent.
//
// A kind is a specialisation of PoolKind<I> (I the pool's index) giving the
// object type, the budget and the rules; the kinds whose objects belong to
// later layers (instruction vectors, column caches) are specialised where
// those objects are defined, and a thread's pool of a kind is made on its
// first use.
//
// Pool sets are never torn down: an object may still come back to a set of
// a thread that is ending. A dropped database empties the dropping thread's
// set (its tables' storage comes back there). Every set joins a
// process-wide list, through which `clear_all_threads` empties them all,
// only while no engine task runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sarvik/core-relations/bit_set.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/raw_table.h"
#include "sarvik/core-relations/scan_constraint.h"
#include "support/internal_error.h"

namespace sarvik {

// The pools by index.
enum PoolIndex : std::size_t {
  kValueVecs = 0,       // vectors of values: action columns, row copies, scratch
  kRowVecs = 1,         // the storage of row buffers
  kShardVecs = 2,       // the offset arenas of hash-index shards
  kOffsetVecs = 3,      // sorted offset lists of subsets
  kIndexedMaps = 4,     // the maps of one-value index shards
  kConstraintVecs = 5,  // lists of scan constraints
  kBitSets = 6,         // row masks of action batches
  kInstrVecs = 7,       // instruction lists of action programs
  kShardMaps = 8,       // key tables of multi-column index shards
  kMergeMaps = 9,       // key tables of 16-byte entries (unused: merges de-duplicate per shard)
  kWideMaps = 10,       // hash tables of 64-byte entries (unused)
  kCountVecs = 11,      // per-shard counts of a parallel compaction
  kSpareVecs = 12,      // vectors of 32-bit values (unused)
  kHandleVecs = 13,     // column caches of subset nodes
  kRefineCounts = 14,   // refinement counts of free-join stage ordering (unused: kept on the stack)
};
inline constexpr std::size_t kPoolCount = 15;

inline constexpr std::uint64_t kMiB = 1048576;

template <std::size_t I>
struct PoolKind;

// The rules of a vector kind: measure capacity × element size; kept above
// `kMinCapacity` elements (256 for the large value pools, else 0).
template <class Elem, std::uint64_t Limit, std::size_t MinCapacity>
struct VectorPoolKind {
  using Object = std::vector<Elem>;
  static constexpr std::uint64_t kLimit = Limit;
  static bool worth_keeping(const Object& v) { return v.capacity() > MinCapacity; }
  static std::uint64_t measure(const Object& v) { return v.capacity() * sizeof(Elem); }
  static void empty(Object& v) { v.clear(); }
  static std::uint64_t stored_measure(const Object& v) { return measure(v); }
};

// 16-byte per-shard count records of a parallel compaction.
struct ShardCount {
  std::uint64_t shard;
  std::uint64_t count;
};

template <> struct PoolKind<kValueVecs> : VectorPoolKind<Value, 32 * kMiB, 256> {};
// Row-buffer storage comes back from every merge's staged writes: kept up
// to 32 MiB, the staged rows of a term-encoded saturation's last large
// merges had stayed resident to its end, 33 MiB of a proof run's peak, and
// kept up to 8 MiB still 17 MiB of it (a buffer takes what the pool holds
// whatever it will hold, and long-lived ones hold a row or two for good).
// Each worker keeps its own set, so the budget counts once per thread: at
// 1 MiB the staged batches' storage held by the sets of fifteen workers
// stood at a proof run's peak, its heap in use a fifth above one thread's.
template <> struct PoolKind<kRowVecs> : VectorPoolKind<Value, kMiB / 4, 256> {};
template <> struct PoolKind<kShardVecs> : VectorPoolKind<RowId, 32 * kMiB, 256> {};
template <> struct PoolKind<kOffsetVecs> : VectorPoolKind<RowId, 1 * kMiB, 0> {};
template <> struct PoolKind<kConstraintVecs> : VectorPoolKind<ScanConstraint, 1 * kMiB, 256> {};
template <> struct PoolKind<kCountVecs> : VectorPoolKind<ShardCount, 1 * kMiB, 0> {};
template <> struct PoolKind<kSpareVecs> : VectorPoolKind<std::uint32_t, 1 * kMiB, 0> {};
template <> struct PoolKind<kRefineCounts> : VectorPoolKind<std::optional<std::uint64_t>, 1 * kMiB, 0> {};

// The rules of a hash-table kind: measure capacity (items plus the free
// slots left before growing) × entry size; kept when that is above 0.
template <class Entry, std::uint64_t Limit>
struct TablePoolKind {
  using Object = RawTable<Entry>;
  static constexpr std::uint64_t kLimit = Limit;
  static bool worth_keeping(const Object& t) { return t.capacity() > 0; }
  static std::uint64_t measure(const Object& t) { return t.capacity() * sizeof(Entry); }
  static void empty(Object& t) { t.clear(); }
  static std::uint64_t stored_measure(const Object& t) { return measure(t); }
};

// The 64-byte entries of pool 10, which nothing uses yet.
struct alignas(16) WideEntry {
  std::array<std::uint8_t, 64> bytes{};
};
template <> struct PoolKind<kWideMaps> : TablePoolKind<WideEntry, 1 * kMiB> {};

// The 16-byte entries of pool 9, which nothing uses: the parallel merge
// works each shard out alone and needs no local key table.
struct MergeEntry {
  std::uint64_t hash;
  std::uint64_t row;
};
template <> struct PoolKind<kMergeMaps> : TablePoolKind<MergeEntry, 32 * kMiB> {};

// A bit set is checked by its length in bits ÷ 8, then stored cleared, so a
// stored set counts 0 bytes: the budget only refuses a single set larger
// than the room left.
template <>
struct PoolKind<kBitSets> {
  using Object = BitSet;
  static constexpr std::uint64_t kLimit = 1 * kMiB;
  static bool worth_keeping(const Object& b) { return b.size() > 0; }
  static std::uint64_t measure(const Object& b) { return b.size() / 8; }
  static void empty(Object& b) { b.clear(); }
  static std::uint64_t stored_measure(const Object&) { return 0; }
};

class PoolBase {
 public:
  virtual ~PoolBase() = default;
  virtual std::uint64_t bytes() const = 0;
  virtual std::size_t stored() const = 0;
  virtual void clear() = 0;
};

template <std::size_t I>
class Pool final : public PoolBase {
 public:
  using Kind = PoolKind<I>;
  using Object = typename Kind::Object;

  // A pool keeping at most `limit` bytes.
  explicit Pool(std::uint64_t limit = Kind::kLimit) : limit_(limit) {}

  // The most recently stored object, or a new one that owns no memory.
  Object get() {
    Enter enter(this);
    if (free_.empty()) return Object();
    Object out = std::move(free_.back());
    free_.pop_back();
    bytes_ -= Kind::stored_measure(out);
    return out;
  }

  // Keeps `object` (emptied) if it is worth keeping and fits the budget,
  // else frees it. Reaching the limit exactly is allowed.
  void reclaim(Object&& object) {
    if (!Kind::worth_keeping(object)) return;
    // Emptied before the pool is entered: elements that own pooled objects
    // return them first.
    std::uint64_t measure = Kind::measure(object);
    Kind::empty(object);
    Enter enter(this);
    if (bytes_ + measure > limit_) return;
    bytes_ += Kind::stored_measure(object);
    free_.push_back(std::move(object));
  }

  std::uint64_t bytes() const override { return bytes_; }
  std::size_t stored() const override { return free_.size(); }
  void clear() override {
    std::vector<Object> dropped;
    {
      Enter enter(this);
      dropped.swap(free_);
      bytes_ = 0;
    }
  }

 private:
  // A pool is entered for one pop or push at a time; a second entry on the
  // same thread is a broken invariant.
  struct Enter {
    explicit Enter(Pool* p) : pool(p) {
      if (pool->entered_) throw corvane::InternalError("a pool was entered while already in use");
      pool->entered_ = true;
    }
    ~Enter() { pool->entered_ = false; }
    Pool* pool;
  };

  std::vector<Object> free_;
  std::uint64_t bytes_ = 0;
  std::uint64_t limit_;
  bool entered_ = false;
};

class PoolSet {
 public:
  // A set whose pools keep their kinds' budgets divided by 2^budget_shift.
  explicit PoolSet(unsigned budget_shift = 0) : budget_shift_(budget_shift) {}
  PoolSet(const PoolSet&) = delete;
  PoolSet& operator=(const PoolSet&) = delete;

  template <std::size_t I>
  Pool<I>& pool() {
    static_assert(I < kPoolCount);
    std::unique_ptr<PoolBase>& slot = pools_[I];
    if (!slot) slot = std::make_unique<Pool<I>>(PoolKind<I>::kLimit >> budget_shift_);
    return static_cast<Pool<I>&>(*slot);
  }

  // The bytes the pool of index i holds (0 for one never used).
  std::uint64_t bytes(std::size_t i) const { return pools_.at(i) ? pools_[i]->bytes() : 0; }
  std::uint64_t total_bytes() const;
  // Frees every stored object of every pool of this set.
  void clear();

  // Empties the pool set of every thread. Only while no engine task runs.
  static void clear_all_threads();
  // The total bytes every thread's set holds; the same condition.
  static std::uint64_t all_threads_bytes();

 private:
  std::array<std::unique_ptr<PoolBase>, kPoolCount> pools_;
  unsigned budget_shift_;
};

// The calling thread's pool set, made on first use and kept for the
// process.
PoolSet& with_pool_set();

// An object of pool I that returns, when dropped, to the pool set of the
// dropping thread.
template <std::size_t I>
class Pooled {
 public:
  using Object = typename PoolKind<I>::Object;

  // An object taken from the calling thread's pool.
  Pooled() : object_(with_pool_set().pool<I>().get()) {}
  // Takes over `object` (which then returns to a pool like any other).
  explicit Pooled(Object object) : object_(std::move(object)) {}
  Pooled(Pooled&& other) noexcept : object_(std::move(other.object_)) { other.object_ = Object(); }
  Pooled& operator=(Pooled&& other) noexcept {
    if (this != &other) {
      release();
      object_ = std::move(other.object_);
      other.object_ = Object();
    }
    return *this;
  }
  Pooled(const Pooled& other) : Pooled() { assign_copy(other.object_); }
  Pooled& operator=(const Pooled& other) {
    if (this != &other) assign_copy(other.object_);
    return *this;
  }
  ~Pooled() { release(); }

  Object& operator*() { return object_; }
  const Object& operator*() const { return object_; }
  Object* operator->() { return &object_; }
  const Object* operator->() const { return &object_; }

  // The object, no longer pooled.
  Object take() { return std::exchange(object_, Object()); }

 private:
  void assign_copy(const Object& source) {
    if constexpr (requires(Object& o, const Object& s) { o.copy_from(s); }) {
      object_.copy_from(source);
    } else if constexpr (requires(Object& o, const Object& s) { o.assign(s.begin(), s.end()); }) {
      object_.assign(source.begin(), source.end());
    } else {
      object_ = source;
    }
  }

  void release() noexcept {
    if (!PoolKind<I>::worth_keeping(object_)) {
      object_ = Object();
      return;
    }
    try {
      with_pool_set().pool<I>().reclaim(std::move(object_));
    } catch (...) {
      // Out of memory for the free list: the object is freed instead.
    }
    object_ = Object();
  }

  Object object_;
};

// A pooled vector of values with `values` copied in.
Pooled<kValueVecs> pooled_values(const Value* values, std::size_t n);

// A bit set from pool 6 with bits [begin, end) set: the all-live mask of a
// batch.
Pooled<kBitSets> pooled_bit_range(std::size_t begin, std::size_t end);

}  // namespace sarvik
