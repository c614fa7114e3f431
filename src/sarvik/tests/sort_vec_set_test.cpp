// The vector and set sorts: declarations, the primitives each declared sort
// registers, their results as extracted terms, the union of vectors of
// e-classes, and interning shared between sorts and threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "sarvik/tests/sort_eval.h"

namespace {

using sarvik::Value;
using sort_eval::extract;
using sort_test_host::SortTestHost;

// A host with (sort IV (Vec i64)) and (sort IS (Set i64)).
struct Containers {
  // Each test that builds this struct gets its own host, so Values from one instance mean nothing
  // in another.
  SortTestHost host;
  Containers() {
    // A failed declaration throws here, so a test never runs with one of the two sorts missing.
    SortTestHost::must(host.declare("IV", "Vec", {"i64"}));
    SortTestHost::must(host.declare("IS", "Set", {"i64"}));
  }
  Value i(std::int64_t n) { return sort_eval::box(host, n); }
  // A call whose sorts are given as "S,S->R".
  std::optional<Value> call(const std::string& head, std::vector<std::string> sorts, std::vector<Value> args) {
    // The sorts arrive as separate strings with the result sort last, so there is one more of them
    // than there are arguments.
    return sort_eval::call(host, head, sorts, args);
  }
  std::optional<Value> vec(std::vector<std::int64_t> xs) {
    std::vector<Value> args;
    for (auto x : xs) args.push_back(i(x));
    // One "i64" for each element and then the result sort. An empty list leaves just "IV", which
    // still resolves because vec-of takes any number of elements.
    std::vector<std::string> sorts(xs.size(), "i64");
    sorts.push_back("IV");
    return call("vec-of", sorts, args);
  }
  std::optional<Value> set(std::vector<std::int64_t> xs) {
    std::vector<Value> args;
    for (auto x : xs) args.push_back(i(x));
    // Same shape as for vectors. Duplicates in xs are passed on as they are, so it is the
    // primitive that removes them.
    std::vector<std::string> sorts(xs.size(), "i64");
    sorts.push_back("IS");
    return call("set-of", sorts, args);
  }
};

TEST(SortVec, Primitives) {
  Containers c;
  const Value empty = *c.call("vec-empty", {"IV"}, {});
  struct Case {
    const char* what;
    // Filled while the table is built, so all the calls have run before the first comparison. A
    // call without a value is expected to print as "none".
    std::optional<Value> got;
    const char* term;
  };
  // Bad indexes are refused rather than clamped: get, set and remove give no value for -1 or for
  // an index equal to the length. Popping an empty vector is different and gives the empty vector
  // back.
  const Case cases[] = {
      {"range 3", c.call("vec-range", {"i64", "IV"}, {c.i(3)}), "(vec-of 0 1 2)"},
      {"range -5", c.call("vec-range", {"i64", "IV"}, {c.i(-5)}), "(vec-empty)"},
      {"pop of empty", c.call("vec-pop", {"IV", "IV"}, {empty}), "(vec-empty)"},
      {"pop", c.call("vec-pop", {"IV", "IV"}, {*c.vec({1, 2})}), "(vec-of 1)"},
      {"push", c.call("vec-push", {"IV", "i64", "IV"}, {*c.vec({1}), c.i(-4)}), "(vec-of 1 -4)"},
      {"get past the end", c.call("vec-get", {"IV", "i64", "i64"}, {*c.vec({1}), c.i(1)}), "none"},
      {"get at -1", c.call("vec-get", {"IV", "i64", "i64"}, {*c.vec({1}), c.i(-1)}), "none"},
      {"get", c.call("vec-get", {"IV", "i64", "i64"}, {*c.vec({1, 8}), c.i(1)}), "8"},
      {"set", c.call("vec-set", {"IV", "i64", "i64", "IV"}, {*c.vec({1}), c.i(0), c.i(7)}), "(vec-of 7)"},
      {"set past the end", c.call("vec-set", {"IV", "i64", "i64", "IV"}, {*c.vec({1}), c.i(1), c.i(7)}), "none"},
      {"remove at -1", c.call("vec-remove", {"IV", "i64", "IV"}, {*c.vec({1}), c.i(-1)}), "none"},
      {"remove the only", c.call("vec-remove", {"IV", "i64", "IV"}, {*c.vec({9}), c.i(0)}), "(vec-empty)"},
      {"remove moves the rest", c.call("vec-remove", {"IV", "i64", "IV"}, {*c.vec({1, 2, 3}), c.i(0)}), "(vec-of 2 3)"},
      {"append", c.call("vec-append", {"IV", "IV", "IV"}, {*c.vec({1, 2}), *c.vec({2})}), "(vec-of 1 2 2)"},
      {"of keeps the order", c.vec({-1, 5}), "(vec-of -1 5)"},
      {"length", c.call("vec-length", {"IV", "i64"}, {*c.vec({4, 4, 4})}), "3"},
      {"contains a repeated element", c.call("vec-contains", {"IV", "i64", "Unit"}, {*c.vec({1, 1}), c.i(1)}), "()"},
      {"not-contains of it", c.call("vec-not-contains", {"IV", "i64", "Unit"}, {*c.vec({1, 1}), c.i(1)}), "none"},
      {"not-contains", c.call("vec-not-contains", {"IV", "i64", "Unit"}, {*c.vec({1}), c.i(2)}), "()"},
  };
  for (const Case& k : cases) {
    // A Value does not carry its sort, so the right one must be named to print it. The two "get"
    // rows without a value keep "IV", which does no harm as there is nothing to print.
    std::string sort = "IV";
    if (std::string(k.what) == "get" || std::string(k.what) == "length") sort = "i64";
    if (std::string(k.what).starts_with("contains") || std::string(k.what).starts_with("not-contains")) sort = "Unit";
    EXPECT_EQ(extract(c.host, sort, k.got), k.term) << k.what;
  }
  // No elements is one Value, however made.
  EXPECT_EQ(c.vec({}), std::optional<Value>(empty));
  // With no arguments at all vec-append still resolves, through its result sort, and gives the
  // empty vector.
  EXPECT_EQ(c.call("vec-append", {"IV"}, {}), std::optional<Value>(empty));
  // A range past the bound on vector lengths is refused before it is built.
  EXPECT_EQ(c.call("vec-range", {"i64", "IV"}, {c.i(268435457)}), std::nullopt);
}

TEST(SortVec, WhatEachDeclaredSortRegisters) {
  Containers c;
  // Same element sort under another name, so any difference between the two can come only from the
  // name.
  SortTestHost::must(c.host.declare("IV2", "Vec", {"i64"}));
  // Two vector sorts share the one vector table.
  const Value a = *c.vec({1, 2});
  EXPECT_EQ(sort_eval::call(c.host, "vec-of", {"i64", "i64", "IV2"}, {c.i(1), c.i(2)}), std::optional<Value>(a));
  // One entry per vector sort over i64, here IV and IV2.
  EXPECT_EQ(c.host.type_info().get_prims("vec-range")->size(), 2u);
  // Null means that no entry has this name. The union needs elements that are e-classes, and i64
  // has none.
  EXPECT_EQ(c.host.type_info().get_prims("vec-union"), nullptr);
  EXPECT_EQ(c.host.type_info().get_prims("vec-push")->size(), 2u);

  SortTestHost strings;
  SortTestHost::must(strings.declare("SV", "Vec", {"String"}));
  // vec-range makes integers, so a vector of strings does not get it.
  EXPECT_EQ(strings.type_info().get_prims("vec-range"), nullptr);
  EXPECT_EQ(strings.type_info().get_prims("vec-push")->size(), 1u);
  // The set presort is present in this host, but it adds no primitives until a set sort is
  // declared.
  EXPECT_EQ(strings.type_info().get_prims("set-of"), nullptr);
}

TEST(SortSet, EachDeclaredSetSortRegistersElevenEntries) {
  const auto set_entries = [](SortTestHost& host) {
    std::size_t n = 0;
    for (const auto& [name, entries] : host.type_info().primitives()) {
      // Matching on the start of the name leaves out "vec-set", so the vector sort in the same
      // host does not disturb the count.
      if (name.starts_with("set-")) n += entries.size();
    }
    return n;
  };
  Containers c;
  EXPECT_EQ(set_entries(c.host), 11u);
  SortTestHost::must(c.host.declare("SS", "Set", {"String"}));
  // Twice eleven: a second set sort adds its own entries under the same names instead of sharing
  // those of the first.
  EXPECT_EQ(set_entries(c.host), 22u);
}

TEST(SortVec, UnionOfVectorsOfEClassesStagesElementUnions) {
  SortTestHost host;
  // Sorts are looked up by name when a container is declared, so E must come before EV, and EV
  // before EVV.
  SortTestHost::must(host.add_arcsort(std::make_shared<sarvik::EqSort>("E"), sarvik::Span()));
  SortTestHost::must(host.declare("EV", "Vec", {"E"}));
  SortTestHost::must(host.declare("EVV", "Vec", {"EV"}));
  EXPECT_TRUE(host.sort("EV")->contains_eq_sort());
  // The answer passes through nesting: EVV holds EV, which holds E.
  EXPECT_TRUE(host.sort("EVV")->contains_eq_sort());
  EXPECT_FALSE(host.sort("EV")->is_eq_sort());
  EXPECT_EQ(host.sort("EV")->inner_sorts().front()->name(), "E");
  // EV alone adds this entry. The elements of EVV are vectors, not e-classes, so it adds none.
  EXPECT_EQ(host.type_info().get_prims("vec-union")->size(), 1u);
  EXPECT_EQ(host.sort("EV")->debug_string(), "ContainerSortImpl(VecSort { name: \"EV\", element: EqSort { name: \"E\" } })");

  const sarvik::ContainerBackendIds ids = *host.container_backend_ids();
  sarvik::Value a, b;
  {
    // The block ends the execution state before the primitives run. The order of the draws
    // matters: a comes first, and the checks below expect it to remain as the representative.
    sarvik::ExecutionState state(host.db());
    a = state.fresh_value(ids.id_counter);
    b = state.fresh_value(ids.id_counter);
  }
  const Value va = *sort_eval::call(host, "vec-of", {"E", "EV"}, {a});
  const Value vb = *sort_eval::call(host, "vec-of", {"E", "EV"}, {b});
  const Value vab = *sort_eval::call(host, "vec-of", {"E", "E", "EV"}, {a, b});
  // Unequal lengths: no value, nothing staged.
  EXPECT_EQ(sort_eval::call(host, "vec-union", {"EV", "EV", "EV"}, {va, vab}), std::nullopt);
  // Staged rows become visible when merged, so a length of 0 without this call would not show that
  // the failed union staged nothing.
  host.db().merge_all();
  EXPECT_EQ(host.db().get_table(ids.union_find)->len(), 0u);
  // The result is the first argument itself. The element union is a side effect that waits for the
  // next merge.
  EXPECT_EQ(sort_eval::call(host, "vec-union", {"EV", "EV", "EV"}, {va, vb}), std::optional<Value>(va));
  host.db().merge_all();
  // b now names a.
  const Value key[] = {b};
  // The row is keyed by the id that was replaced, and column 1 holds the id that replaces it.
  EXPECT_EQ(host.db().get_table(ids.union_find)->lookup(key, sarvik::ColumnId(1)), a);
}

TEST(SortSet, Primitives) {
  Containers c;
  struct Case {
    const char* what;
    std::optional<Value> got;
    const char* sort;
    const char* term;
  };
  // Used by many rows below. It holds 5 and then -1, because sets are ordered by their Values and
  // not by the numbers these stand for.
  const Value s51 = *c.set({5, -1});
  // Positions follow that order, so get 0 gives 5 and get 2 is past the end. Inserting 2 gives 2,
  // 5, -1, with -1 still last.
  const Case cases[] = {
      {"repeats count once, ascending", c.set({7, 3, 7}), "IS", "(set-of 3 7)"},
      {"inline integers before interned ones", c.set({-1, 5}), "IS", "(set-of 5 -1)"},
      {"empty", c.call("set-empty", {"IS"}, {}), "IS", "(set-of)"},
      {"get 0", c.call("set-get", {"IS", "i64", "i64"}, {s51, c.i(0)}), "i64", "5"},
      {"get 2", c.call("set-get", {"IS", "i64", "i64"}, {s51, c.i(2)}), "i64", "none"},
      {"get -1", c.call("set-get", {"IS", "i64", "i64"}, {s51, c.i(-1)}), "i64", "none"},
      {"contains of empty", c.call("set-contains", {"IS", "i64", "Unit"}, {*c.set({}), c.i(1)}), "Unit", "none"},
      {"contains", c.call("set-contains", {"IS", "i64", "Unit"}, {s51, c.i(-1)}), "Unit", "()"},
      {"not-contains", c.call("set-not-contains", {"IS", "i64", "Unit"}, {s51, c.i(-1)}), "Unit", "none"},
      {"insert", c.call("set-insert", {"IS", "i64", "IS"}, {s51, c.i(2)}), "IS", "(set-of 2 5 -1)"},
      {"remove", c.call("set-remove", {"IS", "i64", "IS"}, {s51, c.i(5)}), "IS", "(set-of -1)"},
      {"length", c.call("set-length", {"IS", "i64"}, {s51}), "i64", "2"},
      {"union", c.call("set-union", {"IS", "IS", "IS"}, {*c.set({1, 3}), *c.set({2, 3})}), "IS", "(set-of 1 2 3)"},
      {"diff", c.call("set-diff", {"IS", "IS", "IS"}, {*c.set({1, 3}), *c.set({2, 3})}), "IS", "(set-of 1)"},
      {"intersect", c.call("set-intersect", {"IS", "IS", "IS"}, {*c.set({1, 3}), *c.set({2, 3})}), "IS", "(set-of 3)"},
  };
  for (const Case& k : cases) EXPECT_EQ(extract(c.host, k.sort, k.got), k.term) << k.what;
  // Results equal to an argument are its Value.
  const Value one = *c.set({1});
  EXPECT_EQ(c.call("set-insert", {"IS", "i64", "IS"}, {one, c.i(1)}), std::optional<Value>(one));
  // Removing an element that is not there is no failure; the set comes back unchanged.
  EXPECT_EQ(c.call("set-remove", {"IS", "i64", "IS"}, {one, c.i(9)}), std::optional<Value>(one));
  // The empty set reached by subtraction must be the same Value as the one made directly, which
  // shows that results are interned by content.
  EXPECT_EQ(c.call("set-diff", {"IS", "IS", "IS"}, {s51, s51}), c.call("set-empty", {"IS"}, {}));
  EXPECT_EQ(c.call("set-union", {"IS", "IS", "IS"}, {one, *c.set({})}), std::optional<Value>(one));
  // The host declares one set sort, and its vector sort adds nothing under this name.
  EXPECT_EQ(c.host.type_info().get_prims("set-get")->size(), 1u);
}

TEST(SortContainers, Declarations) {
  SortTestHost host;
  struct Case {
    const char* presort;
    std::vector<std::string> args;
    const char* message;
  };
  // Each row fails in the presort constructor, either on an unknown element sort or on the number
  // of arguments. With no arguments the printed form keeps the space after the head, as in "(Vec
  // )".
  const Case cases[] = {
      {"Set", {"Foo"}, "Undefined sort Foo"},
      {"Vec", {"Foo"}, "Undefined sort Foo"},
      {"Set", {"i64", "i64"}, "Arity mismatch, expected 1 args: (Set i64 i64)"},
      {"Vec", {}, "Arity mismatch, expected 1 args: (Vec )"},
  };
  for (const Case& c : cases) {
    // The name S is reused in all the rows, which works because a failed declaration does not take
    // it.
    auto result = host.declare("S", c.presort, c.args);
    ASSERT_FALSE(result.ok()) << c.message;
    // Searches for the message instead of comparing the whole text, so anything the error prints
    // around it does not matter.
    EXPECT_NE(result.error().to_string().find(c.message), std::string::npos) << result.error().to_string();
    EXPECT_EQ(host.type_info().get_sort_by_name("S"), nullptr);
  }
  // An argument that is no plain name.
  const sarvik::PresortConstructor* make = host.type_info().get_presort("Set");
  // Calls the constructor directly because declare turns each argument into a variable. The
  // literal 3 is then reported as if it were the name of a sort.
  auto literal = (*make)(host.type_info(), "S", {sarvik::Expr::lit(sarvik::Span(), sarvik::Literal::integer(3))});
  ASSERT_FALSE(literal.ok());
  EXPECT_NE(literal.error().to_string().find("Undefined sort 3"), std::string::npos);
  // The host's constructor already added this presort, so adding it again must be refused.
  EXPECT_FALSE(host.type_info().add_presort_set(sarvik::Span()).ok());
}

}  // namespace

