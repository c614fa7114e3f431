// BackendEGraph: declaring functions and reading their tables.
#include <fmt/format.h>

#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/merge_function.h"
#include "sarvik/sarvik-bridge/schema_math.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

namespace {

// For each function row handed over at a time.
constexpr std::size_t kScanBatch = 32;

// Declares functions as sorted tables and reads their rows back. A row starts with the schema's n
// columns, that is n - 1 keys and then the value, followed by bookkeeping columns whose places
// SchemaMath works out from the tracing flag, the subsume flag and n. Writers and readers must
// build SchemaMath from the same three inputs, or they would disagree on where a column lies.
// Reads go from the function id through function_info to the table, and for_each and stored_rows
// differ in whether stale rows are filtered out.
SchemaMath schema_math_of(const FunctionInfo& info, bool tracing) {
  return SchemaMath{tracing, info.can_subsume, info.schema.size()};
}

}  // namespace

FunctionId BackendEGraph::add_table(FunctionConfig config) {
  // The value column is mandatory; with an empty schema, n - 1 below would wrap around to a huge
  // key count.
  if (config.schema.empty()) throw corvane::InternalError("must have at least one column in schema");
  // Only read here and filled by the insert below, so nothing in between may declare another
  // function.
  const FunctionId id = funcs_.next_id();
  std::vector<TableId> reads;
  std::vector<TableId> writes;
  config.merge.fill_deps(*this, reads, writes);
  // Refused before the table is added, so a rejected config leaves neither a table nor a funcs_
  // entry behind.
  if (tracing_ && config.merge.tag() != MergeFn::Tag::UnionId) {
    throw corvane::InternalError("proofs aren't supported for non-union merge functions");
  }
  ResolvedMergeFn merge = ResolvedMergeFn::resolve(config.merge, config.name, *this);
  const std::size_t n = config.schema.size();
  const SchemaMath math{tracing_, config.can_subsume, n};
  std::vector<ColumnId> id_columns;
  for (std::size_t i = 0; i < n; ++i) {
    // The loop covers the value column too: for a schema of Id, i64, Id, n is 3, the table has 2
    // keys, and id_columns is 0 and 2.
    if (config.schema[i].is_id()) id_columns.push_back(ColumnId::from_usize(i));
  }
  auto table = std::make_unique<sarvik::SortedWritesTable>(n - 1, math.table_columns(), ColumnId::from_usize(n),
                                                           std::move(id_columns),
                                                           make_merge_callback(std::move(merge), math));
  // Has to be set while the table is still held here, since the next line gives it to the
  // database.
  if (config.rows_from_kept_values) table->set_rows_from_kept_values();
  // Uses config.name before the FunctionInfo below moves it away.
  const TableId table_id = db_->add_table(std::move(table), config.name, reads, writes);
  funcs_.insert(id, FunctionInfo{std::move(config.schema), config.default_val,
                                 std::make_shared<const std::string>(std::move(config.name)), table_id,
                                 config.can_subsume});
  // Kept in step with funcs_, so that the table of function i sits at index i.
  function_tables_.push_back(table_id);
  return id;
}

std::optional<Value> BackendEGraph::lookup_id(FunctionId func, std::span<const Value> key) const {
  const FunctionInfo& info = function_info(func);
  const std::size_t n = info.schema.size();
  if (key.size() != n - 1) {
    throw corvane::InternalError(fmt::format("lookup_id: function {} has {} keys but got {}", *info.name, n - 1,
                                             key.size()));
  }
  auto row = db_->get_table(info.table)->get_row(key);
  if (!row) return std::nullopt;
  // The value follows the keys directly: with two keys it is column 2.
  return (*row->first)[n - 1];
}

std::size_t BackendEGraph::table_size(FunctionId func) const {
  return db_->get_table(function_info(func).table)->len();
}

void BackendEGraph::for_each(FunctionId func, absl::FunctionRef<void(const FunctionRow&)> consumer) const {
  const FunctionInfo& info = function_info(func);
  const sarvik::WrappedTable& table = db_->get_table(info.table);
  const SchemaMath math = schema_math_of(info, tracing_);
  const sarvik::TableSpec spec = table->spec();
  const sarvik::Subset all = table->all();
  sarvik::IdTaggedRowBuffer buffer(spec.n_keys + spec.n_vals);
  auto hand_over = [&] {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      const std::span<const Value> row = buffer.get_row(sarvik::RowId::from_usize(i)).first;
      // A stale row is marked in its first column and can still turn up in a scan.
      if (row[0] == sarvik::kStale) continue;
      // can_subsume is tested first because the subsume column exists only for functions declared
      // with it.
      const bool subsumed = info.can_subsume && row[math.subsume_col()] == Value(1);
      consumer(FunctionRow{row.first(math.func_cols), subsumed});
    }
    // The consumer's row points into this buffer, so it must not be kept after the callback
    // returns. Without the clear, the next batch would hand the same rows over again.
    buffer.clear();
  };
  sarvik::Offset start = 0;
  while (true) {
    const std::optional<sarvik::Offset> next = table.scan_bounded(all.as_view(), start, kScanBatch, buffer);
    // Runs before the test for the end, because the scan that returns no further offset may still
    // have filled the buffer.
    hand_over();
    if (!next) break;
    start = *next;
  }
}

StoredRows BackendEGraph::stored_rows(FunctionId func) const {
  const FunctionInfo& info = function_info(func);
  const sarvik::Table& table = db_->get_table(info.table).table();
  // add_table makes every function's table a SortedWritesTable.
  if (table.type_id() != sarvik::SortedWritesTable::kKind) {
    throw corvane::InternalError("the table of function " + *info.name + " keeps no row store");
  }
  // The cast relies on the kind check above.
  const sarvik::RowStore& store = static_cast<const sarvik::SortedWritesTable&>(table).data();
  const SchemaMath math = schema_math_of(info, tracing_);
  // The size counts stale rows too, so the reader has to skip them itself.
  return StoredRows{store.raw().data(), store.arity(), store.size(),
                    info.can_subsume ? math.subsume_col() : StoredRows::kNoColumn};
}

}  // namespace sarvik_bridge
