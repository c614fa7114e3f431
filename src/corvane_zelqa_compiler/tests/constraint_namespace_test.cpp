// The constraint table: dense ids in blocks, the same definition answered
// with its old ids, refused conflicting definitions and subscript lengths
// (nothing registered), per-position numbering of subscript items, batches
// that repeat a subscript, lookups by equal items, and batch registration
// with a builder.
#include "corvane_zelqa_compiler/namespaces/constraint_namespace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvane_model/tests/problem_fixtures.h"
#include "support/tests/deep_depth.h"

namespace corvane::compiler {
namespace constraint_namespace_test {

using model::SubscriptValue;
namespace dcs = derived_constraint_source;

// `i` and `f` both make a constant from a number, so whether 2 and 2.0 are the same item is
// decided by comparing values, not by the kind of subscript item.
SubscriptValue i(std::int64_t v) { return SubscriptValue::constant(ast::Number(v)); }
SubscriptValue f(double v) { return SubscriptValue::constant(ast::Number(v)); }
SubscriptValue s(const char* v) { return SubscriptValue::string(v); }
SubscriptValue b(bool v) { return SubscriptValue::boolean(v); }
SubscriptValue tup(std::vector<SubscriptValue> items) { return SubscriptValue::tuple(std::move(items)); }

// "c: x <= bound" of the sample problem, as a fresh shared copy each time.
ConstraintDefinition user(const char* name, std::int64_t bound) {
  namespace mt = model::testing;
  // The problem is made once and shared by the calls, while the constraint is new each time. Two
  // calls with equal arguments thus give equal constraints at different addresses, so a match
  // between them can't come from comparing pointers.
  static const model::Problem p = mt::sample_problem();
  return ConstraintOrigin::user_input(
      std::make_shared<const model::Constraint>(mt::single(p, name, mt::u_le(mt::u_var("x"), mt::u_int(bound)))));
}

// A derived definition made from a text alone, for cases that need something other than a user's
// constraint.
ConstraintDefinition other(const char* source) { return ConstraintOrigin::derived({dcs::Other{source}}); }

std::vector<std::uint64_t> ids_of(const std::vector<RegisteredConstraint>& r) {
  std::vector<std::uint64_t> out;
  for (const auto& x : r) out.push_back(x.id.value);
  return out;
}

std::vector<InstanceSubscript> instance_subscripts_of(const std::vector<RegisteredConstraint>& r) {
  std::vector<InstanceSubscript> out;
  for (const auto& x : r) out.push_back(x.instance_subscript);
  return out;
}

// Takes a registration that must succeed. On an error it throws with the message, which ends the
// test before a missing value is read.
std::vector<RegisteredConstraint> must(Result<std::vector<RegisteredConstraint>, ConstraintNamespaceError> r) {
  if (!r.ok()) throw std::runtime_error("registration failed: " + r.error().message());
  return std::move(r).value();
}

// Every entry of the name as "subscript debug form -> id".
std::vector<std::string> entries_of(const ConstraintNamespace& ns, const char* name) {
  auto entries = ns.entries_by_name(name);
  // The error is returned as an entry, so an unknown name can be told from a known name without
  // entries, which gives an empty list.
  if (!entries.ok()) return {"error: " + entries.error().message()};
  std::vector<std::string> out;
  for (const ConstraintEntry& e : entries.value()) out.push_back(ast::debug(e.subscript) + " -> " + std::to_string(e.id.value));
  return out;
}

using Subscripts = std::vector<ConstraintSubscript>;

TEST(ConstraintNamespace, RegistrationsAppendBlocksOfDenseIds) {
  ConstraintNamespace ns;
  EXPECT_EQ(ns.next_id(), ConstraintId(0));
  const ConstraintDefinition c = user("c", 1);

  // Three subscripts of one item each; the integers stand for themselves in the instance
  // subscripts.
  auto first = must(ns.register_subscripts("c", {{i(0)}, {i(1)}, {i(2)}}, c));
  EXPECT_EQ(ids_of(first), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(instance_subscripts_of(first), (std::vector<InstanceSubscript>{{0}, {1}, {2}}));
  auto second = must(ns.register_subscripts("c", {{i(3)}, {i(4)}}, c));
  EXPECT_EQ(ids_of(second), (std::vector<std::uint64_t>{3, 4}));

  // Another name continues the numbering; a scalar constraint has the
  // empty subscript.
  auto d = must(ns.register_subscripts("d", {{}}, user("d", 1)));
  EXPECT_EQ(ids_of(d), (std::vector<std::uint64_t>{5}));
  EXPECT_EQ(instance_subscripts_of(d), (std::vector<InstanceSubscript>{{}}));
  EXPECT_EQ(ns.next_id(), ConstraintId(6));

  const ConstraintFamily* family = ns.family("c");
  ASSERT_NE(family, nullptr);
  // The two batches of `c` stay two blocks: ids 0 to 2 and ids 3 to 4.
  ASSERT_EQ(family->blocks().size(), 2u);
  EXPECT_EQ(family->blocks()[1].start, ConstraintId(3));
  // The end is exclusive: start 3 and end 5 cover the ids 3 and 4.
  EXPECT_EQ(family->blocks()[1].end, ConstraintId(5));
  EXPECT_EQ(ast::debug(family->blocks()[1]),
            "ConstraintIdBlock { subscripts: [[Constant(Integer(3))], [Constant(Integer(4))]], definition: "
            "UserInput(" + ast::debug(*std::get<0>(c.v)) + "), start: ConstraintId(3), end: ConstraintId(5) }");
  // The listing goes through both blocks as one sequence, in the order of the ids.
  EXPECT_EQ(entries_of(ns, "c"), (std::vector<std::string>{"[Constant(Integer(0))] -> 0", "[Constant(Integer(1))] -> 1",
                                                            "[Constant(Integer(2))] -> 2", "[Constant(Integer(3))] -> 3",
                                                            "[Constant(Integer(4))] -> 4"}));
  EXPECT_EQ(entries_of(ns, "d"), (std::vector<std::string>{"[] -> 5"}));
}

TEST(ConstraintNamespace, TheSameDefinitionAgainGetsItsOldIds) {
  ConstraintNamespace ns;
  must(ns.register_subscripts("c", {{i(0)}, {i(1)}, {i(2)}}, user("c", 1)));

  // An equal constraint (another copy) is the same definition: nothing is
  // allocated, and only the new subscript of a mixed batch gets an id.
  auto again = must(ns.register_subscripts("c", {{i(1)}}, user("c", 1)));
  EXPECT_EQ(ids_of(again), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(ns.next_id(), ConstraintId(3));
  EXPECT_EQ(ns.family("c")->blocks().size(), 1u);

  // 7 is new and takes 3, 2.0 equals the registered 2 and keeps id 2, 8 is new and takes 4. The
  // answers follow the order of the batch, so their ids need not be rising or adjacent.
  auto mixed = must(ns.register_subscripts("c", {{i(7)}, {f(2.0)}, {i(8)}}, user("c", 1)));
  EXPECT_EQ(ids_of(mixed), (std::vector<std::uint64_t>{3, 2, 4}));
  EXPECT_EQ(instance_subscripts_of(mixed), (std::vector<InstanceSubscript>{{7}, {2}, {8}}));
  EXPECT_EQ(ns.next_id(), ConstraintId(5));
  // The two new subscripts share one new block; the known one between them does not split it.
  EXPECT_EQ(ns.family("c")->blocks().size(), 2u);

  // The same holds for derived definitions.
  must(ns.register_subscripts("h", {{i(0)}}, other("a")));
  // The five entries of `c` hold 0 to 4, so `h` has id 5, and the second call must answer 5 again.
  EXPECT_EQ(ids_of(must(ns.register_subscripts("h", {{i(0)}}, other("a")))), (std::vector<std::uint64_t>{5}));
}

TEST(ConstraintNamespace, RefusedBatchesRegisterNothing) {
  struct Row {
    const char* what;
    const char* name;
    Subscripts earlier;  // registered with `x <= 1` first, when not empty
    Subscripts batch;
    ConstraintDefinition definition;
    std::string message;
    std::uint32_t code;
  };
  // The rows cover both kinds of refusal, a conflict (302) and a wrong length (303). In the second
  // row (5, "b") is new and comes before the conflict, where 1.0 matches the registered 1; a table
  // that stored items as it went would keep (5, "b") after the refusal. In the fourth row nothing
  // is registered yet, so the first subscript of the batch sets the expected length of 1.
  const Row rows[] = {
      {"conflicting scalar", "c", {{}}, {{}}, user("c", 2),
       "Constraint `c` already has a conflicting definition for subscript .\n\n  existing: Constraint(name=\"c\", "
       "sense=LESS_THAN_EQUAL, left=x, right=1)\n  new: Constraint(name=\"c\", sense=LESS_THAN_EQUAL, left=x, right=2)",
       302},
      {"conflict after a new subscript of the batch", "c", {{i(1), s("a")}}, {{i(5), s("b")}, {f(1.0), s("a")}},
       other("e"),
       "Constraint `c` already has a conflicting definition for subscript 1, \"a\".\n\n  existing: "
       "Constraint(name=\"c\", sense=LESS_THAN_EQUAL, left=x, right=1)\n  new: derived constraint from e",
       302},
      {"scalar after a family", "d", {{i(0)}, {i(1)}}, {{}}, user("d", 1),
       "Constraint `d` received an inconsistent number of subscripts: expected 1, got 0 ()", 303},
      {"lengths differ within a fresh batch", "c", {}, {{i(1)}, {i(1), i(2)}}, user("c", 1),
       "Constraint `c` received an inconsistent number of subscripts: expected 1, got 2 (1, 2)", 303},
      {"tuple items print without brackets", "c", {{i(0)}}, {{i(1), s("a"), tup({i(2), i(3)})}}, user("c", 1),
       "Constraint `c` received an inconsistent number of subscripts: expected 1, got 3 (1, \"a\", 2, 3)", 303},
  };
  for (const Row& r : rows) {
    ConstraintNamespace ns;
    // `{}` means that nothing is registered first, while `{{}}` registers one scalar and so is not
    // empty.
    if (!r.earlier.empty()) must(ns.register_subscripts(r.name, r.earlier, user(r.name, 1)));
    const ConstraintId before = ns.next_id();
    const std::vector<std::string> entries_before = entries_of(ns, r.name);
    std::vector<std::optional<ConstraintId>> found_before;
    // The answers before the refused batch are kept, as a subscript of it may already have an id,
    // like the scalar in the first row.
    for (const ConstraintSubscript& sub : r.batch) found_before.push_back(ns.lookup(r.name, sub));

    auto result = ns.register_subscripts(r.name, r.batch, r.definition);
    ASSERT_FALSE(result.ok()) << r.what;
    EXPECT_EQ(result.error().message(), r.message) << r.what;
    EXPECT_EQ(result.error().code().number, r.code) << r.what;
    // A refused batch must not use up ids, or the numbering would have gaps.
    EXPECT_EQ(ns.next_id(), before) << r.what;
    // Without an earlier batch the name was unknown, and `entries_before` holds the error text.
    // The refused call leaves the name known but without entries, hence the empty list.
    EXPECT_EQ(entries_of(ns, r.name), r.earlier.empty() ? std::vector<std::string>{} : entries_before) << r.what;
    // Old subscripts still give their old ids, and new ones of the refused batch are still not
    // found.
    for (std::size_t k = 0; k < r.batch.size(); ++k) EXPECT_EQ(ns.lookup(r.name, r.batch[k]), found_before[k]) << r.what;
  }
}

TEST(ConstraintNamespace, AFailedFirstRegistrationLeavesNoTablesOfAnotherLength) {
  // The batch that created the family failed after sizing its tables for
  // one item; a batch of pairs is numbered afresh.
  ConstraintNamespace ns;
  // The third subscript has two items where the first has one, so the whole batch is refused.
  ASSERT_FALSE(ns.register_subscripts("c", {{s("a")}, {s("b")}, {s("a"), s("b")}}, user("c", 1)).ok());
  EXPECT_EQ(entries_of(ns, "c"), std::vector<std::string>{});
  auto pairs = must(ns.register_subscripts("c", {{s("b"), s("x")}, {s("a"), i(4)}}, user("c", 1)));
  EXPECT_EQ(ids_of(pairs), (std::vector<std::uint64_t>{0, 1}));
  // At the first position "b" now comes first and gets 0, then "a" gets 1. Had the numbers of the
  // failed batch been kept, the two would be the other way round. At the second position "x" is 0
  // and the integer 4 is itself.
  EXPECT_EQ(instance_subscripts_of(pairs), (std::vector<InstanceSubscript>{{0, 0}, {1, 4}}));
  // Now the family has a block: its length holds.
  EXPECT_FALSE(ns.register_subscripts("c", {{s("b")}}, user("c", 1)).ok());

  // A shorter batch after a failed longer one.
  ASSERT_FALSE(ns.register_subscripts("d", {{s("p"), s("q"), s("r")}, {}}, user("d", 1)).ok());
  // "q" was the second item of the failed batch, but here it is the first of a fresh table and
  // gets 0.
  auto single = must(ns.register_subscripts("d", {{s("q")}}, user("d", 1)));
  EXPECT_EQ(instance_subscripts_of(single), (std::vector<InstanceSubscript>{{0}}));

  // Once a family has entries, items numbered by a batch that then failed
  // keep their numbers.
  ASSERT_FALSE(ns.register_subscripts("d", {{s("r")}, {s("q")}}, user("d", 2)).ok());
  // "r" answers with the 1 it kept, so "t" gets 2 although it stands first in this batch.
  EXPECT_EQ(instance_subscripts_of(must(ns.register_subscripts("d", {{s("t")}, {s("r")}}, user("d", 1)))),
            (std::vector<InstanceSubscript>{{2}, {1}}));
}

TEST(ConstraintNamespace, ItemsAreNumberedPerPosition) {
  struct Row {
    const char* what;
    Subscripts batch;
    std::vector<InstanceSubscript> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A number equal to a 64-bit integer is its own instance subscript; other items take the next
  // free number of their position. So -0.0 gives 0, 1.5 is the first numbered item and also gives
  // 0, and NaN gives 1. 1e19 exceeds the largest 64-bit integer, about 9.22e18, and is numbered,
  // while -2^63 just fits. Booleans, tuples and texts draw on one counter. Different items can
  // thus share an instance subscript, which is why it can't identify an entry.
  const Row rows[] = {
      {"texts by first appearance", {{s("a")}, {s("b")}, {s("a")}}, {{0}, {1}, {0}}},
      {"integers as themselves", {{i(5)}, {i(7)}, {i(-3)}}, {{5}, {7}, {-3}}},
      {"integral floats as integers, others numbered", {{f(2.0)}, {f(1.5)}, {f(-0.0)}, {f(nan)}}, {{2}, {0}, {0}, {1}}},
      {"floats beyond 64 bits are numbered", {{f(1e19)}, {f(-9223372036854775808.0)}}, {{0}, {std::numeric_limits<std::int64_t>::min()}}},
      {"integer 0 and the first text share 0", {{i(0)}, {s("a")}}, {{0}, {0}}},
      {"booleans and tuples", {{b(true)}, {tup({i(1), i(2)})}, {b(false)}, {tup({i(1), i(2)})}}, {{0}, {1}, {2}, {1}}},
      {"each position has its own table", {{s("a"), s("a")}, {s("b"), s("a")}, {i(9), s("c")}}, {{0, 0}, {1, 0}, {9, 1}}},
      {"pairs of a family over (1, \"a\") and (2, \"b\")", {{i(1), s("a")}, {i(2), s("b")}}, {{1, 0}, {2, 1}}},
  };
  for (const Row& r : rows) {
    // The numbering belongs to the namespace, so each row needs a new one to start from 0.
    ConstraintNamespace ns;
    EXPECT_EQ(instance_subscripts_of(must(ns.register_subscripts("c", r.batch, user("c", 1)))), r.expected) << r.what;
  }

  // Items a later batch brings continue the numbering of their position.
  ConstraintNamespace ns;
  must(ns.register_subscripts("c", {{s("a")}, {s("b")}}, user("c", 1)));
  // "a" and "b" hold 0 and 1 from the first batch, so "c" gets 2 and "a" is still 0.
  EXPECT_EQ(instance_subscripts_of(must(ns.register_subscripts("c", {{s("c")}, {s("a")}}, user("c", 1)))),
            (std::vector<InstanceSubscript>{{2}, {0}}));
}

TEST(ConstraintNamespace, ABatchRepeatingASubscriptKeepsBothEntries) {
  ConstraintNamespace ns;
  auto r = must(ns.register_subscripts("c", {{s("a")}, {i(1)}, {s("a")}}, user("c", 1)));
  // The repeat of "a" gets an id of its own: a subscript first seen in this batch is not merged
  // with its later repeat.
  EXPECT_EQ(ids_of(r), (std::vector<std::uint64_t>{0, 1, 2}));
  // The two entries for "a" share number 0, so only their ids tell them apart.
  EXPECT_EQ(instance_subscripts_of(r), (std::vector<InstanceSubscript>{{0}, {1}, {0}}));
  // The lookup answers with the later entry; the listing has both.
  EXPECT_EQ(ns.lookup("c", {s("a")}), ConstraintId(2));
  EXPECT_EQ(entries_of(ns, "c"), (std::vector<std::string>{"[String(\"a\")] -> 0", "[Constant(Integer(1))] -> 1",
                                                            "[String(\"a\")] -> 2"}));
  // Registered again with the same definition, the repeat is answered by
  // the entry the lookup knows.
  EXPECT_EQ(ids_of(must(ns.register_subscripts("c", {{s("a")}}, user("c", 1)))), (std::vector<std::uint64_t>{2}));
}

TEST(ConstraintNamespace, LookupsCompareItemsByValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ConstraintNamespace ns;
  // The ids used below: `c` has 0 to 4 in this order, then `one` has 5, `bare` 6 and `grown` 7 and
  // 8.
  must(ns.register_subscripts("c", {{i(2)}, {f(0.0)}, {f(nan)}, {i(1)}, {tup({i(3), s("k")})}}, user("c", 1)));
  // Families of one entry, compared with it directly, and one that grows
  // past its one entry after a lookup.
  must(ns.register_subscripts("one", {{i(5)}}, user("one", 1)));
  must(ns.register_subscripts("bare", {{}}, user("bare", 1)));
  must(ns.register_subscripts("grown", {{s("a")}}, user("grown", 1)));
  // This lookup must come before the second registration. Whatever a search prepares while there
  // is one entry must not hide the entry added afterwards.
  EXPECT_EQ(ns.lookup("grown", {s("a")}), ConstraintId(7));
  must(ns.register_subscripts("grown", {{s("b")}}, user("grown", 1)));
  struct Row {
    const char* name;
    ConstraintSubscript subscript;
    std::optional<std::uint64_t> expected;
  };
  // Numbers match by value, inside tuples too: 2.0 finds 2, and both -0.0 and the integer 0 find
  // 0.0. A NaN finds the stored NaN whatever its sign, though `==` on doubles would say they
  // differ. The boolean true and the text "1" are not the number 1. A subscript of the wrong
  // length or an unknown name gives no id, where a registration of a wrong length would be an
  // error.
  const Row rows[] = {
      {"c", {f(2.0)}, 0},
      {"c", {f(-0.0)}, 1},
      {"c", {i(0)}, 1},
      {"c", {f(-nan)}, 2},
      {"c", {tup({f(3.0), s("k")})}, 4},
      {"c", {b(true)}, std::nullopt},
      {"c", {s("1")}, std::nullopt},
      {"c", {i(1), i(1)}, std::nullopt},
      {"c", {}, std::nullopt},
      {"d", {i(2)}, std::nullopt},
      {"one", {f(5.0)}, 5},
      {"one", {i(6)}, std::nullopt},
      {"one", {}, std::nullopt},
      {"bare", {}, 6},
      {"bare", {i(0)}, std::nullopt},
      {"grown", {s("a")}, 7},
      {"grown", {s("b")}, 8},
  };
  for (const Row& r : rows) {
    std::optional<std::uint64_t> found;
    if (auto id = ns.lookup(r.name, r.subscript)) found = id->value;
    EXPECT_EQ(found, r.expected) << r.name << " " << ast::debug(r.subscript);
  }
  // A lookup on the family gives the definition along with the id. 1.0 finds the integer 1, the
  // fourth subscript of the batch, so the id is 3.
  auto with_definition = ns.family("c")->lookup({f(1.0)});
  ASSERT_TRUE(with_definition.has_value());
  EXPECT_EQ(with_definition->id, ConstraintId(3));
  // The definition is compared with a fresh copy, so it must match by content.
  EXPECT_TRUE(same_definition(with_definition->definition, user("c", 1)));
}

TEST(ConstraintNamespace, NamesWithoutEntries) {
  ConstraintNamespace ns;
  // Listing an unknown name is an error, unlike a lookup, which just finds nothing.
  auto unknown = ns.entries_by_name("capacity");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(),
            "Unknown constraint name `capacity`: no matching constraint was found in the compiled model");
  EXPECT_EQ(unknown.error().code().number, 301u);

  // An empty batch makes the family and answers nothing.
  EXPECT_TRUE(must(ns.register_subscripts("e", {}, user("e", 1))).empty());
  EXPECT_EQ(entries_of(ns, "e"), std::vector<std::string>{});
  EXPECT_EQ(ns.next_id(), ConstraintId(0));
  // Here `{}` is the empty subscript. The family exists, but no scalar was registered in it.
  EXPECT_FALSE(ns.lookup("e", {}).has_value());
}

TEST(ConstraintNamespace, CopiesAreIndependent) {
  ConstraintNamespace ns;
  must(ns.register_subscripts("c", {{s("a")}, {s("b")}}, user("c", 1)));
  // The copy is made after "a" and "b" are registered, so both sides start with the same entries,
  // item numbers and next id.
  ConstraintNamespace copy = ns;
  auto r = must(copy.register_subscripts("c", {{s("z")}, {s("a")}}, user("c", 1)));
  // "z" takes the next id of the copy, and "a" is found with the id it had before copying.
  EXPECT_EQ(ids_of(r), (std::vector<std::uint64_t>{2, 0}));
  EXPECT_EQ(instance_subscripts_of(r), (std::vector<InstanceSubscript>{{2}, {0}}));
  EXPECT_EQ(copy.lookup("c", {s("b")}), ConstraintId(1));
  EXPECT_EQ(ns.next_id(), ConstraintId(2));
  EXPECT_FALSE(ns.lookup("c", {s("z")}).has_value());
  // "y" gets number 2 in the original. It would be 3 if the "z" of the copy had reached a shared
  // position table.
  EXPECT_EQ(instance_subscripts_of(must(ns.register_subscripts("c", {{s("y")}}, user("c", 1)))),
            (std::vector<InstanceSubscript>{{2}}));
}

// Rows kept as integers and rows kept as subscript values answer alike:
// the same copies, hashes and equalities (an integral float equals its
// integer, a string differs), before and after the first other item.
TEST(SubscriptRows, BothFormsAnswerAlike) {
  // The rows have different lengths, one of them zero, so the bounds of a row can't be worked out
  // from a fixed width.
  const Subscripts rows = {{i(2), i(-7)}, {}, {i(3), i(4)}};
  // Each form gets its own copy of the rows, as `rows` is still needed for the expected values.
  SubscriptRows integers{Subscripts(rows)};
  SubscriptRows mixed{Subscripts(rows)};
  ConstraintSubscript text{s("a"), i(1)};
  // The text in this row is what makes `mixed` give up the integer form. The row is taken out of
  // `text`, which is left empty.
  mixed.push_back_taking(text);
  EXPECT_TRUE(integers.holds_integers());
  EXPECT_FALSE(mixed.holds_integers());
  EXPECT_TRUE(text.empty());
  ASSERT_EQ(mixed.size(), 4u);
  for (const SubscriptRows* form : {&integers, &mixed}) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(ast::debug(form->copy(k)), ast::debug(rows[k]));
      // Both forms must hash like a free-standing subscript; otherwise a search that hashes the
      // wanted subscript would miss equal rows.
      EXPECT_EQ(form->row_hash(k), hash_constraint_subscript(rows[k]));
      EXPECT_TRUE(form->row_equals(k, rows[k]));
    }
    EXPECT_TRUE(form->row_equals(0, ConstraintSubscript{f(2.0), i(-7)}));
    EXPECT_FALSE(form->row_equals(0, ConstraintSubscript{s("2"), i(-7)}));
    // A row does not equal its own beginning: the lengths must agree as well.
    EXPECT_FALSE(form->row_equals(0, ConstraintSubscript{i(2)}));
  }
  // The expected row is written out again, because `text` was emptied by the push.
  EXPECT_EQ(ast::debug(mixed.copy(3)), ast::debug(ConstraintSubscript{s("a"), i(1)}));
  EXPECT_EQ(mixed.row_hash(3), hash_constraint_subscript(ConstraintSubscript{s("a"), i(1)}));
  // The integer form prints as ordinary subscript values, so its storage does not show in debug
  // text.
  EXPECT_EQ(ast::debug(integers), "[[Constant(Integer(2)), Constant(Integer(-7))], [], "
                                  "[Constant(Integer(3)), Constant(Integer(4))]]");
}

// The index is made by the first search; readers that share a namespace
// may make that search at once, and every one of them gets every answer.
TEST(ConstraintNamespace, ConcurrentFirstLookupsAgree) {
  ConstraintNamespace ns;
  const std::int64_t n = 20000;
  Subscripts first;
  Subscripts second;
  for (std::int64_t k = 0; k < n; ++k) first.push_back({i(k), s("a")});
  for (std::int64_t k = 0; k < n; ++k) second.push_back({i(k), s("b")});
  // The first batch takes the ids 0 to n - 1 and the second n to 2n - 1, so the id of (j, "a") is
  // j and that of (j, "b") is n + j.
  must(ns.register_subscripts("c", first, user("c", 1)));
  must(ns.register_subscripts("c", second, user("c", 1)));
  // One counter per thread: the threads write to different elements and need no lock. They are
  // read only after the joins.
  std::vector<std::int64_t> misses(4, 0);
  std::vector<std::thread> readers;
  for (std::size_t t = 0; t < misses.size(); ++t) {
    // `t` is captured by value, since the loop changes it while the thread is starting; the rest
    // is shared by reference and outlives the threads, which are joined below.
    readers.emplace_back([&, t] {
      for (std::int64_t k = 0; k < n; ++k) {
        // The threads start 977 apart and wrap round, so they ask for different entries at the
        // same time. Thread 1 starts at j = 977, which is odd, and expects 20000 + 977 = 20977
        // from the second batch.
        const std::int64_t j = (k + static_cast<std::int64_t>(t) * 977) % n;
        const bool in_first = j % 2 == 0;
        const ConstraintId expected(static_cast<std::uint64_t>(in_first ? j : n + j));
        if (ns.lookup("c", {i(j), s(in_first ? "a" : "b")}) != expected) ++misses[t];
      }
    });
  }
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(misses, (std::vector<std::int64_t>(4, 0)));
}

TEST(ConstraintNamespace, ManyEntriesInOneBatch) {
  ConstraintNamespace ns;
  Subscripts batch;
  const std::int64_t n = 100000;
  // The third item is k itself, so no two subscripts are equal, though the first two items repeat
  // often.
  for (std::int64_t k = 0; k < n; ++k) batch.push_back({i(k % 1000), s(k % 2 == 0 ? "even" : "odd"), i(k)});
  auto r = must(ns.register_subscripts("c", batch, user("c", 1)));
  ASSERT_EQ(r.size(), static_cast<std::size_t>(n));
  // 12345 % 1000 = 345, "odd" is the second text seen at its position and so is 1, and 12345
  // stands for itself.
  EXPECT_EQ(r[12345].instance_subscript, (InstanceSubscript{345, 1, 12345}));
  // The first item is asked for as a float, such as 777.0 for k = 777, so the match by value is
  // tried in a large table too.
  for (std::int64_t k : {std::int64_t{0}, std::int64_t{777}, n - 1})
    EXPECT_EQ(ns.lookup("c", {f(static_cast<double>(k % 1000)), s(k % 2 == 0 ? "even" : "odd"), i(k)}),
              ConstraintId(static_cast<std::uint64_t>(k)));
  // Registering all of it again allocates nothing.
  auto again = must(ns.register_subscripts("c", batch, user("c", 1)));
  // Since the entries went in as one batch, the id of the last one is n - 1, both the first time
  // and now.
  EXPECT_EQ(again.back().id, ConstraintId(static_cast<std::uint64_t>(n - 1)));
  EXPECT_EQ(ns.next_id(), ConstraintId(static_cast<std::uint64_t>(n)));
}

TEST(ConstraintDefinitions, Sameness) {
  const ConstraintDefinition x_le_1 = user("c", 1);
  // User definitions are compared by content, name included, so another bound or name makes them
  // differ. A user's definition differs from a derived one even when both carry the text "c".
  // Derived ones must agree in kind and in each id, and the order of a list of ids counts: (1, 2)
  // is not (2, 1).
  const struct {
    ConstraintDefinition a;
    ConstraintDefinition b;
    bool same;
  } rows[] = {
      {x_le_1, x_le_1, true},
      {user("c", 1), user("c", 1), true},
      {user("c", 1), user("c", 2), false},
      {user("c", 1), user("d", 1), false},
      {user("c", 1), other("c"), false},
      {other("a"), other("a"), true},
      {other("a"), other("b"), false},
      {ConstraintOrigin::derived({dcs::DuplicatedOneHotVariables{DecisionVarId(1), ConstraintId(2)}}),
       ConstraintOrigin::derived({dcs::DuplicatedOneHotVariables{DecisionVarId(1), ConstraintId(2)}}), true},
      {ConstraintOrigin::derived({dcs::DuplicatedOneHotVariables{DecisionVarId(1), ConstraintId(2)}}),
       ConstraintOrigin::derived({dcs::DuplicatedOneHotVariables{DecisionVarId(1), ConstraintId(3)}}), false},
      {ConstraintOrigin::derived({dcs::DuplicatedSOS1Variables{DecisionVarId(1), {ConstraintId(1), ConstraintId(2)}}}),
       ConstraintOrigin::derived({dcs::DuplicatedSOS1Variables{DecisionVarId(1), {ConstraintId(1), ConstraintId(2)}}}),
       true},
      {ConstraintOrigin::derived({dcs::DuplicatedSOS1Variables{DecisionVarId(1), {ConstraintId(1), ConstraintId(2)}}}),
       ConstraintOrigin::derived({dcs::DuplicatedSOS1Variables{DecisionVarId(1), {ConstraintId(2), ConstraintId(1)}}}),
       false},
      {ConstraintOrigin::derived({dcs::DuplicatedSOS1Variables{DecisionVarId(1), {ConstraintId(1)}}}),
       ConstraintOrigin::derived({dcs::DuplicatedOneHotVariables{DecisionVarId(1), ConstraintId(1)}}), false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(same_definition(r.a, r.b), r.same) << ast::debug(r.a) << " vs " << ast::debug(r.b);
    // The comparison is made both ways, as the result must not depend on which definition comes
    // first.
    EXPECT_EQ(same_definition(r.b, r.a), r.same) << ast::debug(r.b) << " vs " << ast::debug(r.a);
  }
}

TEST(ConstraintBatch, BuildsEachInstanceWithItsIdAndInstanceSubscript) {
  ConstraintNamespace ns;
  // This takes id 0, so the batch below starts at 1 and an id can't be mistaken for a position in
  // the batch.
  must(ns.register_subscripts("other", {{}}, other("o")));
  // The builder writes the id and the instance subscript into its result, so one string shows all
  // that it was handed.
  auto build = [](ConstraintId id, InstanceSubscript&& inst, std::string&& instance) -> Result<std::string, CompileError> {
    std::string text = instance + "#" + std::to_string(id.value) + "[";
    for (std::int64_t x : inst) text += std::to_string(x) + ";";
    return text + "]";
  };
  std::vector<std::pair<ConstraintSubscript, std::string>> pairs;
  pairs.push_back({{i(1), s("a")}, "first"});
  pairs.push_back({{i(2), s("b")}, "second"});
  auto built = register_constraint_batch(ns, "c", std::move(pairs), user("c", 1), build);
  ASSERT_TRUE(built.ok());
  // (1, "a") has id 1 and instance subscript (1, 0); (2, "b") has id 2 and (2, 1). The results
  // keep the order of the pairs.
  EXPECT_EQ(built.value(), (std::vector<std::string>{"first#1[1;0;]", "second#2[2;1;]"}));

  // A namespace failure is the compiler's error, with no frames.
  std::vector<std::pair<ConstraintSubscript, std::string>> scalar;
  // `c` has subscripts of two items by now, so a scalar is refused before anything is built.
  scalar.push_back({{}, "third"});
  auto refused = register_constraint_batch(ns, "c", std::move(scalar), user("c", 1), build);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().error.kind(), CompilerErrorKind::ConstraintNamespaceError);
  EXPECT_EQ(refused.error().error.code().text(), "E-CE0303");
  EXPECT_EQ(refused.error().error.message(),
            "Constraint `c` received an inconsistent number of subscripts: expected 2, got 0 ()");
  EXPECT_TRUE(refused.error().call_stack.frames.empty());

  // The builder's first failure ends the batch; what was registered stays.
  int calls = 0;
  auto failing = [&](ConstraintId, InstanceSubscript&&, int&& n) -> Result<int, CompileError> {
    ++calls;
    // The second instance fails, so there is one before it that is built and one after it that
    // must not be reached.
    if (n == 2) return err(compile_error(CompilerError::impossible("no")));
    return n;
  };
  std::vector<std::pair<ConstraintSubscript, int>> numbers;
  // The first items are 11, 12 and 13, new to `c`. With 0 to 2 taken and the refused scalar using
  // nothing, they get the ids 3, 4 and 5.
  for (int n : {1, 2, 3}) numbers.push_back({{i(10 + n), s("z")}, n});
  auto stopped = register_constraint_batch(ns, "c", std::move(numbers), user("c", 1), failing);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().error.kind(), CompilerErrorKind::Impossible);
  // The calls are for 1 and 2; the builder is not run for 3.
  EXPECT_EQ(calls, 2);
  // The whole batch is registered before the first instance is built, so 13 has its id although
  // nothing was built for it. A caller that goes on after such a failure will find these entries
  // in the namespace.
  EXPECT_EQ(ns.lookup("c", {i(13), s("z")}), ConstraintId(5));
}

// A batch of three one-item subscripts whose items are tuples nested
// `depth` levels around 1, 2 and 1 again, registered, then the second
// looked up; false when the registration stopped with an InternalError.
bool register_nested(int depth) {
  auto one_item = [&](std::int64_t leaf) {
    SubscriptValue v = i(leaf);
    // The value is built from the inside out, and each level is moved into the next. Copying would
    // go through the whole nest again at each level.
    for (int k = 0; k < depth; ++k) {
      std::vector<SubscriptValue> one;
      one.push_back(std::move(v));
      v = SubscriptValue::tuple(std::move(one));
    }
    ConstraintSubscript sub;
    sub.push_back(std::move(v));
    return sub;
  };
  Subscripts batch;
  for (std::int64_t leaf : {1, 2, 1}) batch.push_back(one_item(leaf));
  // The probe is a separate value, equal to the second item, so the lookup has to compare the
  // nests down to the leaf. It is also needed because the batch is moved away below.
  const ConstraintSubscript probe = one_item(2);
  ConstraintNamespace ns;
  try {
    auto r = must(ns.register_subscripts("c", std::move(batch), user("c", 1)));
    // The third item equals the first and shares its number 0, which takes a comparison through
    // all levels.
    EXPECT_EQ(instance_subscripts_of(r), (std::vector<InstanceSubscript>{{0}, {1}, {0}}));
    // The leaf 2 occurs once, so its id is simply its position in the batch.
    EXPECT_EQ(ns.lookup("c", probe), ConstraintId(1));
    return true;
  } catch (const InternalError& e) {
    // Only this message is accepted; an InternalError for another reason fails the test.
    EXPECT_EQ(std::string(e.what()), "a value nested too deeply for the remaining stack");
    return false;
  }
}

TEST(ConstraintNamespace, DeeplyNestedTupleItems) {
  // A depth of 1000 must succeed, so here the result is checked.
  EXPECT_TRUE(register_nested(1000));
  // Hashing and comparing never recurse per level; copying an item into
  // its position table does, and may stop with an InternalError where the
  // stack runs out, which must not end the process.
  register_nested(corvane::testing::deep_test_depth());
}

}  // namespace constraint_namespace_test
}  // namespace corvane::compiler
