// The proof store's bookkeeping, the term form of a stored proof and its
// printed form.
#include "sarvik/proofs/proof_store.h"

#include <fmt/format.h>

#include <utility>

#include "sarvik/front_end/let_printer.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "support/hasher.h"
#include "support/internal_error.h"
#include "support/overloaded.h"
#include "support/print_quote.h"

namespace sarvik {

namespace {

// "[ProofId(0), ProofId(2)]".
template <class Id>
std::string id_list_debug(const std::vector<Id>& ids) {
  std::string out = "[";
  // The separator goes in front of every element but the first, so an empty list prints as "[]".
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug(ids[i]);
  }
  return out + "]";
}

// Prints the bindings in the map's insertion order, the order of first binding, with each term as
// its bare id. No bindings print as "{}".
std::string substitution_debug(const Substitution& substitution) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, term] : substitution) {
    if (!first) out += ", ";
    first = false;
    out += fmt::format("{}: {}", corvane::quoted(name), term);
  }
  return out + "}";
}

// One step's term, its sub-proofs' terms already in `memo`.
TermId proof_step_term(TermDag& target, const Proof& proof, const std::unordered_map<ProofId, TermId>& memo) {
  // The proposition is the first child of every step's term, whichever case is taken below.
  const TermId prop = proposition_term(target, proof.proposition.lhs, proof.proposition.rhs);
  // The lookup throws std::out_of_range when a sub-proof has no term yet, so the caller must build
  // sub-proofs first; the post-order walk in proof_to_term does that.
  auto sub = [&](ProofId id) { return memo.at(id); };
  return std::visit(
      corvane::Overloaded{
          [&](const Justification::Fiat&) { return target.app("Fiat", {prop}); },
          [&](const Justification::Rule& j) {
            const TermId name = target.app("name", {target.lit(Literal::string(j.name))});
            std::vector<TermId> premises;
            premises.reserve(j.premise_proofs.size());
            for (ProofId p : j.premise_proofs) premises.push_back(sub(p));
            std::vector<TermId> bindings;
            bindings.reserve(j.substitution.size());
            // A binding becomes an application with the variable's name as head and the matched
            // term as its one child: x bound to term t gives (x t). A rule without variables still
            // gets a "substitution" application, with no children.
            for (const auto& [var, term] : j.substitution) bindings.push_back(target.app(var, {term}));
            return target.app("Rule", {prop, name, target.app("premises", std::move(premises)),
                                       target.app("substitution", std::move(bindings))});
          },
          [&](const Justification::MergeFn& j) {
            // The function's name goes in as a variable term, unlike a rule's name, which is a
            // string literal under a "name" application.
            return target.app("Merge", {prop, target.var(j.function), sub(j.old_proof), sub(j.new_proof)});
          },
          [&](const Justification::Trans& j) { return target.app("Trans", {prop, sub(j.left), sub(j.right)}); },
          [&](const Justification::Sym& j) { return target.app("Sym", {prop, sub(j.inner)}); },
          [&](const Justification::Congr& j) {
            // The index comes last, after both sub-proofs.
            const auto index = static_cast<std::int64_t>(j.child_index);
            return target.app("Congr", {prop, sub(j.proof), sub(j.child_proof), target.lit(Literal::integer(index))});
          },
      },
      proof.justification.node());
}

}  // namespace

// Sub-proofs are hashed by id and not followed, so the cost doesn't grow with the depth of the
// proof. This is enough because the reader gives equal raw proofs one id.
std::uint64_t RawProof::hash() const {
  corvane::Hasher h;
  // The alternative's index goes in first, so that two kinds of step with the same field values,
  // such as a Fiat and a Trans, still feed the hasher different input.
  h.byte(static_cast<std::uint8_t>(node_.index()));
  std::visit(corvane::Overloaded{
                 [&](const Fiat& p) {
                   h.u64(p.lhs);
                   h.u64(p.rhs);
                 },
                 [&](const Rule& p) {
                   h.str(p.name);
                   // The premise count marks where the ids end and the two term ids begin; without
                   // it, lists of different lengths could feed the same bytes.
                   h.u64(p.premises.size());
                   for (RawProofId id : p.premises) h.u32(id.raw());
                   h.u64(p.lhs);
                   h.u64(p.rhs);
                 },
                 [&](const MergeFn& p) {
                   h.str(p.function);
                   h.u32(p.old_proof.raw());
                   h.u32(p.new_proof.raw());
                   h.u64(p.merged);
                 },
                 [&](const Trans& p) {
                   h.u32(p.left.raw());
                   h.u32(p.right.raw());
                 },
                 [&](const Sym& p) { h.u32(p.inner.raw()); },
                 [&](const Congr& p) {
                   h.u32(p.base.raw());
                   h.u64(p.child_index);
                   h.u32(p.child.raw());
                 },
             },
             node_);
  return h.finish();
}

