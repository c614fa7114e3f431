// The container registry (interning by contents, lookups, copies, the
// holders index, concurrent registration), the kinds' canonicalisation
// after unions, the constructor primitives, the container merge, and the
// registry's rebuild in its three forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/containers/container_kinds.h"
#include "sarvik/core-relations/containers/container_primitives.h"
#include "sarvik/core-relations/displaced_table.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace container_values_test {

std::vector<Value> vals(std::initializer_list<std::uint32_t> xs) {
  std::vector<Value> out;
  for (std::uint32_t x : xs) out.push_back(Value(x));
  return out;
}

// A database with a union-find table, an id counter, a clock at 5, and the
// four kinds registered in the order vectors, sets, maps, multisets.
struct Fixture {
  Database db;
  TableId uf = db.add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
  CounterId ids = db.add_counter();
  CounterId clock = db.add_counter();
  ExecutionState state{db};
  ContainerValues& cv = db.container_values();
  Fixture() {
    for (int i = 0; i < 5; ++i) db.counters().inc(clock);
    const ContainerMerge merge = container_merge(clock, uf);
    cv.register_container_type<VecContents>(ids, merge);
    cv.register_container_type<SetContents>(ids, merge);
    cv.register_container_type<MapContents>(ids, merge);
    cv.register_container_type<MultiSetContents>(ids, merge);
  }
  std::optional<Value> call(const std::unique_ptr<ExternalFunction>& f, std::vector<Value> args) {
    return f->invoke(state, args);
  }
};

// A borrowed read names the contents get_val hands out, or none where get_val
// has none, and stays valid while other containers are registered: the
// extractor walks borrowed elements while it registers nothing, but the
// contents must not move when a shard's buckets grow.
TEST(ContainerValues, BorrowedContentsAreTheStoredOnes) {
  Fixture f;
  const Value vec = f.cv.register_val(VecContents{true, vals({1, 2})}, f.state);
  const Value set = f.cv.register_val(SetContents::of(true, vals({3, 1})), f.state);
  const VecContents* borrowed_vec = f.cv.borrow_val<VecContents>(vec);
  const SetContents* borrowed_set = f.cv.borrow_val<SetContents>(set);
  ContainerValues bare;
  struct Case {
    const char* what;
    const void* borrowed;
    const void* held;
  };
  const Case cases[] = {
      {"a vector", borrowed_vec, f.cv.get_val<VecContents>(vec).get()},
      {"a set", borrowed_set, f.cv.get_val<SetContents>(set).get()},
      {"another kind's value", f.cv.borrow_val<VecContents>(set), nullptr},
      {"an id no container has", f.cv.borrow_val<SetContents>(Value(99)), nullptr},
      {"an unregistered type", bare.borrow_val<VecContents>(vec), nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.borrowed, c.held) << c.what;
  ASSERT_NE(borrowed_vec, nullptr);
  ASSERT_NE(borrowed_set, nullptr);
  for (std::uint32_t i = 10; i < 2010; ++i) f.cv.register_val(VecContents{true, vals({i})}, f.state);
  EXPECT_EQ(borrowed_vec, f.cv.borrow_val<VecContents>(vec));
  EXPECT_EQ(borrowed_vec->elements, vals({1, 2}));
  EXPECT_EQ(borrowed_set->elements, vals({1, 3}));
}

TEST(ContainerValues, InternsByContentsFlagsIncluded) {
  Fixture f;
  const Value a = f.cv.register_val(VecContents{true, vals({1, 2})}, f.state);
  EXPECT_EQ(f.cv.register_val(VecContents{true, vals({1, 2})}, f.state), a);
  EXPECT_EQ(f.db.counters().read(f.ids), 1u);  // minted once
  EXPECT_NE(f.cv.register_val(VecContents{false, vals({1, 2})}, f.state), a);
  const Value empty = f.cv.register_val(VecContents{true, {}}, f.state);
  EXPECT_EQ(empty, Value(2));
  ASSERT_TRUE(f.cv.get_val<VecContents>(a));
  EXPECT_EQ(f.cv.get_val<VecContents>(a)->elements, vals({1, 2}));
  EXPECT_TRUE(f.cv.get_val<VecContents>(empty)->elements.empty());

  // Another kind's Value, an id no container has, an unregistered type.
  const Value set = f.cv.register_val(SetContents::of(true, vals({2, 1})), f.state);
  EXPECT_EQ(f.cv.get_val<VecContents>(set), nullptr);
  EXPECT_EQ(f.cv.get_val<SetContents>(set)->elements, vals({1, 2}));
  EXPECT_EQ(f.cv.get_val<VecContents>(Value(99)), nullptr);
  ContainerValues bare;
  EXPECT_EQ(bare.get_val<VecContents>(a), nullptr);
  try {
    bare.register_val(VecContents{}, f.state);
    FAIL();
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "must register container type before registering a value");
  }

  // Function values compare the applied function, the argument Values and
  // the name; the arguments' rebuild answers do not count.
  struct Named final : AppliedFunction {
    explicit Named(std::uint32_t id) : id(id) {}
    void hash_into(ValueHasher& h) const override { h.add(id); }
    bool equals(const AppliedFunction& other) const override {
      const auto* named = dynamic_cast<const Named*>(&other);
      return named != nullptr && named->id == id;
    }
    std::uint32_t id;
  };
  f.cv.register_container_type<FunctionContents>(f.ids, nullptr);
  auto fn = [&](std::uint32_t function, bool flag, const char* name) {
    return f.cv.register_val(FunctionContents{std::make_shared<Named>(function), {{Value(4), flag}}, name}, f.state);
  };
  const Value g = fn(1, true, "g");
  EXPECT_EQ(fn(1, false, "g"), g);
  EXPECT_NE(fn(2, true, "g"), g);
  EXPECT_NE(fn(1, true, "h"), g);

  // Registering a type again keeps its store; the holders index lists the
  // containers of each held Value in registration order, and the empty
  // vector holds nothing.
  EXPECT_EQ(f.cv.register_container_type<VecContents>(f.clock, nullptr), ContainerValueId(0));
  EXPECT_EQ(f.cv.get_val<VecContents>(a)->elements, vals({1, 2}));
  EXPECT_EQ(f.cv.store<VecContents>()->holders_of(Value(2)), (std::vector<Value>{a, Value(1)}));
  EXPECT_TRUE(f.cv.store<VecContents>()->holders_of(Value(7)).empty());

  // A copy does not see what is registered after it was made.
  ContainerValues copy = f.cv;
  const Value later = f.cv.register_val(VecContents{true, vals({9})}, f.state);
  EXPECT_EQ(copy.get_val<VecContents>(later), nullptr);
  EXPECT_EQ(copy.get_val<VecContents>(a)->elements, vals({1, 2}));
}

