// The constraint solver: propagation order, which value an inconsistency
// names first, open and collapsing choices, compound constraints that fail
// without a trace, deferred constraints, and the range check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sarvik/front_end/constraint.h"
#include "sarvik/tests/front_end_test_host.h"

namespace constraint_test {

using sarvik::PlainAtomTerm;
using sarvik::SortPtr;
using sarvik::Span;
using sarvik::TypeConstraintBox;

// The default span is what prints as Panic in the expected texts. Each call makes a new term, and
// terms with the same name count as the same variable.
PlainAtomTerm v(const char* name) { return PlainAtomTerm::var(Span(), name); }
// Each call makes a new object, so two "i64" sorts are different pointers. They agree only because
// the solver compares them through the sort_key it is given; with pointer comparison, assigning
// i64 to x twice would be an inconsistency.
SortPtr sort(const char* name) { return std::make_shared<front_end_test_host::StandInSort>(name, std::nullopt); }

TypeConstraintBox assign(const char* var, const char* sort_name) { return sarvik::assign_constraint(v(var), sort(sort_name)); }
TypeConstraintBox eq(const char* x, const char* y) { return sarvik::equal_constraint(v(x), v(y)); }

template <class... C>
std::vector<TypeConstraintBox> list(C... c) {
  // Boxes are moved in one at a time, as a braced initializer list would have to copy them. The
  // fold runs left to right, so constraints keep the order written, and the tests depend on that
  // order.
  std::vector<TypeConstraintBox> out;
  (out.push_back(std::move(c)), ...);
  return out;
}
template <class... C>
TypeConstraintBox all(C... c) { return sarvik::all_constraint(list(std::move(c)...)); }

// The sort of every asked variable ("-" when unassigned), or the error.
std::string solve(std::vector<TypeConstraintBox> constraints, std::vector<const char*> range,
                  std::vector<const char*> asked) {
  sarvik::TypeProblem problem;
  problem.constraints = std::move(constraints);
  // The range holds the variables that must end up with a sort, unlike asked, which is merely read
  // back. With x and q in the range and only x assigned, solving fails on q.
  for (const char* name : range) problem.range.insert(v(name));
  // Solving consumes the problem, hence the move; the result is either the assignment or the first
  // error.
  auto solved = std::move(problem).solve(sarvik::sort_key);
  if (!solved.ok()) return solved.error().debug_string();
  std::string out;
  for (const char* name : asked) {
    // A null pointer means unassigned, which is no error for a variable outside the range.
    const SortPtr* s = solved.value().get(v(name));
    out += std::string(name) + "=" + (s ? (*s)->name() : "-") + " ";
  }
  return out;
}

// a and r both i64, or both f64.
TypeConstraintBox choice() {
  // Each alternative ties a to r, so knowing one settles the other: once a is f64 the i64 pair is
  // ruled out and r becomes f64.
  return sarvik::exactly_one_constraint(list(all(assign("a", "i64"), assign("r", "i64")),
                                             all(assign("a", "f64"), assign("r", "f64"))));
}

TEST(Constraint, Solving) {
  struct Row {
    const char* what;
    std::string got;
    const char* want;
  };
  // Constraints are applied repeatedly until nothing changes. In the first row x = y can do
  // nothing at first, then y becomes i64, and a later pass carries that to x. The row whose range
  // is {r, a} reports r, so unassigned variables are looked for in the range's own order.
  const Row rows[] = {
      {"equality before the assignment it needs", solve(list(eq("x", "y"), assign("y", "i64")), {"x", "y"}, {"x", "y"}),
       "x=i64 y=i64 "},
      {"the failing constraint's value first",
       solve(list(assign("x", "i64"), assign("x", "f64")), {}, {}),
       "InconsistentConstraint(Var(Panic, \"x\"), f64, i64)"},
      {"an equality names its first variable's value first",
       solve(list(assign("x", "i64"), assign("y", "f64"), eq("x", "y")), {}, {}),
       "InconsistentConstraint(Var(Panic, \"x\"), i64, f64)"},
      {"handles of one name are one value", solve(list(assign("x", "i64"), assign("x", "i64")), {"x"}, {"x"}),
       "x=i64 "},
      {"an open choice assigns nothing", solve(list(choice()), {}, {"a", "r"}), "a=- r=- "},
      {"an open choice leaves the range unassigned", solve(list(choice()), {"r", "a"}, {}),
       "UnconstrainedVar(Var(Panic, \"r\"))"},
      {"a known value collapses the choice", solve(list(choice(), assign("a", "f64")), {"a", "r"}, {"a", "r"}),
       "a=f64 r=f64 "},
      {"every alternative failing",
       solve(list(assign("a", "String"), choice()), {}, {}),
       "NoConstraintSatisfied([InconsistentConstraint(Var(Panic, \"a\"), i64, String), "
       "InconsistentConstraint(Var(Panic, \"a\"), f64, String)])"},
      {"an empty problem", solve({}, {}, {"x"}), "x=- "},
      {"a range member nothing mentions", solve(list(assign("x", "i64")), {"x", "q"}, {}),
       "UnconstrainedVar(Var(Panic, \"q\"))"},
      {"an impossible case",
       solve(list(sarvik::failing_constraint(sarvik::ArityMismatch{{Span(), "f", {v("a"), v("r")}}, 3})), {}, {}),
       "ImpossibleCaseIdentified(ArityMismatch { atom: f(Var(Panic, \"a\"), Var(Panic, \"r\")), expected: 3 })"},
  };
  // The solving was already done while the table was built; this loop only compares.
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want) << row.what;
}

