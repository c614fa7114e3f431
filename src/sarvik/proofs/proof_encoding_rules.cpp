// The term encoding of queries, actions, rules and schedules: facts become
// atoms over view tables, actions inserts into views and union-find
// edges, and with proofs on each new row and edge gets its proof from the
// rule's name and one proof per query fact.
#include <absl/cleanup/cleanup.h>
#include <fmt/format.h>

#include "sarvik/proofs/proof_encoding.h"
#include "support/deep_stack.h"
#include "support/stack_per_level.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace sarvik {
namespace {

// This is 262144 bytes, the amount guard_stack hands to the stack check. A frame that finds the
// stack nearly exhausted by that measure throws instead of recursing further.
constexpr std::size_t kEncodingStackReserve = std::size_t{256} << 10;
// One nesting level's frame.
constexpr std::size_t kEncodingStackPerLevel = corvane::stack_bytes_per_level(1024);

// Both recursive walks call this on entry to each level. Sizing the stack from the expression's
// depth should make it pass; if the stack still runs low, the encoding ends in an internal error
// rather than a stack overflow.
void guard_stack() {
  if (corvane::stack_nearly_exhausted(kEncodingStackReserve)) {
    throw corvane::InternalError("expression too deep for the term encoding");
  }
}

// A literal as generated text: strings escaped so that they read back
// as themselves.
std::string literal_text(const Literal& literal) {
  if (literal.kind() == Literal::Kind::String) return generated_string_literal(literal.as_string());
  return literal.to_string();
}

// An empty argument list gets no trailing space: head f with a and b gives "(f a b)", and with
// nothing gives "(f)".
std::string call_text(const std::string& head, const std::vector<std::string>& args) {
  if (args.empty()) return "(" + head + ")";
  return "(" + head + " " + join_texts(args, " ") + ")";
}

// The result refers to the caller's holder, so it is valid only while that holder lives and is not
// assigned again.
const SortPtr& expr_sort(const TypeInfo& type_info, const ResolvedExpr& expr, SortPtr& holder) {
  holder = output_sort(type_info, expr);
  return holder;
}

}  // namespace

// The atoms of all facts go into one list, while the proofs keep the order and number of the
// facts. Without proofs there is still one entry per fact, but each is an empty string, so callers
// must test the proofs setting before using them.
std::pair<std::vector<std::string>, std::vector<std::string>> ProofEncoding::encode_query(
    const std::vector<ResolvedFact>& facts) {
  std::vector<std::string> atoms;
  std::vector<std::string> proofs;
  for (const ResolvedFact& fact : facts) {
    if (!fact.is_eq()) {
      // A bare fact only has to match, so the text standing for its value is dropped; its atoms
      // were appended during the walk.
      proofs.push_back(encode_fact_expr(fact.as_fact(), atoms).second);
      continue;
    }
    const ResolvedExpr& left = fact.as_eq().left;
    const ResolvedExpr& right = fact.as_eq().right;
    // This is the one form in which a custom function may occur in a query: its call on the left,
    // a variable on the right. The variable becomes the row's last column, so no equality atom is
    // needed. With the sides swapped, the call would reach fact_expr_here, which throws.
    if (left.is_call() && left.as_call().head.is_func() &&
        left.as_call().head.as_func().subtype == DeclSubtype::Custom && right.is_var()) {
      const auto& call = left.as_call();
      std::vector<std::string> texts;
      std::vector<std::string> arg_proofs;
      for (const ResolvedExpr& arg : call.args) {
        auto [text, proof] = encode_fact_expr(arg, atoms);
        texts.push_back(std::move(text));
        arg_proofs.push_back(std::move(proof));
      }
      const std::string& f = call.head.as_func().name;
      texts.push_back(right.as_var().var.name);
      atoms.push_back(call_text(c_.names.view_name(gen(), f), texts));
      std::string proof;
      if (c_.proofs) {
        proof = fresh("v");
        // The whole row can key the proof here without view_proof_key: declare_function never puts
        // a custom function among the literal relations, the only ones keyed by their last column
        // alone.
        atoms.push_back(fmt::format("(= {} {})", proof, call_text(c_.names.view_proof_name(gen(), f), texts)));
        for (std::size_t j = 0; j < arg_proofs.size(); ++j) {
          // Each argument's proof wraps the proof so far, tagged with its zero-based column. Two
          // arguments with proofs q0 and q1 turn p into congr(congr(p, 0, q0), 1, q1). Variables
          // and literals count here too, unlike in fact_expr_here.
          proof = fmt::format("({} {} {} {})", c_.names.congr, proof, j, arg_proofs[j]);
        }
      }
      proofs.push_back(std::move(proof));
      continue;
    }
    auto [t1, q1] = encode_fact_expr(left, atoms);
    auto [t2, q2] = encode_fact_expr(right, atoms);
    atoms.push_back(fmt::format("(= {} {})", t1, t2));
    // The left proof is turned round so that the two chain through the term both sides stand for.
    // The equality atom just added is what makes that middle term the same one.
    proofs.push_back(c_.proofs ? fmt::format("({} ({} {}) {})", c_.names.trans, c_.names.sym, q1, q2) : "");
  }
  return {std::move(atoms), std::move(proofs)};
}

