// Term maps: the cancellation rule, key products, canonical monomials and
// deterministic hashing.
#include "zelqa/term_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zelqa {
namespace term_map_test {

LinearTermKey x(std::uint64_t id) { return LinearTermKey::variable(VariableID(id)); }

TEST(TermMap, AddTermCancelsExactly) {
  LinearTerms m;
  ASSERT_TRUE(add_term(m, x(1), 2.5).ok());
  ASSERT_TRUE(add_term(m, x(1), -2.5).ok());
  EXPECT_TRUE(m.empty());

  ASSERT_TRUE(sub_term(m, x(2), 1.5).ok());
  EXPECT_EQ(m.at(x(2)), -1.5);
  // A sum of -0.0 removes the term like +0.0.
  ASSERT_TRUE(add_term(m, x(3), -0.0).ok());
  ASSERT_TRUE(add_term(m, x(3), 0.0).ok());
  EXPECT_FALSE(m.contains(x(3)));
  // An overflowing sum is refused and leaves the term as it was.
  ASSERT_TRUE(add_term(m, x(4), 1e308).ok());
  EXPECT_EQ(add_term(m, x(4), 1e308).error(), CoefficientError::Infinite);
  EXPECT_EQ(m.at(x(4)), 1e308);
}

TEST(TermKeys, Products) {
  EXPECT_EQ(linear_key_product(x(5), x(3)), QuadraticTermKey::pair(VariableID(3), VariableID(5)));
  EXPECT_EQ(linear_key_product(x(4), x(4)), QuadraticTermKey::pair(VariableID(4), VariableID(4)));
  EXPECT_EQ(linear_key_product(LinearTermKey::constant(), x(2)), QuadraticTermKey::variable(VariableID(2)));
  EXPECT_EQ(linear_key_product(LinearTermKey::constant(), LinearTermKey::constant()), QuadraticTermKey::constant());

  auto pair12 = QuadraticTermKey::pair(VariableID(1), VariableID(2));
  EXPECT_EQ(monomial_product(pair12, x(1)), MonomialKey::from_ids({1, 1, 2}));
  EXPECT_EQ(monomial_product(pair12, QuadraticTermKey::constant()), MonomialKey::from_ids({1, 2}));
  EXPECT_EQ(monomial_product(x(7), pair12), monomial_product(pair12, x(7)));
}

TEST(TermKeys, MonomialsAreSortedWithRepetitions) {
  EXPECT_EQ(MonomialKey::from_ids({3, 1, 3}), MonomialKey::from_ids({1, 3, 3}));
  EXPECT_NE(MonomialKey::from_ids({3, 1, 3}), MonomialKey::from_ids({1, 3}));
  EXPECT_TRUE(MonomialKey::from_ids({}).is_constant());
  // Inline (three ids) and spilled (four and more) keys behave alike.
  PolynomialTerms m;
  ASSERT_TRUE(add_term(m, MonomialKey::from_ids({4, 3, 2, 1}), 1.0).ok());
  ASSERT_TRUE(add_term(m, MonomialKey::from_ids({1, 2, 3, 4}), 1.0).ok());
  ASSERT_TRUE(add_term(m, MonomialKey::from_ids({1, 2, 3}), 1.0).ok());
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.at(MonomialKey::from_ids({1, 2, 3, 4})), 2.0);
}

TEST(TermKeys, UnseededFnv1aHashes) {
  TermKeyHash h;
  // FNV-1a of the eight bytes 01 00 .. 00 (the Constant variant index).
  Fnv1a expected;
  expected.word(1);
  EXPECT_EQ(h(LinearTermKey::constant()), expected.finish());
  // Offset basis and prime of 64-bit FNV-1a, over one zero byte.
  Fnv1a one_byte_check;
  EXPECT_EQ(one_byte_check.finish(), 0xcbf29ce484222325ull);
  EXPECT_EQ(h(MonomialKey::from_ids({1, 2, 3})), h(MonomialKey::from_ids({3, 2, 1})));
}

TEST(TermMap, VariableIds) {
  QuadraticTerms m;
  m.emplace(QuadraticTermKey::pair(VariableID(2), VariableID(2)), 1);
  m.emplace(QuadraticTermKey::variable(VariableID(1)), 1);
  m.emplace(QuadraticTermKey::constant(), 1);
  EXPECT_EQ(variable_ids(m), (VariableIDSet{VariableID(1), VariableID(2)}));
}

TEST(TermMap, IterationOrderDependsOnlyOnOperations) {
  auto build = [] {
    LinearTerms m;
    for (std::uint64_t i = 0; i < 1000; ++i) (void)add_term(m, x(i * 7919 % 1009), 1.0);
    for (std::uint64_t i = 0; i < 1000; i += 3) (void)add_term(m, x(i * 7919 % 1009), -1.0);
    std::vector<std::uint64_t> order;
    for (const auto& [k, c] : m) order.push_back(k.id().value);
    return order;
  };
  EXPECT_EQ(build(), build());
}

}  // namespace term_map_test
}  // namespace zelqa

