// Conversion walks: named functions of tensors and dictionaries element by
// element, family instances over shapes and sets, and the instance
// constraints built from them, each ending at its first failure.
#include "corvane_zelqa_compiler/assembly/conversion_walks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"

namespace corvane::compiler {
namespace eval_conversion_walks_test {

using namespace testing_sets;
using model::ConstraintSense;

// Decision variable with the given id, printed as x and the id in the converted functions, for
// example x10.
ArithmeticFunction var(std::uint64_t id) { return ArithmeticFunction::dec_var(DecisionVarId(id)); }
ArithmeticFunction num(std::int64_t i) { return ArithmeticFunction::constant(ast::Number(i)); }
EvalValue fvar(std::uint64_t id) { return EvalValue::function(var(id)); }

// Carries exactly one frame, so a test can tell by a count of 1 that an error was passed on with
// its frames and with none added.
CompileError framed_error() {
  CompileError e = compile_error(CompilerError::impossible("boom"));
  e.push(compiler_frame::EvalExpr{ast::make_int(1)});
  return e;
}

// The subscripts of a named function as "(0, 1)".
std::string subscripts_text(const Subscript& s) {
  // Uses the display form of each item, so strings appear in quotes, as in (1, "a").
  std::string out = "(";
  for (std::size_t i = 0; i < s.elements.size(); ++i) out += (i ? ", " : "") + s.elements[i].display();
  return out + ")";
}

// A constraint as "id: function <=|== 0 [subscripts] {forall.0=..., ...}".
std::string constraint_text(const zelqa::Constraint& c) {
  // Anything but EqualToZero prints as "<= 0", the one other form the tests here expect. The right
  // side is 0 because constraints are stored as a difference of their sides.
  std::string out = std::to_string(c.id.value) + ": " + c.function.to_string() +
                    (c.equality == zelqa::Equality::EqualToZero ? " == 0" : " <= 0") + " [";
  // These are the integer subscripts given by the slot or by registration; the items of the
  // instance itself appear in the parameters that follow.
  for (std::size_t i = 0; i < c.subscripts.size(); ++i) out += (i ? "," : "") + std::to_string(c.subscripts[i]);
  out += "] {";
  bool first = true;
  for (const auto& [k, v] : c.parameters) {
    out += (first ? "" : ", ") + std::string(k) + "=" + std::string(v);
    first = false;
  }
  return out + "}";
}

std::vector<ConstraintSlot> slots(std::size_t n) {
  std::vector<ConstraintSlot> out;
  // The ids start at 100 and the subscript is the position in the list, so the expected texts show
  // which numbers come from the slot and which from the instance's own index.
  for (std::size_t i = 0; i < n; ++i) out.push_back({ConstraintId(100 + i), {static_cast<std::int64_t>(i)}});
  return out;
}

TEST(ConversionWalks, NamedTensorFunctionsInRowMajorOrder) {
  // iota counts from 0 in row-major order, so the function at (i, j) is 3 * i + j and a wrong
  // walking order would show up in the texts.
  auto items = collect_named_tensor_functions(iota_tensor({2, 3}));
  ASSERT_TRUE(items.ok());
  std::vector<std::string> seen;
  for (const auto& item : items.value()) {
    seen.push_back(subscripts_text(item.subscripts) + " " + item.function.to_string());
    // The position has one entry per axis, next to the subscripts made from it.
    EXPECT_EQ(item.position.size(), 2u);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"(0, 0) 0", "(0, 1) 1", "(0, 2) 2", "(1, 0) 3", "(1, 1) 4", "(1, 2) 5"}));

  // An axis of length 0 leaves nothing to walk; the result is an empty list and not a failure.
  auto none = collect_named_tensor_functions(iota_tensor({2, 0}));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().empty());
}

