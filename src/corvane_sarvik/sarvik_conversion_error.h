// SarvikConversionError: the one error of every step between model values
// and the e-graph engine: a term with the wrong head, arity or literal kind,
// an empty optional where a value is needed, a field type with no engine
// sort, or a command the engine refused. A plain value; the model error
// carries it as its number (family "IE") and message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::ast {
class DebugOut;
}

namespace corvane::sarvik_conversion {

class SarvikConversionError {
 public:
  enum class Kind : std::uint8_t {
#define CORVANE_SARVIK_CONVERSION_ERROR(number, name) name = number,
#include "corvane_sarvik/conversion_errors.def"
#undef CORVANE_SARVIK_CONVERSION_ERROR
  };

  // `type`: the text of a type with no engine counterpart.
  static SarvikConversionError unexpected_type(std::string type);
  static SarvikConversionError arity_mismatch(std::string node, std::size_t expected, std::size_t actual);
  // `expected`: a sort or literal kind; `actual`: what was found.
  static SarvikConversionError unexpected_term(std::string expected, std::string actual);
  static SarvikConversionError nothing_on_non_optional();
  static SarvikConversionError type_mismatch(std::string expected, std::string actual);
  // `message`: an engine error's display form.
  static SarvikConversionError sarvik_error(std::string message);
  // Any error an engine command returns, by its display form; the engine
  // error itself is dropped.
  template <class EngineError>
  static SarvikConversionError from_engine_error(const EngineError& error) {
    return sarvik_error(error.to_string());
  }

  Kind kind() const { return kind_; }
  // The variant's position, which is its code number.
  std::uint32_t number() const { return static_cast<std::uint32_t>(kind_); }
  std::string_view variant_name() const;
  std::string message() const;
  // UnexpectedType { type: "…" }, ArityMismatch { node: "MkVar", expected:
  // 3, actual: 2 }, SarvikError("m"), NothingOnNonOptional.
  std::string debug_string() const;

  // The fields: `text` is the type, node, expected text or engine message;
  // `other` the actual text.
  const std::string& text() const { return text_; }
  const std::string& other() const { return other_; }
  std::size_t expected_count() const { return expected_; }
  std::size_t actual_count() const { return actual_; }

  friend bool operator==(const SarvikConversionError&, const SarvikConversionError&) = default;

 private:
  explicit SarvikConversionError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string text_;
  std::string other_;
  std::size_t expected_ = 0;
  std::size_t actual_ = 0;
};

// The same form through the debug writer, so that the error nests in the
// compact and the multi-line layout of the errors that carry it.
void write_debug(ast::DebugOut& out, const SarvikConversionError& error);

}  // namespace corvane::sarvik_conversion