namespace zelqa {
namespace term_map_test {

// The order and values a term map must show: a plain list where an
// insertion appends and a removal moves the last entry into the removed
// one's place.
struct ListModel {
  std::vector<std::pair<std::uint64_t, double>> entries;
  void add(std::uint64_t id, double c) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == id; });
    if (it == entries.end()) {
      entries.emplace_back(id, c);
    } else if (it->second + c == 0) {
      *it = entries.back();
      entries.pop_back();
    } else {
      it->second += c;
    }
  }
};

std::vector<std::pair<std::uint64_t, double>> listed(const LinearTerms& m) {
  std::vector<std::pair<std::uint64_t, double>> out;
  for (const auto& [k, c] : m) out.emplace_back(k.id().value, c);
  return out;
}

// Many removals and re-insertions, through growth and a reservation, with
// keys whose slots collide and wrap around: the map lists what the list
// model lists after every step, and finds every key it holds.
TEST(TermMap, OrderFollowsInsertionsAndRemovals) {
  struct Case {
    const char* name;
    std::uint64_t keys;
    std::uint64_t stride;
    std::size_t reserve_at;
  };
  const Case cases[] = {
      {"few keys, many cancellations", 7, 3, 0},
      {"around the size searched in order", 10, 5, 0},
      {"grows past several sizes", 3000, 7919, 5000},
      {"dense ids, reserved early", 600, 1, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinearTerms m;
    ListModel model;
    std::uint64_t state = 12345;
    for (std::size_t step = 0; step < 20000; ++step) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      const std::uint64_t id = ((state >> 33) % c.keys) * c.stride;
      const double coefficient = ((state >> 20) & 1) ? 1.0 : -1.0;
      if (step == c.reserve_at) m.reserve(m.size() + 4000);
      ASSERT_TRUE(add_term(m, x(id), coefficient).ok());
      model.add(id, coefficient);
      if (step % 997 == 0 || step + 1 == 20000) {
        ASSERT_EQ(listed(m), model.entries) << "step " << step;
        for (const auto& [k, v] : model.entries) ASSERT_EQ(m.at(x(k)), v);
      }
    }
    const LinearTerms copy = m;
    EXPECT_EQ(listed(copy), model.entries);
    for (std::uint64_t k = 0; k < c.keys; ++k) {
      const bool held = std::any_of(model.entries.begin(), model.entries.end(),
                                    [&](const auto& e) { return e.first == k * c.stride; });
      EXPECT_EQ(copy.contains(x(k * c.stride)), held);
    }
  }
}

TEST(TermMap, UnorderedEraseByKeyMovesTheLastEntry) {
  LinearTerms m;
  for (std::uint64_t id : {10, 11, 12, 13}) m.emplace(x(id), static_cast<double>(id));
  EXPECT_EQ(m.unordered_erase(x(11)), 1u);
  EXPECT_EQ(m.unordered_erase(x(11)), 0u);
  EXPECT_EQ(listed(m), (std::vector<std::pair<std::uint64_t, double>>{{10, 10}, {13, 13}, {12, 12}}));
  EXPECT_FALSE(m.emplace(x(13), 99).second);
  EXPECT_EQ(m.at(x(13)), 13);
}

}  // namespace term_map_test
}  // namespace zelqa

