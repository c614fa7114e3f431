// Reading a proof term (a term of the encoding's Proof sort, built from its
// hidden proof constructors) into a proof store: first into raw proofs,
// then, against the program, into stored proofs with their propositions
// and rule substitutions.
//
// The term must come from the encoding of the same program. Any violation
// of that is an internal error with a message saying what was expected,
// and no store is returned.
#pragma once

#include <tsl/ordered_set.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sarvik/proofs/proof_eval.h"
#include "sarvik/proofs/proof_store.h"
#include "sarvik/proofs/raw_proof.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

class RawProofReader {
 public:
  explicit RawProofReader(TermDag dag) : dag_(std::move(dag)) {}

  // The raw proof of a proof term. Heads are recognised by the hint word
  // their generated name contains (Fiat, RuleOne, RuleTwo, Rule, Merge,
  // Trans, Sym, Congr, tested in that order); equal raw proofs share one
  // id and a term read once is not read again.
  RawProofId read_proof(TermId term);
  // The proofs of a PCons/PNil list, in order.
  std::vector<RawProofId> read_proof_list(TermId term);

  const TermDag& term_dag() const { return dag_; }
  const RawProof& raw_proof(RawProofId id) const;

 private:
  // The proof terms of a list, its spine checked.
  std::vector<TermId> proof_list_terms(TermId term) const;

  TermDag dag_;
  tsl::ordered_set<RawProof, RawProofHash> raw_proofs_;
  std::unordered_map<TermId, RawProofId> memo_;
};

// The wrapped term of a per-sort Ast wrapper application.
TermId unwrap_ast(const TermDag& dag, TermId term);
// A non-negative integer literal's value.
std::size_t congruence_index(const TermDag& dag, TermId term);

// Converts a raw proof of the reader (and the raw proofs below it) into
// the store, each raw proof once: rule steps recover their substitution by
// matching the rule's query against the premises' propositions, global
// names left out.
ProofId add_raw_proof(ProofStore& store, const ProofProgram& program, const Substitution& globals,
                      const RawProofReader& reader, RawProofId raw);

}  // namespace sarvik
