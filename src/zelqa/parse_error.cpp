// Texts of parse-error reasons and the parse traceback.
#include "zelqa/parse_error.h"
#include "support/overloaded.h"

#include <fmt/format.h>

namespace zelqa {

namespace {

using corvane::Overloaded;

}  // namespace

// Renders a parse failure in two forms: readable text through message, and a struct-like dump
// through debug. The free functions pick the text for the alternative held by the reason variant.
// The ParseError members of the same names put the context steps in front of that text, so wording
// for a reason belongs in the free functions alone.
std::string message(const ParseErrorReason& r) {
  // The generic lambda at the end loses overload resolution to an exact match, so it takes just
  // the alternatives not named here, such as InstanceError or BoundError, and needs them to have a
  // message() member.
  return std::visit(
      Overloaded{
          [](const reason::UnsupportedV1Function&) -> std::string {
            // std::visit needs one return type from every lambda; without the explicit std::string
            // this literal would return const char* and the visit would not compile.
            return "Unsupported zelqa.v1.Function is found. It is created by a newer version of ZELQA SDK.";
          },
          [](const reason::UnsupportedFormatVersion& e) {
            return fmt::format(
                "Unsupported zelqa format version: data has format_version={}, but this SDK supports up to {}. "
                "Please upgrade the ZELQA SDK.",
                e.data_version, e.accepted_version);
          },
          [](const reason::MissingField& e) { return fmt::format("Field {} in {} is missing.", e.field, e.message); },
          [](const reason::UnknownEnumValue& e) {
            return fmt::format(
                "Unknown or unsupported enum value {} for {}. This may be due to an unspecified value or a newer "
                "version of the protocol.",
                e.value, e.enum_name);
          },
          [](const CoefficientError& e) { return std::string(zelqa::message(e)); },
          [](const reason::DuplicatedSampleID& e) { return fmt::format("Duplicated sample ID: {}", e.id); },
          [](const reason::DecodeError& e) {
            return fmt::format("Cannot decode as a Protobuf Message: {}", e.description);
          },
          [](const auto& wrapped) { return wrapped.message(); },
      },
      r);
}

std::string debug(const ParseErrorReason& r) {
  // There is no generic lambda here, so an alternative added to the variant without its own case
  // fails to compile.
  return std::visit(
      Overloaded{
          [](const reason::UnsupportedV1Function&) -> std::string { return "UnsupportedV1Function"; },
          [](const reason::UnsupportedFormatVersion& e) {
            // Doubled braces are fmt's escape for literal ones: versions 3 and 2 give
            // "UnsupportedFormatVersion { data_version: 3, accepted_version: 2 }".
            return fmt::format("UnsupportedFormatVersion {{ data_version: {}, accepted_version: {} }}", e.data_version,
                               e.accepted_version);
          },
          [](const reason::MissingField& e) {
            return fmt::format("MissingField {{ message: \"{}\", field: \"{}\" }}", e.message, e.field);
          },
          [](const reason::UnknownEnumValue& e) {
            return fmt::format("UnknownEnumValue {{ enum_name: \"{}\", value: {} }}", e.enum_name, e.value);
          },
          [](const InstanceError& e) { return fmt::format("InstanceError({})", e.debug()); },
          [](const SolutionError& e) { return fmt::format("SolutionError({})", e.debug()); },
          [](const SampleSetError& e) { return fmt::format("SampleSetError({})", e.debug()); },
          [](const SubstitutionError& e) { return fmt::format("SubstitutionError({})", e.debug()); },
          [](const CoefficientError& e) { return fmt::format("InvalidCoefficient({})", zelqa::debug(e)); },
          [](const QuadraticParseError& e) { return fmt::format("QuadraticParseError({})", e.debug()); },
          [](const BoundError& e) { return fmt::format("InvalidBound({})", e.debug()); },
          [](const DecisionVariableError& e) { return fmt::format("InvalidDecisionVariable({})", e.debug()); },
          [](const reason::DuplicatedSampleID& e) { return fmt::format("DuplicatedSampleID {{ id: {} }}", e.id); },
          [](const reason::DecodeError& e) { return fmt::format("DecodeError(\"{}\")", e.description); },
      },
      r);
}

std::string ParseError::message() const {
  std::string out = "Traceback for ZELQA Message parse error:\n";
  std::size_t depth = 0;
  // Steps are stored innermost first, so the reverse walk prints the outermost first. Stored steps
  // Function[linear], Instance[objective] print Instance[objective] unindented, then
  // Function[linear] indented by two spaces.
  for (auto it = context_.rbegin(); it != context_.rend(); ++it, ++depth) {
    out.append(2 * depth, ' ');
    out += "\u2514\u2500";
    fmt::format_to(std::back_inserter(out), "{}[{}]\n", it->message, it->field);
  }
  // The qualification is required: inside the class, the member message() hides the free function.
  // With no context steps, this text directly follows the title.
  out += zelqa::message(error_);
  out += '\n';
  return out;
}

std::string ParseError::debug() const {
  std::string ctx;
  // Unlike the traceback, the dump keeps the stored order, innermost step first.
  for (std::size_t i = 0; i < context_.size(); ++i) {
    if (i > 0) ctx += ", ";
    fmt::format_to(std::back_inserter(ctx), "ParseContext {{ message: \"{}\", field: \"{}\" }}", context_[i].message,
                   context_[i].field);
  }
  // An empty context prints as "context: []", and no line break is added at the end.
  return fmt::format("ParseError {{ context: [{}], error: {} }}", ctx, zelqa::debug(error_));
}

}  // namespace zelqa
