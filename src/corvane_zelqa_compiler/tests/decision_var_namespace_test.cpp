// The decision-variable table: ids by block in registration order, bounds
// per element with their defaults and refusals, bounds that do not cover a
// variable, double registration, shapes beyond 64 bits, lookups and the
// row-major index helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_namespace.h"
#include "corvane_zelqa_compiler/operations/bound_value.h"
#include "corvane_zelqa_compiler/tests/dvar_test_util.h"
#include "corvane_zelqa_compiler/tests/general_paths.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace decision_var_namespace_test {

using namespace testing_dvars;

using namespace testing_values;
using model::DecisionVarKind;

// Registers variables in a fresh table through `add` and reads back the ids, entries and bounds it
// left. A successful registration takes one id per element, from `first_id` up to but not
// including `end_id`, and stores a bound pair under an element's id only when the pair differs
// from the default of the variable's kind. Ids follow from the order of the `add` calls, so
// reordering them changes the expected numbers. A failed registration must leave the next id, the
// entries and the bounds as they were. The last test checks the index helpers on their own,
// without a table.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Conversion succeeds even if an element of the array holds an error; that error surfaces only
// when registration reads the element. A value that cannot be a bound at all must not be passed,
// because `value()` is taken unchecked.
BoundValue bound_of(EvalValue v) { return into_bound(std::move(v)).value(); }

// The message of a failed registration (the table's own errors only).
std::string failure_text(const Result<Unit, DVarRegisterError>& r) {
  // A failure is either the table's own error or a compile error raised while reading a bound. The
  // second kind is reduced to a fixed text here, so a test that needs its message must inspect the
  // result itself.
  if (r.ok()) return "ok";
  const auto* e = std::get_if<DVarNamespaceError>(&r.error());
  if (e == nullptr) return "compile error";
  return e->message();
}

// The default arguments are the default pair of a continuous variable, so a call with just a name
// and dims stores no bounds. A binary variable needs 0 and 1 passed explicitly to get the same
// effect.
Result<Unit, DVarRegisterError> add(DecisionVarNamespace& ns, std::string_view name, std::vector<std::uint64_t> dims,
                                    DecisionVarKind kind = DecisionVarKind::Continuous, BoundValue lower = uniform(-kInf),
                                    BoundValue upper = uniform(kInf)) {
  return ns.register_variable(Symbol::intern(name), DecisionVarDomain::shape(std::move(dims)), kind, lower, upper,
                              nullptr, std::nullopt);
}

TEST(DecisionVarNamespace, IdsAreBlocksInRegistrationOrder) {
  DecisionVarNamespace ns;
  ASSERT_TRUE(add(ns, "x", {2, 3}).ok());
  ASSERT_TRUE(add(ns, "empty", {4, 0}).ok());
  ASSERT_TRUE(add(ns, "y", {}).ok());
  // 2 * 3 elements, then 4 * 0, then one for the variable without axes: 6 + 0 + 1 = 7.
  EXPECT_EQ(ns.next_id(), DecisionVarId(7));

  const auto* x = ns.lookup(Symbol::intern("x")).value();
  EXPECT_EQ(x->first_id, DecisionVarId(0));
  EXPECT_EQ(x->end_id, DecisionVarId(6));
  // The empty variable has the range 6 to 6 and owns no id, so `y` starts at 6 as well. A
  // `first_id` alone therefore does not identify a variable.
  const auto* empty = ns.lookup(Symbol::intern("empty")).value();
  EXPECT_EQ(empty->first_id, DecisionVarId(6));
  EXPECT_EQ(empty->end_id, DecisionVarId(6));
  const auto* y = ns.lookup(Symbol::intern("y")).value();
  EXPECT_EQ(y->first_id, DecisionVarId(6));
  EXPECT_EQ(y->end_id, DecisionVarId(7));

  // Iteration over the entries follows registration and is not sorted by name.
  std::vector<std::string> order;
  for (const auto& [name, entry] : ns.entries()) order.emplace_back(name.str());
  EXPECT_EQ(order, (std::vector<std::string>{"x", "empty", "y"}));
  EXPECT_TRUE(ns.bounds().empty());
}

