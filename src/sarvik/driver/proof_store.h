// ProofStore: the proofs one existence search hands back, each recorded as
// a term of its own store. No e-graph of this system records proofs yet, so
// stores come only from host code.
#pragma once

#include <tsl/ordered_map.h>

#include <cstddef>
#include <string>

#include "sarvik/front_end/termdag.h"
#include "support/internal_error.h"

namespace sarvik {

using ProofId = std::size_t;

struct ProofStore {
  TermDag term_dag;
  tsl::ordered_map<ProofId, TermId> id_to_proof;

  // Faults on a proof the store does not hold.
  std::string proof_text(ProofId id) const {
    const auto it = id_to_proof.find(id);
    if (it == id_to_proof.end()) throw corvane::InternalError("no proof with id " + std::to_string(id));
    return term_dag.to_string(it->second);
  }
};

}  // namespace sarvik
