// Checking commands: declarations, globals, rules, schedules and the
// commands that carry expressions or facts.
#include "sarvik/front_end/command_typecheck.h"

#include <memory>
#include <utility>
#include <vector>

#include "sarvik/front_end/expression_typecheck.h"
#include "sarvik/front_end/rule_typecheck.h"
#include "sarvik/front_end/variable_names.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

namespace command_typecheck_detail {

using D = DesugaredCommand;
using R = ResolvedCommand;
using Checked = corvane::Result<R, TypeError>;

// Turns each desugared command into its resolved form, registering what it declares in the host's
// TypeInfo on the way. typecheck_command peels off `fail` wrappers and hands the inner command to
// check_one, which dispatches on its kind to the helpers here or to the expression and rule
// checkers. Sorts, functions and globals share that one registry, so the order of checks and
// registrations within a helper decides both which error is reported and what a failed command
// leaves behind.
TypeError named(TypeError::Kind kind, std::string name, const Span& span) {
  return TypeError::named(kind, std::move(name), span);
}

// For sorts the checker itself relies on, such as i64. A missing one is an internal fault and not
// a user error, so it throws and callers get a non-null sort.
SortPtr registered_sort(const TypeInfo& type_info, const std::string& name) {
  SortPtr sort = type_info.get_sort_by_name(name);
  if (!sort) throw corvane::InternalError("the built-in sort " + name + " is not registered");
  return sort;
}

// Without a presort the name becomes a new EqSort. With one, the presort's maker builds the sort
// from the declared name and arguments, and its error is passed on unchanged.
Checked check_sort(FrontEndHost& host, const D::Sort& c) {
  TypeInfo& type_info = host.type_info();
  // Function and sort names may not overlap. typecheck_function makes the opposite check, so the
  // clash is caught whichever is declared first.
  if (type_info.get_func_type(c.name)) {
    return corvane::err(named(TypeError::Kind::FunctionAlreadyBound, c.name, c.span));
  }
  SortPtr sort;
  if (!c.presort) {
    sort = std::make_shared<EqSort>(c.name);
  } else {
    const PresortConstructor* make = type_info.get_presort(c.presort->first);
    if (!make) return corvane::err(named(TypeError::Kind::PresortNotFound, c.presort->first, c.span));
    SortPtr made = CORVANE_TRY((*make)(type_info, c.name, c.presort->second));
    sort = std::move(made);
  }
  // Comes before the non-unionable mark, so a sort the host refuses leaves no mark under its name.
  CORVANE_TRY(host.add_arcsort(std::move(sort), c.span));
  if (!c.unionable) type_info.non_unionable_sorts().insert(c.name);
  return R(R::Sort{c.span, c.name, c.presort, c.uf, c.proof_func, c.unionable});
}

// A global's value is checked with no local bindings. Its sort is read off the resolved
// expression, since a let declares none.
Checked check_global_let(FrontEndHost& host, const Action::LetNode& let) {
  TypeInfo& type_info = host.type_info();
  ResolvedExpr expr = CORVANE_TRY(typecheck_expr(type_info, host.symbol_gen(), let.expr, ContextBindings()));
  SortPtr sort = output_sort(type_info, expr);
  // Must pass before the global is recorded, or a refused name would still resolve in later
  // commands.
  CORVANE_TRY(host.check_global_prefix(let.span, let.var));
  // emplace does nothing when the name is present: after a first binding as i64, a second one as
  // another sort leaves i64 in the table, while the variable returned below carries the new sort.
  type_info.global_sorts().emplace(let.var, sort);
  ResolvedVar var{let.var, std::move(sort), false};
  return R(R::Action_{ResolvedAction(ResolvedAction::LetNode{let.span, std::move(var), std::move(expr)})});
}

Checked check_extract(FrontEndHost& host, const D::Extract& c) {
  const TypeInfo& type_info = host.type_info();
  ResolvedExpr expr = CORVANE_TRY(typecheck_expr(type_info, host.symbol_gen(), c.expr, ContextBindings()));
  ResolvedExpr variants = CORVANE_TRY(typecheck_expr(type_info, host.symbol_gen(), c.variants, ContextBindings()));
  SortPtr actual = output_sort(type_info, variants);
  // Sorts are compared by name, as in inference. The variants expression must be an i64; the
  // extracted expression may have any sort that checks.
  if (actual->name() != "i64") {
    return corvane::err(TypeError::mismatch(c.variants, registered_sort(type_info, "i64"), std::move(actual)));
  }
  return R(R::Extract{c.span, std::move(expr), std::move(variants)});
}

// The name must be a declared function and also a constructor. The two failures have separate
// error kinds, and the lookup has to come first because the subtype is read from its result.
Checked check_prove_exists(const TypeInfo& type_info, const D::ProveExists& c) {
  const FuncType* type = type_info.get_func_type(c.constructor);
  if (!type) return corvane::err(named(TypeError::Kind::UnboundFunction, c.constructor, c.span));
  if (type->subtype != DeclSubtype::Constructor) {
    return corvane::err(named(TypeError::Kind::ProveExistsRequiresConstructor, c.constructor, c.span));
  }
  return R(R::ProveExists{c.span, ResolvedCall::func(*type)});
}

// Every command but `fail`.
Checked check_one(FrontEndHost& host, const D& command, RuleReads reads) {
  TypeInfo& type_info = host.type_info();
  SymbolGen& gen = host.symbol_gen();
  return std::visit(
      corvane::Overloaded{
          [&](const D::Sort& c) { return check_sort(host, c); },
          [&](const D::Function& c) -> Checked {
            ResolvedFunctionDecl decl = CORVANE_TRY(typecheck_function(type_info, gen, c.decl));
            // Reached only once the declaration has passed, so a failed one adds no global. The
            // global's sort is the function's output sort, not a function type.
            if (decl.internal_let) type_info.global_sorts()[decl.name] = decl.resolved_schema.as_func().output;
            return R(R::Function{std::move(decl)});
          },
          [&](const D::AddRuleset& c) -> Checked { return R(R::AddRuleset{c.span, c.name}); },
          [&](const D::UnstableCombinedRuleset& c) -> Checked {
            return R(R::UnstableCombinedRuleset{c.span, c.name, c.members});
          },
          [&](const D::Rule& c) -> Checked {
            R::Rule rule = CORVANE_TRY(typecheck_rule(type_info, c, gen, reads));
            // Takes the resolved rule, so it can only follow typecheck_rule; a rule with both a
            // type error and a bad variable name reports the type error.
            CORVANE_TRY(check_rule_variable_names(rule, host));
            return R(std::move(rule));
          },
          [&](const D::Action_& c) -> Checked {
            // A top-level let declares a global and needs the registry updated, so it is split off
            // here. Other actions are checked with empty bindings and register nothing here.
            if (c.action.kind() == Action::Kind::Let) return check_global_let(host, c.action.as<Action::LetNode>());
            ResolvedAction action = CORVANE_TRY(typecheck_action(type_info, gen, c.action, ContextBindings()));
            return R(R::Action_{std::move(action)});
          },
          [&](const D::Extract& c) { return check_extract(host, c); },
          [&](const D::RunSchedule& c) -> Checked {
            ResolvedSchedule schedule = CORVANE_TRY(typecheck_schedule(type_info, gen, c.schedule));
            return R(R::RunSchedule{std::move(schedule)});
          },
          [&](const D::PrintOverallStatistics& c) -> Checked { return R(R::PrintOverallStatistics{c.span, c.file}); },
          [&](const D::Check& c) -> Checked {
            std::vector<ResolvedFact> facts = CORVANE_TRY(typecheck_facts(type_info, gen, c.facts));
            return R(R::Check{c.span, std::move(facts)});
          },
          [&](const D::PrintFunction& c) -> Checked {
            // The table name is copied without a lookup at this point, as it is for print-size and
            // input.
            return R(R::PrintFunction{c.span, c.table, c.rows, c.file, c.mode});
          },
          [&](const D::ProveExists& c) { return check_prove_exists(type_info, c); },
          [&](const D::PrintSize& c) -> Checked { return R(R::PrintSize{c.span, c.table}); },
          [&](const D::Output& c) -> Checked {
            std::vector<ResolvedExpr> exprs;
            exprs.reserve(c.exprs.size());
            for (const auto& e : c.exprs) {
              // The first expression that fails ends the whole command, and the ones already
              // resolved are dropped.
              ResolvedExpr checked = CORVANE_TRY(typecheck_expr(type_info, gen, e, ContextBindings()));
              exprs.push_back(std::move(checked));
            }
            return R(R::Output{c.span, c.file, std::move(exprs)});
          },
          [&](const D::Push& c) -> Checked { return R(R::Push{c.count}); },
          [&](const D::Pop& c) -> Checked { return R(R::Pop{c.span, c.count}); },
          [&](const D::Fail&) -> Checked { throw corvane::InternalError("a fail chain reached the single check"); },
          [&](const D::Input& c) -> Checked { return R(R::Input{c.span, c.table, c.file}); },
          [&](const D::UserDefined& c) -> Checked { return R(R::UserDefined{c.span, c.name, c.args}); },
      },
      command.node());
}

}  // namespace command_typecheck_detail

