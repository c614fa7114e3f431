// The preferred display names of pattern variable slots.
#include "corvane_ast/pattern_display_names.h"

namespace corvane::ast {

std::vector<Symbol> pattern_var_display_names(std::vector<std::optional<Located<IrrelevantName>>> slots) {
  static const Symbol kDefaultName = Symbol::intern("x");
  std::vector<Symbol> names;
  names.reserve(slots.size());
  for (const auto& slot : slots) {
    names.push_back(slot && !slot->inner.name.is_none() ? slot->inner.name : kDefaultName);
  }
  return names;
}

}  // namespace corvane::ast
