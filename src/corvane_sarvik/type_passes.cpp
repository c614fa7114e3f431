// BoxUnwrapper and SelfReplacer, each one hook of the mutable walk.
#include "corvane_sarvik/type_passes.h"

#include "support/internal_error.h"
#include "vornith/walk_type_mut.h"

namespace corvane::sarvik_conversion {
namespace {

using vornith::GenericArg;
using vornith::PathSegment;
using vornith::TypeExpr;

bool is_box_of_one_type(const TypeExpr& node) {
  if (!node.is_path() || node.segments().size() != 1) return false;
  const PathSegment& segment = node.segments()[0];
  // The kind test matters because the caller moves a type child out of this segment, and an
  // argument of another kind would not supply one.
  return segment.ident == "Box" && segment.args == PathSegment::Args::Angle && segment.generic_args.size() == 1 &&
         segment.generic_args[0].kind == GenericArg::Kind::Type;
}

bool is_plain_self(const TypeExpr& node) {
  if (!node.is_path() || node.qself_position() || node.leading_colon() || node.segments().size() != 1) return false;
  const PathSegment& segment = node.segments()[0];
  return segment.ident == "Self" && segment.args == PathSegment::Args::None;
}

// Searches the whole tree with an explicit stack, so a nested `Self` is found too: `Vec<Self>`
// fails the test at its root and passes it at its child.
bool mentions_self(const TypeExpr& type) {
  std::vector<const TypeExpr*> pending{&type};
  while (!pending.empty()) {
    const TypeExpr* node = pending.back();
    pending.pop_back();
    if (is_plain_self(*node)) return true;
    for (const TypeExpr& child : node->children()) pending.push_back(&child);
  }
  return false;
}

}  // namespace

void BoxUnwrapper::visit_type_mut(TypeExpr& type) const {
  vornith::walk_type_mut(type, [](TypeExpr& node) {
    if (!is_box_of_one_type(node)) return;
    // The qualified-self child, if any, comes first: the argument's type is
    // the segment's only child after it.
    TypeExpr inner = std::move(node.children()[node.first_child_of_segment(0)]);
    // The argument lives inside `node`, so it is moved to a local first; assigning it directly
    // would overwrite the tree that still owns it.
    node = std::move(inner);
  });
}

SelfReplacer::SelfReplacer(TypeExpr self_type) : self_type_(std::move(self_type)) {
  // Tests the member, since the parameter has already been moved from.
  if (mentions_self(self_type_)) {
    throw corvane::InternalError("the self type " + self_type_.to_string() + " mentions Self");
  }
}

void SelfReplacer::visit_type_mut(TypeExpr& type) const {
  vornith::walk_type_mut(type, [this](TypeExpr& node) {
    // Copies the self type, because one walk may meet several `Self` nodes and later calls need it
    // intact.
    if (is_plain_self(node)) node = self_type_;
  });
}

}  // namespace corvane::sarvik_conversion
