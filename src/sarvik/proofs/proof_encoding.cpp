// The term encoding's driver: the prelude, what each kind of command
// becomes, the rebuild schedule, and parsing the generated text.
#include "sarvik/proofs/proof_encoding.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "support/internal_error.h"
#include "support/log.h"
#include "support/overloaded.h"

namespace sarvik {
namespace {

constexpr const char* kLogTarget = "sarvik::proofs::proof_encoding";

// The reserved-name check is off while generated text is parsed, and back
// on afterwards whatever happens.
class GeneratedTextScope {
 public:
  explicit GeneratedTextScope(Parser& parser) : parser_(parser), was_(parser.check_reserved_symbols()) {
    parser_.set_check_reserved_symbols(false);
  }
  ~GeneratedTextScope() { parser_.set_check_reserved_symbols(was_); }
  GeneratedTextScope(const GeneratedTextScope&) = delete;
  GeneratedTextScope& operator=(const GeneratedTextScope&) = delete;

 private:
  Parser& parser_;
  bool was_;
};

template <class T>
T parsed_or_fault(ParseResult<T> result, std::string_view text) {
  if (!result.ok()) {
    throw corvane::InternalError(
        fmt::format("the term encoding generated text that does not parse: {}\n{}", result.error().to_string(), text));
  }
  return std::move(result).value();
}

bool rebuilds_after(const ResolvedCommand& command) {
  return !command.is<ResolvedCommand::Sort>() && !command.is<ResolvedCommand::Function>() &&
         !command.is<ResolvedCommand::Rule>();
}

// A fact such as (edge 0 1): one constructor call on literals. Its rebuild
// only indexes the self edge of its own term, if it has one (or
// re-settles that term when it was unioned before), touching nothing
// another such fact writes or reads, so a run of them reaches the same
// rows and proofs with one rebuild at its end as with one after each. Such a fact cannot fail
// either, so no error can leave the rebuild unrun.
bool shares_rebuild(const ResolvedCommand& command) {
  if (!command.is<ResolvedCommand::Action_>()) return false;
  const ResolvedAction& action = command.as<ResolvedCommand::Action_>().action;
  if (action.kind() != ResolvedAction::Kind::Expr) return false;
  const ResolvedExpr& expr = action.as<ResolvedAction::ExprNode>().expr;
  if (!expr.is_call() || !expr.as_call().head.is_func()) return false;
  if (expr.as_call().head.as_func().subtype != DeclSubtype::Constructor) return false;
  for (const ResolvedExpr& arg : expr.as_call().args) {
    if (!arg.is_lit()) return false;
  }
  return true;
}

bool is_name_char(char ch) { return ch != ' ' && ch != '(' && ch != ')' && ch != '\n' && ch != '\t' && ch != '"'; }

// The text with each name of `bound` replaced by its expression; string
// literals are copied as they are.
std::string substitute_names(std::string_view text, const std::map<std::string, std::string, std::less<>>& bound) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      const std::size_t start = i++;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, text.size());
      out += text.substr(start, i - start);
      continue;
    }
    if (!is_name_char(text[i])) {
      out += text[i++];
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && is_name_char(text[i])) ++i;
    const std::string_view name = text.substr(start, i - start);
    const auto found = bound.find(name);
    out += found == bound.end() ? name : std::string_view(found->second);
  }
  return out;
}

// The action lines of a fact with its own lets, "(let @v (f 1 2))", put in
// place of their names: a top-level let declares a table of its own, and
// thousands of facts left thousands of tables that every later rule-set
// run and rebuild walked. Terms and proofs are hash-consed, so each
// repeated call finds the row the first one made, and the first use of
// each name makes its rows in the order the let did. Only for a fact's
// few short lines: a nest of terms would repeat each subterm in every
// line above it.
std::vector<std::string> inline_own_lets(const std::vector<std::string>& texts) {
  constexpr std::string_view kLet = "(let @";
  std::map<std::string, std::string, std::less<>> bound;
  std::vector<std::string> out;
  for (const std::string& text : texts) {
    std::size_t at = 0;
    while (at <= text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = substitute_names(std::string_view(text).substr(at, end - at), bound);
      at = end + 1;
      if (line.rfind(kLet, 0) == 0 && line.back() == ')') {
        const std::size_t space = line.find(' ', kLet.size());
        if (space != std::string::npos) {
          bound.insert_or_assign(line.substr(5, space - 5), line.substr(space + 1, line.size() - space - 2));
          continue;
        }
      }
      out.push_back(line);
    }
  }
  return out;
}

}  // namespace

