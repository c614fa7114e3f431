// The bottom-up sort walk over single-signature calls.
#include "sarvik/front_end/signature_sorts.h"

#include <algorithm>

#include "sarvik/front_end/call_resolution.h"
#include "sarvik/front_end/syntax_walks.h"
#include "support/internal_error.h"

namespace sarvik {

namespace {

// Settles an expression's sorts in one bottom-up walk, then builds its resolved form in a second.
// signature_sorts appends one entry to `heads` for each call, and resolve_by_signatures reads them
// back by counting calls, so both walks must see the same expression and bindings in the same
// order. A primitive call stays pending until the function call above it supplies the result sort,
// and its head is then filed by place. A node with neither a sort nor a pending primitive marks
// failure, which passes up to the root and yields none.
bool same_sort(const Sort* a, const Sort* b) { return a == b || a->name() == b->name(); }

// The sort a variable leaf reads: a global's registered sort, else its
// binding's; null when it has neither.
const SortPtr* variable_sort(const TypeInfo& type_info, const std::string& name, const ContextBindings& bindings) {
  // A global wins over a binding of the same name. The pointer returned leads into `type_info` or
  // `bindings` and is good only while they stay unchanged.
  auto global = type_info.global_sorts().find(name);
  if (global != type_info.global_sorts().end()) return &global->second;
  auto bound = bindings.find(name);
  return bound == bindings.end() ? nullptr : &bound->second.second;
}

}  // namespace

ResolvedCall SharedHeads::head(const FuncType& func) {
  // The key is the function's address, so each FuncType must stay in place as long as this object
  // is used.
  auto it = heads_.find(&func);
  if (it == heads_.end()) it = heads_.emplace(&func, ResolvedCall::func(func)).first;
  return it->second;
}

ResolvedCall SignatureSorts::head_at(std::size_t k, SharedHeads& shared) const {
  if (k >= heads.size()) throw corvane::InternalError("the sort walk settled fewer calls than met");
  if (heads[k] != nullptr) return shared.head(*heads[k]);
  // The binary search needs `primitives` sorted by place, which signature_sorts sees to before
  // returning. It finds the first place not below k: with entries at 0 and 3, k = 1 lands on 3,
  // hence the equality test that follows.
  auto it = std::lower_bound(primitives.begin(), primitives.end(), k,
                             [](const auto& entry, std::size_t place) { return entry.first < place; });
  if (it == primitives.end() || it->first != k) {
    throw corvane::InternalError("a primitive call the sort walk met has no head");
  }
  return it->second;
}

namespace {

// What the walk knows of a node: its sort, or, for a primitive call, what
// its parent needs to fix its result. Neither means the walk gave up.
struct Walked {
  const Sort* sort = nullptr;
  const Expr::CallNode* primitive = nullptr;
  std::vector<const Sort*> primitive_args;
  // Index in `heads` of the null entry kept for this primitive call; meaningful only when
  // `primitive` is set.
  std::size_t place = 0;

