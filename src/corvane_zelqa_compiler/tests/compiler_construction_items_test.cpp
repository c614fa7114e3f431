// The item walk of construction: decision-variable ids in declaration order
// whatever refers to the variables, fixed values checked against the
// evaluated domain, bounds refused by the table with their frame, counts
// past 64 bits, and the data form derived from each placeholder's
// declaration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/construction/decision_var_registration.h"
#include "corvane_zelqa_compiler/construction/placeholder_data_spec.h"
#include "corvane_zelqa_compiler/tests/compiler_test_util.h"

namespace corvane::compiler {
namespace compiler_construction_items_test {

using namespace compiler_testing;
using testing_data::F;
using testing_data::I;
using testing_data::L;
using testing_data::S;

// Constructs compilers from small models, placeholder data and optional fixed values, then
// inspects the tables that result. Where success is expected, built hands back the compiler
// itself; build hands back a result, which outcome turns into "ok" or the error message. Two
// orders run through the tests: ids follow the declarations, while evaluation follows the
// references between items. Later tests also check the data form derived for a placeholder, very
// long reference chains and dictionary keys taken from label data.
LExpr add(LExpr a, LExpr b) { return u_arith(BinaryNumericOp::Add, std::move(a), std::move(b)); }
// Builds a subscript of integer literals, so at("x", {1, 2}) stands for x[1, 2].
LExpr at(const char* name, std::vector<std::int64_t> index) {
  std::vector<LExpr> subs;
  for (std::int64_t i : index) subs.push_back(u_int(i));
  return u_subscript(u_var(name), std::move(subs));
}

// name first..end for every registered variable, in id order.
std::string id_ranges(const Compiler& c) {
  // The end id is one past the last, so six elements that start at id 0 print as 0..6 and the next
  // variable starts at 6.
  std::string out;
  for (const auto& [name, entry] : c.dvar_namespace.entries()) {
    if (!out.empty()) out += " ";
    out += std::string(name.str()) + ":" + std::to_string(entry.first_id.value) + ".." +
           std::to_string(entry.end_id.value);
  }
  return out;
}

TEST(CompilerItems, IdsFollowDeclarationOrderWhateverRefersToTheVariables) {
  // x (2 x 3) and y; a named expression and a placeholder's bound refer to
  // y first, and x's extent to a placeholder declared after U.
  ModelBuilder m;
  m.scalar("U", ScalarKind::Float).natural("R");
  m.variable("x", {u_int(2), u_var("R")}, u_float(0), u_var("U"));
  m.variable("y", {});
  m.named("s", add(u_var("y"), at("x", {1, 2})));
  m.named("t", add(u_var("s"), u_var("y")));
  // Each run takes fresh data but the same model, so two runs can be compared for equal ids and
  // bounds.
  auto run = [&] { return built(m, std::move(DataBuilder().add("R", I(3)).add("U", F(4.0)))); };
  CompilerPtr first = run();
  // x has 2 * 3 = 6 elements and takes ids 0 to 5, which leaves id 6 for y. That s, t and the
  // dependency order mention other items first must not move y forward.
  EXPECT_EQ(id_ranges(*first), "x:0..6 y:6..7");
  // Evaluation order is checked apart from the ids: R comes before U although U is declared first,
  // and s before t because t refers to it.
  auto order = dependency_order(model::dependency_graph(m.ns()));
  ASSERT_TRUE(order.ok());
  std::string items;
  for (const ItemRef& r : order.value()) items += std::string(items.empty() ? "" : " ") + std::string(r.name.str());
  EXPECT_EQ(items, "R U x y s t") << "x's references in edge order: its extent, then its bounds";
  // Bounds other than the kind's default are kept per id.
  EXPECT_EQ(first->dvar_namespace.bounds().at(5), std::make_pair(0.0, 4.0));

  // A second construction must give the same ids and bounds, so they may not depend on anything
  // that varies between runs.
  CompilerPtr second = run();
  EXPECT_EQ(id_ranges(*second), id_ranges(*first));
  EXPECT_EQ(second->dvar_namespace.bounds(), first->dvar_namespace.bounds());
}

TEST(CompilerItems, AVariableDeclaredFirstKeepsTheFirstIds) {
  ModelBuilder m;
  m.natural("N");
  m.variable("y", {});
  m.variable("x", {u_var("N")});
  m.named("s", add(at("x", {0}), u_var("y")));
  // The scalar y takes id 0 although s names x first; x then has N = 3 elements with ids 1 to 3.
  EXPECT_EQ(id_ranges(*built(m, std::move(DataBuilder().add("N", I(3))))), "y:0..1 x:1..4");
}

// One attempt to fix a variable; a message of "ok" means that construction must succeed.
struct FixedCase {
  const char* what;
  const char* variable;
  FixedValue fixed;
  std::string message;
};

TEST(CompilerItems, FixedValuesAreCheckedAgainstTheEvaluatedDomain) {
  ModelBuilder m;
  m.natural("N");
  m.variable("x", {u_int(2), u_var("N")});
  m.variable("y", {});
  // With N = 3 the keys of z pair a number from 0 to 2 with "a" or "b", so (2, "b") is a key and
  // (3, "a") is not.
  m.dict_variable("z", u_tuple({u_var("N"), u_list({u_str("a"), u_str("b")})}));
  const std::string x_outside_tail =
      "`, which is outside the shape `(2,3)` of decision variable `x`.\n\nPossible fix: use a subscript within the "
      "variable's shape or declared keys.";
  const std::string scalar_to_x =
      "The scalar fixed value `1` is assigned to the non-scalar decision variable `x`, which has shape `(2,3)`.\n\n"
      "Possible fix: fix each element individually.";
  // Extents are exclusive: in shape (2,3) the last element is x[1, 2]. Where three subscripts are
  // fixed, x[0, 0] fits, x[2, 0] is reported, and x[-1, 0] with its value 2 does not appear in the
  // message. An empty subscript on x is treated like a plain number and gets the same message.
  const std::vector<FixedCase> cases = {
      {"a whole scalar variable", "y", FixedValue::scalar(2.5), "ok"},
      {"an element inside the shape", "x", fixed_at({{{ki(1), ki(2)}, 1.5}}), "ok"},
      {"an empty dictionary fixes nothing", "x", fixed_at({}), "ok"},
      {"a key inside the keys", "z", fixed_at({{{ki(2), ks("b")}, 1}}), "ok"},
      {"a subscript past an extent", "x", fixed_at({{{ki(3), ks("k")}, 1}}),
       "The fixed value `1` is assigned to `x[3, \"k\"]" + x_outside_tail},
      {"the first subscript that does not fit decides", "x",
       fixed_at({{{ki(0), ki(0)}, 1}, {{ki(2), ki(0)}, 1}, {{ki(-1), ki(0)}, 2}}),
       "The fixed value `1` is assigned to `x[2, 0]" + x_outside_tail},
      {"a negative index", "x", fixed_at({{{ki(-1), ki(0)}, 1}}),
       "The fixed value `1` is assigned to `x[-1, 0]" + x_outside_tail},
      {"a text where an index belongs", "x", fixed_at({{{ks("a"), ki(0)}, 1}}),
       "The fixed value `1` is assigned to `x[\"a\", 0]" + x_outside_tail},
      {"too few elements", "x", fixed_at({{{ki(1)}, 1}}), "The fixed value `1` is assigned to `x[1]" + x_outside_tail},
      {"a number for an indexed variable", "x", FixedValue::scalar(1), scalar_to_x},
      {"the empty subscript of an indexed variable", "x", fixed_at({{{}, 1}}), scalar_to_x},
      {"a subscript on a scalar variable", "y", fixed_at({{{ki(0)}, 0.5}}),
       "The fixed value `0.5` is assigned to `y[0]`, but `y` is a scalar decision variable.\n\nPossible fix: assign "
       "it to `y` directly."},
      {"a key outside the keys", "z", fixed_at({{{ki(3), ks("a")}, 1}}),
       "The fixed value `1` is assigned to `z[3, \"a\"]`, which is outside the keys `(3, {a, b})` "
       "of decision variable `z`.\n\nPossible fix: use a subscript within the variable's shape or declared keys."},
  };
  for (const FixedCase& c : cases) {
    // The fixed values are moved into build, so each case fills a new map, while the model serves
    // all of them.
    FixedVariables fixed;
    fixed.insert_or_assign(sym(c.variable), c.fixed);
    auto r = build(m, std::move(DataBuilder().add("N", I(3))), std::move(fixed));
    EXPECT_EQ(outcome(r), c.message) << c.what;
    if (!r.ok()) {
      // A fixed value that does not fit is reported without a frame, unlike a bound refused by the
      // table, which carries RegisterDVar.
      EXPECT_TRUE(r.error().call_stack.frames.empty()) << c.what;
    }
  }
}

TEST(CompilerItems, AccurateFixedValuesReachTheTable) {
  ModelBuilder m;
  m.variable("x", {u_int(3)});
  FixedVariables fixed;
  fixed.insert_or_assign(sym("x"), fixed_at({{{ki(2)}, 1.5}}));
  CompilerPtr c = built(m, DataBuilder(), std::move(fixed));
  const DecisionVarEntry& x = c->dvar_namespace.entries().at(sym("x"));
  ASSERT_NE(x.fixed, nullptr);
  EXPECT_EQ(x.fixed->lookup(Subscript({ki(2)})), 1.5);
  // An element that was not fixed gives no value at all, which keeps it apart from one fixed to
  // zero.
  EXPECT_EQ(x.fixed->lookup(Subscript({ki(1)})), std::nullopt);
}

TEST(CompilerItems, TheTablesRefusalsCarryTheRegistrationFrame) {
  ModelBuilder m;
  m.scalar("lb", ScalarKind::Float);
  m.variable("x", {}, u_var("lb"), u_float(10));
  // NaN needs a check of its own: every ordered comparison with NaN is false, so testing lower >
  // upper would let it through.
  auto nan = build(m, std::move(DataBuilder().add("lb", F(std::nan("")))));
  EXPECT_EQ(outcome(nan), "Invalid bound for a decision variable: lower(NaN) or upper(10) never be NAN");
  ASSERT_FALSE(nan.ok());
  // This must stop the test on a mismatch, because frames[0] is read next.
  ASSERT_EQ(frame_names(nan.error()), std::vector<std::string>{"RegisterDVar"});
  const CompilerCallstackItem& frame = nan.error().call_stack.frames[0];
  // Only the start is compared; the rest of the text is a rendering of the whole variable.
  EXPECT_TRUE(compiler_frame_text(frame).starts_with("registering decision variable `x`: DecisionVariable("))
      << compiler_frame_text(frame);
  EXPECT_EQ(std::get<compiler_frame::RegisterDVar>(frame).dvar->name.str(), "x");

  // The same model with a lower bound of 11 against the fixed upper bound of 10 reaches the other
  // refusal, for bounds in the wrong order.
  EXPECT_EQ(outcome(build(m, std::move(DataBuilder().add("lb", F(11.0))))),
            "Invalid bound for a decision variable: Lower is larger than Upper: lower(11) > upper(10)");
}

TEST(CompilerItems, CountsPastSixtyFourBitsFailBeforeAnyElement) {
  const std::string overflow =
      "Invalid array shape while constructing an array: the shape does not fit in type limits.\n\nPossible fix: "
      "ensure the data matches the declared shape.";
  ModelBuilder square;
  square.natural("N");
  // With N = 2^32 the count is 2^64, one more than 64 bits can hold; an unchecked product would
  // wrap to 0 and look like an empty variable.
  square.variable("x", {u_var("N"), u_var("N")});
  // A bound given per element would be evaluated 2^64 times if the count
  // were not checked first.
  ModelBuilder per_element;
  per_element.natural("N");
  // The upper bound is a function with one parameter per axis, so it stands for a value per
  // element rather than one shared number.
  per_element.variable("x", {u_var("N"), u_var("N"), u_var("N")}, u_float(0),
                       u_lam_pattern(LPattern(Pattern::tuple({Pattern::bvar(0), Pattern::bvar(1), Pattern::bvar(2)})),
                                     u_float(1)));
  for (const ModelBuilder* m : {&square, &per_element}) {
    // The shift is done on a 64-bit one, since shifting a 32-bit int by 32 would be undefined.
    auto r = build(*m, std::move(DataBuilder().add("N", I(std::int64_t{1} << 32))));
    EXPECT_EQ(outcome(r), overflow);
    if (!r.ok()) {
      // The frame shows that the count is refused while x is being registered.
      EXPECT_EQ(frame_names(r.error()), std::vector<std::string>{"RegisterDVar"});
    }
  }
}

TEST(CompilerItems, APlaceholderShapeSeesTheDataOfWhatItNames) {
  // v is declared with the shape [N] before N exists: N's data is converted
  // first all the same.
  ModelBuilder m;
  // The declaration is filled in by hand so that its shape can name N before N is added to the
  // model.
  model::PlaceholderRepr::Array v_repr;
  v_repr.ndim = ast::Located<std::uint64_t>(1);
  v_repr.shape = ast::Located<std::vector<model::PlaceholderShapeEntry>>(
      std::vector<model::PlaceholderShapeEntry>{model::StaticNaturalExpression::trusted(var("N", nat()))});
  m.raw_placeholder(model::Placeholder{sym("v"), model::PlaceholderRepr{v_repr},
                                       model::PlaceholderDtype::scalar(ScalarKind::Float), std::nullopt,
                                       std::nullopt});
  m.natural("N");
  const Data three = L({F(1), F(2), F(3)});
  // The data also lists v before N, so only the reference from v's shape can bring N forward.
  CompilerPtr c = built(m, std::move(DataBuilder().add("v", three).add("N", I(3))));
  EXPECT_EQ(c->placeholder_values.size(), 2u);
  auto spec = placeholder_data_spec(*c, m.ns().placeholders().at(sym("v")).inner);
  ASSERT_TRUE(spec.ok());
  const auto* array = std::get_if<PlaceholderValueSpec::Array>(&spec.value().v);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->shape, (ExpectedShape{3}));