TEST(ConversionWalks, NamedFunctionWalksEndAtTheFirstFailure) {
  // x / 0 as the second element: the walk yields the first and stops.
  auto reads = std::make_shared<int>(0);
  TensorValue t = TensorValue::from_fn(model::ArrayDims{3}, [reads](model::IndexView i) {
    ++*reads;
    // The division by zero is still a well-formed arithmetic function; it fails when the walk
    // converts it.
    if (i[0] == 1) return EvalValue::function(ArithmeticFunction::non_assoc(NonAssocBinaryOp::Div, var(1), num(0)));
    return fvar(i[0]);
  });
  ErrorSlot slot;
  // next() returns nothing both at the end and on a failure, so the walk writes the failure into
  // slot. The slot has to stay alive while the walk is in use and must be checked afterwards.
  NamedTensorFunctions walk = named_tensor_functions(t, slot);
  ASSERT_TRUE(walk.next().has_value());
  EXPECT_FALSE(walk.next().has_value());
  // Asking again after the failure must not resume the walk. The 2 reads below confirm it: index 2
  // was never touched, although it would have converted.
  EXPECT_FALSE(walk.next().has_value());
  EXPECT_EQ(*reads, 2);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->error.kind(), CompilerErrorKind::ConversionError);
  EXPECT_EQ(std::get<typing::ConversionError>(slot->error.v).kind(), typing::ConversionErrorKind::DivideByZero);

  // An Error element fails with its own error and frames; another kind
  // fails to "arithmetic function".
  struct Row {
    EvalValue element;
    std::string message;
    std::size_t frames;
  };
  const Row rows[] = {
      {error_value(framed_error()), "Internal error: boom.", 1},
      {S("a"), "Could not convert value from string to arithmetic function", 0},
  };
  for (const Row& r : rows) {
    // The good element in front shows that a later failure discards the list collected so far. The
    // frame counts of 1 and 0 tell a stored error, passed on as it was, from a conversion error
    // made here.
    auto items = collect_named_tensor_functions(TensorValue::from_vec({I(1), r.element}));
    ASSERT_FALSE(items.ok());
    EXPECT_EQ(items.error().error.message(), r.message);
    EXPECT_EQ(items.error().call_stack.frames.size(), r.frames);
  }
}

TEST(ConversionWalks, NamedDictFunctionsFollowTheKeyOrder) {
  model::DictMap<EvalValue> map;
  // A tuple key gives one subscript per item, hence (1, "a"), while the plain key 3 gives a single
  // one. A plain number is accepted as a value and becomes a constant function.
  map.insert({model::DictKey::tuple({model::PrimValue::integer(1), model::PrimValue::string("a")}), fvar(4)});
  map.insert({model::DictKey::prim(model::PrimValue::integer(3)), I(2)});
  auto items = collect_named_dict_functions(DictValue::from_map(map));
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items.value().size(), 2u);
  EXPECT_EQ(subscripts_text(items.value()[0].subscripts), "(1, \"a\")");
  EXPECT_EQ(items.value()[0].function, zelqa::Function::variable(zelqa::VariableID(4)));
  EXPECT_EQ(subscripts_text(items.value()[1].subscripts), "(3)");
  EXPECT_EQ(items.value()[1].function.to_string(), "2");

  // The boolean cannot become a function, and the two good entries do not save the call: it fails
  // as a whole.
  map.insert({model::DictKey::prim(model::PrimValue::integer(5)), B(true)});
  auto failed = collect_named_dict_functions(DictValue::from_map(map));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().error.message(), "Could not convert value from boolean to arithmetic function");
}

