// Sorts without solving. When every call of an expression names a declared
// function and no primitive shares that name, a call's sort is its
// function's output and its arguments must have the input sorts, so one
// bottom-up walk settles every sort that constraint solving would find.
// A primitive call directly below such a function (an empty vector in a
// constructor's argument, say) takes the input sort there as its result:
// with its arguments' sorts settled, that fixes the one primitive solving
// would resolve it to.
// Any doubt (an overloaded or unknown head, a wrong arity, a sort that does
// not fit, a variable neither bound nor global) gives up and leaves the
// expression to the solver, whose errors stay what they were.
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sarvik/front_end/expression_typecheck.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"

namespace sarvik {

// One shared head per function for the calls a walk resolves, so that a
// long expression holds counts of a few types, not a copy per call.
class SharedHeads {
 public:
  ResolvedCall head(const FuncType& func);

 private:
  // Looked up only, never iterated.
  std::unordered_map<const FuncType*, ResolvedCall> heads_;
};

struct SignatureSorts {
  // The function of every call, children before their call (the order of
  // visit_expr and build_expr); null where the call is a primitive.
  std::vector<const FuncType*> heads;
  // The heads of the primitive calls, by their place in `heads`, in order.
  std::vector<std::pair<std::size_t, ResolvedCall>> primitives;
  // Whether a leaf is a variable (bound or global).
  bool reads_variables = false;

  // The resolved head of the call at place `k` of `heads`.
  ResolvedCall head_at(std::size_t k, SharedHeads& shared) const;
};

std::optional<SignatureSorts> signature_sorts(const TypeInfo& type_info, const Expr& expr,
                                              const ContextBindings& bindings);

// The resolved form of an expression the walk settled, `sorts` being its
// result: what solving and annotation give for it.
ResolvedExpr resolve_by_signatures(const TypeInfo& type_info, const Expr& expr, const ContextBindings& bindings,
                                   const SignatureSorts& sorts);

// Draws the fresh name the lowering of `expr` draws for each call, in the
// same order, so that the generator ends where inference would leave it.
void draw_call_names(SymbolGen& symbol_gen, const Expr& expr);

}  // namespace sarvik
