// Texts of constraints, problems and category labels; constraint senses;
// which element types may index constraints; typed negation.
#include <gtest/gtest.h>

#include "corvane_model/category_label.h"
#include "corvane_model/negate_typed.h"
#include "corvane_model/tests/problem_fixtures.h"

namespace corvane::model::testing {
namespace constraint_text_test {

// Pins the exact texts of constraints, problems and category labels, and checks by table the
// conversion of comparison operators to senses, the types that may index constraints and the types
// of negated expressions. The text tests build their input with the fixture helpers on a fresh
// sample_problem, so constraints added in one test do not reach another. Problem texts embed
// constraint texts, so a change to the constraint format shows up in both groups. FailingSink
// drives the writers directly, to see that a refused write is reported.
TEST(ConstraintText, SingleConstraints) {
  Problem p = sample_problem();
  EXPECT_EQ(constraint_text(single(p, "c1", u_le(u_var("x"), u_int(1)))),
            "Constraint(name=\"c1\", sense=LESS_THAN_EQUAL, left=x, right=1)");
  EXPECT_EQ(constraint_text(single(p, "c", u_cmp(ComparisonOp::Geq, u_add(u_var("x"), u_var("y")), u_int(10)))),
            "Constraint(name=\"c\", sense=GREATER_THAN_EQUAL, left=x + y, right=10)");
  // The description is the last field and appears only when one is given; the two calls above pass
  // none and their texts end after the right side.
  EXPECT_EQ(constraint_text(single(p, "e", u_cmp(ComparisonOp::Eql, u_var("x"), u_var("y")), "a")),
            "Constraint(name=\"e\", sense=EQUAL, left=x, right=y, description=\"a\")");
  // The name and the description are escaped like any string debug form.
  EXPECT_EQ(constraint_text(single(p, "q\"", u_le(u_var("x"), u_int(1)), "say \"hi\"")),
            "Constraint(name=\"q\\\"\", sense=LESS_THAN_EQUAL, left=x, right=1, description=\"say \\\"hi\\\"\")");
}

TEST(ConstraintText, FamilyWritesItsLambdaThenTheDomain) {
  Problem p = sample_problem();
  Constraint c = family(p, "c", u_var("N"), u_lam(u_le(u_subscript(u_var("v"), {u_v()}), u_int(1))));
  const std::string text = constraint_text(c);
  // The expected text is assembled from the printed parts of the family, so the test fixes the
  // layout around the lambda without depending on the name chosen for its variable.
  const std::string lambda = display(c.body.family()->body.function().expr());
  EXPECT_EQ(text, "Constraint(name=\"c\", " + lambda + ", domain=" + display(c.body.family()->domain.expr()) + ")");
  EXPECT_EQ(lambda.rfind("lambda ", 0), 0u) << lambda;
  // A family has no sense field of its own, since its comparison is inside the lambda's body.
  EXPECT_EQ(text.find("sense="), std::string::npos);
}

TEST(ProblemText, EmptyAndWithConstraints) {
  Problem p = sample_problem();
  // Without constraints the list prints as [], not as empty braces; the braces below appear once
  // there is an entry.
  EXPECT_EQ(problem_text(p), "Problem(name=\"p\", sense=MINIMIZE, objective=0, constraints=[])");
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(single(p, "c", u_le(u_var("x"), u_int(1)))), {}).ok());
  // Commas trail at both levels: one after each constraint inside the brackets and one after each
  // name's closing bracket.
  EXPECT_EQ(problem_text(p),
            "Problem(name=\"p\", sense=MINIMIZE, objective=0, constraints={c: [Constraint(name=\"c\", "
            "sense=LESS_THAN_EQUAL, left=x, right=1),],})");
  // The description "d" is given to the problem but does not show in its text.
  Problem q = Problem::create("q", ProblemSense::Maximize, "d");
  EXPECT_EQ(problem_text(q), "Problem(name=\"q\", sense=MAXIMIZE, objective=0, constraints=[])");
}

