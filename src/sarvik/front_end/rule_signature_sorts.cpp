// The one-walk sort settlement of rules whose calls the known sorts decide.
#include "sarvik/front_end/rule_signature_sorts.h"

#include <array>
#include <map>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sarvik/front_end/constraint.h"
#include "sarvik/front_end/signature_sorts.h"
#include "sarvik/front_end/syntax_walks.h"
#include "sarvik/front_end/type_constraint.h"

namespace sarvik {

namespace rule_signature_sorts_detail {

// Sorts are compared as objects: the solver compares names, so where two
// objects share a name the one it keeps would depend on constraint order,
// and such a rule is left to it.
class RuleSortWalk {
 public:
  explicit RuleSortWalk(const TypeInfo& type_info) : type_info_(type_info) {}

  std::optional<ResolvedCommand::Rule> run(const DesugaredCommand::Rule& rule) {
    // Most actions of a long rule bind a let.
    locals_.reserve(rule.head.size());
    std::optional<std::vector<ResolvedFact>> body = each(rule.body, [&](const Fact& f) { return fact(f); });
    if (!body) return std::nullopt;
    // Only the body binds variables so far; the actions may read no other.
    body_done_ = true;
    std::optional<std::vector<ResolvedAction>> head = each(rule.head, [&](const Action& a) { return action(a); });
    if (!head) return std::nullopt;
    return ResolvedCommand::Rule{rule.span, std::move(*head), std::move(*body), rule.name, rule.ruleset};
  }

 private:
  // The declared function a call may name, or null when primitives share
  // its name or none is declared.
  const FuncType* function(const std::string& head) const {
    const auto* prims = type_info_.get_prims(head);
    if (prims != nullptr && !prims->empty()) return nullptr;
    return type_info_.get_func_type(head);
  }

  ResolvedCall head(const FuncType& func) { return heads_.head(func); }

  const SortPtr* global_sort(const std::string& name) const {
    auto it = type_info_.global_sorts().find(name);
    return it == type_info_.global_sorts().end() ? nullptr : &it->second;
  }

  const SortPtr* local_sort(const std::string& name) const {
    auto it = locals_.find(name);
    return it == locals_.end() ? nullptr : &it->second;
  }

  // A leaf's resolved form. A body variable met before any sort is known
  // for it is returned without one, for its call to settle; elsewhere such
  // a variable is unbound and gives up.
  ResolvedExpr leaf(const Expr& e) {
    if (e.is_lit()) return ResolvedExpr::lit(e.span(), e.as_lit().lit);
    const std::string& name = e.as_var().var;
    // No local takes a global's name (such a let is refused, and only a
    // name that is neither gets a sort settled), so most leaves, the
    // rule's own variables, are found by one lookup.
    if (const SortPtr* sort = local_sort(name)) return ResolvedExpr::var(e.span(), ResolvedVar{name, *sort, false});
    if (const SortPtr* sort = global_sort(name)) return ResolvedExpr::var(e.span(), ResolvedVar{name, *sort, true});
    if (body_done_) failed_ = true;
    return ResolvedExpr::var(e.span(), ResolvedVar{name, nullptr, false});
  }

  // Gives `e` the sort `wanted` if it is a variable still without one;
  // false when its sort is another.
  bool settle(ResolvedExpr& e, const SortPtr& wanted) {
    if (e.is_var() && e.as_var().var.sort == nullptr) {
      const std::string& name = e.as_var().var.name;
      // An earlier place in the same fact may have fixed it since.
      const SortPtr* known = local_sort(name);
      if (known == nullptr) known = &locals_.emplace(name, wanted).first->second;
      e = ResolvedExpr::var(e.span(), ResolvedVar{name, *known, false});
    }
    return sort_of(e) == wanted;
  }

  const SortPtr& sort_of(const ResolvedExpr& e) {
    if (e.is_lit()) {
      SortPtr& known = literal_sorts_[static_cast<std::size_t>(e.as_lit().lit.kind())];
      if (!known) known = literal_sort(type_info_, e.as_lit().lit);
      return known;
    }
    if (e.is_var()) return e.as_var().var.sort;
    return e.as_call().head.output_sort();
  }

