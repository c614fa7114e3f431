// The text of a constraint, as its repr and the model's messages show it.
#include <string>

#include "support/print_quote.h"
#include "corvane_ast/printer.h"
#include "corvane_model/constraint.h"

namespace corvane::model {

// Writes a constraint to a sink piece by piece, giving up with false at the first write that
// fails. A simple body shows its sense and both sides; a family shows its whole function and its
// domain, with no separate sense. constraint_text runs the same writer into a string.
bool write_constraint_text(ast::TextSink& sink, const Constraint& c) {
  if (!sink.write("Constraint(name=") || !sink.write(quoted(c.name)) || !sink.write(", ")) return false;
  if (const auto* s = c.body.simple()) {
    if (!sink.write("sense=") || !sink.write(sense_member_name(s->sense.inner)) || !sink.write(", left=") ||
        !sink.write(ast::display(s->left)) || !sink.write(", right=") || !sink.write(ast::display(s->right))) {
      return false;
    }
  } else {
    const ComparisonFamily& f = *c.body.family();
    if (!sink.write(ast::display(f.body.function().expr())) || !sink.write(", domain=") ||
        !sink.write(ast::display(f.domain.expr()))) {
      return false;
    }
  }
  // The description brings its own leading comma, so leaving it out needs no clean-up; one that is
  // present but empty is still printed.
  if (c.description && (!sink.write(", description=") || !sink.write(quoted(*c.description)))) return false;
  return sink.write(")");
}

std::string constraint_text(const Constraint& c) {
  std::string out;
  ast::StringSink sink(out);
  write_constraint_text(sink, c);
  return out;
}

}  // namespace corvane::model