std::string RawProof::debug_string() const {
  return std::visit(
      corvane::Overloaded{
          [](const Fiat& p) { return fmt::format("Fiat({}, {})", p.lhs, p.rhs); },
          [](const Rule& p) {
            return fmt::format("Rule({}, {}, {}, {})", corvane::quoted(p.name), id_list_debug(p.premises), p.lhs,
                               p.rhs);
          },
          [](const MergeFn& p) {
            return fmt::format("MergeFn({}, {}, {}, {})", corvane::quoted(p.function), debug(p.old_proof),
                               debug(p.new_proof), p.merged);
          },
          [](const Trans& p) { return fmt::format("Trans({}, {})", debug(p.left), debug(p.right)); },
          [](const Sym& p) { return fmt::format("Sym({})", debug(p.inner)); },
          [](const Congr& p) {
            // The child index stands between the two proofs here, whereas the term form built by
            // proof_step_term puts it last.
            return fmt::format("Congr({}, {}, {})", debug(p.base), p.child_index, debug(p.child));
          },
      },
      node_);
}

std::string Justification::debug_string() const {
  return std::visit(
      corvane::Overloaded{
          [](const Fiat&) { return std::string("Fiat"); },
          [](const Rule& j) {
            // Doubled braces are fmt's escape for a single one, so the text reads "Rule { name:
            // ... }".
            return fmt::format("Rule {{ name: {}, premise_proofs: {}, substitution: {} }}", corvane::quoted(j.name),
                               id_list_debug(j.premise_proofs), substitution_debug(j.substitution));
          },
          [](const MergeFn& j) {
            return fmt::format("MergeFn {{ function: {}, old_proof: {}, new_proof: {} }}", corvane::quoted(j.function),
                               debug(j.old_proof), debug(j.new_proof));
          },
          [](const Trans& j) { return fmt::format("Trans({}, {})", debug(j.left), debug(j.right)); },
          [](const Sym& j) { return fmt::format("Sym({})", debug(j.inner)); },
          [](const Congr& j) {
            return fmt::format("Congr {{ proof: {}, child_index: {}, child_proof: {} }}", debug(j.proof),
                               j.child_index, debug(j.child_proof));
          },
      },
      node_);
}

std::string Proof::debug_string() const {
  return fmt::format("Proof {{ proposition: Proposition {{ lhs: {}, rhs: {} }}, justification: {} }}",
                     proposition.lhs, proposition.rhs, justification.debug_string());
}

// Both simplify and proof_to_term learn from this list what must be finished before a step. A
// sub-proof left out here would be missing from their tables when the step itself is handled, and
// the lookup would throw. Repeated premises are returned as often as they occur.
std::vector<ProofId> sub_proofs(const Justification& justification) {
  return std::visit(corvane::Overloaded{
                        [](const Justification::Fiat&) { return std::vector<ProofId>{}; },
                        [](const Justification::Rule& j) { return j.premise_proofs; },
                        [](const Justification::MergeFn& j) { return std::vector<ProofId>{j.old_proof, j.new_proof}; },
                        [](const Justification::Trans& j) { return std::vector<ProofId>{j.left, j.right}; },
                        [](const Justification::Sym& j) { return std::vector<ProofId>{j.inner}; },
                        [](const Justification::Congr& j) { return std::vector<ProofId>{j.proof, j.child_proof}; },
                    },
                    justification.node());
}

TermId proposition_term(TermDag& dag, TermId lhs, TermId rhs) { return dag.app("=", {lhs, rhs}); }