TEST(ConversionWalks, ConstraintsOfATensorAgainstAScalar) {
  // x[i, j] >= 3 over a 2x2 tensor of decision variables.
  TensorValue xs = TensorValue::from_fn(model::ArrayDims{2, 2},
                                        [](model::IndexView i) { return fvar(10 * i[0] + i[1]); });
  ErrorSlot slot;
  // true puts the tensor on the left, so this is x >= 3. A "greater" constraint is stored as right
  // minus left, 3 - x <= 0, which explains the coefficient of -1 in the texts below.
  ShapeFamilyInstances family =
      tensor_vs_scalar_instances(xs, num(3), true, ConstraintSense::GreaterThanEq, std::string("d"), slot);
  // The slot passed here must be the one the family was built with: it is how the end of the
  // instances is told from a failure. The variable ids 10 * i + j make each function show its own
  // index.
  auto made = collect_constraints(family, slots(4), "c", slot);
  ASSERT_TRUE(made.ok());
  std::vector<std::string> seen;
  for (const auto& c : made.value()) {
    seen.push_back(constraint_text(c));
    EXPECT_EQ(c.name, "c");
    EXPECT_EQ(c.description, "d");
  }
  // The fourth instance is index (1, 1) in row-major order, that is variable 11.
  const zelqa::Function f = made.value()[3].function;
  EXPECT_EQ(seen, (std::vector<std::string>{"100: -x0 + 3 <= 0 [0] {forall.0=0, forall.1=0}",
                                            "101: -x1 + 3 <= 0 [1] {forall.0=0, forall.1=1}",
                                            "102: -x10 + 3 <= 0 [2] {forall.0=1, forall.1=0}",
                                            "103: -x11 + 3 <= 0 [3] {forall.0=1, forall.1=1}"}));
  // 3 - x: the variable's coefficient is -1 and the constant 3.
  auto expected = zelqa::Function::sub(zelqa::Function::constant(zelqa::Coefficient::try_from(3.0).value()),
                                       zelqa::Function::variable(zelqa::VariableID(11)));
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(f, expected.value());

  // The scalar on the left, equality: scalar - element == 0.
  ErrorSlot slot2;
  // With false the scalar is the left side, so equality gives 3 - x and not x - 3. The tensor has
  // 4 elements, but a single slot limits the result to one constraint.
  ShapeFamilyInstances right =
      tensor_vs_scalar_instances(xs, num(3), false, ConstraintSense::Equal, std::nullopt, slot2);
  auto eq = collect_constraints(right, slots(1), "e", slot2);
  ASSERT_TRUE(eq.ok());
  ASSERT_EQ(eq.value().size(), 1u);
  EXPECT_EQ(eq.value()[0].equality, zelqa::Equality::EqualToZero);
  EXPECT_EQ(eq.value()[0].description, std::nullopt);
  auto three_minus_x = zelqa::Function::sub(zelqa::Function::constant(zelqa::Coefficient::try_from(3.0).value()),
                                            zelqa::Function::variable(zelqa::VariableID(0)));
  EXPECT_EQ(eq.value()[0].function, three_minus_x.value());
}

TEST(ConversionWalks, ShapeFamiliesSkipAndStop) {
  auto family_of = [](std::uint64_t n, ErrorSlot& slot) {
    TensorValue xs = TensorValue::from_fn(model::ArrayDims{n}, [](model::IndexView i) { return fvar(i[0]); });
    // The family goes on writing to the slot of the caller after this returns, which is why the
    // slot is passed by reference and declared before the family.
    return tensor_vs_scalar_instances(xs, num(0), true, ConstraintSense::LessThanEq, std::nullopt, slot);
  };
  ErrorSlot slot;
  ShapeFamilyInstances family = family_of(5, slot);
  // Skips 2 instances and returns the one after them, index 2. The next call takes index 3, and
  // skipping 1 more passes index 4, the last, so nothing is left. Running out is no failure and
  // the slot stays empty.
  auto third = family_instance_skip_next(family, 2);
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(ast::debug(third->subscripts), "[Constant(Integer(2))]");
  EXPECT_TRUE(family_instance_next(family).has_value());
  EXPECT_FALSE(family_instance_skip_next(family, 1).has_value());
  EXPECT_FALSE(slot.has_value());

  // Three instances and two slots give two constraints.
  ErrorSlot slot3;
  ShapeFamilyInstances three = family_of(3, slot3);
  // Instances and slots are paired until either runs out, so a missing slot is not reported.
  auto two = collect_constraints(three, slots(2), "c", slot3);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two.value().size(), 2u);

  // A sides function that gives nothing ends the family without a failure.
  ErrorSlot slot4;
  ShapeFamilyInstances ends(
      model::ArrayDims{4},
      [](model::IndexView i) -> EvalResult<std::optional<SidePair>> {
        // The sides function has three outcomes: a pair, an empty optional that ends the family,
        // or a failure. The explicit std::optional keeps this a success holding nothing. Indices 2
        // and 3 would give pairs again, yet the family stays ended.
        if (i[0] == 1) return std::optional<SidePair>();
        return std::optional<SidePair>(SidePair(num(1), num(2)));
      },
      ConstraintSense::Equal, std::nullopt, slot4);
  EXPECT_TRUE(ends.next().has_value());
  EXPECT_FALSE(ends.next().has_value());
  EXPECT_FALSE(ends.next().has_value());
  EXPECT_FALSE(slot4.has_value());
}

