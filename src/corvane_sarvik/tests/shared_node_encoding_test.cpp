// The shared encoding: the program it writes (each distinct node once, in
// the order first reached), what that program leaves in an instance
// against one fact per node encoded plainly, the same facts written as
// steps, and deep input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/shared_node_encoding.h"
#include "corvane_sarvik/tests/engine_state.h"
#include "corvane_sarvik/tests/node_samples.h"
#include "corvane_sarvik/tests/universe_fixtures.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/tests/program_text.h"
#include "support/tests/deep_depth.h"

namespace corvane::sarvik_conversion {
namespace shared_node_encoding_test {

using A = sarvik_ast::AnalysisUniverse;
using E = sarvik_ast::CVExpr<A>;
using T = sarvik_ast::CVType<A>;
using testing::fvar;
using testing::scalar;
namespace ex = sarvik_ast::expr;
namespace ty = sarvik_ast::ty;

std::string lines(const std::vector<sarvik::Action>& actions) {
  std::string out;
  for (const sarvik::Action& a : actions) out += a.to_string() + "\n";
  return out;
}

sarvik::Action fact(const char* relation, sarvik::Expr e) {
  std::vector<sarvik::Expr> args;
  args.push_back(std::move(e));
  return sarvik::Action(sarvik::Action::ExprNode{sarvik::Span::code(), sarvik::prelude::call(relation, std::move(args))});
}
sarvik::Action universe_fact(sarvik::Expr e) { return fact("universe_Expr", std::move(e)); }

E subscript(const E& base, double at) { return E::make(ex::Subscript<A>{base, {scalar<A>(at)}, {}}); }

// The leaves x and 1.0 entered first, so that no name below depends on the
// order in which a node's fields are encoded; the element x[1] over them
// is bound as node2 where it is first met.
void push_leaves(SharedNodeEncoding<A>& shared) {
  shared.push(universe_fact(shared.expr(fvar<A>("x"))));
  shared.push(universe_fact(shared.expr(scalar<A>(1.0))));
}
const std::string kLeavesThenElement =
    "(let node0 (FVar \"x\"))\n"
    "(universe_Expr node0)\n"
    "(let node1 (Scalar 1.0))\n"
    "(universe_Expr node1)\n"
    "(let node2 (Subscript node0 (ConsExprs node1 (NilExprs )) (MkNoExt )))\n";

TEST(SharedNodeEncoding, BindsEachDistinctNodeOnceInTheOrderFirstReached) {
  SharedNodeEncoding<A> shared;
  push_leaves(shared);
  // x[1] + x[1]: the two sides are equal by structure, not the same node.
  const E sum = E::make(ex::Bin<A>{subscript(fvar<A>("x"), 1.0), sarvik_ast::MathBinOp::Add,
                                   subscript(fvar<A>("x"), 1.0)});
  shared.push(universe_fact(shared.expr(sum)));
  // A second root reuses what the first bound, and a type its nodes.
  const E again = E::make(ex::Bin<A>{sum, sarvik_ast::MathBinOp::Leq, scalar<A>(1.0)});
  shared.push(universe_fact(shared.expr(again)));
  shared.push(universe_fact(shared.expr(sum)));
  const T range = T::make(ty::RangeNat<A>{scalar<A>(1.0)});
  shared.push(fact("universe_Type", shared.type(range)));
  EXPECT_EQ(lines(shared.take_actions()),
            kLeavesThenElement +
            "(let node3 (Bin node2 (BAdd ) node2))\n"
            "(universe_Expr node3)\n"
            "(let node4 (Bin node3 (BLeq ) node1))\n"
            "(universe_Expr node4)\n"
            "(universe_Expr node3)\n"
            "(let node5 (RangeNatTy node1))\n"
            "(universe_Type node5)\n");
  // Taken, the encoding starts again: its variables meant nothing outside.
  shared.push(universe_fact(shared.expr(fvar<A>("x"))));
  EXPECT_EQ(lines(shared.take_actions()), "(let node0 (FVar \"x\"))\n(universe_Expr node0)\n");
}

// A node written in place binds its sub-nodes and not itself: a node bound
// before is its variable, and one written in place and met again later is
// bound then like any other.
TEST(SharedNodeEncoding, ANodeInPlaceBindsOnlyItsSubNodes) {
  SharedNodeEncoding<A> shared;
  push_leaves(shared);
  const E x1 = subscript(fvar<A>("x"), 1.0);
  const E leq = E::make(ex::Bin<A>{x1, sarvik_ast::MathBinOp::Leq, scalar<A>(1.0)});
  shared.push(universe_fact(shared.expr_in_place(leq)));
  shared.push(universe_fact(shared.expr_in_place(x1)));
  shared.push(universe_fact(shared.expr(E::make(ex::Bin<A>{leq, sarvik_ast::MathBinOp::Add, leq}))));
  EXPECT_EQ(lines(shared.take_actions()),
            kLeavesThenElement +
            "(universe_Expr (Bin node2 (BLeq ) node1))\n"
            "(universe_Expr node2)\n"
            "(let node3 (Bin node2 (BLeq ) node1))\n"
            "(let node4 (Bin node3 (BAdd ) node3))\n"
            "(universe_Expr node4)\n");
}

// Every sample node, entered as one shared program and as one plain fact
// each: the instance holds the same terms, and nothing more.
TEST(SharedNodeEncoding, AProgramLeavesWhatPlainFactsLeave) {
  const testing::NodeSamples<A> samples = testing::node_samples<A>();
  sarvik::EGraph plain = testing::analysis();
  sarvik::EGraph batched = testing::analysis();
  std::vector<sarvik::Action> facts;
  SharedNodeEncoding<A> shared;
  std::vector<sarvik::Command> checks;
  for (const E& e : samples.exprs) {
    facts.push_back(universe_fact(to_expr(e)));
    shared.push(universe_fact(shared.expr(e)));
    std::vector<sarvik::Expr> args;
    args.push_back(to_expr(e));
    checks.push_back(sarvik::Command::Check{
        sarvik::Span::code(), {sarvik::Fact::fact(sarvik::prelude::call("universe_Expr", std::move(args)))}});
  }
  ASSERT_TRUE(run_commands(plain, std::move(facts)).ok());
  auto ran = run_action_program(batched, "facts", shared.take_actions());
  ASSERT_TRUE(ran.ok()) << ran.error().to_string();
  auto checked = batched.run_program(std::move(checks));
  EXPECT_TRUE(checked.ok()) << checked.error().to_string();
  const std::string sizes = "(print-size universe_Expr) (print-size Bin) (print-size Subscript) (print-size Sig)";
  EXPECT_EQ(sarvik::program_text::run(batched, sizes), sarvik::program_text::run(plain, sizes));
  // The program's rule set is taken: a second one of that name is refused.
  EXPECT_FALSE(run_action_program(batched, "facts", {}).ok());
}

sarvik::Action set_action(const char* function, sarvik::Expr key, sarvik::Expr value) {
  std::vector<sarvik::Expr> args;
  args.push_back(std::move(key));
  return sarvik::Action(sarvik::Action::SetNode{sarvik::Span::code(), function, std::move(args), std::move(value)});
}

sarvik::Expr names(std::size_t k) {
  std::vector<sarvik::Expr> args;
  args.push_back(sarvik::Expr::lit(sarvik::Span(), sarvik::Literal::string("c" + std::to_string(k % 4))));
  return sarvik::prelude::call("set-of", std::move(args));
}

const char* kFactFunctions =
    "(function type_at (Expr) Type :merge new) (sort Names (Set String))"
    "(function named (Expr) Names :merge (set-union old new))"
    "(datatype Tag (TagA)) (datatype Src (MkSrc String Tag)) (sort Srcs (Set Src))"
    "(function sourced (Expr) Srcs :merge (set-union old new))";

// (set-of (MkSrc "cK" (TagA))): a literal, a nullary constructor, a
// constructor over both and a primitive call over that, as the program
// writes it.
sarvik::Expr sources(std::size_t k) {
  std::vector<sarvik::Expr> tag_args;
  std::vector<sarvik::Expr> src_args;
  src_args.push_back(sarvik::Expr::lit(sarvik::Span(), sarvik::Literal::string("c" + std::to_string(k % 4))));
  src_args.push_back(sarvik::prelude::call("TagA", std::move(tag_args)));
  std::vector<sarvik::Expr> set_args;
  set_args.push_back(sarvik::prelude::call("MkSrc", std::move(src_args)));
  return sarvik::prelude::call("set-of", std::move(set_args));
}

// The same fact as operands, after the key's steps.
template <class X>
void write_sources(SharedNodeEncoding<X>& steps, const sarvik_ast::CVExpr<X>& key, std::size_t k) {
  using Operand = typename SharedNodeEncoding<X>::Operand;
  const Operand at = steps.in_place_operand(key);
  const Operand text = steps.literal_operand(sarvik::Literal::string("c" + std::to_string(k % 4)));
  const Operand tag = steps.call_operand("TagA", {});
  const Operand src_args[] = {text, tag};
  const Operand src = steps.call_operand("MkSrc", src_args);
  const Operand set = steps.call_operand("set-of", std::span<const Operand>(&src, 1));
  steps.set_operands("sourced", std::span<const Operand>(&at, 1), set);
}

// Two instances declared alike with the fact functions, the same facts
// to be entered in one as a program and in the other as steps. It stays
// in place: the steps' encoding refers to its instance.
template <class X>
struct ProgramAndSteps {
  explicit ProgramAndSteps(sarvik::EGraph (*declared)())
      : by_program(declared()), by_steps(declared()), steps(by_steps) {}
  ProgramAndSteps(const ProgramAndSteps&) = delete;
  ProgramAndSteps& operator=(const ProgramAndSteps&) = delete;

