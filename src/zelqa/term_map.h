// Term maps: hash maps from a term key to its coefficient, stored flat
// (entries in one vector, index slots beside it). Iteration follows the
// sequence of insertions and removals, so it is the same on every run: an
// insertion appends, a removal moves the last entry into the removed one's
// place. The slots only find entries and never decide an order.
#pragma once

#include <absl/container/btree_set.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/internal_error.h"
#include "support/result.h"
#include "zelqa/scalars.h"
#include "zelqa/term_keys.h"

namespace zelqa {

// Entries in insertion order and an open-addressing table of entry indices,
// probed linearly and kept at most half full. A slot keeps 32 bits of the
// key's mixed hash, so probes compare keys only where those bits agree and
// growing never hashes a key again.
//
// A long run of new terms can be appended unchecked and indexed after in
// one go (append_unchecked, then index_appended): a table far larger than
// the cache costs a miss per term when filled in term order, so the new
// slots are filled region by region instead. A run of distinct variables
// (or of pairs of variables whose lower ids ascend) is checked against a
// bitmap of their ids (or by their order) and gets its slots only when
// the map is next searched or changed: a function that is built, encoded
// and released is never searched, and its slots would cost more than its
// terms. That search may be a const one, so a map is not for concurrent
// use even by readers (nothing shares one across threads).
//
// A map of a few terms (a constraint row's x - y + c) has no slots at all:
// its entries are searched in order, which is quicker than a hash for so
// few. The slots are made for all the entries once the map grows past
// kScanned. A linear map keeps up to kInlineTerms entries inside itself,
// so such a row's function needs no heap block at all: 10^5 rows would
// otherwise cost a malloc and a free each, and their blocks would be
// memory touched beside the records that hold the maps.
template <class K>
class TermMap {
 public:
  using key_type = K;
  using mapped_type = double;
  using value_type = std::pair<K, double>;
  using size_type = std::size_t;

  TermMap() = default;
  TermMap(const TermMap&) = default;
  TermMap& operator=(const TermMap&) = default;
  // A moved-from map is empty, with nothing left waiting for slots.
  TermMap(TermMap&& other) noexcept
      : values_(std::move(other.values_)),
        slots_(std::move(other.slots_)),
        mask_(std::exchange(other.mask_, 0)),
        shift_(std::exchange(other.shift_, 64)),
        indexed_(std::exchange(other.indexed_, 0)),
        slot_target_(std::exchange(other.slot_target_, 0)) {
    other.values_.clear();
    other.slots_.clear();
  }
  TermMap& operator=(TermMap&& other) noexcept {
    if (this == &other) return *this;
    values_ = std::move(other.values_);
    slots_ = std::move(other.slots_);
    mask_ = std::exchange(other.mask_, 0);
    shift_ = std::exchange(other.shift_, 64);
    indexed_ = std::exchange(other.indexed_, 0);
    slot_target_ = std::exchange(other.slot_target_, 0);
    other.values_.clear();
    other.slots_.clear();
    return *this;
  }

  template <bool Const>
  class Iterator {
   public:
    using Entry = std::conditional_t<Const, const value_type, value_type>;
    Iterator() = default;
    explicit Iterator(Entry* p) : p_(p) {}
    template <bool C = Const, class = std::enable_if_t<C>>
    Iterator(const Iterator<false>& other) : p_(other.entry()) {}

    const value_type& operator*() const { return *p_; }
    const value_type* operator->() const { return p_; }
    const K& key() const { return p_->first; }
    std::conditional_t<Const, const double&, double&> value() const { return p_->second; }
    Iterator& operator++() {
      ++p_;
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.p_ == b.p_; }
    Entry* entry() const { return p_; }

   private:
    Entry* p_ = nullptr;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  iterator begin() { return iterator(values_.data()); }
  iterator end() { return iterator(values_.data() + values_.size()); }
  const_iterator begin() const { return const_iterator(values_.data()); }
  const_iterator end() const { return const_iterator(values_.data() + values_.size()); }

  bool empty() const { return values_.empty(); }
  size_type size() const { return values_.size(); }

  void clear() {
    values_.clear();
    slots_.clear();
    mask_ = 0;
    shift_ = 64;
    indexed_ = 0;
    slot_target_ = 0;
  }

  // Room for `n` entries without growing the slots again. The slots are
  // made when they are next needed, so a map that is never searched never
  // has them.
  void reserve(size_type n) {
    values_.reserve(n);
    slot_target_ = std::max(slot_target_, n);
  }