  // The arguments checked against the function's inputs.
  bool fits_inputs(const FuncType& func, std::vector<ResolvedExpr>& args) {
    if (func.input.size() != args.size()) return false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (!settle(args[i], func.input[i])) return false;
    }
    return true;
  }

  // The one target of a call whose name primitives carry, when the
  // arguments' sorts, all known, leave exactly one candidate that fixes the
  // result: the choice the solver collapses to once those sorts reach it.
  // Every sort a candidate brings must be the very object the walk holds,
  // as elsewhere. No candidate, several, or one that leaves the result
  // open is the solver's to report.
  std::optional<ResolvedCall> overloaded_head(const std::string& name, const std::vector<PrimitiveEntry>& prims,
                                              const std::vector<ResolvedExpr>& args) {
    PrimitiveCallKey key{&prims, {}};
    key.sorts.reserve(args.size());
    bool literal_args = false;
    for (const ResolvedExpr& arg : args) {
      const SortPtr& sort = sort_of(arg);
      if (sort == nullptr) return std::nullopt;
      key.sorts.push_back(sort.get());
      literal_args = literal_args || arg.is_lit();
    }
    // A primitive's constraints may read a literal argument (a function
    // value reads the name it is given), so only calls without literal
    // arguments share a choice.
    if (literal_args) return choose_head(name, prims, args);
    auto it = primitive_heads_.find(key);
    if (it == primitive_heads_.end()) it = primitive_heads_.emplace(std::move(key), choose_head(name, prims, args)).first;
    return it->second;
  }

  std::optional<ResolvedCall> choose_head(const std::string& name, const std::vector<PrimitiveEntry>& prims,
                                          const std::vector<ResolvedExpr>& args) {
    std::optional<ResolvedCall> chosen;
    std::size_t fitting = 0;
    if (const FuncType* func = type_info_.get_func_type(name)) {
      bool fits = func->input.size() == args.size();
      bool same = fits;
      for (std::size_t i = 0; fits && i < args.size(); ++i) {
        const SortPtr& sort = sort_of(args[i]);
        fits = func->input[i]->name() == sort->name();
        same = same && func->input[i] == sort;
      }
      if (fits) {
        if (!same) return std::nullopt;
        ++fitting;
        chosen = head(*func);
      }
    }
    // The call's terms as the solver sees them: literals as themselves,
    // every other argument a term of its own, then the result.
    std::vector<PlainAtomTerm> terms;
    terms.reserve(args.size() + 1);
    for (std::size_t i = 0; i < args.size(); ++i) {
      terms.push_back(args[i].is_lit() ? PlainAtomTerm::literal(Span(), args[i].as_lit().lit)
                                       : PlainAtomTerm::var(Span(), std::to_string(i)));
    }
    terms.push_back(PlainAtomTerm::var(Span(), "result"));
    for (const PrimitiveEntry& entry : prims) {
      // The primitive's own constraints first, so that a sort object of
      // its own shows in the assignment even where the names agree.
      TypeProblem problem;
      problem.constraints = entry.primitive->get_type_constraints(Span())->get(terms, type_info_);
      for (std::size_t i = 0; i < args.size(); ++i) {
        problem.constraints.push_back(assign_constraint(terms[i], sort_of(args[i])));
      }
      auto solved = std::move(problem).solve(sort_key);
      if (!solved.ok()) continue;
      for (std::size_t i = 0; i < args.size(); ++i) {
        const SortPtr* held = solved.value().get(terms[i]);
        if (held == nullptr || *held != sort_of(args[i])) return std::nullopt;
      }
      const SortPtr* output = solved.value().get(terms.back());
      if (output == nullptr || ++fitting > 1) return std::nullopt;
      std::vector<SortPtr> input;
      input.reserve(args.size());
      for (const ResolvedExpr& arg : args) input.push_back(sort_of(arg));
      chosen = ResolvedCall::primitive(SpecializedPrimitive{entry, std::move(input), *output});
    }
    if (fitting != 1) return std::nullopt;
    return chosen;
  }