  static Walked of(const Sort* sort) { return Walked{sort, nullptr, {}, 0}; }
};

// The one primitive `call` names whose arguments have the sorts walked and
// whose result is `output`; none when no candidate or several accept them.
std::optional<ResolvedCall> primitive_head(const TypeInfo& type_info, const Walked& call, const SortPtr& output) {
  // Not null here: a call becomes pending only after its name was found to have primitives.
  const std::vector<PrimitiveEntry>* prims = type_info.get_prims(call.primitive->head);
  std::vector<SortPtr> sorts;
  sorts.reserve(call.primitive_args.size() + 1);
  for (const Sort* arg : call.primitive_args) {
    // The walk carries bare pointers, while the primitive's head needs shared ones, so each sort
    // is fetched again by name.
    SortPtr sort = type_info.get_sort_by_name(arg->name());
    if (!sort) return std::nullopt;
    sorts.push_back(std::move(sort));
  }
  // The result goes last, after the arguments. For a call of two arguments `sorts` holds three
  // entries, and the chosen head takes the first two as its input.
  sorts.push_back(output);
  std::optional<ResolvedCall> chosen;
  for (const PrimitiveEntry& entry : *prims) {
    if (!primitive_accepts(entry, sorts, type_info)) continue;
    if (chosen) return std::nullopt;
    chosen = ResolvedCall::primitive(
        SpecializedPrimitive{entry, std::vector<SortPtr>(sorts.begin(), sorts.end() - 1), output});
  }
  return chosen;
}

}  // namespace

std::optional<SignatureSorts> signature_sorts(const TypeInfo& type_info, const Expr& expr,
                                              const ContextBindings& bindings) {
  SignatureSorts out;
  Walked root = build_expr<Walked>(
      expr,
      [&](const Expr& leaf) -> Walked {
        if (leaf.is_lit()) return Walked::of(literal_sort(type_info, leaf.as_lit().lit).get());
        out.reads_variables = true;
        const SortPtr* sort = variable_sort(type_info, leaf.as_var().var, bindings);
        return Walked::of(sort == nullptr ? nullptr : sort->get());
      },
      [&](const Expr::CallNode& call, std::vector<Walked> args) -> Walked {
        const auto* prims = type_info.get_prims(call.head);
        if (prims != nullptr && !prims->empty()) {
          // Its result waits for the parent; its arguments must be settled.
          if (type_info.get_func_type(call.head) != nullptr) return Walked::of(nullptr);
          // The place is read before the null entry is pushed: with two calls already recorded it
          // is 2, the index that entry then gets.
          Walked pending{nullptr, &call, {}, out.heads.size()};
          pending.primitive_args.reserve(args.size());
          for (const Walked& arg : args) {
            // A pending primitive has no sort either, so a primitive call directly inside another
            // one gives up here.
            if (arg.sort == nullptr) return Walked::of(nullptr);
            pending.primitive_args.push_back(arg.sort);
          }
          out.heads.push_back(nullptr);
          return pending;
        }
        const FuncType* func = type_info.get_func_type(call.head);
        if (func == nullptr || func->input.size() != args.size()) return Walked::of(nullptr);
        for (std::size_t i = 0; i < args.size(); ++i) {
          if (args[i].primitive != nullptr) {
            std::optional<ResolvedCall> head = primitive_head(type_info, args[i], func->input[i]);
            // Nothing is undone on giving up: `out` may be left incomplete, but the failure
            // reaches the root and `out` is dropped.
            if (!head) return Walked::of(nullptr);
            out.primitives.emplace_back(args[i].place, std::move(*head));
            continue;
          }
          if (args[i].sort == nullptr || !same_sort(args[i].sort, func->input[i].get())) return Walked::of(nullptr);
        }
        // Pushed after the arguments have recorded their own calls, so f(g(x), h(y)) yields g, h,
        // f.
        out.heads.push_back(func);
        return Walked::of(func->output.get());
      });
  // This also turns away a primitive call at the root, which has no parent to fix its result.
  if (root.sort == nullptr) return std::nullopt;
  // Heads are filed when the parent is reached, which may be out of order. In f(p(), g(q())) with
  // p and q primitives, p has place 0 and q place 1, but g settles q before f settles p.
  std::sort(out.primitives.begin(), out.primitives.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

ResolvedExpr resolve_by_signatures(const TypeInfo& type_info, const Expr& expr, const ContextBindings& bindings,
                                   const SignatureSorts& sorts) {
  // Counts calls only; leaves do not advance it. It matches the places in `heads` because both
  // walks go through build_expr.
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
        return ResolvedExpr::call(call.span, sorts.head_at(next++, heads), std::move(args));
      });
}

void draw_call_names(SymbolGen& symbol_gen, const Expr& expr) {
  visit_expr(expr, [&](const Expr& e) {
    if (e.is_call()) symbol_gen.fresh(e.as_call().head);
  });
}

}  // namespace sarvik
