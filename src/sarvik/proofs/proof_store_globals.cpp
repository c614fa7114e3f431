// Globals in a stored proof: the encoding turned each global into a
// constructor without inputs, so a proof mentions it as the nullary
// application named after it. Replacing those by the terms of the globals'
// values shows the user the terms they wrote.
#include <numeric>
#include <vector>

#include "sarvik/proofs/proof_eval.h"
#include "sarvik/proofs/proof_store.h"

namespace sarvik {

ProofCheckResult<corvane::Unit> ProofStore::remove_globals(const ProofProgram& program) {
  const Substitution globals = CORVANE_TRY(check_global_actions(program, term_dag));
  // Children have smaller ids than their parents, so one pass in id order
  // maps every child before the parent that reads it. Terms appended by the
  // pass are its results and are not visited.
  const std::size_t count = term_dag.size();
  // Every id is its own image until the pass reaches it.
  std::vector<TermId> image(count);
  std::iota(image.begin(), image.end(), TermId{0});
  for (TermId id = 0; id < count; ++id) {
    const Term& term = term_dag.get(id);
    if (term.kind() != Term::Kind::App) {
      image[id] = id;
      continue;
    }
    if (term.children().empty()) {
      const auto global = globals.find(term.name());
      if (global != globals.end()) {
        image[id] = global->second < count ? image[global->second] : global->second;
        continue;
      }
    }
    std::vector<TermId> children(term.children().begin(), term.children().end());
    bool changed = false;
    for (TermId& child : children) {
      if (child < count && image[child] != child) {
        child = image[child];
        changed = true;
      }
    }
    image[id] = changed ? term_dag.app(term.name(), std::move(children)) : id;
  }
  auto mapped = [&](TermId id) { return id < count ? image[id] : id; };
  for (auto [id, proof] : id_to_proof) {
    proof.proposition.lhs = mapped(proof.proposition.lhs);
    proof.proposition.rhs = mapped(proof.proposition.rhs);
    if (auto* rule = std::get_if<Justification::Rule>(&proof.justification.node())) {
      for (auto it = rule->substitution.begin(); it != rule->substitution.end(); ++it) {
        it.value() = mapped(it->second);
      }
    }
  }
  return corvane::Unit{};
}

}  // namespace sarvik
