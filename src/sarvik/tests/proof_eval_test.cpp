// Evaluation of program pieces over a proof store's term DAG.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sarvik/proofs/proof_eval.h"
#include "sarvik/sort.h"
#include "sarvik/tests/proof_program.h"

namespace proof_eval_test {

using sarvik::EGraph;
using sarvik::Literal;
using sarvik::ResolvedExpr;
using sarvik::Substitution;
using sarvik::TermDag;
using sarvik::TermId;
using sarvik::proof_program::prepare_and_run;

// Builds the call of a unary constructor by hand, with no e-graph or program behind it. One shared
// sort serves as both input and output, so a result can be fed straight back in, which the deep
// nest relies on. The tests also apply it to integer literals.
sarvik::ResolvedCall constructor_g() {
  const auto sort = std::make_shared<sarvik::EqSort>("G");
  return sarvik::ResolvedCall::func({"g", sarvik::DeclSubtype::Constructor, {sort}, sort});
}

std::string message_of(const sarvik::ProofCheckErrorBox& error) { return error->message(); }

TEST(ProofEval, UnboundVariablesNameWhatIsBound) {
  TermDag dag;
  const auto sort = std::make_shared<sarvik::EqSort>("G");
  const ResolvedExpr x = ResolvedExpr::var(sarvik::Span(), {"x", sort});
  // With nothing bound, the list after "Available: " is empty, and the message ends right there
  // with its trailing space.
  auto empty = sarvik::eval_in_rule(dag, "r", x, {});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(message_of(empty.error()), "Rule 'r': variable 'x' not found in substitution. Available: ");
  Substitution bound;
  // z goes in before a on purpose: the expected text lists "z, a", so the names must come out in
  // insertion order and not sorted.
  bound.emplace("z", dag.lit(Literal::integer(1)));
  bound.emplace("a", dag.lit(Literal::integer(2)));
  sarvik::Established established;
  auto named = sarvik::eval_establishing("global_action", x, dag, bound, established);
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(message_of(named.error()), "Rule 'global_action': variable 'x' not found in substitution. Available: z, a");
}

// What the program's top-level actions establish: every produced term with
// its sub-terms, a set's row with its value last, a union both ways, and
// the binding of the latest let of a name.
TEST(ProofEval, GlobalActionsEstablishTheirTerms) {
  EGraph egraph = EGraph::make_default();
  const sarvik::ProofProgram program = prepare_and_run(egraph,
                                                       "(datatype G (g i64) (h G))"
                                                       "(function f (G) i64 :merge (max old new))"
                                                       "(h (g 1)) (set (f (g 2)) 7) (union (g 3) (g 4))");
  TermDag dag;
  // Evaluation starts from an empty substitution, because top-level actions run without a rule
  // match to bind variables.
  auto evaluated = sarvik::eval_actions("global_actions", {}, sarvik::global_actions(program), dag);
  ASSERT_TRUE(evaluated.ok()) << message_of(evaluated.error());
  const auto& established = evaluated.value().established;
  // The DAG gives equal terms the same id. Terms rebuilt here after evaluation therefore compare
  // equal to the ones evaluation made, and ids alone can be looked up.
  auto lit = [&](std::int64_t n) { return dag.lit(Literal::integer(n)); };
  const TermId g1 = dag.app("g", {lit(1)});
  const TermId g3 = dag.app("g", {lit(3)});
  const TermId g4 = dag.app("g", {lit(4)});
  const TermId row = dag.app("f", {dag.app("g", {lit(2)}), lit(7)});
  for (TermId t : {lit(1), g1, dag.app("h", {g1}), row, lit(7), lit(2)}) {
    EXPECT_TRUE(established.contains({t, t})) << dag.to_string(t);
  }
  EXPECT_TRUE(established.contains({g3, g4}));
  EXPECT_TRUE(established.contains({g4, g3}));
  // Both terms are established on their own, but no union joins them, so the pair must be absent.
  EXPECT_FALSE(established.contains({g1, g3}));
  // The row's term with the value in the call's place is not made.
  EXPECT_FALSE(established.contains({lit(7), row}));

  // The merge expression sees old and new and nothing else.
  sarvik::Established merged;
  // With old = 3 and new = 9 the declared merge (max old new) gives 9, and the result is itself
  // recorded as established.
  auto max = sarvik::eval_merge_function(dag, "f", program, lit(3), lit(9), merged);
  ASSERT_TRUE(max.ok());
  EXPECT_EQ(max.value(), lit(9));
  EXPECT_TRUE(merged.contains({lit(9), lit(9)}));
  // g exists in the program, but as a datatype constructor and not through a function declaration,
  // so it has no merge to evaluate and the lookup fails by name.
  auto missing = sarvik::eval_merge_function(dag, "g", program, lit(3), lit(9), merged);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(message_of(missing.error()), "Could not find function 'g'");
}

// y is bound to (g 1), then to (g 2), and the last action reads it. The result must be (g (g 2)),
// which shows that actions run in order against one substitution that each let updates.
TEST(ProofEval, LetRebindingIsSeenByLaterActions) {
  using Action = sarvik::ResolvedAction;
  const sarvik::ResolvedCall g = constructor_g();
  const sarvik::ResolvedVar y{"y", std::make_shared<sarvik::EqSort>("G")};
  auto g_of = [&](ResolvedExpr arg) { return ResolvedExpr::call(sarvik::Span(), g, {std::move(arg)}); };
  auto int_lit = [](std::int64_t n) { return ResolvedExpr::lit(sarvik::Span(), Literal::integer(n)); };
  const std::vector<Action> actions = {
      Action::LetNode{sarvik::Span(), y, g_of(int_lit(1))},
      Action::LetNode{sarvik::Span(), y, g_of(int_lit(2))},
      Action::ExprNode{sarvik::Span(), g_of(ResolvedExpr::var(sarvik::Span(), y))},
  };
  TermDag dag;
  Substitution start;
  // No action mentions x. It is here to show that the starting bindings survive into the result
  // and stay ahead of the new ones.
  start.emplace("x", dag.lit(Literal::integer(0)));
  auto evaluated = sarvik::eval_actions("r", start, actions, dag);
  ASSERT_TRUE(evaluated.ok()) << message_of(evaluated.error());
  const TermId g2 = dag.app("g", {dag.lit(Literal::integer(2))});
  EXPECT_EQ(evaluated.value().substitution.at("y"), g2);
  EXPECT_TRUE(evaluated.value().established.contains({dag.app("g", {g2}), dag.app("g", {g2})}));
  // y appears once, with its latest value: rebinding replaces the entry and does not append a
  // second one. Each term starts on a new line after its arrow.
  EXPECT_EQ(sarvik::substitution_text(dag, evaluated.value().substitution), "x -> \n0, y -> \n(g 2)");
}

// A constructor nest a million deep evaluates on explicit stacks.
TEST(ProofEval, DeepExpressions) {
  const sarvik::ResolvedCall g = constructor_g();
  ResolvedExpr expr = ResolvedExpr::lit(sarvik::Span(), Literal::integer(1));
  for (int i = 0; i < 1'000'000; ++i) {
    // Moved into a vector: a braced list would copy the nest each time.
    std::vector<ResolvedExpr> args;
    args.push_back(std::move(expr));
    expr = ResolvedExpr::call(sarvik::Span(), g, std::move(args));
  }
  TermDag dag;
  sarvik::Established established;
  auto top = sarvik::eval_establishing("r", expr, dag, {}, established);
  ASSERT_TRUE(top.ok());
  // One literal plus a million applications, each a distinct term, makes 1,000,001. The
  // established set has the same size because each term is paired only with itself.
  EXPECT_EQ(dag.size(), 1'000'001u);
  EXPECT_EQ(established.size(), 1'000'001u);
  // Evaluating the same nest again without recording anything must arrive at the existing top
  // term, since equal terms share an id.
  auto again = sarvik::eval_in_rule(dag, "r", expr, {});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), top.value());
}

}  // namespace proof_eval_test