std::pair<std::string, std::string> ProofEncoding::encode_fact_expr(const ResolvedExpr& expr,
                                                                    std::vector<std::string>& atoms) {
  // The stack is sized once, for the outermost expression. The walk then recurses into itself and
  // not through this method, so nested calls do not set up a stack again.
  return corvane::run_with_deep_stack([&] { return expr.depth(); }, kEncodingStackPerLevel,
                                      [&] { return fact_expr_here(expr, atoms); });
}

std::pair<std::string, std::string> ProofEncoding::fact_expr_here(const ResolvedExpr& expr,
                                                                  std::vector<std::string>& atoms) {
  guard_stack();
  SortPtr holder;
  if (expr.is_lit()) {
    const std::string text = literal_text(expr.as_lit().lit);
    if (!c_.proofs) return {text, ""};
    const std::string& ast = ast_constructor(expr_sort(c_.type_info, expr, holder)->name());
    // A literal needs no lookup: its proof states that the wrapped value equals itself, so both
    // sides carry the same text.
    return {text, fmt::format("({} ({} {}) ({} {}))", c_.names.fiat, ast, text, ast, text)};
  }
  if (expr.is_var()) {
    const ResolvedVar& var = expr.as_var().var;
    if (!c_.proofs) return {var.name, ""};
    // A term of an eq-sort has its proof in its sort's proof table, which encode_action_call fills
    // when it makes a constructor's term. The lookup is a query atom, so the match also requires
    // that entry. A value of another sort just proves itself and adds no atom.
    if (var.sort->is_eq_sort()) {
      const std::string pv = fresh("v");
      atoms.push_back(fmt::format("(= {} ({} {}))", pv, c_.names.proof_func_name(gen(), var.sort->name()), var.name));
      return {var.name, pv};
    }
    const std::string& ast = ast_constructor(var.sort->name());
    return {var.name, fmt::format("({} ({} {}) ({} {}))", c_.names.fiat, ast, var.name, ast, var.name)};
  }
  const auto& call = expr.as_call();
  std::vector<std::string> args;
  std::vector<std::pair<std::size_t, std::string>> arg_proofs;
  for (std::size_t j = 0; j < call.args.size(); ++j) {
    const ResolvedExpr& arg = call.args[j];
    // Variables and literals go in as plain text, with no proof step and no lookup atom. Nested
    // calls keep their column number beside their proof, since the position in arg_proofs may
    // differ: for f(x, g(y)) the only entry is for column 1.
    if (!arg.is_call()) {
      args.push_back(arg.is_var() ? arg.as_var().var.name : literal_text(arg.as_lit().lit));
      continue;
    }
    auto [text, proof] = fact_expr_here(arg, atoms);
    args.push_back(std::move(text));
    arg_proofs.emplace_back(j, std::move(proof));
  }
  if (call.head.is_func()) {
    const FuncType& f = call.head.as_func();
    if (f.subtype == DeclSubtype::Custom) {
      throw corvane::InternalError(fmt::format(
          "Only constructor function calls are allowed in fact expressions due to proof normal form. Got {}", f.name));
    }
    // The fresh variable stands for the row's term and takes its last column. Arguments were
    // walked first, so f(g(x)) yields g's view atom over x and e1, then f's over e1 and e2, and e2
    // is the text returned.
    const std::string e = fresh("v");
    std::vector<std::string> row = args;
    row.push_back(e);
    atoms.push_back(call_text(c_.names.view_name(gen(), f.name), row));
    std::string proof;
    if (c_.proofs) {
      proof = fresh("v");
      // The key must be built the same way as in view_insert, which wrote the proof; for a literal
      // relation both use the term alone.
      atoms.push_back(fmt::format("(= {} {})", proof, call_text(c_.names.view_proof_name(gen(), f.name),
                                                                  view_proof_key(f.name, row))));
      for (const auto& [j, q] : arg_proofs) proof = fmt::format("({} {} {} {})", c_.names.congr, proof, j, q);
    }
    return {e, proof};
  }
  const SpecializedPrimitive& prim = call.head.as_primitive();
  if (prim.output->is_eq_sort()) {
    throw corvane::InternalError("Term encoding does not support eq-sort primitive expressions in facts");
  }
  // A primitive's result is bound by an equality atom and proved by fiat. The arguments' atoms
  // stay in the query, but their proofs are not used.
  const std::string v = fresh("v");
  atoms.push_back(fmt::format("(= {} {})", v, call_text(call.head.display(), args)));
  if (!c_.proofs) return {v, ""};
  const std::string& ast = ast_constructor(prim.output->name());
  return {v, fmt::format("({} ({} {}) ({} {}))", c_.names.fiat, ast, v, ast, v)};
}

