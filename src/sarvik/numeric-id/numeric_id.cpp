// The overflow fault shared by every id type.
#include "sarvik/numeric-id/numeric_id.h"

#include "support/internal_error.h"

namespace sarvik {

void throw_id_overflow(std::string_view type_name, std::size_t index) {
  throw corvane::InternalError(
      fmt::format("overflowing id type {} (represented as u32) with index {}", type_name, index));
}

}  // namespace sarvik
