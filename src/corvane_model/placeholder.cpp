// Debug forms of placeholder records.
#include "corvane_model/placeholder.h"

#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::model {

// Renders placeholder records as debug text, working inwards from the record to its representation
// and element type. The variant-valued parts are dispatched with std::visit to one lambda per
// alternative, and scalar kinds end up in this name table. The names returned are string literals,
// so the views stay valid after the call.
std::string_view scalar_kind_variant_name(ast::ScalarKind k) {
  switch (k) {
    case ast::ScalarKind::Binary:
      return "Binary";
    case ast::ScalarKind::Natural:
      return "Natural";
    case ast::ScalarKind::Integer:
      return "Integer";
    case ast::ScalarKind::Float:
      return "Float";
  }
  // Reached only by a value outside the four enumerators. Leaving out a default case lets
  // compilers warn when a new enumerator is not handled.
  throw InternalError("scalar kind out of range");
}

// Written as plain text, so the kind appears as a bare name: Natural gives Scalar(Natural).
void write_scalar_dtype(ast::DebugOut& o, ast::ScalarKind k) {
  o.text("Scalar(");
  o.text(scalar_kind_variant_name(k));
  o.text(")");
}

void write_debug(ast::DebugOut& o, const PlaceholderDtype& d) {
  // Lives until the function returns, so it covers the fields written inside the visit, tuple
  // components included.
  ast::DebugOut::DepthGuard guard(o);
  std::visit(Overloaded{
                 [&](ast::ScalarKind k) { write_scalar_dtype(o, k); },
                 [&](const PlaceholderDtype::RangeNat& r) { o.tuple("RangeNat").field(r.bound).finish(); },
                 [&](const PlaceholderDtype::CategoryLabel& c) { o.tuple("CategoryLabel").field(c.name).finish(); },
                 [&](const PlaceholderDtype::Tuple& t) { o.tuple("Tuple").field(t.components).finish(); },
             },
             d.v);
}

void write_debug(ast::DebugOut& o, const PlaceholderRepr& r) {
  // std::visit needs a match for every alternative, so a representation added to the variant does
  // not compile until it has a lambda here.
  std::visit(Overloaded{
                 [&](const PlaceholderRepr::Array& a) {
                   o.record("Array").field("ndim", a.ndim).field("shape", a.shape).field("jagged", a.jagged).finish();
                 },
                 [&](const PlaceholderRepr::TotalDict& t) { o.record("TotalDict").field("spec", t.spec).finish(); },
                 [&](const PlaceholderRepr::PartialDict& p) { o.record("PartialDict").field("spec", p.spec).finish(); },
             },
             r.v);
}

void write_debug(ast::DebugOut& o, const Placeholder& p) {
  o.record("Placeholder")
      .field("name", p.name)
      .field("repr", p.repr)
      .field("dtype", p.dtype)
      .field("description", p.description)
      .field("custom_latex", p.custom_latex)
      .finish();
}

}  // namespace corvane::model
