// The detected-hint values as engine expressions. Every call carries a code
// span naming this file; it has no effect on the engine's results.
#include <utility>
#include <variant>
#include <vector>

#include "corvane_constraint_detection/vocabulary/detected_hint_terms.h"
#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/list_arg.h"
#include "corvane_sarvik/vec_repr.h"

namespace corvane::sarvik_conversion {
namespace {

using detection::ConstraintInstances;
using detection::HintCondition;
using detection::HintExpr;
using sarvik::Expr;
using sarvik::Span;

// The heads passed here have to match the first column of the decoder's shape tables and its
// record names, or the written value cannot be read back.
Expr call(std::string head, std::vector<Expr> args) {
  return Expr::call(Span::code(), std::move(head), std::move(args));
}

// A call of two arguments that takes them over: a braced list would copy
// them, and a chain's parts are as deep as the chain.
Expr call_moving(std::string head, Expr first, Expr second) {
  std::vector<Expr> args;
  args.reserve(2);
  args.push_back(std::move(first));
  args.push_back(std::move(second));
  return call(std::move(head), std::move(args));
}

// Takes the sort's name and representation from `exprs_list_sort`, which the decoder uses too, so
// both sides agree on the form of the list.
Expr exprs_to_expr(const std::vector<HintExpr>& items) {
  const ListSort& sort = exprs_list_sort();
  return vec_to_expr(sort.name, sort.repr, items, [](const HintExpr& e) { return to_expr(e); });
}

Expr conditions_to_expr(const std::vector<HintCondition>& items) {
  const ListSort& sort = conditions_list_sort();
  return vec_to_expr(sort.name, sort.repr, items, [](const HintCondition& c) { return to_expr(c); });
}

}  // namespace

Expr Term<detection::ConstraintDomain>::to_expr(const detection::ConstraintDomain& value) {
  if (const auto* f = std::get_if<detection::ConstraintDomain::Family>(&value.v)) {
    // The namespace is spelled out because inside this member a plain `to_expr` would find the
    // member itself and hide the free overloads for expressions.
    return call("Family", {sarvik_conversion::to_expr(f->domain), sarvik_conversion::to_expr(f->elements)});
  }
  if (const auto* i = std::get_if<detection::ConstraintDomain::Instantiated>(&value.v)) {
    return call("Instantiated", {exprs_to_expr(i->subscripts)});
  }
  // Reached when the value is neither of the two variants that carry data.
  return nullary("Single");
}

Expr Term<detection::ConstraintSource>::to_expr(const detection::ConstraintSource& value) {
  return call("MkConstraintSource",
              {Term<std::string>::to_expr(value.name), Term<detection::ConstraintDomain>::to_expr(value.domain)});
}

Expr Term<detection::ConstraintSources>::to_expr(const detection::ConstraintSources& value) {
  return set_to_expr(value, &Term<detection::ConstraintSource>::to_expr);
}

Expr Term<detection::ConstraintInstance>::to_expr(const detection::ConstraintInstance& value) {
  return call("MkConstraintInstance", {Term<std::string>::to_expr(value.name), exprs_to_expr(value.subscripts)});
}

// Post-order on an explicit stack: a union or family is written once its
// parts are on `done`, so a chain 10^6 deep needs no deep C stack.
Expr Term<ConstraintInstances>::to_expr(const ConstraintInstances& value) {
  // `node` borrows from `value`, which must stay alive and unchanged during the walk. `parts_done`
  // is false on the first visit, which schedules the parts, and true on the second, which builds
  // the call.
  struct Frame {
    const ConstraintInstances* node;
    bool parts_done;
  };
  std::vector<Frame> pending{{&value, false}};
  // Finished expressions, the latest on top. For Union(Union(A, B), C) it holds A, then A and B,
  // then AB, then AB and C, and at last the whole.
  std::vector<Expr> done;
  while (!pending.empty()) {
    Frame frame = pending.back();
    pending.pop_back();
    const ConstraintInstances& node = *frame.node;
    if (const auto* i = node.get_if<ConstraintInstances::Instance>()) {
      done.push_back(call("ConstrsInstance", {Term<detection::ConstraintInstance>::to_expr(i->instance)}));
    } else if (const auto* u = node.get_if<ConstraintInstances::Union>()) {
      if (!frame.parts_done) {
        // The node goes back beneath its parts, and the left part goes on top, so the left is
        // finished first and the node is met again after both.
        pending.push_back({frame.node, true});
        pending.push_back({&u->right, false});
        pending.push_back({&u->left, false});
        continue;
      }
      // The right part was finished last, so it is on top; popping in the other order would swap
      // the two operands.
      Expr right = std::move(done.back());
      done.pop_back();
      Expr left = std::move(done.back());
      done.pop_back();
      done.push_back(call_moving("ConstrsUnion", std::move(left), std::move(right)));
    } else if (const auto* f = node.get_if<ConstraintInstances::Family>()) {
      if (!frame.parts_done) {
        pending.push_back({frame.node, true});
        pending.push_back({&f->body, false});
        continue;
      }
      Expr body = std::move(done.back());
      done.pop_back();
      // Conditions are encoded on the second visit only, so once per family node; the body has
      // already left `done` by then.
      done.push_back(call_moving("ConstrsFamily", conditions_to_expr(f->conditions), std::move(body)));
    } else {
      done.push_back(nullary("ConstrsEmpty"));
    }
  }
  // Each node takes its parts off `done` and adds one expression, so exactly one is left. The
  // explicit move is needed because `done.back()` is an element, not a local variable, and
  // returning it plainly would copy the tree.
  return std::move(done.back());
}

}  // namespace corvane::sarvik_conversion