// Lines come back in the order they must run: what a subexpression binds precedes the line that
// uses it.
std::vector<std::string> ProofEncoding::encode_action(const ResolvedAction& action,
                                                      const ActionJustification& justification) {
  using A = ResolvedAction;
  std::vector<std::string> lines;
  switch (action.kind()) {
    case A::Kind::Let: {
      const auto& let = action.as<A::LetNode>();
      const std::string t = encode_action_expr(let.expr, lines, justification);
      // The let keeps the program's own name, because later actions refer to the variable by that
      // name and action_expr_here returns it unchanged.
      lines.push_back(fmt::format("(let {} {})", let.var.name, t));
      return lines;
    }
    case A::Kind::Set: {
      const auto& set = action.as<A::SetNode>();
      if (!set.head.is_func()) {
        throw corvane::InternalError("Set action on non-function, should have been prevented by typechecking");
      }
      std::vector<std::string> cols;
      for (const ResolvedExpr& arg : set.args) cols.push_back(encode_action_expr(arg, lines, justification));
      // The value is appended as the last column, since a custom function's term constructor and
      // view both take the inputs followed by the output. Setting f(a, b) to c passes a, b, c. The
      // term variable that comes back is not needed.
      cols.push_back(encode_action_expr(set.value, lines, justification));
      auto [call_lines, term] = encode_action_call(set.head.as_func(), cols, justification);
      for (std::string& line : call_lines) lines.push_back(std::move(line));
      return lines;
    }
    case A::Kind::Change: {
      const auto& change = action.as<A::ChangeNode>();
      if (!change.head.is_func()) {
        throw corvane::InternalError("Delete action on non-function, should have been prevented by typechecking");
      }
      std::vector<std::string> cols;
      for (const ResolvedExpr& arg : change.args) cols.push_back(encode_action_expr(arg, lines, justification));
      const std::string& f = change.head.as_func().name;
      // Nothing is deleted or subsumed here. The action only records a request over the input
      // columns, and the rules from declare_function carry it out in the last pass of the rebuild
      // schedule.
      const std::string& table =
          change.change == Change::Delete ? c_.names.to_delete_name(gen(), f) : c_.names.to_subsume_name(gen(), f);
      lines.push_back(call_text(table, cols));
      return lines;
    }
    case A::Kind::Union: {
      const auto& u = action.as<A::UnionNode>();
      // This member carries a result from encode_action_call to encode_union, so it must start
      // empty: a name left by an earlier union would be taken as this one's smaller side. At most
      // one side can set it, since a side gets a non-empty united_with only when the other is a
      // variable.
      union_smaller_.clear();
      const std::string t1 = encode_action_expr(u.left, lines, justification, matched_var(u.right));
      const std::string t2 = encode_action_expr(u.right, lines, justification, matched_var(u.left));
      SortPtr sort = output_sort(c_.type_info, u.left);
      lines.push_back(encode_union(sort->name(), t1, t2, justification, union_smaller_));
      union_smaller_.clear();
      return lines;
    }
    case A::Kind::Panic:
      lines.push_back("(panic " + generated_string_literal(action.as<A::PanicNode>().message) + ")");
      return lines;
    case A::Kind::Expr:
      // The returned text is dropped because the effect lies in the appended lines; a lone
      // variable or literal appends none.
      encode_action_expr(action.as<A::ExprNode>().expr, lines, justification);
      return lines;
  }
  throw corvane::InternalError("an action of an unknown kind reached the term encoding");
}

