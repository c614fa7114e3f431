// QueryError: the one error that building queries and rules returns to its
// caller (everything else in the engine is a broken invariant and faults).
// The rule bridge wraps it into its own error value.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/scan_constraint.h"

namespace sarvik {

struct QueryError {
  struct KeyArityMismatch {
    TableId table;
    std::size_t expected = 0;
    std::size_t got = 0;
  };
  struct TableArityMismatch {
    TableId table;
    std::size_t expected = 0;
    std::size_t got = 0;
  };
  struct CounterUsedInBaseColumn {
    TableId table;
    ColumnId column_id;
    BaseValueId base;
  };
  struct MultiComparisonMismatch {
    std::size_t l = 0;
    std::size_t r = 0;
  };
  struct BadArity {
    TableId table;
    std::size_t expected = 0;
    std::size_t got = 0;
  };
  struct InvalidSchema {
    std::size_t expected = 0;
    std::size_t got = 0;
  };
  struct InvalidConstraint {
    ScanConstraint constraint;
    std::size_t column = 0;
    TableId table;
    std::size_t arity = 0;
  };

  using Kind = std::variant<KeyArityMismatch, TableArityMismatch, CounterUsedInBaseColumn, MultiComparisonMismatch,
                            BadArity, InvalidSchema, InvalidConstraint>;

  // The display form: "table TableId(2) expected 3 columns but got 4".
  std::string message() const;
  // The variant with its fields: "BadArity { table: TableId(2), expected: 3,
  // got: 4 }".
  std::string debug() const;

  Kind kind;
};

}  // namespace sarvik
