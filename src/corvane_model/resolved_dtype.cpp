// Debug form of resolved element data types.
#include "corvane_model/resolved_dtype.h"

#include "corvane_model/placeholder.h"
#include "support/overloaded.h"

namespace corvane::model {

void write_debug(ast::DebugOut& o, const ResolvedDtype& d) {
  // Tuple components are themselves resolved data types, so the nesting has no fixed depth. The
  // guard lives until this function returns and so covers the whole visit.
  ast::DebugOut::DepthGuard guard(o);
  std::visit(Overloaded{
                 [&](ast::ScalarKind k) { write_scalar_dtype(o, k); },
                 [&](const ResolvedDtype::RangeNat& r) {
                   // Copied from the shared pointer into an optional, so that the field prints as
                   // an optional value and a null pointer becomes an empty one.
                   std::optional<StaticNaturalExpression> source;
                   if (r.upper_bound_source) source = *r.upper_bound_source;
                   o.record("RangeNat").field("upper_bound", r.upper_bound).field("upper_bound_source", source).finish();
                 },
                 [&](const ResolvedDtype::CategoryLabel& c) { o.tuple("CategoryLabel").field(*c.def).finish(); },
                 [&](const ResolvedDtype::Tuple& t) { o.tuple("Tuple").field(t.components).finish(); },
             },
             d.v);
}

}  // namespace corvane::model
