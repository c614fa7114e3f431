// "get-size!": the live rows of the named tables that the user can see
// (names not beginning with '@'); with arguments, only of the tables of
// those names. Its arguments are interned strings.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "sarvik/core-relations/database.h"

namespace sarvik_bridge {

// The name the driver registers it under.
inline constexpr std::string_view kGetSizeName = "get-size!";

class GetSizePrimitive final : public sarvik::ExternalFunction {
 public:
  std::unique_ptr<sarvik::ExternalFunction> clone() const override;
  // The count as an i64 value.
  std::optional<sarvik::Value> invoke(sarvik::ExecutionState& state, std::span<const sarvik::Value> args) override;
};

}  // namespace sarvik_bridge
