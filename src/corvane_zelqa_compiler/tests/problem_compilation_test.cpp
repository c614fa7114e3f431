// Whole problems compiled into instances: the frames of each failing step,
// the decision variables with and without pruning, constraint names in byte
// order, the description record, detection's empty hints, repeated
// compilation, and chains a million terms long.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_zelqa_compiler/errors/compile_error_lifts.h"
#include "corvane_zelqa_compiler/tests/problem_test_util.h"
#include "support/tests/deep_depth.h"

namespace corvane::compiler {
namespace problem_compilation_test {

using namespace problem_testing;

// Builds small models, compiles them with eval_problem and checks the resulting instance or the
// error with its call stack. Most tests go through Fixture: they fill its problem, make a compiler
// for it and then compile, often several times on that one compiler, so state left over from an
// earlier run would show. Expected variable ids follow from the order of declaration. The chain
// tests go through eval_problem_deep instead, which sizes the stack by the nesting of the
// expressions.
std::vector<std::uint64_t> variable_ids(const zelqa::Instance& inst) {
  std::vector<std::uint64_t> out;
  for (const auto& [id, v] : inst.decision_variables) out.push_back(id.value);
  return out;
}

// Passing settings at all is what turns detection on; std::nullopt leaves the detector uncalled.
std::optional<detection::DetectionSettings> detection_on() {
  return detection::DetectionSettings::from_config(detection::ConstraintDetectionConfig::default_settings());
}

// x of shape [2, 3] (ids 0 to 5), y (id 6) and z (id 7), all continuous;
// v = [1.5, 0, -2] and k = 5.
struct Fixture {
  ModelBuilder m;

