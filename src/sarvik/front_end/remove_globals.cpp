// Global removal over every kind of resolved command.
#include "sarvik/front_end/remove_globals.h"

#include "sarvik/front_end/syntax_walks.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

namespace {

using RC = ResolvedCommand;

// Removes top-level globals from resolved commands: a let becomes the declaration of a function
// without inputs plus an action that stores the value, and each reference becomes a call of that
// function. The plain form declares a table and sets it; the proof form declares a constructor and
// unions it with the value. Both entry points pass a command through through_fails, which strips
// enclosing fails, hands the core to globals_one or proof_globals_one, and wraps the result again.
// Lets and rules are handled there, and other commands go on to globals_rest.
bool globals_is_reference(const ResolvedExpr& expr) { return expr.is_var() && expr.as_var().var.is_global_ref; }

ResolvedExpr globals_lookup(const ResolvedVar& var, const Span& span) {
  return ResolvedExpr::call(span, resolved_var_to_call(var), {});
}

// Body references become direct lookups, while the actions read a variable that the query binds. A
// rule with body (R x) and action (set (S x) g) gets the extra fact (= (g) v) and the action (set
// (S x) v), where v is fresh. All actions are scanned before one is rewritten, so every use of a
// global ends up with the same variable.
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
      // Scan and rewrite must reach the same expressions; a global found only by the rewrite would
      // have no fact binding its variable, so this stops.
      auto it = fresh.find(e.as_var().var);
      if (it == fresh.end()) {
        throw corvane::InternalError("a global of a rule's actions is missing from the rule's rewrite map");
      }
      return it->second;
    }));
  }
  return ResolvedRule{rule.span, std::move(head), std::move(body), rule.name, rule.ruleset};
}

// Looks at body and actions alike, since a reference in either place forces a rewrite.
bool reads_globals(const RC::Rule& rule) {
  bool found = false;
  auto look = [&](const ResolvedExpr& e) { found = found || globals_is_reference(e); };
  for (const ResolvedFact& fact : rule.body) {
    if (fact.is_eq()) {
      visit_expr(fact.as_eq().left, look);
      visit_expr(fact.as_eq().right, look);
    } else {
      visit_expr(fact.as_fact(), look);
    }
  }
  for (const ResolvedAction& action : rule.head) visit_action_exprs(action, look);
  return found;
}

// The table or constructor without inputs that a top-level let declares:
// hidden from extraction, marked as a let binding.
ResolvedFunctionDecl global_declaration(const ResolvedAction::LetNode& let, const SortPtr& sort, ResolvedCall head) {
  ResolvedFunctionDecl decl;
  decl.name = let.var.name;
  // Taken from the head, so one function serves both modes: a table in the plain form, a
  // constructor in proof mode. It must be read before the head is moved into resolved_schema.
  decl.subtype = head.as_func().subtype;
  decl.schema = Schema{{}, sort->name()};
  decl.resolved_schema = std::move(head);
  decl.unextractable = true;
  decl.internal_let = true;
  decl.span = let.span;
  return decl;
}

// The commands both kinds of removal treat alike: every global reference
// of their expressions replaced by `replace`.
template <class Replace>
void globals_rest(RC command, const Replace& replace, std::vector<RC>& out) {
  auto rebuild_all = [&](const std::vector<ResolvedExpr>& exprs) {
    std::vector<ResolvedExpr> rebuilt;
    rebuilt.reserve(exprs.size());
    for (const auto& e : exprs) rebuilt.push_back(rebuild_expr(e, replace));
    return rebuilt;
  };
  // Each handler may move parts out of the command, which is owned here and not used afterwards.
  // The last handler passes on unchanged whatever has no case above. That would include a rule, so
  // callers must deal with rules and top-level lets before they come here.
  std::visit(corvane::Overloaded{
                 [&](RC::Action_& c) { out.push_back(RC::Action_{rebuild_action(c.action, replace)}); },
                 [&](RC::Function& c) {
                   if (c.decl.merge) c.decl.merge = rebuild_expr(*c.decl.merge, replace);
                   out.push_back(std::move(c));
                 },
                 [&](RC::Extract& c) {
                   ResolvedExpr expr = rebuild_expr(c.expr, replace);
                   // The variants field is an expression as well and may name a global, so both
                   // are rebuilt.
                   out.push_back(RC::Extract{c.span, std::move(expr), rebuild_expr(c.variants, replace)});
                 },
                 [&](RC::RunSchedule& c) {
                   out.push_back(RC::RunSchedule{rebuild_schedule(c.schedule, replace)});
                 },
                 [&](RC::Check& c) {
                   std::vector<ResolvedFact> facts;
                   for (const auto& fact : c.facts) facts.push_back(rebuild_fact(fact, replace));
                   out.push_back(RC::Check{c.span, std::move(facts)});
                 },
                 [&](RC::Output& c) { out.push_back(RC::Output{c.span, c.file, rebuild_all(c.exprs)}); },
                 [&](auto& c) { out.push_back(std::move(c)); },
             },
             command.node());
}