  // The same three numbers fail with N = 2: the length is checked against the evaluated shape, not
  // taken from the data.
  EXPECT_EQ(outcome(build(m, std::move(DataBuilder().add("v", three).add("N", I(2))))),
            "Could not convert value from list of length 3 to array of shape [Some(2)]");
}

TEST(CompilerItems, DataFormsOfDeclarations) {
  ModelBuilder m;
  m.label("C").natural("N");
  const auto flt = model::DtypeAnnotation{ScalarKind::Float};
  // The three placeholders cover the data forms: a has two axes and no given shape, j is jagged
  // with N rows of open length, and t has no axes but a tuple of a label from C and a number
  // bounded by N.
  m.placeholder("a", flt, 2);
  m.placeholder("j", flt, 2, std::vector<std::optional<LExpr>>{u_var("N"), std::nullopt}, true);
  m.placeholder("t", model::DtypeAnnotation{model::DtypeAnnotation::Tuple{
                         {model::DtypeAnnotation{model::DtypeAnnotation::CategoryLabel{sym("C")}},
                          model::DtypeAnnotation{model::DtypeAnnotation::Bound{u_var("N")}}}}},
                0);
  // The data has to satisfy the declarations before a form can be asked for: j needs N = 4 rows,
  // which may be empty, and t needs a label from C and a number below 4.
  CompilerPtr c = built(m, std::move(DataBuilder().add("C", L({S("p"), S("q")})).add("N", I(4))
                                         .add("a", L({L({F(1)})})).add("j", L({L({}), L({}), L({}), L({})}))
                                         .add("t", L({S("q"), I(3)}))));
  // Failure throws here because gtest's fatal assertions return void and cannot be used in a
  // lambda that returns a value.
  auto spec_of = [&](const char* name) {
    auto r = placeholder_data_spec(*c, c->ns.placeholders().at(sym(name)).inner);
    if (!r.ok()) throw InternalError("spec failed: " + r.error().error.message());
    return std::move(r).value();
  };
  // The alternative is copied out because spec_of returns a temporary, and a reference into it
  // would dangle after this statement.
  const auto a = std::get<PlaceholderValueSpec::Array>(spec_of("a").v);
  EXPECT_EQ(a.shape, (ExpectedShape{std::nullopt, std::nullopt})) << "an inferred shape: one open axis each";
  const auto j = std::get<PlaceholderValueSpec::Jagged>(spec_of("j").v);
  // The named extent N is evaluated to 4, while the axis without an extent stays open.
  EXPECT_EQ(j.shape, (ExpectedShape{4, std::nullopt}));
  const auto t = std::get<PlaceholderValueSpec::Scalar>(spec_of("t").v);
  const auto& parts = std::get<model::ResolvedDtype::Tuple>(t.element.v).components;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(std::get<model::ResolvedDtype::CategoryLabel>(parts[0].v).def, c->category_label_values.at(sym("C")))
      << "the compiler's label set, shared";
  EXPECT_EQ(std::get<model::ResolvedDtype::RangeNat>(parts[1].v).upper_bound, 4u);

  // No axes: a scalar, even when marked jagged.
  model::Placeholder flat{sym("f"),
                          model::PlaceholderRepr{model::PlaceholderRepr::Array{ast::Located<std::uint64_t>(0),
                                                                               std::nullopt, true}},
                          model::PlaceholderDtype::scalar(ScalarKind::Integer), std::nullopt, std::nullopt};
  // flat was never added to the model: the function works from the compiler's values and whatever
  // declaration it is handed.
  auto scalar = placeholder_data_spec(*c, flat);
  ASSERT_TRUE(scalar.ok());
  EXPECT_TRUE(std::holds_alternative<PlaceholderValueSpec::Scalar>(scalar.value().v));

  // A label the compiler holds no values for.
  flat.dtype = model::PlaceholderDtype::tuple(
      {model::PlaceholderDtype::scalar(ScalarKind::Float), model::PlaceholderDtype::category_label(sym("D"))});
  // The label D sits second in the tuple, so components must be resolved one by one, and the
  // failure comes back as a result instead of a thrown exception.
  auto missing = placeholder_data_spec(*c, flat);
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(std::holds_alternative<model::NamespaceError>(missing.error().error.v));
}

// A shape of a placeholder and a literal evaluates entry by entry.
TEST(CompilerConstructionItems, ShapeDomainOfAPlaceholderAndALiteral) {
  ModelBuilder m;
  m.natural("N").variable("x", {u_var("N"), u_int(3)});
  DataBuilder data;
  data.add("N", I(4));
  const CompilerPtr c = built(m, std::move(data));
  const auto& dvar = c->ns.decision_vars().find(sym("x"))->second.inner;
  // The domain is evaluated again from the declaration, against the data the compiler holds: N
  // gives 4 and the literal gives 3.
  auto domain = eval_decision_var_domain(*c, dvar.repr);
  ASSERT_TRUE(domain.ok()) << domain.error().error.message();
  EXPECT_EQ(std::get<decision_var_domain::Shape>(domain.value().v).dims, (std::vector<std::uint64_t>{4, 3}));
}

}  // namespace compiler_construction_items_test
}  // namespace corvane::compiler

