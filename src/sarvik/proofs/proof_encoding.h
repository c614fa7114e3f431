// ProofEncoding: the term encoding of a program. Each typed command (in
// proof normal form, globals already constructors) becomes ordinary engine
// commands over per-function view tables and per-sort union-find tables;
// generated rules, run after most commands, restore the tables' invariants.
// With proofs on, every view row and union-find edge also records a proof
// term. The commands are written as text in the command language and
// parsed back with the reserved-name check off for that text only.
//
// Every failure is an internal error: a case type checking, the support
// check or proof normal form keeps away, or a program the encoding cannot
// represent (a custom function without merge, a user-defined command).
// The driver then runs nothing of the program.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/proofs/proof_names.h"
#include "sarvik/sarvik-ast/command.h"
#include "sarvik/sarvik-ast/parser.h"

namespace sarvik {

// Why the rows and edges an encoded action makes hold.
struct ActionJustification {
  // The rule `name` fired; `premises` are the variables bound to its
  // query's proofs when there are one or two (each an argument of the
  // step), or else the one variable bound to the list of them.
  struct Rule {
    std::string name;
    bool listed;
    std::vector<std::string> premises;
  };
  struct Fiat {};
  // A proof already written out.
  struct Given {
    std::string proof;
  };
  // The merge expression of `function` combined the rows proved by the
  // two variables.
  struct Merge {
    std::string function;
    std::string old_proof;
    std::string new_proof;
  };
  std::variant<Fiat, Rule, Given, Merge> node;
};

// What the encoding reads and changes of its e-graph.
struct ProofEncodingContext {
  ProofNames& names;
  Parser& parser;
  // The main type information: built-in sorts, the prelude and the encoded
  // declarations of earlier programs.
  const TypeInfo& type_info;
  bool proofs;
  bool& prelude_emitted;
  // A run of facts has ended without its rebuild: the next command of
  // another kind, or the end of the program, runs it first.
  bool& rebuild_owed;
};

class ProofEncoding {
 public:
  explicit ProofEncoding(ProofEncodingContext context) : c_(context) {}

  // The commands to run in place of the program's: the prelude on the
  // first call, then each command's encoding, each but declarations and
  // rules followed by a rebuild run. Consecutive facts that only make
  // terms of literals share one rebuild, owed until a command of another
  // kind comes.
  std::vector<Command> encode_program(std::vector<ResolvedCommand> commands);
  // The owed rebuild run, if any, which is then no longer owed.
  std::vector<Command> settle_owed_rebuild();
  void encode_resolved_command(ResolvedCommand command, std::vector<Command>& out);
  // Restores every union-find and view table: repeats the clean-up,
  // single-parent, path-compression, index and rebuild passes until
  // nothing changes, then one pass of delete and subsume requests.
  Schedule rebuild_schedule();
  const std::string& function_ast_constructor(const std::string& function) const;

  // ---- Sorts and functions

  std::string declare_sort(const std::string& sort);
  std::string declare_ast_constructor(const std::string& sort);
  std::string declare_function(const ResolvedFunctionDecl& decl);
  std::string rebuild_rules(const ResolvedFunctionDecl& decl);
  // The view atom of the row (and its proof atom): the atoms and the proof
  // variable (empty without proofs).
  std::pair<std::string, std::string> view_lookup(const std::string& function, const std::vector<std::string>& cols);
  std::string view_insert(const std::string& function, const std::vector<std::string>& cols,
                          const std::string& proof);
  // The columns of a view row (its term last) that key its proof.
  std::vector<std::string> view_proof_key(const std::string& function, const std::vector<std::string>& cols) const;
  // `smaller`: a variable already holding the smaller of the two, if any
  // (without proofs only).
  std::string encode_union(const std::string& sort, const std::string& t1, const std::string& t2,
                           const ActionJustification& justification, std::string_view smaller = {});

  // ---- Queries, actions and schedules

  // The atoms of the facts and their proofs, one per fact.
  std::pair<std::vector<std::string>, std::vector<std::string>> encode_query(const std::vector<ResolvedFact>& facts);
  // The text standing for the expression and its proof; atoms appended.
  std::pair<std::string, std::string> encode_fact_expr(const ResolvedExpr& expr, std::vector<std::string>& atoms);
  std::vector<std::string> encode_action(const ResolvedAction& action, const ActionJustification& justification);
  // The text standing for the expression; action lines appended.
  // `united_with`: the variable of the rule's match that the expression is
  // united with, when the other side of a union is one (without proofs
  // only); empty otherwise.
  std::string encode_action_expr(const ResolvedExpr& expr, std::vector<std::string>& lines,
                                 const ActionJustification& justification, std::string_view united_with = {});
  // The lines making the term of `function` over the columns, and the
  // variable holding it.
  std::pair<std::vector<std::string>, std::string> encode_action_call(const FuncType& function,
                                                                      const std::vector<std::string>& cols,
                                                                      const ActionJustification& justification,
                                                                      std::string_view united_with = {});
  Schedule encode_schedule(const ResolvedSchedule& schedule);

  // ---- Generated text

  std::vector<Command> parse_generated_program(std::string_view text);
  std::vector<Fact> parse_fact_texts(const std::vector<std::string>& texts);
  Expr parse_generated_expr(std::string_view text);

 private:
  std::string fresh(std::string_view hint) { return c_.parser.symbol_gen().fresh(hint); }
  // The recursive walks behind encode_fact_expr and encode_action_expr:
  // one frame per nesting level, on a stack sized for the expression.
  std::pair<std::string, std::string> fact_expr_here(const ResolvedExpr& expr, std::vector<std::string>& atoms);
  std::string action_expr_here(const ResolvedExpr& expr, std::vector<std::string>& lines,
                               const ActionJustification& justification, std::string_view united_with = {});
  // The name of the expression when it is a variable of the match of the
  // rule being encoded, without proofs; empty otherwise.
  std::string_view matched_var(const ResolvedExpr& expr) const;
  SymbolGen& gen() { return c_.parser.symbol_gen(); }
  const std::string& ast_constructor(const std::string& sort) const;
  // The rule step of `premises` (1 or 2) premises over the terms the Ast
  // wrapper `ast` stands for; its declaration is queued on first use.
  const std::string& rule_head(const std::string& ast, std::size_t premises) const;
  std::string justification_proof(const ActionJustification& justification, const std::string& ast,
                                  const std::string& lhs, const std::string& rhs) const;
  void emit_prelude(std::vector<Command>& out);
  void encode_rule(const ResolvedCommand::Rule& rule, std::vector<Command>& out);
  std::string merge_rules(const ResolvedFunctionDecl& decl, const FuncType& type, const std::vector<std::string>& cols);
  std::string congruence_rule(const FuncType& type, const std::vector<std::string>& cols, const std::string& view_sort);

  ProofEncodingContext c_;
  // Declarations of rule steps drawn while a rule is encoded, emitted
  // before it.
  mutable std::vector<std::string> pending_heads_;
  // While a rule's actions are encoded, the names their lets bind.
  std::optional<std::set<std::string, std::less<>>> rule_lets_;
  // The variable holding the smaller of a union's two sides, bound by the
  // side made with the other as its view row's term; empty otherwise.
  std::string union_smaller_;
};

// A string literal of generated text that the reader reads back as `text`.
std::string generated_string_literal(std::string_view text);
// Words joined by the separator.
std::string join_texts(const std::vector<std::string>& texts, std::string_view separator);

}  // namespace sarvik