void unite(Fixture& f, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);

// A Value's holder list keeps its holders in registration order however
// many there are, in place or spilled past its first few, in the store
// and in a copy of it; a union that makes two holders equal leaves each
// surviving container listed once.
TEST(ContainerValues, HolderListsOfEveryLengthKeepTheirOrder) {
  for (std::uint32_t n : {1u, 4u, 5u, 9u}) {
    SCOPED_TRACE(n);
    Fixture f;
    std::vector<Value> holders;
    for (std::uint32_t i = 0; i < n; ++i) {
      holders.push_back(f.cv.register_val(SetContents::of(true, vals({7, 100 + i})), f.state));
    }
    EXPECT_EQ(f.cv.store<SetContents>()->holders_of(Value(7)), holders);
    const ContainerValues copy = f.cv;
    EXPECT_EQ(copy.store<SetContents>()->holders_of(Value(7)), holders);
    for (std::uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(copy.get_val<SetContents>(holders[i])->elements, vals({7, 100 + i}));
    }
    if (n < 2) continue;
    unite(f, {{100, 100 + n - 1}});
    f.db.rebuild_containers(f.uf);
    // The list may still name the container merged away; each survivor
    // is on it once.
    std::vector<Value> after = f.cv.store<SetContents>()->holders_of(Value(7));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(std::adjacent_find(after.begin(), after.end()), after.end());
    EXPECT_EQ(f.cv.store<SetContents>()->size(), n - 1);
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
      ASSERT_TRUE(f.cv.get_val<SetContents>(holders[i]));
      EXPECT_TRUE(std::binary_search(after.begin(), after.end(), holders[i]));
    }
    EXPECT_EQ(copy.store<SetContents>()->holders_of(Value(7)), holders);
  }
}

