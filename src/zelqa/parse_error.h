// ParseError: why reading a message into domain records failed, with the
// path of (message, field) steps that leads there, printed as a traceback.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "zelqa/decision_variable.h"
#include "zelqa/instance_error.h"
#include "zelqa/scalars.h"
#include "zelqa/sdk_errors.h"

namespace zelqa {

struct ParseContext {
  std::string message;
  std::string field;
};

namespace reason {
struct UnsupportedV1Function {};
struct UnsupportedFormatVersion {
  std::uint32_t data_version;
  std::uint32_t accepted_version;
};
struct MissingField {
  std::string message;
  std::string field;
};
struct UnknownEnumValue {
  std::string enum_name;
  std::int32_t value;
};
struct DuplicatedSampleID {
  SampleID id;
};
struct DecodeError {
  std::string description;
};
}  // namespace reason

// In declaration order: the variant index is the reason's number.
using ParseErrorReason =
    std::variant<reason::UnsupportedV1Function, reason::UnsupportedFormatVersion, reason::MissingField,
                 reason::UnknownEnumValue, InstanceError, SolutionError, SampleSetError, SubstitutionError,
                 CoefficientError, QuadraticParseError, BoundError, DecisionVariableError, reason::DuplicatedSampleID,
                 reason::DecodeError>;

std::string message(const ParseErrorReason& r);
std::string debug(const ParseErrorReason& r);

class ParseError {
 public:
  explicit ParseError(ParseErrorReason r) : error_(std::move(r)) {}
  ParseError(ParseErrorReason r, std::string message, std::string field) : error_(std::move(r)) {
    context_.push_back({std::move(message), std::move(field)});
  }

  // Appends the step of an enclosing parse; the reason never changes.
  ParseError push_context(std::string message, std::string field) && {
    context_.push_back({std::move(message), std::move(field)});
    return std::move(*this);
  }

  const std::vector<ParseContext>& context() const { return context_; }
  const ParseErrorReason& error() const { return error_; }

  // The traceback: a title line, one indented line per step (outermost
  // first), then the reason's text; it ends with a line break.
  std::string message() const;
  std::string debug() const;

 private:
  std::vector<ParseContext> context_;  // innermost first
  ParseErrorReason error_;
};

}  // namespace zelqa
