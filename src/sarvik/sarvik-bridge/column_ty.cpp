// The debug form of column types.
#include "sarvik/sarvik-bridge/column_ty.h"

#include <fmt/format.h>

namespace sarvik_bridge {

std::string ColumnTy::debug() const {
  if (is_id()) return "Id";
  return fmt::format("Base({})", base_id);
}

}  // namespace sarvik_bridge
