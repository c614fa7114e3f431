// Walking a record map while freeing it: each entry is handed to `take`
// and erased right after, so a large instance shrinks as its message or
// its bytes grow instead of being held whole until the end. A flat IdMap
// cannot give back single entries, so it is walked whole and then freed;
// its records are one array, far smaller than the message they become.
#pragma once

#include "zelqa/id_map.h"

namespace zelqa {

template <class Map, class Take>
void drain_into(Map& map, Take&& take) {
  for (auto it = map.begin(); it != map.end(); it = map.erase(it)) take(it->first, it->second);
}

template <class Key, class Value, class Take>
void drain_into(IdMap<Key, Value>& map, Take&& take) {
  for (auto& [key, record] : map) take(key, record);
  map.clear();
}

}  // namespace zelqa