// The constructor without inputs that stands for a global in proof mode.
ResolvedCall global_constructor_head(const ResolvedVar& var) {
  // The declaration and every reference build their head here, so name, sort and subtype agree
  // between them.
  return ResolvedCall::func(FuncType{var.name, DeclSubtype::Constructor, {}, var.sort});
}

ResolvedExpr replace_global_by_constructor(ResolvedExpr expr) {
  if (!globals_is_reference(expr)) return expr;
  return ResolvedExpr::call(expr.span(), global_constructor_head(expr.as_var().var), {});
}

// In proof mode a global is a constructor whose one term is unioned with
// the value, and a rule reads it as that constructor's call: no fresh
// variables, no extra query atoms.
void proof_globals_one(RC command, const TypeInfo& type_info, std::vector<RC>& out) {
  if (command.is<RC::Action_>() && command.as<RC::Action_>().action.kind() == ResolvedAction::Kind::Let) {
    const auto& let = command.as<RC::Action_>().action.as<ResolvedAction::LetNode>();
    SortPtr sort = output_sort(type_info, let.expr);
    // The value is joined to the constructor by a union, which needs a sort with equality. A
    // global of any other sort cannot be expressed this way and ends in an internal error.
    if (!sort->is_eq_sort()) {
      throw corvane::InternalError("Global variable " + let.var.name + " has non-eq sort " + sort->name());
    }
    ResolvedVar global{let.var.name, sort, true};
    // The declaration goes out first, because the union after it already calls the new
    // constructor.
    out.push_back(RC::Function{global_declaration(let, sort, global_constructor_head(global))});
    // The value may use earlier globals, so it is rewritten too: with a already a global, (let b
    // (Add a a)) becomes the declaration of b and a union of (b) with (Add (a) (a)).
    out.push_back(RC::Action_{ResolvedAction::UnionNode{
        let.span, ResolvedExpr::call(let.span, global_constructor_head(global), {}),
        rebuild_expr(let.expr, replace_global_by_constructor)}});
    return;
  }
  if (command.is<RC::Rule>()) {
    const RC::Rule& rule = command.as<RC::Rule>();
    std::vector<ResolvedFact> body;
    body.reserve(rule.body.size());
    for (const ResolvedFact& fact : rule.body) body.push_back(rebuild_fact(fact, replace_global_by_constructor));
    std::vector<ResolvedAction> head;
    head.reserve(rule.head.size());
    for (const ResolvedAction& action : rule.head) head.push_back(rebuild_action(action, replace_global_by_constructor));
    out.push_back(RC::Rule{rule.span, std::move(head), std::move(body), rule.name, rule.ruleset});
    return;
  }
  globals_rest(std::move(command), replace_global_by_constructor, out);
}

std::vector<RC> globals_one(RC command, SymbolGen& gen, const TypeInfo& type_info) {
  std::vector<RC> out;
  if (command.is<RC::Action_>() && command.as<RC::Action_>().action.kind() == ResolvedAction::Kind::Let) {
    const auto& let = command.as<RC::Action_>().action.as<ResolvedAction::LetNode>();
    SortPtr sort = output_sort(type_info, let.expr);
    // The flag is set by hand because resolved_var_to_call rejects a variable that is not marked
    // as a global.
    ResolvedVar global{let.var.name, sort, true};
    out.push_back(RC::Function{global_declaration(let, sort, resolved_var_to_call(global))});
    // The set follows the declaration of its table and has no arguments, so the table holds a
    // single value. References inside the value become lookups.
    out.push_back(RC::Action_{ResolvedAction::SetNode{
        let.span, resolved_var_to_call(global), {}, rebuild_expr(let.expr, replace_global_reference)}});
    return out;
  }
  if (command.is<RC::Rule>()) {
    // A rule that reads no global is its own rewrite: a long one is not
    // copied node by node.
    if (!reads_globals(command.as<RC::Rule>())) {
      out.push_back(std::move(command));
      return out;
    }
    ResolvedRule r = globals_rewrite_rule(command.as<RC::Rule>(), gen);
    out.push_back(RC::Rule{r.span, std::move(r.head), std::move(r.body), std::move(r.name), std::move(r.ruleset)});
    return out;
  }
  globals_rest(std::move(command), replace_global_reference, out);
  return out;
}

}  // namespace

