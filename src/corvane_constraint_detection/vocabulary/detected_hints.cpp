/*
 * Builds, compares and prints the hint values. Factories wrap a variant in an immutable node, and
 * a tree grows by moving child handles into a new parent. Equality walks two trees through one
 * shared loop: each type supplies a comparison of a single pair of nodes, which queues their
 * children instead of recursing. The debug writers do recurse, one call per tree level, so the two
 * tree types take a depth guard first. Nothing here simplifies or reorders, so equality and output
 * both follow the exact shape that was built.
 */
#include "corvane_constraint_detection/vocabulary/detected_hints.h"

#include <utility>
#include <vector>

namespace corvane::detection {
namespace {

// Structural equality of two trees of shared nodes, on an explicit stack:
// `fields` compares the fields of two nodes of the same variant and hands
// the pairs of children still to compare to `pending`.
template <class Node, class Fields>
bool equal_on_stack(const Node* a, const Node* b, Fields fields) {
  // Heap storage, so depth costs memory and not call stack. A union chain leaning left leaves one
  // right operand waiting per level; one leaning right keeps at most two pairs here.
  std::vector<std::pair<const Node*, const Node*>> pending{{a, b}};
  while (!pending.empty()) {
    // The pair is copied out because the pop destroys the entry and `fields` may push, which can
    // reallocate the vector.
    auto [x, y] = pending.back();
    pending.pop_back();
    // Comparing a value with its own copy ends here at the first step, whatever its size.
    if (x == y) continue;  // a shared sub-tree
    // The variant check has to come first: `fields` looks at the kind of x alone and then reads y
    // with std::get, which throws on another kind.
    if (x->v.index() != y->v.index() || !fields(*x, *y, pending)) return false;
  }
  return true;
}

}  // namespace

ConstraintInstances ConstraintInstances::make(Variant v) {
  return ConstraintInstances(Rc<const ConstraintInstancesNode>(new ConstraintInstancesNode(std::move(v))));
}
ConstraintInstances ConstraintInstances::instance(ConstraintInstance instance) {
  return make(Instance{std::move(instance)});
}
// The operands are kept as given, even when one is empty: the union of a and empty() is a Union
// node and does not equal a, nor does the union of a and b equal that of b and a.
ConstraintInstances ConstraintInstances::union_of(ConstraintInstances left, ConstraintInstances right) {
  return make(Union{std::move(left), std::move(right)});
}
ConstraintInstances ConstraintInstances::family(std::vector<HintCondition> conditions, ConstraintInstances body) {
  return make(Family{std::move(conditions), std::move(body)});
}
// Two calls give two nodes, so same_node tells them apart while == holds.
ConstraintInstances ConstraintInstances::empty() { return make(Empty{}); }

bool ConstraintInstances::equal(const ConstraintInstances& a, const ConstraintInstances& b) {
  using Node = ConstraintInstancesNode;
  auto fields = [](const Node& x, const Node& y, std::vector<std::pair<const Node*, const Node*>>& pending) {
    if (const auto* i = std::get_if<Instance>(&x.v)) return i->instance == std::get<Instance>(y.v).instance;
    if (const auto* u = std::get_if<Union>(&x.v)) {
      const auto& w = std::get<Union>(y.v);
      // The right pair goes in first so that the left one is popped first: Union(Union(a, b), c)
      // is compared in the order a, b, c.
      pending.emplace_back(u->right.node_.get(), w.right.node_.get());
      pending.emplace_back(u->left.node_.get(), w.left.node_.get());
    } else if (const auto* f = std::get_if<Family>(&x.v)) {
      const auto& g = std::get<Family>(y.v);
      // Conditions are compared in order and in full before the body is queued, so a mismatch here
      // spares the walk below it.
      if (f->conditions != g.conditions) return false;
      pending.emplace_back(f->body.node_.get(), g.body.node_.get());
    }
    // Empty also ends here, as equal kinds are all it has to match. A further variant with fields
    // would need its own branch, or any two of its nodes would pass as equal.
    return true;
  };
  return equal_on_stack(a.node_.get(), b.node_.get(), fields);
}

Variables Variables::make(Variant v) { return Variables(Rc<const VariablesNode>(new VariablesNode(std::move(v)))); }
Variables Variables::var(Symbol var, std::vector<HintExpr> subs) { return make(Var{var, std::move(subs)}); }
Variables Variables::family(std::vector<HintCondition> condition, Variables body) {
  return make(Family{std::move(condition), std::move(body)});
}
Variables Variables::set(Symbol body) { return make(Set{body}); }
Variables Variables::union_of(Variables left, Variables right) {
  return make(Union{std::move(left), std::move(right)});
}

bool Variables::equal(const Variables& a, const Variables& b) {
  using Node = VariablesNode;
  auto fields = [](const Node& x, const Node& y, std::vector<std::pair<const Node*, const Node*>>& pending) {
    if (const auto* v = std::get_if<Var>(&x.v)) {
      const auto& w = std::get<Var>(y.v);
      return v->var == w.var && v->subs == w.subs;
    }
    if (const auto* s = std::get_if<Set>(&x.v)) return s->body == std::get<Set>(y.v).body;
    if (const auto* f = std::get_if<Family>(&x.v)) {
      const auto& g = std::get<Family>(y.v);
      if (f->condition != g.condition) return false;
      pending.emplace_back(f->body.node_.get(), g.body.node_.get());
      return true;
    }
    // Var, Set and Family have returned by now, so std::get relies on Union being the only kind
    // left.
    const auto& u = std::get<Union>(x.v);
    const auto& w = std::get<Union>(y.v);
    pending.emplace_back(u.right.node_.get(), w.right.node_.get());
    pending.emplace_back(u.left.node_.get(), w.left.node_.get());
    return true;
  };
  return equal_on_stack(a.node_.get(), b.node_.get(), fields);
}

using ast::field;
using ast::write_record;
using ast::write_tuple;

// Prints the variant's own name with no ConstraintDomain around it, so a source over a whole
// constraint shows its domain as plain Single.
void write_debug(ast::DebugOut& o, const ConstraintDomain& d) {
  if (std::holds_alternative<ConstraintDomain::Single>(d.v)) {
    o.unit("Single");
  } else if (const auto* f = std::get_if<ConstraintDomain::Family>(&d.v)) {
    write_record(o, "Family", field("domain", f->domain), field("elements", f->elements));
  } else {
    write_record(o, "Instantiated", field("subscripts", std::get<ConstraintDomain::Instantiated>(d.v).subscripts));
  }
}

void write_debug(ast::DebugOut& o, const ConstraintSource& s) {
  write_record(o, "ConstraintSource", field("name", s.name), field("domain", s.domain));
}

// The set iterates in ascending order, so the text does not depend on the order of insertion.
void write_debug(ast::DebugOut& o, const ConstraintSources& s) { write_tuple(o, "ConstraintSources", s.items()); }

void write_debug(ast::DebugOut& o, const ConstraintInstance& i) {
  write_record(o, "ConstraintInstance", field("name", i.name), field("subscripts", i.subscripts));
}

void write_debug(ast::DebugOut& o, const ConstraintInstances& i) {
  // Held until the function returns, so that it spans the nested writes of the operands and body.
  ast::DebugOut::DepthGuard guard(o);
  if (const auto* x = i.get_if<ConstraintInstances::Instance>()) {
    write_record(o, "Instance", field("instance", x->instance));
  } else if (const auto* u = i.get_if<ConstraintInstances::Union>()) {
    write_record(o, "Union", field("left", u->left), field("right", u->right));
  } else if (const auto* f = i.get_if<ConstraintInstances::Family>()) {
    write_record(o, "Family", field("conditions", f->conditions), field("body", f->body));
  } else {
    o.unit("Empty");
  }
}

void write_debug(ast::DebugOut& o, const Variables& v) {
  ast::DebugOut::DepthGuard guard(o);
  if (const auto* x = v.get_if<Variables::Var>()) {
    write_record(o, "Var", field("var", x->var), field("subs", x->subs));
  } else if (const auto* f = v.get_if<Variables::Family>()) {
    write_record(o, "Family", field("condition", f->condition), field("body", f->body));
  } else if (const auto* s = v.get_if<Variables::Set>()) {
    write_record(o, "Set", field("body", s->body));
  } else {
    const auto& u = std::get<Variables::Union>(v.v());
    write_record(o, "Union", field("left", u.left), field("right", u.right));
  }
}

// As with the domain, only the variant's name appears, not ConstraintHint.
void write_debug(ast::DebugOut& o, const ConstraintHint& h) {
  if (const auto* x = std::get_if<ConstraintHint::OneHot>(&h.v)) {
    write_record(o, "OneHot", field("sources", x->sources), field("binary_sum", x->binary_sum));
  } else {
    const auto& s = std::get<ConstraintHint::Sos1>(h.v);
    write_record(o, "Sos1", field("binary_var_source", s.binary_var_source), field("big_m_source", s.big_m_source),
                 field("variables", s.variables));
  }
}

}  // namespace corvane::detection
