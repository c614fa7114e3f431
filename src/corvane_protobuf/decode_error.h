// DecodeError, the failure of reading a serialised model: ten failures of
// its own (codes PE 0 to 9) and three that carry an error of the model
// layer, which keep that error's code and text. A reading error never
// carries call-stack frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "corvane_model/model_error.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/type_error.h"
#include "support/error_code.h"

namespace corvane::protobuf {

namespace dec {
struct InvalidExpressionReference { std::uint64_t id = 0; };
struct UnsupportedSchemaVersion { std::uint64_t version = 0, minimum = 0, maximum = 0; };
struct UnspecifiedVariant { std::string_view enum_name, message_name; };
struct MissingField { std::string_view expected_field_name, message_name; };
struct InvalidVariant { std::string_view enum_type, variant, expected; };
struct NoObjectiveFunction {};
struct EmptyBody {};
struct InvalidProtobufMessage {};
struct ConflictingAxesFields {};
struct InvalidAxisExpression { std::string actual; };
struct ModelError { std::shared_ptr<const model::ModelError> error; };
struct Namespace { std::shared_ptr<const model::NamespaceError> error; };
struct TypeError { std::shared_ptr<const typing::TypeError> error; };
}  // namespace dec

struct DecodeError {
  std::variant<dec::InvalidExpressionReference, dec::UnsupportedSchemaVersion, dec::UnspecifiedVariant,
               dec::MissingField, dec::InvalidVariant, dec::NoObjectiveFunction, dec::EmptyBody,
               dec::InvalidProtobufMessage, dec::ConflictingAxesFields, dec::InvalidAxisExpression, dec::ModelError,
               dec::Namespace, dec::TypeError>
      v;

  std::string_view variant_name() const;
  // The variant's template filled in; the held error's own text for the
  // last three.
  std::string message() const;

  // The model error, its frames dropped.
  static DecodeError from_model_error(model::ModelErrorWithStack e);
  static DecodeError from_model_error(model::ModelError e);
  static DecodeError from_namespace_error(model::NamespaceError e);
  static DecodeError from_namespace_error(model::NamespaceErrorWithStack e);
};

// PE 0 to 9 for the own variants; the held model error's code; MD 100 to
// 102 for a namespace error; the typing error's TE code.
ErrorCode decode_error_code(const DecodeError& e);
// Internal exactly when the held model or typing error is.
bool decode_error_is_internal(const DecodeError& e);
// The typing error, its frames dropped.
DecodeError error_drop_call_stack(typing::TypingError e);

}  // namespace corvane::protobuf