namespace zelqa {
namespace term_map_test {

// A run appended unchecked and taken in by index_appended leaves the map as
// adding its terms one by one would, or as it was before the run when one
// of its keys repeats or is already held; afterwards the map finds, adds,
// removes, copies and moves like any other. Ascending ids and ids of a
// narrow span take the deferred slots, spread-out ids the slots at once.
TEST(TermMap, AppendedRunsAreTakenInOrRefused) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> head;
    std::vector<std::uint64_t> run;
    bool taken;
  };
  std::vector<std::uint64_t> dense(5000);
  for (std::size_t i = 0; i < dense.size(); ++i) dense[i] = 3 * i + 1;
  std::vector<std::uint64_t> spread(5000);
  for (std::size_t i = 0; i < spread.size(); ++i) spread[i] = (i * 0x9E3779B97F4A7C15ull) >> 8;
  auto with = [](std::vector<std::uint64_t> ids, std::uint64_t id) {
    ids.push_back(id);
    return ids;
  };
  const Case cases[] = {
      {"dense and new", {0, 2, 100000}, dense, true},
      {"dense, descending and new", {0, 2, 100000}, std::vector<std::uint64_t>(dense.rbegin(), dense.rend()), true},
      {"dense, descending, an id the map holds", {3 * 17 + 1}, std::vector<std::uint64_t>(dense.rbegin(), dense.rend()),
       false},
      {"dense, repeating inside the run", {0}, with(dense, 3 * 4000 + 1), false},
      {"dense, an id the map holds", {2, 3 * 17 + 1}, dense, false},
      {"spread and new", {5}, spread, true},
      {"spread, repeating inside the run", {5}, with(spread, spread[10]), false},
      {"spread, an id the map holds", {spread[4999]}, spread, false},
      {"few and new", {0, 2}, {1, 3, 5}, true},
      {"few, an id the map holds", {3}, {1, 3, 5}, false},
      {"few and spread, repeating inside the run", {0}, {900000, 7, 900000}, false},
      {"few and spread, past the size searched in order", {0, 1, 2, 3, 4, 5}, {900000, 7, 400000, 9}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinearTerms m;
    ListModel model;
    for (std::uint64_t id : c.head) {
      ASSERT_TRUE(add_term(m, x(id), 1.0).ok());
      model.add(id, 1.0);
    }
    m.reserve(m.size() + c.run.size());
    const std::size_t mark = m.size();
    for (std::uint64_t id : c.run) m.append_unchecked(x(id), 2.0);
    ASSERT_EQ(m.index_appended(mark), c.taken);
    if (c.taken) {
      for (std::uint64_t id : c.run) model.add(id, 2.0);
    }
    ASSERT_EQ(listed(m), model.entries);
    // Searched through a const view first, then changed.
    const LinearTerms& view = m;
    for (const auto& [k, v] : model.entries) ASSERT_EQ(view.at(x(k)), v);
    EXPECT_FALSE(view.contains(x(8)));
    for (std::size_t i = 0; i < c.run.size(); i += 7) {
      ASSERT_TRUE(add_term(m, x(c.run[i]), -2.0).ok());
      model.add(c.run[i], -2.0);
    }
    ASSERT_TRUE(add_term(m, x(8), 1.0).ok());
    model.add(8, 1.0);
    ASSERT_EQ(listed(m), model.entries);
    for (const auto& [k, v] : model.entries) ASSERT_EQ(m.at(x(k)), v);
  }
}

// A run of pairs is taken in as adding them one by one would, or refused
// when a pair repeats or is already held (in either order of its ids); a
// run whose lower ids ascend waits for its slots, and the map then finds,
// adds and removes its terms like any other.
TEST(TermMap, AppendedRunsOfPairsAreTakenInOrRefused) {
  using Pair = std::pair<std::uint64_t, std::uint64_t>;
  struct Case {
    const char* name;
    std::vector<Pair> head;
    std::vector<Pair> run;
    bool taken;
  };
  std::vector<Pair> ascending(5000);
  for (std::uint64_t i = 0; i < ascending.size(); ++i) ascending[i] = {2 * i + 1, 100000 - i};
  auto with = [](std::vector<Pair> pairs, Pair pair) {
    pairs.push_back(pair);
    return pairs;
  };
  const Case cases[] = {
      {"ascending and new", {{0, 0}, {7, 99990}, {1, 5}}, ascending, true},
      {"ascending, a pair the map holds", {{0, 0}, {99997, 7}}, ascending, false},
      {"ascending, then a pair again", {}, with(ascending, {99999, 3}), false},
      {"descending and new", {{0, 0}}, std::vector<Pair>(ascending.rbegin(), ascending.rend()), true},
      {"descending, a pair the map holds", {{1, 100000}}, std::vector<Pair>(ascending.rbegin(), ascending.rend()),
       false},
  };
  const auto key = [](Pair p) { return QuadraticTermKey::pair(VariableID(p.first), VariableID(p.second)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuadraticTerms m;
    QuadraticTerms model;
    for (const Pair& p : c.head) {
      ASSERT_TRUE(add_term(m, key(p), 1.0).ok());
      ASSERT_TRUE(add_term(model, key(p), 1.0).ok());
    }
    const std::size_t mark = m.size();
    for (const Pair& p : c.run) m.append_unchecked(key(p), 2.0);
    ASSERT_EQ(m.index_appended(mark), c.taken);
    if (c.taken) {
      for (const Pair& p : c.run) ASSERT_TRUE(add_term(model, key(p), 2.0).ok());
    }
    const auto entries = [](const QuadraticTerms& t) {
      std::vector<std::pair<QuadraticTermKey, double>> out;
      for (const auto& e : t) out.push_back(e);
      return out;
    };
    ASSERT_EQ(entries(m), entries(model));
    for (std::size_t i = 0; i < c.run.size(); i += 7) {
      ASSERT_TRUE(add_term(m, key(c.run[i]), -2.0).ok());
      ASSERT_TRUE(add_term(model, key(c.run[i]), -2.0).ok());
    }
    ASSERT_EQ(entries(m), entries(model));
    for (const auto& [k, v] : entries(model)) ASSERT_EQ(m.at(k), v);
  }
}

// A map whose run still waits for its slots is copied and moved whole: the
// copy and the move's target find every term, the moved-from map is empty
// and usable.
TEST(TermMap, DeferredSlotsSurviveCopiesAndMoves) {
  LinearTerms m;
  ASSERT_TRUE(add_term(m, x(0), 1.0).ok());
  for (std::uint64_t id = 1; id <= 3000; ++id) m.append_unchecked(x(id), static_cast<double>(id));
  ASSERT_TRUE(m.index_appended(1));
  const LinearTerms copy = m;
  LinearTerms moved = std::move(m);
  LinearTerms assigned;
  assigned = std::move(moved);
  for (std::uint64_t id = 1; id <= 3000; ++id) {
    ASSERT_EQ(copy.at(x(id)), static_cast<double>(id));
    ASSERT_EQ(assigned.at(x(id)), static_cast<double>(id));
  }
  EXPECT_TRUE(m.empty());      // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
  ASSERT_TRUE(add_term(moved, x(5), 1.0).ok());
  EXPECT_EQ(moved.at(x(5)), 1.0);
  EXPECT_EQ(moved.size(), 1u);
}

// A linear map keeps its first few terms inside itself and spills to the
// heap past them: at each size around that room, and past the size
// searched in order, a copy and a move (constructed, and assigned over a
// map of other terms) list the same terms, a change to the copy leaves the
// original as it was, and the moved-from map is empty and usable.
TEST(TermMap, InlineTermsSurviveCopiesAndMoves) {
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 9u}) {
    SCOPED_TRACE(n);
    LinearTerms m;
    ListModel model;
    for (std::uint64_t id = 0; id < n; ++id) {
      ASSERT_TRUE(add_term(m, x(id * 7), static_cast<double>(id) + 0.5).ok());
      model.add(id * 7, static_cast<double>(id) + 0.5);
    }
    LinearTerms copy = m;
    ASSERT_TRUE(add_term(copy, x(1000), 2.0).ok());
    if (n > 0) {
      ASSERT_TRUE(add_term(copy, x(0), -0.5).ok());  // cancels the first term
    }
    EXPECT_EQ(listed(m), model.entries);
    LinearTerms moved = std::move(m);
    EXPECT_EQ(listed(moved), model.entries);
    LinearTerms assigned;
    for (std::uint64_t id = 500; id < 504; ++id) ASSERT_TRUE(add_term(assigned, x(id), 1.0).ok());
    assigned = std::move(moved);
    EXPECT_EQ(listed(assigned), model.entries);
    for (const auto& [k, v] : model.entries) EXPECT_EQ(assigned.at(x(k)), v);
    EXPECT_FALSE(assigned.contains(x(500)));
    EXPECT_TRUE(m.empty());      // NOLINT(bugprone-use-after-move): moved-from state is specified
    EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
    ASSERT_TRUE(add_term(m, x(3), 1.0).ok());
    EXPECT_EQ(listed(m), (std::vector<std::pair<std::uint64_t, double>>{{3, 1.0}}));
  }
}