TEST(ProblemText, ConstraintNamesSortByteWise) {
  Problem p = sample_problem();
  for (const char* name : {"a", "Z", "C2", "C10"}) {
    ASSERT_TRUE(p.add_constraint(Located<Constraint>(single(p, name, u_le(u_var("x"), u_int(1)))), {}).ok());
  }
  const std::string text = problem_text(p);
  // Finds a map entry by its key followed by ": [". The name field inside a constraint is quoted
  // and followed by a comma, so it does not match.
  const auto at = [&](const char* key) { return text.find(std::string(key) + ": ["); };
  // Names compare byte by byte, not as numbers: "C10" precedes "C2" because '1' is below '2'.
  // Upper case precedes lower case, which puts "Z" before "a".
  EXPECT_LT(at("C10"), at("C2"));
  EXPECT_LT(at("C2"), at("Z"));
  EXPECT_LT(at("Z"), at("a"));
  // Each entry's constraints keep their registration order and a trailing comma.
  Problem r = sample_problem();
  // Adding the same constraint twice under one name succeeds and both copies are listed:
  // duplicates are not merged.
  Constraint c = single(r, "c", u_le(u_var("x"), u_int(1)));
  ASSERT_TRUE(r.add_constraint(Located<Constraint>(c), {}).ok());
  ASSERT_TRUE(r.add_constraint(Located<Constraint>(c), {}).ok());
  const std::string one = constraint_text(c);
  EXPECT_EQ(problem_text(r), "Problem(name=\"p\", sense=MINIMIZE, objective=0, constraints={c: [" + one + "," + one +
                                 ",],})");
}

// Accepts `budget` writes, then fails every one.
class FailingSink final : public ast::TextSink {
 public:
  explicit FailingSink(int budget) : budget_(budget) {}
  bool write(std::string_view text) override {
    // A refused write leaves `out` unchanged, so `out` holds exactly the accepted text. With a
    // budget of 1 the first write is kept and the second returns false.
    if (budget_-- <= 0) return false;
    out += text;
    return true;
  }
  std::string out;

 private:
  int budget_;
};

TEST(ModelTexts, StopAtTheFirstFailedWrite) {
  Problem p = sample_problem();
  ASSERT_TRUE(p.add_constraint(Located<Constraint>(single(p, "c", u_le(u_var("x"), u_int(1)))), {}).ok());
  const std::string full = problem_text(p);
  // Moves the failure from the very first write onwards, one write later per round.
  for (int budget = 0; budget < 30; ++budget) {
    FailingSink sink(budget);
    const bool ok = write_problem_text(sink, p);
    // The writer may report success only when the whole text arrived; a false result that got lost
    // on the way up would make the two sides differ.
    EXPECT_EQ(ok, sink.out == full) << budget;
    // Searching backwards from position 0 can match only at the start, so this asserts that the
    // accepted text is a prefix of the full one.
    EXPECT_EQ(full.rfind(sink.out, 0), 0u) << budget;
  }
  // One accepted write delivers everything up to the name, so the refusal falls on the quoted name
  // itself.
  FailingSink label_sink(1);
  EXPECT_FALSE(write_category_label_text(label_sink, Symbol::intern("c")));
  EXPECT_EQ(label_sink.out, "CategoryLabel(name=");
}

TEST(CategoryLabelText, NameInStringDebugForm) {
  EXPECT_EQ(category_label_text(Symbol::intern("c")), "CategoryLabel(name=\"c\")");
  EXPECT_EQ(category_label_text(Symbol::intern("a\"b\\\n")), "CategoryLabel(name=\"a\\\"b\\\\\\n\")");
  EXPECT_EQ(category_label_text(Symbol::intern("é")), "CategoryLabel(name=\"é\")");
}