  std::optional<ResolvedExpr> expr(const Expr& root) {
    ResolvedExpr built = build_expr<ResolvedExpr>(
        root, [&](const Expr& e) { return leaf(e); },
        [&](const Expr::CallNode& call, std::vector<ResolvedExpr> args) {
          if (!failed_) {
            const auto* prims = type_info_.get_prims(call.head);
            if (prims != nullptr && !prims->empty()) {
              if (std::optional<ResolvedCall> chosen = overloaded_head(call.head, *prims, args)) {
                return ResolvedExpr::call(call.span, std::move(*chosen), std::move(args));
              }
            } else if (const FuncType* func = type_info_.get_func_type(call.head); func != nullptr &&
                                                                                 fits_inputs(*func, args)) {
              return ResolvedExpr::call(call.span, head(*func), std::move(args));
            }
          }
          failed_ = true;
          return ResolvedExpr::lit(call.span, Literal::unit());
        });
    if (failed_) return std::nullopt;
    return built;
  }

  // f of every element in order, or none once one gives none.
  template <class In, class F>
  static auto each(const std::vector<In>& list, F&& f)
      -> std::optional<std::vector<typename std::invoke_result_t<F&, const In&>::value_type>> {
    std::vector<typename std::invoke_result_t<F&, const In&>::value_type> out;
    out.reserve(list.size());
    for (const In& item : list) {
      auto resolved = f(item);
      if (!resolved) return std::nullopt;
      out.push_back(std::move(*resolved));
    }
    return out;
  }

  std::optional<std::vector<ResolvedExpr>> exprs(const std::vector<Expr>& list) {
    return each(list, [&](const Expr& e) { return expr(e); });
  }

  std::optional<ResolvedFact> fact(const Fact& fact) {
    if (!fact.is_eq()) {
      // A bare variable or literal is no atom: the solver decides it.
      if (!fact.as_fact().is_call()) return std::nullopt;
      std::optional<ResolvedExpr> e = expr(fact.as_fact());
      if (!e) return std::nullopt;
      return ResolvedFact::fact(std::move(*e));
    }
    std::optional<ResolvedExpr> left = expr(fact.as_eq().left);
    if (!left) return std::nullopt;
    std::optional<ResolvedExpr> right = expr(fact.as_eq().right);
    if (!right) return std::nullopt;
    // One side must bring a sort; the other takes it.
    if (left->is_var() && left->as_var().var.sort == nullptr) {
      if (right->is_var() && right->as_var().var.sort == nullptr) {
        const SortPtr* known = local_sort(right->as_var().var.name);
        if (known == nullptr) return std::nullopt;
        if (!settle(*right, *known)) return std::nullopt;
      }
      if (!settle(*left, sort_of(*right))) return std::nullopt;
    }
    if (!settle(*right, sort_of(*left))) return std::nullopt;
    return ResolvedFact::eq(fact.as_eq().span, std::move(*left), std::move(*right));
  }