TermId congruence_term(TermDag& dag, TermId t, std::size_t i, TermId c) {
  const Term& term = dag.get(t);
  if (term.kind() != Term::Kind::App) throw corvane::InternalError("congruence requires an application term");
  // Indices count from 0: f(a, b) accepts 0 and 1, and an application without children rejects
  // every index.
  if (i >= term.children().size()) {
    throw corvane::InternalError(fmt::format("congruence child index {} out of bounds for term with {} children", i,
                                             term.children().size()));
  }
  // The children and the head are copied out before app adds to the DAG that `term` refers into.
  // With t = f(a, b), i = 1 and c = d, the result is f(a, d), built as an application of its own
  // while t keeps its children.
  std::vector<TermId> children(term.children().begin(), term.children().end());
  children[i] = c;
  std::string head = term.name();
  return dag.app(std::move(head), std::move(children));
}

ProofId ProofStore::add_proof(Proof proof) { return id_to_proof.push(std::move(proof)); }

const Proof& ProofStore::proof(ProofId id) const {
  const Proof* found = id_to_proof.get(id);
  if (found == nullptr) throw corvane::InternalError(fmt::format("proof store holds no proof {}", id.raw()));
  return *found;
}

// Assigning through this reference replaces the proof under its id, so every proof that names the
// id then refers to the new content. Simplification rewrites entries this way.
Proof& ProofStore::proof(ProofId id) {
  Proof* found = id_to_proof.get(id);
  if (found == nullptr) throw corvane::InternalError(fmt::format("proof store holds no proof {}", id.raw()));
  return *found;
}

TermId ProofStore::proof_to_term(TermDag& target, ProofId root, std::unordered_map<ProofId, TermId>& memo) const {
  // Post-order on an explicit stack: a proof's term is built once all its
  // sub-proofs have theirs. A proof met again while its own sub-proofs are
  // pending refers to itself, which no store may hold.
  struct Frame {
    ProofId id;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  // Holds the proofs that are expanded but not yet built; only the keys matter.
  std::unordered_map<ProofId, bool> open;
  while (!stack.empty()) {
    Frame frame = stack.back();
    // A proof can be on the stack more than once. For Trans(p, p) both frames of p are pushed; the
    // first builds its term, and the second is dropped here before it could look like a cycle.
    // Entries already in `memo` on entry are reused the same way.
    if (memo.contains(frame.id)) {
      stack.pop_back();
      continue;
    }
    const Proof& p = proof(frame.id);
    if (frame.expanded) {
      stack.pop_back();
      open.erase(frame.id);
      memo.emplace(frame.id, proof_step_term(target, p, memo));
      continue;
    }
    // The mark goes on the stack's own frame, since `frame` is a copy, and before the pushes below
    // change which frame is at the back.
    stack.back().expanded = true;
    if (!open.emplace(frame.id, true).second) {
      throw corvane::InternalError(fmt::format("proof {} depends on itself", frame.id.raw()));
    }
    const std::vector<ProofId> children = sub_proofs(p.justification);
    // Pushed in reverse, the first sub-proof is popped first, so terms are added to `target` in
    // the order sub_proofs lists them.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (!memo.contains(*it)) stack.push_back({*it, false});
    }
  }
  return memo.at(root);
}

std::string ProofStore::proof_to_string(ProofId proof) const {
  // Building the proof's term adds terms, so it works on a copy. The copy keeps the ids that the
  // stored propositions and substitutions use, at the cost of copying the whole DAG on each call.
  TermDag copy = term_dag;
  std::unordered_map<ProofId, TermId> memo;
  const TermId term = proof_to_term(copy, proof, memo);
  // Names always carry their counter here (prf0, prf1, ...), unlike the
  // engine's own names.
  SymbolGen names("", false);
  std::string lets;
  // The call fills `lets` as well as returning the root's text, so it has to finish before the two
  // are joined.
  std::string root = to_string_with_proof_lets(copy, names, term, lets);
  return lets + root;
}

std::string ProofStore::debug_string() const {
  std::string memo = "{";
  bool first = true;
  // The raw proofs come out in the order they were entered in the map.
  for (const auto& [raw, id] : proof_id) {
    if (!first) memo += ", ";
    first = false;
    memo += raw.debug_string() + ": " + debug(id);
  }
  memo += "}";
  std::string proofs = "{";
  // Reset for the second list, which would otherwise start with a comma whenever the first one had
  // entries.
  first = true;
  for (const auto& [id, p] : id_to_proof) {
    if (!first) proofs += ", ";
    first = false;
    proofs += debug(id) + ": " + p.debug_string();
  }
  proofs += "}";
  return fmt::format("ProofStore {{ term_dag: {}, proof_id: {}, id_to_proof: {} }}", term_dag.debug_string(), memo,
                     proofs);
}

}  // namespace sarvik