TEST(Constraint, FailedCompoundsLeaveNoTrace) {
  sarvik::TypeAssignment a;
  // The failing part comes last on purpose: both assignments before it would succeed, so x and y
  // staying unassigned shows that the earlier parts are not kept.
  auto three = all(assign("x", "i64"), assign("y", "i64"), sarvik::failing_constraint(sarvik::FunctionMismatch{
                                                               sort("i64"), {}, sort("f64"), {sort("String")}}));
  // Calls update directly, since solve would return only the error and not the assignment to look
  // at.
  auto failed = three->update(a, sarvik::sort_key);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().debug_string(),
            "ImpossibleCaseIdentified(FunctionMismatch { expected_output: i64, expected_input: [], actual_output: "
            "f64, actual_input: [String] })");
  EXPECT_EQ(a.get(v("x")), nullptr);
  EXPECT_EQ(a.get(v("y")), nullptr);

  auto never = sarvik::exactly_one_constraint(list(assign("x", "i64"), assign("x", "f64")));
  // String fits neither alternative, so both fail. The value has to survive unchanged, although
  // each alternative tried to assign x.
  a.insert(v("x"), sort("String"));
  ASSERT_FALSE(never->update(a, sarvik::sort_key).ok());
  EXPECT_EQ((*a.get(v("x")))->name(), "String");
  // The alternatives are all kept after a failure.
  EXPECT_EQ(never->pretty(), "(Var(Panic, \"x\") = i64 \\/ Var(Panic, \"x\") = f64)");
}

TEST(Constraint, AChoiceCollapsesForGood) {
  auto c = choice();
  sarvik::TypeAssignment a;
  // update reports whether anything changed. With both alternatives still possible nothing is
  // assigned, so it is false.
  EXPECT_EQ(c->update(a, sarvik::sort_key).value(), false);
  EXPECT_EQ(c->pretty(),
            "((Var(Panic, \"a\") = i64 /\\ Var(Panic, \"r\") = i64) \\/ "
            "(Var(Panic, \"a\") = f64 /\\ Var(Panic, \"r\") = f64))");
  a.insert(v("a"), sort("f64"));
  // A copy taken before the update, to show that assigning r in a does not reach an assignment
  // copied from it earlier.
  sarvik::TypeAssignment before = a;
  EXPECT_EQ(c->update(a, sarvik::sort_key).value(), true);
  EXPECT_EQ((*a.get(v("r")))->name(), "f64");
  EXPECT_EQ(before.get(v("r")), nullptr);
  EXPECT_EQ(c->pretty(), "((Var(Panic, \"a\") = f64 /\\ Var(Panic, \"r\") = f64))");
  // The remaining alternative is already satisfied, so a further update changes nothing; a lasting
  // true here would keep a solver loop from ending.
  EXPECT_EQ(c->update(a, sarvik::sort_key).value(), false);

  // Its one alternative failing later reports that error alone.
  sarvik::TypeAssignment other;
  // i64 for r would have suited the alternative that was dropped. Only the f64 pair is left, so
  // the update fails, and with one error instead of two.
  other.insert(v("r"), sort("i64"));
  auto failed = c->update(other, sarvik::sort_key);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), sarvik::TypeConstraintError::Kind::NoConstraintSatisfied);
  EXPECT_EQ(failed.error().errors().size(), 1u);
}

TEST(Constraint, DeferredWaitsForEveryVariable) {
  using G = sarvik::Grounded;
  using Box = sarvik::ConstraintBox<PlainAtomTerm, G>;
  using Deferred = sarvik::DeferredConstraint<PlainAtomTerm, G>;
  // Counts calls of the builder, which captures it by reference.
  int built = 0;
  auto builder = std::make_shared<const Deferred::Builder>([&built](const std::vector<G>& values) -> Box {
    ++built;
    EXPECT_EQ(values.size(), 2u);
    return std::make_unique<sarvik::AssignConstraint<PlainAtomTerm, G>>(v("r"), G{});
  });
  // All values share one key, so they never disagree; r can be set beforehand without clashing
  // with the constraint built for it.
  sarvik::ValueKey<G> key = [](const G&) { return std::string("grounded"); };
  Deferred deferred({v("a"), v("b")}, v("r"), builder);
  EXPECT_EQ(deferred.pretty(), "Var(Panic, \"a\"), Var(Panic, \"b\") => Var(Panic, \"r\")(Var(Panic, \"a\"), "
                               "Var(Panic, \"b\"))");
  sarvik::VariableAssignment<PlainAtomTerm, G> a;
  a.insert(v("a"), G{});
  // Only a is known, so the builder is not called and nothing changes.
  EXPECT_EQ(deferred.update(a, key).value(), false);
  EXPECT_EQ(a.get(v("r")), nullptr);
  a.insert(v("b"), G{});
  a.insert(v("r"), G{});
  // Becoming ready counts as a change even when r already had its value.
  EXPECT_EQ(deferred.update(a, key).value(), true);
  // The built constraint is kept and already holds, so this update is false and, as the count
  // below confirms, does not build again.
  EXPECT_EQ(deferred.update(a, key).value(), false);
  EXPECT_EQ(built, 1);

  Deferred fresh({v("a"), v("b")}, v("r"), builder);
  sarvik::VariableAssignment<PlainAtomTerm, G> both;
  both.insert(v("a"), G{});
  both.insert(v("b"), G{});
  // With both variables known from the start, a single update builds the constraint and also
  // applies it, so r is assigned straight away.
  EXPECT_EQ(fresh.update(both, key).value(), true);
  EXPECT_NE(both.get(v("r")), nullptr);
}

}  // namespace constraint_test
