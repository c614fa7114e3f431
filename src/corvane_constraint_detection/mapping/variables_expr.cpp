/*
 * Copies, closes, substitutes into and drops trees of hint variables. Copying and instantiate
 * build new nodes and leave their source alone, while abstract_fvars consumes its tree and edits
 * it in place. These three walks check the stack at each level and throw before it runs out;
 * destruction uses a list instead. abstract_fvars and instantiate count depth by the same rule,
 * one more for a family's body and none for its domain, so a variable closed by the first is found
 * again by the second.
 */
#include "corvane_constraint_detection/mapping/variables_expr.h"

#include <string>
#include <utility>

#include "corvane_ast/abstract.h"
#include "corvane_ast/instantiate.h"
#include "corvane_constraint_detection/mapping/subtree_release.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::detection {

// `walk` ends the sentence of the message, so callers pass a verb phrase such as "copy". Each walk
// calls this on entry, before it goes a level deeper.
void check_hint_tree_stack(const char* walk) {
  if (stack_nearly_exhausted(kRecursionStackReserve)) {
    throw InternalError(std::string("the detected hint tree is too deep to ") + walk);
  }
}

namespace {

std::unique_ptr<VariablesExpr> boxed_variables(VariablesExpr e) {
  return std::make_unique<VariablesExpr>(std::move(e));
}

std::vector<ast::LExpr> abstract_subscripts(std::vector<ast::LExpr> exprs, std::uint64_t depth,
                                            std::span<const Symbol> ids) {
  for (ast::LExpr& e : exprs) e = ast::abstract_fvars(e, depth, ids);
  return exprs;
}

std::vector<ast::LExpr> instantiate_subscripts(const std::vector<ast::LExpr>& exprs, std::uint64_t depth,
                                               std::span<const ast::LExpr> terms) {
  std::vector<ast::LExpr> out;
  out.reserve(exprs.size());
  for (const ast::LExpr& e : exprs) out.push_back(ast::instantiate(e, depth, terms));
  return out;
}

// Boxed children cannot be copied by the variant itself, so each is copied through the copy
// constructor, which comes back here and repeats the stack check. The children are dereferenced
// untested: a union or family that was moved from must not be copied.
VariablesExpr::Variant copy_variant(const VariablesExpr::Variant& v) {
  check_hint_tree_stack("copy");
  return std::visit(
      [](const auto& x) -> VariablesExpr::Variant {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, VariablesExpr::Union>) {
          return VariablesExpr::Union{boxed_variables(VariablesExpr(*x.left)),
                                      boxed_variables(VariablesExpr(*x.right))};
        } else if constexpr (std::is_same_v<T, VariablesExpr::Family>) {
          return VariablesExpr::Family{std::make_unique<FamilyHead>(*x.head), boxed_variables(VariablesExpr(*x.body))};
        } else {
          return x;
        }
      },
      v);
}

}  // namespace

VariablesExpr::VariablesExpr(const VariablesExpr& o) : v_(copy_variant(o.v_)) {}

VariablesExpr& VariablesExpr::operator=(const VariablesExpr& o) {
  // The copy is finished before the old tree is touched, so a throw while copying leaves this tree
  // as it was, and assigning from one of its own subtrees works.
  if (this != &o) *this = VariablesExpr(o);
  return *this;
}

// Each node taken off the list also runs this destructor, but its children are already detached,
// so that inner call finds nothing and ends at once.
VariablesExpr::~VariablesExpr() {
  release_subtrees<VariablesExpr>(v_, [](VariablesExpr& node) -> Variant& { return node.v_; });
}

VariablesExpr VariablesExpr::union_of(VariablesExpr left, VariablesExpr right) {
  return VariablesExpr(Union{boxed_variables(std::move(left)), boxed_variables(std::move(right))});
}

VariablesExpr VariablesExpr::family(FamilyHead head, VariablesExpr body) {
  return VariablesExpr(Family{std::make_unique<FamilyHead>(std::move(head)), boxed_variables(std::move(body))});
}

VariablesExpr VariablesExpr::abstract_fvars(std::uint64_t depth, std::span<const Symbol> ids) && {
  check_hint_tree_stack("close over its variables");
  if (auto* s = std::get_if<SubscriptedVar>(&v_)) {
    s->subscripts = abstract_subscripts(std::move(s->subscripts), depth, ids);
  } else if (auto* e = std::get_if<ExprItem>(&v_)) {
    e->expr = ast::abstract_fvars(e->expr, depth, ids);
  } else if (auto* u = std::get_if<Union>(&v_)) {
    *u->left = std::move(*u->left).abstract_fvars(depth, ids);
    *u->right = std::move(*u->right).abstract_fvars(depth, ids);
  } else if (auto* f = std::get_if<Family>(&v_)) {
    // The domain lies outside the family's own binder. Closing over i at depth 0 makes i binder 0
    // in the domain but binder 1 in the body, where binder 0 belongs to the family.
    f->head->abstract_domain(depth, ids);
    *f->body = std::move(*f->body).abstract_fvars(depth + 1, ids);
  }
  // Without the move, returning *this would copy the whole tree at every level.
  return std::move(*this);
}

VariablesExpr VariablesExpr::instantiate(std::uint64_t depth, std::span<const ast::LExpr> terms) const {
  check_hint_tree_stack("substitute into");
  return std::visit(
      [&](const auto& x) -> VariablesExpr {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, SubscriptedVar>) {
          return VariablesExpr(
              SubscriptedVar{x.id, x.var_ext, instantiate_subscripts(x.subscripts, depth, terms), x.ext});
        } else if constexpr (std::is_same_v<T, ExprItem>) {
          return VariablesExpr(ExprItem{ast::instantiate(x.expr, depth, terms)});
        } else if constexpr (std::is_same_v<T, Union>) {
          return union_of(x.left->instantiate(depth, terms), x.right->instantiate(depth, terms));
        } else if constexpr (std::is_same_v<T, Family>) {
          // At depth 0 the terms replace binder 0 in the domain and binder 1 in the body; the
          // family's own variables, binder 0 in the body, stay bound.
          return family(x.head->instantiated(depth, terms), x.body->instantiate(depth + 1, terms));
        } else {
          return VariablesExpr(x);
        }
      },
      v_);
}

}  // namespace corvane::detection
