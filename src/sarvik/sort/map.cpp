// The map sort and its primitives. Entries are kept ascending by key
// Value, so a lookup is a binary search.
#include "sarvik/sort/map.h"

#include <algorithm>

namespace sarvik {

namespace map_sort_detail {

using Args = std::span<const Value>;
using Entries = std::vector<std::pair<Value, Value>>;

// Returns the entry for the key, or end() when there is none. With keys 2, 5 and 9, looking up 6
// lands on 9, and the equality test turns that into end(). Looking up 10 lands on end() itself,
// which is why that test comes first: at must not be dereferenced there.
Entries::const_iterator find_key(const Entries& entries, Value key) {
  auto at = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const std::pair<Value, Value>& e, Value k) { return e.first < k; });
  return at != entries.end() && at->first == key ? at : entries.end();
}

// Gives map-insert and map-remove contents of their own to edit, so the interned map they were
// given keeps its entries and the result is registered as a value of its own.
MapContents copy_of(ExecutionState& state, Value v) {
  return *contents_of<MapContents>(state_containers(state), v, "a map primitive");
}

bool has_key(ExecutionState& state, Args args) {
  ContainerRef<MapContents> m = contents_of<MapContents>(state_containers(state), args[0], "a map primitive");
  return find_key(m->entries, args[1]) != m->entries.end();
}

}  // namespace map_sort_detail

void MapSort::for_each_inner_value(const ContainerValues& containers, Value v, Sort::InnerValueVisitor visit) const {
  // The key goes before its value for each entry, the same pairing that reconstruct expects of its
  // elements.
  for (const auto& [k, x] : borrowed_contents_of<MapContents>(containers, v, "inner_values").entries) {
    visit(key, k);
    visit(value, x);
  }
}

// Folds the pairs from the front. Elements k1, v1, k2, v2 become (map-insert (map-insert
// (map-empty) k1 v1) k2 v2), and no elements at all give (map-empty).
TermId MapSort::reconstruct(const ContainerValues&, Value, TermDag& termdag, const std::vector<TermId>& elements) const {
  // The loop reads elements[i + 1], so an odd count would run past the end of the vector.
  if (elements.size() % 2 != 0) throw corvane::InternalError("a map's term needs a key and a value per entry");
  TermId term = termdag.app("map-empty", {});
  for (std::size_t i = 0; i < elements.size(); i += 2) term = termdag.app("map-insert", {term, elements[i], elements[i + 1]});
  return term;
}

std::string MapSort::debug_string() const {
  return "MapSort { name: \"" + name + "\", key: " + key->debug_string() + ", value: " + value->debug_string() + " }";
}

corvane::Result<SortPtr, TypeError> MapSort::make_sort(TypeInfo& type_info, std::string name,
                                                       const std::vector<Expr>& args) {
  if (args.size() != 2) {
    // The error takes its position from the first argument; without arguments there is none to
    // take, and an empty span is used.
    const Span span = args.empty() ? Span() : args.front().span();
    return corvane::err(TypeError::arity(Expr::call(span, "Map", args), 2));
  }
  SortPtr key = CORVANE_TRY(argument_sort(type_info, args[0]));
  SortPtr value = CORVANE_TRY(argument_sort(type_info, args[1]));
  return SortPtr(std::make_shared<MapSortImpl>(MapSort{std::move(name), std::move(key), std::move(value)}));
}

void MapSort::register_primitives(FrontEndHost& host, const SortPtr& self) const {
  using namespace map_sort_detail;
  const TypeInfo& info = host.type_info();
  const SortPtr i64 = sort_of<std::int64_t>(info);
  const SortPtr unit = sort_of<Unit>(info);
  const SortPtr k = key;
  const SortPtr v = value;
  // Only map-empty needs these flags. The maps built by insertion or removal carry them along in
  // the copied contents.
  const bool keys_flag = needs_rebuild(*key);
  const bool values_flag = needs_rebuild(*value);

  add_closure_primitive(host, "map-empty", {self}, [keys_flag, values_flag](ExecutionState& state, Args) {
    return state_containers(state).register_val(MapContents{keys_flag, values_flag, {}}, state);
  });
  add_closure_primitive(host, "map-get", {self, k, v}, [](ExecutionState& state, Args args) -> std::optional<Value> {
    ContainerRef<MapContents> m = contents_of<MapContents>(state_containers(state), args[0], "map-get");
    auto at = find_key(m->entries, args[1]);
    // A missing key gives no value instead of failing the run.
    if (at == m->entries.end()) return std::nullopt;
    return at->second;
  });
  add_closure_primitive(host, "map-insert", {self, k, v, self}, [](ExecutionState& state, Args args) {
    MapContents m = copy_of(state, args[0]);
    // find_key would not do here, as it returns end() for an absent key, while an insertion needs
    // the position that keeps the order. With keys 2, 5 and 9, key 6 goes in before 9.
    auto at = std::lower_bound(m.entries.begin(), m.entries.end(), args[1],
                               [](const std::pair<Value, Value>& e, Value key) { return e.first < key; });
    if (at != m.entries.end() && at->first == args[1]) {
      // The new value replaces the old one, so a key has at most one entry.
      at->second = args[2];
    } else {
      m.entries.insert(at, {args[1], args[2]});
    }
    return state_containers(state).register_val(std::move(m), state);
  });
  add_closure_primitive(host, "map-remove", {self, k, self}, [](ExecutionState& state, Args args) {
    MapContents m = copy_of(state, args[0]);
    auto at = find_key(m.entries, args[1]);
    // end() must not be passed to erase. For an absent key the unchanged copy is registered, so
    // the result has the same entries as the input.
    if (at != m.entries.end()) m.entries.erase(at);
    return state_containers(state).register_val(std::move(m), state);
  });
  add_closure_primitive(host, "map-length", {self, i64}, [](ExecutionState& state, Args args) {
    const auto n = contents_of<MapContents>(state_containers(state), args[0], "map-length")->entries.size();
    return state_base_values(state).get(static_cast<std::int64_t>(n));
  });
  add_closure_primitive(host, "map-contains", {self, k, unit}, [](ExecutionState& state, Args args) {
    // The answer lies in whether there is a value: Value(0) serves as the unit when the key is
    // present, and no value means the test did not hold.
    return has_key(state, args) ? std::optional<Value>(Value(0)) : std::nullopt;
  });
  add_closure_primitive(host, "map-not-contains", {self, k, unit}, [](ExecutionState& state, Args args) {
    return has_key(state, args) ? std::nullopt : std::optional<Value>(Value(0));
  });
}

corvane::Result<corvane::Unit, TypeError> TypeInfo::add_presort_map(const Span& span) {
  return add_presort("Map", &MapSort::make_sort, map_reserved_primitives, span);
}

}  // namespace sarvik