  // Declaration order fixes the ids, and the last index of x runs fastest: x[0,1] is id 0 * 3 + 1
  // = 1 and x[1,2] is 1 * 3 + 2 = 5. Declaring something before x, y or z would shift the numbers
  // the tests expect.
  Fixture() {
    m.variable("x", {u_int(2), u_int(3)}).variable("y", {}).variable("z", {});
    m.vector("v", u_int(3)).natural("k");
  }
  // k = 5 lies beyond the three elements of v, so v[k] is accepted when the model is built and
  // fails when it is evaluated.
  CompilerPtr compiler(FixedVariables fixed = FixedVariables()) const {
    return built(m, std::move(DataBuilder().add("v", NumF({3}, {1.5, 0.0, -2.0})).add("k", I(5))), std::move(fixed));
  }
  // Reads m.problem anew on each call, so a change made after the compiler was built still shows
  // in the next instance.
  Result<zelqa::Instance, CompileError> compile(Compiler& c, bool prune = false,
                                                std::optional<detection::DetectionSettings> detection = std::nullopt) const {
    return eval_problem(c, ast::Located<model::Problem>(m.problem), prune, std::move(detection), no_hint_detector());
  }
};

TEST(ProblemCompilation, EveryFailureEndsWithTheProblemsFrame) {
  struct Row {
    const char* what;
    LExpr objective;
    std::optional<LExpr> constraint;
    std::vector<std::string> outer_frames;  // outermost last
  };
  // In the second row 1 / y evaluates, but the result cannot become an instance function, so no
  // evaluation frame is left. In the third the objective is fine and the constraint's right side
  // fails, with no EvalObjective frame in between.
  const Row rows[] = {
      {"the objective fails", u_at("v", {u_var("k")}), std::nullopt,
       {"EvalExprAs", "EvalAsFunction", "EvalObjective", "EvalProblem"}},
      {"the objective is no instance function", u_arith(BinaryNumericOp::Div, u_int(1), u_var("y")), std::nullopt,
       {"EvalProblem"}},
      {"a constraint fails", u_var("y"), u_le(u_var("y"), u_at("v", {u_var("k")})),
       {"EvalExprAs", "EvalAsFunction", "EvalProblem"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new fixture for each row, because objective() adds to the objective already there and
    // constraints would pile up as well.
    Fixture f;
    objective(f.m.problem, row.objective);
    if (row.constraint) add(f.m.problem, single(f.m.problem, "c", *row.constraint));
    CompilerPtr c = f.compiler();
    const CompileError e = error_of_result(f.compile(*c));
    const std::vector<std::string> names = frame_names(e);
    // A row with one expected frame is the conversion failure, whose stack must match exactly; the
    // other rows compare just the outer end, as inner frames may come before it.
    if (row.outer_frames.size() == 1) {
      EXPECT_EQ(names, row.outer_frames);
      EXPECT_EQ(e.error.code().text().substr(0, 4), "E-TE");  // the conversion's own code
    } else {
      // Guards the iterator arithmetic below, which would step before begin() on a shorter stack.
      ASSERT_GE(names.size(), row.outer_frames.size());
      EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(row.outer_frames.size()), names.end()),
                row.outer_frames);
      EXPECT_EQ(e.error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
    }
    EXPECT_EQ(frame_texts(e).back(), "evaluating problem `" + model::problem_text(f.m.problem) + "`");
  }

  // The objective's frame names the objective.
  Fixture f;
  objective(f.m.problem, u_at("v", {u_var("k")}));
  CompilerPtr c = f.compiler();
  const std::vector<std::string> texts = frame_texts(error_of_result(f.compile(*c)));
  ASSERT_GE(texts.size(), 2u);
  // Frames run from the innermost to the outermost, so the last is the problem and the one before
  // it the objective.
  EXPECT_EQ(texts[texts.size() - 2], "evaluating objective `v[k]`");
}

TEST(ProblemCompilation, PruningKeepsOnlyTheUsedVariables) {
  Fixture f;
  objective(f.m.problem, u_var("y"));
  add(f.m.problem, single(f.m.problem, "c", u_le(u_at("x", {u_int(1), u_int(2)}), u_int(1))));
  CompilerPtr c = f.compiler();
  const zelqa::Instance all = ok_of(f.compile(*c));
  EXPECT_EQ(variable_ids(all), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  const zelqa::Instance used = ok_of(f.compile(*c, /*prune=*/true));
  // y has id 6 and x[1,2] has id 5. Pruning leaves gaps and does not renumber, so ids mean the
  // same in both instances.
  EXPECT_EQ(variable_ids(used), (std::vector<std::uint64_t>{5, 6}));
  const zelqa::DecisionVariable& x12 = used.decision_variables.at(zelqa::VariableID(5));
  EXPECT_EQ(x12.name, "x");
  EXPECT_EQ(x12.subscripts, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(x12.parameters, (zelqa::Parameters{{"subscripts", "[1,2]"}}));
}

TEST(ProblemCompilation, VariablesOnlyInNamedFunctionsAreNotUsed) {
  Fixture f;
  objective(f.m.problem, u_var("y"));
  declare_named(f.m.problem, "T", u_arith(BinaryNumericOp::Mul, u_int(2), u_var("x")), /*save_in_zelqa=*/true);
  declare_named(f.m.problem, "Z", u_var("z"), /*save_in_zelqa=*/true);
  declare_named(f.m.problem, "Y", u_add(u_var("y"), u_int(1)), /*save_in_zelqa=*/true);
  CompilerPtr c = f.compiler();
  const zelqa::Instance all = ok_of(f.compile(*c));
  EXPECT_EQ(variable_ids(all), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  // T is taken over the whole of x and gives 2 * 3 = 6 functions; Z and Y add one each.
  ASSERT_EQ(all.named_functions.size(), 8u);
  // Pruned, the instance holds neither those variables nor the functions
  // over them (the instance format refuses a function over a variable it
  // does not hold); the registry still answers for them.
  const zelqa::Instance used = ok_of(f.compile(*c, /*prune=*/true));
  EXPECT_EQ(variable_ids(used), (std::vector<std::uint64_t>{6}));
  // Y survives because the objective uses y; a named function alone does not make its variables
  // count as used.
  ASSERT_EQ(used.named_functions.size(), 1u);
  EXPECT_EQ(used.named_functions.begin()->second.function.to_string(), "x6 + 1");
  EXPECT_TRUE(c->named_functions.ids_by_name("T").has_value());
  // A third compilation on the same compiler gives the same named functions.
  EXPECT_EQ(encoded(ok_of(f.compile(*c, true))), encoded(ok_of(f.compile(*c, true))));
}

TEST(ProblemCompilation, AFixedValueTheFormatRefusesFailsPrunedOrNot) {
  ModelBuilder m;
  m.variable("b", {u_int(2)}, u_float(0), u_float(1), model::DecisionVarKind::Binary).variable("y", {});
  objective(m.problem, u_var("y"));
  for (bool prune : {false, true}) {
    SCOPED_TRACE(prune ? "pruned" : "all");
    // Made inside the loop because built() takes it by move.
    FixedVariables fixed;
    // 2.0 cannot be the value of a binary variable. The objective does not use b, so pruning would
    // drop it, yet the bad value must still be reported.
    fixed.insert_or_assign(sym("b"), fixed_at({{{ki(1)}, 2.0}}));
    CompilerPtr c = built(m, DataBuilder(), std::move(fixed));
    const CompileError e = error_of_result(
        eval_problem(*c, ast::Located<model::Problem>(m.problem), prune, std::nullopt, no_hint_detector()));
    EXPECT_EQ(e.error.code().text(), "E-CE0205");
    // b is declared first, so b[1] has id 1.
    EXPECT_TRUE(e.error.message().starts_with("Invalid decision variable `b[1]`: Substituted value for ID=1 is inconsistent"))
        << e.error.message();
    EXPECT_EQ(frame_names(e), (std::vector<std::string>{"EvalProblem"}));
  }
}

TEST(ProblemCompilation, NamesAreVisitedInByteOrder) {
  Fixture f;
  int bound = 0;
  // The bounds tell the constraints apart: b gets 1, a gets 2 and B gets 3.
  for (const char* name : {"b", "a", "B"}) add(f.m.problem, single(f.m.problem, name, u_le(u_var("y"), u_int(++bound))));
  CompilerPtr c = f.compiler();
  const zelqa::Instance inst = ok_of(f.compile(*c));
  std::vector<std::string> names;
  for (const auto& [id, constraint] : inst.constraints) names.push_back(constraint.name.value_or(""));
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b"}));
  // Upper case sorts before lower case in bytes, so B is visited first and takes id 0, although it
  // was added last. Its y <= 3 is stored as y - 3 with y as x6.
  EXPECT_EQ(inst.constraints.at(zelqa::ConstraintID(0)).function.to_string(), "x6 - 3");
}

TEST(ProblemCompilation, SenseObjectiveAndDescription) {
  Fixture f;
  f.m.problem.sense = model::ProblemSense::Maximize;
  objective(f.m.problem, u_add(u_var("y"), u_at("x", {u_int(0), u_int(1)})));
  CompilerPtr c = f.compiler();
  const zelqa::Instance plain = ok_of(f.compile(*c));
  EXPECT_EQ(plain.sense, zelqa::Sense::Maximize);
  // Terms print by variable id, not in the order written: x[0,1] is id 1 and comes before y, id 6.
  EXPECT_EQ(plain.objective.to_string(), "x1 + x6");
  // Without a text the whole record is absent, not present and empty.
  EXPECT_FALSE(plain.description.has_value());

  f.m.problem.description = "d";
  const zelqa::Instance described = ok_of(f.compile(*c));
  ASSERT_TRUE(described.description.has_value());
  EXPECT_EQ(described.description->description(), "d");
  // The model's text fills one field; the others must stay unset.
  EXPECT_FALSE(described.description->has_name());
  EXPECT_EQ(described.description->authors_size(), 0);
  EXPECT_FALSE(described.description->has_created_by());
}

TEST(ProblemCompilation, DetectionGivesPresentEmptyHintsAndTheSameBytes) {
  Fixture f;
  CompilerPtr c = f.compiler();
  const zelqa::Instance without = ok_of(f.compile(*c));
  const zelqa::Instance with = ok_of(f.compile(*c, false, detection_on()));
  EXPECT_TRUE(without.constraints.empty());
  EXPECT_TRUE(with.constraints.empty());
  EXPECT_TRUE(with.constraint_hints.empty());
  // Empty hints must leave no trace in the encoding, so switching detection on does not change the
  // bytes of such an instance.
  EXPECT_EQ(encoded(ok_of(f.compile(*c))), encoded(ok_of(f.compile(*c, false, detection_on()))));
}

// A detector that counts its calls and fails with an out-of-domain error
// when asked to.
class CountingDetector final : public HintDetector {
 public:
  explicit CountingDetector(bool fail) : fail_(fail) {}
  Result<zelqa::ConstraintHints, CompileError> detect(const Compiler&, const ast::Located<model::Problem>&,
                                                       const detection::DetectionSettings&) const override {
    ++calls;
    // Returns the error without pushing a frame, so the EvalProblem frame the test finds can only
    // come from eval_problem.
    if (fail_) return err(from_detection_error(ConstraintDetectionError::out_of_domain("(3)", "c")));
    return zelqa::ConstraintHints{};
  }
  // Mutable because detect() is const in the interface and still has to count.
  mutable int calls = 0;

 private:
  bool fail_;
};

TEST(ProblemCompilation, TheDetectorRunsOnlyWithSettingsAndItsFailureGainsEvalProblem) {
  Fixture f;
  CompilerPtr c = f.compiler();
  const ast::Located<model::Problem> located(f.m.problem);
  CountingDetector quiet(false);
  ASSERT_TRUE(eval_problem(*c, located, false, std::nullopt, quiet).ok());
  EXPECT_EQ(quiet.calls, 0);
  ASSERT_TRUE(eval_problem(*c, located, false, detection_on(), quiet).ok());
  EXPECT_EQ(quiet.calls, 1);

  CountingDetector failing(true);
  const CompileError e = error_of_result(eval_problem(*c, located, false, detection_on(), failing));
  EXPECT_EQ(e.error.code().text(), "E-CE0400");
  EXPECT_EQ(frame_names(e), std::vector<std::string>{"EvalProblem"});
}

TEST(ProblemCompilation, CompilingTwiceGivesTheSameInstance) {
  Fixture f;
  objective(f.m.problem, u_var("y"));
  add(f.m.problem, single(f.m.problem, "X", u_le(u_var("x"), u_int(1))));
  add(f.m.problem, family(f.m.problem, "r", u_range(u_int(3)), u_lam(u_le(u_var("z"), u_v()))));
  CompilerPtr c = f.compiler();
  const std::string first = encoded(ok_of(f.compile(*c)));
  EXPECT_EQ(encoded(ok_of(f.compile(*c))), first);
  // X gives six constraints over x and r gives three over its range, 9 in all. After two
  // compilations the counter is at 9 and not 18, so numbering starts over with each run.
  EXPECT_EQ(c->constraint_namespace.next_id(), ConstraintId(9));
}

TEST(ProblemCompilation, MillionTermChainsAsObjectiveAndConstraint) {
  const int n = corvane::testing::deep_test_depth();
  ModelBuilder m;
  m.natural("N").variable("x", {u_var("N")}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
  LExpr e = u_at("x", {u_int(0)});
  // Nests to the left, ((x[0] + x[1]) + x[2]) and so on, so the depth grows with n and a plain
  // recursive walk would need that many stack frames.
  for (int i = 1; i < n; ++i) e = u_add(std::move(e), u_at("x", {u_int(i)}));
  objective(m.problem, e);
  add(m.problem, single(m.problem, "c", u_le(e, u_int(5))));
  // N must equal n: the chain indexes x from 0 to n - 1.
  CompilerPtr c = built(m, std::move(DataBuilder().add("N", I(n))));
  const zelqa::Instance inst = ok_of(eval_problem_deep(*c, m.problem, /*prune=*/true));
  EXPECT_EQ(inst.objective.num_terms(), static_cast<std::size_t>(n));
  ASSERT_EQ(inst.constraints.size(), 1u);
  // The bound moves to the left side, so e <= 5 becomes e - 5: n variable terms and one constant.
  EXPECT_EQ(inst.constraints.begin()->second.function.num_terms(), static_cast<std::size_t>(n) + 1);
  // Each x[i] occurs in the objective, so pruning removes nothing.
  EXPECT_EQ(inst.decision_variables.size(), static_cast<std::size_t>(n));
}

TEST(ProblemCompilation, AMillionTermChainThatFailsHasATraceThatPrints) {
  const int n = corvane::testing::deep_test_depth();
  ModelBuilder m;
  m.natural("N").vector("w", u_int(3)).variable("x", {u_var("N")});
  // The failing element is the innermost leaf of the chain, so the error has to come out through
  // the full nesting. The loop starts at 1 because this leaf takes the place of x[0].
  LExpr e = u_at("w", {u_int(7)});
  for (int i = 1; i < n; ++i) e = u_add(std::move(e), u_at("x", {u_int(i)}));
  objective(m.problem, e);
  CompilerPtr c = built(m, std::move(DataBuilder().add("N", I(n)).add("w", NumF({3}, {1.0, 2.0, 3.0}))));
  const CompileError err = error_of_result(eval_problem_deep(*c, m.problem, /*prune=*/false));
  EXPECT_EQ(err.error.code().text(), "E-CE0008");
  EXPECT_EQ(err.error.message(), "Index 7 is out of bounds for axis 0, which has size 3");
  // However deep the failure started, the problem's frame must still be the outermost.
  EXPECT_EQ(frame_names(err).back(), "EvalProblem");
  const std::string trace = format_compiler_frames(err.call_stack.frames, "\n");
  // Looks for the openings of the two lines only, since the expression text after them comes from
  // a chain of n terms.
  EXPECT_NE(trace.find("while evaluating problem `"), std::string::npos);
  EXPECT_NE(trace.find("while evaluating objective `"), std::string::npos);
}

}  // namespace problem_compilation_test
}  // namespace corvane::compiler