// A state that holds its database alone registers without locking: the
// store must end as the locked registration leaves it, in ids, contents,
// holder lists and what a rebuild after unions makes of them.
TEST(ContainerValues, RegistrationAloneLeavesTheStoreAsTheLockedOne) {
  // Sets (t 0), vectors (1) and multisets (2), repeats and shared
  // elements among them.
  const std::vector<std::pair<int, std::vector<Value>>> registrations = {
      {0, vals({3, 1, 2})}, {0, vals({2, 1, 3})}, {0, vals({1, 4})}, {0, {}},         {1, vals({4, 4, 1})},
      {1, vals({4, 4, 1})}, {2, vals({5, 1, 5})}, {0, vals({5})},    {1, vals({2, 5})}, {2, vals({1, 5, 5})}};
  Fixture locked;
  Fixture alone;
  alone.state.hold_database_alone();
  auto enter = [](Fixture& f, int t, const std::vector<Value>& elements) {
    if (t == 0) return f.cv.register_val(SetContents::of(true, elements), f.state);
    if (t == 1) return f.cv.register_val(VecContents{true, elements}, f.state);
    return f.cv.register_val(MultiSetContents::of(true, elements), f.state);
  };
  std::vector<Value> ids;
  for (const auto& [t, elements] : registrations) {
    ids.push_back(enter(locked, t, elements));
    EXPECT_EQ(enter(alone, t, elements), ids.back());
  }
  EXPECT_EQ(alone.db.counters().read(alone.ids), locked.db.counters().read(locked.ids));
  auto agree = [&](const char* when) {
    SCOPED_TRACE(when);
    for (std::uint32_t e = 0; e < 20; ++e) {
      EXPECT_EQ(alone.cv.store<SetContents>()->holders_of(Value(e)), locked.cv.store<SetContents>()->holders_of(Value(e)));
      EXPECT_EQ(alone.cv.store<VecContents>()->holders_of(Value(e)), locked.cv.store<VecContents>()->holders_of(Value(e)));
      EXPECT_EQ(alone.cv.store<MultiSetContents>()->holders_of(Value(e)),
                locked.cv.store<MultiSetContents>()->holders_of(Value(e)));
      const auto set = alone.cv.get_val<SetContents>(Value(e));
      const auto locked_set = locked.cv.get_val<SetContents>(Value(e));
      ASSERT_EQ(set == nullptr, locked_set == nullptr) << e;
      if (set) {
        EXPECT_EQ(set->elements, locked_set->elements) << e;
      }
      const auto vec = alone.cv.get_val<VecContents>(Value(e));
      const auto locked_vec = locked.cv.get_val<VecContents>(Value(e));
      ASSERT_EQ(vec == nullptr, locked_vec == nullptr) << e;
      if (vec) {
        EXPECT_EQ(vec->elements, locked_vec->elements) << e;
      }
    }
    EXPECT_EQ(alone.cv.store<SetContents>()->size(), locked.cv.store<SetContents>()->size());
  };
  agree("registered");
  // 4 into 3 and 2 into 1 make sets equal; 1 into 0 displaces a set's own
  // Value.
  for (Fixture* f : {&locked, &alone}) {
    unite(*f, {{3, 4}, {1, 2}, {0, 1}});
    f->db.rebuild_containers(f->uf);
  }
  agree("rebuilt");
  // Contents met again after the rebuild find their Value.
  EXPECT_EQ(enter(alone, 0, vals({0, 3})), enter(locked, 0, vals({0, 3})));
  EXPECT_EQ(alone.cv.store<SetContents>()->size(), locked.cv.store<SetContents>()->size());
}

// Every kind lists a container once on the holder list of each Value it
// holds, however often it holds it (a vector's repeats, a multiset's
// counts, a map's Value as key and as value), in registration order, a
// repeated registration adding nothing; locked or alone, and after a
// rebuild that moves the containers holding a displaced Value.
TEST(ContainerValues, EachKindListsAHolderOncePerHeldValue) {
  struct Case {
    const char* kind;
    std::vector<Value> elements;  // a map's: key, value, key, value...
  };
  const std::vector<Case> cases = {
      {"set", vals({3, 1, 3, 2})}, {"vec", vals({4, 4, 1, 4})}, {"multiset", vals({5, 1, 5, 5})},
      {"map", vals({1, 6, 6, 1})}, {"set", vals({2, 1, 3})},    {"map", vals({2, 2})},
      {"vec", vals({6})},          {"multiset", vals({6, 6})},  {"set", vals({6, 2})}};
  auto enter = [](Fixture& f, const Case& c) {
    const std::string kind = c.kind;
    if (kind == "set") return f.cv.register_val(SetContents::of(true, c.elements), f.state);
    if (kind == "vec") return f.cv.register_val(VecContents{true, c.elements}, f.state);
    if (kind == "multiset") return f.cv.register_val(MultiSetContents::of(true, c.elements), f.state);
    MapContents map{true, true, {}};
    for (std::size_t i = 0; i + 1 < c.elements.size(); i += 2) map.entries.emplace_back(c.elements[i], c.elements[i + 1]);
    std::sort(map.entries.begin(), map.entries.end());
    return f.cv.register_val(std::move(map), f.state);
  };
  auto holders = [](const Fixture& f, const std::string& kind, Value e) {
    if (kind == "set") return f.cv.store<SetContents>()->holders_of(e);
    if (kind == "vec") return f.cv.store<VecContents>()->holders_of(e);
    if (kind == "multiset") return f.cv.store<MultiSetContents>()->holders_of(e);
    return f.cv.store<MapContents>()->holders_of(e);
  };
  for (const bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "alone" : "locked");
    Fixture f;
    // Containers are minted from 100 on, apart from the Values they hold.
    for (int i = 0; i < 100; ++i) f.db.counters().inc(f.ids);
    if (alone) f.state.hold_database_alone();
    // (kind, held Value) -> the holders expected, in registration order.
    std::map<std::pair<std::string, std::uint32_t>, std::vector<Value>> expected;
    std::vector<Value> seen;
    for (const Case& c : cases) {
      const Value id = enter(f, c);
      EXPECT_EQ(enter(f, c), id) << c.kind;
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      std::vector<Value> distinct = c.elements;
      std::sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      for (Value e : distinct) expected[{c.kind, e.raw()}].push_back(id);
    }
    for (const char* kind : {"set", "vec", "multiset", "map"}) {
      for (std::uint32_t e = 0; e < 8; ++e) {
        const auto it = expected.find({kind, e});
        EXPECT_EQ(holders(f, kind, Value(e)), it == expected.end() ? std::vector<Value>{} : it->second)
            << kind << " " << e;
      }
    }
    // 6 into 5: the containers holding 6 move; none becomes equal to
    // another, so each is listed once under 5, after the holders of 5.
    unite(f, {{5, 6}});
    f.db.rebuild_containers(f.uf);
    for (const char* kind : {"set", "vec", "multiset", "map"}) {
      std::vector<Value> under5 = holders(f, kind, Value(5));
      std::sort(under5.begin(), under5.end());
      EXPECT_EQ(std::adjacent_find(under5.begin(), under5.end()), under5.end()) << kind;
      std::vector<Value> want = expected[{kind, 5}];
      for (Value h : expected[{kind, 6}]) want.push_back(h);
      std::sort(want.begin(), want.end());
      want.erase(std::unique(want.begin(), want.end()), want.end());
      EXPECT_EQ(under5, want) << kind;
    }
  }
}

