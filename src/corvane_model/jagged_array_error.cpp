// Message, title and debug form of JaggedArrayError.
#include "corvane_model/jagged_array_error.h"

#include <fmt/format.h>

namespace corvane::model {

std::string_view JaggedArrayError::title() const { return "Internal: non-uniform jagged array dimensions"; }

std::string JaggedArrayError::message() const {
  // NonUniformDimensions is the only alternative of v, so std::get needs no check; a second
  // alternative would need a branch here and in write_debug. Dims {2, 1} end the message with `[2,
  // 1]`.
  const auto& dims = std::get<NonUniformDimensions>(v).dims;
  return fmt::format(
      "Internal error: sub-arrays of a jagged array must all have the same number of dimensions, but got: `[{}]`",
      fmt::join(dims, ", "));
}

void write_debug(ast::DebugOut& o, const JaggedArrayError& e) {
  const auto& dims = std::get<JaggedArrayError::NonUniformDimensions>(e.v).dims;
  o.record("NonUniformDimensions")
      .field_with("dims",
                  [&](ast::DebugOut& x) {
                    auto l = x.list();
                    for (std::uint64_t d : dims) l.entry_with([&](ast::DebugOut& y) { y.unsigned_integer(d); });
                    // The list is finished inside the callback, before the record's own finish().
                    l.finish();
                  })
      .finish();
}

}  // namespace corvane::model