  // The key's hash as the slots use it: FNV-1a (TermKeyHash), mixed.
  static std::uint64_t hash_of(const K& key) { return TermKeyHash{}(key) * 0x9E3779B97F4A7C15ull; }

  iterator find(const K& key) { return iterator(values_.data() + index_of(key, hash_of(key))); }
  const_iterator find(const K& key) const { return const_iterator(values_.data() + index_of(key, hash_of(key))); }

  bool contains(const K& key) const { return index_of(key, hash_of(key)) != values_.size(); }
  const double& at(const K& key) const {
    const std::size_t index = index_of(key, hash_of(key));
    if (index == values_.size()) throw std::out_of_range("no term of this key");
    return values_[index].second;
  }

  // Inserts (key, c) unless the key is there; either way the entry of the key.
  std::pair<iterator, bool> emplace(K key, double c) {
    if (scanned(values_.size() + 1)) return scan_emplace(std::move(key), c);  // no hash wanted
    const std::uint64_t hash = hash_of(key);
    return try_emplace(std::move(key), hash, c);
  }

  // emplace with the key's hash_of already computed: one probe finds the key
  // or the free slot it takes.
  std::pair<iterator, bool> try_emplace(K key, std::uint64_t hash, double c) {
    if (scanned(values_.size() + 1)) return scan_emplace(std::move(key), c);
    index_pending(values_.size());
    make_room(values_.size() + 1);
    const auto tag = tag_of(hash);
    for (std::size_t i = home(hash);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.index == kEmpty) {
        values_.emplace_back(std::move(key), c);  // first, so a failed allocation leaves no dangling slot
        s = Slot{static_cast<std::uint32_t>(values_.size() - 1), tag};
        indexed_ = values_.size();
        return {iterator(&values_.back()), true};
      }
      if (s.tag == tag && values_[s.index].first == key) return {iterator(values_.data() + s.index), false};
    }
  }

  // Appends (key, c), whose key the caller knows no entry holds, to a map
  // that stays small enough to be searched in order: what emplace does
  // then, without its search. A larger map takes it through emplace.
  void append_distinct(K key, double c) {
    if (!scanned(values_.size() + 1)) {
      emplace(std::move(key), c);
      return;
    }
    values_.emplace_back(std::move(key), c);
  }

  // Appends (key, c) without a look at the slots: the map is not usable
  // again until index_appended(mark) has taken the entries appended since
  // size() was `mark`.
  void append_unchecked(K key, double c) { values_.emplace_back(std::move(key), c); }

  // Removes the entries appended unchecked since size() was `mark`.
  void drop_appended(std::size_t mark) {
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(mark), values_.end());
    indexed_ = std::min(indexed_, mark);
  }

  // Takes in the entries from `mark` on when none of their keys is in the
  // map before `mark` and none repeats, which leaves the map as adding them
  // one by one (add_term) would; a run of variables, or of pairs whose lower
  // ids ascend, gets its slots at the next search, any other run at once. Otherwise removes them again,
  // leaves the map as it was at `mark` and returns false.
  bool index_appended(std::size_t mark) {
    if (values_.size() == mark) return true;
    bool placed = false;
    try {
      if (const std::optional<bool> distinct = distinct_variables(mark)) {
        placed = *distinct;  // a distinct run's slots wait for the first search
      } else {
        index_pending(mark);
        placed = place(mark, values_.size(), true);
        if (placed) indexed_ = values_.size();
      }
    } catch (...) {
      drop_appended(mark);
      throw;
    }
    if (!placed) drop_appended(mark);
    return placed;
  }

