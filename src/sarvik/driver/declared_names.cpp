// The shadowing check over prepared commands. Scratch declarations (a
// rule's variables, a fail's inner command) go into an overlay over the
// live tables instead of a copy of them, so a rule costs its own variables,
// not the size of every name declared so far.
#include "sarvik/driver/declared_names.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "sarvik/front_end/syntax_walks.h"

namespace sarvik {

namespace {

using RC = ResolvedCommand;

// Decides whether the names a command introduces collide with accepted ones, and records those
// that pass. check_command wraps the live tables in a NameScope, peels off fails and hands the
// inner command to check_in. Lookups read the scratch tables and then the live ones, while a write
// goes to scratch once it exists and to the live tables before that. So make_scratch has to be
// called before the first declaration that must not last. The scope holds a reference to the live
// tables, which must outlive it.
class NameScope {
 public:
  explicit NameScope(DeclaredNames& live) : live_(live) {}

  // From here on, declarations are dropped with the scope.
  void make_scratch() {
    // A rule inside a fail asks twice. The guard keeps the existing overlay, which a second
    // emplace would replace with an empty one.
    if (!scratch_) scratch_.emplace();
  }

  // Looks up before inserting, so a refused name leaves the tables unchanged and the error can
  // carry the earlier span.
  EngineResult<corvane::Unit> declare(const std::string& name, const Span& span) {
    if (const Span* earlier = find_declared(name)) {
      return corvane::err(Error(Error::Shadowing{name, *earlier, span}));
    }
    (scratch_ ? scratch_->declared : live_.declared).insert({name, span});
    return corvane::Unit{};
  }

  // Does no check of its own and overwrites an entry with the same bare name; check_in calls it
  // only after declare has accepted the full name.
  void set_global(const std::string& bare, DeclaredGlobal global) {
    (scratch_ ? scratch_->globals : live_.globals).insert_or_assign(bare, std::move(global));
  }

  EngineResult<corvane::Unit> check_variable(const std::string& name, const Span& span) {
    // Global keys have no "$", so with a global $x both the variable x and the variable $x are
    // looked up as x and refused.
    const std::string bare = name.starts_with('$') ? name.substr(1) : name;
    // Comes before declare because a global's full name is in declared too: for $x, declare would
    // also refuse, but without saying that a pattern variable met a global.
    if (const DeclaredGlobal* global = find_global(bare)) {
      return corvane::err(Error(Error::Shadowing{
          fmt::format("pattern variable `{}` conflicts with global `{}`", name, global->name), global->span, span}));
    }
    // Declared as written, so x and $x count as two different variables when no global is
    // involved.
    return declare(name, span);
  }

 private:
  const Span* find_declared(const std::string& name) const {
    return find_in(scratch_ ? &scratch_->declared : nullptr, live_.declared, name);
  }

  const DeclaredGlobal* find_global(const std::string& bare) const {
    return find_in(scratch_ ? &scratch_->globals : nullptr, live_.globals, bare);
  }

  // The scratch entry first, then the live one.
  template <class Map>
  static const typename Map::mapped_type* find_in(const Map* scratch, const Map& live, const std::string& key) {
    if (scratch != nullptr) {
      const auto it = scratch->find(key);
      if (it != scratch->end()) return &it->second;
    }
    const auto it = live.find(key);
    return it == live.end() ? nullptr : &it->second;
  }

  DeclaredNames& live_;
  std::optional<DeclaredNames> scratch_;
};

// The distinct variables of the facts, each with its first span, and
// checked in that order.
EngineResult<corvane::Unit> check_fact_variables(NameScope& scope, const std::vector<ResolvedFact>& facts) {
  // Insertion keeps the first entry for a name and the map keeps insertion order. For facts using
  // x, y and x again, x and y are each checked once; without this step the second x would be
  // refused as shadowing the first.
  tsl::ordered_map<std::string, Span> variables;
  auto collect = [&](const ResolvedExpr& e) {
    if (e.is_var()) variables.insert({e.as_var().var.name, e.span()});
  };
  for (const ResolvedFact& fact : facts) {
    if (fact.is_eq()) {
      visit_expr(fact.as_eq().left, collect);
      visit_expr(fact.as_eq().right, collect);
    } else {
      visit_expr(fact.as_fact(), collect);
    }
  }
  for (const auto& [name, span] : variables) CORVANE_TRY(scope.check_variable(name, span));
  return corvane::Unit{};
}

// Expects the fails to be peeled off already: a Fail passed in would match no branch and be
// accepted unchecked.
EngineResult<corvane::Unit> check_in(NameScope& scope, const RC& command) {
  if (command.is<RC::Sort>()) {
    const RC::Sort& sort = command.as<RC::Sort>();
    return scope.declare(sort.name, sort.span);
  }
  if (command.is<RC::Function>()) {
    const ResolvedFunctionDecl& decl = command.as<RC::Function>().decl;
    CORVANE_TRY(scope.declare(decl.name, decl.span));
    // Only a let whose name starts with "$" becomes a global: $x is stored under x with its full
    // name kept for messages.
    if (decl.internal_let && decl.name.starts_with('$')) scope.set_global(decl.name.substr(1), {decl.name, decl.span});
    return corvane::Unit{};
  }
  if (command.is<RC::AddRuleset>()) {
    const RC::AddRuleset& add = command.as<RC::AddRuleset>();
    return scope.declare(add.name, add.span);
  }
  if (command.is<RC::UnstableCombinedRuleset>()) {
    const RC::UnstableCombinedRuleset& add = command.as<RC::UnstableCombinedRuleset>();
    return scope.declare(add.name, add.span);
  }
  if (command.is<RC::Rule>()) {
    const RC::Rule& rule = command.as<RC::Rule>();
    scope.make_scratch();
    // The body goes first, so a let in the head that reuses a body variable is refused at the
    // let's span. Two lets of one name clash the same way.
    CORVANE_TRY(check_fact_variables(scope, rule.body));
    for (const ResolvedAction& action : rule.head) {
      if (action.kind() != ResolvedAction::Kind::Let) continue;
      const auto& let = action.as<ResolvedAction::LetNode>();
      CORVANE_TRY(scope.check_variable(let.var.name, let.span));
    }
    return corvane::Unit{};
  }
  if (command.is<RC::Action_>()) {
    const ResolvedAction& action = command.as<RC::Action_>().action;
    if (action.kind() != ResolvedAction::Kind::Let) return corvane::Unit{};
    const auto& let = action.as<ResolvedAction::LetNode>();
    // No scratch is made here, so outside a fail the let's name stays declared for later commands.
    return scope.check_variable(let.var.name, let.span);
  }
  if (command.is<RC::Check>()) {
    scope.make_scratch();
    return check_fact_variables(scope, command.as<RC::Check>().facts);
  }
  return corvane::Unit{};
}

}  // namespace

EngineResult<corvane::Unit> DeclaredNames::check_command(const ResolvedCommand& command) {
  NameScope scope(*this);
  // Nested fails are one scratch scope: each would drop its copy anyway.
  const RC* inner = &command;
  while (inner->is<RC::Fail>()) {
    scope.make_scratch();
    inner = &*inner->as<RC::Fail>().command;
  }
  // Inside a fail the inner command is still checked against the live names: a fail around a sort
  // A is refused if A exists, and otherwise leaves A undeclared.
  return check_in(scope, *inner);
}

}  // namespace sarvik
