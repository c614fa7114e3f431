// Term maps: hash maps from a term key to its coefficient, stored flat
// (entries in one vector, index slots beside it). Iteration follows the
// sequence of insertions and removals, so it is the same on every run: an
// insertion appends, a removal moves the last entry into the removed one's
// place. The slots only find entries and never decide an order.
#pragma once

#include <absl/container/btree_set.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
// slots are filled region by region instead.
template <class K>
class TermMap {
 public:
  using key_type = K;
  using mapped_type = double;
  using value_type = std::pair<K, double>;
  using size_type = std::size_t;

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
  }

  // Room for `n` entries without growing the slots again.
  void reserve(size_type n) {
    values_.reserve(n);
    if (n > slots_.size() / 2) rehash(capacity_for(n));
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
    const std::uint64_t hash = hash_of(key);
    return try_emplace(std::move(key), hash, c);
  }

  // emplace with the key's hash_of already computed: one probe finds the key
  // or the free slot it takes.
  std::pair<iterator, bool> try_emplace(K key, std::uint64_t hash, double c) {
    if (values_.size() + 1 > slots_.size() / 2) rehash(capacity_for(values_.size() + 1));
    const auto tag = tag_of(hash);
    for (std::size_t i = home(hash);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.index == kEmpty) {
        values_.emplace_back(std::move(key), c);  // first, so a failed allocation leaves no dangling slot
        s = Slot{static_cast<std::uint32_t>(values_.size() - 1), tag};
        return {iterator(&values_.back()), true};
      }
      if (s.tag == tag && values_[s.index].first == key) return {iterator(values_.data() + s.index), false};
    }
  }

  // Appends (key, c) without a look at the slots: the map is not usable
  // again until index_appended(mark) has taken the entries appended since
  // size() was `mark`.
  void append_unchecked(K key, double c) { values_.emplace_back(std::move(key), c); }

  // Removes the entries appended unchecked since size() was `mark`.
  void drop_appended(std::size_t mark) {
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(mark), values_.end());
  }

  // Gives the entries from `mark` on their slots when none of their keys is
  // in the map before `mark` and none repeats, which leaves the map as
  // adding them one by one (add_term) would. Otherwise removes them again,
  // leaves the map as it was at `mark` and returns false.
  bool index_appended(std::size_t mark) {
    const std::size_t n = values_.size() - mark;
    if (n == 0) return true;
    std::vector<std::uint32_t> tags;
    std::vector<std::size_t> starts;
    std::vector<Slot> grouped;
    try {
      if (values_.size() > slots_.size() / 2) rehash(capacity_for(values_.size()));
      tags.resize(n);
      starts.resize((std::size_t{1} << region_bits()) + 1, 0);
      grouped.resize(n);
    } catch (...) {
      drop_appended(mark);
      throw;
    }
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
        if (s.tag != entry.tag || !(values_[s.index].first == values_[entry.index].first)) continue;
        for (std::size_t u = g; u-- > 0;) slots_[grouped[u].index] = Slot{};
        drop_appended(mark);
        return false;
      }
      slots_[i] = entry;
      grouped[g].index = static_cast<std::uint32_t>(i);
    }
    return true;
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
  struct Slot {
    std::uint32_t index = kEmpty;
    std::uint32_t tag = 0;
  };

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
  void rehash(std::size_t capacity) {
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

  std::vector<value_type> values_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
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
  const std::uint64_t hash = TermMap<K>::hash_of(key);
  auto [it, inserted] = map.try_emplace(std::move(key), hash, c);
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
