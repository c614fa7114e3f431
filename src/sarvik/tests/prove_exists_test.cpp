// prove-exists in proof mode, through the engine's own entry points: the
// answered proof is the one the checker accepts, its text is stable, the
// refusals leave the e-graph as it was, and globals show as their values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/proofs/proof_checker.h"
#include "support/log.h"

namespace prove_exists_test {

using sarvik::CommandOutput;
using sarvik::EGraph;
using sarvik::Justification;
using sarvik::Proof;
using sarvik::ProofId;
using sarvik::ProofStore;
using sarvik::TermId;

// The program's outputs on a fresh e-graph in proof mode; faults the test
// when it fails.
std::vector<CommandOutput> run_in_proof_mode(EGraph& egraph, const std::string& text) {
  // The result holds either the outputs or an error, so ok() has to be tested before either one is
  // read.
  auto outputs = egraph.parse_and_run_program(std::nullopt, text);
  if (!outputs.ok()) {
    // ADD_FAILURE marks the test as failed but does not stop it, and an ASSERT macro cannot be
    // used in a function that returns a value. The empty list then makes answer_of return null,
    // where the callers that need an answer stop.
    ADD_FAILURE() << text << "\n" << outputs.error().to_string();
    return {};
  }
  return std::move(outputs.value());
}

// The answer of the program's prove; the encoding's rebuild runs print
// nothing around it.
const CommandOutput* answer_of(const std::vector<CommandOutput>& outputs) {
  // The first prove answer wins. The pointer refers into the caller's vector, so that vector must
  // outlive it; do not pass a temporary and keep the result.
  for (const CommandOutput& output : outputs) {
    if (output.get_if<CommandOutput::ProveExists>() != nullptr) return &output;
  }
  return nullptr;
}

// A null printed means that the exact text is not compared; the proof must still pass the checker
// and print the same each time.
struct ProvedCase {
  const char* program;
  const char* printed;
};

TEST(ProveExists, AnsweredProofsAreAcceptedByTheChecker) {
  // The cases cover different kinds of steps. In the merge case f of 1 is set to 1 and then to 2,
  // and (+ old new) makes it 3, the value proved. In the path case, base gives path 1 2, and step
  // extends it to 1 3 and then to 1 4.
  const ProvedCase cases[] = {
      {"(datatype Math (Num i64)) (Num 1) (prove (Num 1))", "(Fiat (= (Num 1) (Num 1)))"},
      {"(datatype Math (Num i64) (Neg Math)) (rule ((Num 1)) ((Neg (Num 1))) :name \"r\") (Num 1) (run 1) "
       "(prove (Neg (Num 1)))",
       "(let prop0 (= (Neg (Num 1)) (Neg (Num 1))))\n(let prf0 (Fiat (= (Num 1) (Num 1))))\n"
       "(Congr prop0 (Rule prop0 (name \"r\") (premises prf0) (substitution)) prf0 0)"},
      {"(datatype Math (Num i64) (Neg Math)) (let $x (Neg (Num 1))) (prove (= $x (Neg (Num 1))))",
       "(let prop0 (= (Neg (Num 1)) (Neg (Num 1))))\n(let prf0 (Fiat prop0))\n(Trans prop0 prf0 prf0)"},
      {"(function f (i64) i64 :merge (+ old new)) (set (f 1) 1) (set (f 1) 2) (prove (= (f 1) 3))", nullptr},
      {"(datatype Math (Num i64)) (Num 1) (prove-exists Num)", "(Fiat (= (Num 1) (Num 1)))"},
      {"(relation edge (i64 i64)) (relation path (i64 i64)) (edge 1 2) (edge 2 3) (edge 3 4) "
       "(rule ((edge a b)) ((path a b)) :name \"base\") (rule ((path a b) (edge b c)) ((path a c)) :name \"step\") "
       "(run-schedule (saturate (run))) (prove (path 1 4))",
       nullptr},
      {"(datatype Math (Num i64) (Add Math Math)) (rewrite (Add a b) (Add b a)) (Add (Num 1) (Num 2)) (run 1) "
       "(prove (Add (Num 2) (Num 1)))",
       nullptr},
      // The leaves' union moves the second node onto the first one's
      // inputs; congruence then unites the two nodes.
      {"(datatype T (Leaf i64) (Node T T)) (Node (Leaf 1) (Leaf 2)) (Node (Leaf 9) (Leaf 2)) "
       "(union (Leaf 1) (Leaf 9)) (run 1) (prove (= (Node (Leaf 1) (Leaf 2)) (Node (Leaf 9) (Leaf 2))))",
       "(let t0 (Node (Leaf 1) (Leaf 2)))\n(let prop0 (= t0 (Node (Leaf 9) (Leaf 2))))\n(let prf0 (Fiat (= t0 t0)))\n"
       "(Trans\n  prop0\n  prf0\n  (Congr prop0 prf0 (Sym (= (Leaf 1) (Leaf 9)) (Fiat (= (Leaf 9) (Leaf 1)))) 0))"},
  };
  for (const ProvedCase& c : cases) {
    SCOPED_TRACE(c.program);
    // A new e-graph for each case, since several programs declare Math again with different
    // constructors. The argument true turns on the recording of proofs, without which prove fails.
    EGraph egraph = EGraph::make_term_encoded(true);
    std::vector<CommandOutput> outputs = run_in_proof_mode(egraph, c.program);
    const CommandOutput* output = answer_of(outputs);
    // Fatal on purpose, as the lines below dereference the answer.
    ASSERT_NE(output, nullptr);
    const auto* answer = output->get_if<CommandOutput::ProveExists>();
    // The answer is reached through a const pointer, so the test works on its own copy of the
    // store. The output keeps the original, which is printed separately at the end and must give
    // the same text.
    ProofStore store = answer->proof_store;
    const std::string printed = store.proof_to_string(answer->proof_id);
    if (c.printed != nullptr) {
      EXPECT_EQ(printed, c.printed);
    }
    // The checker gets the commands recorded by the e-graph, so the rules and facts that a proof
    // names can be matched with the program. On success it yields the proposition proved.
    auto checked = sarvik::ProofChecker::check_proof(store, answer->proof_id, egraph.proof_commands());
    ASSERT_TRUE(checked.ok()) << checked.error()->message();
    EXPECT_EQ(checked.value(), store.proof(answer->proof_id).proposition);
    // Printed again after the check: checking must not have altered what the proof says.
    EXPECT_EQ(store.proof_to_string(answer->proof_id), printed);
    EXPECT_EQ(output->to_string(), printed + "\n");
  }
}

TEST(ProveExists, NestedCallsInTheQueryAreLiftedWithAWarning) {
  // Has to exist before the program runs, because the warning is logged during that run.
  corvane::ScopedLogCapture capture;
  EGraph egraph = EGraph::make_term_encoded(true);
  (void)run_in_proof_mode(egraph,
                          "(function f (i64) i64 :merge (+ old new)) (set (f 1) 1) (set (f 1) 2) (prove (= (f 1) 3))");
  const std::string blanks(12, ' ');
  // The whole list is compared, so a second warning would fail the test as well. The message ends
  // with a line break and sixteen blanks, which belong to the expected text.
  EXPECT_EQ(capture.messages(corvane::LogLevel::Warn, "sarvik::proofs::proof_normal_form"),
            std::vector<std::string>{"Input program not in proof normal form! All function calls must be top-level "
                                     "in query.\n" +
                                     blanks + "Original fact: (f 1)\n" + blanks +
                                     "New top level fact: (= (f 1) @n)\n" + blanks + "Replace with new variable @n\n" +
                                     std::string(16, ' ')});
}

TEST(ProveExists, HeadsOtherThanConstructorsAreRefusedAndChangeNothing) {
  EGraph egraph = EGraph::make_term_encoded(true);
  (void)run_in_proof_mode(egraph, "(datatype Math (Num i64)) (function f (i64) i64 :merge old) (Num 1)");
  // The printed sizes stand in for the state of the e-graph; a refused call that added a row would
  // change them.
  const std::string before = egraph.print_size(std::nullopt).value().to_string();
  const sarvik::TypeInfo& types = egraph.type_info();
  // The name leads to a list of primitives. The null check must come first, because the table
  // below takes the front entry.
  const std::vector<sarvik::PrimitiveEntry>* primitive = types.get_prims("+");
  ASSERT_NE(primitive, nullptr);
  const sarvik::SortPtr i64 = types.get_sort_by_name("i64");
  struct Refusal {
    sarvik::ResolvedCall head;
    sarvik::ProveExistsError::Kind kind;
    const char* message;
  };
  const Refusal refusals[] = {
      {sarvik::ResolvedCall::primitive(sarvik::SpecializedPrimitive{primitive->front(), {i64, i64}, i64}),
       sarvik::ProveExistsError::Kind::PrimitivesUnsupported, "prove-exists does not support primitives"},
      {sarvik::ResolvedCall::func(sarvik::FuncType{"f", sarvik::DeclSubtype::Custom, {i64}, i64}), sarvik::ProveExistsError::Kind::RequiresConstructor,
       "prove-exists requires a constructor"},
  };
  // prove_exists is called directly with a resolved head. Both the kind and the message are
  // checked, and the sizes are compared after each refusal, so a change is pinned to the call that
  // made it.
  for (const Refusal& r : refusals) {
    auto answer = egraph.prove_exists(r.head);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind(), r.kind);
    EXPECT_EQ(answer.error().to_string(), r.message);
    EXPECT_EQ(egraph.print_size(std::nullopt).value().to_string(), before);
  }
  // The same e-graph goes on working after the refusals: Num is still declared from the first
  // program, and a new fact can be added and proved.
  std::vector<CommandOutput> later = run_in_proof_mode(egraph, "(Num 2) (prove (Num 2))");
  ASSERT_NE(answer_of(later), nullptr);
  EXPECT_EQ(answer_of(later)->to_string(), "(Fiat (= (Num 2) (Num 2)))\n");
}

