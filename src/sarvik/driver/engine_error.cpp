// The display texts and debug forms of the engine's errors.
#include "sarvik/driver/engine_error.h"

#include "support/overloaded.h"
#include "support/print_quote.h"

namespace sarvik {
namespace {

using corvane::quoted;

// Turns an engine error into two texts: a display text for users and a debug form that names the
// variant and its fields. Both visit the same variant with one handler per alternative, so a new
// alternative needs a handler in each visit or the code doesn't compile. The display side appends
// piece by piece to a caller's string, usually with the source span on a line of its own first.
// The debug side builds its strings from the small tuple and list helpers and quotes text fields,
// and payload errors supply their own text to both.
void append_span_line(std::string& out, const Span& span) {
  out += span.to_string();
  out += '\n';
}

// Joins fields that are already rendered, so callers quote strings themselves. The name "Pop" with
// one field s gives Pop(s); two fields a and b give Name(a, b), and an empty list would give
// Name().
std::string debug_tuple(std::string_view name, std::initializer_list<std::string> fields) {
  std::string out(name);
  out += '(';
  bool first = true;
  for (const auto& f : fields) {
    if (!first) out += ", ";
    first = false;
    out += f;
  }
  out += ')';
  return out;
}

// Renders each item through the callback and returns a single string, which callers pass to
// debug_tuple as one field. Two items give [a, b]; an empty vector gives [].
template <class T, class F>
std::string debug_list(const std::vector<T>& items, F&& each) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += each(items[i]);
  }
  out += ']';
  return out;
}

}  // namespace

// This is the payload's own form. Error::debug_string wraps it in the variant's name, so a text of
// x comes out as NotFoundError(NotFoundError("x")).
std::string NotFoundError::debug_string() const { return "NotFoundError(" + quoted(text) + ")"; }

std::string ProveExistsError::to_string() const {
  switch (kind_) {
    case Kind::RequiresConstructor:
      return "prove-exists requires a constructor";
    case Kind::PrimitivesUnsupported:
      return "prove-exists does not support primitives";
    case Kind::QueryDidNotMatch:
      return "Could not find a proof due to query not matching (constructor " + constructor_ + ").";
  }
  // Reached only if kind_ holds a value outside the enumerators, since each case above returns.
  // Without a default label, compilers can still warn when a new kind is not handled.
  throw corvane::InternalError("unknown prove-exists error kind");
}

std::string ProveExistsError::debug_string() const {
  switch (kind_) {
    case Kind::RequiresConstructor:
      return "RequiresConstructor";
    case Kind::PrimitivesUnsupported:
      return "PrimitivesUnsupported";
    case Kind::QueryDidNotMatch:
      // Only this kind carries a constructor name, so it alone prints a field; the other two are
      // bare names.
      return "QueryDidNotMatch { constructor: " + quoted(constructor_) + " }";
  }
  throw corvane::InternalError("unknown prove-exists error kind");
}

// Appends without clearing, so text already in the string stays in front of the message.
void Error::append_to(std::string& out) const {
  std::visit(corvane::Overloaded{
                 [&](const ParseError& e) { out += e.error.to_string(); },
                 [&](const NotFoundError& e) {
                   out += "Not found: ";
                   out += e.error.text;
                 },
                 [&](const TypeError& e) { out += e.error.to_string(); },
                 [&](const TypeErrors& e) {
                   out += "Errors:\n";
                   out += fmt_type_error_list(e.errors, "\n");
                 },
                 [&](const CheckError& e) {
                   // The header literal starts with its own newline, so the span is appended bare
                   // here; append_span_line would leave a blank line.
                   out += e.span.to_string();
                   out += "\nCheck failed: \n";
                   for (std::size_t i = 0; i < e.facts.size(); ++i) {
                     // The newline goes between facts only: two facts end the text with the second
                     // fact, while an empty list ends it right after the header.
                     if (i > 0) out += '\n';
                     e.facts[i].append_to(out);
                   }
                 },
                 [&](const NoSuchRuleset& e) {
                   append_span_line(out, e.span);
                   out += "No such ruleset: ";
                   out += e.name;
                 },
                 [&](const CombinedRulesetError& e) {
                   append_span_line(out, e.span);
                   out += "Attempted to add a rule to combined ruleset ";
                   out += e.name;
                   out += ". Combined rulesets may only depend on other rulesets.";
                 },
                 [&](const BackendError& e) { out += e.message; },
                 [&](const Pop& e) {
                   append_span_line(out, e.span);
                   out += "Tried to pop too much";
                 },
                 [&](const ExpectFail& e) {
                   append_span_line(out, e.span);
                   out += "Command should have failed.";
                 },
                 [&](const IoError& e) {
                   append_span_line(out, e.span);
                   out += "IO error: ";
                   // A path is raw bytes and need not be valid UTF-8, so it is converted rather
                   // than appended as it stands.
                   corvane::append_lossy_utf8(out, e.path);
                   out += ": ";
                   out += e.os_error;
                 },
                 [&](const SubsumeMergeError& e) {
                   append_span_line(out, e.span);
                   out += "Cannot subsume function with merge: ";
                   out += e.name;
                 },
                 [&](const ExtractError& e) {
                   out += "extraction failure: ";
                   // Unlike the other messages, this one is quoted in the display text too.
                   corvane::quote_debug_string(out, e.message);
                 },
                 [&](const ProofError& e) {
                   append_span_line(out, e.span);
                   out += e.error.to_string();
                 },
                 [&](const Shadowing& e) {
                   // Both places get a line of their own, first before second, ahead of the
                   // message with the name.
                   append_span_line(out, e.first);
                   append_span_line(out, e.second);
                   out += "Shadowing is not allowed, but found ";
                   out += e.name;
                 },
                 [&](const CommandAlreadyExists& e) {
                   append_span_line(out, e.span);
                   out += "Command already exists: ";
                   out += e.name;
                 },
                 [&](const InputFileFormatError& e) {
                   // This variant has no span, so the file name is the only hint of where the
                   // error arose.
                   out += "Incorrect format in file '";
                   out += e.file;
                   out += "'.";
                 },
                 [&](const UnsupportedProofCommand& e) {
                   out +=
                       "Command is not supported by the current proof term encoding implementation.\n"
                       "Reason: ";
                   out += reason_text(e.reason);
                   out +=
                       "\nThis typically means the command uses constructs that cannot yet be represented as proof "
                       "terms.\nConsider disabling proof term encoding for this run or rewriting the command to "
                       "avoid unsupported features.\nOffending command: ";
                   out += e.command;
                 },
             },
             node_);
}