TEST(ConversionWalks, TensorFamilyFailures) {
  ErrorSlot slot;
  // Unequal shapes are reported by the call that builds the family, before any instance is asked
  // for. Hence it returns a result to check, unlike the scalar form.
  auto mismatch = tensor_vs_tensor_instances(iota_tensor({2}), iota_tensor({3}), ConstraintSense::Equal,
                                             std::nullopt, slot);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().error.message(),
            "Array shape mismatch between `[2]` and `[3]`.\n\nBoth operands of an elementwise operation or "
            "comparison must have the same shape.");

  // An Error element of a side ends the family with its own error.
  ErrorSlot slot2;
  auto pairs = tensor_vs_tensor_instances(TensorValue::from_vec({fvar(1), error_value(framed_error())}),
                                          TensorValue::from_vec({I(1), I(2)}), ConstraintSense::Equal, std::nullopt,
                                          slot2);
  ASSERT_TRUE(pairs.ok());
  // The first pair is fine and the second fails, so the one constraint already made is dropped
  // with it. The error arrives with its own message and its single frame.
  auto made = collect_constraints(pairs.value(), slots(2), "c", slot2);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().error.message(), "Internal error: boom.");
  EXPECT_EQ(made.error().call_stack.frames.size(), 1u);

  // A difference that does not convert ends the walk with ConversionError.
  ErrorSlot slot3;
  ShapeFamilyInstances bad = tensor_vs_scalar_instances(
      TensorValue::from_vec({EvalValue::function(ArithmeticFunction::non_assoc(NonAssocBinaryOp::Div, var(1), num(0)))}),
      num(0), true, ConstraintSense::Equal, std::nullopt, slot3);
  // Building the family succeeds, since both sides are functions; the division by zero surfaces
  // when x1 / 0 - 0 is converted for the constraint.
  auto div = collect_constraints(bad, slots(1), "c", slot3);
  ASSERT_FALSE(div.ok());
  EXPECT_EQ(div.error().error.kind(), CompilerErrorKind::ConversionError);
}

// A body over pairs (i, s): x_i <= i, or a number for i == 3.
EvalValue pair_body() {
  return EvalValue::lam(make_closure([](EvalValue x) {
    const auto& items = x.as<ValueKind::Tuple>().items();
    // The first item of the pair must be an integer constant. It doubles as the variable id and as
    // the bound, so (2, "b") gives x2 <= 2.
    const std::int64_t i = std::get<std::int64_t>(items[0].as<ValueKind::Constant>().value());
    // A number in place of a comparison lets a test fail the body for one chosen element.
    if (i == 3) return I(0);
    return EvalValue::comparison(fvar(static_cast<std::uint64_t>(i)), ComparisonOp::Leq, I(i));
  }));
}

TEST(ConversionWalks, SetFamiliesOfPairs) {
  ErrorSlot slot;
  SetFamilyInstances family(iter_ok(tensor_set({T({I(1), S("a")}), T({I(2), S("b")})})),
                            pair_body().as<ValueKind::Lam>(), ConstraintSense::LessThanEq, std::nullopt, slot);
  auto made = collect_constraints(family, slots(2), "c", slot);
  ASSERT_TRUE(made.ok());
  ASSERT_EQ(made.value().size(), 2u);
  // A tuple element is spread over forall.0 and forall.1, one parameter per item. The string keeps
  // its JSON quotes, so the text is "a" with the quotes included.
  const auto& params = made.value()[0].parameters;
  EXPECT_EQ(params.at("forall.0"), "1");
  EXPECT_EQ(params.at("forall.1"), "\"a\"");
  EXPECT_EQ(params.size(), 2u);
  // The instance x1 <= 1 is stored as x1 - 1 <= 0: with "less or equal" the left side comes first.
  auto x1_minus_1 = zelqa::Function::sub(zelqa::Function::variable(zelqa::VariableID(1)),
                                         zelqa::Function::constant(zelqa::Coefficient::try_from(1.0).value()));
  EXPECT_EQ(made.value()[0].function, x1_minus_1.value());

  // Numbers give one subscript each.
  ErrorSlot slot1;
  EvalValue single = EvalValue::lam(make_closure([](EvalValue x) {
    // The element itself becomes the right side, so 7 gives x0 >= 7 and the single subscript 7.
    return EvalValue::comparison(fvar(0), ComparisonOp::Geq, std::move(x));
  }));
  SetFamilyInstances numbers(iter_ok(ints({7, 8})), single.as<ValueKind::Lam>(), ConstraintSense::GreaterThanEq,
                             std::nullopt, slot1);
  auto first = next_family_instance(numbers);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(ast::debug(first->subscripts), "[Constant(Integer(7))]");

  // An empty domain: nothing, and no failure.
  ErrorSlot slot2;
  // The body is never called for an empty domain, so nothing can fail and the slot stays empty.
  SetFamilyInstances empty(iter_ok(ints({})), single.as<ValueKind::Lam>(), ConstraintSense::Equal, std::nullopt,
                           slot2);
  EXPECT_FALSE(empty.next().has_value());
  EXPECT_FALSE(slot2.has_value());
}