  // Removes the entry at `pos`; the last entry takes its place, so `pos`
  // then points at that entry (or at end()).
  iterator unordered_erase(const_iterator pos) {
    const std::size_t index = static_cast<std::size_t>(pos.entry() - values_.data());
    erase_index(index);
    return iterator(values_.data() + index);
  }
  size_type unordered_erase(const K& key) {
    const std::size_t index = index_of(key, hash_of(key));
    if (index == values_.size()) return 0;
    erase_index(index);
    return 1;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  // x - y + c. Only linear maps have the room: the other kinds are rarely
  // that small, and their keys would make every function larger.
  static constexpr std::size_t kInlineTerms = 3;
  using Entries = std::conditional_t<std::is_same_v<K, LinearTermKey>, absl::InlinedVector<value_type, kInlineTerms>,
                                     std::vector<value_type>>;
  // The most entries a map without slots holds; searching them in order
  // costs no more than hashing one key.
  static constexpr std::size_t kScanned = 8;

  // Whether a map of n entries is searched in order: it has no slots yet
  // and n is small. Entries without slots are distinct (the invariant of
  // the waiting ones), so such a map needs none until it grows.
  bool scanned(std::size_t n) const { return slots_.empty() && n <= kScanned; }
  std::size_t scan(const K& key) const {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (values_[i].first == key) return i;
    }
    return values_.size();
  }
  std::pair<iterator, bool> scan_emplace(K key, double c) {
    const std::size_t index = scan(key);
    if (index != values_.size()) return {iterator(values_.data() + index), false};
    values_.emplace_back(std::move(key), c);
    return {iterator(&values_.back()), true};
  }

  struct Slot {
    std::uint32_t index = kEmpty;
    std::uint32_t tag = 0;
  };

  // Gives the entries [mark, end) their slots, region by region. With
  // `checked`, a key already in the slots or repeated in the run undoes the
  // placements and gives false; unchecked, the keys are known to be new
  // and distinct. A failed allocation leaves the slots as they were.
  bool place(std::size_t mark, std::size_t end, bool checked) const {
    const std::size_t n = end - mark;
    if (n == 0) return true;
    std::vector<std::uint32_t> tags;
    std::vector<std::size_t> starts;
    std::vector<Slot> grouped;
    make_room(end);
    tags.resize(n);
    starts.resize((std::size_t{1} << region_bits()) + 1, 0);
    grouped.resize(n);
    // Regions of 4096 slots (32 KiB), taken in order.
    const unsigned bits = region_bits();
    auto region = [bits](std::uint32_t tag) -> std::size_t { return bits == 0 ? 0 : tag >> (32 - bits); };
    for (std::size_t i = 0; i < n; ++i) {
      tags[i] = tag_of(hash_of(values_[mark + i].first));
      ++starts[region(tags[i]) + 1];
    }
    for (std::size_t r = 1; r < starts.size(); ++r) starts[r] += starts[r - 1];
    for (std::size_t i = 0; i < n; ++i) {
      grouped[starts[region(tags[i])]++] = Slot{static_cast<std::uint32_t>(mark + i), tags[i]};
    }
    // Each placed entry's slot position replaces its index in `grouped`,
    // so a repeated key undoes the placements newest first, which restores
    // the slots exactly (no placement probed past a later one).
    for (std::size_t g = 0; g < n; ++g) {
      const Slot entry = grouped[g];
      std::size_t i = home_of_tag(entry.tag);
      for (; slots_[i].index != kEmpty; i = (i + 1) & mask_) {
        const Slot& s = slots_[i];
        if (!checked || s.tag != entry.tag || !(values_[s.index].first == values_[entry.index].first)) continue;
        for (std::size_t u = g; u-- > 0;) slots_[grouped[u].index] = Slot{};
        return false;
      }
      slots_[i] = entry;
      grouped[g].index = static_cast<std::uint32_t>(i);
    }
    return true;
  }

  // Slots for the entries that wait for them, before `end`, which is
  // size() except while a run appended unchecked is being taken in.
  void index_pending(std::size_t end) const {
    if (indexed_ >= end) return;
    place(indexed_, end, false);
    indexed_ = end;
  }

  // Slots for `n` entries at most half full, and for the room reserved.
  void make_room(std::size_t n) const {
    if (n > slots_.size() / 2) rehash(capacity_for(std::max(n, slot_target_)));
  }