// Copies of a store that never held a container skip its shards: each
// copy still registers on its own, and a copy of a copy that registered
// carries its containers.
TEST(ContainerValues, CopiesOfAnUnusedStoreRegisterApart) {
  Fixture f;
  ContainerValues copy = f.cv;
  const Value in_copy = copy.register_val(SetContents::of(true, vals({3, 4})), f.state);
  EXPECT_EQ(f.cv.get_val<SetContents>(in_copy), nullptr);
  EXPECT_EQ(f.cv.store<SetContents>()->size(), 0u);
  EXPECT_TRUE(f.cv.store<SetContents>()->holders_of(Value(3)).empty());

  ContainerValues second = copy;
  ASSERT_TRUE(second.get_val<SetContents>(in_copy));
  EXPECT_EQ(second.get_val<SetContents>(in_copy)->elements, vals({3, 4}));
  EXPECT_EQ(second.store<SetContents>()->holders_of(Value(4)), std::vector<Value>{in_copy});
  EXPECT_EQ(second.register_val(SetContents::of(true, vals({4, 3})), f.state), in_copy);

  const Value in_original = f.cv.register_val(SetContents::of(true, vals({3, 4})), f.state);
  EXPECT_NE(in_original, in_copy);
  EXPECT_EQ(copy.get_val<SetContents>(in_original), nullptr);
  EXPECT_EQ(copy.store<SetContents>()->size(), 1u);
  EXPECT_EQ(f.cv.store<SetContents>()->size(), 1u);
}

// Maps a few ids to representatives, as a union-find table would.
class FakeRebuilder final : public Rebuilder {
 public:
  explicit FakeRebuilder(std::map<std::uint32_t, std::uint32_t> to) : to_(std::move(to)) {}
  std::optional<ColumnId> hint_column() const override { return std::nullopt; }
  Value canonical(Value v) const override {
    auto it = to_.find(v.raw());
    return it == to_.end() ? v : Value(it->second);
  }
  void rebuild_rows(const RowStore&, std::size_t, std::size_t, IdTaggedRowBuffer&, ExecutionState&) const override {}
  void rebuild_subset(const Table&, const TableWrapper&, SubsetView, IdTaggedRowBuffer&,
                      ExecutionState&) const override {}
  bool rebuild_values(std::span<Value> values) const override {
    bool changed = false;
    for (Value& v : values) {
      const Value c = canonical(v);
      changed |= c != v;
      v = c;
    }
    return changed;
  }

 private:
  std::map<std::uint32_t, std::uint32_t> to_;
};

// Inputs already ascending skip the sort; those with a repetition in
// order, or one step out of order anywhere, must still take it. Each set
// holds every distinct element once, and each element lists it once.
TEST(ContainerKinds, SetsAreAscendingAndOnceWhateverTheInputOrder) {
  struct Case {
    std::vector<Value> in;
    std::vector<Value> out;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {vals({4}), vals({4})},
      {vals({1, 2, 3}), vals({1, 2, 3})},
      {vals({1, 1, 2}), vals({1, 2})},
      {vals({1, 2, 2}), vals({1, 2})},
      {vals({5, 5}), vals({5})},
      {vals({1, 3, 2}), vals({1, 2, 3})},
      {vals({2, 1, 3}), vals({1, 2, 3})},
      {vals({3, 2, 1, 3}), vals({1, 2, 3})},
  };
  Fixture f;
  for (const Case& c : cases) {
    EXPECT_EQ(SetContents::of(true, c.in).elements, c.out);
    const Value set = f.cv.register_val(SetContents::of(true, c.in), f.state);
    EXPECT_EQ(f.cv.register_val(SetContents{true, c.out}, f.state), set);
    for (Value e : c.out) {
      const std::vector<Value> holders = f.cv.store<SetContents>()->holders_of(e);
      EXPECT_EQ(std::count(holders.begin(), holders.end(), set), 1);
    }
  }
}

