// Catalogue entries of the serialisation family: PE 0 to 9 (reading,
// DecodeError) and PE 100 to 102 (writing, EncodeError).
#include "support/error_catalogue.h"

namespace corvane {
namespace {

// Turns each row into a constant entry under the prefix PE and a static object that registers it.
// Reading and writing errors share the one macro and differ by the enum given in the row and by
// their number range: decoding starts at 0 and encoding at 100, which leaves decoding room to grow
// without renumbering. The rows hold text only; their fields are filled when a message is built.
#define CORVANE_PE_ENTRY(Enum, Name, Number, Internal, Title, Template)                                 \
  constexpr ErrorCatalogueEntry k##Name{"PE", #Enum, #Name, Template, Title, "", Number, 0, Internal}; \
  const ErrorCatalogueRegistration register_##Name{k##Name};

// Internal is not tied to the direction: DependencyCycle is an encoding error but stays false,
// because the cycle lies in the model and its text tells the user how to break it. As an example
// of the named fields, version 9 with minimum 1 and maximum 3 makes row 1 read "Unsupported schema
// version 9: this Corvane supports versions 1 to 3."
CORVANE_PE_ENTRY(DecodeError, InvalidExpressionReference, 0, false, "Invalid internal expression reference",
                 "Invalid internal expression reference (node id `{0}`).\n\nThe serialized model is corrupted or was "
                 "produced by an incompatible Corvane version.")
CORVANE_PE_ENTRY(DecodeError, UnsupportedSchemaVersion, 1, false, "Unsupported schema version",
                 "Unsupported schema version {version}: this Corvane supports versions {minimum} to {maximum}.\n\n"
                 "Possible fix: if the version is above the supported range, update corvane; otherwise re-export "
                 "the model with a supported Corvane release.")
CORVANE_PE_ENTRY(DecodeError, UnspecifiedVariant, 2, false, "Unspecified enum value in serialized model",
                 "Unspecified enum value for `{enum_name}` in the `{message_name}` message.\n\nThe serialized model "
                 "is incomplete or corrupted.")
CORVANE_PE_ENTRY(DecodeError, MissingField, 3, false, "Required field missing from serialized model",
                 "The required field `{expected_field_name}` is missing from the `{message_name}` message.\n\nThe "
                 "serialized model is incomplete or corrupted.")
CORVANE_PE_ENTRY(DecodeError, InvalidVariant, 4, false, "Invalid enum variant in serialized model",
                 "Enum `{enum_type}` has the invalid variant `{variant}`; only {expected} are valid")
CORVANE_PE_ENTRY(DecodeError, NoObjectiveFunction, 5, false, "Serialized problem has no objective function",
                 "The serialized problem has no objective function")
CORVANE_PE_ENTRY(DecodeError, EmptyBody, 6, false, "Serialized message has an empty body",
                 "The serialized message has an empty body.\n\nPossible fix: ensure the bytes were produced by "
                 "Corvane's protobuf serialization.")
CORVANE_PE_ENTRY(DecodeError, InvalidProtobufMessage, 7, false, "Invalid protobuf message",
                 "Invalid protobuf message; the bytes are corrupted or were not produced by Corvane")
CORVANE_PE_ENTRY(DecodeError, ConflictingAxesFields, 8, false, "Conflicting axes fields",
                 "Conflicting axes fields: both `axis_ids` and `axes` are specified.\n\nPossible fix: specify `axes` "
                 "only (`axis_ids` is deprecated).")
CORVANE_PE_ENTRY(DecodeError, InvalidAxisExpression, 9, false, "Invalid axis expression",
                 "Invalid axis expression: expected a literal natural number, but got `{actual}`")
CORVANE_PE_ENTRY(EncodeError, SerializationUnsupported, 100, true, "Attempted to serialize an unsupported node",
                 "Internal error: cannot serialize `{0}` to protobuf.\n\nThis construct is not supported by Corvane's "
                 "protobuf serialization.")
CORVANE_PE_ENTRY(EncodeError, DependencyCycle, 101, false, "Cyclic dependency between parameters",
                 "Cyclic dependency between parameters in the problem namespace.\n\nThe model cannot be serialized."
                 "\n\nPossible fix: break the cycle by removing one of the references forming the cycle.")
CORVANE_PE_ENTRY(EncodeError, InsufficientBufferCapacity, 102, true, "Insufficient buffer capacity while encoding",
                 "Internal error: failed to encode the protobuf message: {0}.")

#undef CORVANE_PE_ENTRY

}  // namespace
}  // namespace corvane