namespace {

// (sort M (Map i64 String)).
TEST(SortMap, Primitives) {
  SortTestHost host;
  SortTestHost::must(host.declare("M", "Map", {"i64", "String"}));
  auto i = [&](std::int64_t n) { return sort_eval::box(host, n); };
  auto s = [&](const char* t) { return sort_eval::box(host, std::string(t)); };
  auto call = [&](const char* head, std::vector<std::string> sorts, std::vector<Value> args) {
    return sort_eval::call(host, head, sorts, args);
  };
  const Value empty = *call("map-empty", {"M"}, {});
  // Dereferences at once because an insertion is expected to give a value for any key, whether new
  // or already present.
  auto insert = [&](Value m, std::int64_t k, const char* v) { return *call("map-insert", {"M", "i64", "String", "M"}, {m, i(k), s(v)}); };
  // Key 2 goes in before key 1, yet the printed term has key 1 innermost: the order comes from the
  // keys, not from the insertions.
  const Value two_one = insert(insert(empty, 2, "b"), 1, "a");
  EXPECT_EQ(extract(host, "M", two_one), "(map-insert (map-insert (map-empty) 1 \"a\") 2 \"b\")");
  EXPECT_EQ(extract(host, "M", empty), "(map-empty)");
  EXPECT_EQ(extract(host, "String", call("map-get", {"M", "i64", "String"}, {two_one, i(2)})), "\"b\"");
  EXPECT_EQ(call("map-get", {"M", "i64", "String"}, {empty, i(1)}), std::nullopt);
  // The unit result is Value(0), so a test that holds gives that value and one that fails gives
  // none. An empty map therefore answers not-contains with a value and contains without one.
  EXPECT_EQ(call("map-not-contains", {"M", "i64", "Unit"}, {empty, i(1)}), std::optional<Value>(Value(0)));
  EXPECT_EQ(call("map-contains", {"M", "i64", "Unit"}, {empty, i(1)}), std::nullopt);
  EXPECT_EQ(call("map-contains", {"M", "i64", "Unit"}, {two_one, i(1)}), std::optional<Value>(Value(0)));
  // The second insertion uses the same key, so the map still has one entry.
  EXPECT_EQ(extract(host, "i64", call("map-length", {"M", "i64"}, {insert(insert(empty, 1, "a"), 1, "z")})), "1");
  EXPECT_EQ(extract(host, "M", call("map-remove", {"M", "i64", "M"}, {two_one, i(2)})),
            "(map-insert (map-empty) 1 \"a\")");
  // Equal results are the argument's Value.
  EXPECT_EQ(insert(two_one, 1, "a"), two_one);
  // Removing the absent key 7 gives the map back, unlike vec-remove, which gives no value for an
  // index outside the vector.
  EXPECT_EQ(call("map-remove", {"M", "i64", "M"}, {two_one, i(7)}), std::optional<Value>(two_one));
  EXPECT_EQ(host.sort("M")->value_head_name(host.db().container_values(), two_one), "M");
  EXPECT_FALSE(host.sort("M")->contains_eq_sort());

  std::size_t map_entries = 0;
  for (const auto& [name, entries] : host.type_info().primitives()) {
    if (name.starts_with("map-")) map_entries += entries.size();
  }
  EXPECT_EQ(map_entries, 7u);

  // In the first pair both names are unknown and Foo is the one reported, so the key is looked up
  // before the value. The second pair has a good key and reaches the value.
  for (const auto& args : std::vector<std::vector<std::string>>{{"Foo", "Bar"}, {"i64", "Foo"}}) {
    auto result = host.declare("M2", "Map", args);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().to_string().find("Undefined sort Foo"), std::string::npos);
  }
  // The name M2 is still free after the two failures, so the argument count is what this
  // declaration is refused for.
  auto one = host.declare("M2", "Map", {"i64"});
  ASSERT_FALSE(one.ok());
  EXPECT_NE(one.error().to_string().find("Arity mismatch, expected 2 args: (Map i64)"), std::string::npos);
}

}  // namespace