TEST(ConversionWalks, SetFamiliesStopAtTheFirstFailingElement) {
  struct Row {
    std::vector<EvalValue> elements;
    std::size_t produced;
    std::string message;
  };
  // produced counts the instances given before the failure. In the first row the good element (2,
  // "b") comes after the bad one and must not be reached, so the count is 1 and not 2.
  const Row rows[] = {
      // The body gives a number for (3, c).
      {{T({I(1), S("a")}), T({I(3), S("c")}), T({I(2), S("b")})}, 1,
       "Could not convert value from integer to Comparison"},
      // An element without a subscript form.
      {{T({I(1), S("a")}), T({I(2), identity_lambda()})}, 1, "Could not convert value from lambda to SubscriptItem"},
      {{error_value(framed_error())}, 0, "Internal error: boom."},
  };
  for (const Row& r : rows) {
    ErrorSlot slot;
    SetFamilyInstances family(iter_ok(tensor_set(r.elements)), pair_body().as<ValueKind::Lam>(),
                              ConstraintSense::Equal, std::nullopt, slot);
    std::size_t produced = 0;
    while (family.next()) ++produced;
    EXPECT_EQ(produced, r.produced) << r.message;
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->error.message(), r.message);
    // A failed family stays finished: another call gives no instance even if elements remain.
    EXPECT_FALSE(family.next().has_value());
  }

  // A side that is not a function of decision variables.
  ErrorSlot slot;
  // The comparison with a string side can be built; it fails when the side has to become a
  // function of decision variables. The body is fine as such, and the message names Function as
  // the target.
  EvalValue strings = EvalValue::lam(make_closure([](EvalValue) {
    return EvalValue::comparison(S("x"), ComparisonOp::Eql, I(1));
  }));
  SetFamilyInstances family(iter_ok(ints({1})), strings.as<ValueKind::Lam>(), ConstraintSense::Equal, std::nullopt,
                            slot);
  EXPECT_FALSE(family.next().has_value());
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->error.message(), "Could not convert value from string to Function");
}

TEST(ConversionWalks, ForallParametersAreTheItemsJsonTexts) {
  // The texts keep the kind of each item apart: the integer 2 is "2" and the float 2.0 is "2.0", a
  // string is quoted with its inner quote escaped, and a tuple becomes a JSON array. Two items of
  // different kinds therefore do not end up with the same text here.
  ConstraintSubscript subscripts = {SubscriptItem::constant(ast::Number(std::int64_t{2})),
                                    SubscriptItem::constant(ast::Number(2.0)), SubscriptItem::string("a\"b"),
                                    SubscriptItem::tuple({SubscriptItem::boolean(true)})};
  auto params = forall_parameters(subscripts);
  ASSERT_TRUE(params.ok());
  EXPECT_EQ(params.value(), (zelqa::Parameters{{"forall.0", "2"},
                                               {"forall.1", "2.0"},
                                               {"forall.2", "\"a\\\"b\""},
                                               {"forall.3", "[true]"}}));

  // A tensor item whose element count does not fit in 64 bits.
  const std::uint64_t big = std::uint64_t{1} << 32;
  model::DelayedArray<SubscriptItem> huge = model::DelayedArray<SubscriptItem>::from_fn(
      model::ArrayDims{big, big, big}, [](model::IndexView) { return SubscriptItem::boolean(true); });
  // The shape has to be refused before the elements are walked, since a walk over 2^96 of them
  // would not end in practice.
  auto failed = forall_parameters({SubscriptItem::tensor(huge)});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().error.kind(), CompilerErrorKind::JsonSerializeError);
  EXPECT_EQ(failed.error().error.message(),
            "Internal error: failed to serialize to JSON: the shape does not fit in type limits.");
  EXPECT_EQ(ast::debug(failed.error().error),
            "JsonSerializeError(\"the shape does not fit in type limits\")");
}

