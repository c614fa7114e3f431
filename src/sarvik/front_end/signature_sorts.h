// Sorts without solving. When every call of an expression names a declared
// function and no primitive shares that name, a call's sort is its
// function's output and its arguments must have the input sorts, so one
// bottom-up walk settles every sort that constraint solving would find.
// Any doubt (an overloaded or unknown head, a wrong arity, a sort that does
// not fit, a variable neither bound nor global) gives up and leaves the
// expression to the solver, whose errors stay what they were.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "sarvik/front_end/expression_typecheck.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"

namespace sarvik {

struct SignatureSorts {
  // The function of every call, children before their call (the order of
  // visit_expr and build_expr).
  std::vector<const FuncType*> heads;
  // Whether a leaf is a variable (bound or global).
  bool reads_variables = false;
};

// One shared head per function for the calls a walk resolves, so that a
// long expression holds counts of a few types, not a copy per call.
class SharedHeads {
 public:
  ResolvedCall head(const FuncType& func);

 private:
  // Looked up only, never iterated.
  std::unordered_map<const FuncType*, ResolvedCall> heads_;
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