TEST(ProveExists, WithoutProofsNothingIsRecorded) {
  // Two setups lack proofs: the term encoding with its flag off, and the default e-graph. The fact
  // does hold in both, yet the run as a whole returns the error.
  for (bool term_encoding : {false, true}) {
    EGraph egraph = term_encoding ? EGraph::make_term_encoded(false) : EGraph::make_default();
    auto outputs = egraph.parse_and_run_program(std::nullopt, "(datatype Math (Num i64)) (Num 1) (prove (Num 1))");
    ASSERT_FALSE(outputs.ok());
    EXPECT_EQ(outputs.error().to_string(), "Not found: proofs (this e-graph does not record them)");
  }
}

TEST(ProveExists, GlobalsInStoredProofsBecomeTheirValues) {
  EGraph egraph = EGraph::make_term_encoded(true);
  (void)run_in_proof_mode(egraph, "(datatype Math (Num i64) (Neg Math)) (let $x (Neg (Num 1)))");
  ProofStore store;
  // A use of a global is stored as a call without children, so $x can stand anywhere a term can,
  // here under Neg and alone.
  const TermId global = store.term_dag.app("$x", {});
  const TermId wrapped = store.term_dag.app("Neg", {global});
  const TermId one = store.term_dag.lit(sarvik::Literal::integer(1));
  const ProofId fiat = store.add_proof({{wrapped, global}, Justification::Fiat{}});
  sarvik::Substitution bound;
  bound.emplace("a", global);
  bound.emplace("b", one);
  const ProofId rule = store.add_proof({{one, one}, Justification::Rule{"r", {fiat}, bound}});
  // The proofs are rewritten under their old ids, so fiat and rule can still be looked up
  // afterwards.
  ASSERT_TRUE(store.remove_globals(egraph.proof_commands()).ok());
  const auto text = [&](TermId t) { return store.term_dag.to_string(t); };
  const Proof& rewritten = store.proof(fiat);
  // The replacement reaches below the top node: $x stands for (Neg (Num 1)), and the Neg around it
  // stays, giving two.
  EXPECT_EQ(text(rewritten.proposition.lhs), "(Neg (Neg (Num 1)))");
  EXPECT_EQ(text(rewritten.proposition.rhs), "(Neg (Num 1))");
  const auto& substitution = store.proof(rule).justification.get_if<Justification::Rule>()->substitution;
  EXPECT_EQ(text(substitution.at("a")), "(Neg (Num 1))");
  // A binding that holds no global keeps its very TermId, not just an equal text.
  EXPECT_EQ(substitution.at("b"), one);

  // Without globals every image is the term itself.
  ProofStore plain = store;
  // Counted before the second removal. That e-graph has run no program and so has no globals, and
  // the pass must neither add terms nor change a proposition.
  const std::size_t terms = plain.term_dag.size();
  EGraph empty = EGraph::make_term_encoded(true);
  ASSERT_TRUE(plain.remove_globals(empty.proof_commands()).ok());
  EXPECT_EQ(plain.term_dag.size(), terms);
  EXPECT_EQ(plain.proof(fiat).proposition, store.proof(fiat).proposition);
}

}  // namespace prove_exists_test