std::string generated_string_literal(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += ch;
    }
  }
  out += '"';
  return out;
}

std::string join_texts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

std::vector<Command> ProofEncoding::parse_generated_program(std::string_view text) {
  GeneratedTextScope scope(c_.parser);
  return parsed_or_fault(parse_program(c_.parser, std::nullopt, text), text);
}

std::vector<Fact> ProofEncoding::parse_fact_texts(const std::vector<std::string>& texts) {
  GeneratedTextScope scope(c_.parser);
  std::vector<Fact> facts;
  facts.reserve(texts.size());
  for (const std::string& text : texts) facts.push_back(parsed_or_fault(c_.parser.parse_fact_from_text(std::nullopt, text), text));
  return facts;
}

Expr ProofEncoding::parse_generated_expr(std::string_view text) {
  GeneratedTextScope scope(c_.parser);
  return parsed_or_fault(c_.parser.parse_expr_from_text(std::nullopt, text), text);
}

Schedule ProofEncoding::rebuild_schedule() {
  const ProofNames& n = c_.names;
  // The union-find rules first settle the edges the last command added, so
  // that the loop, whose every pass also runs the view rules over the whole
  // views, ends after one pass when those rules find nothing to do. They
  // read and write only the union-find tables, which the clean-up rules do
  // not touch, so running them first reaches the same state. Each rule
  // that adds an edge also keeps the index, so no pass over the edges
  // follows them.
  const std::string uf_rules = fmt::format("(saturate {}) (saturate {})", n.single_parent, n.parent);
  // The clean-up holds the congruence searches (with proofs, also the
  // rule uniting the congruences they recorded in the pass before), and a
  // merge's clean-up. Without merges a pass runs the rebuild rules first,
  // then the clean-up, then the union-find rules: the congruence search
  // then pairs only rows the rebuild has just moved to their leaders. In
  // the rebuild's rule set it had also paired every row a command made
  // over a term no longer a leader with the row of its leader, uniting
  // two terms of one class: over half of its matches in an AC saturation,
  // each an edge for the union-find rules to settle. A merge's
  // clean-up keeps its place at the head of the loop, where it also drops
  // rows the command made again after an earlier merge replaced them;
  // with proofs the union-find rules then settle the congruences it united
  // before the view rules read them. The first pass runs no rule set that
  // finds nothing: the edges were settled just before it.
  const std::string cleanup = n.cleanup_rules ? n.rebuilding_cleanup : "";
  std::string loop;
  if (!n.merge_rules) {
    loop = fmt::format("{} {} {}", n.rebuilding, cleanup, uf_rules);
  } else if (!c_.proofs) {
    loop = fmt::format("{} {} {}", cleanup, n.rebuilding, uf_rules);
  } else {
    loop = fmt::format("{} {} {}", cleanup, uf_rules, n.rebuilding);
  }
  const std::string text = fmt::format("(seq {} (saturate {}) {})", uf_rules, loop, n.delete_subsume_ruleset);
  GeneratedTextScope scope(c_.parser);
  return parsed_or_fault(c_.parser.parse_schedule_from_text(std::nullopt, text), text);
}

const std::string& ProofEncoding::function_ast_constructor(const std::string& function) const {
  auto sort = c_.names.function_to_sort.find(function);
  if (sort == c_.names.function_to_sort.end()) {
    throw corvane::InternalError(fmt::format("Function {} has no recorded sort", function));
  }
  auto ast = c_.names.sort_to_ast_constructor.find(sort->second);
  if (ast == c_.names.sort_to_ast_constructor.end()) {
    throw corvane::InternalError(
        fmt::format("Function {}'s sort {} has no recorded AST constructor", function, sort->second));
  }
  return ast->second;
}

