// The boolean and string sorts' primitives: the variadic "or" and "+" with
// no arguments, "guard" as a filter, "replace" left to right, and which
// of them are pure.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sarvik/tests/sort_eval.h"

namespace {

using sarvik::Unit;
using sarvik::Value;
using sort_eval::eval;
using sort_test_host::SortTestHost;

// Builds the sort list that resolution needs, one `sort` per argument and then the result's, so
// one helper serves calls of every length. With no arguments the list holds the result sort alone,
// which is how the empty "or" and "+" get resolved. An empty optional means that the primitive
// gave no value.
std::optional<Value> call_all(SortTestHost& host, const char* op, const char* sort, const std::vector<Value>& args,
                              const char* result) {
  std::vector<std::string> names(args.size(), sort);
  names.push_back(result);
  return sort_eval::call(host, op, names, args);
}

TEST(SortBool, Primitives) {
  SortTestHost host;
  const Value f(0);
  const Value t(1);
  struct Case {
    const char* op;
    std::vector<Value> args;
    bool expected;
  };
  const Case cases[] = {
      {"or", {}, false},       {"or", {t}, true},          {"or", {f, f, t}, true}, {"or", {f, f}, false},
      {"not", {t}, false},     {"and", {t, f}, false},     {"and", {t, t}, true},   {"xor", {t, f}, true},
      {"xor", {t, t}, false},  {"=>", {f, f}, true},       {"=>", {f, t}, true},    {"=>", {t, f}, false},
      // Any non-zero Value is true; results are 0 or 1.
      {"not", {Value(7)}, false}, {"and", {Value(7), Value(9)}, true},
  };
  for (const Case& c : cases) {
    std::optional<Value> r = call_all(host, c.op, "bool", c.args, "bool");
    // A missing value must end the test here, because the next line dereferences r.
    ASSERT_TRUE(r) << c.op;
    EXPECT_EQ(*r, Value(c.expected ? 1 : 0)) << c.op << " " << ::testing::PrintToString(c.args);
  }
  // "guard" answers through the presence of its Unit result: true gives a value, false gives none.
  EXPECT_EQ(eval<Unit>(host, "guard", true).has_value(), true);
  EXPECT_EQ(eval<Unit>(host, "guard", false).has_value(), false);
}

TEST(SortBool, OnlyPrimitivesOverValuesHeldInPlaceArePure) {
  SortTestHost host;
  struct Case {
    const char* op;
    std::vector<std::string> sorts;
    bool pure;
  };
  const Case cases[] = {
      {"or", {"bool", "bool", "bool", "bool"}, true},
      {"guard", {"bool", "Unit"}, true},
      {"not", {"bool", "bool"}, true},
      {"=>", {"bool", "bool", "bool"}, true},
      // Reads its arguments through the base values.
      {"<", {"i64", "i64", "Unit"}, false},
      // Makes a base value of its result, whose id depends on the order
      // of the calls.
      {"+", {"i64", "i64", "i64"}, false},
      {"+", {"String", "String", "String"}, false},
  };
  for (const Case& c : cases) {
    // The flag is read from the front end's entry and again from the database's external function
    // table under the same id, so a difference between the two copies shows up.
    const sarvik::PrimitiveEntry& entry = sort_eval::resolve(host, c.op, c.sorts);
    EXPECT_EQ(entry.primitive->is_pure(), c.pure) << c.op << " " << c.sorts.back();
    EXPECT_EQ(host.db().external_function(entry.id).pure(), c.pure) << c.op << " " << c.sorts.back();
  }
}

TEST(SortString, Primitives) {
  SortTestHost host;
  // Boxes each part as a String Value, joins them in order and unboxes the result. The optional is
  // dereferenced unchecked, so use this only where "+" must yield a value.
  auto plus = [&](std::vector<std::string> parts) {
    std::vector<Value> args;
    for (auto& p : parts) args.push_back(sort_eval::box(host, std::move(p)));
    return sort_eval::unbox<std::string>(host, *call_all(host, "+", "String", args, "String"));
  };
  EXPECT_EQ(plus({}), "");
  EXPECT_EQ(plus({"ab", "c", ""}), "abc");
  const Value ab = sort_eval::box(host, std::string("ab"));
  // Joining a single string must give back the same Value, not merely an equal text.
  EXPECT_EQ(call_all(host, "+", "String", {ab}, "String"), std::optional<Value>(ab));
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    const char* expected;
  };
  // The scan goes left to right without overlap: in "aaa" the first "aa" becomes "b" and one "a"
  // is left, giving "ba". An empty pattern matches before each character and at the end, so "ab"
  // gains three dashes and the empty text one "x". The two bytes \xC3\xA9 are one UTF-8 character,
  // so no bar may fall between them.
  const Case cases[] = {
      {"aaa", "aa", "b", "ba"},     {"ab", "", "-", "-a-b-"}, {"", "", "x", "x"},
      {"abc", "z", "y", "abc"},     {"\xC3\xA9", "", "|", "|\xC3\xA9|"}, {"abab", "ab", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval<std::string>(host, "replace", std::string(c.s), std::string(c.from), std::string(c.to)),
              std::optional<std::string>(c.expected))
        << c.s << " " << c.from << " " << c.to;
  }
  // No occurrence gives the text itself, hence its Value.
  EXPECT_EQ(sort_eval::call(host, "replace", {"String", "String", "String", "String"},
                            {ab, sort_eval::box(host, std::string("z")), ab}),
            std::optional<Value>(ab));
}

}  // namespace
