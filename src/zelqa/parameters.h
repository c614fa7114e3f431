// zelqa::Parameters: the string parameters of a record (a variable's
// "subscripts", a constraint's "forall.i"), unique keys in byte order as
// the instance format writes them. Records carry one or two (a row of a
// family over pairs has "forall.0" and "forall.1", a few bytes each), and
// records come by the hundred thousand: the entries are packed into one
// byte array with room for two such entries inside the record, each its
// two lengths followed by its key's and its value's bytes. A record's
// parameters then cost no allocation of their own, about half the bytes two
// pairs of strings took, next to nothing to make or destroy, and the
// encoder reads them where the record is. Entries read as pairs of views into that array,
// valid until the parameters next change.
#pragma once

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zelqa {

class Parameters {
  // An entry's head: its key's length, then its value's.
  using Length = std::uint32_t;
  static constexpr std::size_t kHead = 2 * sizeof(Length);
  // Two entries of an eight-byte key ("forall.0") and a value of up to
  // twelve bytes.
  static constexpr std::size_t kInline = 2 * (kHead + 8 + 12);

 public:
  using value_type = std::pair<std::string_view, std::string_view>;

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using iterator_concept = std::forward_iterator_tag;
    using value_type = Parameters::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type entry;
      const value_type* operator->() const { return &entry; }
    };

    const_iterator() = default;
    value_type operator*() const {
      Length k = 0;
      Length v = 0;
      std::memcpy(&k, at_, sizeof k);
      std::memcpy(&v, at_ + sizeof k, sizeof v);
      const char* key = at_ + kHead;
      return {std::string_view(key, k), std::string_view(key + k, v)};
    }
    pointer operator->() const { return {**this}; }
    const_iterator& operator++() {
      const value_type e = **this;
      at_ += kHead + e.first.size() + e.second.size();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

   private:
    friend class Parameters;
    explicit const_iterator(const char* at) : at_(at) {}
    const char* at_ = nullptr;
  };
  using iterator = const_iterator;

  Parameters() = default;
  // Of equal keys the first stays, as in a std::map built from the list.
  Parameters(std::initializer_list<value_type> entries) {
    for (const auto& [key, value] : entries) emplace(key, value);
  }

  const_iterator begin() const { return const_iterator(bytes_.data()); }
  const_iterator end() const { return const_iterator(bytes_.data() + bytes_.size()); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    bytes_.clear();
    size_ = 0;
    back_ = 0;
  }

  // Adds the entry unless the key is present; an existing value is kept. A
  // key after every key held (a record's parameters written in order) is
  // appended without a search.
  std::pair<const_iterator, bool> emplace(std::string_view key, std::string_view value) {
    if (empty() || last_key() < key) return {write_at(bytes_.size(), key, value, true), true};
    const_iterator it = position(key);
    if (it != end() && (*it).first == key) return {it, false};
    return {write_at(static_cast<std::size_t>(it.at_ - bytes_.data()), key, value, false), true};
  }
  std::pair<const_iterator, bool> insert(const value_type& entry) { return emplace(entry.first, entry.second); }

  // The entries added as emplace would add them one by one. When their
  // keys ascend after every key held (a record's parameters written in
  // order), the bytes grow once for all of them and no entry is searched.
  void append_ascending(std::span<const value_type> entries) {
    if (!ascend_after_held(entries)) {
      for (const auto& [key, value] : entries) emplace(key, value);
      return;
    }
    std::size_t n = 0;
    for (const auto& [key, value] : entries) n += kHead + key.size() + value.size();
    if (n > UINT32_MAX - bytes_.size())
      throw std::length_error("a record's parameters are longer than any record can hold");
    std::size_t offset = bytes_.size();
    bytes_.resize(offset + n);
    char* at = bytes_.data() + offset;
    for (const auto& [key, value] : entries) {
      const auto k = static_cast<Length>(key.size());
      const auto v = static_cast<Length>(value.size());
      std::memcpy(at, &k, sizeof k);
      std::memcpy(at + sizeof k, &v, sizeof v);
      copy_short(at + kHead, key);
      copy_short(at + kHead + key.size(), value);
      back_ = static_cast<Length>(at - bytes_.data());
      at += kHead + key.size() + value.size();
    }
    size_ += static_cast<Length>(entries.size());
  }

  const_iterator find(std::string_view key) const {
    const_iterator it = position(key);
    return it != end() && (*it).first == key ? it : end();
  }
  bool contains(std::string_view key) const { return find(key) != end(); }
  std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
  std::string_view at(std::string_view key) const {
    const_iterator it = find(key);
    if (it == end()) throw std::out_of_range("Parameters::at: no entry with this key");
    return (*it).second;
  }

  // Equal entries are equal bytes: keys are unique and kept in order.
  friend bool operator==(const Parameters& a, const Parameters& b) { return a.bytes_ == b.bytes_; }
  // The same entries as an ordered map holds.
  friend bool operator==(const Parameters& a, const std::map<std::string, std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const value_type& x, const auto& y) {
      return x.first == y.first && x.second == y.second;
    });
  }

 private:
  std::string_view last_key() const { return (*const_iterator(bytes_.data() + back_)).first; }

  // A few bytes, as a record's keys and values are, copied without a call;
  // longer ones by memcpy.
  static void copy_short(char* to, std::string_view from) {
    const std::size_t n = from.size();
    const char* p = from.data();
    if (n >= 8 && n <= 16) {
      std::memcpy(to, p, 8);
      std::memcpy(to + n - 8, p + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, p, 4);
      std::memcpy(to + n - 4, p + n - 4, 4);
    } else if (n > 0 && n < 4) {
      to[0] = p[0];
      to[n / 2] = p[n / 2];
      to[n - 1] = p[n - 1];
    } else if (n > 16) {
      std::memcpy(to, p, n);
    }
  }

  bool ascend_after_held(std::span<const value_type> entries) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string_view before = i > 0 ? entries[i - 1].first : empty() ? std::string_view() : last_key();
      if ((i > 0 || !empty()) && !(before < entries[i].first)) return false;
    }
    return true;
  }

  // The first entry whose key is not below `key`.
  const_iterator position(std::string_view key) const {
    const_iterator it = begin();
    while (it != end() && (*it).first < key) ++it;
    return it;
  }

  // Writes the entry at byte `offset`, where the entries from there on move
  // up; `last` says it goes after every entry held.
  const_iterator write_at(std::size_t offset, std::string_view key, std::string_view value, bool last) {
    // No record over 2 GiB can be encoded, so offsets of four bytes suffice.
    if (key.size() + value.size() > UINT32_MAX - kHead - bytes_.size())
      throw std::length_error("a record's parameters are longer than any record can hold");
    const auto k = static_cast<Length>(key.size());
    const auto v = static_cast<Length>(value.size());
    const std::size_t n = kHead + key.size() + value.size();
    const std::size_t held = bytes_.size();
    bytes_.resize(held + n);
    char* at = bytes_.data() + offset;
    if (offset < held) std::memmove(at + n, at, held - offset);
    std::memcpy(at, &k, sizeof k);
    std::memcpy(at + sizeof k, &v, sizeof v);
    if (!key.empty()) std::memcpy(at + kHead, key.data(), key.size());
    if (!value.empty()) std::memcpy(at + kHead + key.size(), value.data(), value.size());
    if (last) {
      back_ = static_cast<Length>(offset);
    } else {
      back_ += static_cast<Length>(n);
    }
    ++size_;
    return const_iterator(at);
  }

  absl::InlinedVector<char, kInline> bytes_;
  Length size_ = 0;
  Length back_ = 0;  // where the last entry starts
};

}  // namespace zelqa