corvane::Result<ResolvedFunctionDecl, TypeError> typecheck_function(TypeInfo& type_info, SymbolGen& symbol_gen,
                                                                    const FunctionDecl& decl) {
  using K = TypeError::Kind;
  using command_typecheck_detail::named;
  // Checks run from name clashes to undefined sorts to redeclaration, and the first failure wins:
  // redeclaring a function with an unknown input sort reports UndefinedSort, not
  // FunctionAlreadyBound.
  if (type_info.get_sort_by_name(decl.name)) return corvane::err(named(K::SortAlreadyBound, decl.name, decl.span));
  if (type_info.is_primitive(decl.name)) return corvane::err(named(K::PrimitiveAlreadyBound, decl.name, decl.span));
  if (decl.term_constructor && decl.schema.input.empty()) {
    return corvane::err(named(K::TermConstructorNoInputs, decl.name, decl.span));
  }
  // The output is null until it is looked up below; the type is registered only after that lookup
  // succeeds.
  FuncType type{decl.name, decl.subtype, {}, nullptr};
  for (const auto& input : decl.schema.input) {
    SortPtr sort = type_info.get_sort_by_name(input);
    if (!sort) return corvane::err(named(K::UndefinedSort, input, decl.span));
    type.input.push_back(std::move(sort));
  }
  type.output = type_info.get_sort_by_name(decl.schema.output);
  if (!type.output) return corvane::err(named(K::UndefinedSort, decl.schema.output, decl.span));
  // Has to precede registration. withdraw erases by name, so without this check a failed
  // redeclaration would remove the earlier function's type.
  if (type_info.get_func_type(decl.name)) return corvane::err(named(K::FunctionAlreadyBound, decl.name, decl.span));

  // Registered before the merge is checked, so a merge may read the
  // function itself; withdrawn again when a later check fails.
  type_info.func_types().emplace(decl.name, type);
  auto withdraw = [&](TypeError error) {
    type_info.func_types().erase(decl.name);
    return corvane::err(std::move(error));
  };
  // Runs after registration, so its error has to go through withdraw.
  if (decl.subtype == DeclSubtype::Constructor && !type.output->is_eq_sort()) {
    return withdraw(named(K::ConstructorOutputNotSort, decl.name, decl.span));
  }
  std::optional<ResolvedExpr> merge;
  if (decl.merge) {
    ContextBindings bindings;
    // Both names get the output sort: a function with output i64 checks its merge with old and new
    // as i64.
    bindings.emplace("old", std::pair(decl.span, type.output));
    bindings.emplace("new", std::pair(decl.span, type.output));
    // The result is tested by hand because CORVANE_TRY would return at once and leave the function
    // registered.
    auto checked = typecheck_expr(type_info, symbol_gen, *decl.merge, bindings);
    if (!checked.ok()) return withdraw(std::move(checked).error());
    merge = std::move(checked).value();
  }
  return ResolvedFunctionDecl{decl.name,
                              decl.subtype,
                              decl.schema,
                              ResolvedCall::func(std::move(type)),
                              std::move(merge),
                              decl.cost,
                              decl.unextractable,
                              decl.internal_hidden,
                              decl.internal_let,
                              decl.span,
                              decl.term_constructor};
}

