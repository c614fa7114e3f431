// Messages, titles and debug forms of DelayedArrayError.
#include "corvane_model/delayed_array_error.h"

#include <fmt/format.h>

#include "support/overloaded.h"

namespace corvane::model {
namespace {

// Gives the error its texts: names and titles are picked by the variant index, while the message
// and debug form visit the alternative held because they print its data. The visits list the
// alternatives by type, so a new one would not compile until handled, whereas the index tests
// would silently give it the ShapeError wording.
void write_dims(ast::DebugOut& o, const ArrayDims& dims) {
  auto l = o.list();
  for (std::uint64_t d : dims) l.entry_with([&](ast::DebugOut& x) { x.unsigned_integer(d); });
  l.finish();
}

}  // namespace

// Index 0 means ShapeMismatch only while that alternative stands first in the variant; reordering
// would swap the names here, the titles, and the numbers from code() without a compile error.
std::string_view DelayedArrayError::variant_name() const {
  return v.index() == 0 ? "ShapeMismatch" : "ShapeError";
}

std::string_view DelayedArrayError::title() const {
  return v.index() == 0 ? "Array shape mismatch" : "Internal invalid array shape";
}

std::string DelayedArrayError::message() const {
  return std::visit(Overloaded{
                        [](const ShapeMismatch& m) {
                          return fmt::format(
                              "Array shape mismatch between `[{}]` and `[{}]`.\n\nBoth operands of an elementwise "
                              "operation or comparison must have the same shape.",
                              dims_text(m.lhs), dims_text(m.rhs));
                        },
                        [](const ShapeError& s) {
                          // The format adds the final full stop, so the text reads best as a
                          // fragment without one.
                          return fmt::format(
                              "Internal error: invalid array shape while evaluating an array value: {}.", s.text);
                        },
                    },
                    v);
}

void write_debug(ast::DebugOut& o, const DelayedArrayError& e) {
  std::visit(Overloaded{
                 [&](const DelayedArrayError::ShapeMismatch& m) {
                   o.record("ShapeMismatch")
                       .field_with("lhs", [&](ast::DebugOut& x) { write_dims(x, m.lhs); })
                       .field_with("rhs", [&](ast::DebugOut& x) { write_dims(x, m.rhs); })
                       .finish();
                 },
                 [&](const DelayedArrayError::ShapeError& s) { o.tuple("ShapeError").field(s.text).finish(); },
             },
             e.v);
}

}  // namespace corvane::model
