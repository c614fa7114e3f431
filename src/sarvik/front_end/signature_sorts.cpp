// The bottom-up sort walk over single-signature calls.
#include "sarvik/front_end/signature_sorts.h"

#include "sarvik/front_end/syntax_walks.h"
#include "support/internal_error.h"

namespace sarvik {

namespace {

bool same_sort(const Sort* a, const Sort* b) { return a == b || a->name() == b->name(); }

// The sort a variable leaf reads: a global's registered sort, else its
// binding's; null when it has neither.
const SortPtr* variable_sort(const TypeInfo& type_info, const std::string& name, const ContextBindings& bindings) {
  auto global = type_info.global_sorts().find(name);
  if (global != type_info.global_sorts().end()) return &global->second;
  auto bound = bindings.find(name);
  return bound == bindings.end() ? nullptr : &bound->second.second;
}

}  // namespace

ResolvedCall SharedHeads::head(const FuncType& func) {
  auto it = heads_.find(&func);
  if (it == heads_.end()) it = heads_.emplace(&func, ResolvedCall::func(func)).first;
  return it->second;
}

std::optional<SignatureSorts> signature_sorts(const TypeInfo& type_info, const Expr& expr,
                                              const ContextBindings& bindings) {
  SignatureSorts out;
  // Null once the walk gave up below a node.
  const Sort* root = build_expr<const Sort*>(
      expr,
      [&](const Expr& leaf) -> const Sort* {
        if (leaf.is_lit()) return literal_sort(type_info, leaf.as_lit().lit).get();
        out.reads_variables = true;
        const SortPtr* sort = variable_sort(type_info, leaf.as_var().var, bindings);
        return sort == nullptr ? nullptr : sort->get();
      },
      [&](const Expr::CallNode& call, std::vector<const Sort*> args) -> const Sort* {
        const auto* prims = type_info.get_prims(call.head);
        if (prims != nullptr && !prims->empty()) return nullptr;
        const FuncType* func = type_info.get_func_type(call.head);
        if (func == nullptr || func->input.size() != args.size()) return nullptr;
        for (std::size_t i = 0; i < args.size(); ++i) {
          if (args[i] == nullptr || !same_sort(args[i], func->input[i].get())) return nullptr;
        }
        out.heads.push_back(func);
        return func->output.get();
      });
  if (root == nullptr) return std::nullopt;
  return out;
}

ResolvedExpr resolve_by_signatures(const TypeInfo& type_info, const Expr& expr, const ContextBindings& bindings,
                                   const SignatureSorts& sorts) {
  std::size_t next = 0;
  SharedHeads heads;
  return build_expr<ResolvedExpr>(
      expr,
      [&](const Expr& leaf) {
        if (leaf.is_lit()) return ResolvedExpr::lit(leaf.span(), leaf.as_lit().lit);
        const std::string& name = leaf.as_var().var;
        const SortPtr* sort = variable_sort(type_info, name, bindings);
        if (sort == nullptr) throw corvane::InternalError("a variable the sort walk settled has no sort");
        return ResolvedExpr::var(leaf.span(), ResolvedVar{name, *sort, type_info.is_global(name)});
      },
      [&](const Expr::CallNode& call, std::vector<ResolvedExpr> args) {
        if (next >= sorts.heads.size()) throw corvane::InternalError("the sort walk settled fewer calls than met");
        return ResolvedExpr::call(call.span, heads.head(*sorts.heads[next++]), std::move(args));
      });
}

void draw_call_names(SymbolGen& symbol_gen, const Expr& expr) {
  visit_expr(expr, [&](const Expr& e) {
    if (e.is_call()) symbol_gen.fresh(e.as_call().head);
  });
}

}  // namespace sarvik
