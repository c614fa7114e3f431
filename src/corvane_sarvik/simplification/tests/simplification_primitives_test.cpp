// The float primitives as registered: their order, the overloads they add
// to names the engine's sorts already use, the interning of their results
// and the internal error of a call with the wrong number of arguments.
// What a program sees of them is in the golden program
// simplification_primitives.sarvik.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corvane_sarvik/simplification/simplification_primitives.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/front_end/call_resolution.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/numeric-id/ordered_double.h"
#include "support/internal_error.h"

namespace corvane::sarvik_simplification {
namespace simplification_primitives_test {

using sarvik::OrderedDouble;
using sarvik::PrimitiveEntry;
using sarvik::Value;

const char* const kNames[] = {"sin",      "cos",     "tan",      "asin",    "acos",     "atan",   "sinh",
                              "cosh",     "tanh",    "asinh",    "acosh",   "atanh",    "exp",    "ln",
                              "log2",     "log10",   "sqrt",     "ceil",    "floor",    "float-!=", "float-<",
                              "float-<=", "float->", "float->=", "bool-=",  "bool-<",   "bool-<=", "bool->",
                              "bool->="};
constexpr std::size_t kFunctions = 19;

struct Registered {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  Registered() {
    auto done = register_simplification_primitives(egraph);
    if (!done.ok()) throw InternalError(done.error().to_string());
  }
  sarvik::SortPtr sort(const char* name) const { return egraph.type_info().get_sort_by_name(name); }
  // The sorts of the primitive at `index` of kNames: arguments, result.
  std::vector<sarvik::SortPtr> signature(std::size_t index) const {
    if (index < kFunctions) return {sort("f64"), sort("f64")};
    return {sort("f64"), sort("f64"), sort(index < 24 ? "Unit" : "bool")};
  }
  const std::vector<PrimitiveEntry>& entries(const std::string& name) const {
    return *egraph.type_info().get_prims(name);
  }
  // The one entry of `name` that takes these sorts.
  const PrimitiveEntry& entry(std::size_t index) const {
    const PrimitiveEntry* found = nullptr;
    for (const PrimitiveEntry& e : entries(kNames[index])) {
      if (!sarvik::primitive_accepts(e, signature(index), egraph.type_info())) continue;
      EXPECT_EQ(found, nullptr) << kNames[index] << " has two f64 entries";
      found = &e;
    }
    if (found == nullptr) throw InternalError(std::string("no f64 entry for ") + kNames[index]);
    return *found;
  }
  Value f64(double x) { return egraph.database().base_values().get(OrderedDouble(x)); }
};

TEST(SimplificationPrimitives, RegisteredInOrderUnderTheirNames) {
  Registered r;
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    const PrimitiveEntry& e = r.entry(i);
    EXPECT_EQ(e.primitive->name(), kNames[i]);
    EXPECT_FALSE(e.validator.has_value()) << kNames[i];
    // External-function ids are handed out in registration order.
    if (i > 0) {
      EXPECT_GT(e.id.raw(), r.entry(i - 1).id.raw()) << kNames[i];
    }
  }
}

TEST(SimplificationPrimitives, OverloadsFollowTheEngineOwn) {
  Registered r;
  // "bool-<": the integer overloads of the engine's sorts, then the f64 one.
  const std::vector<PrimitiveEntry>& less = r.entries("bool-<");
  ASSERT_GE(less.size(), 2u);
  const std::vector<sarvik::SortPtr> floats{r.sort("f64"), r.sort("f64"), r.sort("bool")};
  const std::vector<sarvik::SortPtr> ints{r.sort("i64"), r.sort("i64"), r.sort("bool")};
  EXPECT_TRUE(sarvik::primitive_accepts(less.back(), floats, r.egraph.type_info()));
  EXPECT_TRUE(sarvik::primitive_accepts(less.front(), ints, r.egraph.type_info()));
  for (std::size_t k = 0; k + 1 < less.size(); ++k) {
    EXPECT_FALSE(sarvik::primitive_accepts(less[k], floats, r.egraph.type_info())) << k;
  }
  // A second registration is a second identical overload.
  const std::size_t before = r.entries("sqrt").size();
  ASSERT_TRUE(register_simplification_primitives(r.egraph).ok());
  EXPECT_EQ(r.entries("sqrt").size(), before + 1);
}

TEST(SimplificationPrimitives, EqualResultsShareOneValue) {
  Registered r;
  sarvik::ExecutionState state(r.egraph.database());
  auto call = [&](std::size_t index, std::vector<Value> args) { return r.entry(index).primitive->apply(state, args); };
  // ceil -0.5 is -0.0, the Value of 0.0; every NaN is one Value.
  EXPECT_EQ(call(17, {r.f64(-0.5)}), r.f64(0.0));
  EXPECT_EQ(call(0, {r.f64(INFINITY)}), r.f64(std::nan("")));
  EXPECT_EQ(call(16, {r.f64(-NAN)}), r.f64(NAN));
  // Guards give the unit Value 0, comparisons 1 and 0, without interning.
  EXPECT_EQ(call(20, {r.f64(1.0), r.f64(NAN)}), Value(0));
  EXPECT_EQ(call(20, {r.f64(NAN), r.f64(1.0)}), std::nullopt);
  EXPECT_EQ(call(25, {r.f64(INFINITY), r.f64(NAN)}), Value(1));
  EXPECT_EQ(call(26, {r.f64(NAN), r.f64(1.0)}), Value(0));
}

TEST(SimplificationPrimitives, WrongArgumentCountIsAnInternalError) {
  Registered r;
  sarvik::ExecutionState state(r.egraph.database());
  const Value x = r.f64(2.0);
  const std::vector<Value> counts[] = {{}, {x, x}, {x, x, x}};
  // sqrt takes one argument, float-< and bool->= two.
  for (std::size_t index : {std::size_t{16}, std::size_t{21}, std::size_t{28}}) {
    for (const std::vector<Value>& args : counts) {
      if (args.size() == (index < kFunctions ? 1u : 2u)) continue;
      try {
        (void)r.entry(index).primitive->apply(state, args);
        ADD_FAILURE() << kNames[index] << " accepted " << args.size() << " arguments";
      } catch (const InternalError& e) {
        EXPECT_STREQ(e.what(), "wrong number of arguments");
      }
    }
  }
}

}  // namespace simplification_primitives_test
}  // namespace corvane::sarvik_simplification