// A variable bound by a let may hold a term the rule has just made, so it cannot count as one the
// match found. The result views the name inside the expression and must not outlive it.
std::string_view ProofEncoding::matched_var(const ResolvedExpr& expr) const {
  if (c_.proofs || !rule_lets_.has_value() || !expr.is_var()) return {};
  const std::string& name = expr.as_var().var.name;
  if (rule_lets_->contains(name)) return {};
  return name;
}

std::string ProofEncoding::encode_action_expr(const ResolvedExpr& expr, std::vector<std::string>& lines,
                                              const ActionJustification& justification, std::string_view united_with) {
  return corvane::run_with_deep_stack([&] { return expr.depth(); }, kEncodingStackPerLevel,
                                      [&] { return action_expr_here(expr, lines, justification, united_with); });
}

std::string ProofEncoding::action_expr_here(const ResolvedExpr& expr, std::vector<std::string>& lines,
                                            const ActionJustification& justification, std::string_view united_with) {
  guard_stack();
  if (expr.is_var()) return expr.as_var().var.name;
  if (expr.is_lit()) return literal_text(expr.as_lit().lit);
  const auto& call = expr.as_call();
  std::vector<std::string> args;
  // Arguments are walked without united_with: only the outermost term is a side of the union, so
  // each inner term must still get its own entry.
  for (const ResolvedExpr& arg : call.args) args.push_back(action_expr_here(arg, lines, justification));
  if (call.head.is_func()) {
    const FuncType& f = call.head.as_func();
    if (f.subtype == DeclSubtype::Custom) {
      // A custom function known as a global is read in place by its own name, with no lines added.
      if (!c_.type_info.is_global(f.name)) {
        throw corvane::InternalError("Found a function lookup in actions, should have been prevented by typechecking");
      }
      return call_text(f.name, args);
    }
    auto [call_lines, term] = encode_action_call(f, args, justification, united_with);
    for (std::string& line : call_lines) lines.push_back(std::move(line));
    return term;
  }
  // Binding the value to a variable lets the term, the view row and the proof lines all name it
  // without repeating the computation.
  const std::string v = fresh("v");
  lines.push_back(fmt::format("(let {} {})", v, call_text(call.head.display(), args)));
  return v;
}

