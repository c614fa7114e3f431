// The row layout's optional columns and debug form.
#include "sarvik/sarvik-bridge/schema_math.h"

namespace sarvik_bridge {

// Computes the column positions that exist only in some layouts and faults where the column is
// absent: with func_cols 3 the proof is column 4, and the flag 5, or 4 without tracing.
std::size_t SchemaMath::proof_id_col() const {
  if (!tracing) throw corvane::InternalError("assertion failed: self.tracing");
  return func_cols + 1;
}

std::size_t SchemaMath::subsume_col() const {
  if (!subsume) throw corvane::InternalError("assertion failed: self.subsume");
  return func_cols + (tracing ? 1 : 0) + 1;
}

std::string SchemaMath::debug() const {
  return fmt::format("SchemaMath {{ tracing: {}, subsume: {}, func_cols: {} }}", tracing, subsume, func_cols);
}

}  // namespace sarvik_bridge
