// The rewriting passes that normalise a field type read by reflection
// before its engine sort is looked up: BoxUnwrapper drops one `Box<…>`
// layer wherever it stands, SelfReplacer puts the declaring type where the
// field says `Self`. The vocabulary runs them on a copy of each field type,
// BoxUnwrapper first.
#pragma once

#include "vornith/type_expr.h"

namespace corvane::sarvik_conversion {

class BoxUnwrapper {
 public:
  // Replaces every node `Box<T>` (one segment, one angle-bracketed type
  // argument) by T and walks on from T's children, so `Box<Box<T>>` keeps
  // one layer; `Box<T, A>` and a bare `Box` stay.
  void visit_type_mut(vornith::TypeExpr& type) const;
};

class SelfReplacer {
 public:
  // Throws corvane::InternalError when `self_type` itself says `Self`:
  // each replacement would bring another `Self` in, without end.
  explicit SelfReplacer(vornith::TypeExpr self_type);

  // Replaces every plain `Self` (no leading `::`, one segment, no
  // arguments) by the self type; `Self::Assoc` and `Self<T>` stay.
  void visit_type_mut(vornith::TypeExpr& type) const;

  const vornith::TypeExpr& self_type() const { return self_type_; }

 private:
  vornith::TypeExpr self_type_;
};

}  // namespace corvane::sarvik_conversion
