// Proof simplification: the redundant steps of rebuilding are dropped and
// the result proves the same proposition.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "sarvik/proofs/proof_checker.h"
#include "sarvik/proofs/proof_store.h"

namespace proof_simplify_test {

using sarvik::Justification;
using sarvik::Literal;
using sarvik::ProofId;
using sarvik::ProofStore;
using sarvik::Proposition;
using sarvik::TermId;

// Two kinds of leaves: ab and bc turn one term into another, while aa and bb are reflexive. Which
// kind a step gets decides whether the tests expect it to vanish or stay.
struct Fixture {
  ProofStore store;
  TermId a, b, c;
  ProofId ab, aa, bc, bb;
  Fixture() {
    auto& dag = store.term_dag;
    a = dag.app("Num", {dag.lit(Literal::integer(1))});
    b = dag.app("Num", {dag.lit(Literal::integer(2))});
    c = dag.app("Num", {dag.lit(Literal::integer(3))});
    ab = store.add_proof({{a, b}, Justification::Fiat{}});
    aa = store.add_proof({{a, a}, Justification::Fiat{}});
    bc = store.add_proof({{b, c}, Justification::Fiat{}});
    bb = store.add_proof({{b, b}, Justification::Fiat{}});
  }
  ProofId add(Proposition p, Justification j) { return store.add_proof({p, std::move(j)}); }
};

TEST(ProofSimplify, RedundantTopStepsAreSkipped) {
  {
    Fixture f;
    // Going from a to a and then to b is no more than ab, so simplify returns the id of ab. The
    // next line is the mirror case, with the reflexive proof on the right.
    EXPECT_EQ(f.store.simplify(f.add({f.a, f.b}, Justification::Trans{f.aa, f.ab})), f.ab);
    EXPECT_EQ(f.store.simplify(f.add({f.a, f.b}, Justification::Trans{f.ab, f.bb})), f.ab);
    // A chain with trivial sides shrinks to its one non-trivial proof.
    const ProofId inner = f.add({f.a, f.b}, Justification::Trans{f.aa, f.ab});
    // inner is redundant too, so dropping bb must lead on to ab and not stop at inner.
    const ProofId outer = f.add({f.a, f.b}, Justification::Trans{inner, f.bb});
    EXPECT_EQ(f.store.simplify(outer), f.ab);
    // Both sides change the term, 1 to 2 and 2 to 3, so neither premise alone proves a = c.
    const ProofId needed = f.add({f.a, f.c}, Justification::Trans{f.ab, f.bc});
    EXPECT_EQ(f.store.simplify(needed), needed);
  }
  {
    Fixture f;
    // A second Sym over ba cancels the first and leaves ab. A single Sym stays when the sides
    // differ, but over a = a the swap changes nothing and the step goes.
    const ProofId ba = f.add({f.b, f.a}, Justification::Sym{f.ab});
    EXPECT_EQ(f.store.simplify(f.add({f.a, f.b}, Justification::Sym{ba})), f.ab);
    EXPECT_EQ(f.store.simplify(f.add({f.a, f.a}, Justification::Sym{f.aa})), f.aa);
    EXPECT_EQ(f.store.simplify(ba), ba);
  }
  {
    Fixture f;
    auto& dag = f.store.term_dag;
    const TermId neg_a = dag.app("Neg", {f.a});
    const ProofId base = f.add({neg_a, neg_a}, Justification::Fiat{});
    // The child proof a = a replaces child 0 by itself, so base already proves the result. With ab
    // as the child proof the right side becomes Neg of b, and the step has to stay.
    EXPECT_EQ(f.store.simplify(f.add({neg_a, neg_a}, Justification::Congr{base, 0, f.aa})), base);
    const ProofId changing = f.add({neg_a, dag.app("Neg", {f.b})}, Justification::Congr{base, 0, f.ab});
    EXPECT_EQ(f.store.simplify(changing), changing);
  }
}

TEST(ProofSimplify, SymmetryOfTransitivityIsPushedInside) {
  Fixture f;
  const ProofId trans = f.add({f.a, f.c}, Justification::Trans{f.ab, f.bc});
  const ProofId sym = f.add({f.c, f.a}, Justification::Sym{trans});
  // Ids are handed out in order, so this count is the id of the first proof that simplify adds; n
  // and n1 rest on it.
  const std::size_t before = f.store.proof_count();
  // The step is rewritten under its old id. The two premises change places, because c = a has to
  // run through c = b first and b = a second.
  EXPECT_EQ(f.store.simplify(sym), sym);
  ASSERT_EQ(f.store.proof_count(), before + 2);
  const ProofId n = ProofId::from_usize(before);
  const ProofId n1 = ProofId::from_usize(before + 1);
  EXPECT_EQ(f.store.proof(sym).justification, Justification(Justification::Trans{n, n1}));
  EXPECT_EQ(f.store.proof(sym).proposition, (Proposition{f.c, f.a}));
  EXPECT_EQ(f.store.proof(n).justification, Justification(Justification::Sym{f.bc}));
  EXPECT_EQ(f.store.proof(n).proposition, (Proposition{f.c, f.b}));
  EXPECT_EQ(f.store.proof(n1).justification, Justification(Justification::Sym{f.ab}));
  EXPECT_EQ(f.store.proof(n1).proposition, (Proposition{f.b, f.a}));
}

TEST(ProofSimplify, StepsWithSubProofsKeepTheirIds) {
  Fixture f;
  const ProofId trivial = f.add({f.a, f.b}, Justification::Trans{f.aa, f.ab});
  const ProofId rule = f.add({f.c, f.c}, Justification::Rule{"r", {trivial, f.bc}, {}});
  const ProofId merge = f.add({f.c, f.c}, Justification::MergeFn{"m", trivial, f.bb});
  EXPECT_EQ(f.store.simplify(rule), rule);
  EXPECT_EQ(f.store.proof(rule).justification, Justification(Justification::Rule{"r", {f.ab, f.bc}, {}}));
  EXPECT_EQ(f.store.proof(rule).proposition, (Proposition{f.c, f.c}));
  EXPECT_EQ(f.store.simplify(merge), merge);
  EXPECT_EQ(f.store.proof(merge).justification, Justification(Justification::MergeFn{"m", f.ab, f.bb}));
  // Nothing to simplify: the same id, the store unchanged.
  const std::string before = f.store.debug_string();
  EXPECT_EQ(f.store.simplify(f.ab), f.ab);
  // The premise was already replaced by ab in the first pass, so a repeat must neither rewrite the
  // step nor add a proof.
  EXPECT_EQ(f.store.simplify(rule), rule);
  EXPECT_EQ(f.store.debug_string(), before);
}

// Each level's two sub-proofs are one shared proof: 2^60 paths, 61
// distinct proofs. Every shared proof is simplified once.
TEST(ProofSimplify, SharedSubProofsAreVisitedOnce) {
  Fixture f;
  ProofId level = f.add({f.a, f.b}, Justification::Trans{f.aa, f.ab});
  // Both sides prove the non-reflexive a = b, so neither can be dropped and the sharing lasts
  // through the levels. A walk along each path would not finish.
  for (int i = 0; i < 60; ++i) level = f.add({f.a, f.b}, Justification::Trans{level, level});
  const ProofId top = f.add({f.b, f.a}, Justification::Sym{level});
  const ProofId simplified = f.store.simplify(top);
  EXPECT_EQ(f.store.proof(simplified).proposition, (Proposition{f.b, f.a}));
}

// A million symmetry steps over a literal's Fiat: checked, simplified to
// the Fiat, turned into a term and dropped without deep recursion.
TEST(ProofSimplify, DeepProofs) {
  auto store = std::make_unique<ProofStore>();
  const TermId one = store->term_dag.lit(Literal::integer(1));
  const ProofId fiat = store->add_proof({{one, one}, Justification::Fiat{}});
  ProofId top = fiat;
  for (int i = 0; i < 1'000'000; ++i) top = store->add_proof({{one, one}, Justification::Sym{top}});
  auto checked = sarvik::ProofChecker::check_proof(*store, top, {});
  ASSERT_TRUE(checked.ok()) << checked.error()->message();
  EXPECT_EQ(checked.value(), (Proposition{one, one}));
  // proof_to_term adds its nodes to the dag it is given. The copy starts with the store's own
  // terms, so the TermIds inside the propositions keep their meaning there.
  sarvik::TermDag target = store->term_dag;
  std::unordered_map<ProofId, TermId> memo;
  const TermId term = store->proof_to_term(target, top, memo);
  EXPECT_EQ(target.get(term).name(), "Sym");
  // One entry per distinct proof: a million Sym steps and the Fiat below them.
  EXPECT_EQ(memo.size(), 1'000'001u);
  EXPECT_EQ(store->simplify(top), fiat);
  store.reset();
}

}  // namespace proof_simplify_test