TEST(ContainerKinds, CanonicaliseAfterUnions) {
  const FakeRebuilder r({{9, 5}, {7, 2}, {6, 4}, {11, 10}});

  SetContents set = SetContents::of(true, vals({9, 5}));
  EXPECT_TRUE(set.rebuild_contents(r));
  EXPECT_EQ(set.elements, vals({5}));
  SetContents fixed = SetContents::of(false, vals({9, 5}));
  EXPECT_FALSE(fixed.rebuild_contents(r));
  EXPECT_EQ(fixed.elements, vals({5, 9}));

  VecContents vec{true, vals({9, 5, 1})};
  EXPECT_TRUE(vec.rebuild_contents(r));
  EXPECT_EQ(vec.elements, vals({5, 5, 1}));  // order and length kept

  // Keys 2 and 7 become one: the entry whose key was 7 survives.
  MapContents map{true, false, {{Value(2), Value(10)}, {Value(7), Value(20)}}};
  EXPECT_TRUE(map.rebuild_contents(r));
  EXPECT_EQ(map.entries, (std::vector<std::pair<Value, Value>>{{Value(2), Value(20)}}));
  // Values that would change are left alone when only keys rebuild.
  MapContents keys_only{true, false, {{Value(1), Value(11)}}};
  EXPECT_FALSE(keys_only.rebuild_contents(r));
  EXPECT_EQ(keys_only.entries[0].second, Value(11));
  MapContents both{true, true, {{Value(1), Value(11)}, {Value(9), Value(6)}}};
  EXPECT_TRUE(both.rebuild_contents(r));
  EXPECT_EQ(both.entries, (std::vector<std::pair<Value, Value>>{{Value(1), Value(10)}, {Value(5), Value(4)}}));

  // Only the captured e-class id is canonicalised, not the integer 9.
  FunctionContents fn{nullptr, {{Value(9), false}, {Value(9), true}}, "f"};
  EXPECT_TRUE(fn.rebuild_contents(r));
  EXPECT_EQ(fn.args[0].value, Value(9));
  EXPECT_EQ(fn.args[1].value, Value(5));

  MultiSetContents ms = MultiSetContents::of(true, vals({4, 6, 4}));
  EXPECT_TRUE(ms.rebuild_contents(r));
  EXPECT_EQ(ms.counts, (std::vector<std::pair<Value, std::uint64_t>>{{Value(4), 3}}));
  EXPECT_EQ(ms.total, 3u);
}

TEST(ContainerPrimitives, ConstructorsExactly) {
  Fixture f;
  f.db.base_values().register_type<std::int64_t>();
  auto vec = vec_of(true);
  auto set = set_of(true);
  const Value v313 = *f.call(vec, vals({3, 1, 3}));
  EXPECT_EQ(f.cv.get_val<VecContents>(v313)->elements, vals({3, 1, 3}));
  const Value s13 = *f.call(set, vals({3, 1, 3}));
  EXPECT_EQ(f.cv.get_val<SetContents>(s13)->elements, vals({1, 3}));
  const Value empty_vec = *f.call(vec, {});
  EXPECT_NE(*f.call(set, {}), empty_vec);  // each kind its own Value
  EXPECT_EQ(f.call(vec, vals({1, 2})), f.call(vec, vals({1, 2})));
  EXPECT_NE(f.call(vec, vals({2, 1})), f.call(vec, vals({1, 2})));

  auto append = vec_append(true);
  const std::vector<Value> parts = {*f.call(vec, vals({1, 2})), *f.call(vec, vals({2}))};
  EXPECT_EQ(f.cv.get_val<VecContents>(*f.call(append, parts))->elements, vals({1, 2, 2}));
  EXPECT_EQ(f.call(append, {}), empty_vec);
  EXPECT_THROW(f.call(append, {s13}), corvane::InternalError);

  auto ms = multiset_of(true);
  auto single = multiset_single(true);
  auto reset = multiset_reset_counts();
  const Value aba = *f.call(ms, vals({1, 2, 1}));
  EXPECT_EQ(f.call(ms, vals({2, 1, 1})), aba);
  const auto& counts = f.cv.get_val<MultiSetContents>(aba);
  EXPECT_EQ(counts->counts, (std::vector<std::pair<Value, std::uint64_t>>{{Value(1), 2}, {Value(2), 1}}));
  EXPECT_EQ(counts->total, 3u);
  const Value empty_ms = *f.call(ms, {});
  EXPECT_EQ(f.call(ms, {}), empty_ms);
  BaseValues& bv = f.db.base_values();
  EXPECT_EQ(f.call(single, {Value(8), bv.get<std::int64_t>(0)}), empty_ms);
  EXPECT_EQ(f.call(single, {Value(8), bv.get<std::int64_t>(-1)}), std::nullopt);
  EXPECT_EQ(f.call(single, {Value(8), bv.get<std::int64_t>(3)}), f.call(ms, vals({8, 8, 8})));
  // Over 2^28 occurrences: refused before anything is built.
  EXPECT_EQ(f.call(single, {Value(8), bv.get<std::int64_t>((std::int64_t{1} << 28) + 1)}), std::nullopt);
  const Value two_five = *f.call(ms, vals({1, 1, 2, 2, 2, 2, 2}));
  EXPECT_EQ(f.call(reset, {two_five}), f.call(ms, vals({1, 2})));
  EXPECT_EQ(f.call(reset, {empty_ms}), empty_ms);
  EXPECT_THROW(f.call(single, vals({8})), corvane::InternalError);
  EXPECT_THROW(f.call(reset, {}), corvane::InternalError);
}

