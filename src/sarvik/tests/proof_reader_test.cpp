// Reading proof terms into a proof store against the program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "sarvik/proofs/proof_checker.h"
#include "sarvik/proofs/proof_reader.h"
#include "sarvik/tests/proof_program.h"

namespace proof_reader_test {

using sarvik::EGraph;
using sarvik::Justification;
using sarvik::Literal;
using sarvik::ProofId;
using sarvik::ProofStore;
using sarvik::Proposition;
using sarvik::TermDag;
using sarvik::TermId;
using sarvik::proof_program::prepare_and_run;

// Proof terms as the encoding declares them, its generated names around
// the hint words.
struct ProofTerms {
  // The helpers below all add to this one DAG, so ids from different calls can be combined freely.
  // An id means nothing in a DAG that lacks its term.
  TermDag dag;
  TermId ast(TermId t) { return dag.app("@AstMath", {t}); }
  TermId num(std::int64_t n) { return dag.app("Num", {dag.lit(Literal::integer(n))}); }
  // States that a equals b. Each side is wrapped as an AST first, as in the list form of a rule
  // step.
  TermId fiat(TermId a, TermId b) { return dag.app("@Fiat", {ast(a), ast(b)}); }
  // Built from the back so that the first premise ends up outermost: {a, b} becomes PCons(a,
  // PCons(b, PNil)). No premises give a bare PNil.
  TermId list(std::vector<TermId> proofs) {
    TermId out = dag.app("@PNil", {});
    for (auto it = proofs.rbegin(); it != proofs.rend(); ++it) out = dag.app("@PCons", {*it, out});
    return out;
  }
  TermId rule(const std::string& name, std::vector<TermId> premises, TermId a, TermId b) {
    return dag.app("@Rule", {dag.lit(Literal::string(name)), list(std::move(premises)), ast(a), ast(b)});
  }
  // The step of one or two premises, which takes them and its terms, bare,
  // as arguments; the second sort's heads are numbered on.
  TermId rule_with_arguments(const std::string& name, std::vector<TermId> premises, TermId a, TermId b) {
    // The children are the name, the premises, then both terms unwrapped: four for one premise,
    // five for two. Any count other than one picks the two-premise head, so callers must pass one
    // or two.
    std::vector<TermId> children{dag.lit(Literal::string(name))};
    children.insert(children.end(), premises.begin(), premises.end());
    children.push_back(a);
    children.push_back(b);
    return dag.app(premises.size() == 1 ? "@RuleOne1" : "@RuleTwo", std::move(children));
  }
  // The index counts the children of the base's term from zero, and the child proof is about the
  // term at that position.
  TermId congr(TermId base, std::int64_t index, TermId child) {
    return dag.app("@Congr", {base, dag.lit(Literal::integer(index)), child});
  }
};

// Returns the message of the internal error, or "read" when the term reads without one, so a row
// that wrongly succeeds shows up as a mismatch. The DAG is taken by value, which leaves the
// caller's copy usable for the next row.
std::string read_fault(TermDag dag, TermId term, const sarvik::ProofProgram& program) {
  try {
    (void)ProofStore::from_proof_term(std::move(dag), term, program);
  } catch (const corvane::InternalError& e) {
    return e.what();
  }
  return "read";
}

TEST(ProofReader, RuleStepsRecoverTheirSubstitution) {
  EGraph egraph = EGraph::make_default();
  const sarvik::ProofProgram program = prepare_and_run(egraph,
                                                       "(datatype Math (Num i64) (Neg Math))"
                                                       "(rule ((Num x)) ((Neg (Num x))) :name \"r\")"
                                                       "(rule () ((Num 7)) :name \"bare\")"
                                                       "(Num 1)");
  ProofTerms p;
  const TermId one = p.num(1);
  const TermId neg = p.dag.app("Neg", {one});
  const TermId premise = p.fiat(one, one);
  const TermId rule = p.rule("r", {premise}, neg, neg);
  // Rewrites child 0 of (Neg (Num 1)) with a proof that (Num 1) equals itself, so the proposition
  // stays the same while the step still has to be read and checked.
  const TermId top = p.congr(rule, 0, premise);
  const TermId bare = p.rule("bare", {}, p.num(7), p.num(7));
  const TermId pair = p.dag.app("@Trans", {top, p.dag.app("@Sym", {top})});
  // The five proofs are the Fiat, the rule step, the congruence, the symmetry and the
  // transitivity. Without sharing, the premise and the congruence would be counted again at each
  // use.
  auto [store, root] = ProofStore::from_proof_term(p.dag, pair, program);
  // The shared premise and the shared congruence are each one proof.
  EXPECT_EQ(store.proof_count(), 5u);
  const auto& trans = std::get<Justification::Trans>(store.proof(root).justification.node());
  const ProofId congr = trans.left;
  EXPECT_EQ(store.proof(trans.right).justification, Justification(Justification::Sym{congr}));
  EXPECT_EQ(store.proof(trans.right).proposition, (Proposition{neg, neg}));
  const auto& c = std::get<Justification::Congr>(store.proof(congr).justification.node());
  const auto& r = std::get<Justification::Rule>(store.proof(c.proof).justification.node());
  // The rule's premise and the congruence's child were one term, so they must come back as one
  // proof id.
  EXPECT_EQ(r.premise_proofs, std::vector<ProofId>{c.child_proof});
  ASSERT_EQ(r.substitution.size(), 1u);
  // The proof term carries no substitution. The reader gets x by matching the rule's body pattern
  // (Num x) against the premise's (Num 1), which binds x to the literal 1.
  EXPECT_EQ(r.substitution.at("x"), p.dag.lit(Literal::integer(1)));
  // What is used more than once is printed first under a let name: prop0 serves both the
  // congruence and the rule, prf0 both the premise and the child.
  EXPECT_EQ(store.proof_to_string(congr),
            "(let prop0 (= (Neg (Num 1)) (Neg (Num 1))))\n"
            "(let prf0 (Fiat (= (Num 1) (Num 1))))\n"
            "(Congr\n  prop0\n  (Rule prop0 (name \"r\") (premises prf0) (substitution (x 1)))\n  prf0\n  0)");
  auto checked = sarvik::ProofChecker::check_proof(store, root, program);
  ASSERT_TRUE(checked.ok()) << checked.error()->message();
  EXPECT_EQ(checked.value(), (Proposition{neg, neg}));

  // A rule with an empty body has nothing to match, so both its premises and its substitution are
  // empty.
  auto [bare_store, bare_root] = ProofStore::from_proof_term(p.dag, bare, program);
  EXPECT_EQ(bare_store.proof(bare_root).justification, Justification(Justification::Rule{"bare", {}, {}}));
  EXPECT_TRUE(sarvik::ProofChecker::check_proof(bare_store, bare_root, program).ok());
}

// A step whose premises are its arguments reads as the step over their
// list: the same store, the same text, the same checked proposition.
TEST(ProofReader, PremisesAsArgumentsReadAsTheirList) {
  EGraph egraph = EGraph::make_default();
  // In the second rule the conclusion uses y, which comes from the second premise. Expecting (Neg
  // (Num 2)) therefore also pins the order in which premise arguments are read.
  const sarvik::ProofProgram program = prepare_and_run(egraph,
                                                       "(datatype Math (Num i64) (Neg Math))"
                                                       "(rule ((Num x)) ((Neg (Num x))) :name \"one\")"
                                                       "(rule ((Num x) (Num y)) ((Neg (Num y))) :name \"two\")"
                                                       "(Num 1) (Num 2)");
  ProofTerms p;
  const TermId one = p.num(1);
  const TermId two = p.num(2);
  const std::vector<TermId> both{p.fiat(one, one), p.fiat(two, two)};
  const struct {
    std::string rule;
    std::vector<TermId> premises;
    TermId made;
  } cases[] = {
      {"one", {both[0]}, p.dag.app("Neg", {one})},
      {"two", both, p.dag.app("Neg", {two})},
  };
  for (const auto& c : cases) {
    auto [listed, listed_root] = ProofStore::from_proof_term(p.dag, p.rule(c.rule, c.premises, c.made, c.made), program);
    auto [given, given_root] =
        ProofStore::from_proof_term(p.dag, p.rule_with_arguments(c.rule, c.premises, c.made, c.made), program);
    // A rule's justification holds the ids of its premise proofs, so this equality across two
    // stores also requires both forms to number their proofs alike.
    EXPECT_EQ(given.proof(given_root).justification, listed.proof(listed_root).justification) << c.rule;
    EXPECT_EQ(given.proof_to_string(given_root), listed.proof_to_string(listed_root)) << c.rule;
    auto checked = sarvik::ProofChecker::check_proof(given, given_root, program);
    ASSERT_TRUE(checked.ok()) << checked.error()->message();
    EXPECT_EQ(checked.value(), (Proposition{c.made, c.made})) << c.rule;
  }
}

TEST(ProofReader, MalformedTermsAreInternalErrors) {
  EGraph egraph = EGraph::make_default();
  const sarvik::ProofProgram program = prepare_and_run(egraph,
                                                       "(datatype Math (Num i64) (Add Math Math))"
                                                       "(rule ((Add x x)) ((Num 0)) :name \"twice\")");
  ProofTerms p;
  // The order of these terms shows in the expected messages, which print child ids. In the fresh
  // DAG the literal 1 gets id 0, (Num 1) id 1 and the literal 2 id 2, so App("Num", [0]) is one
  // and App("Num", [2]) is two. Adding a term before them would shift the numbers.
  const TermId one = p.num(1);
  const TermId two = p.num(2);
  const TermId fiat = p.fiat(one, one);
  const TermId mixed = p.dag.app("Add", {one, two});
  // Each row pairs a term with the full text of the error it must raise. The rows run from unknown
  // heads and wrong argument counts, through badly typed children, to steps that are well formed
  // but do not fit the rule or each other.
  const std::pair<TermId, std::string> rows[] = {
      {p.dag.app("@Foo", {}), "Unrecognized proof term head: @Foo. Proof parsing assumes valid proofs."},
      {one, "Unrecognized proof term head: Num. Proof parsing assumes valid proofs."},
      {p.dag.lit(Literal::integer(3)), "Expected proof term to be an app, got Lit(Int(3)). Proof parsing assumes valid proofs."},
      {p.congr(fiat, -1, fiat), "expected non-negative integer literal for congruence index, got Lit(Int(-1))"},
      {p.dag.app("@Sym", {fiat, fiat}), "sym constructor should have 1 arg"},
      {p.dag.app("@RuleOne", {p.dag.lit(Literal::string("twice")), fiat, one}),
       "rule constructor of one premise should have 4 args"},
      {p.dag.app("@RuleTwo", {p.dag.lit(Literal::string("twice")), fiat, one, one}),
       "rule constructor of two premises should have 5 args"},
      // A premise argument must be a proof.
      {p.dag.app("@RuleOne", {p.dag.lit(Literal::string("twice")), one, one, one}),
       "Unrecognized proof term head: Num. Proof parsing assumes valid proofs."},
      {p.dag.app("@Rule", {one, p.list({}), p.ast(one), p.ast(one)}),
       "expected string literal in proof term, got App(\"Num\", [0]). Proof parsing expects valid proofs."},
      {p.dag.app("@Rule", {p.dag.lit(Literal::string("twice")), fiat, p.ast(one), p.ast(one)}),
       "expected proof list constructor, got @Fiat. Proof parsing assumes valid proofs."},
      {p.rule("nope", {}, one, one), "could not find rule with name nope"},
      {p.rule("twice", {}, one, one), "rule twice has 1 premises, but got 0 premise proofs"},
      // x bound to two different terms by one pattern.
      {p.rule("twice", {p.fiat(mixed, mixed)}, one, one),
       "conflicting substitutions for variable x: App(\"Num\", [0]) vs App(\"Num\", [2])"},
      {p.rule("twice", {p.fiat(one, one)}, one, one), "function call head mismatch: expected Add, got Num"},
      {p.dag.app("@Fiat", {p.dag.app("Zero", {}), one}), "ast wrapper should have exactly one child, got 0"},
      {p.dag.app("@Trans", {p.fiat(one, one), p.fiat(two, two)}), "transitivity requires matching middle terms"},
  };
  for (const auto& [term, message] : rows) EXPECT_EQ(read_fault(p.dag, term, program), message);
  // The same variable bound twice to one term is one binding.
  const TermId same = p.dag.app("Add", {one, one});
  auto [store, root] = ProofStore::from_proof_term(p.dag, p.rule("twice", {p.fiat(same, same)}, p.num(0), p.num(0)),
                                                   program);
  const auto& rule = std::get<Justification::Rule>(store.proof(root).justification.node());
  // Here x stands where the pattern expects a Math term, so it is bound to the whole (Num 1) and
  // not to the literal inside it.
  EXPECT_EQ(rule.substitution.at("x"), one);
}

// A million symmetry steps over a literal's Fiat: read, checked, simplified
// to the Fiat, turned into a term and dropped on explicit stacks.
TEST(ProofReader, DeepProofTerms) {
  TermDag dag;
  const TermId one = dag.lit(Literal::integer(1));
  // The proof is about a bare i64 literal, so the wrapper is the one for that sort and the Math
  // helpers above do not apply.
  const TermId fiat_term = dag.app("@Fiat", {dag.app("@Asti64", {one}), dag.app("@Asti64", {one})});
  TermId top_term = fiat_term;
  for (int i = 0; i < 1'000'000; ++i) top_term = dag.app("@Sym", {top_term});
  // Held through a pointer so that the store can be destroyed at a chosen point inside the test.
  // An empty program is enough, since no rule step appears and the Fiat only equates a literal
  // with itself.
  auto read = std::make_unique<std::pair<ProofStore, ProofId>>(ProofStore::from_proof_term(std::move(dag), top_term, {}));
  auto& [store, top] = *read;
  EXPECT_EQ(store.proof_count(), 1'000'001u);
  // The innermost proof has id 0, so a premise is stored before the step that uses it.
  const ProofId fiat = ProofId(0);
  EXPECT_EQ(store.proof(fiat).justification, Justification(Justification::Fiat{}));
  auto checked = sarvik::ProofChecker::check_proof(store, top, {});
  ASSERT_TRUE(checked.ok()) << checked.error()->message();
  EXPECT_EQ(checked.value(), (Proposition{one, one}));
  // Writing the proof as a term adds new terms, so it goes into a copy and the store's own DAG is
  // left as it was.
  TermDag target = store.term_dag;
  std::unordered_map<ProofId, TermId> memo;
  // The head is written as plain "Sym", without the @ that the generated names carry on the way
  // in.
  EXPECT_EQ(target.get(store.proof_to_term(target, top, memo)).name(), "Sym");
  // An even number of flips amounts to none, so the Fiat already in the store proves the same
  // proposition, and its id is the one returned.
  EXPECT_EQ(store.simplify(top), fiat);
  // Destroys the whole chain here, so a destructor that recursed once per step would overflow the
  // stack in this test. The bindings above refer into the freed pair, so nothing may use them
  // after this.
  read.reset();
}

}  // namespace proof_reader_test
