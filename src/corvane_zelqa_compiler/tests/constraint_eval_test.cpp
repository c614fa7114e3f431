// Constraint definitions evaluated into instance constraints: the function
// and kind of each sense, one constraint per element of a set or an array
// side, families over a set with their subscripts and parameters, the
// namespace's ids on a second evaluation, and the failures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/tests/problem_test_util.h"

namespace corvane::compiler {
namespace constraint_eval_test {

using namespace problem_testing;
using Params = std::map<std::string, std::string>;

// x (id 0) and X of shape [2, 2] (ids 1 to 4), both continuous; a and b
// float arrays of lengths 2 and 3; v = [1.5, 0, -2]; k = 5; n = 1.
struct Fixture {
  // Tests build their constraints from `f.m.problem`, the same problem the compiler was built
  // from, so `x` and `X` in a constraint are the variables declared here.
  ModelBuilder m;
  CompilerPtr compiler;

  Fixture() {
    // The order of declaration sets the variable ids: `x` comes first and takes 0, then the four
    // elements of `X` take 1 to 4 with the last index running fastest, so `X[0, 1]` is `x2` and
    // `X[1, 0]` is `x3`.
    m.variable("x", {}).variable("X", {u_int(2), u_int(2)});
    m.placeholder("a", model::DtypeAnnotation{ScalarKind::Float}, 1)
        .placeholder("b", model::DtypeAnnotation{ScalarKind::Float}, 1)
        .vector("v", u_int(3))
        .natural("k")
        .natural("n");
    // `k` = 5 lies outside `v`, which has 3 elements, and `a` and `b` differ in length; the
    // failure tests rest on these values.
    compiler = built(m, std::move(DataBuilder()
                                      .add("a", NumF({2}, {1.0, 2.0}))
                                      .add("b", NumF({3}, {1.0, 2.0, 3.0}))
                                      .add("v", NumF({3}, {1.5, 0.0, -2.0}))
                                      .add("k", I(5))
                                      .add("n", I(1))));
  }

