// The texts and codes of EncodeError.
#include "corvane_protobuf/encode_error.h"

#include "support/overloaded.h"

namespace corvane::protobuf {

// Gives encoding errors their text, variant name, numeric code and internal flag, all derived from
// the alternative held in the variant `v`; the buffer error's own text is embedded in the longer
// message of EncodeError.
std::string BufferCapacityError::message() const {
  return "failed to encode Protobuf message; insufficient buffer capacity (required: " + std::to_string(required) +
         ", remaining: " + std::to_string(remaining) + ")";
}

std::string_view EncodeError::variant_name() const {
  // Indexed by the position in the variant, so the names must follow the order of its
  // alternatives.
  static constexpr std::string_view kNames[] = {"SerializationUnsupported", "DependencyCycle",
                                                "InsufficientBufferCapacity"};
  return kNames[v.index()];
}

std::string EncodeError::message() const {
  return std::visit(
      Overloaded{
          [](const enc::SerializationUnsupported& e) {
            return "Internal error: cannot serialize `" + e.construct +
                   "` to protobuf.\n\nThis construct is not supported by Corvane's protobuf serialization.";
          },
          [](const enc::DependencyCycle&) {
            return std::string(
                "Cyclic dependency between parameters in the problem namespace.\n\nThe model cannot be "
                "serialized.\n\nPossible fix: break the cycle by removing one of the references forming the cycle.");
          },
          [](const enc::InsufficientBufferCapacity& e) {
            return "Internal error: failed to encode the protobuf message: " + e.error.message() + ".";
          },
      },
      v);
}

// The code is 100 plus the variant index, here 100 to 102; reordering the alternatives would
// change published codes.
ErrorCode EncodeError::code() const { return ErrorCode{"PE", 100 + static_cast<std::uint32_t>(v.index())}; }

// Only a dependency cycle comes from the user's model; the others count as internal.
bool EncodeError::is_internal() const { return !std::holds_alternative<enc::DependencyCycle>(v); }

}  // namespace corvane::protobuf
