// ProofStore: proofs read back out of a proof-recording e-graph, as
// propositions over the store's own term DAG with the step that justifies
// each, and their term and printed forms.
//
// Ids are handed out densely from 0 in the order proofs are added. A store
// read from a proof term refers from each proof only to smaller ids;
// simplification may rewrite an entry in place so that it refers to proofs
// appended after it. Every TermId in the store names a term of `term_dag`,
// and nothing in the store refers to the e-graph it came from.
#pragma once

#include <tsl/ordered_map.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/numeric-id/dense_id_map.h"
#include "sarvik/numeric-id/numeric_id.h"
#include "sarvik/proofs/raw_proof.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/termdag.h"
#include "support/result.h"

namespace sarvik {

class ProofCheckError;

SARVIK_ID_TYPE(ProofId);

// The program proofs are read and checked against: its resolved commands
// in proof normal form, in program order.
using ProofProgram = std::vector<ResolvedCommand>;

// A rule's query variables and what they matched, in the order of first
// binding (that order reaches printed proofs and messages).
using Substitution = tsl::ordered_map<std::string, TermId>;

// The claim lhs = rhs over terms of a store's DAG.
struct Proposition {
  TermId lhs;
  TermId rhs;
  bool reflexive() const { return lhs == rhs; }
  friend bool operator==(const Proposition&, const Proposition&) = default;
};

class Justification {
 public:
  // Asserted: accepted only when the program's top-level actions establish
  // it, or both sides are one literal.
  struct Fiat {
    friend bool operator==(const Fiat&, const Fiat&) = default;
  };
  // A rule fired: one premise per query fact, in query order; the
  // substitution binds the query variables, globals left out.
  struct Rule {
    std::string name;
    std::vector<ProofId> premise_proofs;
    Substitution substitution;
    friend bool operator==(const Rule&, const Rule&) = default;
  };
  // The merge expression of `function` combined an old and a new row.
  struct MergeFn {
    std::string function;
    ProofId old_proof;
    ProofId new_proof;
    friend bool operator==(const MergeFn&, const MergeFn&) = default;
  };
  // left proves a = b, right proves b = c.
  struct Trans {
    ProofId left;
    ProofId right;
    friend bool operator==(const Trans&, const Trans&) = default;
  };
  struct Sym {
    ProofId inner;
    friend bool operator==(const Sym&, const Sym&) = default;
  };
  // `proof` proves t = f(..., c, ...) with c at `child_index`, and
  // `child_proof` proves c = c2.
  struct Congr {
    ProofId proof;
    std::size_t child_index;
    ProofId child_proof;
    friend bool operator==(const Congr&, const Congr&) = default;
  };
  using Node = std::variant<Fiat, Rule, MergeFn, Trans, Sym, Congr>;

  template <class T>
    requires std::is_constructible_v<Node, T&&>
  Justification(T&& node) : node_(std::forward<T>(node)) {}

  const Node& node() const { return node_; }
  Node& node() { return node_; }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&node_);
  }
  friend bool operator==(const Justification&, const Justification&) = default;
  // Rule, MergeFn and Congr with named fields, Trans and Sym positional,
  // Fiat bare.
  std::string debug_string() const;

 private:
  Node node_;
};

struct Proof {
  Proposition proposition;
  Justification justification;
  std::string debug_string() const;
};

// The sub-proofs of a step, in the order its term form lists them (premises
// in order; old then new; left then right; base then child).
std::vector<ProofId> sub_proofs(const Justification& justification);

// The application "=" of lhs and rhs: a proposition as a term.
TermId proposition_term(TermDag& dag, TermId lhs, TermId rhs);

// The application t with its child i replaced by c, added to the DAG. A
// t that is not an application, or an i not below its child count, is an
// internal error: proofs from the encoding never ask for either.
TermId congruence_term(TermDag& dag, TermId t, std::size_t i, TermId c);

struct ProofStore {
  // The store read from a proof term, whose DAG it takes over, and the
  // root proof's id; only the proofs the root reaches are converted. A
  // term that the encoding of this program cannot have made is an
  // internal error (proof_reader.h).
  static std::pair<ProofStore, ProofId> from_proof_term(TermDag dag, TermId proof_term, const ProofProgram& program);

  TermDag term_dag;
  // Raw proofs already converted, so that none is converted twice.
  tsl::ordered_map<RawProof, ProofId, RawProofHash> proof_id;
  DenseIdMap<ProofId, Proof> id_to_proof;

  // Appends the proof at the next id; the id type's overflow fault past
  // 2^32 proofs.
  ProofId add_proof(Proof proof);
  // An id the store never handed out (or an empty slot) is an internal
  // error: callers pass only ids the store gave them.
  const Proof& proof(ProofId id) const;
  Proof& proof(ProofId id);
  std::size_t proof_count() const { return id_to_proof.slot_count(); }

  // The term form of the proof built into `target`, which must hold every
  // term of the store under the same id (a copy of `term_dag`). Heads are
  // plain words (Fiat, Rule, Merge, Trans, Sym, Congr); `memo` is shared
  // by the sub-proofs, so a shared sub-proof is one shared term.
  TermId proof_to_term(TermDag& target, ProofId proof, std::unordered_map<ProofId, TermId>& memo) const;
  // The printed form: (let NAME TEXT) lines for the shared sub-terms
  // (prop0, prf0, t0, ...), then the root's text. The store is unchanged.
  std::string proof_to_string(ProofId proof) const;

  // Rewrites the proof and the proofs below it in place without the
  // bookkeeping steps of rebuilding (trivial transitivity sides, double
  // symmetry, congruences that change nothing); the id of a proof of the
  // same proposition.
  ProofId simplify(ProofId proof);

  // Shows each global as its value: the program's top-level actions are
  // evaluated into the DAG, every term is rebuilt with the nullary
  // applications named after a global replaced by the global's term, and
  // the propositions and rule substitutions move to the rebuilt terms. The
  // first failure of evaluating the actions changes nothing
  // (proof_check_error.h).
  corvane::Result<corvane::Unit, std::unique_ptr<ProofCheckError>> remove_globals(const ProofProgram& program);

  std::string debug_string() const;
};

}  // namespace sarvik
