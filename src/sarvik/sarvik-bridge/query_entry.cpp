// Debug forms of bridge variables and entries, which context messages
// quote.
#include "sarvik/sarvik-bridge/query_entry.h"

#include <fmt/format.h>

#include "support/print_quote.h"

namespace sarvik_bridge {

std::string Variable::debug() const {
  return fmt::format("Variable {{ id: {}, name: {} }}", id,
                     name ? fmt::format("Some({})", corvane::quoted(*name)) : std::string("None"));
}

std::string QueryEntry::debug() const {
  if (is_var()) return fmt::format("Var({})", variable.debug());
  return fmt::format("Const {{ val: {}, ty: {} }}", val, ty.debug());
}

}  // namespace sarvik_bridge