TEST(DecisionVarNamespace, StoredBoundsAreThoseOffTheKindsDefault) {
  struct Case {
    DecisionVarKind kind;
    double lower, upper;
    bool stored;
  };
  // The same pair can be a default for one kind and not for another: 0 to 1 is left out for a
  // binary variable but stored for an integer one. One side off the default is enough to store the
  // pair.
  const std::vector<Case> cases = {
      {DecisionVarKind::Binary, 0, 1, false},
      {DecisionVarKind::Binary, 1, 1, true},
      {DecisionVarKind::Continuous, -kInf, kInf, false},
      {DecisionVarKind::Continuous, 0, kInf, true},
      {DecisionVarKind::Integer, 0, 1, true},
      {DecisionVarKind::SemiContinuous, -kInf, kInf, false},
  };
  for (const auto& c : cases) {
    DecisionVarNamespace ns;
    ASSERT_TRUE(add(ns, "x", {2}, c.kind, uniform(c.lower), uniform(c.upper)).ok());
    if (!c.stored) {
      EXPECT_TRUE(ns.bounds().empty()) << c.lower << " " << c.upper;
      continue;
    }
    // A single number is spread over the block, giving one stored pair for each of the two
    // elements.
    ASSERT_EQ(ns.bounds().size(), 2u);
    for (const auto& [id, pair] : ns.bounds()) {
      EXPECT_EQ(pair.first, c.lower);
      EXPECT_EQ(pair.second, c.upper);
    }
  }
}

TEST(DecisionVarNamespace, PerElementBoundsFromATensor) {
  // `y` takes id 0 first, so `x` owns ids 1 to 3 and its element 1 is id 2. Without that shift the
  // test could not tell an id from an offset within the variable.
  DecisionVarNamespace ns;
  ASSERT_TRUE(add(ns, "y", {}).ok());
  // Elements 0 and 2 keep the default lower bound; element 1 gets 5.
  ASSERT_TRUE(add(ns, "x", {3}, DecisionVarKind::Continuous, bound_of(vec({F(-kInf), I(5), F(-kInf)})),
                  uniform(kInf))
                  .ok());
  ASSERT_EQ(ns.bounds().size(), 1u);
  EXPECT_EQ(ns.bounds().begin()->first, 2u);
  EXPECT_EQ(ns.bounds().begin()->second, std::make_pair(5.0, kInf));
}

TEST(DecisionVarNamespace, RefusedBoundsGiveTheInstanceFormatsText) {
  struct Case {
    double lower, upper;
    std::string want;
  };
  // An infinite lower bound of +inf or upper bound of -inf is refused even when the two are equal
  // and thus in order. NaN needs a check of its own because every ordered comparison with it is
  // false. The last row breaks both rules and gets the NaN text, so that check comes first.
  const std::vector<Case> cases = {
      {kInf, kInf, "Invalid bound for a decision variable: lower(inf) = +inf or upper(inf) = -inf is not allowed"},
      {-kInf, -kInf, "Invalid bound for a decision variable: lower(-inf) = +inf or upper(-inf) = -inf is not allowed"},
      {2, 1, "Invalid bound for a decision variable: Lower is larger than Upper: lower(2) > upper(1)"},
      {0.5, 0.25, "Invalid bound for a decision variable: Lower is larger than Upper: lower(0.5) > upper(0.25)"},
      {kNaN, 10, "Invalid bound for a decision variable: lower(NaN) or upper(10) never be NAN"},
      {kInf, kNaN, "Invalid bound for a decision variable: lower(inf) or upper(NaN) never be NAN"},
  };
  for (const auto& c : cases) {
    DecisionVarNamespace ns;
    auto r = add(ns, "x", {2}, DecisionVarKind::Continuous, uniform(c.lower), uniform(c.upper));
    EXPECT_EQ(failure_text(r), c.want);
    // A refused variable uses up no ids and leaves no entry behind.
    EXPECT_EQ(ns.next_id(), DecisionVarId(0));
    EXPECT_TRUE(ns.entries().empty());
  }
}