namespace corvane::compiler {
namespace compiler_construction_items_test {

// One chain serves three checks: ordering and installing it, reading a value near its start, and
// forcing it from its far end. An ordering step that recursed once per reference would nest 100000
// calls deep.
TEST(CompilerItems, LongReferenceChainsNeedNoLongStack) {
  // n0 = N, n(i) = n(i-1) + 1: construction orders and installs them all;
  // nothing is evaluated until asked.
  constexpr int kLength = 100000;
  ModelBuilder m;
  m.natural("N");
  m.named("n0", u_var("N"));
  for (int i = 1; i < kLength; ++i) {
    // The name string is a temporary that lives to the end of this statement, so the pointer from
    // c_str() holds for the whole call but not beyond it.
    m.named("n" + std::to_string(i), add(u_var(("n" + std::to_string(i - 1)).c_str()), u_int(1)));
  }
  CompilerPtr c = built(m, std::move(DataBuilder().add("N", I(0))));
  EXPECT_EQ(c->named_values->size(), static_cast<std::size_t>(kLength));
  EXPECT_EQ(c->named_values->begin()->first.str(), "n0") << "cells in dependency order";
  // A short chain evaluates through its cells.
  auto ten = c->lookup_value_by_id(sym("n10"));
  // The lookup has two layers: an empty optional when there is no such name, and a result inside
  // that may hold an error. Both are checked before the value is read.
  ASSERT_TRUE(ten.has_value() && ten->ok());
  // With N = 0, n0 is 0 and each link adds 1, so the value of n(i) is i.
  EXPECT_EQ(number_display(into_number(ten->value()).value()), "10");
  // Forcing the whole chain nests one evaluation per cell; the cells move
  // to fresh stacks as they go deeper.
  auto last = c->lookup_value_by_id(sym("n99999"));
  ASSERT_TRUE(last.has_value() && last->ok());
  // The loop stops before kLength, so n99999 is the last link and its value matches its index.
  EXPECT_EQ(number_display(into_number(last->value()).value()), "99999");
}

}  // namespace compiler_construction_items_test
}  // namespace corvane::compiler