// Rebuilds the schedule tree recursively. Only the until facts of a run need typing; spans, repeat
// counts and rule-set names are carried over as they are.
corvane::Result<ResolvedSchedule, TypeError> typecheck_schedule(const TypeInfo& type_info, SymbolGen& symbol_gen,
                                                                const Schedule& schedule) {
  switch (schedule.kind()) {
    case Schedule::Kind::Saturate: {
      const auto& node = schedule.as<Schedule::SaturateNode>();
      ResolvedSchedule inner = CORVANE_TRY(typecheck_schedule(type_info, symbol_gen, *node.schedule));
      return ResolvedSchedule::saturate(node.span, std::move(inner));
    }
    case Schedule::Kind::Repeat: {
      const auto& node = schedule.as<Schedule::RepeatNode>();
      ResolvedSchedule inner = CORVANE_TRY(typecheck_schedule(type_info, symbol_gen, *node.schedule));
      return ResolvedSchedule::repeat(node.span, node.count, std::move(inner));
    }
    case Schedule::Kind::Run: {
      const auto& node = schedule.as<Schedule::RunNode>();
      ResolvedRunConfig config{node.config.ruleset, std::nullopt};
      // An absent until stays nullopt, so it remains distinct from a present but empty list of
      // facts.
      if (node.config.until) {
        std::vector<ResolvedFact> until = CORVANE_TRY(typecheck_facts(type_info, symbol_gen, *node.config.until));
        config.until = std::move(until);
      }
      return ResolvedSchedule::run(node.span, std::move(config));
    }
    case Schedule::Kind::Sequence: {
      const auto& node = schedule.as<Schedule::SequenceNode>();
      std::vector<ResolvedSchedule> schedules;
      schedules.reserve(node.schedules.size());
      for (const auto& s : node.schedules) {
        ResolvedSchedule checked = CORVANE_TRY(typecheck_schedule(type_info, symbol_gen, s));
        schedules.push_back(std::move(checked));
      }
      return ResolvedSchedule::sequence(node.span, std::move(schedules));
    }
  }
  // Each listed kind returns from its case, so only a kind outside them gets here.
  throw corvane::InternalError("internal error: entered unreachable code");
}

corvane::Result<ResolvedCommand, TypeError> typecheck_command(FrontEndHost& host, const DesugaredCommand& command,
                                                              RuleReads reads) {
  using command_typecheck_detail::D;
  using command_typecheck_detail::R;
  // Holds pointers into the caller's command, outermost `fail` first; they stay valid because the
  // command is only read during the call.
  std::vector<const Span*> fails;
  const D* inner = &command;
  while (inner->is<D::Fail>()) {
    fails.push_back(&inner->as<D::Fail>().span);
    inner = &*inner->as<D::Fail>().command;
  }
  // On an error the function returns here, before any wrapping.
  R checked = CORVANE_TRY(command_typecheck_detail::check_one(host, *inner, reads));
  // Wraps from the inside out. For a fail A around a fail B around a check, the list is A, B; the
  // check is wrapped with B's span first and then A's, restoring the nesting.
  for (auto it = fails.rbegin(); it != fails.rend(); ++it) {
    // Built as a separate object because checked is moved into the box and then receives the
    // result.
    R wrapped(R::Fail{**it, Box<R>(std::move(checked))});
    checked = std::move(wrapped);
  }
  return checked;
}

}  // namespace sarvik