std::string Error::to_string() const {
  std::string out;
  append_to(out);
  return out;
}

// Variants with a name and a span put the name first here, whereas the display text leads with the
// span.
std::string Error::debug_string() const {
  return std::visit(
      corvane::Overloaded{
          [](const ParseError& e) { return debug_tuple("ParseError", {e.error.debug_string()}); },
          [](const NotFoundError& e) { return debug_tuple("NotFoundError", {e.error.debug_string()}); },
          [](const TypeError& e) { return debug_tuple("TypeError", {e.error.debug_string()}); },
          [](const TypeErrors& e) {
            // Inside Error's members, TypeError means the nested wrapper, so the lambda must spell
            // out sarvik::TypeError to take the vector's elements. The list counts as one field:
            // TypeErrors([a, b]).
            return debug_tuple("TypeErrors",
                               {debug_list(e.errors, [](const sarvik::TypeError& t) { return t.debug_string(); })});
          },
          [](const CheckError& e) {
            return debug_tuple("CheckError", {debug_list(e.facts, [](const Fact& f) { return f.debug_string(); }),
                                              e.span.debug_string()});
          },
          [](const NoSuchRuleset& e) { return debug_tuple("NoSuchRuleset", {quoted(e.name), e.span.debug_string()}); },
          [](const CombinedRulesetError& e) {
            return debug_tuple("CombinedRulesetError", {quoted(e.name), e.span.debug_string()});
          },
          [](const BackendError& e) { return debug_tuple("BackendError", {quoted(e.message)}); },
          [](const Pop& e) { return debug_tuple("Pop", {e.span.debug_string()}); },
          [](const ExpectFail& e) { return debug_tuple("ExpectFail", {e.span.debug_string()}); },
          [](const IoError& e) {
            // The path takes the same lossy conversion as in the display text, and is quoted only
            // afterwards.
            std::string path;
            corvane::append_lossy_utf8(path, e.path);
            return debug_tuple("IoError", {quoted(path), quoted(e.os_error), e.span.debug_string()});
          },
          [](const SubsumeMergeError& e) {
            return debug_tuple("SubsumeMergeError", {quoted(e.name), e.span.debug_string()});
          },
          [](const ExtractError& e) { return debug_tuple("ExtractError", {quoted(e.message)}); },
          [](const ProofError& e) {
            // Written with field names in braces instead of through debug_tuple, which gives only
            // positional fields.
            return "ProofError { span: " + e.span.debug_string() + ", error: " + e.error.debug_string() + " }";
          },
          [](const Shadowing& e) {
            return debug_tuple("Shadowing", {quoted(e.name), e.first.debug_string(), e.second.debug_string()});
          },
          [](const CommandAlreadyExists& e) {
            return debug_tuple("CommandAlreadyExists", {quoted(e.name), e.span.debug_string()});
          },
          [](const InputFileFormatError& e) { return debug_tuple("InputFileFormatError", {quoted(e.file)}); },
          [](const UnsupportedProofCommand& e) {
            // The command is quoted but the reason stands bare, like an enumerator. The command
            // comes first here, while the display text ends with it.
            return "UnsupportedProofCommand { command: " + quoted(e.command) +
                   ", reason: " + std::string(reason_debug(e.reason)) + " }";
          },
      },
      node_);
}

}  // namespace sarvik