ResolvedCall resolved_var_to_call(const ResolvedVar& var) {
  // A local variable has no table behind it, so turning one into a call would refer to something
  // never declared.
  if (!var.is_global_ref) throw corvane::InternalError("resolved_var_to_call called on non-global var");
  return ResolvedCall::func(FuncType{var.name, DeclSubtype::Custom, {}, var.sort});
}

const ResolvedExpr& collect_global_ref(const ResolvedExpr& expr, SymbolGen& symbol_gen, GlobalRefMap& map) {
  if (!globals_is_reference(expr)) return expr;
  const ResolvedVar& global = expr.as_var().var;
  ResolvedVar var{symbol_gen.fresh(global.name), global.sort, false};
  // A second use of the same global draws another name and replaces the stored variable, so the
  // map keeps one entry per global. The new variable is marked as not global, which keeps it from
  // being taken for a reference again.
  map.insert_or_assign(global, ResolvedExpr::var(expr.span(), std::move(var)));
  return expr;
}

ResolvedExpr replace_global_reference(ResolvedExpr expr) {
  if (!globals_is_reference(expr)) return expr;
  return globals_lookup(expr.as_var().var, expr.span());
}

namespace {

// A chain of fail is peeled as a loop; each level wraps the last command
// of the level inside it.
template <class One>
std::vector<RC> through_fails(RC command, const One& one, const char* empty_message) {
  // Spans are collected from the outside in and reapplied in reverse, so the innermost fail is
  // wrapped first. For a fail around a let the result is the plain declaration, then a fail around
  // the set or union: the declaration itself stays outside.
  std::vector<Span> fails;
  while (command.is<RC::Fail>()) {
    auto& fail = command.as<RC::Fail>();
    fails.push_back(fail.span);
    // The inner command is detached before the assignment, because assigning to `command` destroys
    // the fail node that owned it.
    std::unique_ptr<RC> inner = fail.command.release();
    command = std::move(*inner);
  }
  std::vector<RC> out = one(std::move(command));
  for (auto it = fails.rbegin(); it != fails.rend(); ++it) {
    // Without a last command there would be nothing to carry the fail, and the expected failure
    // would silently vanish.
    if (out.empty()) throw corvane::InternalError(empty_message);
    RC last = std::move(out.back());
    out.back() = RC::Fail{*it, Box<RC>(std::move(last))};
  }
  return out;
}

}  // namespace

// The generator is needed only here, for the variables that rules receive; the proof form adds
// none and so takes no generator.
std::vector<ResolvedCommand> remove_globals_cmd(ResolvedCommand command, SymbolGen& symbol_gen,
                                                const TypeInfo& type_info) {
  return through_fails(
      std::move(command), [&](RC c) { return globals_one(std::move(c), symbol_gen, type_info); },
      "global removal gave no command inside a fail");
}

std::vector<ResolvedCommand> proof_remove_globals_cmd(ResolvedCommand command, const TypeInfo& type_info) {
  return through_fails(
      std::move(command),
      [&](RC c) {
        std::vector<RC> out;
        proof_globals_one(std::move(c), type_info, out);
        return out;
      },
      "remove_globals_cmd returned empty result");
}

std::vector<ResolvedCommand> proof_remove_globals(std::vector<ResolvedCommand> commands, const TypeInfo& type_info) {
  std::vector<ResolvedCommand> out;
  for (auto& command : commands) {
    for (auto& c : proof_remove_globals_cmd(std::move(command), type_info)) out.push_back(std::move(c));
  }
  return out;
}

// Results are appended in command order, so each global's declaration stays ahead of the later
// commands that call it.
std::vector<ResolvedCommand> remove_globals(std::vector<ResolvedCommand> commands, SymbolGen& symbol_gen,
                                            const TypeInfo& type_info) {
  std::vector<ResolvedCommand> out;
  for (auto& command : commands) {
    for (auto& c : remove_globals_cmd(std::move(command), symbol_gen, type_info)) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace sarvik
