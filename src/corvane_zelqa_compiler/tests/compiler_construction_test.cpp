// Construction of a compiler from a namespace and instance data: the order
// of its steps (labels, names, item order, item walk, unused fixed values),
// each step's failures with their frames, and what a finished record holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/tests/compiler_test_util.h"

namespace corvane::compiler {
namespace compiler_construction_test {

using namespace compiler_testing;
using testing_data::D;
using testing_data::F;
using testing_data::I;
using testing_data::L;
using testing_data::None;
using testing_data::Obj;
using testing_data::S;

// Each test assembles a model with ModelBuilder and its data with DataBuilder, builds a compiler
// from them, and compares the message that `outcome` gives, "ok" on success, with the expected
// text. The step test breaks one small model in a different place per row; some rows hold several
// faults at once, and the one reported shows which step runs first. The other tests look inside a
// finished record, at an empty model, at reference cycles and at data that does not fit its
// declared type.
const char* const kLabelsMissing =
    "Missing value for category label `C`.\n\nPossible fix: provide its labels in the instance data or generation "
    "config.";
// Expected by two rows of the step table, one with an unused fixed value and one without: the text
// is the same because the build stops before it looks at fixed values.
const char* const kNMissing =
    "Missing value for placeholder `N` (declared as Placeholder(name=N, ndim=0, dtype=Scalar(Natural), jagged=false, "
    ")).\n\nPossible fix: provide a value for it in the instance data.";

// Label C, natural N, c of dtype C, x over [N], s = N + 1.
ModelBuilder step_model() {
  ModelBuilder m;
  m.label("C").natural("N");
  // Label `C` and placeholder `c` differ only in case and are separate names. In the message that
  // lists the accepted entries they stand as C, N, c, capitals first.
  m.placeholder("c", model::DtypeAnnotation{model::DtypeAnnotation::CategoryLabel{sym("C")}}, 0);
  m.variable("x", {u_var("N")});
  m.named("s", u_arith(BinaryNumericOp::Add, u_var("N"), u_int(1)));
  return m;
}

// Three entries but two labels: the second "a" adds nothing to the set, so the out-of-range
// message lists "a" and "b", and the finished record counts two.
Data abc() { return L({S("a"), S("b"), S("a")}); }

// One build of step_model. `message` is "ok" where the build succeeds. `frames` names the context
// frames of a failure; it stays empty for label, name and fixed-value failures, and holds
// CheckPlaceholderValue when the item walk fails on a placeholder.
struct StepCase {
  const char* what;
  std::vector<std::pair<const char*, Data>> data;
  std::vector<std::pair<const char*, FixedValue>> fixed;
  std::string message;
  std::vector<std::string> frames;
};

// The rows are best read against each other. `zz` is unknown in the first row too, but the missing
// `C` is what gets reported; once `C` has data, the fourth row reports `zz`, although `N` and `c`
// still have none. So labels take their data before names are checked, and names are checked
// before placeholders ask for values.
TEST(CompilerConstruction, StepsFailInTheirOrder) {
  // In the row on fixed values nobody took, `x` is left out of the message because the decision
  // variable takes it: with N = 2, index 1 is within its extent. `N` is listed beside `zz`, since
  // a placeholder never takes a fixed value.
  const std::vector<StepCase> cases = {
      {"a label without data is the first failure", {{"zz", I(1)}}, {}, kLabelsMissing, {}},
      {"label data that is no list",
       {{"C", S("ab")}, {"zz", I(1)}},
       {},
       "Could not convert value from Python object of type <class 'str'> to vector",
       {}},
      {"a label that is neither text nor integer",
       {{"C", L({None()})}},
       {},
       "Could not convert value from Python object of type <class 'NoneType'> to category label value",
       {}},
      {"names are checked before any data, after the labels took theirs",
       {{"C", abc()}, {"zz", I(1)}},
       {},
       "Unknown instance data entry `zz`; expected one of: C, N, c",
       {}},
      {"data for a decision variable",
       {{"C", abc()}, {"N", I(2)}, {"c", S("a")}, {"x", I(1)}},
       {},
       "Instance data entry `x` conflicts with an existing decision variable of the same name.\n\nOnly placeholders "
       "and category labels can receive instance data.",
       {}},
      {"data for a named expression",
       {{"C", abc()}, {"s", I(1)}},
       {},
       "Instance data entry `s` conflicts with an existing named expression of the same name.\n\nOnly placeholders "
       "and category labels can receive instance data.",
       {}},
      {"a placeholder without data", {{"C", abc()}, {"c", S("a")}}, {}, kNMissing, {"CheckPlaceholderValue"}},
      {"a label outside its set",
       {{"C", abc()}, {"N", I(2)}, {"c", S("z")}},
       {},
       "Value `String(\"z\")` is out of the valid range: one of {String(\"a\"), String(\"b\")}",
       {"CheckPlaceholderValue"}},
      {"the walk fails before unused fixed values are looked at",
       {{"C", abc()}, {"c", S("a")}},
       {{"zz", FixedValue::scalar(1)}},
       kNMissing,
       {"CheckPlaceholderValue"}},
      {"fixed values nobody took, listed sorted",
       {{"C", abc()}, {"N", I(2)}, {"c", S("b")}},
       {{"zz", FixedValue::scalar(1)}, {"x", fixed_at({{{ki(1)}, 2.0}})}, {"N", FixedValue::scalar(3)}},
       "Unknown decision variable(s) in `fixed_variables`: N, zz.\n\nOnly variables defined in the problem can be "
       "fixed.",
       {}},
      {"everything in place", {{"C", abc()}, {"N", I(2)}, {"c", S("b")}}, {{"x", fixed_at({})}}, "ok", {}},
  };
  const ModelBuilder m = step_model();
  for (const StepCase& c : cases) {
    DataBuilder data;
    for (const auto& [name, d] : c.data) data.add(name, d);
    FixedVariables fixed;
    for (const auto& [name, f] : c.fixed) fixed.insert_or_assign(sym(name), f);
    // Data and fixed values are moved into the build, so each row makes its own; the model is
    // const and serves every row.
    auto r = build(m, std::move(data), std::move(fixed));
    EXPECT_EQ(outcome(r), c.message) << c.what;
    // A successful result has no error to read, so `frames` is compared for failures alone.
    if (!r.ok()) {
      EXPECT_EQ(frame_names(r.error()), c.frames) << c.what;
    }
  }
}

TEST(CompilerConstruction, AFinishedRecordHoldsEveryItem) {
  const ModelBuilder m = step_model();
  // The data arrives as c, N, C, the reverse of what the steps need, as `c` can be checked only
  // against the labels of `C`. The order of the entries must not matter.
  CompilerPtr c = built(m, std::move(DataBuilder().add("c", S("b")).add("N", I(2)).add("C", abc())));
  ASSERT_EQ(c->category_label_values.size(), 1u);
  const auto& labels = c->category_label_values.at(sym("C"))->labels;
  ASSERT_EQ(labels.size(), 2u) << "labels in first-seen order without repeats";
  EXPECT_EQ(*labels.nth(0), model::PrimValue::string("a"));
  EXPECT_EQ(*labels.nth(1), model::PrimValue::string("b"));
  EXPECT_EQ(c->placeholder_values.size(), 2u);
  EXPECT_TRUE(c->placeholder_values.contains(sym("N")));
  EXPECT_TRUE(c->placeholder_values.contains(sym("c")));
  ASSERT_EQ(c->dvar_namespace.entries().size(), 1u);
  // `x` is declared over [N] and N is 2, hence two elements.
  EXPECT_EQ(c->dvar_namespace.entries().at(sym("x")).count(), 2u);
  ASSERT_EQ(c->named_values->size(), 1u);
  // An entry in named_values does not mean a value is there: code that reads the table has to
  // expect a cell not yet evaluated.
  EXPECT_FALSE(c->named_values->at(sym("s"))->evaluated()) << "named expressions wait for their first use";
  EXPECT_EQ(c->ns.size(), m.ns().size());
  EXPECT_TRUE(c->named_functions.groups().empty());
  // Construction takes no function id, so the first function registered later gets 0.
  EXPECT_EQ(c->named_functions.next_id(), 0u);
}

TEST(CompilerConstruction, AnEmptyNamespace) {
  auto r = build(ModelBuilder(), DataBuilder());
  ASSERT_TRUE(r.ok());
  const Compiler& c = *r.value();
  EXPECT_EQ(c.ns.size(), 0u);
  EXPECT_TRUE(c.placeholder_values.empty());
  EXPECT_TRUE(c.dvar_namespace.entries().empty());
  EXPECT_TRUE(c.named_values->empty());
  EXPECT_TRUE(c.category_label_values.empty());

  // With nothing to offer as an expected name, the message changes its wording instead of ending
  // in an empty list.
  EXPECT_EQ(outcome(build(ModelBuilder(), std::move(DataBuilder().add("zz", I(1))))),
            "Unknown instance data entry `zz`; the model declares no placeholders or category labels, so it accepts "
            "no instance data");
}

TEST(CompilerConstruction, CyclesAreRefusedBeforeAnyDataIsConverted) {
  // Begins with the full stop that closes the cycle's path, so it is appended to the last name
  // without a space.
  const char* const kFix = ".\n\nPossible fix: break the cycle by removing one of the references forming the cycle.";
  ModelBuilder pair;
  // `a` refers to `b` before `b` is declared, and `b` refers back, so neither can be placed first.
  pair.natural("N").raw_named("a", var("b", nat())).raw_named("b", var("a", nat()));
  ModelBuilder self;
  self.natural("N").raw_named("a", var("a", nat()));
  // Pointers let the loop read the two builders without copying them.
  for (const ModelBuilder* m : {&pair, &self}) {
    // N has no data: the cycle is reported first.
    auto r = build(*m, DataBuilder());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().call_stack.frames.empty());
  }
  // The path names each member once and does not return to its start: the pair prints as `a -> b`,
  // the self-reference as a plain `a`.
  EXPECT_EQ(outcome(build(pair, DataBuilder())), std::string("Cyclic dependency between model parameters: a -> b") + kFix);
  EXPECT_EQ(outcome(build(self, DataBuilder())), std::string("Cyclic dependency between model parameters: a") + kFix);
  // The name check comes before the order.
  EXPECT_EQ(outcome(build(pair, std::move(DataBuilder().add("a", I(1))))),
            "Instance data entry `a` conflicts with an existing named expression of the same name.\n\nOnly "
            "placeholders and category labels can receive instance data.");
}

TEST(CompilerConstruction, DataConversionFailuresNameThePlaceholder) {
  struct Row {
    const char* what;
    ModelBuilder model;
    Data data;
    std::string message;
  };
  // Turns a declaration into a model within one expression: `declare` adds the placeholder `p` to
  // a new builder, which is returned by value. The declaring lambdas run inside this call, so they
  // can capture `flt` by reference.
  auto one = [](auto declare) {
    ModelBuilder m;
    declare(m);
    return m;
  };
  using model::DtypeAnnotation;
  const auto flt = DtypeAnnotation{ScalarKind::Float};
  std::vector<Row> rows;
  rows.push_back({"binary 2", one([](ModelBuilder& m) { m.scalar("p", ScalarKind::Binary); }), I(2),
                  "Could not convert value from unsigned integer 2 to binary value"});
  // A negative value is refused for its sign, before the question of 0 or 1 comes up, so its
  // message differs in kind from the one for 2.
  rows.push_back({"binary -1", one([](ModelBuilder& m) { m.scalar("p", ScalarKind::Binary); }), I(-1),
                  "Value `-1` is out of the valid range: non-negative integers"});
  // The bound is exclusive: with 5 declared, 4 is the largest value accepted.
  rows.push_back({"natural at its bound", one([](ModelBuilder& m) { m.natural("p", u_int(5)); }), I(5),
                  "Value `5` is out of the valid range: natural number less than 5"});
  rows.push_back({"integer 4.5", one([](ModelBuilder& m) { m.scalar("p", ScalarKind::Integer); }), F(4.5),
                  "Could not convert value from floating point number 4.5 to i64"});
  rows.push_back({"ragged rows", one([&](ModelBuilder& m) { m.placeholder("p", flt, 2); }),
                  L({L({I(1), I(2)}), L({I(3)})}),
                  "Invalid array shape while constructing an array: incompatible shapes.\n\nPossible fix: ensure the "
                  "data matches the declared shape."});
  // An outer list without rows gives no length for the second axis, so it is not taken as an array
  // of shape 0 by something.
  rows.push_back({"no rows at two axes", one([&](ModelBuilder& m) { m.placeholder("p", flt, 2); }), L({}),
                  "Invalid array shape while constructing an array: unsupported operation.\n\nPossible fix: ensure "
                  "the data matches the declared shape."});
  // The data is 2 by 2 and the declaration 3 by 2, so the first axis is off. The message gives the
  // outer list's length alone, and prints each extent as Some(...) because an axis may also be
  // declared without one.
  rows.push_back(
      {"a declared shape", one([&](ModelBuilder& m) {
         m.placeholder("p", flt, 2, std::vector<std::optional<LExpr>>{u_int(3), u_int(2)});
       }),
       L({L({I(1), I(2)}), L({I(3), I(4)})}), "Could not convert value from list of length 2 to array of shape [Some(3), Some(2)]"});
  // The object array has two axes, 2 * 3 = 6 plain numbers, and so lacks the third level the
  // placeholder declares.
  rows.push_back({"an object array for three jagged levels",
                  one([&](ModelBuilder& m) { m.placeholder("p", flt, 3, std::nullopt, true); }),
                  Obj({2, 3}, std::vector<Data>(6, F(0))),
                  "Could not convert value from tensor of dimension 2 to jagged array of dimension 3"});
  for (Row& row : rows) {
    auto r = build(row.model, std::move(DataBuilder().add("p", row.data)));
    EXPECT_EQ(outcome(r), row.message) << row.what;
    // A build that wrongly succeeds has already failed the check above; going on would read an
    // error that is not there.
    if (r.ok()) continue;
    // This has to be an ASSERT: the lines after it index the first frame and take it as
    // CheckPlaceholderValue.
    ASSERT_EQ(frame_names(r.error()), std::vector<std::string>{"CheckPlaceholderValue"}) << row.what;
    const auto& frame = std::get<compiler_frame::CheckPlaceholderValue>(r.error().call_stack.frames[0]);
    EXPECT_EQ(frame.name.str(), "p") << row.what;
  }
}

}  // namespace compiler_construction_test
}  // namespace corvane::compiler
