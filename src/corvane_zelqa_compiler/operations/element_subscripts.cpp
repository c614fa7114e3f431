// Set elements as one-item subscripts.
#include "corvane_zelqa_compiler/operations/element_subscripts.h"

#include <utility>

#include "support/internal_error.h"

namespace corvane::compiler {

std::optional<ConstraintSubscript> ElementSubscripts::next() {
  auto item = lists_.next();
  if (!item) return std::nullopt;
  // Elements that are not taken apart fall back to their position, so the
  // lists have no failure to give here.
  if (!item->ok()) throw InternalError("a set element gave no subscript: " + item->error().error.message());
  return std::move(*item).value();
}

}  // namespace corvane::compiler
