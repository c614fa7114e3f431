// Problem records: creation, the literal-zero test, the debug form and the
// problem text.
#include "corvane_model/problem.h"

#include <cmath>

#include "support/print_quote.h"
#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"

namespace corvane::model {

// Creates problems, recognises a literal zero and renders a problem as text. A new problem starts
// with the literal 0 as its objective, a form that is_literally_zero accepts. Of the two
// renderings, the debug form covers the namespace and description, while write_problem_text leaves
// both out and stops at the first failed write.
void write_debug(ast::DebugOut& o, ProblemSense s) {
  o.unit(s == ProblemSense::Minimize ? "Minimize" : "Maximize");
}

Problem Problem::create(std::string name, ProblemSense sense, std::optional<std::string> description) {
  Problem p;
  p.name = std::move(name);
  p.sense = sense;
  p.objective = typing::narrowest_int_literal(0);
  p.description = std::move(description);
  return p;
}

// Looks at the node alone and evaluates nothing, so an expression such as 0 + 0 doesn't count as
// zero.
bool is_literally_zero(const ast::Expr& e) {
  const auto* node = e.dyn<ast::node::Literal>();
  if (!node) return false;
  if (const auto* i = std::get_if<ast::lit::Integer>(&node->literal.inner.v)) return i->value.inner == 0;
  if (const auto* f = std::get_if<ast::lit::Float>(&node->literal.inner.v)) return f->value.inner == 0.0;
  return false;
}

void write_debug(ast::DebugOut& o, const Problem& p) {
  o.record("Problem")
      .field("name", p.name)
      .field("sense", p.sense)
      .field("objective", p.objective)
      .field("namespace", p.namespace_)
      .field("constraint_map", p.constraint_map)
      .field("description", p.description)
      .finish();
}

bool write_problem_text(ast::TextSink& sink, const Problem& p) {
  if (!sink.write("Problem(name=") || !sink.write(quoted(p.name)) || !sink.write(", sense=") ||
      !sink.write(p.sense == ProblemSense::Minimize ? "MINIMIZE" : "MAXIMIZE") || !sink.write(", objective=") ||
      !sink.write(ast::display(p.objective)) || !sink.write(", ")) {
    return false;
  }
  // Without constraints the text shows an empty list, not empty braces.
  if (p.constraint_map.empty()) return sink.write("constraints=[])");
  if (!sink.write("constraints={")) return false;
  // Follows the map's byte-wise order, so C10 prints before C2; names are written unquoted here,
  // unlike the problem's own.
  for (const auto& [name, list] : p.constraint_map) {
    if (!sink.write(name) || !sink.write(": [")) return false;
    for (const auto& c : list) {
      // The comma follows the last constraint too.
      if (!write_constraint_text(sink, c.inner) || !sink.write(",")) return false;
    }
    if (!sink.write("],")) return false;
  }
  return sink.write("})");
}

std::string problem_text(const Problem& p) {
  std::string out;
  ast::StringSink sink(out);
  write_problem_text(sink, p);
  return out;
}

}  // namespace corvane::model
