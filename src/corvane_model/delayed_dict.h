// DelayedDict<V>: a dictionary value made of a one-axis delayed array of its
// keys and two callables, membership and lookup. Dictionaries over data are
// built over one insertion-ordered map in shared storage, which all three
// read and no one changes; a clone adds references and copies no entry.
// Entry order is insertion order everywhere (keys array, materialisation).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_model/delayed_array.h"
#include "corvane_model/prim_value.h"
#include "support/rc.h"

namespace corvane::model {

template <class V>
using DictMap = tsl::ordered_map<DictKey, V, DictKeyHash>;

// The entries in order; a repeated key keeps the position of its first
// insertion and takes the later value.
template <class V>
DictMap<V> dict_map_from_entries(std::vector<std::pair<DictKey, V>> entries) {
  DictMap<V> map;
  map.reserve(entries.size());
  for (auto& [k, v] : entries) map.insert_or_assign(std::move(k), std::move(v));
  return map;
}

// A callable of a dictionary key; immutable and shared like ElementFn.
template <class R>
class KeyFn : public RcObject {
 public:
  virtual R call(const DictKey& key) const = 0;
};
template <class R>
using KeyFnRef = Rc<const KeyFn<R>>;

namespace detail {
template <class R, class F>
class LambdaKeyFn final : public KeyFn<R> {
 public:
  explicit LambdaKeyFn(F f) : f_(std::move(f)) {}
  R call(const DictKey& key) const override { return f_(key); }

 private:
  const F f_;
};
[[noreturn]] void throw_missing_dict_key(const DictKey& key);
}  // namespace detail

template <class R, class F>
KeyFnRef<R> make_key_fn(F f) {
  return KeyFnRef<R>(new detail::LambdaKeyFn<R, F>(std::move(f)));
}

template <class V>
class DelayedDict {
 public:
  // The three must agree: `contains` holds exactly for the keys of `keys`,
  // and `get` is asked only for them.
  DelayedDict(DelayedArray<DictKey> keys, KeyFnRef<bool> contains, KeyFnRef<V> get)
      : keys_(std::move(keys)), contains_(std::move(contains)), get_(std::move(get)) {
    if (keys_.ndim() != 1 || !contains_ || !get_) throw InternalError("a delayed dictionary needs one key axis");
  }

  static DelayedDict from_map(DictMap<V> map) { return from_shared_map(make_shared_value(std::move(map))); }
  // Over a map that is already shared (a placeholder's data): nothing is
  // copied; each of the three callables holds one reference.
  static DelayedDict from_shared_map(Shared<DictMap<V>> map) {
    const std::uint64_t n = map->value.size();
    auto keys = DelayedArray<DictKey>::from_fn(ArrayDims{n}, [map](IndexView index) -> DictKey {
      if (index.empty()) detail::throw_index_out_of_bounds();
      const auto& m = map->value;
      if (index[0] >= m.size()) detail::throw_index_exceeds(index[0], m.size());
      return m.nth(static_cast<std::size_t>(index[0]))->first;
    });
    auto contains = make_key_fn<bool>([map](const DictKey& k) { return map->value.find(k) != map->value.end(); });
    auto get = make_key_fn<V>([map](const DictKey& k) -> V {
      auto it = map->value.find(k);
      if (it == map->value.end()) detail::throw_missing_dict_key(k);
      return V(it->second);
    });
    return DelayedDict(std::move(keys), std::move(contains), std::move(get));
  }

  // One axis, one element per entry, in entry order.
  const DelayedArray<DictKey>& keys() const { return keys_; }
  std::uint64_t size() const { return keys_.shape()[0]; }
  bool contains_key(const DictKey& key) const { return contains_->call(key); }
  // The value of a key the dictionary holds; any other key is an
  // InternalError (callers ask contains_key first) and changes nothing.
  V get(const DictKey& key) const { return get_->call(key); }
  DelayedDict clone() const { return *this; }
  // The membership and lookup callables themselves, for readers that
  // recognise one and find an entry without calling it.
  const KeyFnRef<bool>& contains_fn() const { return contains_; }
  const KeyFnRef<V>& get_fn() const { return get_; }

  // The same keys, with f applied to each value when it is looked up;
  // F: W(V&&) const.
  template <class W, class F>
  DelayedDict<W> map_values(F f) && {
    auto get = make_key_fn<W>([inner = std::move(get_), f = std::move(f)](const DictKey& k) -> W {
      check_element_call_stack();
      return f(inner->call(k));
    });
    return DelayedDict<W>(std::move(keys_), std::move(contains_), std::move(get));
  }

 private:
  template <class U>
  friend class DelayedDict;
  DelayedArray<DictKey> keys_;
  KeyFnRef<bool> contains_;
  KeyFnRef<V> get_;
};

// Every key of the keys array in order with its value, in a new map; a key
// met twice keeps its first position and takes the later value. A key the
// membership test excludes is skipped: a dictionary combined with one that
// lacks some of its keys keeps the left keys array but has no value there.
template <class V>
DictMap<V> materialize_dict_entries(const DelayedDict<V>& dict) {
  const std::uint64_t n = dict.size();
  check_allocatable(n, sizeof(std::pair<DictKey, V>));
  DictMap<V> out;
  out.reserve(static_cast<std::size_t>(n));
  dict.keys().for_each([&](DictKey&& k) {
    if (!dict.contains_key(k)) return;
    V v = dict.get(k);
    out.insert_or_assign(std::move(k), std::move(v));
  });
  return out;
}

}  // namespace corvane::model