namespace {

// (datatype E (A) (B)) with A made first, containers built before
// (union (A) (B)): after the rebuild each keeps or loses elements as its
// kind says, and containers of i64 never change.
TEST(SortContainers, CanonicalAfterUnions) {
  SortTestHost host;
  SortTestHost::must(host.add_arcsort(std::make_shared<sarvik::EqSort>("E"), sarvik::Span()));
  // E appears as a set element, a vector element, a map key and a map value, because each reacts
  // differently when two e-classes become one. IS contains no e-class and serves as the unchanged
  // case.
  for (const auto& [name, presort, args] : std::vector<std::tuple<const char*, const char*, std::vector<std::string>>>{
           {"ES", "Set", {"E"}}, {"EV", "Vec", {"E"}}, {"EM", "Map", {"E", "i64"}}, {"IM", "Map", {"i64", "E"}},
           {"IS", "Set", {"i64"}}}) {
    SortTestHost::must(host.declare(name, presort, args));
  }
  const sarvik::ContainerBackendIds ids = *host.container_backend_ids();
  Value a, b;
  {
    sarvik::ExecutionState state(host.db());
    // a is drawn before b, and the expected results below rely on a being the id that remains.
    a = state.fresh_value(ids.id_counter);
    b = state.fresh_value(ids.id_counter);
  }
  auto i = [&](std::int64_t n) { return sort_eval::box(host, n); };
  auto call = [&](const char* head, std::vector<std::string> sorts, std::vector<Value> args) {
    // Dereferences without a check, so this helper suits just those calls that must give a value.
    return *sort_eval::call(host, head, sorts, args);
  };
  const Value set = call("set-of", {"E", "E", "ES"}, {a, b});
  const Value vec = call("vec-of", {"E", "E", "EV"}, {a, b});
  // Maps a to 1 and b to 2, so its two keys will collide after the union.
  const Value em = call("map-insert", {"EM", "E", "i64", "EM"},
                        {call("map-insert", {"EM", "E", "i64", "EM"}, {call("map-empty", {"EM"}, {}), a, i(1)}), b, i(2)});
  // Maps 1 to a and 2 to b, so here the e-classes are values and the keys stay apart.
  const Value im = call("map-insert", {"IM", "i64", "E", "IM"},
                        {call("map-insert", {"IM", "i64", "E", "IM"}, {call("map-empty", {"IM"}, {}), i(1), a}), i(2), b});
  const Value ints = call("set-of", {"i64", "i64", "IS"}, {i(1), i(2)});
  // The one-element vectors serve to stage the union of a and b. The assertion tests that a value
  // came back.
  ASSERT_TRUE(sort_eval::call(host, "vec-union", {"EV", "EV", "EV"},
                              {call("vec-of", {"E", "EV"}, {a}), call("vec-of", {"E", "EV"}, {b})}));
  // The order matters: the first merge puts the union into the table that the rebuild reads, and
  // the second applies what the rebuild staged. Without the first, the rebuild would find a and b
  // still apart.
  host.db().merge_all();
  host.db().rebuild_containers(ids.union_find);
  host.db().merge_all();

  // The Value taken before the union still names the set, which now holds a alone.
  EXPECT_EQ(extract(host, "i64", call("set-length", {"ES", "i64"}, {set})), "1");
  EXPECT_EQ(call("set-of", {"E", "ES"}, {a}), set);
  EXPECT_EQ(extract(host, "i64", call("vec-length", {"EV", "i64"}, {vec})), "2");
  // Vectors keep repeated elements, so the old Value now equals a freshly built (a a).
  EXPECT_EQ(call("vec-of", {"E", "E", "EV"}, {a, a}), vec);
  // Both keys are now a, so two entries become one.
  EXPECT_EQ(extract(host, "i64", call("map-length", {"EM", "i64"}, {em})), "1");
  // The entry of the larger old key wins.
  EXPECT_EQ(extract(host, "i64", call("map-get", {"EM", "E", "i64"}, {em, a})), "2");
  EXPECT_EQ(extract(host, "i64", call("map-length", {"IM", "i64"}, {im})), "2");
  // The value b stored under key 2 has been rewritten to a, while both integer keys survive.
  EXPECT_EQ(call("map-get", {"IM", "i64", "E"}, {im, i(2)}), a);
  // Building the set again with its arguments reversed gives the Value made before the rebuild, so
  // it was left alone and argument order plays no part.
  EXPECT_EQ(call("set-of", {"i64", "i64", "IS"}, {i(2), i(1)}), ints);
}

}  // namespace

