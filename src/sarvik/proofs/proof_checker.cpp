// The proof checker's walk and its per-step tests. The order of the tests
// inside each step is the order in which failures are reported.
#include "sarvik/proofs/proof_checker.h"

#include <fmt/format.h>

#include <unordered_set>
#include <utility>
#include <vector>

#include "sarvik/proofs/proof_normal_form.h"
#include "support/internal_error.h"

namespace sarvik {

namespace {

using CheckKind = ProofCheckError::Kind;

}  // namespace

// Everything learned here lives in a checker local to the call, so no accepted step or rule table
// carries over to a later call. The set-up must finish before the walk: rule steps read rules_ and
// globals_, and Fiat steps read established_.
ProofCheckResult<Proposition> ProofChecker::check_proof(ProofStore& store, ProofId proof, const ProofProgram& program) {
  ProofChecker checker(store, program);
  for (const ResolvedCommand& command : program) {
    if (!command.is<ResolvedCommand::Rule>()) continue;
    const auto& rule = command.as<ResolvedCommand::Rule>();
    // emplace leaves the first entry in place and reports false for a repeated name, which ends
    // the check before a single proof step is looked at. The stored pointers lead into the
    // program, so it must stay alive and unchanged while the checker runs.
    if (!checker.rules_.emplace(rule.name, &rule).second) {
      return proof_check_error(CheckKind::DuplicateRuleName, {{"rule_name", rule.name}});
    }
  }
  // The top-level actions run under an empty substitution, so nothing is bound for them
  // beforehand. An action that fails to evaluate ends the check here, even if the proof would
  // never have used its result.
  EvaluatedActions globals =
      CORVANE_TRY(eval_actions("global_actions", {}, global_actions(program), store.term_dag));
  checker.globals_ = std::move(globals.substitution);
  checker.established_ = std::move(globals.established);
  return checker.check(proof);
}

ProofCheckResult<Proposition> ProofChecker::check(ProofId root) {
  // Post-order on an explicit stack (proofs can be a million steps deep):
  // sub-proofs in order, each finished before the next starts, then the
  // step. A proof met again while it is open refers to itself.
  struct Frame {
    ProofId id;
    // False while the sub-proofs are still to be scheduled, true once they lie above this frame.
    // The frame is therefore seen twice: first to push its children, then to test the step itself.
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  std::unordered_set<ProofId> open;
  while (!stack.empty()) {
    // A copy, because the frame is popped below while its id is still needed.
    const Frame frame = stack.back();
    // One id can wait on the stack several times. If a Trans step uses proof 3 on both sides, 3 is
    // pushed twice; the upper frame gets it accepted and the lower one is dropped here. This must
    // come before the open test.
    if (accepted_.contains(frame.id)) {
      stack.pop_back();
      continue;
    }
    const Proof& proof = store_.proof(frame.id);
    if (frame.expanded) {
      stack.pop_back();
      open.erase(frame.id);
      // By now the children have been popped and accepted, so the step may read their propositions
      // with accepted_.at. A failure returns at once, leaving the rest of the stack unexamined.
      CORVANE_TRY(check_step(frame.id, proof));
      // check_step yields no proposition of its own; it only confirms the claimed one, which is
      // why the claim is what gets recorded.
      accepted_.emplace(frame.id, proof.proposition);
      continue;
    }
    // An id enters the set when its frame is expanded and leaves when its step is tested, so the
    // set holds just the path being worked on. A cycle such as 5 needing 6 and 6 needing 5 is
    // thrown as an internal error rather than returned as a refused proof.
    if (!open.insert(frame.id).second) {
      throw corvane::InternalError(fmt::format("proof {} depends on itself", frame.id.raw()));
    }
    CORVANE_TRY(check_before_sub_proofs(frame.id, proof));
    // Set on the stored frame, not the copy, and before the pushes below, after which back() would
    // be a child.
    stack.back().expanded = true;
    const std::vector<ProofId> children = sub_proofs(proof.justification);
    // Pushed in reverse so that the first child ends on top: for children 3 and 4, 4 is pushed,
    // then 3, and 3 is examined first. This decides which failure is reported when several
    // sub-proofs are bad.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (!accepted_.contains(*it)) stack.push_back({*it, false});
    }
  }
  return accepted_.at(root);
}

// Runs on the way down, so an unknown rule or a wrong premise count is reported ahead of any fault
// inside the premises. check_rule relies on both tests: it looks the rule up with at() and indexes
// premise_proofs by body position.
ProofCheckResult<corvane::Unit> ProofChecker::check_before_sub_proofs(ProofId id, const Proof& proof) {
  const auto* rule = proof.justification.get_if<Justification::Rule>();
  if (rule == nullptr) return corvane::Unit{};
  const auto found = rules_.find(rule->name);
  if (found == rules_.end()) return proof_check_error(CheckKind::RuleNotFound, {{"rule_name", rule->name}});
  const std::size_t facts = found->second->body.size();
  if (facts != rule->premise_proofs.size()) {
    return proof_check_error(CheckKind::RulePremiseCountMismatch, {{"proof_id", id},
                                                                    {"rule_name", rule->name},
                                                                    {"expected", facts},
                                                                    {"actual", rule->premise_proofs.size()}});
  }
  return corvane::Unit{};
}

ProofCheckResult<corvane::Unit> ProofChecker::check_step(ProofId id, const Proof& proof) {
  const auto [L, R] = proof.proposition;
  const Justification& j = proof.justification;
  if (j.get_if<Justification::Fiat>() != nullptr) {
    // A literal equal to itself needs no action to back it. Any other Fiat claim, including a
    // non-literal term equal to itself, must be among the pairs the top-level actions established.
    const bool literal = L == R && store_.term_dag.get(L).kind() == Term::Kind::Lit;
    if (literal || established_.contains({L, R})) return corvane::Unit{};
    return proof_check_error(CheckKind::InvalidFiat, {{"proof_id", id}, {"lhs", L}, {"rhs", R}});
  }
  if (const auto* rule = j.get_if<Justification::Rule>()) return check_rule(id, proof, *rule);
  if (const auto* merge = j.get_if<Justification::MergeFn>()) return check_merge(id, proof, *merge);
  if (const auto* congr = j.get_if<Justification::Congr>()) return check_congruence(id, proof, *congr);
  if (const auto* trans = j.get_if<Justification::Trans>()) {
    const auto [a, b] = accepted_.at(trans->left);
    const auto [c, d] = accepted_.at(trans->right);
    // The two halves must meet in the same term id. With left 4 = 7 and right 7 = 9 the step
    // proves 4 = 9; with right 8 = 9 it is refused here, before the claim is compared.
    if (b != c) {
      return proof_check_error(CheckKind::TransitivityMismatch, {{"proof_id", id}, {"left_rhs", b}, {"right_lhs", c}});
    }
    if (a != L || d != R) {
      // In this error "expected" is what the proof claims and "actual" is what its sub-proofs
      // give.
      return proof_check_error(CheckKind::TermMismatch, {{"proof_id", id},
                                                         {"expected_lhs", L},
                                                         {"expected_rhs", R},
                                                         {"actual_lhs", a},
                                                         {"actual_rhs", d}});
    }
    return corvane::Unit{};
  }
  // The remaining kind once the others are ruled out. A new justification kind needs its own
  // branch above, since std::get throws when the variant holds something else.
  const auto& sym = std::get<Justification::Sym>(j.node());
  const auto [a, b] = accepted_.at(sym.inner);
  // The inner sides are compared crosswise: an inner proof of 4 = 7 supports only the claim 7 = 4.
  if (L != b || R != a) {
    return proof_check_error(CheckKind::TermMismatch, {{"proof_id", id},
                                                       {"expected_lhs", L},
                                                       {"expected_rhs", R},
                                                       {"actual_lhs", b},
                                                       {"actual_rhs", a}});
  }
  return corvane::Unit{};
}

ProofCheckResult<corvane::Unit> ProofChecker::check_rule(ProofId, const Proof& proof,
                                                         const Justification::Rule& rule) {
  const ResolvedCommand::Rule& command = *rules_.at(rule.name);
  Substitution combined = globals_;
  // Recorded bindings go in after the globals and replace those of the same name: with x bound to
  // 4 globally and to 9 in the step, the rule is evaluated with 9.
  for (const auto& [name, term] : rule.substitution) combined.insert_or_assign(name, term);
  for (std::size_t i = 0; i < command.body.size(); ++i) {
    // Premise i answers body fact i, so the order of the recorded premises matters. The indexing
    // stays in range because the counts were compared before the premises were examined.
    CORVANE_TRY(check_premise(command.body[i], accepted_.at(rule.premise_proofs[i]), combined, rule.name));
  }
  // The head is evaluated under the combined bindings; the recorded ones go along just for the
  // error text.
  return check_rule_head(command.head, rule.substitution, combined, proof.proposition, rule.name);
}

ProofCheckResult<corvane::Unit> ProofChecker::check_merge(ProofId id, const Proof& proof,
                                                          const Justification::MergeFn& merge) {
  const auto [ol, orr] = accepted_.at(merge.old_proof);
  const auto [nl, nr] = accepted_.at(merge.new_proof);
  // Each premise of a merge must state that a table row equals itself, so that one term stands for
  // the whole row and either side can be read below.
  if (ol != orr) {
    return proof_check_error(CheckKind::MergeFnNotReflexive,
                             {{"proof_id", id}, {"which", "old"}, {"lhs", ol}, {"rhs", orr}});
  }
  if (nl != nr) {
    return proof_check_error(CheckKind::MergeFnNotReflexive,
                             {{"proof_id", id}, {"which", "new"}, {"lhs", nl}, {"rhs", nr}});
  }
  // Copies: evaluation below adds terms to the DAG.
  const Term old_view = store_.term_dag.get(ol);
  const Term new_view = store_.term_dag.get(nl);
  if (old_view.kind() != Term::Kind::App || new_view.kind() != Term::Kind::App) {
    return proof_check_error(CheckKind::MergeFnNotApp, {{"proof_id", id}, {"old_term", ol}, {"new_term", nl}});
  }
  if (old_view.name() != new_view.name()) {
    return proof_check_error(CheckKind::MergeFnFunctionMismatch,
                             {{"proof_id", id}, {"old_func", old_view.name()}, {"new_func", new_view.name()}});
  }
  // The last child is a row's output, so a row without children has none. These two tests must
  // precede the end() - 1 and back() below, which need at least one child.
  if (old_view.children().empty()) return proof_check_error(CheckKind::MergeFnEmptyArgs, {{"proof_id", id}, {"which", "old"}});
  if (new_view.children().empty()) return proof_check_error(CheckKind::MergeFnEmptyArgs, {{"proof_id", id}, {"which", "new"}});
  std::vector<TermId> inputs(old_view.children().begin(), old_view.children().end() - 1);
  const std::vector<TermId> new_inputs(new_view.children().begin(), new_view.children().end() - 1);
  // Only rows with the same inputs can be merged. For f(1, 2, 5) and f(1, 2, 8) the inputs are 1
  // and 2 in both, and 5 and 8 are the old and new outputs. Vectors of differing length also fail
  // here.
  if (inputs != new_inputs) return proof_check_error(CheckKind::MergeFnInputMismatch, {{"proof_id", id}});
  Established established;
  // The old output goes before the new one, which matters for a merge expression that is not
  // symmetric. The set is passed along so that pairs recorded by the evaluation can be claimed by
  // the step too.
  const TermId merged = CORVANE_TRY(eval_merge_function(store_.term_dag, merge.function, program_,
                                                        old_view.children().back(), new_view.children().back(),
                                                        established));
  inputs.push_back(merged);
  const TermId view = store_.term_dag.app(old_view.name(), std::move(inputs));
  // The merged row equal to itself is also a valid claim. If the two outputs 5 and 8 merge to 5,
  // the row is f(1, 2, 5), built from the shared inputs and the merged output.
  established.emplace(view, view);
  if (established.contains({proof.proposition.lhs, proof.proposition.rhs})) return corvane::Unit{};
  return proof_check_error(CheckKind::MergeFnResultMismatch,
                           {{"proof_id", id},
                            {"claimed_lhs", term_text(store_.term_dag, proof.proposition.lhs)},
                            {"claimed_rhs", term_text(store_.term_dag, proof.proposition.rhs)}});
}

// Rewrites one child on the right side of a proven equality. From 10 = f(3, 4), a child proof 4 =
// 6 and index 1, the step proves 10 = f(3, 6); the left side stays as it was.
ProofCheckResult<corvane::Unit> ProofChecker::check_congruence(ProofId id, const Proof& proof,
                                                               const Justification::Congr& congr) {
  const auto [a, b] = accepted_.at(congr.proof);
  const auto [c, d] = accepted_.at(congr.child_proof);
  const Term base = store_.term_dag.get(b);
  if (base.kind() != Term::Kind::App) return proof_check_error(CheckKind::CongruenceBaseNotApp, {{"proof_id", id}});
  const std::size_t i = congr.child_index;
  // Must come before the child is read. An application without children refuses even index 0.
  if (i >= base.children().size()) {
    return proof_check_error(CheckKind::CongruenceChildIndexOutOfBounds,
                             {{"proof_id", id}, {"child_index", i}, {"num_children", base.children().size()}});
  }
  // The child proof has to start from the term now at that position. The position is checked by
  // itself, so in f(4, 4) the index tells which of the two equal children is replaced.
  if (base.children()[i] != c) {
    return proof_check_error(CheckKind::CongruenceChildMismatch,
                             {{"proof_id", id}, {"child_lhs", c}, {"base_child", base.children()[i]}, {"child_index", i}});
  }
  std::vector<TermId> children(base.children().begin(), base.children().end());
  children[i] = d;
  // The DAG gives equal terms one id, so building the expected term and comparing ids compares the
  // whole structure.
  const TermId expected = store_.term_dag.app(base.name(), std::move(children));
  if (expected != proof.proposition.rhs) {
    return proof_check_error(CheckKind::CongruenceResultMismatch,
                             {{"proof_id", id}, {"proof_rhs", proof.proposition.rhs}, {"expected_rhs", expected}});
  }
  if (a != proof.proposition.lhs) return proof_check_error(CheckKind::CongruenceLhsMismatch, {{"proof_id", id}});
  return corvane::Unit{};
}

// Evaluates the body fact under the substitution and compares the outcome with what the premise
// proved. The three forms, a bare expression, a function row and a plain equality, each have their
// own test. Evaluation may add terms to the DAG even when the premise is then refused.
ProofCheckResult<corvane::Unit> ProofChecker::check_premise(const ResolvedFact& fact, Proposition premise,
                                                            const Substitution& substitution,
                                                            const std::string& rule_name) {
  TermDag& dag = store_.term_dag;
  if (!fact.is_eq()) {
    const TermId value = CORVANE_TRY(eval_in_rule(dag, rule_name, fact.as_fact(), substitution));
    if (value == premise.rhs) return corvane::Unit{};
    return proof_check_error(CheckKind::FactMismatch, {{"rule_name", rule_name},
                                                       {"fact", fact.to_string()},
                                                       {"substitution", substitution_text(dag, substitution)},
                                                       {"actual", term_text(dag, premise.rhs)},
                                                       {"expected", term_text(dag, value)}});
  }
  const auto& eq = fact.as_eq();
  // Must be asked before the general equality case. The call's table row is compared here, not the
  // value of the call: for (= (f a b) v) with a, b and v bound to 1, 2 and 9, the term built is
  // f(1, 2, 9).
  if (is_function_fact(fact)) {
    const std::string& output = eq.right.as_var().var.name;
    const auto bound = substitution.find(output);
    // The output comes from the substitution and is not computed, so a missing binding is an error
    // of its own, reported before the arguments are evaluated.
    if (bound == substitution.end()) {
      return proof_check_error(CheckKind::UnboundVariable, {{"rule_name", rule_name},
                                                            {"variable", output},
                                                            {"available", substitution_names(substitution)}});
    }
    const auto& call = eq.left.as_call();
    std::vector<TermId> row;
    row.reserve(call.args.size() + 1);
    for (const ResolvedExpr& arg : call.args) {
      const TermId value = CORVANE_TRY(eval_in_rule(dag, rule_name, arg, substitution));
      row.push_back(value);
    }
    row.push_back(bound->second);
    const TermId view = dag.app(call.head.as_func().name, std::move(row));
    // Both sides must be the row itself, the same reflexive form that merge steps ask of their
    // premises.
    if (view == premise.lhs && view == premise.rhs) return corvane::Unit{};
    return proof_check_error(CheckKind::FunctionFactMismatch, {{"rule_name", rule_name},
                                                               {"expected", term_text(dag, view)},
                                                               {"actual_lhs", term_text(dag, premise.lhs)},
                                                               {"actual_rhs", term_text(dag, premise.rhs)}});
  }
  const TermId w1 = CORVANE_TRY(eval_in_rule(dag, rule_name, eq.left, substitution));
  const TermId w2 = CORVANE_TRY(eval_in_rule(dag, rule_name, eq.right, substitution));
  // Sides are matched in the order the fact is written; a premise proving the reverse needs a Sym
  // step first.
  if (w1 == premise.lhs && w2 == premise.rhs) return corvane::Unit{};
  return proof_check_error(CheckKind::EqualityFactMismatch, {{"rule_name", rule_name},
                                                             {"fact", fact.to_string()},
                                                             {"substituted_lhs", dag.to_string(w1)},
                                                             {"substituted_rhs", dag.to_string(w2)},
                                                             {"proven_lhs", term_text(dag, premise.lhs)},
                                                             {"proven_rhs", term_text(dag, premise.rhs)}});
}

ProofCheckResult<corvane::Unit> ProofChecker::check_rule_head(const std::vector<ResolvedAction>& head,
                                                              const Substitution& recorded,
                                                              const Substitution& combined, Proposition claimed,
                                                              const std::string& rule_name) {
  // Runs the whole head, then accepts the claim if it is among the pairs that established. One
  // rule firing can thus support several different claims, each through a proof step of its own.
  EvaluatedActions evaluated = CORVANE_TRY(eval_actions(rule_name, combined, head, store_.term_dag));
  if (evaluated.established.contains({claimed.lhs, claimed.rhs})) return corvane::Unit{};
  return proof_check_error(CheckKind::RuleHeadMismatch, {{"rule_name", rule_name},
                                                         {"claimed_lhs", term_text(store_.term_dag, claimed.lhs)},
                                                         {"claimed_rhs", term_text(store_.term_dag, claimed.rhs)},
                                                         {"substitution", substitution_text(store_.term_dag, recorded)}});
}

}  // namespace sarvik
