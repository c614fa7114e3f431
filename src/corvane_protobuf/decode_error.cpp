// The texts, codes and lifts of DecodeError.
#include "corvane_protobuf/decode_error.h"

#include "support/overloaded.h"

namespace corvane::protobuf {

// Gives a DecodeError its name, text, code and internal flag, and builds one from errors of the
// model and typing layers. Ten alternatives of the variant stand for failures of reading itself;
// the last three hold a shared pointer to an error whose own text and code are passed on. The
// order of the alternatives is part of the behaviour, because both the name and the PE code are
// taken from the index.
std::string_view DecodeError::variant_name() const {
  static constexpr std::string_view kNames[] = {
      "InvalidExpressionReference", "UnsupportedSchemaVersion", "UnspecifiedVariant", "MissingField",
      "InvalidVariant",             "NoObjectiveFunction",      "EmptyBody",          "InvalidProtobufMessage",
      "ConflictingAxesFields",      "InvalidAxisExpression",    "ModelError",         "Namespace",
      "TypeError"};
  // The table must keep the variant's declaration order: index 3 gives "MissingField" and index 12
  // "TypeError".
  return kNames[v.index()];
}

std::string DecodeError::message() const {
  // Copies a view into a std::string so that + can join it to the literals around it.
  auto q = [](std::string_view s) { return std::string(s); };
  return std::visit(
      Overloaded{
          [](const dec::InvalidExpressionReference& e) {
            return "Invalid internal expression reference (node id `" + std::to_string(e.id) +
                   "`).\n\nThe serialized model is corrupted or was produced by an incompatible Corvane version.";
          },
          [](const dec::UnsupportedSchemaVersion& e) {
            return "Unsupported schema version " + std::to_string(e.version) + ": this Corvane supports versions " +
                   std::to_string(e.minimum) + " to " + std::to_string(e.maximum) +
                   ".\n\nPossible fix: if the version is above the supported range, update corvane; otherwise "
                   "re-export the model with a supported Corvane release.";
          },
          [&](const dec::UnspecifiedVariant& e) {
            // The names are string views, so the characters behind them must still exist when the
            // text is built, not only when the error is made.
            return "Unspecified enum value for `" + q(e.enum_name) + "` in the `" + q(e.message_name) +
                   "` message.\n\nThe serialized model is incomplete or corrupted.";
          },
          [&](const dec::MissingField& e) {
            return "The required field `" + q(e.expected_field_name) + "` is missing from the `" + q(e.message_name) +
                   "` message.\n\nThe serialized model is incomplete or corrupted.";
          },
          [&](const dec::InvalidVariant& e) {
            return "Enum `" + q(e.enum_type) + "` has the invalid variant `" + q(e.variant) + "`; only " +
                   q(e.expected) + " are valid";
          },
          [](const dec::NoObjectiveFunction&) { return std::string("The serialized problem has no objective function"); },
          [](const dec::EmptyBody&) {
            // std::visit needs the same return type from each lambda, so a fixed text is wrapped
            // in std::string to match the joined ones.
            return std::string(
                "The serialized message has an empty body.\n\nPossible fix: ensure the bytes were produced by "
                "Corvane's protobuf serialization.");
          },
          [](const dec::InvalidProtobufMessage&) {
            return std::string("Invalid protobuf message; the bytes are corrupted or were not produced by Corvane");
          },
          [](const dec::ConflictingAxesFields&) {
            return std::string(
                "Conflicting axes fields: both `axis_ids` and `axes` are specified.\n\nPossible fix: specify `axes` "
                "only (`axis_ids` is deprecated).");
          },
          [](const dec::InvalidAxisExpression& e) {
            return "Invalid axis expression: expected a literal natural number, but got `" + e.actual + "`";
          },
          [](const dec::ModelError& e) { return e.error->message(); },
          [](const dec::Namespace& e) { return e.error->message(); },
          [](const dec::TypeError& e) { return e.error->message(); },
      },
      v);
}

// Moves out only the error and leaves the frames behind in e; the overload below does the
// wrapping.
DecodeError DecodeError::from_model_error(model::ModelErrorWithStack e) { return from_model_error(std::move(e.error)); }

DecodeError DecodeError::from_model_error(model::ModelError e) {
  // The pointer is to a const object, so copies of the DecodeError share one model error and
  // cannot change it for each other.
  return DecodeError{dec::ModelError{std::make_shared<const model::ModelError>(std::move(e))}};
}

DecodeError DecodeError::from_namespace_error(model::NamespaceError e) {
  return DecodeError{dec::Namespace{std::make_shared<const model::NamespaceError>(std::move(e))}};
}

DecodeError DecodeError::from_namespace_error(model::NamespaceErrorWithStack e) {
  return from_namespace_error(std::move(e.error));
}

// Wraps the typing error directly in the TypeError alternative, not in a model error, so its code
// is asked of the typing error itself.
DecodeError error_drop_call_stack(typing::TypingError e) {
  return DecodeError{dec::TypeError{std::make_shared<const typing::TypeError>(std::move(e.error))}};
}

// The generic lambda takes the alternatives that have no lambda of their own and numbers them by
// index, so MissingField becomes PE 3. An alternative inserted before others would shift the codes
// after it. The held pointers are dereferenced without a test and must not be null; the lifting
// functions fill them through make_shared.
ErrorCode decode_error_code(const DecodeError& e) {
  return std::visit(Overloaded{
                        [](const dec::ModelError& x) { return x.error->code(); },
                        [](const dec::Namespace& x) { return x.error->code(); },
                        [](const dec::TypeError& x) { return x.error->code(); },
                        [&](const auto&) { return ErrorCode{"PE", static_cast<std::uint32_t>(e.v.index())}; },
                    },
                    e.v);
}

// A namespace error has no lambda here, so it falls to the generic one and counts as not internal,
// like the ten own failures.
bool decode_error_is_internal(const DecodeError& e) {
  return std::visit(Overloaded{
                        [](const dec::ModelError& x) { return x.error->is_internal(); },
                        [](const dec::TypeError& x) { return x.error->is_internal(); },
                        [](const auto&) { return false; },
                    },
                    e.v);
}

}  // namespace corvane::protobuf
