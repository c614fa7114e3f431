// The proof checker: accepted proofs give their proposition, corrupted
// ones the first failure with its exact message.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sarvik/proofs/proof_checker.h"
#include "sarvik/tests/proof_program.h"

namespace proof_checker_test {

using sarvik::EGraph;
using sarvik::Justification;
using sarvik::Literal;
using sarvik::Proof;
using sarvik::ProofChecker;
using sarvik::ProofId;
using sarvik::ProofStore;
using sarvik::Proposition;
using sarvik::TermId;
using sarvik::proof_program::prepare_and_run;

// The check's message, or "accepted" with the proven terms.
std::string check_text(ProofStore& store, ProofId id, const sarvik::ProofProgram& program) {
  // Terms appear as their numeric ids, so expected texts depend on the order in which a test adds
  // terms to its store.
  auto result = ProofChecker::check_proof(store, id, program);
  if (!result.ok()) return result.error()->message();
  return "accepted " + std::to_string(result.value().lhs) + " = " + std::to_string(result.value().rhs);
}

// t0 = 1, t1 = 2, t2 = (g 1), t3 = (g 2); proofs 0-2 are Fiat(ti, ti) for
// i = 0, 1, 2, and proof 3 is the one under test.
struct CorruptionCase {
  const char* what;
  // The proposition that proof 3 states, as a pair of term ids.
  Proposition claims;
  // The step said to support it; it refers to other proofs by their ids in the store.
  Justification justification;
  const char* message;
};

TEST(ProofChecker, CorruptedProofsAreRefused) {
  EGraph egraph = EGraph::make_default();
  // The program makes (g 1) but not (g 2), so a Fiat of t2 is established by the globals and one
  // of t3 is not.
  const sarvik::ProofProgram program = prepare_and_run(egraph, "(datatype G (g i64)) (g 1)");
  ProofStore base;
  // Ids are given in order of creation and the messages below quote them, so moving one of these
  // four lines changes the expected texts.
  const TermId t0 = base.term_dag.lit(Literal::integer(1));
  const TermId t1 = base.term_dag.lit(Literal::integer(2));
  const TermId t2 = base.term_dag.app("g", {t0});
  const TermId t3 = base.term_dag.app("g", {t1});
  // t3 gets no proof here, as its Fiat would be refused.
  for (TermId t : {t0, t1, t2}) (void)base.add_proof({{t, t}, Justification::Fiat{}});
  // The three base proofs must pass by themselves; otherwise a refusal below could come from a
  // premise instead of proof 3.
  for (ProofId id : {ProofId(0), ProofId(1), ProofId(2)}) {
    // The checker takes the store by mutable reference, so each check works on its own copy.
    ProofStore store = base;
    const TermId t = base.proof(id).proposition.lhs;
    EXPECT_EQ(check_text(store, id, program), "accepted " + std::to_string(t) + " = " + std::to_string(t));
  }
  // Congr takes a base proof, a child index and a child proof, and replaces that child of the
  // base's right side. Congr{2, 0, 0} starts from (g 1) = (g 1) and puts t0 in place of child 0,
  // which gives t2 again; a claim ending in t3 therefore fails with "proof rhs 3 doesn't match
  // expected 2". Index 1 fails earlier, since (g 1) has child 0 alone. Each row breaks one
  // condition and keeps those checked before it, so its message shows which check was reached.
  const CorruptionCase cases[] = {
      {"middle terms differ", {t0, t1}, Justification::Trans{ProofId(0), ProofId(1)},
       "Proof 3: transitivity requires matching middle terms, but left.rhs = 0 and right.lhs = 1"},
      {"symmetry of a claim it does not reverse", {t0, t1}, Justification::Sym{ProofId(0)},
       "Proof 3 claims to prove 0 = 1, but actually proves 0 = 0"},
      {"congruence over a literal", {t0, t1}, Justification::Congr{ProofId(0), 0, ProofId(1)},
       "Proof 3: congruence error - base proof rhs is not a function application"},
      {"index equal to the child count", {t2, t2}, Justification::Congr{ProofId(2), 1, ProofId(0)},
       "Proof 3: congruence error - child index 1 out of bounds for term with 1 children"},
      {"child proof of another child", {t2, t3}, Justification::Congr{ProofId(2), 0, ProofId(1)},
       "Proof 3: congruence error - child proof lhs 1 doesn't match base term child 0 at index 0"},
      {"result that the child proof does not give", {t2, t3}, Justification::Congr{ProofId(2), 0, ProofId(0)},
       "Proof 3: congruence error - proof rhs 3 doesn't match expected 2"},
      {"left side other than the base's", {t0, t2}, Justification::Congr{ProofId(2), 0, ProofId(0)},
       "Proof 3: congruence error - proof lhs doesn't match base proof lhs"},
      {"term the global actions never made", {t3, t3}, Justification::Fiat{},
       "Proof 3: Fiat proof claims 3 = 3, which is not established by globals"},
      {"two literals that differ", {t0, t1}, Justification::Fiat{},
       "Proof 3: Fiat proof claims 0 = 1, which is not established by globals"},
      {"unknown rule", {t2, t2}, Justification::Rule{"nope", {}, {}}, "Could not find rule 'nope'"},
      {"merge of a function with no declaration", {t2, t2}, Justification::MergeFn{"g", ProofId(2), ProofId(2)},
       "Could not find function 'g'"},
      {"merge over literal rows", {t0, t0}, Justification::MergeFn{"g", ProofId(0), ProofId(0)},
       "Proof 3: MergeFn error - expected function application terms, got 0 and 0"},
      // A failure inside a sub-proof is the sub-proof's own.
      {"bad premise of a transitivity", {t0, t0}, Justification::Trans{ProofId(4), ProofId(0)},
       "Proof 4: Fiat proof claims 2 = 3, which is not established by globals"},
  };
  for (const CorruptionCase& c : cases) {
    // A new copy holds proofs 0 to 2, so the case under test becomes proof 3 and the false Fiat t2
    // = t3 becomes proof 4. The last case refers to 4 before it is added, which works because ids
    // are looked up when the proof is checked.
    ProofStore store = base;
    (void)store.add_proof({c.claims, c.justification});
    (void)store.add_proof({{t2, t3}, Justification::Fiat{}});
    EXPECT_EQ(check_text(store, ProofId(3), program), c.message) << c.what;
  }
}

TEST(ProofChecker, DuplicateRuleNamesFailFirst) {
  EGraph egraph = EGraph::make_default();
  // The two rules stand in different rule sets, yet their names still clash: a name must be unique
  // in the whole program.
  const sarvik::ProofProgram program = prepare_and_run(egraph,
                                                       "(datatype G (g i64))"
                                                       "(rule ((g 1)) ((g 2)) :name \"r\")"
                                                       "(ruleset other)"
                                                       "(rule ((g 2)) ((g 3)) :ruleset other :name \"r\")");
  ProofStore store;
  const TermId one = store.term_dag.lit(Literal::integer(1));
  (void)store.add_proof({{one, one}, Justification::Fiat{}});
  // The proof itself, 1 = 1 by Fiat, would be accepted, so this message shows that rule names are
  // checked whatever the proof uses.
  EXPECT_EQ(check_text(store, ProofId(0), program), "Duplicate rule name 'r' found in the program");
}

// A rule step whose answer the congruence above it leaves unchanged, and a
// merge step under a rule over a function fact and an equality fact.
TEST(ProofChecker, RuleAndMergeStepsAreRederived) {
  {
    EGraph egraph = EGraph::make_default();
    // The program text has no run command. The checker derives the rule's result from the rule and
    // its premises, not from rows that the rule made.
    const sarvik::ProofProgram program =
        prepare_and_run(egraph, "(datatype Math (Num i64) (Neg Math)) (rule ((Num 1)) ((Neg (Num 1))) :name \"r\") (Num 1)");
    ProofStore store;
    auto& dag = store.term_dag;
    const TermId one = dag.app("Num", {dag.lit(Literal::integer(1))});
    const TermId neg = dag.app("Neg", {one});
    const ProofId premise = store.add_proof({{one, one}, Justification::Fiat{}});
    // A rule step lists one premise for each fact of the rule's query, then the substitution,
    // empty here because the rule has no variables.
    const ProofId rule = store.add_proof({{neg, neg}, Justification::Rule{"r", {premise}, {}}});
    // Child 0 of (Neg (Num 1)) is (Num 1), and the premise proves it equal to itself, so the step
    // gives back the same proposition.
    const ProofId top = store.add_proof({{neg, neg}, Justification::Congr{rule, 0, premise}});
    EXPECT_EQ(check_text(store, top, program), "accepted " + std::to_string(neg) + " = " + std::to_string(neg));
    // A head that does not make the claim.
    const ProofId wrong = store.add_proof({{one, neg}, Justification::Rule{"r", {premise}, {}}});
    // The premise fits the query, so the check gets as far as the head, which makes (Neg (Num 1))
    // but unites it with nothing.
    EXPECT_EQ(check_text(store, wrong, program),
              "Rule 'r': rule head doesn't produce claimed equality.\nLHS: \n(Num 1)\nRHS: \n(Neg (Num 1))\n"
              "Substitution: ");
    // A premise that proves another term than the query's.
    const TermId literal = dag.lit(Literal::integer(1));
    // A literal's Fiat is accepted, so the refusal comes from matching the fact: the bare literal
    // 1 is not (Num 1).
    const ProofId other = store.add_proof({{literal, literal}, Justification::Fiat{}});
    const ProofId misfit = store.add_proof({{neg, neg}, Justification::Rule{"r", {other}, {}}});
    EXPECT_EQ(check_text(store, misfit, program),
              "Rule 'r': fact mismatch - (Num 1) under substitution  gives \n1, expected \n(Num 1)");
    // The premise given twice is valid, so only the count is wrong.
    const ProofId counted = store.add_proof({{neg, neg}, Justification::Rule{"r", {premise, premise}, {}}});
    EXPECT_EQ(check_text(store, counted, program),
              "Proof " + std::to_string(counted.raw()) + ": rule 'r' expects 1 premises, but proof has 2");
  }
  EGraph egraph = EGraph::make_default();
  // The merge adds the two outputs set for (f 1), 1 + 2 = 3, which is the value the rule's second
  // fact asks for.
  const sarvik::ProofProgram program = prepare_and_run(egraph,
                                                       "(function f (i64) i64 :merge (+ old new))"
                                                       "(datatype E (Exists))"
                                                       "(rule ((= (f 1) n) (= n 3)) ((Exists)) :name \"q\")"
                                                       "(set (f 1) 1) (set (f 1) 2)");
  ProofStore store;
  auto& dag = store.term_dag;
  auto lit = [&](std::int64_t n) { return dag.lit(Literal::integer(n)); };
  // A function's row is written as an application with the output as its last child: row(3) is (f
  // 1 3).
  auto row = [&](std::int64_t out) { return dag.app("f", {lit(1), lit(out)}); };
  const TermId exists = dag.app("Exists", {});
  // Both rows come from the program's set commands, so Fiat can support them; the merged row below
  // has to be derived from them.
  const ProofId old_row = store.add_proof({{row(1), row(1)}, Justification::Fiat{}});
  const ProofId new_row = store.add_proof({{row(2), row(2)}, Justification::Fiat{}});
  const ProofId merged = store.add_proof({{row(3), row(3)}, Justification::MergeFn{"f", old_row, new_row}});
  // With n bound to 3 the fact (= n 3) reads 3 = 3, which this proof supplies.
  const ProofId three = store.add_proof({{lit(3), lit(3)}, Justification::Fiat{}});
  sarvik::Substitution bindings;
  bindings.emplace("n", lit(3));
  // Premises stand in the order of the query's facts: the row for (= (f 1) n), then the equality
  // for (= n 3).
  const ProofId rule = store.add_proof({{exists, exists}, Justification::Rule{"q", {merged, three}, bindings}});
  EXPECT_EQ(check_text(store, rule, program), "accepted " + std::to_string(exists) + " = " + std::to_string(exists));
  // The merge of 1 and 2 is 3, not 4.
  const ProofId four = store.add_proof({{row(4), row(4)}, Justification::MergeFn{"f", old_row, new_row}});
  EXPECT_EQ(check_text(store, four, program),
            "Proof " + std::to_string(four.raw()) +
                ": MergeFn error - proof claims \n(f 1 4) = \n(f 1 4), which is not established by merge function");
  // The rule's output variable bound to another value than the row's.
  sarvik::Substitution wrong;
  // With n as 4 the first fact asks for (f 1 4) while its premise proves (f 1 3), so the check
  // stops before it reaches (= n 3).
  wrong.emplace("n", lit(4));
  const ProofId misbound = store.add_proof({{exists, exists}, Justification::Rule{"q", {merged, three}, wrong}});
  EXPECT_EQ(check_text(store, misbound, program),
            "Rule 'q': function fact mismatch - expected reflexive equality for \n(f 1 4), got \n(f 1 3) = \n(f 1 3)");
  const ProofId unbound = store.add_proof({{exists, exists}, Justification::Rule{"q", {merged, three}, {}}});
  // The message ends with the names that are bound; the substitution is empty, so nothing follows
  // "Available: ".
  EXPECT_EQ(check_text(store, unbound, program), "Rule 'q': variable 'n' not found in substitution. Available: ");
}

// A literal's Fiat needs no global action; a union among the global
// actions makes both directions acceptable.
TEST(ProofChecker, FiatAgainstGlobals) {
  EGraph egraph = EGraph::make_default();
  // Apart from the union the program makes no terms, so (g 5) is unknown to it.
  const sarvik::ProofProgram program =
      prepare_and_run(egraph, "(datatype G (g i64)) (union (g 1) (g 2))");
  ProofStore store;
  auto& dag = store.term_dag;
  // Arguments are added before the application that holds them, so the ids run: 5 is 0, 1 is 1, (g
  // 1) is 2, 2 is 3, (g 2) is 4 and (g 5) is 5. The messages below quote 2, 4 and 5.
  const TermId five = dag.lit(Literal::integer(5));
  const TermId g1 = dag.app("g", {dag.lit(Literal::integer(1))});
  const TermId g2 = dag.app("g", {dag.lit(Literal::integer(2))});
  const TermId g5 = dag.app("g", {five});
  // A null second member means the claim must be accepted; otherwise it is a part of the expected
  // message.
  const std::pair<Proposition, const char*> rows[] = {
      {{five, five}, nullptr},
      {{g1, g2}, nullptr},
      {{g2, g1}, nullptr},
      {{g5, g5}, "not established"},
  };
  for (const auto& [claim, refusal] : rows) {
    // Copying the store, which has no proofs yet, gives each claim the id 0 that the debug text
    // expects.
    ProofStore copy = store;
    const ProofId id = copy.add_proof({claim, Justification::Fiat{}});
    auto result = ProofChecker::check_proof(copy, id, program);
    if (refusal == nullptr) {
      // The streamed message is evaluated only when the expectation fails, so the error is not
      // read from an accepted result.
      EXPECT_TRUE(result.ok()) << result.error()->message();
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_NE(result.error()->message().find(refusal), std::string::npos);
      // The fixed ids suit the one refused row, (g 5) = (g 5).
      EXPECT_EQ(result.error()->debug_string(), "InvalidFiat { proof_id: ProofId(0), lhs: 5, rhs: 5 }");
    }
  }
  // Both rows of a merge must be proven reflexive; the old one is looked
  // at first.
  const ProofId unioned = store.add_proof({{g1, g2}, Justification::Fiat{}});
  // The union's proof is valid but joins two different terms, 2 and 4. It is given as both the old
  // and the new row, so the message tells which is examined first. g has no merge declaration
  // either, and the refusal names the reflexivity instead, so that is checked before the function
  // is looked up.
  const ProofId merge = store.add_proof({{g1, g1}, Justification::MergeFn{"g", unioned, unioned}});
  EXPECT_EQ(check_text(store, merge, program), "Proof 1: MergeFn error - old proof is not reflexive, lhs 2 != rhs 4");
}

}  // namespace proof_checker_test
