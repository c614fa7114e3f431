/*
 * Builds, copies, substitutes into and types trees of constraint instances. The recursive walks
 * test the variant for each node kind in turn, recurse into the children and leave Empty as the
 * fallthrough. Typing a family ties the others together: OpenedFamily enters the binder's
 * variables in the context, instantiate puts them into a copy of the body, infer types that copy,
 * and abstract_fvars turns them back into bound variables. The depth passed down counts the family
 * binders crossed so far, so it grows by one on entering a body and nowhere else.
 */
#include "corvane_constraint_detection/mapping/constraint_instance_set.h"

#include <utility>

#include "corvane_ast/abstract.h"
#include "corvane_ast/instantiate.h"
#include "corvane_constraint_detection/mapping/subtree_release.h"
#include "corvane_constraint_detection/mapping/variables_expr.h"

namespace corvane::detection {

namespace {

using CIS = ConstraintInstanceSet;

std::unique_ptr<CIS> boxed_instances(CIS s) { return std::make_unique<CIS>(std::move(s)); }

CIS::Variant copy_instances(const CIS::Variant& v) {
  check_hint_tree_stack("copy");
  if (const auto* u = std::get_if<CIS::Union>(&v)) {
    return CIS::Union{boxed_instances(CIS(*u->left)), boxed_instances(CIS(*u->right))};
  }
  if (const auto* f = std::get_if<CIS::Family>(&v)) {
    return CIS::Family{std::make_unique<FamilyHead>(*f->conditions), boxed_instances(CIS(*f->body))};
  }
  if (const auto* i = std::get_if<CIS::Instance>(&v)) return *i;
  return CIS::Empty{};
}

}  // namespace

CIS::ConstraintInstanceSet(const CIS& o) : v_(copy_instances(o.v_)) {}

CIS& CIS::operator=(const CIS& o) {
  // The copy is complete before the old tree is given up, so a throw while copying leaves this set
  // as it was, and assigning from one of its own subtrees works.
  if (this != &o) *this = CIS(o);
  return *this;
}

CIS::~ConstraintInstanceSet() {
  release_subtrees<CIS>(v_, [](CIS& node) -> Variant& { return node.v_; });
}

CIS CIS::union_of(CIS left, CIS right) {
  return CIS(Union{boxed_instances(std::move(left)), boxed_instances(std::move(right))});
}

CIS CIS::family(FamilyHead conditions, CIS body) {
  return CIS(Family{std::make_unique<FamilyHead>(std::move(conditions)), boxed_instances(std::move(body))});
}

// Works in place on the nodes it already owns, hence the rvalue qualifier; the result is this same
// tree moved out.
CIS CIS::abstract_fvars(std::uint64_t depth, std::span<const Symbol> ids) && {
  check_hint_tree_stack("close over its variables");
  if (auto* i = std::get_if<Instance>(&v_)) {
    for (ast::LExpr& e : i->subscripts) e = ast::abstract_fvars(e, depth, ids);
  } else if (auto* u = std::get_if<Union>(&v_)) {
    *u->left = std::move(*u->left).abstract_fvars(depth, ids);
    *u->right = std::move(*u->right).abstract_fvars(depth, ids);
  } else if (auto* f = std::get_if<Family>(&v_)) {
    // The domain lies outside its own binder, so it keeps the caller's depth while the body gets
    // one more. Called with depth 0, a name in the domain is closed at 0 and the same name in the
    // body at 1.
    f->conditions->abstract_domain(depth, ids);
    *f->body = std::move(*f->body).abstract_fvars(depth + 1, ids);
  }
  return std::move(*this);
}

CIS CIS::instantiate(std::uint64_t depth, std::span<const ast::LExpr> terms) const {
  check_hint_tree_stack("substitute into");
  if (const auto* i = std::get_if<Instance>(&v_)) {
    Instance out{{}, i->name};
    out.subscripts.reserve(i->subscripts.size());
    for (const ast::LExpr& e : i->subscripts) out.subscripts.push_back(ast::instantiate(e, depth, terms));
    return CIS(std::move(out));
  }
  if (const auto* u = std::get_if<Union>(&v_)) {
    return union_of(u->left->instantiate(depth, terms), u->right->instantiate(depth, terms));
  }
  if (const auto* f = std::get_if<Family>(&v_)) {
    return family(f->conditions->instantiated(depth, terms), f->body->instantiate(depth + 1, terms));
  }
  return CIS(Empty{});
}

Result<CIS, typing::TypingError> CIS::infer(typing::TypingContext& cx) const {
  check_hint_tree_stack("type");
  if (const auto* i = std::get_if<Instance>(&v_)) {
    Instance out{{}, i->name};
    out.subscripts.reserve(i->subscripts.size());
    for (const ast::LExpr& e : i->subscripts) {
      Result<ast::LExpr, typing::TypingError> typed = cx.infer(e);
      if (!typed.ok()) return err(std::move(typed).error());
      out.subscripts.push_back(std::move(typed).value());
    }
    return CIS(std::move(out));
  }
  if (const auto* u = std::get_if<Union>(&v_)) {
    Result<CIS, typing::TypingError> left = u->left->infer(cx);
    if (!left.ok()) return left;
    Result<CIS, typing::TypingError> right = u->right->infer(cx);
    if (!right.ok()) return right;
    return union_of(std::move(left).value(), std::move(right).value());
  }
  if (const auto* f = std::get_if<Family>(&v_)) {
    Result<OpenedFamily, typing::TypingError> opened =
        OpenedFamily::open(cx, *f->conditions, OpenedFamily::Style::ConstraintInstances);
    if (!opened.ok()) return err(std::move(opened).error());
    OpenedFamily& o = opened.value();
    // Offset k of binder 0 becomes the k-th opened name here, and abstract_fvars below takes the
    // ids in the same order, so each variable returns to the offset it came from.
    const std::vector<ast::LExpr> terms = o.fvar_terms();
    Result<CIS, typing::TypingError> body = f->body->instantiate(0, terms).infer(cx);
    if (!body.ok()) return body;
    CIS closed = std::move(body).value().abstract_fvars(0, o.ids());
    return family(o.close(cx), std::move(closed));
  }
  return CIS(Empty{});
}

}  // namespace corvane::detection
