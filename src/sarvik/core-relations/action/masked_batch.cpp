// Operand lists of masked loops and the checks every loop makes first.
#include "sarvik/core-relations/action/masked_batch.h"

#include <fmt/format.h>

#include "support/internal_error.h"

namespace sarvik {

// Keeps the order of `entries`. A column operand refers to values held by `bindings`, so use the
// result before binding anything new; a constant gives the same value for any row.
BatchOperands operands_from_entries(std::span<const QueryEntry> entries, const Bindings& bindings) {
  BatchOperands out;
  out.reserve(entries.size());
  for (const QueryEntry& e : entries) {
    out.push_back(e.is_var() ? BatchOperand::column(bindings.column(e.as_var())) : BatchOperand::constant(e.as_const()));
  }
  return out;
}

namespace masked_batch_detail {

void check_columns(std::span<const BatchOperand> ops, std::size_t rows) {
  for (const BatchOperand& op : ops) {
    // Constants have no length to check. A longer column passes: for 4 rows, 5 values are fine and
    // 3 fault.
    if (op.is_column && op.len < rows) {
      throw corvane::InternalError(fmt::format("a column of {} values read in a batch of {} rows", op.len, rows));
    }
  }
}

void check_output(std::size_t slots, std::size_t rows) {
  // Spare slots are allowed here too.
  if (slots < rows) {
    throw corvane::InternalError(fmt::format("an output column of {} slots written in a batch of {} rows", slots, rows));
  }
}

}  // namespace masked_batch_detail
}  // namespace sarvik
