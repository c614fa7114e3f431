// The sort "Rational" on a default e-graph: its 23 primitives under their
// signatures, their backend copies computing through the database's base
// values (no-value cases included), and the term a rational extracts as.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sarvik-experimental/rational_sort.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/front_end/call_resolution.h"
#include "sarvik/numeric-id/ordered_double.h"
#include "support/internal_error.h"

namespace sarvik::experimental {
namespace rational_sort_test {

// Exercises the rational sort through the e-graph's own machinery instead of calling the
// arithmetic directly. Operands are interned as base values, a primitive is chosen by its name and
// its list of sorts, and its backend copy runs against the same database, after which the result
// is unwrapped according to its sort. Further checks cover which signatures are accepted, what
// happens on a wrong argument count, and the round trip from a value to a term and back.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// GoogleTest builds a new fixture for each test, so no test sees values or sorts left by another.
// Value handles belong to this fixture's database and must be read back through it.
class RationalSortTest : public ::testing::Test {
 protected:
  // The sort has to be registered before a body looks it up by name; if that fails, the fatal
  // assertion keeps the body from running.
  void SetUp() override { ASSERT_TRUE(egraph_.add_arcsort(make_rational_sort(), Span()).ok()); }

  SortPtr sort(const std::string& name) const { return egraph_.type_info().sorts().at(name); }
  // Keeps the order of the names, which matters because the last one is the result's sort.
  std::vector<SortPtr> sorts(const std::vector<std::string>& names) const {
    std::vector<SortPtr> out;
    for (const auto& name : names) out.push_back(sort(name));
    return out;
  }
  BaseValues& bv() { return egraph_.database().base_values(); }
  // The pair must have a normal form, as the result is dereferenced unchecked. Interning takes
  // place after reduction, so q(2, -4) and q(-1, 2) give the same value.
  Value q(std::int64_t n, std::int64_t d = 1) { return bv().get(*MachineRational::normalise(n, d)); }
  Value i(std::int64_t k) { return bv().get(k); }

  // The call the front end resolves for these sorts (arguments, then the
  // result), run through its backend copy.
  std::optional<Value> call(const std::string& head, const std::vector<std::string>& signature,
                            const std::vector<Value>& args) {
    // The signature, not just the name, selects the primitive: "+" over three Rationals and "+"
    // over three i64s resolve to different entries.
    const ResolvedCall resolved = resolve_call(head, sorts(signature), egraph_.type_info());
    // Built over the database that interned the arguments, so the primitive can unwrap them.
    ExecutionState state(egraph_.database());
    return state.call_external_func(resolved.as_primitive().prim_with_id.id, args);
  }
  // The sort's name says how to unwrap, since a Value alone does not tell its type. An absent
  // result reads "none" whatever the sort; a sort without a branch here, such as f64, throws and
  // so fails the test.
  std::string show(const std::optional<Value>& v, const std::string& result_sort) {
    if (!v) return "none";
    if (result_sort == "Rational") {
      const auto x = bv().unwrap<MachineRational>(*v);
      return std::to_string(x.numer()) + "/" + std::to_string(x.denom());
    }
    if (result_sort == "i64") return std::to_string(bv().unwrap<std::int64_t>(*v));
    if (result_sort == "Unit") return "unit";
    throw std::logic_error("no form for " + result_sort);
  }