const std::string& ProofEncoding::ast_constructor(const std::string& sort) const {
  auto ast = c_.names.sort_to_ast_constructor.find(sort);
  if (ast == c_.names.sort_to_ast_constructor.end()) {
    throw corvane::InternalError(fmt::format("the term encoding has no Ast constructor for sort {}", sort));
  }
  return ast->second;
}

void ProofEncoding::emit_prelude(std::vector<Command>& out) {
  const ProofNames& n = c_.names;
  std::string rulesets;
  for (const std::string* name :
       {&n.parent, &n.single_parent, &n.rebuilding, &n.rebuilding_cleanup, &n.delete_subsume_ruleset}) {
    rulesets += fmt::format("(ruleset {})\n", *name);
  }
  for (Command& command : parse_generated_program(rulesets)) out.push_back(std::move(command));
  if (!c_.proofs) return;
  std::vector<std::string> wrappers;
  for (const auto& [sort, _] : c_.type_info.sorts()) {
    if (c_.names.sort_to_ast_constructor.contains(sort)) continue;
    const std::string ast = fresh("Ast" + sort);
    c_.names.sort_to_ast_constructor.insert({sort, ast});
    wrappers.push_back(fmt::format("(constructor {} ({}) {} :internal-hidden)", ast, sort, n.ast));
  }
  const std::string text = fmt::format(
      "(sort {0})\n(sort {1})\n(sort {2})\n"
      "(constructor {3} ({2} {0}) {0} :internal-hidden)\n"
      "(constructor {4} () {0} :internal-hidden)\n"
      "{5}\n"
      "(constructor {6} ({1} {1}) {2} :internal-hidden)\n"
      "(constructor {7} (String {0} {1} {1}) {2} :internal-hidden)\n"
      "(constructor {8} (String {2} {2} {1}) {2} :internal-hidden)\n"
      "(constructor {9} ({2} {2}) {2} :internal-hidden)\n"
      "(constructor {10} ({2}) {2} :internal-hidden)\n"
      "(constructor {11} ({2} i64 {2}) {2} :internal-hidden)\n",
      n.proof_list, n.ast, n.proof, n.pcons, n.pnil, join_texts(wrappers, "\n"), n.fiat, n.rule, n.merge, n.trans,
      n.sym, n.congr);
  for (Command& command : parse_generated_program(text)) out.push_back(std::move(command));
}

std::vector<Command> ProofEncoding::encode_program(std::vector<ResolvedCommand> commands) {
  std::vector<Command> out;
  if (!c_.prelude_emitted) {
    emit_prelude(out);
    c_.prelude_emitted = true;
  }
  for (ResolvedCommand& command : commands) {
    const bool shared = shares_rebuild(command);
    // Declarations wait for the owed rebuild too, so that it runs the
    // rules it would have run right after the facts.
    if (!shared) {
      for (Command& owed : settle_owed_rebuild()) out.push_back(std::move(owed));
    }
    const bool rebuild = rebuilds_after(command);
    encode_resolved_command(std::move(command), out);
    if (shared) {
      c_.rebuild_owed = true;
    } else if (rebuild) {
      out.push_back(Command::RunSchedule{rebuild_schedule()});
    }
  }
  return out;
}

std::vector<Command> ProofEncoding::settle_owed_rebuild() {
  std::vector<Command> out;
  if (!c_.rebuild_owed) return out;
  c_.rebuild_owed = false;
  out.push_back(Command::RunSchedule{rebuild_schedule()});
  return out;
}

