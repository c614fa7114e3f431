// A stable text of what a universe declared into an engine instance: the
// sorts it added in order, then every added constructor, function and
// relation in order with its inputs, output and cost, the rule count of
// each added rule set, and the total row count of the added tables.
#pragma once

#include <string>

#include "sarvik/driver/egraph.h"

namespace corvane::sarvik_conversion::testing {

// Everything `egraph` holds beyond `fresh` (an instance as it was made).
inline std::string universe_listing(sarvik::EGraph& egraph, const sarvik::EGraph& fresh) {
  std::string out;
  auto is_generated = [](const std::string& name) {
    return !name.empty() && !std::isalnum(static_cast<unsigned char>(name[0]));
  };
  for (const auto& [name, sort] : egraph.type_info().sorts()) {
    if (fresh.type_info().sorts().contains(name) || is_generated(name)) continue;
    out += "sort " + name + "\n";
  }
  std::size_t rows = 0;
  for (const auto& [name, function] : egraph.functions()) {
    if (fresh.functions().contains(name)) continue;
    const std::string output = function.schema.output->name();
    std::string line;
    if (function.decl.subtype == sarvik::DeclSubtype::Custom) {
      line = "function ";
    } else if (is_generated(output)) {
      line = "relation ";
    } else {
      line = "constructor ";
    }
    line += name + " (";
    for (std::size_t i = 0; i < function.schema.input.size(); ++i) {
      if (i > 0) line += " ";
      line += function.schema.input[i]->name();
    }
    line += ")";
    if (!is_generated(output)) line += " " + output;
    if (function.decl.cost) line += " cost " + std::to_string(*function.decl.cost);
    out += line + "\n";
    auto size = egraph.print_size(name);
    if (size.ok()) {
      std::string text;
      size.value().fmt(text);
      rows += std::stoull(text);
    }
  }
  for (const auto& [name, ruleset] : egraph.rulesets()) {
    if (fresh.rulesets().contains(name)) continue;
    out += "ruleset " + name + " " + std::to_string(ruleset.rules().size()) + " rules\n";
  }
  out += "rows " + std::to_string(rows) + "\n";
  return out;
}

}  // namespace corvane::sarvik_conversion::testing