  void declare_fact_functions() {
    ASSERT_EQ(sarvik::program_text::run(by_program, kFactFunctions), "");
    ASSERT_EQ(sarvik::program_text::run(by_steps, kFactFunctions), "");
  }

  // Enters both; they must leave every row, id and the clock alike, and
  // list alike.
  void expect_alike(const char* listing) {
    auto entered = run_ground_action_program(by_program, "facts", program.take_actions());
    ASSERT_TRUE(entered.ok()) << entered.error().to_string();
    auto written = run_ground_facts_program(by_steps, "facts", steps.take_steps());
    ASSERT_TRUE(written.ok()) << written.error().to_string();
    ASSERT_TRUE(written.value().has_value());
    EXPECT_TRUE(testing::engine_state(by_steps) == testing::engine_state(by_program));
    EXPECT_EQ(sarvik::program_text::run(by_steps, listing), sarvik::program_text::run(by_program, listing));
  }

  sarvik::EGraph by_program;
  sarvik::EGraph by_steps;
  SharedNodeEncoding<X> program;
  SharedNodeEncoding<X> steps;
};

// Every sample node of a universe, in turn a fact through a variable, the
// key of a type fact, and a side of a comparison written in place as a
// key (its value an expression, or for every other sample a value written
// as operands), each sample with a sample type (the samples cover every
// kind of node, condition, dimension and list): written as steps, the
// facts leave the instance the shared program leaves through the ground
// road, every row, id and the clock alike, so the order of the steps is
// the program's.
template <class X>
void steps_leave_what_the_program_leaves(sarvik::EGraph (*declared)()) {
  using XE = sarvik_ast::CVExpr<X>;
  const testing::NodeSamples<X> samples = testing::node_samples<X>();
  ProgramAndSteps<X> both(declared);
  ASSERT_NO_FATAL_FAILURE(both.declare_fact_functions());
  SharedNodeEncoding<X>& program = both.program;
  SharedNodeEncoding<X>& steps = both.steps;
  ASSERT_TRUE(steps.writes_steps());
  // From the last sample, so that most nodes come with sub-nodes not yet
  // bound, whose order then shows.
  const std::size_t count = samples.exprs.size();
  for (std::size_t k = count; k-- > 0;) {
    const XE& e = samples.exprs[k];
    const sarvik_ast::CVType<X>& t = samples.types[k % samples.types.size()];
    if (k % 3 == 0) {
      program.push(universe_fact(program.expr(e)));
      steps.push(universe_fact(steps.expr(e)));
    } else if (k % 3 == 1) {
      sarvik::Expr key = program.expr(e);
      program.push(set_action("type_at", std::move(key), program.type(t)));
      steps.set_node("type_at", e, t);
    } else if (k % 2 == 0) {
      const XE comparison = XE::make(ex::Bin<X>{e, sarvik_ast::MathBinOp::Leq, samples.exprs[(k * 7 + 3) % count]});
      program.push(set_action("named", program.expr_in_place(comparison), names(k)));
      steps.set_in_place("named", comparison, names(k));
    } else {
      const XE comparison = XE::make(ex::Bin<X>{e, sarvik_ast::MathBinOp::Geq, samples.exprs[(k * 5 + 1) % count]});
      program.push(set_action("sourced", program.expr_in_place(comparison), sources(k)));
      write_sources(steps, comparison, k);
    }
  }
  both.expect_alike(
      "(print-function type_at 1000) (print-function named 1000) (print-function sourced 1000) "
      "(print-size universe_Expr)");
}

TEST(SharedNodeEncoding, StepsLeaveWhatTheProgramLeaves) {
  steps_leave_what_the_program_leaves<A>(&testing::analysis);
  steps_leave_what_the_program_leaves<sarvik_ast::LaTeXUniverse>(&testing::latex);
}

// Lists that end alike, one the tail of another, repeated and empty:
// written as steps, a cell met before is reused rather than looked up
// again, and the instance must hold what the program's lets leave, every
// row, id and the clock alike.
TEST(SharedNodeEncoding, ListsEndingAlikeLeaveWhatTheProgramLeaves) {
  auto at = [](const E& base, std::vector<double> indices) {
    std::vector<E> subscripts;
    for (double i : indices) subscripts.push_back(scalar<A>(i));
    return E::make(ex::Subscript<A>{base, std::move(subscripts), {}});
  };
  auto tuple = [](std::vector<double> items) {
    std::vector<E> elements;
    for (double i : items) elements.push_back(scalar<A>(i));
    return E::make(ex::Tuple<A>{std::move(elements)});
  };
  const E x = fvar<A>("x");
  const E y = fvar<A>("y");
  const std::vector<E> nodes = {
      at(x, {1, 2}), at(x, {3, 2}), at(y, {3, 2}), at(x, {1, 3, 2}), at(x, {2}),   at(y, {2, 3}),
      tuple({}),     tuple({3, 2}), tuple({2}),    tuple({}),     at(x, {2, 2}), tuple({1, 3, 2}),
  };
  ProgramAndSteps<A> both(&testing::analysis);
  ASSERT_NO_FATAL_FAILURE(both.declare_fact_functions());
  SharedNodeEncoding<A>& program = both.program;
  SharedNodeEncoding<A>& steps = both.steps;
  for (const E& e : nodes) {
    program.push(universe_fact(program.expr(e)));
    steps.push(universe_fact(steps.expr(e)));
  }
  both.expect_alike("(print-size universe_Expr) (print-size ConsExprs) (print-size NilExprs)");
}

// Roots built afresh for each write and dropped straight after, so that
// the encoding alone keeps their sub-nodes alive (as a node, a type fact's
// key and value, or a comparison in place), then built afresh again: the
// later equal nodes must be found as the program finds them, every row, id
// and the clock alike.
TEST(SharedNodeEncoding, NodesDroppedByTheirWriterAreStillFoundLater) {
  const auto row = [](std::size_t i) {
    const E sum = E::make(ex::Bin<A>{subscript(fvar<A>("x"), static_cast<double>(i % 3)), sarvik_ast::MathBinOp::Add,
                                     subscript(fvar<A>("y"), static_cast<double>(i % 5))});
    return E::make(ex::Lam<A>{fvar<A>("i"), sum, T::make(ty::Set<A>{T::make(ty::Scalar{})})});
  };
  ProgramAndSteps<A> both(&testing::analysis);
  ASSERT_NO_FATAL_FAILURE(both.declare_fact_functions());
  SharedNodeEncoding<A>& program = both.program;
  SharedNodeEncoding<A>& steps = both.steps;
  for (std::size_t i = 0; i < 24; ++i) {
    if (i % 3 == 0) {
      program.push(universe_fact(program.expr(row(i))));
      steps.push(universe_fact(steps.expr(row(i))));
    } else if (i % 3 == 1) {
      sarvik::Expr key = program.expr(row(i));
      program.push(set_action("type_at", std::move(key), program.type(T::make(ty::Set<A>{T::make(ty::Scalar{})}))));
      steps.set_node("type_at", row(i), T::make(ty::Set<A>{T::make(ty::Scalar{})}));
    } else {
      const auto comparison = [&] {
        return E::make(ex::Bin<A>{row(i), sarvik_ast::MathBinOp::Leq, scalar<A>(static_cast<double>(i % 2))});
      };
      program.push(set_action("sourced", program.expr_in_place(comparison()), sources(i)));
      write_sources(steps, comparison(), i);
    }
  }
  both.expect_alike(
      "(print-function type_at 1000) (print-function sourced 1000) (print-size universe_Expr)");
}

// Long lists of comparisons written in place, each with its source, whose
// rows are alike but for some scalars (a row's steps are then those of the
// row before with its scalars swapped) and rows that only look alike: a
// scalar met before (the first rows' indices are their columns and right
// sides), a scalar standing for two, -0.0 beside 0.0, a new node of old
// leaves only, and another shape between alike rows. Each list must leave
// what the program leaves, every row, id and the clock alike, and every
// node of every row but its root must be found among the steps' nodes
// afterwards, as walking the rows would have left them. Each row's own
// steps, operands and written results are as many as writing the row as a
// node gives, where each one is walked.
TEST(SharedNodeEncoding, AlikeRowsLeaveWhatTheProgramLeaves) {
  using Row = E (*)(std::size_t);
  auto at = [](const char* base, std::vector<double> indices) {
    std::vector<E> subscripts;
    for (double i : indices) subscripts.push_back(scalar<A>(i));
    return E::make(ex::Subscript<A>{fvar<A>(base), std::move(subscripts), {}});
  };
  static auto sum = [](E a, E b) { return E::make(ex::Bin<A>{std::move(a), sarvik_ast::MathBinOp::Add, std::move(b)}); };
  static auto compare = [](E a, sarvik_ast::MathBinOp op, E b) { return E::make(ex::Bin<A>{std::move(a), op, std::move(b)}); };
  static decltype(at) element = at;
  const std::pair<const char*, Row> cases[] = {
      {"three columns of a row, == 1",
       [](std::size_t i) {
         const auto r = static_cast<double>(i);
         return compare(sum(sum(element("x", {r, 0}), element("x", {r, 1})), element("x", {r, 2})),
                        sarvik_ast::MathBinOp::Eql, scalar<A>(1.0));
       }},
      {"the row's scalar four times, its right side among them",
       [](std::size_t i) {
         const auto r = static_cast<double>(i);
         return compare(sum(element("x", {r, r}), element("y", {r})), sarvik_ast::MathBinOp::Leq, scalar<A>(r));
       }},
      {"two scalars of their own a row, in a tuple",
       [](std::size_t i) {
         const auto r = static_cast<double>(i);
         const E pair = E::make(ex::Tuple<A>{{scalar<A>(r + 100), scalar<A>(2 * r + 1000)}});
         return compare(element("x", {r + 100, 7}), sarvik_ast::MathBinOp::Geq, pair);
       }},
      {"a scalar standing for two: the second one is the first one's",
       [](std::size_t i) {
         const auto r = static_cast<double>(i);
         return compare(element("x", {r + 50, (i % 2 == 0 ? r + 50 : r + 51)}), sarvik_ast::MathBinOp::Eql,
                        scalar<A>(0.0));
       }},
      {"sides repeating after four, and -0.0 beside 0.0",
       [](std::size_t i) {
         const double r = i % 4 == 2 ? -0.0 : static_cast<double>(i % 4);
         return compare(element("z", {r}), sarvik_ast::MathBinOp::Leq, scalar<A>(static_cast<double>(i) + 9));
       }},
      {"a node new in a row of old leaves only, then met again",
       [](std::size_t i) {
         const auto r = static_cast<double>(i);
         if (i == 0) return compare(element("x", {3}), sarvik_ast::MathBinOp::Eql, sum(element("y", {4}), scalar<A>(2.0)));
         return compare(sum(element("x", {3, 4}), element("y", {r + 20})), sarvik_ast::MathBinOp::Eql, scalar<A>(2.0));
       }},
      {"another shape between alike rows",
       [](std::size_t i) {
         const auto r = static_cast<double>(i);
         if (i % 3 == 2) return compare(element("y", {r, r}), sarvik_ast::MathBinOp::Geq, scalar<A>(r));
         return compare(sum(element("x", {r}), scalar<A>(r + 0.5)), sarvik_ast::MathBinOp::Leq, scalar<A>(1.0));
       }},
      {"a call over the row's scalar",
       [](std::size_t i) {
         const auto r = static_cast<double>(i);
         const E call = E::make(ex::Call<A>{sarvik_ast::MathPrimOp::Abs, {element("x", {r, 1})}});
         return compare(call, sarvik_ast::MathBinOp::Leq, scalar<A>(3.0));
       }},
  };
  for (const auto& [what, row] : cases) {
    SCOPED_TRACE(what);
    ProgramAndSteps<A> both(&testing::analysis);
    ASSERT_NO_FATAL_FAILURE(both.declare_fact_functions());
    SharedNodeEncoding<A> walked(both.by_program);
    std::vector<E> rows;
    for (std::size_t i = 0; i < 12; ++i) {
      rows.push_back(row(i));
      both.program.push(set_action("sourced", both.program.expr_in_place(rows.back()), sources(i)));
      const sarvik::GroundFacts::Extent before = both.steps.step_extent();
      write_sources(both.steps, rows.back(), i);
      const sarvik::GroundFacts::Extent after = both.steps.step_extent();
      const sarvik::GroundFacts::Extent walked_before = walked.step_extent();
      walked.expr(rows.back());
      write_sources(walked, rows.back(), i);
      const sarvik::GroundFacts::Extent walked_after = walked.step_extent();
      EXPECT_EQ(after.steps - before.steps, walked_after.steps - walked_before.steps) << "row " << i;
      EXPECT_EQ(after.operands - before.operands, walked_after.operands - walked_before.operands) << "row " << i;
      EXPECT_EQ(after.written - before.written, walked_after.written - walked_before.written) << "row " << i;
    }
    for (const E& written : rows) {
      const auto& bin = std::get<ex::Bin<A>>(written.v());
      EXPECT_TRUE(both.steps.bound_operand(bin.lhs).has_value());
      EXPECT_TRUE(both.steps.bound_operand(bin.rhs).has_value());
      if (const auto* parts = std::get_if<ex::Bin<A>>(&bin.lhs.v())) {
        EXPECT_TRUE(both.steps.bound_operand(parts->lhs).has_value());
        EXPECT_TRUE(both.steps.bound_operand(parts->rhs).has_value());
      }
    }
    both.expect_alike("(print-function sourced 1000) (print-size Subscript) (print-size ConsExprs)");
  }
}

// Steps that do not resolve (a union, which only the rule enters; a set
// of a function the instance lacks, a value of another sort) enter nothing and declare nothing, so
// the caller can write the same facts as actions on the same instance.
TEST(SharedNodeEncoding, StepsThatDoNotResolveLeaveTheInstanceAsItWas) {
  using Write = void (*)(SharedNodeEncoding<A>&);
  const Write cases[] = {
      [](SharedNodeEncoding<A>& s) {
        std::vector<sarvik::Expr> args;
        args.push_back(s.expr(fvar<A>("x")));
        args.push_back(s.expr(scalar<A>(1.0)));
        s.push(sarvik::Action(sarvik::Action::UnionNode{sarvik::Span::code(), std::move(args[0]), std::move(args[1])}));
      },
      [](SharedNodeEncoding<A>& s) { s.set_node("no_such_function", fvar<A>("x"), T::make(ty::Bool{})); },
      [](SharedNodeEncoding<A>& s) {
        s.set_in_place("named", fvar<A>("x"), sarvik::Expr::lit(sarvik::Span(), sarvik::Literal::string("c")));
      },
  };
  for (const Write write : cases) {
    sarvik::EGraph egraph = testing::analysis();
    ASSERT_EQ(sarvik::program_text::run(egraph, kFactFunctions), "");
    const testing::EngineState before = testing::engine_state(egraph);
    SharedNodeEncoding<A> steps(egraph);
    steps.push(universe_fact(steps.expr(subscript(fvar<A>("y"), 2.0))));
    write(steps);
    auto written = run_ground_facts_program(egraph, "facts", steps.take_steps());
    ASSERT_TRUE(written.ok()) << written.error().to_string();
    EXPECT_FALSE(written.value().has_value());
    EXPECT_TRUE(testing::engine_state(egraph) == before);
    EXPECT_TRUE(run_action_program(egraph, "facts", {}).ok());
  }
}

// A chain 10^6 deep (the sanitizer pass: its reduced depth) is one let per
// level, each one level deep, built and dropped without recursion limits.
TEST(SharedNodeEncoding, DeepChainsAreOneLetPerLevel) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  E chain = fvar<A>("x");
  for (std::size_t k = 0; k < depth; ++k) chain = E::make(ex::Bin<A>{chain, sarvik_ast::MathBinOp::Add, chain});
  SharedNodeEncoding<A> shared;
  const sarvik::Expr top = shared.expr(chain);
  EXPECT_EQ(top.to_string(), "node" + std::to_string(depth));
  const std::vector<sarvik::Action> actions = shared.take_actions();
  ASSERT_EQ(actions.size(), depth + 1);
  EXPECT_EQ(actions.back().to_string(),
            "(let node" + std::to_string(depth) + " (Bin node" + std::to_string(depth - 1) + " (BAdd ) node" +
                std::to_string(depth - 1) + "))");
}

}  // namespace shared_node_encoding_test
}  // namespace corvane::sarvik_conversion
