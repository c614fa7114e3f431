// ProofChecker: decides, without trusting the e-graph that recorded a
// proof, whether it proves its proposition with respect to the program.
// Every step is re-derived over the store's term DAG: rule premises from
// the rule's query under the recorded substitution, rule heads by running
// the head's actions, merge steps by the merge expression, and the
// equality steps on term ids.
#pragma once

#include <string>
#include <unordered_map>

#include "sarvik/proofs/proof_check_error.h"
#include "sarvik/proofs/proof_eval.h"
#include "sarvik/proofs/proof_store.h"

namespace sarvik {

class ProofChecker {
 public:
  // The proven proposition, always the proof's own, or the first failure.
  // Rule names must be unique in the program; the top-level actions give
  // the globals and the equalities a Fiat step may claim. Adds terms to
  // the store's DAG and changes nothing else in it.
  static ProofCheckResult<Proposition> check_proof(ProofStore& store, ProofId proof, const ProofProgram& program);

 private:
  ProofChecker(ProofStore& store, const ProofProgram& program) : store_(store), program_(program) {}

  // Each proof is examined at most once per call; a failure in a premise
  // is reported for the premise's own id.
  ProofCheckResult<Proposition> check(ProofId proof);
  // What a step needs before its sub-proofs are examined: the named rule
  // and its premise count.
  ProofCheckResult<corvane::Unit> check_before_sub_proofs(ProofId id, const Proof& proof);
  // The step itself, its sub-proofs accepted.
  ProofCheckResult<corvane::Unit> check_step(ProofId id, const Proof& proof);
  ProofCheckResult<corvane::Unit> check_rule(ProofId id, const Proof& proof, const Justification::Rule& rule);
  ProofCheckResult<corvane::Unit> check_merge(ProofId id, const Proof& proof, const Justification::MergeFn& merge);
  ProofCheckResult<corvane::Unit> check_congruence(ProofId id, const Proof& proof, const Justification::Congr& congr);
  ProofCheckResult<corvane::Unit> check_premise(const ResolvedFact& fact, Proposition premise,
                                                const Substitution& substitution, const std::string& rule_name);
  ProofCheckResult<corvane::Unit> check_rule_head(const std::vector<ResolvedAction>& head,
                                                  const Substitution& recorded, const Substitution& combined,
                                                  Proposition claimed, const std::string& rule_name);

  ProofStore& store_;
  const ProofProgram& program_;
  // The first rule of each name.
  std::unordered_map<std::string, const ResolvedCommand::Rule*> rules_;
  Established established_;
  Substitution globals_;
  std::unordered_map<ProofId, Proposition> accepted_;
};

}  // namespace sarvik