// Bounds of one number each are kept for a whole block at once: the ids at
// every block's edges, the blocks that keep nothing, an empty block whose
// bounds would be refused and a refusal after kept blocks come out as the
// element-by-element registration gives them.
TEST(DecisionVarNamespace, UniformBoundsKeepTheSameIdsAsPerElement) {
  // Every call builds its own table, so ids start again at 0 and the results of two calls can be
  // compared directly.
  auto run = [] {
    DecisionVarNamespace ns;
    std::vector<std::string> log;
    auto step = [&](std::string_view name, std::vector<std::uint64_t> dims, DecisionVarKind kind, double l,
                    double u) { log.push_back(failure_text(add(ns, name, std::move(dims), kind, uniform(l), uniform(u)))); };
    // Ids by step: `a` takes 0 to 2, `b` 3 and 4, `c` none, `d` 5 to 8, `e` 9, `f` none because it
    // is refused, and `g` 10.
    step("a", {3}, DecisionVarKind::Continuous, 0, 2);
    step("b", {2}, DecisionVarKind::Binary, 0, 1);
    // The lower bound exceeds the upper, but 0 * 4 leaves no element to check, so the registration
    // succeeds.
    step("c", {0, 4}, DecisionVarKind::Continuous, 2, 1);
    step("d", {2, 2}, DecisionVarKind::Binary, 1, 1);
    step("e", {1}, DecisionVarKind::Integer, -kInf, kInf);
    step("f", {2}, DecisionVarKind::Continuous, 3, 1);
    step("g", {}, DecisionVarKind::Continuous, -1, 1);
    // The bounds are copied out because the table ends with the call.
    std::vector<std::pair<std::uint64_t, std::pair<double, double>>> kept(ns.bounds().begin(), ns.bounds().end());
    return std::make_tuple(log, kept, ns.next_id().value);
  };
  const auto fast = run();
  {
    // `general` exists only inside this block: the first run finished before it was made, the
    // second happens while it lives, and both must give the same tuple.
    GeneralPaths general;
    EXPECT_EQ(run(), fast);
  }
  EXPECT_EQ(std::get<0>(fast),
            (std::vector<std::string>{"ok", "ok", "ok", "ok", "ok",
                                      "Invalid bound for a decision variable: Lower is larger than Upper: lower(3) > "
                                      "upper(1)",
                                      "ok"}));
  // Ids 3, 4 and 9 are missing because `b` and `e` have the default bounds of their kinds. Id 10
  // belongs to `g`, straight after `e`, which shows that the refused `f` left no gap.
  const std::vector<std::pair<std::uint64_t, std::pair<double, double>>> want = {
      {0, {0, 2}}, {1, {0, 2}}, {2, {0, 2}}, {5, {1, 1}}, {6, {1, 1}}, {7, {1, 1}}, {8, {1, 1}}, {10, {-1, 1}}};
  EXPECT_EQ(std::get<1>(fast), want);
  EXPECT_EQ(std::get<2>(fast), 11u);
}

TEST(DecisionVarNamespace, FirstRefusedElementIsReported) {
  DecisionVarNamespace ns;
  // The pairs are (0, 1), (3, 2) and (4, 1). The last two are both out of order, and the message
  // must name the earlier one.
  auto r = add(ns, "x", {3}, DecisionVarKind::Continuous, bound_of(vec({F(0), F(3), F(4)})),
               bound_of(vec({F(1), F(2), F(1)})));
  EXPECT_EQ(failure_text(r), "Invalid bound for a decision variable: Lower is larger than Upper: lower(3) > upper(2)");
  // Element 0's bound (0, 1) was kept before element 1 failed; the refusal
  // drops it with the rest of the registration, and the next variable
  // (default bounds) takes its id without inheriting it.
  EXPECT_TRUE(ns.bounds().empty());
  ASSERT_TRUE(add(ns, "y", {2}).ok());
  EXPECT_EQ(ns.lookup(Symbol::intern("y")).value()->first_id, DecisionVarId(0));
  EXPECT_TRUE(ns.bounds().empty());
}

TEST(DecisionVarNamespace, BoundsThatDoNotCoverTheVariable) {
  struct Case {
    std::vector<std::uint64_t> dims;
    BoundValue lower;
    std::string want;
  };
  model::DictMap<EvalValue> by_key;
  // A plain integer key answers for a subscript of one element, so these two entries cover (0) and
  // (1) but not (2).
  by_key.insert_or_assign(model::DictKey::prim(Ik(0)), F(1));
  by_key.insert_or_assign(model::DictKey::prim(Ik(1)), F(2));
  // The message names the first element without a bound. Two values for three elements fail at
  // (2), while a differing number of axes fails at the very first element: an array is neither
  // repeated to fill the shape, nor is a one-element array taken as a single number.
  const std::vector<Case> cases = {
      {{3},
       bound_of(vec({F(0), F(1)})),
       "Subscript `(2)` for decision variable `x` is not covered by the bound given for the variable (`(2)`)"},
      {{2, 2},
       bound_of(vec({F(0), F(1)})),
       "Subscript `(0,0)` for decision variable `x` is not covered by the bound given for the variable (`(2)`)"},
      {{},
       bound_of(vec({F(0)})),
       "Subscript `()` for decision variable `x` is not covered by the bound given for the variable (`(1)`)"},
      {{3},
       bound_of(EvalValue::dict(DictValue::from_map(by_key))),
       "Subscript `(2)` for decision variable `x` is not covered by the bound given for the variable (`[(0), "
       "(1)]`)"},
  };
  for (const auto& c : cases) {
    DecisionVarNamespace ns;
    EXPECT_EQ(failure_text(add(ns, "x", c.dims, DecisionVarKind::Continuous, c.lower, uniform(kInf))), c.want);
  }
}

TEST(DecisionVarNamespace, DictionaryBoundsReadByKey) {
  // Key 1 goes in before key 0 on purpose. Reading the values by insertion order would give
  // element 0 the bound 2 instead of 1.
  model::DictMap<EvalValue> by_key;
  by_key.insert_or_assign(model::DictKey::prim(Ik(1)), F(2));
  by_key.insert_or_assign(model::DictKey::prim(Ik(0)), F(1));
  DecisionVarNamespace ns;
  ASSERT_TRUE(add(ns, "x", {2}, DecisionVarKind::Continuous, bound_of(EvalValue::dict(DictValue::from_map(by_key))),
                  uniform(kInf))
                  .ok());
  ASSERT_EQ(ns.bounds().size(), 2u);
  EXPECT_EQ(ns.bounds().at(0).first, 1.0);
  EXPECT_EQ(ns.bounds().at(1).first, 2.0);
}

