// CompilerError: kinds, names, messages and debug forms.
#include "corvane_zelqa_compiler/compiler_error.h"

#include <fmt/format.h>

#include "corvane_ast/print_fixity.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_zelqa_compiler/value_print.h"
#include "support/overloaded.h"

namespace corvane::compiler {

// Turns the one variant a CompilerError holds into four views: a catalogue kind, that kind's name,
// a message for the user and a debug form. The kind is found by testing which alternative is held,
// because the variant's order differs from the catalogue numbers: StepCannotBeZero sits at index 2
// but has number 10. The name is derived from the kind, while message and debug form visit the
// variant directly and don't consult it. Wrapped errors from the model and typing layers supply
// their own message text. Nothing here changes the error, so the views can be asked for in any
// order.
CompilerErrorKind CompilerError::kind() const {
  if (std::holds_alternative<compiler_error::LenAtExceedsDimension>(v)) return CompilerErrorKind::LenAtExceedsDimension;
  if (std::holds_alternative<compiler_error::PositiveLenAtOnJaggedArray>(v))
    return CompilerErrorKind::PositiveLenAtOnJaggedArray;
  if (std::holds_alternative<compiler_error::IndexOutOfBound>(v)) return CompilerErrorKind::IndexOutOfBound;
  if (std::holds_alternative<compiler_error::JaggedSubscriptOutOfBound>(v))
    return CompilerErrorKind::JaggedSubscriptOutOfBound;
  if (std::holds_alternative<compiler_error::InvalidDictKey>(v)) return CompilerErrorKind::InvalidDictKey;
  if (std::holds_alternative<compiler_error::JsonSerializeError>(v)) return CompilerErrorKind::JsonSerializeError;
  if (std::holds_alternative<compiler_error::StepCannotBeZero>(v)) return CompilerErrorKind::StepCannotBeZero;
  // The kind is called TensorError although the alternative held is a DelayedArrayError; the name
  // and the debug form follow the kind here, not the C++ type.
  if (std::holds_alternative<model::DelayedArrayError>(v)) return CompilerErrorKind::TensorError;
  if (std::holds_alternative<model::JaggedArrayError>(v)) return CompilerErrorKind::JaggedArrayError;
  if (std::holds_alternative<compiler_error::EmptyFold>(v)) return CompilerErrorKind::EmptyFold;
  if (std::holds_alternative<typing::TypeError>(v)) return CompilerErrorKind::TypeError;
  // ConversionError is the remainder, returned without a test of its own. An alternative added to
  // the variant therefore needs its own line above, or it is reported as ConversionError; the
  // compiler does not point this out, unlike in the visits below, which must accept every
  // alternative.
  return std::holds_alternative<compiler_error::Impossible>(v) ? CompilerErrorKind::Impossible
                                                               : CompilerErrorKind::ConversionError;
}

// Works from kind() rather than from the variant, so both agree on which error is held. The texts
// are repeated as literals in write_debug, so a renamed kind has to be changed in both places.
std::string_view CompilerError::kind_name() const {
  if (kind() == CompilerErrorKind::LenAtExceedsDimension) return "LenAtExceedsDimension";
  if (kind() == CompilerErrorKind::PositiveLenAtOnJaggedArray) return "PositiveLenAtOnJaggedArray";
  if (kind() == CompilerErrorKind::IndexOutOfBound) return "IndexOutOfBound";
  if (kind() == CompilerErrorKind::JaggedSubscriptOutOfBound) return "JaggedSubscriptOutOfBound";
  if (kind() == CompilerErrorKind::InvalidDictKey) return "InvalidDictKey";
  if (kind() == CompilerErrorKind::JsonSerializeError) return "JsonSerializeError";
  if (kind() == CompilerErrorKind::StepCannotBeZero) return "StepCannotBeZero";
  if (kind() == CompilerErrorKind::TensorError) return "TensorError";
  if (kind() == CompilerErrorKind::JaggedArrayError) return "JaggedArrayError";
  if (kind() == CompilerErrorKind::EmptyFold) return "EmptyFold";
  if (kind() == CompilerErrorKind::TypeError) return "TypeError";
  // Same remainder as in kind(): a new enumerator without a comparison above would be named
  // ConversionError.
  return kind() == CompilerErrorKind::Impossible ? "Impossible" : "ConversionError";
}

std::string CompilerError::message() const {
  // Stored texts are passed as format arguments, never as the format string, so braces inside them
  // are printed as they stand. The Impossible text gets its closing full stop here, so callers
  // pass the message without one.
  return std::visit(Overloaded{
                        [](const compiler_error::Impossible& e) { return fmt::format("Internal error: {}.", e.message); },
                        [](const compiler_error::IndexOutOfBound& e) {
                          // With index 5, dim 1 and size 3 this reads "Index 5 is out of bounds
                          // for axis 1, which has size 3".
                          return fmt::format("Index {} is out of bounds for axis {}, which has size {}", e.index, e.dim,
                                             e.size);
                        },
                        [](const compiler_error::JaggedSubscriptOutOfBound& e) {
                          std::string list;
                          for (const EvalValue& s : e.subscripts) {
                            // The separator goes in front of a value once the list has text, so
                            // none leads or trails; an empty subscript list gives "[]".
                            if (!list.empty()) list += ", ";
                            list += format_value(s);
                          }
                          return fmt::format("Subscript [{}] is out of bounds for the jagged array", list);
                        },
                        [](const compiler_error::InvalidDictKey& e) {
                          // Several subscripts were already joined into one tuple value, so a
                          // single format_value call prints the whole key.
                          return fmt::format(
                              "Dict key `{}` was not found in the dict.\n\nPossible fix: make sure an entry with this "
                              "key exists in the data.",
                              format_value(e.value));
                        },
                        [](const typing::ConversionError& e) { return e.message(); },
                        [](const compiler_error::StepCannotBeZero& e) {
                          return fmt::format("The step of a {} cannot be zero.\n\nPossible fix: use a non-zero step.",
                                             e.construct);
                        },
                        [](const model::DelayedArrayError& e) { return e.message(); },
                        [](const model::JaggedArrayError& e) { return e.message(); },
                        [](const compiler_error::LenAtExceedsDimension& e) {
                          // The valid positions are 0 up to shape_len - 1, so index 2 with
                          // shape_len 2 already lands here.
                          return fmt::format(
                              "Internal error: `len_at({})` exceeds the {} dimension(s) of the array.\n\nThis should "
                              "have been caught by the type checker.",
                              e.index, e.shape_len);
                        },
                        [](const compiler_error::PositiveLenAtOnJaggedArray& e) {
                          return fmt::format(
                              "Internal error: `len_at({})` on a jagged array (only `len_at(0)` is allowed).\n\nThis "
                              "should have been caught by the type checker.",
                              e.index);
                        },
                        [](const typing::TypeError& e) { return e.message(); },
                        [](const compiler_error::EmptyFold& e) {
                          return fmt::format(
                              "`{}` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, "
                              "or array is non-empty.",
                              ast::display(e.op));
                        },
                        [](const compiler_error::JsonSerializeError& e) {
                          // The writer's text is embedded before a full stop, as with Impossible.
                          return fmt::format("Internal error: failed to serialize to JSON: {}.", e.message);
                        },
                    },
                    v);
}

// Errors with named fields are written as records, and wrapped errors as a tuple around the
// wrapped error's own debug form. JsonSerializeError is written as a tuple too, although it is a
// struct with a message field.
void write_debug(ast::DebugOut& o, const CompilerError& e) {
  std::visit(Overloaded{
                 [&](const compiler_error::Impossible& x) {
                   ast::write_record(o, "Impossible", ast::field("message", x.message));
                 },
                 [&](const compiler_error::IndexOutOfBound& x) {
                   // The example above gives IndexOutOfBound { index: 5, dim: 1, size: 3 }.
                   ast::write_record(o, "IndexOutOfBound", ast::field("index", x.index), ast::field("dim", x.dim),
                                     ast::field("size", x.size));
                 },
                 [&](const compiler_error::JaggedSubscriptOutOfBound& x) {
                   // The subscripts are handed over as a vector and written in debug form, not
                   // joined through format_value as in message().
                   ast::write_record(o, "JaggedSubscriptOutOfBound", ast::field("subscripts", x.subscripts));
                 },
                 [&](const compiler_error::InvalidDictKey& x) {
                   ast::write_record(o, "InvalidDictKey", ast::field("value", x.value));
                 },
                 [&](const typing::ConversionError& x) { ast::write_tuple(o, "ConversionError", x); },
                 [&](const compiler_error::StepCannotBeZero& x) {
                   ast::write_record(o, "StepCannotBeZero", ast::field("construct", x.construct));
                 },
                 [&](const model::DelayedArrayError& x) { ast::write_tuple(o, "TensorError", x); },
                 [&](const model::JaggedArrayError& x) { ast::write_tuple(o, "JaggedArrayError", x); },
                 [&](const typing::TypeError& x) { ast::write_tuple(o, "TypeError", x); },
                 [&](const compiler_error::LenAtExceedsDimension& x) {
                   ast::write_record(o, "LenAtExceedsDimension", ast::field("index", x.index),
                                     ast::field("shape_len", x.shape_len));
                 },
                 [&](const compiler_error::PositiveLenAtOnJaggedArray& x) {
                   ast::write_record(o, "PositiveLenAtOnJaggedArray", ast::field("index", x.index));
                 },
                 [&](const compiler_error::EmptyFold& x) { ast::write_record(o, "EmptyFold", ast::field("operator", x.op)); },
                 [&](const compiler_error::JsonSerializeError& x) { ast::write_tuple(o, "JsonSerializeError", x.message); },
             },
             e.v);
}

}  // namespace corvane::compiler
