// Sameness of model values.
#include "corvane_model/model_sameness.h"

#include "corvane_ast/structural.h"

namespace corvane::model {
namespace {

// Every entry of `a` has an entry of the same name in `b` that is the same
// by `same`; with equal sizes that makes the tables the same, in any order.
template <class Table, class Same>
bool same_tables(const Table& a, const Table& b, Same same) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, item] : a) {
    auto other = b.find(name);
    if (other == b.end() || !same(item, other->second)) return false;
  }
  return true;
}

bool same_located_decision_variable(const ast::Located<DecisionVariable>& a,
                                    const ast::Located<DecisionVariable>& b) {
  return same_decision_variable(a.inner, b.inner);
}
bool same_located_placeholder(const ast::Located<Placeholder>& a, const ast::Located<Placeholder>& b) {
  return same_placeholder(a.inner, b.inner);
}
bool same_located_named_expr(const ast::Located<NamedExpr>& a, const ast::Located<NamedExpr>& b) {
  return same_named_expr(a.inner, b.inner);
}

bool same_namespace(const Namespace& a, const Namespace& b) {
  return same_tables(a.decision_vars(), b.decision_vars(), &same_located_decision_variable) &&
         same_tables(a.placeholders(), b.placeholders(), &same_located_placeholder) &&
         same_tables(a.named_exprs(), b.named_exprs(), &same_located_named_expr) &&
         same_tables(a.category_labels(), b.category_labels(), &same_category_label);
}

bool same_constraint_lists(const ConstraintList& a, const ConstraintList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_constraint(a[i].inner, b[i].inner)) return false;
  }
  return true;
}

bool same_constraint_maps(const ConstraintMap& a, const ConstraintMap& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || !same_constraint_lists(i->second, j->second)) return false;
  }
  return true;
}

bool same_body(const ConstraintBody& a, const ConstraintBody& b) {
  if (const SimpleComparison* s = a.simple()) {
    const SimpleComparison* t = b.simple();
    return t != nullptr && s->sense.inner == t->sense.inner && s->left == t->left && s->right == t->right;
  }
  const ComparisonFamily* t = b.family();
  return t != nullptr && *a.family() == *t;
}

}  // namespace

bool same_problem(const Problem& a, const Problem& b) {
  return a.name == b.name && a.sense == b.sense && a.objective == b.objective &&
         same_namespace(a.namespace_, b.namespace_) && same_constraint_maps(a.constraint_map, b.constraint_map) &&
         a.description == b.description;
}

bool same_constraint(const Constraint& a, const Constraint& b) {
  return a.name == b.name && a.description == b.description && same_body(a.body, b.body);
}

bool same_decision_variable(const DecisionVariable& a, const DecisionVariable& b) {
  return a.name == b.name && a.kind == b.kind && a.repr == b.repr && a.lower_bound == b.lower_bound &&
         a.upper_bound == b.upper_bound;
}

bool same_placeholder(const Placeholder& a, const Placeholder& b) {
  return a.name == b.name && a.repr == b.repr && a.dtype == b.dtype;
}

bool same_named_expr(const NamedExpr& a, const NamedExpr& b) {
  return a.name == b.name && a.definition == b.definition;
}

bool same_category_label(const CategoryLabel& a, const CategoryLabel& b) { return a == b; }

}  // namespace corvane::model
