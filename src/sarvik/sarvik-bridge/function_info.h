// FunctionInfo: the e-graph's record of one declared function,
// FunctionRow, one live row as `for_each` hands it over, and StoredRows,
// a function's rows where its table keeps them.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sarvik/sarvik-bridge/column_ty.h"
#include "sarvik/sarvik-bridge/function_config.h"
#include "sarvik/sarvik-bridge/ids.h"

namespace sarvik_bridge {

struct FunctionInfo {
  std::vector<ColumnTy> schema;
  FunctionDefault default_val;
  std::shared_ptr<const std::string> name;
  TableId table;
  bool can_subsume = false;
};

struct FunctionRow {
  // The keys, then the return value.
  std::span<const Value> vals;
  bool subsumed = false;
};

// A function's rows read where its table stores them, in table order:
// `count` rows of `stride` values each from `values`, the function's
// columns (keys, then the return value) first. A stale row's first value
// is sarvik::kStale; with `subsume_column` (else kNoColumn), a row whose
// value there is 1 is subsumed. The view holds while the table is not
// written to: a merge may move the store or compact it.
struct StoredRows {
  static constexpr std::size_t kNoColumn = std::numeric_limits<std::size_t>::max();
  const Value* values = nullptr;
  std::size_t stride = 0;
  std::size_t count = 0;
  std::size_t subsume_column = kNoColumn;
};

}  // namespace sarvik_bridge