void ProofEncoding::encode_resolved_command(ResolvedCommand command, std::vector<Command>& out) {
  corvane::log_lazy(corvane::LogLevel::Debug, kLogTarget,
                    [&] { return "Term encoding for " + to_command(command).to_string(); });
  using RC = ResolvedCommand;
  auto append_program = [&](const std::string& text) {
    for (Command& c : parse_generated_program(text)) out.push_back(std::move(c));
  };
  if (command.is<RC::Sort>()) {
    const RC::Sort& sort = command.as<RC::Sort>();
    // Without proofs a term's leader is read from the index, which is the
    // union-find there; the edges hold only parents still to be set.
    const std::string& edges = c_.names.uf_name(gen(), sort.name);
    const std::string& uf = c_.proofs ? edges : c_.names.uf_function_name(gen(), sort.name);
    Command::Sort encoded{sort.span, sort.name, std::nullopt, uf, std::nullopt, sort.unionable};
    if (sort.presort) {
      std::vector<Expr> args;
      for (const auto& arg : sort.presort->second) args.push_back(arg);
      encoded.presort = std::make_pair(sort.presort->first, std::move(args));
    }
    if (c_.proofs) encoded.proof_func = c_.names.proof_func_name(gen(), sort.name);
    if (!sort.unionable) c_.names.non_unionable_sorts.insert(sort.name);
    out.push_back(std::move(encoded));
    append_program(declare_sort(sort.name));
    return;
  }
  if (command.is<RC::Function>()) {
    const ResolvedFunctionDecl& decl = command.as<RC::Function>().decl;
    append_program(declare_function(decl));
    append_program(rebuild_rules(decl));
    return;
  }
  if (command.is<RC::Rule>()) return encode_rule(command.as<RC::Rule>(), out);
  if (command.is<RC::Action_>()) {
    std::vector<std::string> lines = encode_action(command.as<RC::Action_>().action, {ActionJustification::Fiat{}});
    if (shares_rebuild(command)) lines = inline_own_lets(lines);
    return append_program(join_texts(lines, "\n"));
  }
  if (command.is<RC::Extract>()) {
    const RC::Extract& extract = command.as<RC::Extract>();
    std::vector<std::string> lines;
    const std::string term = encode_action_expr(extract.expr, lines, {ActionJustification::Fiat{}});
    const std::string variants = encode_action_expr(extract.variants, lines, {ActionJustification::Fiat{}});
    for (const std::string& line : lines) append_program(line);
    out.push_back(Command::RunSchedule{rebuild_schedule()});
    out.push_back(Command::Extract{extract.span, parse_generated_expr(term), parse_generated_expr(variants)});
    return;
  }
  if (command.is<RC::RunSchedule>()) {
    out.push_back(Command::RunSchedule{encode_schedule(command.as<RC::RunSchedule>().schedule)});
    return;
  }
  if (command.is<RC::Check>()) {
    const RC::Check& check = command.as<RC::Check>();
    auto [atoms, proofs] = encode_query(check.facts);
    out.push_back(Command::Check{check.span, parse_fact_texts(atoms)});
    return;
  }
  if (command.is<RC::PrintSize>()) {
    RC::PrintSize size = command.as<RC::PrintSize>();
    if (size.table) {
      const FuncType* type = c_.type_info.get_func_type(*size.table);
      if (type != nullptr && type->subtype == DeclSubtype::Constructor) size.table = c_.names.view_name(gen(), *size.table);
    }
    out.push_back(Command::PrintSize{size.span, size.table});
    return;
  }
  if (command.is<RC::Fail>()) {
    RC::Fail& fail = command.as<RC::Fail>();
    const Span span = fail.span;
    std::unique_ptr<RC> inner = fail.command.release();
    const std::size_t before = out.size();
    encode_resolved_command(std::move(*inner), out);
    if (out.size() == before) throw corvane::InternalError("the command inside a fail encoded to no command");
    Command last = std::move(out.back());
    out.back() = Command::Fail{span, Box<Command>(std::move(last))};
    return;
  }
  if (command.is<RC::UserDefined>()) throw corvane::InternalError("User defined commands unsupported in term encoding");
  out.push_back(to_command(command));
}

}  // namespace sarvik