TEST(ConstraintSenseConversion, OperatorsAndMemberNames) {
  struct Case {
    ComparisonOp op;
    // Empty for an operator that must be refused; this also selects which half of the loop below
    // runs.
    std::optional<ConstraintSense> sense;
    const char* text;  // member name, or the refusal's message
  };
  const Case cases[] = {
      {ComparisonOp::Eql, ConstraintSense::Equal, "EQUAL"},
      {ComparisonOp::Leq, ConstraintSense::LessThanEq, "LESS_THAN_EQUAL"},
      {ComparisonOp::Geq, ConstraintSense::GreaterThanEq, "GREATER_THAN_EQUAL"},
      {ComparisonOp::Neq, std::nullopt,
       "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `!=`"},
      {ComparisonOp::Lt, std::nullopt,
       "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `<`"},
      {ComparisonOp::Gt, std::nullopt,
       "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `>`"},
  };
  for (const Case& c : cases) {
    auto r = constraint_sense_from(c.op);
    if (!c.sense) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), c.text);
      continue;
    }
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), *c.sense);
    EXPECT_EQ(sense_member_name(*c.sense), c.text);
    // The way back from the sense must give the operator it came from.
    EXPECT_EQ(comparison_op_of(*c.sense), c.op);
  }
  // The debug form uses the enumerator's own spelling, unlike the upper-case member name tested
  // above.
  EXPECT_EQ(ast::debug(ConstraintSense::LessThanEq), "LessThanEq");
}

TEST(ConstraintSubscriptType, Table) {
  struct Case {
    const char* what;
    Type type;
    bool ok;
  };
  // Tuples and arrays follow their elements: one set inside is enough to refuse the whole type,
  // while the empty tuple has nothing to refuse. Float and natural are accepted as static scalars
  // and refused as dynamic ones.
  const Case cases[] = {
      {"static natural", nat(), true},
      {"static float", flt(), true},
      {"binary", bin(), true},
      {"bool", bool_(), true},
      {"string", str(), true},
      {"literal string", lit({"a", "b"}), true},
      {"label", label("C"), true},
      {"range", range_nat(var("N", nat())), true},
      {"never", bottom(), true},
      {"empty tuple", tup({}), true},
      {"tuple of natural and label", tup({nat(), label("C")}), true},
      {"array of naturals", vec_n(nat()), true},
      {"dynamic float", dyn(ScalarKind::Float), false},
      {"dynamic natural", dyn(ScalarKind::Natural), false},
      {"set", set(nat()), false},
      {"tuple holding a set", tup({nat(), set(nat())}), false},
      {"array of sets", vec_n(set(nat())), false},
      {"arrow", arr(nat(), nat()), false},
      {"comparison", cmp(flt(), flt()), false},
      {"slice", slice(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_constraint_subscript_type(c.type), c.ok) << c.what;
}

TEST(NegateTyped, ResultTypes) {
  struct Case {
    LExpr operand;
    const char* type;
  };
  // Negating a natural gives an integer, since -3 is no longer a natural; an element of a range
  // widens the same way. The "!" of the dynamic operands is kept in the result.
  const Case cases[] = {
      {var("n", nat()), "int"},
      {var("x", dyn(ScalarKind::Float)), "float!"},
      {var("k", dyn(ScalarKind::Natural)), "int!"},
      {var("r", range_nat(var("N", nat()))), "int"},
  };
  for (const Case& c : cases) {
    LExpr neg = negate_typed(c.operand);
    EXPECT_EQ(display(type_of(neg)), c.type) << display(c.operand);
    ASSERT_TRUE(neg.inner.is<node::OverloadedUnaryNumeric>());
    // The operand goes into the new node unchanged, so negation adds exactly one node around it.
    EXPECT_EQ(neg.inner.as<node::OverloadedUnaryNumeric>().arg.inner, c.operand.inner);
  }
  // A non-numeric operand raises an InternalError rather than returning a typing error.
  EXPECT_THROW(negate_typed(var("s", str())), InternalError);
}

}  // namespace constraint_text_test
}  // namespace corvane::model::testing
