// The instance build: its sixteen steps in order, each with its message.
#include <gtest/gtest.h>

#include <limits>

#include "support/log.h"
#include "zelqa/tests/test_util.h"

namespace zelqa {

namespace builder_test {

using namespace zelqa::fixtures;

// The id given here goes only into the constraint itself. Callers choose the map key separately,
// which is how a test stores id 9 under key 6. The reason and the empty last member are fixed
// because no check in these tests depends on them.
RemovedConstraint removed(std::uint64_t id, Function f) {
  return RemovedConstraint{constraint(id, std::move(f)), "r", {}};
}

// Sets only the id and the function and leaves the other members at their defaults. As with
// removed(), the map key is left to the caller, so a key that differs from the id can be staged.
NamedFunction named(std::uint64_t id, Function f) {
  NamedFunction nf;
  nf.id = NamedFunctionID(id);
  nf.function = std::move(f);
  return nf;
}

// A builder with every required slot set and nothing wrong.
InstanceBuilder valid() {
  // The three variables have separate roles that the cases below rely on: constraint 1 uses
  // variable 1, the objective uses variable 2, and nothing uses variable 3. Making 2 dependent
  // therefore hits the objective, fixing 1 hits a constraint, and 3 can be altered without
  // touching either. Changing these uses changes which message several cases get.
  ConstraintMap cons;
  cons.emplace(cid(1), constraint(1, lin({{1, 1}})));
  InstanceBuilder b;
  b.sense(Sense::Minimize)
      .objective(lin({{2, 1}}))
      .decision_variables(variables({1, 2, 3}))
      .constraints(std::move(cons));
  return b;
}

// Takes the builder by value, so passing an lvalue builds a copy and the caller can go on filling
// the same builder. Success is turned into "(built)", which lets accepted and rejected builds be
// compared as plain strings.
std::string build_error(InstanceBuilder b) {
  auto r = std::move(b).build();
  return r.ok() ? "(built)" : r.error().message();
}

// One builder gains a slot at a time, and each build names the next slot still unset. With
// everything missing, sense is reported, and once it is set the objective is, so only the first
// gap is named.
TEST(InstanceBuilder, RequiredSlotsInOrder) {
  InstanceBuilder b;
  EXPECT_EQ(build_error(b), "Required field is missing: sense");
  b.sense(Sense::Maximize);
  EXPECT_EQ(build_error(b), "Required field is missing: objective");
  b.objective(Function());
  EXPECT_EQ(build_error(b), "Required field is missing: decision_variables");
  // An empty map counts as a set slot: the next message moves on to constraints instead of naming
  // decision_variables again. The zero objective above is accepted in the same way.
  b.decision_variables({});
  EXPECT_EQ(build_error(b), "Required field is missing: constraints");
  b.constraints({});
  EXPECT_EQ(build_error(b), "(built)");
  // The constraints slot alone unset still reports sense first when that is unset too.
  InstanceBuilder c;
  c.constraints({});
  EXPECT_EQ(build_error(c), "Required field is missing: sense");
}

// Each case damages a fresh valid builder. The number that starts a case's text is the build step
// expected to fail, so the rows follow the order of the checks.
TEST(InstanceBuilder, ChecksInOrder) {
  struct Case {
    const char* what;
    // Works on the builder through a reference, so the loop can create the builder, let the case
    // alter it and then build that same object.
    std::function<void(InstanceBuilder&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"5: variable key differs from id",
       [](InstanceBuilder& b) {
         // Variables 1 to 3 are kept so that the objective and the constraint still resolve,
         // leaving the entry with key 7 and id 8 as the only fault.
         VariableMap m = variables({1, 2, 3});
         m.emplace(vid(7), continuous(8));
         b.decision_variables(std::move(m));
       },
       "Decision variable map key VariableID(7) does not match value's id VariableID(8)"},
      {"6: constraint key differs from id",
       [](InstanceBuilder& b) {
         // Replaces the constraint from valid() altogether. The new one has a zero function, so it
         // uses no variable and only its key is wrong.
         ConstraintMap m;
         m.emplace(cid(4), constraint(5, Function()));
         b.constraints(std::move(m));
       },
       "Constraint map key ConstraintID(4) does not match value's id ConstraintID(5)"},
      {"7: removed constraint key differs from id",
       [](InstanceBuilder& b) { BuilderAccess::removed(b).emplace(cid(6), removed(9, Function())); },
       "Removed constraint map key ConstraintID(6) does not match value's id ConstraintID(9)"},
      {"8: objective uses 9 and 4; the smaller is reported",
       [](InstanceBuilder& b) {
         // The larger id is listed first on purpose: reporting 4 shows that the choice goes by id
         // and not by the order of the terms.
         b.objective(lin({{9, 1}, {4, 1}}));
       },
       "Undefined variable ID is used: VariableID(4)"},
      {"9: a constraint uses an undefined variable",
       [](InstanceBuilder& b) {
         ConstraintMap m;
         // The quadratic term pairs variable 1, which is defined, with 11, which is not. Both
         // factors of a product must therefore be looked up, as checking the first alone would
         // find nothing.
         m.emplace(cid(1), constraint(1, quad({{{1, 11}, 1}})));
         b.constraints(std::move(m));
       },
       "Undefined variable ID is used: VariableID(11)"},
      {"10: a removed constraint uses an undefined variable",
       [](InstanceBuilder& b) {
         // Key and id agree here, so the key check passes and the undefined variable is reached.
         // Being removed does not exempt a constraint from having its variables defined.
         BuilderAccess::removed(b).emplace(cid(2), removed(2, lin({{12, 1}})));
       },
       "Undefined variable ID is used: VariableID(12)"},
      {"11: a named function's key differs from its id",
       [](InstanceBuilder& b) {
         NamedFunctionMap m;
         m.emplace(NamedFunctionID(1), named(2, Function()));
         b.named_functions(std::move(m));
       },
       "Named function map key NamedFunctionID(1) does not match value's id NamedFunctionID(2)"},
      {"11: a named function uses an undefined variable",
       [](InstanceBuilder& b) {
         // Key and id are both 1 this time, so the named function passes the key check of the same
         // step and fails on its variable.
         NamedFunctionMap m;
         m.emplace(NamedFunctionID(1), named(1, lin({{13, 1}})));
         b.named_functions(std::move(m));
       },
       "Undefined variable ID is used: VariableID(13)"},
      {"12: a constraint is both active and removed",
       [](InstanceBuilder& b) { BuilderAccess::removed(b).emplace(cid(1), removed(1, Function())); },
       "Constraint ID ConstraintID(1) is in both constraints and removed_constraints, but they must be disjoint"},
      {"13: a dependent variable that is not a decision variable",
       [](InstanceBuilder& b) { BuilderAccess::dependency(b).emplace(vid(20), Function()); },
       "Variable ID VariableID(20) in decision_variable_dependency is not in decision_variables"},
      {"14: the objective uses a dependent variable",
       [](InstanceBuilder& b) { BuilderAccess::dependency(b).emplace(vid(2), Function()); },
       "Dependent variable cannot be used in objectives or constraints: VariableID(2)"},
      {"14: a constraint uses a fixed variable",
       [](InstanceBuilder& b) {
         // Variable 1 is left out of the plain variables because it is added next with the fixed
         // value 0.5. Constraint 1 from valid() still uses it, and that use is what the build
         // rejects.
         VariableMap m = variables({2, 3});
         m.emplace(vid(1), continuous(1, 0.5));
         b.decision_variables(std::move(m));
       },
       "Fixed variable VariableID(1) (substituted_value set) cannot be used in objectives or constraints"},
      {"14: a variable both fixed and dependent",
       [](InstanceBuilder& b) {
         // Variable 3 is chosen because neither the objective nor the constraint uses it. The two
         // messages about such uses cannot apply, which leaves the clash between fixed and
         // dependent.
         VariableMap m = variables({1, 2});
         m.emplace(vid(3), continuous(3, 0.5));
         b.decision_variables(std::move(m));
         BuilderAccess::dependency(b).emplace(vid(3), Function());
       },
       "Variable VariableID(3) cannot be both fixed (substituted_value set) and dependent"},
      {"15: a hint on an unknown constraint",
       [](InstanceBuilder& b) {
         // Constraint 12 is neither active nor removed, which makes the hint an error. A hint on a
         // removed constraint is dropped instead, as HintsOnRemovedConstraintsAreDropped shows.
         // The expected text spans several lines and ends with a newline.
         BuilderAccess::hints(b).one_hot_constraints.push_back(OneHot{cid(12), {vid(1)}});
       },
       "Traceback for ZELQA Message parse error:\n"
       "\u2514\u2500zelqa.v1.ConstraintHints[one_hot_constraints]\n"
       "  \u2514\u2500zelqa.v1.OneHot[constraint_id]\n"
       "Undefined constraint ID is used: ConstraintID(12)\n"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so the damage done by one row cannot reach the next.
    InstanceBuilder b = valid();
    c.spoil(b);
    EXPECT_EQ(build_error(std::move(b)), c.message) << c.what;
  }
}

// Each builder here carries two faults, or two records with the same fault, so the message reveals
// which one the build meets first.
TEST(InstanceBuilder, EarlierStepsWinOverLaterOnes) {
  // A constraint with an undefined variable is reported before a named
  // function whose key mismatches its id.
  InstanceBuilder b = valid();
  ConstraintMap cons;
  cons.emplace(cid(1), constraint(1, lin({{30, 1}})));
  b.constraints(std::move(cons));
  NamedFunctionMap nfs;
  // Key 1 against id 2 would give the named function message if step 11 ran before step 9.
  nfs.emplace(NamedFunctionID(1), named(2, Function()));
  b.named_functions(std::move(nfs));
  EXPECT_EQ(build_error(std::move(b)), "Undefined variable ID is used: VariableID(30)");

  // Overlapping constraint ids are reported only after every undefined-variable check.
  InstanceBuilder o = valid();
  // This one record breaks two rules: id 1 is also active, and variable 31 is undefined. The
  // variable message shows that step 10 comes before the overlap check of step 12.
  BuilderAccess::removed(o).emplace(cid(1), removed(1, lin({{31, 1}})));
  EXPECT_EQ(build_error(std::move(o)), "Undefined variable ID is used: VariableID(31)");

  // The first violating record in key order is reported.
  InstanceBuilder k = valid();
  VariableMap vars = variables({1, 2});
  // Key 6 is inserted before key 5, yet 5 is reported, so insertion order plays no part.
  vars.emplace(vid(6), continuous(60));
  vars.emplace(vid(5), continuous(50));
  k.decision_variables(std::move(vars));
  EXPECT_EQ(build_error(std::move(k)),
            "Decision variable map key VariableID(5) does not match value's id VariableID(50)");
}

// Constraints with an undefined variable beside other faults: the faults
// the build checks before any constraint's variables win, wherever their
// constraint stands, and of several constraints the first in key order is
// reported.
TEST(InstanceBuilder, ConstraintVariablesAreCheckedAfterEveryIdAndTheObjective) {
  struct Case {
    const char* what;
    std::function<void(InstanceBuilder&)> spoil;
    const char* message;
  };
  // Keys each constraint by its own id, so maps made here pass the key check unless a case adds a
  // mismatched entry afterwards.
  auto constraints = [](std::vector<Constraint> list) {
    ConstraintMap m;
    for (Constraint& c : list) {
      // The key is copied out before the constraint is given up as an rvalue, so it does not
      // depend on when the map moves the constraint.
      const ConstraintID key = c.id;
      m.emplace(key, std::move(c));
    }
    return m;
  };
  // The cases capture the helper above by reference, so it has to stay alive for as long as they
  // are called.
  const Case cases[] = {
      {"a later constraint's key differs from its id",
       [&](InstanceBuilder& b) {
         // Constraint 1 comes first in key order and uses undefined variable 40, but the mismatch
         // at key 3 is reported. Keys are thus checked across the whole map before any
         // constraint's variables, and merging the two passes would change the message.
         ConstraintMap m = constraints({constraint(1, lin({{40, 1}}))});
         m.emplace(cid(3), constraint(4, Function()));
         b.constraints(std::move(m));
       },
       "Constraint map key ConstraintID(3) does not match value's id ConstraintID(4)"},
      {"a removed constraint's key differs from its id",
       [&](InstanceBuilder& b) {
         b.constraints(constraints({constraint(1, lin({{41, 1}}))}));
         BuilderAccess::removed(b).emplace(cid(6), removed(9, Function()));
       },
       "Removed constraint map key ConstraintID(6) does not match value's id ConstraintID(9)"},
      {"the objective uses a larger undefined id",
       [&](InstanceBuilder& b) {
         // The objective's 50 is reported although 42 is smaller. The smallest id is picked within
         // one function, not across the whole instance.
         b.constraints(constraints({constraint(1, lin({{42, 1}}))}));
         b.objective(lin({{50, 1}}));
       },
       "Undefined variable ID is used: VariableID(50)"},
      {"two constraints, the later with the smaller id",
       [&](InstanceBuilder& b) {
         // Constraint 1 uses 2, which is defined, and 44, which is not; constraint 2 uses 43. The
         // answer is 44, because the first constraint in key order decides even when a later one
         // has a smaller undefined id.
         b.constraints(constraints({constraint(1, lin({{2, 1}, {44, 1}})), constraint(2, lin({{43, 1}}))}));
       },
       "Undefined variable ID is used: VariableID(44)"},
  };
  for (const auto& c : cases) {
    InstanceBuilder b = valid();
    c.spoil(b);
    EXPECT_EQ(build_error(std::move(b)), c.message) << c.what;
  }
}

// Marks the limit of the fixed-variable rule in step 14: the same fixed variable is refused in an
// active constraint but accepted in a named function and in a removed constraint.
TEST(InstanceBuilder, FixedVariablesOutsideObjectiveAndConstraintsAreAccepted) {
  InstanceBuilder b = valid();
  VariableMap vars = variables({1, 2});
  vars.emplace(vid(3), continuous(3, 0.5));
  b.decision_variables(std::move(vars));
  NamedFunctionMap nfs;
  nfs.emplace(NamedFunctionID(1), named(1, lin({{3, 1}})));
  b.named_functions(std::move(nfs));
  // Uses key 2 because key 1 is active in valid(), and sharing it would fail the overlap check.
  BuilderAccess::removed(b).emplace(cid(2), removed(2, lin({{3, 1}})));
  EXPECT_EQ(build_error(std::move(b)), "(built)");
}

TEST(InstanceBuilder, BuildsAndKeepsEveryVariable) {
  // Sets the objective twice more on top of the one from valid(), so the constant 1 must leave no
  // trace in the result.
  auto built = valid().objective(cst(1)).objective(lin({{2, 5}})).build();
  ASSERT_TRUE(built.ok()) << built.error().message();
  const Instance& inst = built.value();
  EXPECT_EQ(inst.objective, lin({{2, 5}})) << "the last objective wins";
  EXPECT_EQ(inst.decision_variables.size(), 3u) << "variable 3, used nowhere, stays";
  EXPECT_TRUE(inst.constraint_hints.empty());
  EXPECT_EQ(inst.sense, Sense::Minimize);

  // With no variables and no constraints, a constant objective is still a complete instance. The
  // zero function below is covered too, since it must not be taken for a missing objective.
  auto trivial =
      Instance::builder().sense(Sense::Maximize).objective(cst(3)).decision_variables({}).constraints({}).build();
  ASSERT_TRUE(trivial.ok());
  auto zero =
      Instance::builder().sense(Sense::Maximize).objective(Function()).decision_variables({}).constraints({}).build();
  ASSERT_TRUE(zero.ok());
}

TEST(InstanceBuilder, HintsOnRemovedConstraintsAreDropped) {
  InstanceBuilder b = valid();
  BuilderAccess::removed(b).emplace(cid(4), removed(4, Function()));
  auto& hints = BuilderAccess::hints(b);
  hints.one_hot_constraints.push_back(OneHot{cid(4), {vid(1)}});
  hints.one_hot_constraints.push_back(OneHot{cid(1), {vid(1), vid(2)}});
  // Constraint 1 is active, but the second set also names removed constraint 4. One removed
  // reference anywhere in the hint is enough to drop all of it.
  hints.sos1_constraints.push_back(Sos1{cid(1), {cid(1), cid(4)}, {vid(3)}});
  std::vector<std::string> logged;
  // The sink writes to a local vector through a reference, so it must be taken out again before
  // this test returns. The call hands back the earlier sink for that purpose.
  auto previous = corvane::set_log_sink([&](corvane::LogLevel level, std::string_view target, std::string_view m) {
    EXPECT_EQ(level, corvane::LogLevel::Debug);
    EXPECT_EQ(target, "zelqa::constraint_hints");
    logged.emplace_back(m);
  });
  auto built = std::move(b).build();
  // Restored before the first ASSERT, since a failing ASSERT returns from the test at once and
  // would leave the sink pointing at a dead vector.
  corvane::set_log_sink(std::move(previous));
  ASSERT_TRUE(built.ok()) << built.error().message();
  ConstraintHints expected;
  expected.one_hot_constraints.push_back(OneHot{cid(1), {vid(1), vid(2)}});
  EXPECT_EQ(built.value().constraint_hints, expected);
  // One line is expected for each dropped hint, one-hot before Sos1, and none for the hint that is
  // kept.
  EXPECT_EQ(logged, (std::vector<std::string>{
                        "Discarding OneHot hint referencing removed constraint (id=ConstraintID(4))",
                        "Discarding Sos1 hint referencing removed constraint (binary_constraint_id=ConstraintID(1), "
                        "big_m_constraint_ids={ConstraintID(1), ConstraintID(4)})",
                    }));
}

}  // namespace builder_test
}  // namespace zelqa

namespace zelqa::builder_test {

using namespace zelqa::fixtures;

// The defined ids are held densely or sparsely by their span; either way
// the smallest undefined id the objective uses is the one reported, at the
// ends of the span, across word boundaries and near the largest id.
TEST(InstanceBuilder, UndefinedVariableAtEveryPlaceOfTheDefinedIds) {
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string what;
    std::vector<std::uint64_t> defined;
    std::vector<std::uint64_t> used;
    std::string expected;
  };
  std::vector<std::uint64_t> dense_with_gaps;
  // Ids 63 and 64 lie on either side of the first boundary between 64-bit words, and 128 starts
  // the third word. Off-by-one errors in word or bit positions would show up at these gaps.
  for (std::uint64_t id = 0; id < 300; ++id)
    if (id != 63 && id != 64 && id != 128) dense_with_gaps.push_back(id);
  // The used ids are mostly out of order: {200, 64, 128} contains two gaps and must give 64. Rows
  // with kTop, the largest 64-bit value, probe overflow: the ids from 0 to kTop number 2^64, a
  // count that does not fit in 64 bits, and nothing can be added to kTop without wrapping.
  const std::vector<Case> cases = {
      {"dense, all used ids defined", dense_with_gaps, {0, 62, 65, 127, 129, 299}, "(built)"},
      {"dense, gap at the end of a word", dense_with_gaps, {299, 65, 63}, "Undefined variable ID is used: VariableID(63)"},
      {"dense, gap at the start of a word", dense_with_gaps, {200, 64, 128}, "Undefined variable ID is used: VariableID(64)"},
      {"dense, past the last id", dense_with_gaps, {300, 1}, "Undefined variable ID is used: VariableID(300)"},
      {"dense, one past a whole word", {0, 63}, {64}, "Undefined variable ID is used: VariableID(64)"},
      {"dense, below the first id", {10, 11, 12}, {11, 9}, "Undefined variable ID is used: VariableID(9)"},
      {"dense, at the top of the ids", {kTop - 2, kTop}, {kTop, kTop - 1}, "Undefined variable ID is used: VariableID(18446744073709551614)"},
      {"a single id", {7}, {7, 8}, "Undefined variable ID is used: VariableID(8)"},
      {"no ids", {}, {0}, "Undefined variable ID is used: VariableID(0)"},
      {"sparse, all used ids defined", {0, 1u << 20, kTop}, {kTop, 0, 1u << 20}, "(built)"},
      {"sparse, between defined ids", {0, 1u << 20, kTop}, {kTop, 5, 1u << 20}, "Undefined variable ID is used: VariableID(5)"},
      {"sparse, next to the top", {0, kTop}, {kTop - 1}, "Undefined variable ID is used: VariableID(18446744073709551614)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VariableMap vars;
    // Key and id are the same, so the key check passes and only the lookup of the objective's
    // variables can fail.
    for (auto id : c.defined) vars.emplace(vid(id), continuous(id));
    LinearTerms terms;
    for (auto id : c.used) terms.emplace(LinearTermKey::variable(vid(id)), 1.0);
    InstanceBuilder b;
    // The constraints are set but empty, so the objective is the sole user of variables and the
    // reported id must come from it.
    b.sense(Sense::Minimize).objective(Function::linear(std::move(terms))).decision_variables(std::move(vars)).constraints({});
    EXPECT_EQ(build_error(std::move(b)), c.expected);
  }
}

}  // namespace zelqa::builder_test
