// TableSpec: the shape of a table (key and value column counts, the columns
// never answered from a cached index, whether removals are allowed).
#pragma once

#include <cstddef>

#include "sarvik/core-relations/ids.h"
#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

struct TableSpec {
  DenseIdMap<ColumnId, bool> uncacheable_columns;
  std::size_t n_keys = 0;
  std::size_t n_vals = 0;
  bool allows_delete = true;

  std::size_t arity() const { return n_keys + n_vals; }
  bool uncacheable(ColumnId col) const {
    const bool* flag = uncacheable_columns.get(col);
    return flag != nullptr && *flag;
  }
};

}  // namespace sarvik