TEST(ContainerPrimitives, MergeUnitesTwoContainers) {
  Fixture f;
  const ContainerMerge merge = container_merge(f.clock, f.uf);
  EXPECT_EQ(merge(f.state, Value(7), Value(7)), Value(7));
  EXPECT_FALSE(f.state.changed());
  EXPECT_EQ(merge(f.state, Value(7), Value(3)), Value(3));
  EXPECT_EQ(f.db.counters().read(f.clock), 5u);  // read, not advanced
  { ExecutionState flushed = std::move(f.state); }
  f.db.merge_all();
  // The row (7, 3, 5): 7 now names 3, as of the clock's value.
  EXPECT_EQ(f.db.get_table(f.uf)->len(), 1u);
  EXPECT_EQ(f.db.get_table(f.uf)->lookup(vals({7}), ColumnId(1)), Value(3));
  EXPECT_EQ(f.db.get_table(f.uf)->lookup(vals({7}), ColumnId(2)), Value(5));
}

// 15 tasks register the same 10^4 vectors, each in its own order, every
// third one registered before by a state holding the database alone (its
// writes unlocked): one Value per vector, readable back; at 1 and 15
// threads.
TEST(ContainerValues, ConcurrentRegistrationAgreesOnOneValue) {
  for (std::size_t threads : {1u, 15u}) {
    ScopedThreadCount count(threads);
    Fixture f;
    const std::size_t n = 10000;
    std::vector<Value> got(15 * n);
    {
      ExecutionState alone(f.db);
      alone.hold_database_alone();
      for (std::uint32_t k = 0; k < n; k += 3) f.cv.register_val(VecContents{true, vals({k, k + 1})}, alone);
    }
    parallel_for(got.size(), [&](std::size_t begin, std::size_t end) {
      ExecutionState state = f.state.clone();
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t task = i / n;
        const std::uint32_t k = static_cast<std::uint32_t>((i % n * 7919 + task * 131) % n);
        got[task * n + k] = f.cv.register_val(VecContents{true, vals({k, k + 1})}, state);
      }
    });
    for (std::uint32_t k = 0; k < n; ++k) {
      for (std::size_t task = 1; task < 15; ++task) ASSERT_EQ(got[task * n + k], got[k]);
      ASSERT_EQ(f.cv.get_val<VecContents>(got[k])->elements, vals({k, k + 1}));
      ASSERT_EQ(f.cv.store<VecContents>()->holders_of(Value(k + 1)).size(), k + 1 < n ? 2u : 1u);
    }
  }
}

TEST(ContainerValues, AMillionElementVectorRegistersAndRebuilds) {
  Fixture f;
  VecContents big{true, std::vector<Value>(1000000)};
  for (std::uint32_t i = 0; i < big.elements.size(); ++i) big.elements[i] = Value(2000000 + i);
  const Value v = f.cv.register_val(big, f.state);
  EXPECT_EQ(f.cv.register_val(big, f.state), v);
  EXPECT_EQ(f.cv.get_val<VecContents>(v)->elements.size(), 1000000u);
  unite(f, {{2000000, 2999999}});
  EXPECT_TRUE(f.db.rebuild_containers(f.uf));
  ContainerRef<VecContents> rebuilt = f.cv.get_val<VecContents>(v);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->elements.back(), Value(2000000));
  EXPECT_EQ(rebuilt->elements.size(), 1000000u);
}

