// Evaluation of pieces of a program (query facts, rule actions, top-level
// actions, merge expressions) over a proof store's term DAG instead of the
// e-graph, and the text forms in which terms appear in check messages.
// The program is the list of resolved commands in proof normal form, in
// program order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sarvik/proofs/proof_check_error.h"
#include "sarvik/proofs/proof_store.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

struct TermPairHash {
  std::size_t operator()(const std::pair<TermId, TermId>& p) const {
    return std::hash<TermId>{}(p.first) * 0x9E3779B97F4A7C15ull ^ std::hash<TermId>{}(p.second);
  }
};

// Established equalities: (a, b) means a = b holds. Evaluation adds (t, t)
// for every term it produces and every sub-term of it; a union adds both
// orders. Only looked up, never listed.
using Established = std::unordered_set<std::pair<TermId, TermId>, TermPairHash>;

// The value of an expression inside rule checking; adds terms to the DAG,
// records nothing. `context` names the rule in UnboundVariable. A custom
// function call is an internal error: proof normal form lifts every one
// into a fact of its own.
ProofCheckResult<TermId> eval_in_rule(TermDag& dag, std::string_view context, const ResolvedExpr& expr,
                                      const Substitution& substitution);

// The value of an expression and the reflexive equalities of every term it
// produced, added to `established`. A table call of either subtype is its
// application; a primitive without validator is an internal error.
ProofCheckResult<TermId> eval_establishing(std::string_view context, const ResolvedExpr& expr, TermDag& dag,
                                           const Substitution& substitution, Established& established);

struct EvaluatedActions {
  Substitution substitution;
  Established established;
};

// Runs the actions in order over one set: let binds (a later let of the
// name replaces the binding), set establishes the view-shaped term
// f(a1, ..., an, v), union both orders; deletes, subsumes and panics are
// passed over. The first failure ends it.
ProofCheckResult<EvaluatedActions> eval_actions(std::string_view context, Substitution substitution,
                                                const std::vector<ResolvedAction>& actions, TermDag& dag);

// The actions of every top-level action command, in program order.
std::vector<ResolvedAction> global_actions(const ProofProgram& program);

// The bindings of the program's globals: its top-level actions run with
// the context "global_action".
ProofCheckResult<Substitution> check_global_actions(const ProofProgram& program, TermDag& dag);

// The merge expression of the first declaration named `function`, with
// only "old" and "new" bound; its result is added to `established`.
// FunctionNotFound when there is no such declaration or it has no merge.
ProofCheckResult<TermId> eval_merge_function(TermDag& dag, std::string_view function, const ProofProgram& program,
                                             TermId old_output, TermId new_output, Established& established);

// The term with its shared sub-terms bound (t, t1, t2, ...): the let
// lines, a line feed, then the term; with nothing shared it starts with
// the line feed.
std::string term_text(const TermDag& dag, TermId term);
// "x -> TEXT, y -> TEXT" in binding order.
std::string substitution_text(const TermDag& dag, const Substitution& substitution);
// The bound names joined with ", ", in binding order.
std::string substitution_names(const Substitution& substitution);

// Adds (t, t) for the term and each of its sub-terms not yet established.
void establish_subterms(const TermDag& dag, TermId term, Established& established);

}  // namespace sarvik