  EGraph egraph_ = EGraph::make_default();
};

// Each of the 23 names has exactly one Rational entry, found by its
// signature alone, with no validator; names shared with i64 keep theirs.
TEST_F(RationalSortTest, RegistersEveryPrimitiveUnderItsSignature) {
  const auto rational = sort("Rational");
  EXPECT_EQ(rational->name(), "Rational");
  EXPECT_FALSE(rational->is_eq_sort());
  // The lookup by C++ type must lead to the very sort object that the lookup by name returned.
  EXPECT_EQ(egraph_.type_info().get_sort_by_value_type<MachineRational>(), rational);

  const std::string R = "Rational";
  // Each signature lists the argument sorts and then the result's, so {R, R, "Unit"} is a binary
  // comparison.
  const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
      {"+", {R, R, R}},          {"-", {R, R, R}},       {"*", {R, R, R}},      {"/", {R, R, R}},
      {"min", {R, R, R}},        {"max", {R, R, R}},     {"neg", {R, R}},       {"abs", {R, R}},
      {"floor", {R, R}},         {"ceil", {R, R}},       {"round", {R, R}},     {"rational", {"i64", "i64", R}},
      {"numer", {R, "i64"}},     {"denom", {R, "i64"}},  {"to-f64", {R, "f64"}}, {"pow", {R, R, R}},
      {"log", {R, R}},           {"sqrt", {R, R}},       {"cbrt", {R, R}},      {"<", {R, R, "Unit"}},
      {">", {R, R, "Unit"}},     {"<=", {R, R, "Unit"}}, {">=", {R, R, "Unit"}},
  };
  for (const auto& [name, signature] : table) {
    const auto* entries = egraph_.type_info().get_prims(name);
    // Stops before the loop below would dereference null for a name that has no entries.
    ASSERT_NE(entries, nullptr) << name;
    // Counting finds both kinds of mistake: 0 means the primitive was not registered under this
    // signature, 2 that a call would have more than one candidate. Entries for other sorts under a
    // shared name are passed over.
    int accepting = 0;
    for (const auto& entry : *entries) {
      if (!primitive_accepts(entry, sorts(signature), egraph_.type_info())) continue;
      ++accepting;
      EXPECT_FALSE(entry.validator.has_value()) << name;
    }
    EXPECT_EQ(accepting, 1) << name;
  }
  // Wrong arity or sorts find no Rational entry, and i64's "+" still
  // resolves.
  const std::vector<std::vector<std::string>> refused = {{R, R}, {R, R, R, R}, {R, "i64", R}, {R, R, "i64"}};
  // In turn: one argument too few, one too many, a wrong argument sort and a wrong result sort.
  for (const auto& signature : refused) {
    // Goes through all entries of "+", so no other sort's version may accept these signatures
    // either.
    for (const auto& entry : *egraph_.type_info().get_prims("+")) {
      EXPECT_FALSE(primitive_accepts(entry, sorts(signature), egraph_.type_info()));
    }
  }
  EXPECT_EQ(show(call("+", {"i64", "i64", "i64"}, {i(2), i(3)}), "i64"), "5");
}

TEST_F(RationalSortTest, BackendCopiesComputeAndYieldNothingWhereUndefined) {
  const std::string R = "Rational";
  struct Case {
    std::string head;
    std::vector<std::string> signature;
    std::vector<Value> args;
    std::string expected;
  };
  // A comparison that does not hold yields no value rather than a false one: 1/3 < 1/2 gives
  // "unit" and 1/3 > 1/2 gives "none", the same outcome as a division by zero.
  const std::vector<Case> cases = {
      {"rational", {"i64", "i64", R}, {i(2), i(-4)}, "-1/2"},
      {"rational", {"i64", "i64", R}, {i(1), i(0)}, "none"},
      {"rational", {"i64", "i64", R}, {i(1), i(kMin)}, "none"},
      {"+", {R, R, R}, {q(1, 2), q(1, 3)}, "5/6"},
      {"-", {R, R, R}, {q(1, 2), q(1, 2)}, "0/1"},
      {"*", {R, R, R}, {q(std::int64_t{1} << 32), q(std::int64_t{1} << 31)}, "none"},
      {"/", {R, R, R}, {q(1, 2), q(0)}, "none"},
      {"/", {R, R, R}, {q(1, 2), q(1, 4)}, "2/1"},
      {"neg", {R, R}, {q(kMin)}, "none"},
      {"neg", {R, R}, {q(1, 2)}, "-1/2"},
      {"abs", {R, R}, {q(-1, 2)}, "1/2"},
      {"floor", {R, R}, {q(-7, 2)}, "-4/1"},
      {"ceil", {R, R}, {q(-7, 2)}, "-3/1"},
      {"round", {R, R}, {q(-5, 2)}, "-3/1"},
      {"pow", {R, R, R}, {q(2), q(63)}, "none"},
      {"pow", {R, R, R}, {q(2, 3), q(3)}, "8/27"},
      {"sqrt", {R, R}, {q(9, 4)}, "3/2"},
      {"log", {R, R}, {q(1)}, "0/1"},
      {"log", {R, R}, {q(2)}, "none"},
      {"cbrt", {R, R}, {q(1)}, "1/1"},
      {"sqrt", {R, R}, {q(2)}, "none"},
      {"numer", {R, "i64"}, {q(2, -4)}, "-1"},
      {"denom", {R, "i64"}, {q(2, -4)}, "2"},
      {"min", {R, R, R}, {q(1, 3), q(1, 2)}, "1/3"},
      {"max", {R, R, R}, {q(1, 3), q(1, 2)}, "1/2"},
      {"<", {R, R, "Unit"}, {q(1, 3), q(1, 2)}, "unit"},
      {">", {R, R, "Unit"}, {q(1, 3), q(1, 2)}, "none"},
      {"<=", {R, R, "Unit"}, {q(1, 2), q(1, 3)}, "none"},
      {"<", {R, R, "Unit"}, {q(1, 3), q(1, 3)}, "none"},
      {">=", {R, R, "Unit"}, {q(1, 3), q(1, 3)}, "unit"},
  };
  for (const auto& c : cases) {
    // The signature's last sort picks the printed form, so numer prints as a bare "-1" and floor
    // as "-4/1".
    EXPECT_EQ(show(call(c.head, c.signature, c.args), c.signature.back()), c.expected) << c.head;
  }
  // Equal results are one interned value.
  EXPECT_EQ(call("+", {R, R, R}, {q(1, 4), q(1, 4)}), std::optional<Value>(q(1, 2)));

  // Kept out of the table because show has no form for f64; the double is unwrapped and compared
  // exactly.
  const auto third = call("to-f64", {R, "f64"}, {q(1, 3)});
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(bv().unwrap<OrderedDouble>(*third).value(), 1.0 / 3.0);
  // The tie between 2^53 and 2^53 + 2 has to reach the even one through the backend copy too.
  const auto tie = call("to-f64", {R, "f64"}, {q((std::int64_t{1} << 53) + 1)});
  ASSERT_TRUE(tie.has_value());
  EXPECT_EQ(bv().unwrap<OrderedDouble>(*tie).value(), 9007199254740992.0);

  // A backend copy handed the wrong number of values is a defect of the
  // caller: an internal error, not a crash and not a silent no-value.
  for (const std::vector<Value>& args : {std::vector<Value>{q(1)}, std::vector<Value>{q(1), q(2), q(3)}}) {
    // The signature is valid, so resolution succeeds and only the number of values is wrong when
    // the copy runs.
    try {
      (void)call("+", {R, R, R}, args);
      // Reached only if the call returned, with or without a value; both count as failure.
      ADD_FAILURE() << args.size() << " arguments were accepted";
    } catch (const corvane::InternalError& e) {
      // Checks the text as well, so that an internal error raised for another reason does not
      // pass.
      EXPECT_NE(std::string(e.what()).find("wrong number of arguments"), std::string::npos) << e.what();
    }
  }
}

// A rational extracts as (rational N D) in lowest terms, and that call
// evaluates back to the same value.
TEST_F(RationalSortTest, ExtractsAsTheRationalCall) {
  const auto rational = sort("Rational");
  struct Case {
    Value value;
    const char* term;
  };
  // The denominator is written even for an integer, as 5 becomes (rational 5 1), and the sign sits
  // on the numerator, as 2/-4 becomes (rational -1 2).
  const Case cases[] = {{q(3, 4), "(rational 3 4)"}, {q(2, -4), "(rational -1 2)"}, {q(5), "(rational 5 1)"}};
  for (const auto& c : cases) {
    // Each case has its own term store, and the id below has meaning only within it.
    TermDag termdag;
    const TermId id = rational->reconstruct_termdag_leaf(bv(), c.value, termdag);
    EXPECT_EQ(termdag.to_string(id), c.term);
    const Term& term = termdag.get(id);
    const std::int64_t n = termdag.get(term.children()[0]).literal().as_int();
    const std::int64_t d = termdag.get(term.children()[1]).literal().as_int();
    // Comparing handles is enough, because equal rationals intern to one value; 3 and 4 read from
    // the term must lead back to the handle of q(3, 4).
    EXPECT_EQ(call("rational", {"i64", "i64", "Rational"}, {i(n), i(d)}), std::optional<Value>(c.value)) << c.term;
  }
}

}  // namespace rational_sort_test
}  // namespace sarvik::experimental
