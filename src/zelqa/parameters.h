// zelqa::Parameters: the string parameters of a record (a variable's
// "subscripts", a constraint's "forall.i"), unique keys in byte order as
// the instance format writes them. Records carry one or two (a row of a
// family over pairs has "forall.0" and "forall.1"), so the entries live in
// a small sorted array with room for two inside the record: a record's
// parameters cost no allocation of their own and the encoder reads them
// where the record is.
#pragma once

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace zelqa {

class Parameters {
 public:
  using value_type = std::pair<std::string, std::string>;
  using Entries = absl::InlinedVector<value_type, 2>;
  using iterator = Entries::const_iterator;
  using const_iterator = Entries::const_iterator;

  Parameters() = default;
  // Of equal keys the first stays, as in a std::map built from the list.
  Parameters(std::initializer_list<value_type> entries) {
    for (const auto& [key, value] : entries) emplace(key, value);
  }

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

  // Adds the entry unless the key is present; an existing value is kept.
  std::pair<const_iterator, bool> emplace(std::string key, std::string value) {
    auto it = position(key);
    if (it != entries_.end() && it->first == key) return {it, false};
    it = entries_.emplace(it, std::move(key), std::move(value));
    return {it, true};
  }
  // The same for texts not yet in strings, made where the entry lies. A
  // key after every key held (a record's parameters written in order) is
  // appended without a search.
  void emplace_text(std::string_view key, std::string_view value) {
    if (entries_.empty() || std::string_view(entries_.back().first) < key) {
      entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(value));
      return;
    }
    auto it = position(key);
    if (it != entries_.end() && it->first == key) return;
    entries_.emplace(it, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(value));
  }
  std::pair<const_iterator, bool> insert(value_type entry) {
    return emplace(std::move(entry.first), std::move(entry.second));
  }

  const_iterator find(std::string_view key) const {
    auto it = const_cast<Parameters*>(this)->position(key);  // a search; nothing is changed
    return it != entries_.end() && it->first == key ? it : entries_.end();
  }
  bool contains(std::string_view key) const { return find(key) != end(); }
  std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
  const std::string& at(std::string_view key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("Parameters::at: no entry with this key");
    return it->second;
  }

  friend bool operator==(const Parameters& a, const Parameters& b) { return a.entries_ == b.entries_; }
  // The same entries as an ordered map holds.
  friend bool operator==(const Parameters& a, const std::map<std::string, std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const value_type& x, const auto& y) { return x.first == y.first && x.second == y.second; });
  }

 private:
  Entries::iterator position(std::string_view key) {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& e, std::string_view k) { return std::string_view(e.first) < k; });
  }

  Entries entries_;
};

}  // namespace zelqa
