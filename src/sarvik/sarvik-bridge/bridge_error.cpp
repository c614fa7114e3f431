// Display and debug forms of the bridge's errors.
#include "sarvik/sarvik-bridge/bridge_error.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "support/overloaded.h"
#include "support/print_quote.h"

namespace sarvik_bridge {

// Renders the bridge's errors as text, in a plain form for users and a structured form for
// debugging. Each form visits the variant that holds the cause, so a new kind of error needs a
// branch in each visitor. A BridgeError adds its contexts around the cause: they are stored
// innermost first, so the printing methods read them from the back or wrap them from the front.
std::string RuleBuilderError::message() const {
  return std::visit(corvane::Overloaded{
                        [](const TypeMismatch& e) {
                          return fmt::format("type mismatch: expected {}, got {}", e.expected.debug(), e.got.debug());
                        },
                        [](const ArityMismatch& e) {
                          return fmt::format("arity mismatch: expected {}, got {}", e.expected, e.got);
                        },
                    },
                    kind);
}

std::string RuleBuilderError::debug() const {
  return std::visit(corvane::Overloaded{
                        [](const TypeMismatch& e) {
                          // Doubled braces are fmt's escape for a single literal brace.
                          return fmt::format("TypeMismatch {{ expected: {}, got: {} }}", e.expected.debug(),
                                             e.got.debug());
                        },
                        [](const ArityMismatch& e) {
                          return fmt::format("ArityMismatch {{ expected: {}, got: {} }}", e.expected, e.got);
                        },
                    },
                    kind);
}

std::string PanicError::debug() const { return fmt::format("PanicError({})", corvane::quoted(message)); }

std::string BridgeError::cause_message() const {
  return std::visit(corvane::Overloaded{
                        [](const RuleBuilderError& e) { return e.message(); },
                        [](const sarvik::QueryError& e) { return e.message(); },
                        [](const PanicError& e) { return e.display(); },
                    },
                    cause_);
}

// The last context added is the outermost, hence back().
std::string BridgeError::display() const { return contexts_.empty() ? cause_message() : contexts_.back(); }

std::vector<std::string> BridgeError::chain() const {
  // Reversed to put the outermost first: a PanicError "x" given context "a" and then "b" yields
  // "b", "a", "Panic: x", which display_chain joins as "b: a: Panic: x".
  std::vector<std::string> out(contexts_.rbegin(), contexts_.rend());
  out.push_back(cause_message());
  return out;
}

std::string BridgeError::display_chain() const { return fmt::format("{}", fmt::join(chain(), ": ")); }

std::string BridgeError::debug() const {
  std::string out = std::visit(corvane::Overloaded{
                                   [](const RuleBuilderError& e) { return e.debug(); },
                                   [](const sarvik::QueryError& e) { return e.debug(); },
                                   [](const PanicError& e) { return e.debug(); },
                               },
                               cause_);
  // Goes from the innermost context outwards, each pass wrapping the text so far as the source.
  // For the same error the result starts with context "b", whose source is the "a" error around
  // PanicError("x").
  for (const std::string& context : contexts_) {
    out = fmt::format("Error {{ context: {}, source: {} }}", corvane::quoted(context), out);
  }
  return out;
}

}  // namespace sarvik_bridge
