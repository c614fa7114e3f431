// Reads that reach past a table's rows, through the table and through its
// wrapper, for both table kinds: each is a fault naming its bounds, and the
// table stays readable after it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/displaced_wrapper.h"
#include "sarvik/core-relations/sorted_writes_wrapper.h"

namespace sarvik {
namespace wrapped_table_test {

std::string fault_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const corvane::InternalError& e) {
    return e.what();
  }
  return "no fault";
}

// A table of either kind with `n` rows, merged from staged rows.
WrappedTable with_rows(bool union_find, std::uint32_t n) {
  WrappedTable wrapped = union_find ? wrap_displaced(std::make_unique<DisplacedTable>())
                                    : wrap_sorted_writes(std::make_unique<SortedWritesTable>(
                                          1, 3, std::nullopt, std::vector<ColumnId>{}, nullptr));
  {
    std::unique_ptr<MutationBuffer> buf = wrapped->new_buffer();
    // Union-find rows (k + 1 joins k) displace one id each.
    for (std::uint32_t k = 0; k < n; ++k) buf->stage_insert(std::vector<Value>{Value(2 * k), Value(2 * k + 1), Value(1)});
  }
  ExecutionState state;
  wrapped->merge(state);
  return wrapped;
}

TEST(WrappedTable, ReadsPastTheRowsFault) {
  struct Case {
    const char* read;
    std::uint32_t rows;
    std::function<void(const WrappedTable&)> run;
    std::string fault;
  };
  const std::vector<ColumnId> key = {ColumnId(0)};
  const std::vector<Case> cases = {
      {"updates_since 6", 5, [](const WrappedTable& t) { t->updates_since(6); },
       "attempting to create malformed range RowId(6)..RowId(5)"},
      {"updates_since 5", 5, [](const WrappedTable& t) { EXPECT_TRUE(t->updates_since(5).empty()); }, "no fault"},
      {"value index of [0, 11)", 10,
       [](const WrappedTable& t) { t.build_value_index(RowRange(RowId(0), RowId(11)), ColumnId(0)); }, "11 vs. 10"},
      {"key index of [0, 11)", 10,
       [&](const WrappedTable& t) { t.build_key_index(RowRange(RowId(0), RowId(11)), key); }, "11 vs. 10"},
      {"value index of [0, 10)", 10,
       [](const WrappedTable& t) {
         std::size_t indexed = 0;
         t.build_value_index(RowRange(RowId(0), RowId(10)), ColumnId(0)).for_each([&](auto, SubsetView rows) {
           indexed += rows.size();
         });
         EXPECT_EQ(indexed, 10u);
       },
       "no fault"},
  };
  for (bool union_find : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(union_find ? "union-find table: " : "sorted-writes table: ") + c.read);
      WrappedTable t = with_rows(union_find, c.rows);
      ASSERT_EQ(t->len(), c.rows);
      EXPECT_EQ(fault_of([&] { c.run(t); }), c.fault);
      EXPECT_EQ(t.scan(t->all().as_view()).size(), c.rows);
    }
  }
}

}  // namespace wrapped_table_test
}  // namespace sarvik
