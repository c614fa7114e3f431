// "get-size!": the visible row count of the database's named tables.
#include "sarvik/sarvik-bridge/get_size.h"

#include <string>
#include <string_view>
#include <vector>

#include "sarvik/core-relations/base_values/boxed.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

// Unwraps the interned name arguments, asks the execution state for the row total and interns that
// total as an i64. The object holds no state, so a clone is simply a new instance.
std::unique_ptr<sarvik::ExternalFunction> GetSizePrimitive::clone() const {
  return std::make_unique<GetSizePrimitive>();
}

std::optional<sarvik::Value> GetSizePrimitive::invoke(sarvik::ExecutionState& state,
                                                      std::span<const sarvik::Value> args) {
  if (state.database() == nullptr) throw corvane::InternalError("get-size! needs a state with a database");
  const sarvik::BaseValues& values = state.database()->base_values();
  std::vector<std::string> names;
  names.reserve(args.size());
  for (sarvik::Value arg : args) names.push_back(values.unwrap<sarvik::Boxed<std::string>>(arg).value);
  // Taken only once `names` is full, because the views point into its strings, which must neither
  // move nor die before the count is done.
  const std::vector<std::string_view> views(names.begin(), names.end());
  const std::uint64_t rows = state.named_table_rows(views);
  return values.get<std::int64_t>(static_cast<std::int64_t>(rows));
}

}  // namespace sarvik_bridge