// Unites each pair in the union-find table, the smaller id surviving.
void unite(Fixture& f, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  {
    ExecutionState state(f.db);
    for (auto [a, b] : pairs) state.stage_insert(f.uf, vals({a, b, 1}));
  }
  f.db.merge_all();
}

// Every container Value from 0 to the id counter, with its elements or
// nothing.
std::vector<std::optional<std::vector<Value>>> vectors(const Fixture& f) {
  std::vector<std::optional<std::vector<Value>>> out;
  for (std::uint64_t v = 0; v < f.db.counters().read(f.ids); ++v) {
    ContainerRef<VecContents> vec = f.cv.get_val<VecContents>(Value::from_usize(v));
    out.push_back(vec ? std::optional(vec->elements) : std::nullopt);
  }
  return out;
}

TEST(ContainerRebuild, EqualContainersMergeAndDisplacedValuesRelabel) {
  for (std::size_t threads : {1u, 15u}) {
    ScopedThreadCount count(threads);
    Fixture f;
    EXPECT_FALSE(f.db.rebuild_containers(f.uf));  // nothing stored
    for (int i = 0; i < 10; ++i) f.db.counters().inc(f.ids);
    const Value a = f.cv.register_val(VecContents{true, vals({100})}, f.state);   // 10
    const Value b = f.cv.register_val(VecContents{true, vals({200})}, f.state);   // 11
    const Value six = f.cv.register_val(VecContents{false, vals({6})}, f.state);  // 12
    // 200 into 100 makes the two vectors equal; 12 into 3 displaces a
    // container's own Value.
    unite(f, {{100, 200}, {3, 12}});
    EXPECT_TRUE(f.db.rebuild_containers(f.uf));
    EXPECT_EQ(f.cv.get_val<VecContents>(a)->elements, vals({100}));
    EXPECT_EQ(f.cv.get_val<VecContents>(b), nullptr);
    EXPECT_EQ(f.cv.store<VecContents>()->holders_of(Value(100)), (std::vector<Value>{a}));
    EXPECT_EQ(f.cv.get_val<VecContents>(six), nullptr);
    ASSERT_TRUE(f.cv.get_val<VecContents>(Value(3)));
    EXPECT_EQ(f.cv.get_val<VecContents>(Value(3))->elements, vals({6}));
    EXPECT_EQ(f.cv.store<VecContents>()->size(), 2u);
    // The merge staged the union of the two vectors, as of the clock.
    f.db.merge_all();
    EXPECT_EQ(f.db.get_table(f.uf)->lookup(vals({b.raw()}), ColumnId(1)), a);
    EXPECT_EQ(f.db.get_table(f.uf)->lookup(vals({b.raw()}), ColumnId(2)), Value(5));
    // Nothing left to do but the new union row's own Value.
    EXPECT_FALSE(f.db.rebuild_containers(f.uf));
  }
}

// Containers [i] of integers with Values 10.. ; the changed rows are one
// union displacing container 15 (by 3) and others among ids no container
// holds. A full rebuild relabels 15, an incremental one keeps it.
bool rebuilt_incrementally(std::uint32_t containers, std::uint32_t rows, std::size_t threads) {
  ScopedThreadCount count(threads);
  Fixture f;
  for (int i = 0; i < 10; ++i) f.db.counters().inc(f.ids);
  for (std::uint32_t i = 0; i < containers; ++i) f.cv.register_val(VecContents{false, vals({i})}, f.state);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = {{3, 15}};
  for (std::uint32_t i = 1; i < rows; ++i) pairs.push_back({1000000 + 2 * i, 1000001 + 2 * i});
  unite(f, pairs);
  f.db.rebuild_containers(f.uf);
  return f.cv.get_val<VecContents>(Value(15)) != nullptr;
}

TEST(ContainerRebuild, ModeFollowsContainersChangedRowsAndThreads) {
  struct Case {
    std::uint32_t containers, rows;
    std::size_t threads;
    bool incremental;
  };
  const Case cases[] = {
      {1000, 1, 1, false},  // more than 1000 containers are needed
      {1000, 1, 15, false},
      {1001, 2, 1, true},    // 1001 >= 2 * 8
      {1001, 2, 15, false},  // 1001 < 2 * 512
      {2000, 250, 1, true},
      {2000, 251, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.containers << " containers, " << c.rows << " rows, " << c.threads);
    EXPECT_EQ(rebuilt_incrementally(c.containers, c.rows, c.threads), c.incremental);
  }
}