TEST(DecisionVarNamespace, FailingBoundElementKeepsItsError) {
  auto failing = error_value(compile_error(CompilerError::impossible("boom")));
  DecisionVarNamespace ns;
  auto r = add(ns, "x", {2}, DecisionVarKind::Continuous, bound_of(vec({F(0), failing})), uniform(kInf));
  ASSERT_FALSE(r.ok());
  // The failure keeps its own type and message and is not wrapped in one of the table's errors.
  const auto* e = std::get_if<CompileError>(&r.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->error.message(), "Internal error: boom.");
}

TEST(DecisionVarNamespace, SecondRegistrationOfANameFails) {
  DecisionVarNamespace ns;
  ASSERT_TRUE(add(ns, "x", {2}).ok());
  // The second shape differs from the first, so an overwrite would show in `end_id` as well as in
  // the next id.
  auto r = add(ns, "x", {3});
  EXPECT_EQ(failure_text(r), "Internal error: decision variable `x` is registered twice.");
  EXPECT_EQ(ns.next_id(), DecisionVarId(2));
  EXPECT_EQ(ns.lookup(Symbol::intern("x")).value()->end_id, DecisionVarId(2));
}

TEST(DecisionVarNamespace, ShapesBeyondSixtyFourBitsFailBeforeAnyElement) {
  DecisionVarNamespace ns;
  const std::uint64_t big = std::uint64_t{1} << 32;
  // 2^32 * 2^32 is 2^64, one past the largest count. The count has to be checked before elements
  // are visited, since a wrapped product would be 0 and pass for an empty variable.
  auto r = add(ns, "x", {big, big});
  ASSERT_FALSE(r.ok());
  const auto& e = std::get<DVarNamespaceError>(r.error());
  EXPECT_EQ(e.variant_name(), "ConversionError");
  EXPECT_EQ(e.message(),
            "Invalid array shape while constructing an array: the shape does not fit in type limits.\n\nPossible fix: "
            "ensure the data matches the declared shape.");
  EXPECT_EQ(ns.next_id(), DecisionVarId(0));
}

TEST(DecisionVarNamespace, LookupOfAnUnknownName) {
  DecisionVarNamespace ns;
  auto r = ns.lookup(Symbol::intern("nope"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(),
            "Unknown decision variable name `nope`.\n\nNo decision variable with this name is registered in the "
            "compiler.");
}

TEST(DecisionVarNamespace, RowMajorIndexHelpers) {
  const std::vector<std::uint64_t> dims = {2, 3};
  // 5 = 1 * 3 + 2. Index 6 is the element count, and so the first one past the end.
  EXPECT_EQ(unravel_index(5, dims), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(unravel_index(0, dims), (std::vector<std::uint64_t>{0, 0}));
  EXPECT_EQ(unravel_index(6, dims), std::nullopt);
  // Without axes there is one element, at index 0, whose index list is empty; that is a valid
  // answer and distinct from no answer.
  EXPECT_EQ(unravel_index(0, {}), std::vector<std::uint64_t>{});
  EXPECT_EQ(unravel_index(1, {}), std::nullopt);
  // A zero extent leaves no valid index, and it must be caught before any division by that extent.
  EXPECT_EQ(unravel_index(0, {3, 0}), std::nullopt);

  struct Case {
    Subscript s;
    std::optional<std::uint64_t> offset;
  };
  // Offsets run the other way, (1, 2) to 1 * 3 + 2 = 5. A wrong number of axes, a string, a
  // negative value or one at the extent has no offset.
  const std::vector<Case> cases = {
      {sub({Ik(1), Ik(2)}), 5},    {sub({Ik(0), Ik(1)}), 1},  {sub({Ik(2), Ik(0)}), std::nullopt},
      {sub({Ik(-1), Ik(0)}), std::nullopt}, {sub({Ik(1)}), std::nullopt}, {sub({Sk("a"), Ik(0)}), std::nullopt},
      {sub({Ik(1), Ik(2), Ik(0)}), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ravel_index(c.s, dims), c.offset) << c.s.display();
    // Both helpers must accept exactly the same subscripts.
    EXPECT_EQ(index_in_shape(c.s, dims), c.offset.has_value()) << c.s.display();
  }
  EXPECT_EQ(ravel_index(sub({}), {}), 0u);
}

}  // namespace decision_var_namespace_test
}  // namespace corvane::compiler
