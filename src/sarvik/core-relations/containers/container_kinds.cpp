// Hashing and canonicalisation of the container kinds.
#include "sarvik/core-relations/containers/container_kinds.h"

#include <algorithm>

namespace sarvik {

namespace container_kinds_detail {

// Counts the runs of equal elements of a sorted list.
std::vector<std::pair<Value, std::uint64_t>> count_sorted(const std::vector<Value>& sorted) {
  std::vector<std::pair<Value, std::uint64_t>> counts;
  for (Value v : sorted) {
    // Only the last run is compared, so equal elements must be adjacent: 3, 3, 5 gives (3, 2), (5,
    // 1), while an unsorted 3, 5, 3 would give two entries for 3.
    if (!counts.empty() && counts.back().first == v) {
      ++counts.back().second;
      continue;
    }
    counts.emplace_back(v, 1);
  }
  return counts;
}

// The flag, the length, then each element: the hash of vectors and sets.
std::uint64_t hash_list(bool flag, const std::vector<Value>& elements) {
  ValueHasher h;
  h.add(flag);
  h.add(elements.size());
  for (Value v : elements) h.add(v.raw());
  return h.finish();
}

}  // namespace container_kinds_detail

using container_kinds_detail::count_sorted;
using container_kinds_detail::hash_list;

std::uint64_t VecContents::hash() const { return hash_list(elements_need_rebuild, elements); }

// Order and repetitions belong to a vector's contents, so replacing elements in place is enough
// and nothing is sorted or dropped afterwards.
bool VecContents::rebuild_contents(const Rebuilder& rebuilder) {
  if (!elements_need_rebuild) return false;
  return rebuilder.rebuild_values(elements);
}

SetContents SetContents::of(bool elements_need_rebuild, std::vector<Value> elements) {
  std::sort(elements.begin(), elements.end());
  // std::unique drops only adjacent repeats, so the sort has to come first: 5, 3, 5 becomes 3, 5,
  // 5 and then 3, 5.
  elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
  return SetContents{elements_need_rebuild, std::move(elements)};
}

std::uint64_t SetContents::hash() const { return hash_list(elements_need_rebuild, elements); }

bool SetContents::rebuild_contents(const Rebuilder& rebuilder) {
  if (!elements_need_rebuild) return false;
  const bool changed = rebuilder.rebuild_values(elements);
  // Canonical Values can be out of order or coincide: with 7 now 2, the set 2, 5, 7 reads 2, 5, 2
  // until of() makes it 2, 5. The flag is known to be true here.
  if (changed) *this = of(true, std::move(elements));
  return changed;
}

std::uint64_t MapContents::hash() const {
  ValueHasher h;
  h.add(keys_need_rebuild);
  h.add(values_need_rebuild);
  h.add(entries.size());
  // Entries are hashed in stored order, so equal maps hash alike only while the entries stay
  // ascending by key.
  for (auto [k, v] : entries) {
    h.add(k.raw());
    h.add(v.raw());
  }
  return h.finish();
}

// Keys and values alternate, and a Value may be listed more than once; the store sorts and
// deduplicates this list before it indexes holders.
void MapContents::values(std::vector<Value>& out) const {
  for (auto [k, v] : entries) {
    out.push_back(k);
    out.push_back(v);
  }
}

bool MapContents::rebuild_contents(const Rebuilder& rebuilder) {
  bool changed = false;
  if (keys_need_rebuild) {
    for (auto& [k, v] : entries) {
      const Value canonical = rebuilder.canonical(k);
      changed |= canonical != k;
      k = canonical;
    }
    // Of the entries whose keys became one, the one whose key was greatest
    // (the last in the old order) survives: a stable sort keeps it last.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<Value, Value>> kept;
    kept.reserve(entries.size());
    for (const auto& entry : entries) {
      if (!kept.empty() && kept.back().first == entry.first) {
        // With key 5 now 2, entries (2, a), (5, b) sort to (2, a), (2, b), and the second replaces
        // the first, leaving (2, b).
        kept.back() = entry;
        continue;
      }
      kept.push_back(entry);
    }
    entries = std::move(kept);
  }
  // Runs after the keys have merged, so values of dropped entries are not looked up. The order
  // depends on keys alone and needs no second sort.
  if (values_need_rebuild) {
    for (auto& [k, v] : entries) {
      const Value canonical = rebuilder.canonical(v);
      changed |= canonical != v;
      v = canonical;
    }
  }
  return changed;
}

MultiSetContents MultiSetContents::of(bool elements_need_rebuild, std::vector<Value> elements) {
  std::sort(elements.begin(), elements.end());
  // Counts occurrences, not distinct elements: 4, 4, 9 gives a total of 3 over two entries.
  const std::uint64_t total = elements.size();
  return MultiSetContents{elements_need_rebuild, count_sorted(elements), total};
}

std::uint64_t MultiSetContents::hash() const {
  ValueHasher h;
  h.add(elements_need_rebuild);
  h.add(counts.size());
  for (auto [e, n] : counts) {
    h.add(e.raw());
    h.add(n);
  }
  h.add(total);
  return h.finish();
}

void MultiSetContents::values(std::vector<Value>& out) const {
  for (auto [e, n] : counts) out.push_back(e);
}

bool MultiSetContents::rebuild_contents(const Rebuilder& rebuilder) {
  if (!elements_need_rebuild) return false;
  // Each distinct element once, weighted by its count: the same answer as
  // canonicalising every occurrence, without a list of `total` entries.
  std::vector<Value> elements;
  elements.reserve(counts.size());
  for (auto [e, n] : counts) elements.push_back(e);
  if (!rebuilder.rebuild_values(elements)) return false;
  std::vector<std::pair<Value, std::uint64_t>> merged;
  merged.reserve(counts.size());
  // The new Values are paired with the old counts by index, so this must come before anything
  // reorders either list.
  for (std::size_t i = 0; i < counts.size(); ++i) merged.emplace_back(elements[i], counts[i].second);
  // A plain sort will do, unlike for maps: the counts of equal elements are summed, so their
  // relative order does not matter.
  std::sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  counts.clear();
  for (auto [e, n] : merged) {
    if (!counts.empty() && counts.back().first == e) {
      // With 5 now 2, (2, 1), (5, 3) becomes (2, 4). No occurrence is lost, so `total` stays as it
      // was.
      counts.back().second += n;
      continue;
    }
    counts.emplace_back(e, n);
  }
  return true;
}

bool operator==(const FunctionContents& a, const FunctionContents& b) {
  // The pointer test settles a shared function and two null ones; a null function never equals one
  // that is set.
  const bool same_function = a.function == b.function ||
                             (a.function != nullptr && b.function != nullptr && a.function->equals(*b.function));
  if (!same_function || a.name != b.name || a.args.size() != b.args.size()) return false;
  for (std::size_t i = 0; i < a.args.size(); ++i) {
    if (a.args[i].value != b.args[i].value) return false;
  }
  return true;
}

std::uint64_t FunctionContents::hash() const {
  ValueHasher h;
  // Functions that equals() accepts as the same must feed the same data here, or equal function
  // values would miss each other in the store and get two Values.
  if (function != nullptr) function->hash_into(h);
  for (const CapturedArg& arg : args) h.add(arg.value.raw());
  h.add_str(name);
  return h.finish();
}

bool FunctionContents::rebuild_contents(const Rebuilder& rebuilder) {
  bool changed = false;
  for (CapturedArg& arg : args) {
    // The choice is made per argument, not by one flag for the whole container. Arguments are
    // positional, so they are rewritten in place and never reordered.
    if (!arg.needs_rebuild) continue;
    const Value canonical = rebuilder.canonical(arg.value);
    changed |= canonical != arg.value;
    arg.value = canonical;
  }
  return changed;
}

}  // namespace sarvik
