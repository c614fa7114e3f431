// The parts of a query: its variables (where each occurs, whether actions
// read or produce it) and its atoms (a table, the variable in each column,
// and the constraints the database has already split into those its
// indexes answer and those tested row by row).
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <memory>
#include <string>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

using ColumnList = absl::InlinedVector<ColumnId, 2>;

// Every column of one atom that holds one variable, in column order.
struct AtomColumns {
  AtomId atom;
  ColumnList columns;
};

struct VariableInfo {
  // One entry per atom that mentions the variable, in atom order.
  std::vector<AtomColumns> occurrences;
  std::shared_ptr<const std::string> name;
  // An action reads it.
  bool used = false;
  // An action produces it.
  bool defined = false;
};

struct Atom {
  TableId table;
  DenseIdMap<ColumnId, Variable> column_to_var;
  // For a variable in several columns, the last of them.
  absl::flat_hash_map<Variable, ColumnId> var_to_column;
  AtomConstraints constraints;
};

using AtomMap = DenseIdMap<AtomId, Atom>;
using VarMap = DenseIdMap<Variable, VariableInfo>;

}  // namespace sarvik