namespace {

// (sort MS (MultiSet i64)) and (sort MMS (MultiSet MS)).
TEST(SortMultiSet, Primitives) {
  SortTestHost host;
  SortTestHost::must(host.declare("MS", "MultiSet", {"i64"}));
  // Takes MS as its element sort, so MS must be declared first.
  SortTestHost::must(host.declare("MMS", "MultiSet", {"MS"}));
  auto i = [&](std::int64_t n) { return sort_eval::box(host, n); };
  auto ms = [&](std::vector<std::int64_t> xs) {
    // Boxes each number and repeats "i64" once per element before the result sort. The result is
    // dereferenced because building a multiset this small must succeed.
    std::vector<Value> args;
    for (auto x : xs) args.push_back(i(x));
    std::vector<std::string> sorts(xs.size(), "i64");
    sorts.push_back("MS");
    return *sort_eval::call(host, "multiset-of", sorts, args);
  };
  auto call = [&](const char* head, std::vector<std::string> sorts, std::vector<Value> args) {
    return sort_eval::call(host, head, sorts, args);
  };
  struct Case {
    const char* what;
    std::optional<Value> got;
    const char* sort;
    const char* term;
  };
  // Counts decide these results. In {1, 2, 2, 3, 3} both 2 and 3 occur twice and pick-max gives 3.
  // Intersection takes the smaller count, so {1, 1, 2} with {1, 3} gives one 1. Subtracting {1, 1}
  // from {1} is refused rather than cut off at zero. The swapped forms take the same operands in
  // reverse order, so the multiset being reduced comes last.
  const Case cases[] = {
      {"of", ms({7, 5, 5}), "MS", "(multiset-of 5 5 7)"},
      {"length after reset", call("multiset-length", {"MS", "i64"}, {*call("multiset-reset-counts", {"MS", "MS"}, {ms({5, 5, 7})})}),
       "i64", "2"},
      {"pick-max, a tie to the largest", call("multiset-pick-max", {"MS", "i64"}, {ms({1, 2, 2, 3, 3})}), "i64", "3"},
      {"pick-max", call("multiset-pick-max", {"MS", "i64"}, {ms({1, 1, 2})}), "i64", "1"},
      {"pick-max of empty", call("multiset-pick-max", {"MS", "i64"}, {ms({})}), "i64", "none"},
      {"single -1", call("multiset-single", {"i64", "i64", "MS"}, {i(4), i(-1)}), "MS", "none"},
      {"single past the bound", call("multiset-single", {"i64", "i64", "MS"}, {i(1), i(268435457)}), "MS", "none"},
      {"subtract more", call("multiset-subtract", {"MS", "MS", "MS"}, {ms({1}), ms({1, 1})}), "MS", "none"},
      {"subtract", call("multiset-subtract", {"MS", "MS", "MS"}, {ms({1, 1, 2}), ms({1})}), "MS", "(multiset-of 1 2)"},
      {"subtract swapped", call("multiset-subtract-swapped", {"MS", "MS", "MS"}, {ms({1}), ms({1, 1, 2})}), "MS",
       "(multiset-of 1 2)"},
      {"intersection", call("multiset-intersection", {"MS", "MS", "MS"}, {ms({1, 1, 2}), ms({1, 3})}), "MS",
       "(multiset-of 1)"},
      {"sum", call("multiset-sum", {"MS", "MS", "MS"}, {ms({1, 2}), ms({2})}), "MS", "(multiset-of 1 2 2)"},
      {"insert", call("multiset-insert", {"MS", "i64", "MS"}, {ms({3}), i(3)}), "MS", "(multiset-of 3 3)"},
      {"remove", call("multiset-remove", {"MS", "i64", "MS"}, {ms({3, 3}), i(3)}), "MS", "(multiset-of 3)"},
      {"remove absent", call("multiset-remove-swapped", {"i64", "MS", "MS"}, {i(4), ms({3})}), "MS", "none"},
      {"count", call("multiset-count", {"MS", "i64", "i64"}, {ms({3, 3}), i(3)}), "i64", "2"},
      {"count absent", call("multiset-count", {"MS", "i64", "i64"}, {ms({3, 3}), i(4)}), "i64", "0"},
      {"contains", call("multiset-contains", {"MS", "i64", "Unit"}, {ms({3}), i(3)}), "Unit", "()"},
      {"not-contains swapped", call("multiset-not-contains-swapped", {"i64", "MS", "Unit"}, {i(3), ms({3})}), "Unit",
       "none"},
      {"sum of multisets", call("multiset-sum-multisets", {"MMS", "MS"}, {*call("multiset-of", {"MS", "MS", "MS", "MMS"},
                                                                               {ms({1}), ms({1}), ms({1, 2})})}),
       "MS", "(multiset-of 1 1 1 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(extract(host, c.sort, c.got), c.term) << c.what;
  // A count of 0 is valid and gives the empty multiset, while -1 in the table gives no value.
  EXPECT_EQ(call("multiset-single", {"i64", "i64", "MS"}, {i(4), i(0)}), std::optional<Value>(ms({})));
  // Registered for MMS alone, because its elements are multisets; the elements of MS are integers.
  EXPECT_EQ(host.type_info().get_prims("multiset-sum-multisets")->size(), 1u);
  EXPECT_EQ(host.type_info().get_prims("multiset-union-values"), nullptr);

  // "multiset-pick" gives the smallest Value; of an empty multiset it
  // fails the run with its text.
  EXPECT_EQ(call("multiset-pick", {"MS", "i64"}, {ms({-1, 5})}), std::optional<Value>(i(5)));
  // Checked between the two calls, so that the message read below can come only from the pick on
  // the empty multiset.
  EXPECT_FALSE(host.failure());
  // No value alone would look like pick-max on an empty multiset. The recorded message is what
  // tells a failed run from a primitive that just does not apply.
  EXPECT_EQ(call("multiset-pick", {"MS", "i64"}, {ms({})}), std::nullopt);
  EXPECT_EQ(host.failure(), std::optional<std::string>("Cannot pick from an empty multiset"));
}

TEST(SortMultiSet, UnionOfValuesOverAnEClassSort) {
  SortTestHost host;
  SortTestHost::must(host.add_arcsort(std::make_shared<sarvik::EqSort>("E"), sarvik::Span()));
  // An element sort of e-classes is what makes multiset-union-values available; the multiset of
  // integers in the previous test has no such entry.
  SortTestHost::must(host.declare("EMS", "MultiSet", {"E"}));
  const sarvik::ContainerBackendIds ids = *host.container_backend_ids();
  Value a, b;
  {
    sarvik::ExecutionState state(host.db());
    a = state.fresh_value(ids.id_counter);
    b = state.fresh_value(ids.id_counter);
  }
  // b comes first and occurs twice, so the expected result a cannot be explained by position or by
  // count.
  const Value m = *sort_eval::call(host, "multiset-of", {"E", "E", "E", "EMS"}, {b, a, b});
  EXPECT_EQ(extract(host, "i64", sort_eval::call(host, "multiset-length", {"EMS", "i64"}, {m})), "3");
  // Gives the e-class that represents the elements and stages their union, which the table shows
  // after the merge below.
  EXPECT_EQ(sort_eval::call(host, "multiset-union-values", {"EMS", "E"}, {m}), std::optional<Value>(a));
  // An empty multiset has no element to return, so the call gives no value. Its multiset-of call
  // lists just the result sort.
  EXPECT_EQ(sort_eval::call(host, "multiset-union-values", {"EMS", "E"},
                            {*sort_eval::call(host, "multiset-of", {"EMS"}, {})}),
            std::nullopt);
  host.db().merge_all();
  const Value key[] = {b};
  EXPECT_EQ(host.db().get_table(ids.union_find)->lookup(key, sarvik::ColumnId(1)), a);
  // After the rebuild the multiset keeps its length and counts a thrice.
  host.db().rebuild_containers(ids.union_find);
  // Applies what the rebuild staged before the multiset is read again.
  host.db().merge_all();
  EXPECT_EQ(extract(host, "i64", sort_eval::call(host, "multiset-length", {"EMS", "i64"}, {m})), "3");
  // Both copies of b now count as a, and with the a already there that makes 2 + 1 = 3. A set
  // would have dropped the repeats.
  EXPECT_EQ(extract(host, "i64", sort_eval::call(host, "multiset-count", {"EMS", "E", "i64"}, {m, a})), "3");
}

}  // namespace
