// Walking a record map while freeing it: each entry is handed to `take`
// and erased right after, so a large instance shrinks as its message or
// its bytes grow instead of being held whole until the end.
#pragma once

namespace zelqa {

template <class Map, class Take>
void drain_into(Map& map, Take&& take) {
  for (auto it = map.begin(); it != map.end(); it = map.erase(it)) take(it->first, it->second);
}

}  // namespace zelqa