// A few vectors, so that a rebuild passes over all of them unless it can
// tell that none is or holds a displaced id: every Value below the least
// one. The Values are minted from 1000 on; each case's unions and whether
// the rebuild changes the store, and the vectors after it.
TEST(ContainerRebuild, PassesOverNothingOnlyWhenEveryValueLiesBelowTheDisplacedIds) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::uint32_t>> vectors;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> unions;
    bool changed;
    std::vector<std::vector<std::uint32_t>> after;
  };
  const Case cases[] = {
      {"elements and Values below the displaced id", {{100}, {101}}, {{2000, 3000}}, false, {{100}, {101}}},
      {"an element equal to the least displaced id", {{100}, {2500}}, {{2000, 2500}, {2600, 2700}}, true,
       {{100}, {2000}}},
      {"a Value displaced, every element below it", {{5}, {6}}, {{3, 1001}}, true, {{5}, {6}}},
      {"an element above the displaced id, not displaced", {{5000}}, {{2000, 3000}}, false, {{5000}}},
      {"no union at all", {{100}}, {}, false, {{100}}},
  };
  for (std::size_t threads : {1u, 15u}) {
    ScopedThreadCount count(threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << threads << " threads");
      Fixture f;
      for (int i = 0; i < 1000; ++i) f.db.counters().inc(f.ids);
      std::vector<Value> values;
      for (const auto& v : c.vectors) {
        std::vector<Value> elements;
        for (std::uint32_t e : v) elements.push_back(Value(e));
        values.push_back(f.cv.register_val(VecContents{true, elements}, f.state));
      }
      EXPECT_FALSE(f.db.rebuild_containers(f.uf));
      unite(f, c.unions);
      EXPECT_EQ(f.db.rebuild_containers(f.uf), c.changed);
      for (std::size_t i = 0; i < values.size(); ++i) {
        const Value canonical = f.db.get_table(f.uf)->lookup(vals({values[i].raw()}), ColumnId(1)).value_or(values[i]);
        ContainerRef<VecContents> vec = f.cv.get_val<VecContents>(canonical);
        ASSERT_TRUE(vec);
        std::vector<std::uint32_t> elements;
        for (Value e : vec->elements) elements.push_back(e.raw());
        EXPECT_EQ(elements, c.after[i]);
      }
    }
  }
}

// 1001 vectors of e-class ids, two unions among them: the incremental
// rebuild (1 thread) and the full one (15) leave the same contents and
// Values, and report a change.
TEST(ContainerRebuild, BothModesAgreeWhenOnlyContentsChange) {
  std::vector<std::optional<std::vector<Value>>> results[2];
  for (std::size_t round = 0; round < 2; ++round) {
    ScopedThreadCount count(round == 0 ? 1 : 15);
    Fixture f;
    for (std::uint32_t i = 0; i < 1001; ++i) f.cv.register_val(VecContents{true, vals({1000000 + i})}, f.state);
    unite(f, {{1000000, 1000001}, {1000002, 1000003}});
    EXPECT_TRUE(f.db.rebuild_containers(f.uf));
    results[round] = vectors(f);
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0][1], std::nullopt);  // [1000001] became [1000000], under 0
  EXPECT_EQ(results[0][0], vals({1000000}));
}

// Seeded vectors of e-class ids and many unions: the parallel full rebuild
// equals the sequential one, contents, Values and staged unions.
TEST(ContainerRebuild, ParallelFullRebuildEqualsTheSequentialOne) {
  const std::uint32_t n = static_cast<std::uint32_t>(corvane::testing::stress_size(100000, 10000));
  // Per round: the vectors, and each Value's representative.
  std::vector<std::optional<std::vector<Value>>> results[2];
  std::vector<std::optional<Value>> canonical[2];
  for (std::size_t round = 0; round < 2; ++round) {
    ScopedThreadCount count(round == 0 ? 1 : 15);
    Fixture f;
    std::uint64_t seed = 12345;
    auto next = [&] {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<std::uint32_t>(seed >> 33);
    };
    for (std::uint32_t i = 0; i < n; ++i) {
      f.cv.register_val(VecContents{true, vals({1000000 + next() % 5000, 1000000 + next() % 5000})}, f.state);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (int i = 0; i < 1000; ++i) pairs.push_back({1000000 + next() % 5000, 1000000 + next() % 5000});
    unite(f, pairs);
    std::unique_ptr<Rebuilder> rebuilder = f.db.get_table(f.uf)->rebuilder({});
    EXPECT_TRUE(f.cv.store<VecContents>()->apply_rebuild(f.db.get_table(f.uf), *rebuilder, std::nullopt, f.state));
    rebuilder.reset();
    { ExecutionState flushed = std::move(f.state); }
    f.db.merge_all();
    results[round] = vectors(f);
    for (std::uint32_t v = 0; v < n; ++v) {
      canonical[round].push_back(f.db.get_table(f.uf)->lookup(vals({v}), ColumnId(1)));
    }
  }
  EXPECT_TRUE(results[0] == results[1]);
  EXPECT_TRUE(canonical[0] == canonical[1]);
  std::size_t merged = 0;
  for (const auto& c : canonical[0]) merged += c.has_value();
  EXPECT_GT(merged, 0u);
}

}  // namespace container_values_test
}  // namespace sarvik
