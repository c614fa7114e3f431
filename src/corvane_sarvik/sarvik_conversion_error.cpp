// SarvikConversionError's messages and debug forms. The texts are the
// catalogue entries' templates filled in, which the tests check.
#include "corvane_sarvik/sarvik_conversion_error.h"

#include <fmt/format.h>

#include "corvane_ast/debug.h"
#include "support/print_quote.h"

namespace corvane::sarvik_conversion {

using Error = SarvikConversionError;

// Like the other factories, it leaves the fields its kind does not use empty or zero, so the
// defaulted equality, which compares every field, depends only on the kind and the values given.
Error Error::unexpected_type(std::string type) {
  Error e(Kind::UnexpectedType);
  e.text_ = std::move(type);
  return e;
}

// Both counts have the same type, so swapped arguments would compile and only show in the text.
// The expected count comes first.
Error Error::arity_mismatch(std::string node, std::size_t expected, std::size_t actual) {
  Error e(Kind::ArityMismatch);
  e.text_ = std::move(node);
  e.expected_ = expected;
  e.actual_ = actual;
  return e;
}

// The expected text goes to text_ and the actual one to other_, the same layout as type_mismatch;
// only the kind tells the two apart.
Error Error::unexpected_term(std::string expected, std::string actual) {
  Error e(Kind::UnexpectedTerm);
  e.text_ = std::move(expected);
  e.other_ = std::move(actual);
  return e;
}

Error Error::nothing_on_non_optional() { return Error(Kind::NothingOnNonOptional); }

Error Error::type_mismatch(std::string expected, std::string actual) {
  Error e(Kind::TypeMismatch);
  e.text_ = std::move(expected);
  e.other_ = std::move(actual);
  return e;
}

Error Error::sarvik_error(std::string message) {
  Error e(Kind::SarvikError);
  e.text_ = std::move(message);
  return e;
}

// The cases come from the same list that declares the enum, so a new entry is named here by
// itself. message, debug_string and write_debug spell out their cases and need one added by hand.
// The view points at a string literal and outlives the error.
std::string_view Error::variant_name() const {
  switch (kind_) {
#define CORVANE_SARVIK_CONVERSION_ERROR(number, name) \
  case Kind::name: return #name;
#include "corvane_sarvik/conversion_errors.def"
#undef CORVANE_SARVIK_CONVERSION_ERROR
  }
  return {};
}

// For arity_mismatch("MkVar", 3, 2) the text ends in "term `MkVar` expects 3 arguments, got 2."
// The stored texts are inserted as they are, without the quoting that debug_string applies.
std::string Error::message() const {
  switch (kind_) {
    case Kind::UnexpectedType: return fmt::format("Internal error: unexpected type `{}` in the e-graph engine.", text_);
    case Kind::ArityMismatch:
      return fmt::format(
          "Internal error: arity mismatch in the e-graph engine: term `{}` expects {} arguments, got {}.", text_,
          expected_, actual_);
    case Kind::UnexpectedTerm:
      return fmt::format("Internal error: unexpected term in the e-graph engine: expected {}, got `{}`.", text_, other_);
    case Kind::NothingOnNonOptional:
      return "Internal error: an empty optional term appeared where an expression was required during constraint "
             "detection.";
    case Kind::TypeMismatch:
      return fmt::format("Internal error: type mismatch in the e-graph engine: expected {}, got {}.", text_, other_);
    // The engine's own message follows after a blank line, as a paragraph of its own.
    case Kind::SarvikError: return "Internal error: the e-graph engine failed during constraint detection.\n\n" + text_;
  }
  return {};
}

// Doubled braces in the format strings print as single ones. Texts go through quoted, counts are
// written as plain numbers.
std::string Error::debug_string() const {
  switch (kind_) {
    case Kind::UnexpectedType: return fmt::format("UnexpectedType {{ type: {} }}", corvane::quoted(text_));
    case Kind::ArityMismatch:
      return fmt::format("ArityMismatch {{ node: {}, expected: {}, actual: {} }}", corvane::quoted(text_), expected_,
                         actual_);
    case Kind::UnexpectedTerm:
      return fmt::format("UnexpectedTerm {{ expected: {}, actual: {} }}", corvane::quoted(text_),
                         corvane::quoted(other_));
    case Kind::NothingOnNonOptional: return "NothingOnNonOptional";
    case Kind::TypeMismatch:
      return fmt::format("TypeMismatch {{ expected: {}, actual: {} }}", corvane::quoted(text_),
                         corvane::quoted(other_));
    case Kind::SarvikError: return fmt::format("SarvikError({})", corvane::quoted(text_));
  }
  return {};
}

// The record and field names repeat those of debug_string and have to change together with them.
// SarvikError is written as a tuple because its one value has no field name, and
// NothingOnNonOptional as a bare unit.
void write_debug(ast::DebugOut& out, const Error& error) {
  switch (error.kind()) {
    case Error::Kind::UnexpectedType: ast::write_record(out, "UnexpectedType", ast::field("type", error.text())); return;
    case Error::Kind::ArityMismatch:
      ast::write_record(out, "ArityMismatch", ast::field("node", error.text()),
                        ast::field("expected", error.expected_count()), ast::field("actual", error.actual_count()));
      return;
    case Error::Kind::UnexpectedTerm:
      ast::write_record(out, "UnexpectedTerm", ast::field("expected", error.text()), ast::field("actual", error.other()));
      return;
    case Error::Kind::NothingOnNonOptional: out.unit("NothingOnNonOptional"); return;
    case Error::Kind::TypeMismatch:
      ast::write_record(out, "TypeMismatch", ast::field("expected", error.text()), ast::field("actual", error.other()));
      return;
    case Error::Kind::SarvikError: ast::write_tuple(out, "SarvikError", error.text()); return;
  }
}

}  // namespace corvane::sarvik_conversion