// Rows prepared after the records of an earlier definition: each row's
// "forall.i" parameters are its own items (none left from the row before),
// the front records stay as they were, and registration's answers complete
// the rows. A row whose parameters cannot be written keeps its failure for
// the end, and the rows after it keep only their subscripts.
TEST(ConversionWalks, PreparedRowsWriteTheirOwnParameters) {
  const auto item = [](std::int64_t i) { return SubscriptItem::constant(ast::Number(i)); };
  PreparedInstances::Records front;
  // The id appears twice, as the key of the pair and inside the constraint, and both are set to 7.
  // The rest is left at its defaults, which print as "0 == 0" with no subscripts or parameters.
  front.emplace_back(zelqa::ConstraintID(7), zelqa::Constraint{});
  front.back().second.id = zelqa::ConstraintID(7);
  PreparedInstances rows(std::move(front));
  rows.reserve(3);
  // Sense and sides follow the same rule as for families: x1 >= 4 is written as 4 - x1 <= 0.
  rows.add(ConstraintSubscript{item(4), SubscriptItem::string("a")}, ConstraintSense::GreaterThanEq, var(1), num(4),
           std::nullopt);
  rows.add(ConstraintSubscript{item(5)}, ConstraintSense::LessThanEq, var(2), num(0), std::string("d"));
  // A row without subscripts is valid and must end up with no parameters, although the rows before
  // it had some.
  rows.add(ConstraintSubscript{}, ConstraintSense::Equal, var(1), var(2), std::nullopt);
  // The record in front is not counted: size() is the number of rows added.
  ASSERT_EQ(rows.size(), 3u);
  // The subscripts are taken out for registration while the rows stay prepared; finish comes after
  // that.
  EXPECT_EQ(rows.take_subscripts().size(), 3u);
  // Answers are matched to the rows by position. The string item "a" is answered with the integer
  // 0, so the record shows [4,0] while its parameter still says "a".
  std::vector<RegisteredConstraint> registered = {
      {ConstraintId(8), {4, 0}}, {ConstraintId(9), {5}}, {ConstraintId(10), {}}};
  // finish is called on an rvalue and uses up the rows. The records it returns start with those
  // given to the constructor, so id 7 comes first.
  auto records = std::move(rows).finish(std::move(registered), "c");
  ASSERT_TRUE(records.ok());
  std::vector<std::string> texts;
  for (const auto& [id, c] : records.value()) texts.push_back(constraint_text(c));
  EXPECT_EQ(texts, (std::vector<std::string>{"7: 0 == 0 [] {}", "8: -x1 + 4 <= 0 [4,0] {forall.0=4, forall.1=\"a\"}",
                                             "9: x2 <= 0 [5] {forall.0=5}", "10: x1 - x2 == 0 [] {}"}));
  // Index 2 is the second row added, because the front record takes index 0.
  EXPECT_EQ(records.value()[2].second.description, std::optional<std::string>("d"));

  const std::uint64_t big = std::uint64_t{1} << 32;
  model::DelayedArray<SubscriptItem> huge = model::DelayedArray<SubscriptItem>::from_fn(
      model::ArrayDims{big, big, big}, [](model::IndexView) { return SubscriptItem::boolean(true); });
  PreparedInstances failing;
  failing.add(ConstraintSubscript{item(1)}, ConstraintSense::Equal, var(1), num(1), std::nullopt);
  // This row cannot write its parameters, but add reports nothing. Rows go on being accepted and
  // counted, so the size below is still 3.
  failing.add(ConstraintSubscript{SubscriptItem::tensor(huge)}, ConstraintSense::Equal, var(1), num(2), std::nullopt);
  failing.add(ConstraintSubscript{item(3)}, ConstraintSense::Equal, var(1), num(3), std::nullopt);
  EXPECT_EQ(failing.size(), 3u);
  // The kept failure is returned even though the list of answers is empty and does not match the
  // three rows.
  auto failed = std::move(failing).finish({}, "c");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().error.kind(), CompilerErrorKind::JsonSerializeError);
}

