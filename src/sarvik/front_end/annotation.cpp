// Rebuilding flattened syntax as resolved syntax from a solved assignment.
#include "sarvik/front_end/annotation.h"

#include "sarvik/front_end/call_resolution.h"
#include "support/internal_error.h"

namespace sarvik {

namespace annotation_detail {

// Gives the solved sort of a variable, or of a call through its result variable, by name. A miss
// throws rather than returning a TypeError, so inference must have given a sort to every name
// asked for here.
const SortPtr& sort_of(const TypeAssignment& assignment, const std::string& name) {
  const SortPtr* sort = assignment.get(PlainAtomTerm::var(Span(), name));
  if (sort == nullptr) throw corvane::InternalError("All variables should be assigned before annotation");
  return *sort;
}

// Takes a literal or a variable, never a call. Globals are looked up first and bring their sort
// from the type info, so a global needs no entry in the assignment, and a name found in both
// resolves as the global.
ResolvedExpr leaf(const TypeAssignment& assignment, const PlainAnnotatedExpr& e, const TypeInfo& type_info) {
  if (e.is_lit()) return ResolvedExpr::lit(e.span(), e.as_lit().lit);
  const std::string& name = e.as_var().var;
  auto global = type_info.global_sorts().find(name);
  if (global != type_info.global_sorts().end()) {
    return ResolvedExpr::var(e.span(), ResolvedVar{name, global->second, true});
  }
  return ResolvedExpr::var(e.span(), ResolvedVar{name, sort_of(assignment, name), false});
}

std::vector<ResolvedExpr> annotate_all(const TypeAssignment& assignment, const std::vector<PlainAnnotatedExpr>& exprs,
                                       const TypeInfo& type_info) {
  std::vector<ResolvedExpr> out;
  out.reserve(exprs.size());
  for (const auto& e : exprs) out.push_back(annotate_expr(assignment, e, type_info));
  return out;
}

std::vector<SortPtr> output_sorts(const std::vector<ResolvedExpr>& exprs, const TypeInfo& type_info) {
  std::vector<SortPtr> out;
  // The extra slot is for the output sort that callers append, which completes the signature
  // handed to resolve_call: inputs in order, then output.
  out.reserve(exprs.size() + 1);
  for (const auto& e : exprs) out.push_back(output_sort(type_info, e));
  return out;
}

}  // namespace annotation_detail

// For (f x (g y)), x goes straight into f's children and g gets a frame of its own. Once y is in,
// g resolves, its frame is popped and the result joins f's children; f then resolves from the
// sorts of x, g's call and f's own result.
ResolvedExpr annotate_expr(const TypeAssignment& assignment, const PlainAnnotatedExpr& root,
                           const TypeInfo& type_info) {
  if (!root.is_call()) return annotation_detail::leaf(assignment, root, type_info);
  // Post-order with an explicit stack: a call resolves once all of its
  // children have, so nested calls of any depth need no deep C stack.
  struct Frame {
    const PlainAnnotatedExpr* expr;
    std::size_t next;
    std::vector<ResolvedExpr> children;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{&root, 0, {}});
  while (true) {
    // This reference lasts only until the stack is pushed or popped, so each turn of the loop
    // fetches it again.
    Frame& frame = stack.back();
    const auto& call = frame.expr->as_call();
    if (frame.next < call.args.size()) {
      // The index moves on before the child's frame is pushed, so the parent resumes at the
      // following argument.
      const PlainAnnotatedExpr& child = call.args[frame.next++];
      if (child.is_call()) {
        stack.push_back(Frame{&child, 0, {}});
      } else {
        frame.children.push_back(annotation_detail::leaf(assignment, child, type_info));
      }
      continue;
    }
    std::vector<SortPtr> sorts = annotation_detail::output_sorts(frame.children, type_info);
    // The output sort comes from the call's result variable, since the call itself is not resolved
    // yet.
    sorts.push_back(annotation_detail::sort_of(assignment, call.head.result));
    ResolvedExpr done =
        ResolvedExpr::call(call.span, resolve_call(call.head.head, sorts, type_info), std::move(frame.children));
    // The children were moved out above, so the frame can go; an empty stack then means the root
    // itself was just finished.
    stack.pop_back();
    if (stack.empty()) return done;
    stack.back().children.push_back(std::move(done));
  }
}

ResolvedFact annotate_fact(const TypeAssignment& assignment, const PlainAnnotatedFact& fact,
                           const TypeInfo& type_info) {
  if (!fact.is_eq()) return ResolvedFact::fact(annotate_expr(assignment, fact.as_fact(), type_info));
  ResolvedExpr left = annotate_expr(assignment, fact.as_eq().left, type_info);
  ResolvedExpr right = annotate_expr(assignment, fact.as_eq().right, type_info);
  return ResolvedFact::eq(fact.as_eq().span, std::move(left), std::move(right));
}

std::vector<ResolvedFact> annotate_facts(const TypeAssignment& assignment, const std::vector<PlainAnnotatedFact>& facts,
                                         const TypeInfo& type_info) {
  std::vector<ResolvedFact> out;
  out.reserve(facts.size());
  for (const auto& fact : facts) out.push_back(annotate_fact(assignment, fact, type_info));
  return out;
}

// Type errors the program can cause come back as a TypeError; a state that inference should have
// ruled out throws an InternalError.
corvane::Result<ResolvedAction, TypeError> annotate_action(const TypeAssignment& assignment,
                                                           const PlainAnnotatedAction& action,
                                                           const TypeInfo& type_info) {
  using A = PlainAnnotatedAction;
  using R = ResolvedAction;
  switch (action.kind()) {
    case A::Kind::Let: {
      const auto& let = action.as<A::LetNode>();
      // The variable's sort is read from the assignment, not from the expression, and it is marked
      // as not global.
      ResolvedVar var{let.var, annotation_detail::sort_of(assignment, let.var), false};
      return R(R::LetNode{let.span, std::move(var), annotate_expr(assignment, let.expr, type_info)});
    }
    case A::Kind::Set: {
      const auto& set = action.as<A::SetNode>();
      std::vector<ResolvedExpr> args = annotation_detail::annotate_all(assignment, set.args, type_info);
      ResolvedExpr value = annotate_expr(assignment, set.value, type_info);
      // The sorts must be read before the arguments and value are moved into the node below.
      std::vector<SortPtr> sorts = annotation_detail::output_sorts(args, type_info);
      sorts.push_back(output_sort(type_info, value));
      ResolvedCall head = resolve_call(set.head.head, sorts, type_info);
      // Only a function can be set, so a head that resolves to a primitive is reported as an
      // unbound function.
      if (!head.is_func()) {
        return corvane::err(TypeError::named(TypeError::Kind::UnboundFunction, set.head.head, set.span));
      }
      return R(R::SetNode{set.span, std::move(head), std::move(args), std::move(value)});
    }
    case A::Kind::Change: {
      const auto& change = action.as<A::ChangeNode>();
      std::vector<ResolvedExpr> args = annotation_detail::annotate_all(assignment, change.args, type_info);
      // A change carries no value to give an output sort, so its head is found by name alone and
      // its input sorts are compared here.
      const FuncType* func = type_info.get_func_type(change.head.head);
      // The count is compared first, which keeps the indexing below in range, and a null function
      // never enters the loop. With inputs (A, B) and arguments of sorts A and C, index 0 fits,
      // index 1 does not, and the loop ends with the error.
      bool fits = func != nullptr && func->input.size() == args.size();
      for (std::size_t i = 0; fits && i < args.size(); ++i) {
        fits = func->input[i]->name() == output_sort(type_info, args[i])->name();
      }
      if (!fits) {
        return corvane::err(TypeError::named(TypeError::Kind::UnboundFunction, change.head.head, change.span));
      }
      return R(R::ChangeNode{change.span, change.change, ResolvedCall::func(*func), std::move(args)});
    }
    case A::Kind::Union: {
      const auto& u = action.as<A::UnionNode>();
      ResolvedExpr left = annotate_expr(assignment, u.left, type_info);
      ResolvedExpr right = annotate_expr(assignment, u.right, type_info);
      SortPtr sort = output_sort(type_info, left);
      // Sorts are compared by name, and a mismatch throws because inference has already had to
      // give both sides one sort.
      if (sort->name() != output_sort(type_info, right)->name()) {
        throw corvane::InternalError("the two sides of a union have different sorts after inference");
      }
      // This test comes before the unionable one, so a sort that is not an eq-sort always gets the
      // NonEqsortUnion error.
      if (!sort->is_eq_sort()) return corvane::err(TypeError::sort_union(TypeError::Kind::NonEqsortUnion, sort, u.span));
      if (!type_info.is_unionable(*sort)) {
        return corvane::err(TypeError::sort_union(TypeError::Kind::NonUnionableSort, sort, u.span));
      }
      return R(R::UnionNode{u.span, std::move(left), std::move(right)});
    }
    case A::Kind::Panic: {
      const auto& panic = action.as<A::PanicNode>();
      return R(R::PanicNode{panic.span, panic.message});
    }
    case A::Kind::Expr: {
      const auto& e = action.as<A::ExprNode>();
      return R(R::ExprNode{e.span, annotate_expr(assignment, e.expr, type_info)});
    }
  }
  // Every case above returns or throws, so only a kind outside the listed ones gets here.
  throw corvane::InternalError("unknown action kind");
}

corvane::Result<std::vector<ResolvedAction>, TypeError> annotate_actions(
    const TypeAssignment& assignment, const std::vector<PlainAnnotatedAction>& actions, const TypeInfo& type_info) {
  std::vector<ResolvedAction> out;
  out.reserve(actions.size());
  for (const auto& action : actions) {
    // The first action that fails ends the loop with its error, and the actions already resolved
    // are dropped.
    ResolvedAction resolved = CORVANE_TRY(annotate_action(assignment, action, type_info));
    out.push_back(std::move(resolved));
  }
  return out;
}

}  // namespace sarvik