  std::optional<ResolvedAction> action(const Action& action) {
    using A = Action;
    using R = ResolvedAction;
    switch (action.kind()) {
      case A::Kind::Let: {
        const auto& let = action.as<A::LetNode>();
        // A rebound name is AlreadyDefined; a global's name would make
        // later reads of it global.
        if (local_sort(let.var) != nullptr || global_sort(let.var) != nullptr) return std::nullopt;
        std::optional<ResolvedExpr> value = expr(let.expr);
        if (!value) return std::nullopt;
        SortPtr sort = sort_of(*value);
        locals_.emplace(let.var, sort);
        return R(R::LetNode{let.span, ResolvedVar{let.var, std::move(sort), false}, std::move(*value)});
      }
      case A::Kind::Set: {
        const auto& set = action.as<A::SetNode>();
        const FuncType* func = function(set.head);
        if (func == nullptr || func->subtype == DeclSubtype::Constructor) return std::nullopt;
        std::optional<std::vector<ResolvedExpr>> args = exprs(set.args);
        if (!args || !fits_inputs(*func, *args)) return std::nullopt;
        std::optional<ResolvedExpr> value = expr(set.value);
        if (!value || sort_of(*value) != func->output) return std::nullopt;
        return R(R::SetNode{set.span, head(*func), std::move(*args), std::move(*value)});
      }
      case A::Kind::Change: {
        const auto& change = action.as<A::ChangeNode>();
        const FuncType* func = function(change.head);
        if (func == nullptr) return std::nullopt;
        std::optional<std::vector<ResolvedExpr>> args = exprs(change.args);
        if (!args || !fits_inputs(*func, *args)) return std::nullopt;
        return R(R::ChangeNode{change.span, change.change, head(*func), std::move(*args)});
      }
      case A::Kind::Union: {
        const auto& u = action.as<A::UnionNode>();
        std::optional<ResolvedExpr> left = expr(u.left);
        if (!left) return std::nullopt;
        std::optional<ResolvedExpr> right = expr(u.right);
        if (!right) return std::nullopt;
        SortPtr sort = sort_of(*left);
        if (sort != sort_of(*right) || !type_info_.is_unionable(*sort)) return std::nullopt;
        return R(R::UnionNode{u.span, std::move(*left), std::move(*right)});
      }
      case A::Kind::Panic: {
        const auto& panic = action.as<A::PanicNode>();
        return R(R::PanicNode{panic.span, panic.message});
      }
      case A::Kind::Expr: {
        const auto& e = action.as<A::ExprNode>();
        std::optional<ResolvedExpr> value = expr(e.expr);
        if (!value) return std::nullopt;
        return R(R::ExprNode{e.span, std::move(*value)});
      }
    }
    return std::nullopt;
  }

  const TypeInfo& type_info_;
  // The sorts of the rule's own variables; only looked up, never iterated.
  std::unordered_map<std::string, SortPtr> locals_;
  SharedHeads heads_;
  // The choice for each primitive name and argument sorts met so far.
  struct PrimitiveCallKey {
    const std::vector<PrimitiveEntry>* prims;
    std::vector<const Sort*> sorts;
    friend bool operator<(const PrimitiveCallKey& a, const PrimitiveCallKey& b) {
      return std::tie(a.prims, a.sorts) < std::tie(b.prims, b.sorts);
    }
  };
  std::map<PrimitiveCallKey, std::optional<ResolvedCall>> primitive_heads_;
  // By literal kind, looked up once.
  std::array<SortPtr, 5> literal_sorts_;
  bool body_done_ = false;
  bool failed_ = false;
};

// The body's calls before their arguments, as flattening draws them.
void draw_preorder(SymbolGen& symbol_gen, const Expr& root) {
  visit_expr_preorder(root, [&](const Expr& e) {
    if (e.is_call()) symbol_gen.fresh(e.as_call().head);
    return false;
  });
}

}  // namespace rule_signature_sorts_detail

std::optional<ResolvedCommand::Rule> resolve_rule_by_signatures(const TypeInfo& type_info,
                                                                const DesugaredCommand::Rule& rule) {
  return rule_signature_sorts_detail::RuleSortWalk(type_info).run(rule);
}

void draw_rule_check_names(SymbolGen& symbol_gen, const DesugaredCommand::Rule& rule) {
  using rule_signature_sorts_detail::draw_preorder;
  for (const Fact& fact : rule.body) {
    if (fact.is_eq()) {
      draw_preorder(symbol_gen, fact.as_eq().left);
      draw_preorder(symbol_gen, fact.as_eq().right);
    } else {
      draw_preorder(symbol_gen, fact.as_fact());
    }
  }
  // The lowering of the actions; it lowers a set's or change's arguments
  // before drawing for its head, in the order of visit_action_exprs.
  for (const Action& action : rule.head) {
    visit_action_exprs(action, [&](const Expr& e) {
      if (e.is_call()) symbol_gen.fresh(e.as_call().head);
    });
    if (action.kind() == Action::Kind::Set) symbol_gen.fresh(action.as<Action::SetNode>().head);
    if (action.kind() == Action::Kind::Change) symbol_gen.fresh(action.as<Action::ChangeNode>().head);
  }
  // The constraints of the changes.
  for (const Action& action : rule.head) {
    if (action.kind() == Action::Kind::Change) symbol_gen.fresh(action.as<Action::ChangeNode>().head);
  }
}

}  // namespace sarvik
