// Equality of delayed dictionaries: both are materialised in the order of
// their keys arrays and compared entry by entry in that order, keys by key
// equality and values by the element equality given; so the same entries
// in another order make another dictionary.
#pragma once

#include <iterator>

#include "corvane_model/delayed_dict.h"

namespace corvane::model {

template <class V, class Eq>
bool dicts_equal(const DelayedDict<V>& a, const DelayedDict<V>& b, Eq&& eq) {
  const DictMap<V> ma = materialize_dict_entries(a);
  const DictMap<V> mb = materialize_dict_entries(b);
  if (ma.size() != mb.size()) return false;
  auto ib = mb.begin();
  for (auto ia = ma.begin(); ia != ma.end(); ++ia, ++ib) {
    if (!(ia->first == ib->first) || !eq(ia->second, ib->second)) return false;
  }
  return true;
}

}  // namespace corvane::model
