// The fresh-name rewriter: fresh calls parsed, the query typed for its
// variables, the table declared and the calls replaced in visiting order.
#include "sarvik-experimental/fresh_macro.h"

#include <tsl/ordered_map.h>

#include <utility>

#include "sarvik/front_end/expression_typecheck.h"
#include "sarvik/front_end/syntax_walks.h"

namespace sarvik::experimental {

namespace {

// Rewrites a rule whose actions contain fresh calls into a generated constructor followed by the
// same rule calling that constructor. The calls are first parsed and checked, then the query is
// typed to learn its variables and their sorts. Those variables, plus a counter per call, become
// the constructor's inputs, so different matches and different calls give different terms.
// Commands other than rules, and rules without a fresh call, pass through unchanged.
struct FreshCall {
  std::string sort;
  std::uint64_t cost = 1;
  bool unextractable = false;
};

bool is_fresh_call(const Expr& expr) { return expr.is_call() && expr.as_call().head == kFreshCallHead; }

ParseResult<FreshCall> parse_fresh_call(const Expr& expr) {
  const auto& call = expr.as_call();
  const Span& span = call.span;
  if (call.args.empty()) return parse_error(span, "unstable-fresh! requires at least 1 argument (the sort name)");
  if (!call.args[0].is_var()) return parse_error(span, "unstable-fresh! first argument must be a sort name");
  FreshCall fresh{call.args[0].as_var().var};
  for (std::size_t i = 1; i < call.args.size(); ++i) {
    const Expr& arg = call.args[i];
    // Keywords such as :cost arrive from the parser as plain variables. A nested call is refused
    // here, so one fresh call cannot contain another.
    if (!arg.is_var()) return parse_error(span, "expected keyword argument (:cost or :unextractable)");
    const std::string& keyword = arg.as_var().var;
    if (keyword == ":unextractable") {
      fresh.unextractable = true;
      continue;
    }
    if (keyword != ":cost") return parse_error(span, "unknown option: " + keyword);
    if (i + 1 == call.args.size()) return parse_error(span, ":cost requires a value");
    // Advances i past the value, so the loop does not read it as the next keyword.
    const Expr& value = call.args[++i];
    if (!value.is_lit() || value.as_lit().lit.kind() != Literal::Kind::Int) {
      return parse_error(span, ":cost value must be an integer");
    }
    // A negative cost would wrap to a huge one.
    if (value.as_lit().lit.as_int() < 0) return parse_error(span, ":cost value must not be negative");
    fresh.cost = static_cast<std::uint64_t>(value.as_lit().lit.as_int());
  }
  return fresh;
}

// Every fresh call of the actions, in the order the rewrite meets them.
ParseResult<std::vector<FreshCall>> find_fresh_calls(const std::vector<Action>& actions) {
  std::vector<FreshCall> calls;
  // The visitor's callback cannot stop the walk or return an error. The first failure is kept
  // here, later expressions are ignored, and the loop returns it after the action.
  std::optional<ParseError> failed;
  for (const Action& action : actions) {
    visit_action_exprs(action, [&](const Expr& expr) {
      if (failed || !is_fresh_call(expr)) return;
      auto parsed = parse_fresh_call(expr);
      if (!parsed.ok()) {
        failed = std::move(parsed).error();
        return;
      }
      calls.push_back(std::move(parsed).value());
    });
    if (failed) return corvane::err(std::move(*failed));
  }
  return calls;
}

// The query's variables by first appearance, globals left out: they are
// one value for every match.
tsl::ordered_map<std::string, std::string> query_variables(const std::vector<ResolvedFact>& facts) {
  tsl::ordered_map<std::string, std::string> vars;
  auto note = [&](const ResolvedExpr& expr) {
    if (!expr.is_var() || expr.as_var().var.is_global_ref) return;
    const ResolvedVar& var = expr.as_var().var;
    // A variable seen again adds no second column. The map keeps insertion order, which the schema
    // and the rewritten calls both depend on.
    if (!vars.contains(var.name)) vars.insert({var.name, var.sort->name()});
  };
  for (const ResolvedFact& fact : facts) {
    if (fact.is_eq()) {
      visit_expr(fact.as_eq().left, note);
      visit_expr(fact.as_eq().right, note);
      continue;
    }
    visit_expr(fact.as_fact(), note);
  }
  return vars;
}

}  // namespace

EngineResult<std::vector<Command>> FreshMacro::expand(Command command, Parser& parser, TypeInfo& type_info) const {
  std::vector<Command> out;
  if (!command.is<Command::Rule>()) {
    out.push_back(std::move(command));
    return out;
  }
  const Rule& rule = command.as<Command::Rule>().rule;
  const std::vector<FreshCall> calls = CORVANE_TRY(find_fresh_calls(rule.head));
  if (calls.empty()) {
    out.push_back(std::move(command));
    return out;
  }
  // Typed only to learn the variables. The rule that goes out keeps its untyped query, and a query
  // that does not type ends the expansion with that error.
  const std::vector<ResolvedFact> typed = CORVANE_TRY(typecheck_facts(type_info, parser.symbol_gen(), rule.body));
  const tsl::ordered_map<std::string, std::string> vars = query_variables(typed);

  Command::Constructor table;
  table.span = rule.span;
  table.name = parser.symbol_gen().fresh("GeneratedFreshTable");
  // One input per query variable, in map order. With x of sort i64 and y of sort Math the inputs
  // are i64, Math and the i64 added below for the call's number.
  for (const auto& [name, sort] : vars) table.schema.input.push_back(sort);
  table.schema.input.push_back("i64");
  table.schema.output = calls.front().sort;
  table.cost = calls.front().cost;
  table.unextractable = calls.front().unextractable;

  // Shared by all actions of the rule and not reset between them. For query variables x and y, two
  // fresh calls become table(x, y, 0) and table(x, y, 1); without the number they would be the
  // same term.
  std::int64_t next = 0;
  auto replace = [&](Expr expr) -> Expr {
    if (!is_fresh_call(expr)) return expr;
    const Span span = expr.as_call().span;
    std::vector<Expr> args;
    // Has to walk vars in the same order as the schema above, or arguments would land in columns
    // of another sort.
    for (const auto& [name, sort] : vars) args.push_back(Expr::var(span, name));
    args.push_back(Expr::lit(span, Literal::integer(next++)));
    return Expr::call(span, table.name, std::move(args));
  };
  Rule rewritten = rule;
  rewritten.head.clear();
  for (const Action& action : rule.head) {
    // Only expressions are rebuilt; the two identity functions leave the action's own head and
    // variable names as they were.
    rewritten.head.push_back(map_action<std::string, std::string>(
        action, [&](const Expr& expr) { return rebuild_expr(expr, replace); },
        [](const std::string& head) { return head; }, [](const std::string& var) { return var; }));
  }
  // Declared before the rule that calls it. The move has to wait until here because replace reads
  // table.name by reference during the loop above.
  out.push_back(std::move(table));
  out.push_back(Command::Rule{std::move(rewritten)});
  return out;
}

}  // namespace sarvik::experimental