std::pair<std::vector<std::string>, std::string> ProofEncoding::encode_action_call(
    const FuncType& function, const std::vector<std::string>& cols, const ActionJustification& justification,
    std::string_view united_with) {
  // A constructor's row still lacks its last column, which is the term itself. A custom function's
  // columns already end with the output, so its row is complete and the term made here serves only
  // its proof.
  const bool constructor = function.subtype == DeclSubtype::Constructor;
  std::vector<std::string> lines;
  const std::string v = fresh("v");
  lines.push_back(fmt::format("(let {} {})", v, call_text(function.name, cols)));
  std::vector<std::string> row = cols;
  // The set is filled by declare_function, and only without proofs, for constructors with an
  // eq-sort input and a unionable output sort. Other constructors keep their own term in the row
  // even when united with a matched variable.
  if (constructor && !united_with.empty() && c_.names.rebuilt_terms.contains(function.name)) {
    // The row takes the term the union keeps as the class's entry: a new
    // term, larger than any the match found, goes under the found one, and
    // a row written with the new term had been moved there by the very
    // next rebuild pass, a match, a row written and a row deleted each
    // (nearly all of the rebuild's moves in an AC saturation). The row's
    // term at its inputs is still the new one, which the rebuild reads
    // only for a row it moves.
    const std::string kept = fresh("v");
    lines.push_back(fmt::format("(let {} (ordering-min {} {}))", kept, v, united_with));
    row.push_back(kept);
    union_smaller_ = kept;
  } else if (constructor) {
    row.push_back(v);
  }
  std::string p;
  if (c_.proofs) {
    const std::string& ast = function_ast_constructor(function.name);
    const std::string wrapped = fmt::format("({} {})", ast, v);
    std::string proof;
    // Terms built inside a merge expression are proved from the two rows being merged. This has to
    // be settled here, as justification_proof throws for a merge.
    if (const auto* merge = std::get_if<ActionJustification::Merge>(&justification.node)) {
      proof = fmt::format("({} {} {} {} {})", c_.names.merge, generated_string_literal(merge->function),
                          merge->old_proof, merge->new_proof, wrapped);
    } else {
      proof = justification_proof(justification, ast, v, v);
    }
    p = fresh("v");
    std::string line = fmt::format("(let {} {})", p, proof);
    if (constructor) {
      // The sort's proof table keeps its old value on a second write, so a term made again keeps
      // its first proof. A custom function's term belongs to the view's sort and gets no such
      // entry.
      line += fmt::format("\n(set ({} {}) {})", c_.names.proof_func_name(gen(), function.output->name()), v, p);
    }
    lines.push_back(std::move(line));
  }
  lines.push_back(view_insert(function.name, row, p));
  if (constructor && !c_.names.literal_relations.contains(function.name)) {
    // With proofs the term's self edge carries the proof of the term, which
    // the rebuild reads for the columns it leaves alone. Without them the
    // edge only seeds the index with the term itself, and the index's merge
    // keeps the smallest parent, so a term made again after a union keeps
    // its leader; as an edge, nine in ten were deleted again by re-pointing
    // once the term had a real parent.
    if (c_.proofs) {
      lines.push_back(encode_union(function.output->name(), v, v, {ActionJustification::Given{p}}));
    } else if (united_with.empty()) {
      // A term united with a term the match found gets its entry from
      // the union's: a new term's id is larger than any found, so the
      // union sets the new term's entry to the found one, and a term made
      // before has its entry already.
      lines.push_back(fmt::format("(set ({} {}) {})", c_.names.uf_function_name(gen(), function.output->name()), v, v));
    }
  }
  // The caller gets the term made, not the kept one. If the new term orders as 90 and the matched
  // one as 12, the row holds 12, but the union must still see 90 to point it at 12; given 12
  // twice, it would leave 90 without an entry.
  return {std::move(lines), v};
}