  // For a run of variable keys from `mark` on whose ids ascend or span at
  // most 64 ids per entry: whether none of those ids repeats or is held by an entry
  // before `mark`. Absent for any other run, which the slots check.
  std::optional<bool> distinct_variables(std::size_t mark) const {
    if constexpr (std::is_same_v<K, QuadraticTermKey>) {
      return distinct_pairs(mark);
    } else if constexpr (!std::is_same_v<K, LinearTermKey>) {
      return std::nullopt;
    } else {
      const std::size_t n = values_.size() - mark;
      std::uint64_t lo = ~std::uint64_t{0};
      std::uint64_t hi = 0;
      bool ascending = true;
      for (std::size_t i = mark; i < values_.size(); ++i) {
        const K& k = values_[i].first;
        if (k.is_constant()) return std::nullopt;
        ascending = ascending && (i == mark || hi < k.id().value);
        lo = std::min(lo, k.id().value);
        hi = std::max(hi, k.id().value);
      }
      // Ids in ascending order repeat nowhere in the run; an earlier key
      // within their span is looked for among them.
      if (ascending) {
        const auto run_begin = values_.begin() + static_cast<std::ptrdiff_t>(mark);
        for (std::size_t i = 0; i < mark; ++i) {
          const K& k = values_[i].first;
          if (k.is_constant() || k.id().value < lo || k.id().value > hi) continue;
          const auto at = std::lower_bound(run_begin, values_.end(), k.id().value,
                                           [](const value_type& e, std::uint64_t id) { return e.first.id().value < id; });
          if (at != values_.end() && at->first.id().value == k.id().value) return false;
        }
        return true;
      }
      const std::uint64_t span = hi - lo;
      if (span / 64 > n) return std::nullopt;
      std::vector<std::uint64_t> seen(static_cast<std::size_t>(span / 64 + 1), 0);
      const auto test_and_set = [&](std::uint64_t id) {
        const std::uint64_t bit = std::uint64_t{1} << ((id - lo) & 63);
        std::uint64_t& word = seen[static_cast<std::size_t>((id - lo) >> 6)];
        const bool held = (word & bit) != 0;
        word |= bit;
        return held;
      };
      for (std::size_t i = 0; i < mark; ++i) {
        const K& k = values_[i].first;
        if (!k.is_constant() && k.id().value >= lo && k.id().value <= hi) test_and_set(k.id().value);
      }
      for (std::size_t i = mark; i < values_.size(); ++i) {
        if (test_and_set(values_[i].first.id().value)) return false;
      }
      return true;
    }
  }

  // For a run of pair keys from `mark` on whose lower ids ascend (a sum of
  // x[i] * y[i]): whether none of them is held by an entry before `mark`;
  // ascending, none repeats in the run. Absent for any other run.
  std::optional<bool> distinct_pairs(std::size_t mark) const {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    for (std::size_t i = mark; i < values_.size(); ++i) {
      const K& k = values_[i].first;
      if (k.tag() != QuadraticTermKey::Tag::Pair || (i > mark && k.lower().value <= hi)) return std::nullopt;
      hi = k.lower().value;
      if (i == mark) lo = hi;
    }
    const auto run_begin = values_.begin() + static_cast<std::ptrdiff_t>(mark);
    for (std::size_t i = 0; i < mark; ++i) {
      const K& k = values_[i].first;
      if (k.tag() != QuadraticTermKey::Tag::Pair || k.lower().value < lo || k.lower().value > hi) continue;
      const auto at = std::lower_bound(run_begin, values_.end(), k.lower().value,
                                       [](const value_type& e, std::uint64_t id) { return e.first.lower().value < id; });
      if (at != values_.end() && at->first == k) return false;
    }
    return true;
  }

  // How many leading bits of a home pick its region of 4096 slots.
  unsigned region_bits() const {
    const unsigned bits = 64 - shift_;
    return bits > 12 ? bits - 12 : 0;
  }

  static std::uint32_t tag_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  std::size_t home(std::uint64_t hash) const { return shift_ >= 64 ? 0 : static_cast<std::size_t>(hash >> shift_); }
  std::size_t home_of_tag(std::uint32_t tag) const { return home(static_cast<std::uint64_t>(tag) << 32); }

  // The smallest power of two of at least 8 slots holding n entries at most
  // half full. Homes come from the 32 bits a slot keeps, so the slots stay
  // within 2^32 (entries within 2^31, more than any message can hold).
  static std::size_t capacity_for(std::size_t n) {
    if (n > (std::size_t{1} << 31)) throw corvane::InternalError("a term map outgrew its index type");
    std::size_t c = 8;
    while (c / 2 < n) c *= 2;
    return c;
  }

