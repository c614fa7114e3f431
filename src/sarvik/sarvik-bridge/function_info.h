// FunctionInfo: the e-graph's record of one declared function, and
// FunctionRow, one live row as `for_each` hands it over.
#pragma once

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

}  // namespace sarvik_bridge
