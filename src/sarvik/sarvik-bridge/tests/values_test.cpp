// Values the bridge hands to the driver: literal constants interned and
// typed by their base type, and the "get-size!" count of visible rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/core-relations/base_values/big_number.h"
#include "sarvik/core-relations/base_values/boxed.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/base_value_constant.h"
#include "sarvik/sarvik-bridge/get_size.h"
#include "sarvik/sarvik-bridge/tests/bridge_test_util.h"

namespace sarvik_bridge {
namespace {

using namespace test_util;
using sarvik::Boxed;
using sarvik::OrderedDouble;

// Checks the tag and type of each constant in a loop first, then raw values and round trips, and
// last the failure on a graph where the type was not registered.
TEST(BaseValueConstant, LiteralsBecomeTypedConstants) {
  BackendEGraph eg;
  sarvik::BaseValues& bv = eg.database().base_values();
  // The driver's order of the base types.
  const BaseValueId unit = bv.register_type<sarvik::Unit>();
  // The ids returned here are what the loop compares with each constant's type, so every type used
  // by a case must be registered before the first constant is built.
  const BaseValueId text = bv.register_type<Boxed<std::string>>();
  const BaseValueId boolean = bv.register_type<bool>();
  const BaseValueId i64 = bv.register_type<std::int64_t>();
  const BaseValueId f64 = bv.register_type<OrderedDouble>();
  struct Case {
    const char* what;
    LiteralValue literal;
    BaseValueId ty;
  };
  const Case cases[] = {
      {"unit", std::monostate{}, unit},
      {"true", true, boolean},
      {"false", false, boolean},
      {"small int", std::int64_t{5}, i64},
      {"negative int", std::int64_t{-1}, i64},
      {"float", OrderedDouble(2.5), f64},
      {"string", std::string("abc"), text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QueryEntry e = base_value_constant(eg, c.literal);
    EXPECT_EQ(e.tag, QueryEntry::Tag::Const);
    EXPECT_EQ(e.ty, ColumnTy::base(c.ty));
  }
  EXPECT_EQ(base_value_constant(eg, true).val, Value(1));
  // False and unit both have the raw value 0, so only the column type checked in the loop tells
  // the two constants apart.
  EXPECT_EQ(base_value_constant(eg, false).val, Value(0));
  EXPECT_EQ(base_value_constant(eg, std::monostate{}).val, Value(0));
  EXPECT_EQ(base_value_constant(eg, std::int64_t{5}).val, Value(5));
  // The interned values read back as the literals.
  EXPECT_EQ(bv.unwrap<std::int64_t>(base_value_constant(eg, std::int64_t{-1}).val), -1);
  EXPECT_EQ(bv.unwrap<OrderedDouble>(base_value_constant(eg, OrderedDouble(2.5)).val), OrderedDouble(2.5));
  EXPECT_EQ(bv.unwrap<Boxed<std::string>>(base_value_constant(eg, std::string("abc")).val).value, "abc");
  // Two separately built strings of equal content must give the same value, so equality of values
  // can stand for equality of strings.
  EXPECT_EQ(base_value_constant(eg, std::string("abc")).val, base_value_constant(eg, std::string("abc")).val);

  // Nothing registers the integer type on this second graph, so building the constant must throw;
  // reaching the line after the call is the failure.
  BackendEGraph bare;
  try {
    (void)base_value_constant(bare, std::int64_t{-7});
    ADD_FAILURE() << "no fault";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "no entry found for key");
  }
}

TEST(GetSize, CountsTheVisibleRowsOfTheNamedTables) {
  BackendEGraph eg;
  sarvik::Database& db = eg.database();
  sarvik::BaseValues& bv = db.base_values();
  // Both types are needed below: table names are passed as boxed strings and the count comes back
  // as a 64-bit integer.
  bv.register_type<std::int64_t>();
  bv.register_type<Boxed<std::string>>();
  // Adds a table of one key and one value column. The keys run from 0 to rows - 1 without
  // duplicates, so no rows merge and the table holds exactly the requested number.
  auto add = [&](std::optional<std::string> name, std::uint32_t rows) {
    const TableId t = db.add_table(std::make_unique<sarvik::SortedWritesTable>(1, 2, std::nullopt,
                                                                               std::vector<ColumnId>{}, nullptr),
                                   std::move(name), {}, {});
    std::vector<Row> content;
    for (std::uint32_t i = 0; i < rows; ++i) content.push_back({i, i});
    load(db, t, content);
  };
  add("a", 2);
  add("@b", 5);
  add("", 1);
  add(std::nullopt, 7);
  const ExternalFunctionId size = eg.register_external_func(std::make_unique<GetSizePrimitive>());
  struct Case {
    std::vector<std::string> names;
    std::int64_t rows;
  };
  // The union-find tables are empty, "@b" is hidden, the unnamed table is
  // never counted.
  const Case cases[] = {{{}, 3}, {{"a"}, 2}, {{"@b"}, 0}, {{"zz"}, 0}, {{"", "a"}, 3}};
  sarvik::ExecutionState state(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    std::vector<Value> args;
    for (const std::string& n : c.names) args.push_back(bv.get(Boxed<std::string>(n)));
    const std::optional<Value> got = state.call_external_func(size, args);
    // Stops the test before the empty result would be dereferenced.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(bv.unwrap<std::int64_t>(*got), c.rows);
  }
}

}  // namespace
}  // namespace sarvik_bridge
