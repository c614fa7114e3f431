// Global removal over every kind of resolved command.
#include "sarvik/front_end/remove_globals.h"

#include "sarvik/front_end/syntax_walks.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

namespace {

using RC = ResolvedCommand;

bool globals_is_reference(const ResolvedExpr& expr) { return expr.is_var() && expr.as_var().var.is_global_ref; }

ResolvedExpr globals_lookup(const ResolvedVar& var, const Span& span) {
  return ResolvedExpr::call(span, resolved_var_to_call(var), {});
}

ResolvedRule globals_rewrite_rule(const RC::Rule& rule, SymbolGen& gen) {
  // Insertion-ordered, so the appended facts come in the order of the
  // globals' first use in the actions.
  GlobalRefMap fresh;
  for (const ResolvedAction& action : rule.head) {
    visit_action_exprs(action, [&](const ResolvedExpr& e) { collect_global_ref(e, gen, fresh); });
  }
  std::vector<ResolvedFact> body;
  body.reserve(rule.body.size() + fresh.size());
  for (const ResolvedFact& fact : rule.body) body.push_back(rebuild_fact(fact, replace_global_reference));
  for (const auto& [global, var] : fresh) {
    body.push_back(ResolvedFact::eq(var.span(), globals_lookup(global, var.span()), var));
  }
  std::vector<ResolvedAction> head;
  head.reserve(rule.head.size());
  for (const ResolvedAction& action : rule.head) {
    head.push_back(rebuild_action(action, [&](ResolvedExpr e) {
      if (!globals_is_reference(e)) return e;
      auto it = fresh.find(e.as_var().var);
      if (it == fresh.end()) {
        throw corvane::InternalError("a global of a rule's actions is missing from the rule's rewrite map");
      }
      return it->second;
    }));
  }
  return ResolvedRule{rule.span, std::move(head), std::move(body), rule.name, rule.ruleset};
}

std::vector<RC> globals_one(RC command, SymbolGen& gen, const TypeInfo& type_info) {
  std::vector<RC> out;
  auto rebuild_all = [](const std::vector<ResolvedExpr>& exprs) {
    std::vector<ResolvedExpr> rebuilt;
    rebuilt.reserve(exprs.size());
    for (const auto& e : exprs) rebuilt.push_back(rebuild_expr(e, replace_global_reference));
    return rebuilt;
  };
  std::visit(corvane::Overloaded{
                 [&](RC::Action_& c) {
                   if (c.action.kind() != ResolvedAction::Kind::Let) {
                     out.push_back(RC::Action_{rebuild_action(c.action, replace_global_reference)});
                     return;
                   }
                   const auto& let = c.action.as<ResolvedAction::LetNode>();
                   SortPtr sort = output_sort(type_info, let.expr);
                   ResolvedVar global{let.var.name, sort, true};
                   ResolvedFunctionDecl decl;
                   decl.name = let.var.name;
                   decl.subtype = DeclSubtype::Custom;
                   decl.schema = Schema{{}, sort->name()};
                   decl.resolved_schema = resolved_var_to_call(global);
                   decl.unextractable = true;
                   decl.internal_let = true;
                   decl.span = let.span;
                   out.push_back(RC::Function{std::move(decl)});
                   out.push_back(RC::Action_{ResolvedAction::SetNode{
                       let.span, resolved_var_to_call(global), {}, rebuild_expr(let.expr, replace_global_reference)}});
                 },
                 [&](RC::Rule& c) {
                   ResolvedRule r = globals_rewrite_rule(c, gen);
                   out.push_back(RC::Rule{r.span, std::move(r.head), std::move(r.body), std::move(r.name),
                                          std::move(r.ruleset)});
                 },
                 [&](RC::Function& c) {
                   if (c.decl.merge) c.decl.merge = rebuild_expr(*c.decl.merge, replace_global_reference);
                   out.push_back(std::move(c));
                 },
                 [&](RC::Extract& c) {
                   ResolvedExpr expr = rebuild_expr(c.expr, replace_global_reference);
                   out.push_back(RC::Extract{c.span, std::move(expr), rebuild_expr(c.variants, replace_global_reference)});
                 },
                 [&](RC::RunSchedule& c) {
                   out.push_back(RC::RunSchedule{rebuild_schedule(c.schedule, replace_global_reference)});
                 },
                 [&](RC::Check& c) {
                   std::vector<ResolvedFact> facts;
                   for (const auto& fact : c.facts) facts.push_back(rebuild_fact(fact, replace_global_reference));
                   out.push_back(RC::Check{c.span, std::move(facts)});
                 },
                 [&](RC::Output& c) { out.push_back(RC::Output{c.span, c.file, rebuild_all(c.exprs)}); },
                 [&](auto& c) { out.push_back(std::move(c)); },
             },
             command.node());
  return out;
}

}  // namespace

ResolvedCall resolved_var_to_call(const ResolvedVar& var) {
  if (!var.is_global_ref) throw corvane::InternalError("resolved_var_to_call called on non-global var");
  return ResolvedCall::func(FuncType{var.name, DeclSubtype::Custom, {}, var.sort});
}

const ResolvedExpr& collect_global_ref(const ResolvedExpr& expr, SymbolGen& symbol_gen, GlobalRefMap& map) {
  if (!globals_is_reference(expr)) return expr;
  const ResolvedVar& global = expr.as_var().var;
  ResolvedVar var{symbol_gen.fresh(global.name), global.sort, false};
  map.insert_or_assign(global, ResolvedExpr::var(expr.span(), std::move(var)));
  return expr;
}

ResolvedExpr replace_global_reference(ResolvedExpr expr) {
  if (!globals_is_reference(expr)) return expr;
  return globals_lookup(expr.as_var().var, expr.span());
}

std::vector<ResolvedCommand> remove_globals_cmd(ResolvedCommand command, SymbolGen& symbol_gen,
                                                const TypeInfo& type_info) {
  // A chain of fail is peeled as a loop; each level wraps the last command
  // of the level inside it.
  std::vector<Span> fails;
  while (command.is<RC::Fail>()) {
    auto& fail = command.as<RC::Fail>();
    fails.push_back(fail.span);
    std::unique_ptr<RC> inner = fail.command.release();
    command = std::move(*inner);
  }
  std::vector<RC> out = globals_one(std::move(command), symbol_gen, type_info);
  for (auto it = fails.rbegin(); it != fails.rend(); ++it) {
    if (out.empty()) throw corvane::InternalError("global removal gave no command inside a fail");
    RC last = std::move(out.back());
    out.back() = RC::Fail{*it, Box<RC>(std::move(last))};
  }
  return out;
}

std::vector<ResolvedCommand> remove_globals(std::vector<ResolvedCommand> commands, SymbolGen& symbol_gen,
                                            const TypeInfo& type_info) {
  std::vector<ResolvedCommand> out;
  for (auto& command : commands) {
    for (auto& c : remove_globals_cmd(std::move(command), symbol_gen, type_info)) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace sarvik