namespace corvane::compiler {
namespace compiler_construction_items_test {

TEST(CompilerItems, KeysGivenAsASetAreEvaluatedAgainstTheData) {
  ModelBuilder m;
  m.label("C");
  m.dict_variable("w", u_labels("C"));
  CompilerPtr c = built(m, std::move(DataBuilder().add("C", L({S("red"), S("blue"), S("red"), I(4)}))));
  const DecisionVarEntry& w = c->dvar_namespace.entries().at(sym("w"));
  // Red is given twice and counts once, which leaves red, blue and the integer label 4.
  EXPECT_EQ(w.count(), 3u) << "one variable per distinct label";
  EXPECT_TRUE(w.shape.contains(Subscript({ks("blue")})));
  EXPECT_TRUE(w.shape.contains(Subscript({ki(4)})));
  EXPECT_FALSE(w.shape.contains(Subscript({ks("green")})));

  FixedVariables fixed;
  fixed.insert_or_assign(sym("w"), fixed_at({{{ks("green")}, 1}}));
  // The model is built again with other data, so the keys are those of the new list, just red, and
  // the fixed value for green falls outside them.
  auto r = build(m, std::move(DataBuilder().add("C", L({S("red")}))), std::move(fixed));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().error.message().starts_with("The fixed value `1` is assigned to `w[\"green\"]`"))
      << r.error().error.message();
}

}  // namespace compiler_construction_items_test
}  // namespace corvane::compiler
