// Proof simplification: drops the bookkeeping steps that rebuilding and
// canonicalisation leave in a proof read out of the e-graph.
#include <fmt/format.h>

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sarvik/proofs/proof_store.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

namespace {

// Puts the simplified sub-proofs into the proof at `id` (same id), with the
// proposition recomputed from them; nothing changes when none of them did.
void adopt_simplified_children(ProofStore& store, ProofId id, const std::unordered_map<ProofId, ProofId>& done) {
  Proof copy = store.proof(id);
  auto now = [&](ProofId p) { return done.at(p); };
  bool changed = false;
  auto replace = [&](ProofId& p) {
    const ProofId q = now(p);
    if (q != p) changed = true;
    p = q;
  };
  std::visit(corvane::Overloaded{
                 [](Justification::Fiat&) {},
                 [&](Justification::Rule& j) {
                   for (ProofId& p : j.premise_proofs) replace(p);
                 },
                 [&](Justification::MergeFn& j) {
                   replace(j.old_proof);
                   replace(j.new_proof);
                 },
                 [&](Justification::Trans& j) {
                   replace(j.left);
                   replace(j.right);
                   if (changed) {
                     copy.proposition = {store.proof(j.left).proposition.lhs, store.proof(j.right).proposition.rhs};
                   }
                 },
                 [&](Justification::Sym& j) {
                   replace(j.inner);
                   if (changed) {
                     const Proposition inner = store.proof(j.inner).proposition;
                     copy.proposition = {inner.rhs, inner.lhs};
                   }
                 },
                 [&](Justification::Congr& j) {
                   replace(j.proof);
                   replace(j.child_proof);
                   if (changed) {
                     const Proposition base = store.proof(j.proof).proposition;
                     const TermId child_rhs = store.proof(j.child_proof).proposition.rhs;
                     copy.proposition = {base.lhs, congruence_term(store.term_dag, base.rhs, j.child_index, child_rhs)};
                   }
                 },
             },
             copy.justification.node());
  if (changed) store.proof(id) = std::move(copy);
}

// The proof that a redundant top step stands for, or `c` itself when the
// step is needed; a Sym over a Trans is turned in place into a Trans of two
// new Syms.
ProofId skip_redundant_step(ProofStore& store, ProofId c) {
  const Justification& justification = store.proof(c).justification;
  auto reflexive = [&](ProofId p) { return store.proof(p).proposition.reflexive(); };
  if (const auto* trans = justification.get_if<Justification::Trans>()) {
    if (reflexive(trans->left)) return trans->right;
    if (reflexive(trans->right)) return trans->left;
    return c;
  }
  if (const auto* congr = justification.get_if<Justification::Congr>()) {
    return reflexive(congr->child_proof) ? congr->proof : c;
  }
  const auto* sym = justification.get_if<Justification::Sym>();
  if (sym == nullptr) return c;
  const ProofId x = sym->inner;
  if (reflexive(x)) return x;
  const Justification& inner = store.proof(x).justification;
  if (const auto* double_sym = inner.get_if<Justification::Sym>()) return double_sym->inner;
  if (const auto* trans = inner.get_if<Justification::Trans>()) {
    const ProofId u = trans->left;
    const ProofId v = trans->right;
    const Proposition pu = store.proof(u).proposition;
    const Proposition pv = store.proof(v).proposition;
    const ProofId n = store.add_proof({{pv.rhs, pv.lhs}, Justification::Sym{v}});
    const ProofId n1 = store.add_proof({{pu.rhs, pu.lhs}, Justification::Sym{u}});
    store.proof(c) = Proof{{pv.rhs, pu.lhs}, Justification::Trans{n, n1}};
  }
  return c;
}

ProofId simplify_top(ProofStore& store, ProofId c) {
  for (;;) {
    const ProofId d = skip_redundant_step(store, c);
    if (d == c) return c;
    c = d;
  }
}

}  // namespace

ProofId ProofStore::simplify(ProofId root) {
  // Post-order on an explicit stack, each proof visited once per call: a
  // shared sub-proof is simplified once and its result reused, so a proof
  // DAG costs its number of distinct proofs, not its number of paths.
  std::unordered_map<ProofId, ProofId> done;
  std::unordered_set<ProofId> open;
  struct Frame {
    ProofId id;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  while (!stack.empty()) {
    const Frame frame = stack.back();
    if (done.contains(frame.id)) {
      stack.pop_back();
      continue;
    }
    if (frame.expanded) {
      stack.pop_back();
      open.erase(frame.id);
      adopt_simplified_children(*this, frame.id, done);
      done.emplace(frame.id, simplify_top(*this, frame.id));
      continue;
    }
    stack.back().expanded = true;
    if (!open.insert(frame.id).second) {
      throw corvane::InternalError(fmt::format("proof {} depends on itself", frame.id.raw()));
    }
    const std::vector<ProofId> children = sub_proofs(proof(frame.id).justification);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (!done.contains(*it)) stack.push_back({*it, false});
    }
  }
  return done.at(root);
}

}  // namespace sarvik