void ProofEncoding::encode_rule(const ResolvedCommand::Rule& rule, std::vector<Command>& out) {
  auto [atoms, proofs] = encode_query(rule.body);
  const std::string pl = fresh("v");
  std::string proof_let;
  ActionJustification::Rule fired{rule.name, true, {pl}};
  // One or two premises have rule steps of their own that take the proofs directly, declared
  // through rule_head. A rule with no facts, or with three or more, passes a list instead. Without
  // proofs neither branch runs, and no generated text names the unbound premise variable.
  if (c_.proofs && (proofs.size() == 1 || proofs.size() == 2)) {
    // Each premise is bound once: the rule's every step names it.
    fired.listed = false;
    if (proofs.size() == 2) fired.premises.push_back(fresh("v"));
    for (std::size_t i = 0; i < proofs.size(); ++i) {
      proof_let += fmt::format("{}(let {} {})", i == 0 ? "" : "\n", fired.premises[i], proofs[i]);
    }
  } else if (c_.proofs) {
    std::string list = fmt::format("({})", c_.names.pnil);
    // Building from the back keeps the facts' order: proofs a, b, c become a list with a at its
    // head, and a rule without facts gets the empty list.
    for (auto it = proofs.rbegin(); it != proofs.rend(); ++it) {
      list = fmt::format("({} {} {})", c_.names.pcons, *it, list);
    }
    proof_let = fmt::format("(let {} {})", pl, list);
  }
  std::vector<std::string> actions;
  const ActionJustification justification{std::move(fired)};
  // A variable of the actions that no let of theirs binds is the match's.
  // Dropped however the actions' encoding ends: should it fail, the
  // actions encoded after it must not take their variables for a match's.
  {
    rule_lets_.emplace();
    const absl::Cleanup no_rule_lets = [this] { rule_lets_.reset(); };
    // All let names are collected before the first action is encoded, so the answer of matched_var
    // does not depend on where a let stands.
    for (const ResolvedAction& action : rule.head) {
      if (action.kind() == ResolvedAction::Kind::Let) rule_lets_->insert(action.as<ResolvedAction::LetNode>().var.name);
    }
    for (const ResolvedAction& action : rule.head) {
      for (std::string& line : encode_action(action, justification)) actions.push_back(std::move(line));
    }
  }
  const std::string ruleset = rule.ruleset.empty() ? "" : " :ruleset " + rule.ruleset;
  // Encoding the actions may have queued declarations of rule steps. They must precede the rule
  // that uses them, and the queue is emptied so that the next rule does not declare them again.
  std::string text = join_texts(pending_heads_, "\n");
  pending_heads_.clear();
  // The premise bindings open the action list because the proofs in the lines after them refer to
  // those variables.
  text += fmt::format("(rule ({}) ({}\n{}){} :name {})", join_texts(atoms, " "), proof_let,
                      join_texts(actions, "\n"), ruleset, generated_string_literal(rule.name));
  for (Command& c : parse_generated_program(text)) out.push_back(std::move(c));
}

// The schedule keeps its shape except that each run becomes a run followed by a rebuild. Repeating
// a run three times therefore rebuilds three times, once after each run, and the next run's
// queries meet restored tables.
Schedule ProofEncoding::encode_schedule(const ResolvedSchedule& schedule) {
  using S = ResolvedSchedule;
  switch (schedule.kind()) {
    case S::Kind::Saturate: {
      const auto& node = schedule.as<S::SaturateNode>();
      return Schedule::saturate(node.span, encode_schedule(*node.schedule));
    }
    case S::Kind::Repeat: {
      const auto& node = schedule.as<S::RepeatNode>();
      return Schedule::repeat(node.span, node.count, encode_schedule(*node.schedule));
    }
    case S::Kind::Sequence: {
      const auto& node = schedule.as<S::SequenceNode>();
      std::vector<Schedule> parts;
      for (const S& part : node.schedules) parts.push_back(encode_schedule(part));
      return Schedule::sequence(node.span, std::move(parts));
    }
    case S::Kind::Run: {
      const auto& node = schedule.as<S::RunNode>();
      Schedule::RunConfig config;
      config.ruleset = node.config.ruleset;
      // Only the atoms matter for stopping. With proofs on they still include the proof lookups,
      // but the assembled proofs are dropped.
      if (node.config.until) config.until = parse_fact_texts(encode_query(*node.config.until).first);
      std::vector<Schedule> parts;
      parts.push_back(Schedule::run(node.span, std::move(config)));
      parts.push_back(rebuild_schedule());
      return Schedule::sequence(node.span, std::move(parts));
    }
  }
  throw corvane::InternalError("a schedule of an unknown kind reached the term encoding");
}

}  // namespace sarvik
