// The text form of a placeholder: what `repr` of a Python Placeholder and
// the compiler's messages about a placeholder show.
#include <string>
#include <string_view>

#include "corvane_ast/printer.h"
#include "corvane_model/placeholder.h"
#include "support/overloaded.h"

namespace corvane::model {
namespace {

// Writes a placeholder as one line of text, piece by piece into a sink. fmt_repr fixes the order
// of the parts and hands the representation to write_array or write_dict, which end their output
// with ", " so that the next part can follow directly. A failed write stops the rest and comes
// back as false through each caller.
bool write_shape(ast::TextSink& out, const std::vector<PlaceholderShapeEntry>& entries) {
  if (!out.write("shape=[")) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && !out.write(", ")) return false;
    // An axis without a declared length prints as ":", so N followed by an absent entry gives
    // "shape=[N, :], ".
    const bool ok = entries[i] ? out.write(ast::display(entries[i]->expr())) : out.write(":");
    if (!ok) return false;
  }
  return out.write("], ");
}

bool write_array(ast::TextSink& out, const PlaceholderRepr::Array& a) {
  if (!out.write("ndim=") || !out.write(std::to_string(a.ndim.inner)) || !out.write(", ")) return false;
  if (a.shape && !write_shape(out, a.shape->inner)) return false;
  return true;
}

// One template serves both key descriptions; overload resolution picks the fmt for Spec.
template <class Spec>
bool write_dict(ast::TextSink& out, const Spec& spec) {
  return out.write("dict, ") && out.write("dict_keys=") && fmt(out, spec) && out.write(", ");
}

}  // namespace

bool Placeholder::fmt_repr(ast::TextSink& out) const {
  if (!out.write("Placeholder(") || !out.write("name=") || !out.write(name.str()) || !out.write(", ")) return false;
  const bool repr_ok = std::visit(Overloaded{
                                      [&](const PlaceholderRepr::Array& a) { return write_array(out, a); },
                                      [&](const PlaceholderRepr::TotalDict& t) { return write_dict(out, t.spec); },
                                      [&](const PlaceholderRepr::PartialDict& p) { return write_dict(out, p.spec); },
                                  },
                                  repr.v);
  if (!repr_ok || !out.write("dtype=")) return false;
  ast::DebugOut debug(out);
  write_debug(debug, dtype);
  // write_debug returns nothing, so a failed write of the element type shows only in debug.ok().
  if (!debug.ok() || !out.write(", ")) return false;
  const auto* array = std::get_if<PlaceholderRepr::Array>(&repr.v);
  // A dictionary has no jagged flag and prints "jagged=false".
  const bool jagged = array != nullptr && array->jagged;
  if (!out.write("jagged=") || !out.write(jagged ? "true" : "false") || !out.write(", ")) return false;
  // The LaTeX text is written as it stands, without quotes or escapes.
  if (custom_latex && (!out.write("latex=") || !out.write(*custom_latex) || !out.write(", "))) return false;
  return out.write(")");
}

std::string Placeholder::repr_text() const {
  std::string text;
  ast::StringSink sink(text);
  fmt_repr(sink);
  return text;
}

}  // namespace corvane::model