  // The index of the key's entry, or size() when it is absent.
  std::size_t index_of(const K& key, std::uint64_t hash) const {
    if (scanned(values_.size())) return scan(key);
    index_pending(values_.size());
    if (slots_.empty()) return values_.size();
    const auto tag = tag_of(hash);
    for (std::size_t i = home(hash);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.index == kEmpty) return values_.size();
      if (s.tag == tag && values_[s.index].first == key) return s.index;
    }
  }

  // The slot holding entry `index` (which must exist).
  std::size_t slot_of(std::size_t index) const {
    const auto tag = tag_of(hash_of(values_[index].first));
    for (std::size_t i = home_of_tag(tag);; i = (i + 1) & mask_) {
      if (slots_[i].index == index) return i;
      if (slots_[i].index == kEmpty) throw corvane::InternalError("a term map lost an entry's slot");
    }
  }

  void erase_index(std::size_t index) {
    const std::size_t last = values_.size() - 1;
    if (scanned(values_.size())) {
      if (index != last) values_[index] = std::move(values_[last]);
      values_.pop_back();
      indexed_ = std::min(indexed_, values_.size());
      return;
    }
    index_pending(values_.size());
    std::size_t hole = slot_of(index);
    if (index != last) {
      slots_[slot_of(last)].index = static_cast<std::uint32_t>(index);
      values_[index] = std::move(values_[last]);
    }
    values_.pop_back();
    // Backward shift: every slot after the hole whose home does not lie
    // between the hole and itself moves into the hole.
    for (std::size_t j = (hole + 1) & mask_; slots_[j].index != kEmpty; j = (j + 1) & mask_) {
      const std::size_t h = home_of_tag(slots_[j].tag);
      const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
      if (stays) continue;
      slots_[hole] = slots_[j];
      hole = j;
    }
    slots_[hole] = Slot{};
  }

  // The new slots are allocated before the old ones are given up, so a
  // failed allocation leaves the map as it was.
  void rehash(std::size_t capacity) const {
    std::vector<Slot> fresh(capacity);
    slots_.swap(fresh);
    mask_ = capacity - 1;
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
    for (const Slot& s : fresh) {
      if (s.index == kEmpty) continue;
      std::size_t i = home_of_tag(s.tag);
      while (slots_[i].index != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  Entries values_;
  // The slots of entries [0, indexed_); later entries are distinct from
  // them and from each other, and wait for theirs (index_pending).
  mutable std::vector<Slot> slots_;
  mutable std::size_t mask_ = 0;
  mutable unsigned shift_ = 64;
  mutable std::size_t indexed_ = 0;
  // Room asked for by reserve, given to the slots when they next grow.
  std::size_t slot_target_ = 0;
};

using LinearTerms = TermMap<LinearTermKey>;
using QuadraticTerms = TermMap<QuadraticTermKey>;
using PolynomialTerms = TermMap<MonomialKey>;

using VariableIDSet = absl::btree_set<VariableID>;

namespace detail {
// A NaN coefficient means an invariant broke: every stored coefficient is
// finite and non-zero, and sums and products are refused before they reach
// infinity.
inline void check_not_nan(double x) {
  if (std::isnan(x)) throw corvane::InternalError("a coefficient of an instance function became NaN");
}
}  // namespace detail

// Adds c to the term of `key`: a sum of exactly 0 removes the term, a sum
// that overflows to +-infinity is refused and leaves the map unchanged, an
// absent key is inserted with c.
template <class K>
[[nodiscard]] Result<corvane::Unit, CoefficientError> add_term(TermMap<K>& map, K key, double c) {
  auto [it, inserted] = map.emplace(std::move(key), c);
  if (inserted) return corvane::Unit{};
  double s = it->second + c;
  detail::check_not_nan(s);
  if (std::isinf(s)) return corvane::err(CoefficientError::Infinite);
  if (s == 0) {
    map.unordered_erase(it);
  } else {
    it.value() = s;
  }
  return corvane::Unit{};
}

// Subtracts c from the term of `key` (inserting -c when absent); the same
// floating-point operation as adding -c.
template <class K>
[[nodiscard]] Result<corvane::Unit, CoefficientError> sub_term(TermMap<K>& map, K key, double c) {
  return add_term(map, std::move(key), -c);
}

// The distinct variable ids of every key, ascending.
template <class K>
VariableIDSet variable_ids(const TermMap<K>& map) {
  MonomialKey::Ids ids;
  std::vector<std::uint64_t> all;
  all.reserve(map.size() * 2);
  for (const auto& [key, c] : map) {
    ids.clear();
    append_key_ids(key, ids);
    all.insert(all.end(), ids.begin(), ids.end());
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  VariableIDSet out;
  for (auto id : all) out.insert(out.end(), VariableID(id));
  return out;
}

}  // namespace zelqa
