// The proof store: ids, the term form of stored proofs and their printed
// form with shared sub-terms bound.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "sarvik/proofs/proof_store.h"

namespace proof_store_test {

using sarvik::Justification;
using sarvik::Literal;
using sarvik::ProofId;
using sarvik::ProofStore;
using sarvik::TermId;

// Wraps the integer in a Num node, so it prints as (Num 1) and not as a bare 1.
TermId num(sarvik::TermDag& dag, std::int64_t n) { return dag.app("Num", {dag.lit(Literal::integer(n))}); }

// The first proof gets id 0 and the next id 1, so the count is also the first id not yet in use.
// Looking that id up throws.
TEST(ProofStore, IdsAreDenseAndMissingOnesFault) {
  ProofStore store;
  const TermId one = store.term_dag.lit(Literal::integer(1));
  EXPECT_EQ(store.add_proof({{one, one}, Justification::Fiat{}}), ProofId(0));
  EXPECT_EQ(store.add_proof({{one, one}, Justification::Sym{ProofId(0)}}), ProofId(1));
  EXPECT_EQ(store.proof_count(), 2u);
  EXPECT_THROW((void)store.proof(ProofId(2)), corvane::InternalError);
  EXPECT_EQ(sarvik::debug(ProofId(7)), "ProofId(7)");
  // 2^32 is one more than a 32-bit value can hold; cut down to 32 bits it would turn into id 0, so
  // the conversion throws instead.
  EXPECT_THROW((void)ProofId::from_usize(std::size_t{1} << 32), corvane::InternalError);
}

// Each justification's term form: plain heads, the proposition first, the
// rule's name, premises and bindings as nodes, the congruence index last.
TEST(ProofStore, PrintedFormsOfEachStep) {
  ProofStore store;
  auto& dag = store.term_dag;
  const TermId a = num(dag, 1);
  const TermId b = num(dag, 2);
  const TermId neg = dag.app("Neg", {a});
  const ProofId fiat = store.add_proof({{a, b}, Justification::Fiat{}});
  // A rule with no premises and no bindings shows that both nodes are still printed when empty. It
  // also serves as a shared sub-proof for the congruence and merge steps below.
  const ProofId bare_rule = store.add_proof({{a, a}, Justification::Rule{"r", {}, {}}});
  const ProofId sym = store.add_proof({{b, a}, Justification::Sym{fiat}});
  const ProofId trans = store.add_proof({{a, a}, Justification::Trans{fiat, sym}});
  const ProofId congr = store.add_proof({{neg, dag.app("Neg", {b})}, Justification::Congr{bare_rule, 0, fiat}});
  const ProofId merge = store.add_proof({{a, a}, Justification::MergeFn{"f", bare_rule, bare_rule}});
  // y goes in before x on purpose: the expected text lists y first, which a substitution sorted by
  // name would not do.
  sarvik::Substitution bindings;
  bindings.emplace("y", b);
  bindings.emplace("x", a);
  const ProofId rule = store.add_proof({{a, b}, Justification::Rule{"q", {fiat}, bindings}});
  // The trans and merge proofs are left out of the table and compared after the loop, since they
  // show the binding of shared sub-proofs.
  const std::pair<ProofId, std::string> rows[] = {
      {fiat, "(Fiat (= (Num 1) (Num 2)))"},
      // Childless premises and substitution nodes.
      {bare_rule, "(Rule (= (Num 1) (Num 1)) (name \"r\") (premises) (substitution))"},
      {sym, "(Sym (= (Num 2) (Num 1)) (Fiat (= (Num 1) (Num 2))))"},
      // The index after both sub-proofs.
      {congr,
       "(Congr\n  (= (Neg (Num 1)) (Neg (Num 2)))\n  (Rule (= (Num 1) (Num 1)) (name \"r\") (premises) (substitution))\n"
       "  (Fiat (= (Num 1) (Num 2)))\n  0)"},
      // The bindings in the order they were made; a proposition met twice is
      // bound too.
      {rule, "(let prop0 (= (Num 1) (Num 2)))\n(Rule\n  prop0\n  (name \"q\")\n  (premises (Fiat prop0))\n"
             "  (substitution (y (Num 2)) (x (Num 1))))"},
  };
  // The id is streamed along with a mismatch, so a failure tells which row of the table it came
  // from.
  for (const auto& [id, text] : rows) EXPECT_EQ(store.proof_to_string(id), text) << sarvik::debug(id);
  // A sub-proof used twice is one term, bound once.
  EXPECT_EQ(store.proof_to_string(trans),
            "(let prf0 (Fiat (= (Num 1) (Num 2))))\n(Trans (= (Num 1) (Num 1)) prf0 (Sym (= (Num 2) (Num 1)) prf0))");
  // prop0 is bound ahead of prf0 because the text of prf0 refers to it. The proposition counts as
  // shared since the merge and the rule below it both prove (Num 1) = (Num 1).
  EXPECT_EQ(store.proof_to_string(merge),
            "(let prop0 (= (Num 1) (Num 1)))\n(let prf0 (Rule prop0 (name \"r\") (premises) (substitution)))\n"
            "(Merge prop0 f prf0 prf0)");
}

// The store a rule step over its premise prints as, congruence on top:
// the proposition and the premise bound once each, and printing twice
// gives the same text without changing the store.
TEST(ProofStore, SharedPropositionsAndProofsAreBound) {
  ProofStore store;
  auto& dag = store.term_dag;
  const TermId one = num(dag, 1);
  const TermId neg = dag.app("Neg", {one});
  const ProofId premise = store.add_proof({{one, one}, Justification::Fiat{}});
  const ProofId rule = store.add_proof({{neg, neg}, Justification::Rule{"r", {premise}, {}}});
  const ProofId top = store.add_proof({{neg, neg}, Justification::Congr{rule, 0, premise}});
  // Taken before the first print. Printing needs nodes for the proofs and propositions, and the
  // check at the end shows that none of them are left behind in the store's own dag.
  const std::size_t terms = dag.size();
  const std::string text = store.proof_to_string(top);
  EXPECT_EQ(text,
            "(let prop0 (= (Neg (Num 1)) (Neg (Num 1))))\n"
            "(let prf0 (Fiat (= (Num 1) (Num 1))))\n"
            "(Congr prop0 (Rule prop0 (name \"r\") (premises prf0) (substitution)) prf0 0)");
  EXPECT_EQ(store.proof_to_string(top), text);
  EXPECT_EQ(dag.size(), terms);
}

// A long proof is laid out over several lines, two blanks per level.
TEST(ProofStore, LongProofsSpanLines) {
  ProofStore store;
  auto& dag = store.term_dag;
  auto lit = [&](std::int64_t n) { return dag.lit(Literal::integer(n)); };
  // A row of f is a term whose last child is the output: f of 1 with output 3 is (f 1 3).
  auto f_row = [&](std::int64_t out) { return dag.app("f", {lit(1), lit(out)}); };
  const TermId exists = dag.app("@ExistsConstructor", {});
  const ProofId old_row = store.add_proof({{f_row(1), f_row(1)}, Justification::Fiat{}});
  const ProofId new_row = store.add_proof({{f_row(2), f_row(2)}, Justification::Fiat{}});
  // The old row gives 1, the new row 2 and the merged row 3. The two sub-proofs print in that
  // order, old before new, after the function's name.
  const ProofId merged = store.add_proof({{f_row(3), f_row(3)}, Justification::MergeFn{"f", old_row, new_row}});
  const ProofId three = store.add_proof({{lit(3), lit(3)}, Justification::Fiat{}});
  sarvik::Substitution bindings;
  bindings.emplace("@n", lit(3));
  const ProofId rule =
      store.add_proof({{exists, exists}, Justification::Rule{"@prove_exists_rule", {merged, three}, bindings}});
  // No proof and no proposition occurs twice here, so there are no let lines, even though (f 1 1)
  // stands on both sides of one equation. Short groups such as (substitution (@n 3)) stay on one
  // line inside a broken one.
  EXPECT_EQ(store.proof_to_string(rule),
            "(Rule\n"
            "  (= (@ExistsConstructor) (@ExistsConstructor))\n"
            "  (name \"@prove_exists_rule\")\n"
            "  (premises\n"
            "    (Merge\n"
            "      (= (f 1 3) (f 1 3))\n"
            "      f\n"
            "      (Fiat (= (f 1 1) (f 1 1)))\n"
            "      (Fiat (= (f 1 2) (f 1 2))))\n"
            "    (Fiat (= 3 3)))\n"
            "  (substitution (@n 3)))");
}

// The proofs refer to each other by literal ids 0 and 1, which holds only while they are added in
// this order to an empty store.
TEST(ProofStore, DebugForms) {
  ProofStore store;
  const TermId one = store.term_dag.lit(Literal::integer(1));
  sarvik::Substitution bindings;
  bindings.emplace("x", one);
  (void)store.add_proof({{one, one}, Justification::Fiat{}});
  (void)store.add_proof({{one, one}, Justification::Rule{"r", {ProofId(0)}, bindings}});
  (void)store.add_proof({{one, one}, Justification::Congr{ProofId(1), 2, ProofId(0)}});
  // Put in by hand, because add_proof does not fill this map: after three added proofs the
  // expected text shows this one entry. It ties a raw proof to the id of its stored counterpart.
  store.proof_id.emplace(sarvik::RawProof(sarvik::RawProof::Trans{sarvik::RawProofId(0), sarvik::RawProofId(1)}),
                         ProofId(2));
  // The whole dag is a single literal node, so both sides of each proposition, and the value bound
  // to x, print as term 0.
  EXPECT_EQ(store.debug_string(),
            "ProofStore { term_dag: TermDag { nodes: {Lit(Int(1))} }, proof_id: {Trans(RawProofId(0), "
            "RawProofId(1)): ProofId(2)}, id_to_proof: {ProofId(0): Proof { proposition: Proposition { lhs: 0, rhs: "
            "0 }, justification: Fiat }, ProofId(1): Proof { proposition: Proposition { lhs: 0, rhs: 0 }, "
            "justification: Rule { name: \"r\", premise_proofs: [ProofId(0)], substitution: {\"x\": 0} } }, "
            "ProofId(2): Proof { proposition: Proposition { lhs: 0, rhs: 0 }, justification: Congr { proof: "
            "ProofId(1), child_index: 2, child_proof: ProofId(0) } }} }");
  // A raw rule prints its fields by position without labels, unlike the stored Rule above, which
  // names each one.
  EXPECT_EQ(sarvik::RawProof(sarvik::RawProof::Rule{"r", {sarvik::RawProofId(3)}, 1, 2}).debug_string(),
            "Rule(\"r\", [RawProofId(3)], 1, 2)");
}

}  // namespace proof_store_test