  // Calls on one fixture share its compiler and so its constraint namespace: ids run on from one
  // call to the next, and a name used again is checked against what it already has.
  Result<std::vector<zelqa::Constraint>, CompileError> eval(const model::Constraint& c) {
    return eval_constraints(*compiler, c);
  }
  std::vector<zelqa::Constraint> ok(const model::Constraint& c) { return ok_of(eval(c)); }
  CompileError fails(const model::Constraint& c) { return error_of_result(eval(c)); }
};

TEST(ConstraintEval, EachSenseGivesItsFunctionAndKind) {
  struct Row {
    LExpr comparison;
    const char* function;
    zelqa::Equality equality;
  };
  // The right side is moved to the left, leaving a comparison with zero. A `>=` has no kind of its
  // own here: `x >= 3` becomes `-x0 + 3 <= 0`, with both signs turned.
  const Row rows[] = {
      {u_le(u_var("x"), u_int(3)), "x0 - 3", zelqa::Equality::LessThanOrEqualToZero},
      {u_ge(u_var("x"), u_int(3)), "-x0 + 3", zelqa::Equality::LessThanOrEqualToZero},
      {u_eq(u_var("x"), u_int(3)), "x0 - 3", zelqa::Equality::EqualToZero},
  };
  // One fixture serves the three rows, so their ids are 0, 1 and 2. The names must differ too,
  // since one name with another comparison would be refused as a conflict.
  Fixture f;
  std::uint64_t id = 0;
  for (const Row& row : rows) {
    const model::Constraint c = single(f.m.problem, "c" + std::to_string(id), row.comparison, "about x");
    SCOPED_TRACE(model::constraint_text(c));
    const auto cs = f.ok(c);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(cs[0].id.value, id++);
    EXPECT_EQ(cs[0].function.to_string(), row.function);
    EXPECT_EQ(cs[0].equality, row.equality);
    EXPECT_EQ(cs[0].name, c.name);
    EXPECT_EQ(cs[0].description, "about x");
    // A single scalar constraint has no index, so both the subscripts and the parameters stay
    // empty.
    EXPECT_TRUE(cs[0].subscripts.empty());
    EXPECT_TRUE(cs[0].parameters.empty());
  }
}

TEST(ConstraintEval, ArrayAgainstScalarGivesOneConstraintPerIndex) {
  Fixture f;
  const auto cs = f.ok(single(f.m.problem, "X", u_le(u_var("X"), u_int(1))));
  // Indices come in row-major order, and the ids follow the same order.
  EXPECT_EQ(subscripts_of(cs), (std::vector<std::vector<std::int64_t>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(ids_of(cs), (std::vector<std::uint64_t>{0, 1, 2, 3}));
  ASSERT_EQ(cs.size(), 4u);
  // Position 1 is index (0, 1), whose variable id is 1 + 0 * 2 + 1 = 2.
  EXPECT_EQ(cs[1].function.to_string(), "x2 - 1");
  // There is one parameter per axis, keyed by the position of the axis, with the index as text.
  EXPECT_EQ(cs[1].parameters, (Params{{"forall.0", "0"}, {"forall.1", "1"}}));
  EXPECT_EQ(cs[3].parameters, (Params{{"forall.0", "1"}, {"forall.1", "1"}}));

  // The scalar on the left, and two arrays of one shape element by element.
  const auto flipped = f.ok(single(f.m.problem, "Y", u_ge(u_int(1), u_var("X"))));
  // `1 >= X` turns into `X - 1 <= 0`, the same function as `X <= 1`. Position 2 is index (1, 0),
  // variable 1 + 1 * 2 + 0 = 3.
  EXPECT_EQ(flipped[2].function.to_string(), "x3 - 1");
  const auto pairs = f.ok(single(f.m.problem, "Z", u_eq(u_var("X"), u_var("X"))));
  ASSERT_EQ(pairs.size(), 4u);
  // The terms cancel to `x4 - x4 = 0`, yet the constraint is still given, with its subscript.
  EXPECT_EQ(pairs[3].function.to_string(), "0");
  EXPECT_EQ(pairs[3].subscripts, (std::vector<std::int64_t>{1, 1}));
}

TEST(ConstraintEval, SetAgainstScalarIsNamedByPosition) {
  Fixture f;
  // Three elements whatever they are: a variable, a sum, a number.
  const LExpr set = u_to_set(u_list({u_var("x"), u_add(u_var("x"), u_int(1)), u_int(7)}));
  const model::Constraint cases[] = {
      single(f.m.problem, "left", u_le(set, u_int(3))),
      single(f.m.problem, "right", u_ge(u_int(3), set)),
  };
  // Both ways round must give the same three functions; the two names keep the second case from
  // meeting the ids of the first.
  for (const model::Constraint& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cs = f.ok(c);
    EXPECT_EQ(subscripts_of(cs), (std::vector<std::vector<std::int64_t>>{{0}, {1}, {2}}));
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_EQ(cs[0].function.to_string(), "x0 - 3");
    // The constant of the element is merged with the bound: (x0 + 1) - 3 = x0 - 2.
    EXPECT_EQ(cs[1].function.to_string(), "x0 - 2");
    // 7 - 3 = 4, a constant that can't be at most zero. Evaluation does not judge this and gives
    // the constraint as it stands.
    EXPECT_EQ(cs[2].function.to_string(), "4");
    // The parameter holds the position 2, not the element's value 7.
    EXPECT_EQ(cs[2].parameters, (Params{{"forall.0", "2"}}));
  }
}

TEST(ConstraintEval, FamilyOverPairsHasOneSubscriptItemPerComponent) {
  Fixture f;
  const LExpr pairs = u_list({u_tuple({u_int(1), u_str("a")}), u_tuple({u_int(2), u_str("b")})});
  // The body reads the first component of the pair, so the bounds are 1 and 2; the text component
  // only takes part in the subscript.
  const model::Constraint c = family(f.m.problem, "p", pairs, u_pair_lam(u_le(u_var("x"), u_bvar(0, 0))));
  const auto cs = f.ok(c);
  // An integer component stands for itself, while texts are numbered by first appearance: "a" is 0
  // and "b" is 1.
  EXPECT_EQ(subscripts_of(cs), (std::vector<std::vector<std::int64_t>>{{1, 0}, {2, 1}}));
  ASSERT_EQ(cs.size(), 2u);
  // The parameters keep the text itself, in quotes, where the subscript has only its number.
  EXPECT_EQ(cs[0].parameters, (Params{{"forall.0", "1"}, {"forall.1", "\"a\""}}));
  EXPECT_EQ(cs[1].function.to_string(), "x0 - 2");
  EXPECT_EQ(cs[1].name, "p");
  // The namespace is searched by the original items, (2, "b"), and not by the instance subscript
  // (2, 1).
  const ConstraintSubscript b{SubscriptItem::constant(ast::Number(2)), SubscriptItem::string("b")};
  EXPECT_EQ(f.compiler->constraint_namespace.lookup("p", b), ConstraintId(1));
}

TEST(ConstraintEval, TheSameDefinitionAgainGetsItsIds) {
  Fixture f;
  const model::Constraint range3 = family(f.m.problem, "r", u_range(u_int(3)), u_lam(u_le(u_var("x"), u_v())));
  const auto first = f.ok(range3);
  EXPECT_EQ(ids_of(first), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(subscripts_of(first), (std::vector<std::vector<std::int64_t>>{{0}, {1}, {2}}));
  // An equal copy made again from the same expressions.
  const auto again = f.ok(family(f.m.problem, "r", u_range(u_int(3)), u_lam(u_le(u_var("x"), u_v()))));
  EXPECT_EQ(ids_of(again), ids_of(first));
  // A new name gets id 3, which shows that the second evaluation of `r` used up no ids.
  EXPECT_EQ(ids_of(f.ok(single(f.m.problem, "s", u_le(u_var("x"), u_int(1))))), (std::vector<std::uint64_t>{3}));
}

TEST(ConstraintEval, AFamilyOverAnEmptySetGivesNothing) {
  Fixture f;
  // `range(0)` has no elements; that is a valid family with no constraints, and the next id stays
  // 0.
  const auto cs = f.ok(family(f.m.problem, "e", u_range(u_int(0)), u_lam(u_le(u_var("x"), u_v()))));
  EXPECT_TRUE(cs.empty());
  EXPECT_EQ(f.compiler->constraint_namespace.next_id(), ConstraintId(0));
}

TEST(ConstraintEval, Failures) {
  struct Row {
    const char* what;
    LExpr comparison;
    const char* code;
    std::string message;
    std::vector<std::string> outer_frames;  // the last frames, outermost last
  };
  // genarray(lambda i: v[i + 5], [2]): each element fails when it is read.
  const LExpr failing_elements =
      u_genarray(u_lam(u_at("v", {u_add(u_v(), u_int(5))})), {u_int(2)});
  const Row rows[] = {
      {"arrays of lengths 2 and 3", u_le(u_var("a"), u_var("b")), "E-CE0100",
       "Array shape mismatch between `[2]` and `[3]`.\n\nBoth operands of an elementwise operation or comparison "
       "must have the same shape.",
       {}},
      {"a dictionary", u_le(u_dict({{u_int(1), u_var("x")}}), u_int(1)), "E-CE0007",
       "Internal error: Dictionary constraints are not yet supported in ZELQA compiler.", {}},
      {"a side that fails", u_le(u_var("x"), u_at("v", {u_var("k")})), "E-CE0008",
       "Index 5 is out of bounds for axis 0, which has size 3",
       {"evaluating expression `v[k]` as type `float!`", "evaluating expression `v[k]` as a function"}},
      {"an element that fails", u_le(failing_elements, u_int(1)), "E-CE0008",
       "Index 5 is out of bounds for axis 0, which has size 3", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh fixture for each row makes the check for next id 0 speak about that row alone.
    Fixture f;
    const CompileError e = f.fails(single(f.m.problem, "c", row.comparison));
    EXPECT_EQ(e.error.code().text(), row.code);
    EXPECT_EQ(e.error.message(), row.message);
    const std::vector<std::string> texts = frame_texts(e);
    // The subtraction from `texts.end()` below would step before the beginning if there were fewer
    // frames than expected, so the test must stop here.
    ASSERT_GE(texts.size(), row.outer_frames.size());
    // Only the outermost frames are compared. A row with an empty list therefore says nothing
    // about its frames.
    EXPECT_EQ(std::vector<std::string>(texts.end() - static_cast<std::ptrdiff_t>(row.outer_frames.size()), texts.end()),
              row.outer_frames);
    // Nothing was registered.
    EXPECT_EQ(f.compiler->constraint_namespace.next_id(), ConstraintId(0));
  }
}

TEST(ConstraintEval, FamilyFailuresKeepTheElementsOwnError) {
  struct Row {
    const char* what;
    LExpr domain;
    LExpr body;
  };
  // v[i + 5] fails for every i.
  const LExpr failing = u_at("v", {u_add(u_v(), u_int(5))});
  // The same failing read stands once in the domain and once in the body. Index 5 in the message
  // belongs to i = 0, the first element; i = 1 would have named 6.
  const Row rows[] = {
      {"an element of the domain", u_genarray(u_lam(failing), {u_int(2)}), u_lam(u_le(u_var("x"), u_v()))},
      {"a side of the body", u_range(u_int(2)), u_lam(u_le(u_var("x"), failing))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fixture f;
    const CompileError e = f.fails(family(f.m.problem, "c", row.domain, row.body));
    EXPECT_EQ(e.error.code().text(), "E-CE0008");
    EXPECT_EQ(e.error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
    // A failure inside a family must leave no part of it behind, so no id has been handed out.
    EXPECT_EQ(f.compiler->constraint_namespace.next_id(), ConstraintId(0));
  }
}

TEST(ConstraintEval, ConflictingRegistrations) {
  Fixture f;
  ASSERT_EQ(f.ok(single(f.m.problem, "c", u_le(u_var("x"), u_int(1)))).size(), 1u);
  const CompileError conflict = f.fails(single(f.m.problem, "c", u_le(u_var("x"), u_int(2))));
  EXPECT_EQ(conflict.error.code().text(), "E-CE0302");
  // A scalar has an empty subscript, so nothing is printed between "subscript" and the full stop.
  // Only the beginning is compared, up to where the existing constraint is printed.
  EXPECT_TRUE(conflict.error.message().starts_with(
      "Constraint `c` already has a conflicting definition for subscript .\n\n  existing: Constraint("))
      << conflict.error.message();
  EXPECT_TRUE(conflict.call_stack.frames.empty());

  ASSERT_EQ(f.ok(family(f.m.problem, "d", u_range(u_int(2)), u_lam(u_le(u_var("x"), u_v())))).size(), 2u);
  const CompileError size = f.fails(single(f.m.problem, "d", u_le(u_var("x"), u_int(1))));
  EXPECT_EQ(size.error.code().text(), "E-CE0303");
  EXPECT_EQ(size.error.message(), "Constraint `d` received an inconsistent number of subscripts: expected 1, got 0 ()");
  // `c` took id 0 and the two members of `d` took 1 and 2; neither refused registration used an
  // id.
  EXPECT_EQ(f.compiler->constraint_namespace.next_id(), ConstraintId(3));
}

}  // namespace constraint_eval_test
}  // namespace corvane::compiler