// Distinct terms appended without a search leave the map as emplace
// leaves it, below the size searched in order and past it (where the
// append goes through emplace): the same order, every key found, and the
// map adds and removes like any other.
TEST(TermMap, DistinctAppendsMatchEmplace) {
  const auto entries = [](const LinearTerms& m) {
    std::vector<std::pair<LinearTermKey, double>> out;
    for (const auto& [k, c] : m) out.emplace_back(k, c);
    return out;
  };
  for (std::size_t n : {1u, 3u, 8u, 9u, 40u}) {
    SCOPED_TRACE(n);
    LinearTerms appended;
    LinearTerms emplaced;
    for (std::uint64_t id = 0; id < n; ++id) {
      const LinearTermKey key = id == 2 ? LinearTermKey::constant() : x(id * 13);
      appended.append_distinct(key, static_cast<double>(id) + 1);
      emplaced.emplace(key, static_cast<double>(id) + 1);
    }
    EXPECT_EQ(entries(appended), entries(emplaced));
    for (const auto& [k, v] : emplaced) EXPECT_EQ(appended.at(k), v);
    ASSERT_TRUE(add_term(appended, x(0), -1.0).ok());  // cancels the first term
    ASSERT_TRUE(add_term(emplaced, x(0), -1.0).ok());
    ASSERT_TRUE(add_term(appended, x(7), 1.0).ok());
    ASSERT_TRUE(add_term(emplaced, x(7), 1.0).ok());
    EXPECT_EQ(entries(appended), entries(emplaced));
    EXPECT_FALSE(appended.contains(x(0)));
  }
}

}  // namespace term_map_test
}  // namespace zelqa