// Integer rows of a name without entries take the ids and instance
// subscripts registration is expected to answer where their records are
// written. Whatever registration then answers (the expected ids, ids it
// found, a row of another kind among them), the records are those of rows
// completed from the answers.
TEST(ConversionWalks, ExpectedRegistrationGivesTheAnsweredRecords) {
  RowSide variable;
  variable.kind = RowSide::Kind::Variable;
  variable.first = DecisionVarId(3);
  // The kind is left at its default here, and only the number is filled in; the rows then read x3
  // <= 2, stored as x3 - 2 <= 0.
  RowSide number;
  number.number = Number(std::int64_t{2});
  // Three distinct integer rows. In the text case the last one, {1, 1}, is replaced by (1, "a").
  const std::vector<std::int64_t> rows[] = {{0, 1}, {0, 2}, {1, 1}};
  struct Case {
    const char* what;
    bool expect;
    bool text_row;  // the last row has a text item
    std::vector<std::uint64_t> ids;  // registration's answers
  };
  // With an expected start of 5 the three rows foresee the ids 5, 6, 7. The table compares that
  // with no expectation at all, with a last id of 1 that is not the next new one, with a start of
  // 9, and with a last row that is not made of integers. The records must not show which of these
  // paths was taken.
  const Case cases[] = {
      {"expected ids", true, false, {5, 6, 7}},
      {"not expected", false, false, {5, 6, 7}},
      {"an id found, not new", true, false, {5, 6, 1}},
      {"other start", true, false, {9, 10, 11}},
      {"a text row", true, true, {5, 6, 7}},
  };
  for (const Case& c : cases) {
    PreparedInstances prepared;
    prepared.reserve(3);
    // The expectation is set before the first row is added, because the ids and subscripts are
    // taken while the records are written.
    if (c.expect) prepared.expect_registration(5, "f");
    for (std::size_t k = 0; k < 3; ++k) {
      if (k == 2 && c.text_row) {
        ConstraintSubscript text{SubscriptItem::constant(ast::Number(std::int64_t{1})), SubscriptItem::string("a")};
        // A row with a string item goes through add, as add_integers takes plain integers.
        prepared.add(std::move(text), ConstraintSense::LessThanEq, variable, number, std::nullopt);
        continue;
      }
      prepared.add_integers(rows[k], ConstraintSense::LessThanEq, variable, number, std::nullopt);
    }
    // The subscripts are taken before finish, as registration would need them, and whether they
    // hold integers is handed to finish along with the answers.
    const SubscriptRows taken = prepared.take_subscripts();
    std::vector<RegisteredConstraint> registered;
    for (std::size_t k = 0; k < 3; ++k) {
      // The string "a" is answered with 0, so the text row registers as {1, 0}; the integer rows
      // are answered with their own values.
      const InstanceSubscript sub =
          k == 2 && c.text_row ? InstanceSubscript{1, 0} : InstanceSubscript(rows[k].begin(), rows[k].end());
      registered.push_back({ConstraintId(c.ids[k]), sub});
    }
    auto records = std::move(prepared).finish(std::move(registered), "f", taken.holds_integers());
    ASSERT_TRUE(records.ok()) << c.what;
    std::vector<std::string> texts;
    for (const auto& [id, record] : records.value()) {
      // The key and the id inside the record must agree. An expected id that was corrected in one
      // place and not in the other would be caught here.
      EXPECT_EQ(id, record.id) << c.what;
      EXPECT_EQ(record.name, std::optional<std::string>("f")) << c.what;
      texts.push_back(constraint_text(record));
    }
    const std::string last = c.text_row ? " [1,0] {forall.0=1, forall.1=\"a\"}" : " [1,1] {forall.0=1, forall.1=1}";
    // The expected texts are built from the answered ids and not from the expected start: for the
    // answers 9, 10, 11 the records must read 9, 10, 11 although 5, 6, 7 were foreseen.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         std::to_string(c.ids[0]) + ": x3 - 2 <= 0 [0,1] {forall.0=0, forall.1=1}",
                         std::to_string(c.ids[1]) + ": x3 - 2 <= 0 [0,2] {forall.0=0, forall.1=2}",
                         std::to_string(c.ids[2]) + ": x3 - 2 <= 0" + last}))
        << c.what;
  }
}

}  // namespace eval_conversion_walks_test
}  // namespace corvane::compiler
