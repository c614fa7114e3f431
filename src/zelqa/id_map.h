// zelqa::IdMap: records keyed by identifier, held in one contiguous array
// sorted by key. The instance's variables and constraints are made in
// ascending id order and then walked, checked and encoded front to back,
// so an array gives the walks sequential memory and the records one
// allocation instead of a tree node each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace zelqa {

template <class Key, class Value>
class IdMap {
 public:
  using key_type = Key;
  using mapped_type = Value;
  using value_type = std::pair<Key, Value>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  IdMap() = default;

  // Entries in any order; of entries with equal keys the last one stays,
  // as a run of insert_or_assign would leave it. Sorting once keeps a
  // large batch out of the quadratic cost of inserting each in place.
  static IdMap from_entries(std::vector<value_type> entries) {
    IdMap out;
    // Ascending without repeats is the usual case, kept as it is.
    auto not_ascending = [](const value_type& a, const value_type& b) { return !(a.first < b.first); };
    if (std::adjacent_find(entries.begin(), entries.end(), not_ascending) == entries.end()) {
      out.entries_ = std::move(entries);
      return out;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    out.entries_.reserve(entries.size());
    for (auto& e : entries) {
      if (!out.entries_.empty() && !(out.entries_.back().first < e.first)) {
        out.entries_.back().second = std::move(e.second);
        continue;
      }
      out.entries_.push_back(std::move(e));
    }
    return out;
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Frees the array too: a drained instance gives its records' memory back
  // before the next step (decoding on the Python side) needs it.
  void clear() { std::vector<value_type>().swap(entries_); }
  void reserve(std::size_t n) { entries_.reserve(n); }

  iterator find(const Key& key) { return found(lower_bound(key), key); }
  const_iterator find(const Key& key) const {
    return const_cast<IdMap*>(this)->find(key);  // the same search; no entry is changed
  }
  bool contains(const Key& key) const { return find(key) != end(); }
  std::size_t count(const Key& key) const { return contains(key) ? 1 : 0; }

  Value& at(const Key& key) {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("IdMap::at: no entry with this key");
    return it->second;
  }
  const Value& at(const Key& key) const { return const_cast<IdMap*>(this)->at(key); }

  // Adds an entry unless one with the key exists (that one is kept).
  // Appending in ascending order costs no search; an entry placed before
  // others moves them up by one.
  template <class... Args>
  std::pair<iterator, bool> emplace(const Key& key, Args&&... args) {
    auto it = lower_bound(key);
    if (it != end() && !(key < it->first)) return {it, false};
    return {entries_.emplace(it, std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...)),
            true};
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args) {
    return emplace(key, std::forward<Args>(args)...);
  }
  // The hint is not needed: the search starts at the end already.
  template <class... Args>
  iterator emplace_hint(const_iterator, const Key& key, Args&&... args) {
    return emplace(key, std::forward<Args>(args)...).first;
  }
  std::pair<iterator, bool> insert(value_type entry) { return emplace(entry.first, std::move(entry.second)); }

  template <class V>
  std::pair<iterator, bool> insert_or_assign(const Key& key, V&& value) {
    auto [it, added] = emplace(key, std::forward<V>(value));
    if (!added) it->second = std::forward<V>(value);
    return {it, added};
  }

  Value& operator[](const Key& key) { return emplace(key).first->second; }

  iterator erase(const_iterator it) { return entries_.erase(it); }
  iterator erase(const_iterator first, const_iterator last) { return entries_.erase(first, last); }
  std::size_t erase(const Key& key) {
    auto it = find(key);
    if (it == end()) return 0;
    entries_.erase(it);
    return 1;
  }

  // The first entry whose key is not below `key`.
  iterator lower_bound(const Key& key) {
    // Records are made in ascending order, so the common case is a key
    // past the last one.
    if (entries_.empty() || entries_.back().first < key) return entries_.end();
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& e, const Key& k) { return e.first < k; });
  }
  const_iterator lower_bound(const Key& key) const { return const_cast<IdMap*>(this)->lower_bound(key); }

  friend bool operator==(const IdMap&, const IdMap&) = default;

 private:
  iterator found(iterator it, const Key& key) { return it != end() && !(key < it->first) ? it : end(); }

  std::vector<value_type> entries_;
};

}  // namespace zelqa
