// Subscripts and domains in error messages.
#include "corvane_zelqa_compiler/domains/subscript_message_text.h"

#include <variant>

#include "support/internal_error.h"

namespace corvane::compiler {

// Builds the texts that error messages show for subscripts and domains. The functions that take a
// sink return false at the first failed write; the ones that return a string run them over a
// StringSink on a local string. The subscript forms share write_subscript_elements and differ in
// brackets and separator.
bool write_subscript_elements(ast::TextSink& out, const Subscript& s, std::string_view separator) {
  for (std::size_t i = 0; i < s.elements.size(); ++i) {
    if (i > 0 && !out.write(separator)) return false;
    if (!s.elements[i].fmt(out)) return false;
  }
  return true;
}

bool write_subscript_tuple(ast::TextSink& out, const Subscript& s) {
  return out.write("(") && write_subscript_elements(out, s, ",") && out.write(")");
}

std::string subscript_tuple_text(const Subscript& s) {
  std::string text;
  ast::StringSink sink(text);
  write_subscript_tuple(sink, s);
  return text;
}

std::string instance_label(std::string_view name, const Subscript& s) {
  std::string text(name);
  // An empty subscript keeps the bare name, so x does not read as x[].
  if (s.elements.empty()) return text;
  ast::StringSink sink(text);
  sink.write("[");
  write_subscript_elements(sink, s, ", ");
  sink.write("]");
  return text;
}

bool write_domain(ast::TextSink& out, const DecisionVarDomain& d) {
  if (const auto* shape = std::get_if<decision_var_domain::Shape>(&d.v)) {
    if (!out.write("(")) return false;
    // One axis of 5 gives (5), with no trailing comma, and no axes give ().
    for (std::size_t i = 0; i < shape->dims.size(); ++i) {
      if (i > 0 && !out.write(",")) return false;
      if (!out.write(std::to_string(shape->dims[i]))) return false;
    }
    return out.write(")");
  }
  const auto& keys = std::get<decision_var_domain::DictKeys>(d.v).keys;
  // Without a key set there is nothing to print. This throws instead of returning false, because
  // false stands for a failed write.
  if (!keys) throw InternalError("a dictionary domain without its keys");
  return keys->entries.fmt(out);
}

std::string domain_text(const DecisionVarDomain& d) {
  std::string text;
  ast::StringSink sink(text);
  write_domain(sink, d);
  return text;
}

std::string domain_phrase(const DecisionVarDomain& d) {
  const bool is_shape = std::holds_alternative<decision_var_domain::Shape>(d.v);
  return (is_shape ? "shape `" : "keys `") + domain_text(d) + "`";
}

}  // namespace corvane::compiler
