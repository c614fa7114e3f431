// Messages of the compiler's errors, of its decision-variable and
// constraint tables and of random-data generation, with the printed forms
// of their fields: sorted name lists, quoted string subscripts, shapes and
// key sets, fixed values, derived-constraint descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "corvane_model/tests/decl_fixtures.h"
#include "corvane_model/tests/problem_fixtures.h"
#include "corvane_zelqa_compiler/domains/dict_keys.h"
#include "corvane_zelqa_compiler/errors/compiler_error.h"

namespace corvane::compiler {
namespace compiler_error_texts_test {

using model::PrimValue;

// Makes errors with fixed field values, prints them and compares whole strings, so a change of
// wording, spacing or quoting in a message fails here. The tests are mostly tables of an error and
// its text, run by a loop that goes on after a mismatch. Message and debug output are separate
// forms with separate tests: the first is prose that sorts, quotes or leaves out fields, the
// second spells out variants and fields. One test prints into a sink that runs out of room, to
// check the result of `fmt`.
Symbol sym(const char* s) { return Symbol::intern(s); }

// An empty list makes the subscript of a scalar. It prints as `()` where a message shows the
// subscript by itself, and disappears where it would follow a name, leaving `x` instead of
// `x[...]`.
Subscript sub(std::vector<PrimValue> elements) { return Subscript(std::move(elements)); }
PrimValue i(std::int64_t v) { return PrimValue::integer(v); }
PrimValue s(std::string v) { return PrimValue::string(std::move(v)); }

DecisionVarDomain shape(std::vector<std::uint64_t> dims) { return DecisionVarDomain::shape(std::move(dims)); }
// Pairs whose first part is below 2 and whose second is below 3. This domain prints as `(2, 3)`
// and is called keys, while shape({2, 3}) prints as `(2,3)` without the space and is called a
// shape; the expected texts depend on that difference.
DecisionVarDomain keys_2_by_3() {
  return DecisionVarDomain::from_dict_keys(
      DictKeys::make(DictKeysDomain::product({KeyComponentDomain::range_nat(2), KeyComponentDomain::range_nat(3)})));
}

// `text` owns its characters because some rows fill it from another error's message() and not from
// a literal.
struct Case {
  CompilerError error;
  std::string text;
};

// EXPECT and not ASSERT, so that one wrong text does not hide the rows after it. The rows have no
// label of their own; the error's kind name says which one failed.
void expect_messages(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.text) << c.error.kind_name();
}

TEST(CompilerErrorTexts, OwnVariants) {
  // A placeholder with zero axes, that is a scalar. The missing-value message prints its
  // declaration, and the `, )` at the end of that declaration belongs to the exact text.
  const model::Placeholder n =
      model::decl_testing::array_placeholder("N", 0, std::nullopt, model::PlaceholderDtype::scalar(ast::ScalarKind::Natural));
  // Name lists whose order carries no meaning come out sorted: candidates b, a print as `a, b`,
  // and zeta, alpha, mu as `alpha, mu, zeta`. The rows pass them unsorted, since a sorted input
  // would not show whether the printing sorts. Some fields are not shown at all: of BoundVar{2, 5}
  // the message has just the 2.
  expect_messages({
      {CompilerError::dangling_bound_variable(ast::BoundVar{2, 5}, {}),
       "Internal error: dangling bound variable `bvar(2)` found while evaluating an expression."},
      {CompilerError::missing_placeholder_value(sym("N"), n),
       "Missing value for placeholder `N` (declared as Placeholder(name=N, ndim=0, dtype=Scalar(Natural), "
       "jagged=false, )).\n\nPossible fix: provide a value for it in the instance data."},
      {CompilerError::undefined_instance_value(sym("zz"), {sym("b"), sym("a")}),
       "Unknown instance data entry `zz`; expected one of: a, b"},
      {CompilerError::undefined_instance_value(sym("zz"), {}),
       "Unknown instance data entry `zz`; the model declares no placeholders or category labels, so it accepts no "
       "instance data"},
      {CompilerError::missing_category_label(sym("L")),
       "Missing value for category label `L`.\n\nPossible fix: provide its labels in the instance data or "
       "generation config."},
      {CompilerError::conflicting_name_with_non_placeholder(sym("x"), model::NamespaceItemKind::DecisionVariable),
       "Instance data entry `x` conflicts with an existing decision variable of the same name.\n\nOnly placeholders "
       "and category labels can receive instance data."},
      {CompilerError::conflicting_name_with_non_placeholder(sym("e"), model::NamespaceItemKind::NamedExpr),
       "Instance data entry `e` conflicts with an existing named expression of the same name.\n\nOnly placeholders "
       "and category labels can receive instance data."},
      // The cycle keeps the order it was found in; the kinds are not shown.
      {CompilerError::cyclic_parameter_dependency({{model::ParameterRef::Kind::Placeholder, sym("b")},
                                                   {model::ParameterRef::Kind::NamedExpr, sym("a")},
                                                   {model::ParameterRef::Kind::Placeholder, sym("b")}}),
       "Cyclic dependency between model parameters: b -> a -> b.\n\nPossible fix: break the cycle by removing one of "
       "the references forming the cycle."},
      {CompilerError::impossible("Dict evaluation not implemented"),
       "Internal error: Dict evaluation not implemented."},
      {CompilerError::index_out_of_bound(5, 0, 3), "Index 5 is out of bounds for axis 0, which has size 3"},
      {CompilerError::step_cannot_be_zero("range"),
       "The step of a range cannot be zero.\n\nPossible fix: use a non-zero step."},
      {CompilerError::empty_fold(ast::OverloadedFoldOp::Min),
       "`min` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, or array is "
       "non-empty."},
      {CompilerError::json_serialize("key must be a string"),
       "Internal error: failed to serialize to JSON: key must be a string."},
      {CompilerError::zelqa("duplicate id 3"), "Failed to build the ZELQA instance: duplicate id 3"},
      {CompilerError::len_at_exceeds_dimension(3, 2),
       "Internal error: `len_at(3)` exceeds the 2 dimension(s) of the array.\n\nThis should have been caught by the "
       "type checker."},
      {CompilerError::positive_len_at_on_jagged_array(1),
       "Internal error: `len_at(1)` on a jagged array (only `len_at(0)` is allowed).\n\nThis should have been caught "
       "by the type checker."},
      {CompilerError::undefined_fixed_variable({sym("zeta"), sym("alpha"), sym("mu")}),
       "Unknown decision variable(s) in `fixed_variables`: alpha, mu, zeta.\n\nOnly variables defined in the problem "
       "can be fixed."},
      {CompilerError::zelqa_constraint_hint("unknown constraint 4"),
       "Internal error: failed to register constraint hints on the ZELQA instance: unknown constraint 4."},
  });
}

TEST(CompilerErrorTexts, FixedValueMessages) {
  // Three mismatches between a fixed value and its variable: a subscript outside the domain, a
  // scalar for an indexed variable, and a subscript on a scalar one. The message says shape or
  // keys according to the kind of domain. Subscript {5, "k"} misses shape (2,3) because 5 is not
  // below 2 and "k" is no integer; {9, 0} misses the keys because 9 is not below 2. A quote or
  // backslash inside a string subscript is escaped, so `a"b\` prints as `"a\"b\\"`.
  expect_messages({
      {CompilerError::fixed_value_out_of_domain(sym("x"), 1.0, sub({i(5), s("k")}), shape({2, 3})),
       "The fixed value `1` is assigned to `x[5, \"k\"]`, which is outside the shape `(2,3)` of decision variable "
       "`x`.\n\nPossible fix: use a subscript within the variable's shape or declared keys."},
      {CompilerError::fixed_value_out_of_domain(sym("x"), 0.5, sub({i(9), i(0)}), keys_2_by_3()),
       "The fixed value `0.5` is assigned to `x[9, 0]`, which is outside the keys `(2, 3)` of decision variable "
       "`x`.\n\nPossible fix: use a subscript within the variable's shape or declared keys."},
      {CompilerError::scalar_fixed_value_for_indexed_variable(sym("x"), 2.0, shape({4})),
       "The scalar fixed value `2` is assigned to the non-scalar decision variable `x`, which has shape `(4)`.\n\n"
       "Possible fix: fix each element individually."},
      {CompilerError::scalar_fixed_value_for_indexed_variable(sym("x"), -1.25, keys_2_by_3()),
       "The scalar fixed value `-1.25` is assigned to the non-scalar decision variable `x`, which has keys `(2, 3)`."
       "\n\nPossible fix: fix each element individually."},
      {CompilerError::subscripted_fixed_value_for_scalar_variable(sym("y"), 3.0, sub({s("a\"b\\")})),
       "The fixed value `3` is assigned to `y[\"a\\\"b\\\\\"]`, but `y` is a scalar decision variable.\n\nPossible "
       "fix: assign it to `y` directly."},
  });
  // Special and large values print without exponent or fraction where
  // they have none.
  const struct {
    // 1e20 is written out as a 1 with twenty zeros, and 1e-7 with six zeros between the point and
    // the 1. NaN is capitalised as shown, while the infinities are in lower case.
    double value;
    const char* text;
  } values[] = {{std::nan(""), "NaN"},
                {std::numeric_limits<double>::infinity(), "inf"},
                {-std::numeric_limits<double>::infinity(), "-inf"},
                {1e20, "100000000000000000000"},
                {0.1, "0.1"},
                {1e-7, "0.0000001"}};
  for (const auto& v : values) {
    // Any error with a number in it would do here; this one puts the value near the start of its
    // text, where it is easy to cut out.
    const std::string msg =
        CompilerError::subscripted_fixed_value_for_scalar_variable(sym("y"), v.value, sub({i(1)})).message();
    // The text before the number, opening backtick included, is 17 characters long, so the search
    // from position 17 starts at the number's first character and finds the closing backtick. The
    // + 1 keeps that backtick in the piece. For 0.1 it is found at 20, and the piece is 21
    // characters long. Rewording the start of the message means changing the 17 as well.
    EXPECT_EQ(msg.substr(0, msg.find('`', 17) + 1), "The fixed value `" + std::string(v.text) + "`") << v.text;
  }
}

TEST(CompilerErrorTexts, WrappedErrorsPrintTheirOwnMessage) {
  // The inner errors are named because the rows below use each twice: once wrapped, and once for
  // the text it prints by itself. The two must be equal, so wrapping may add neither prefix nor
  // suffix.
  const typing::TypeError unbound = typing::te::UnboundVariable{sym("z"), {}};
  const typing::ConversionError conv = typing::ConversionError::divide_by_zero("x0");
  const model::DelayedArrayError tensor = model::DelayedArrayError::shape_mismatch({2}, {3});
  const DVarNamespaceError dvar = DVarNamespaceError::unknown_name("w");
  const std::vector<Case> cases = {
      {CompilerError::type_error(unbound), unbound.message()},
      {CompilerError::conversion(conv), conv.message()},
      {CompilerError::tensor(tensor), tensor.message()},
      {CompilerError::dvar_namespace(dvar), dvar.message()},
      {CompilerError::constraint_namespace(ConstraintNamespaceError::unknown_name("c")),
       "Unknown constraint name `c`: no matching constraint was found in the compiled model"},
      {CompilerError::constraint_detection(ConstraintDetectionError::out_of_domain("1, 2", "c")),
       "Internal error: the subscript `1, 2` for constraint `c` is out of domain."},
  };
  expect_messages(cases);
  // Comparing a wrapped error with its own inner message would still pass if both changed
  // together; this line ties one of them to a literal.
  EXPECT_EQ(conv.message(), "Division by zero: `x0 / 0`");
}

TEST(CompilerErrorTexts, DecisionVariableTable) {
  // Subscripts have two printed forms here. A range error shows them in parentheses without
  // spaces, `(1,2)`; an invalid variable shows them in brackets after its name, `x[1, "k"]`.
  // Strings are quoted in both, and line breaks and tabs inside them are escaped. Subscript (1,2)
  // is outside shape (1,1) because an axis of size 1 has index 0 and no other.
  const struct {
    DVarNamespaceError error;
    std::string text;
  } cases[] = {
      {DVarNamespaceError::unknown_id(DecisionVarId(42)), "Internal error: unknown decision variable ID 42."},
      {DVarNamespaceError::unknown_name("w"),
       "Unknown decision variable name `w`.\n\nNo decision variable with this name is registered in the compiler."},
      {DVarNamespaceError::already_registered_name(sym("x")),
       "Internal error: decision variable `x` is registered twice."},
      {DVarNamespaceError::subscript_out_of_range("x", sub({i(5)}), "variable's domain", shape({3})),
       "Subscript `(5)` for decision variable `x` is not covered by the variable's domain (`(3)`)"},
      {DVarNamespaceError::subscript_out_of_range("x", sub({i(1), i(2)}), "variable's domain", shape({1, 1})),
       "Subscript `(1,2)` for decision variable `x` is not covered by the variable's domain (`(1,1)`)"},
      {DVarNamespaceError::subscript_out_of_range("x", sub({}), "variable's domain", shape({})),
       "Subscript `()` for decision variable `x` is not covered by the variable's domain (`()`)"},
      {DVarNamespaceError::subscript_out_of_range("x", sub({s("q\"\\\n\t")}), "variable's domain", keys_2_by_3()),
       "Subscript `(\"q\\\"\\\\\\n\\t\")` for decision variable `x` is not covered by the variable's domain "
       "(`(2, 3)`)"},
      {DVarNamespaceError::bound_error("lower(NaN) or upper(10) never be NAN"),
       "Invalid bound for a decision variable: lower(NaN) or upper(10) never be NAN"},
      {DVarNamespaceError::invalid_decision_var(sym("x"), sub({}), "lower bound above upper bound"),
       "Invalid decision variable `x`: lower bound above upper bound.\n\nPossible fix: check the declared bounds and "
       "any value given in `fixed_variables`."},
      {DVarNamespaceError::invalid_decision_var(sym("x"), sub({i(1), s("k")}), "fixed value out of bounds"),
       "Invalid decision variable `x[1, \"k\"]`: fixed value out of bounds.\n\nPossible fix: check the declared "
       "bounds and any value given in `fixed_variables`."},
      {DVarNamespaceError::conversion(typing::ConversionError::shape_error("the shape does not fit in type limits")),
       "Invalid array shape while constructing an array: the shape does not fit in type limits.\n\nPossible fix: "
       "ensure the data matches the declared shape."},
  };
  // Four rows share the variant for a subscript out of range, so the name alone does not tell
  // which failed; the two texts that gtest prints do.
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text) << c.error.variant_name();
}

TEST(CompilerErrorTexts, ConstraintTable) {
  namespace dcs = derived_constraint_source;
  const model::Problem p = model::testing::sample_problem();
  // The constraint `x <= 1`, built over the sample problem. As an origin it prints its full
  // declaration with name, sense and both sides, where a derived origin prints a short phrase.
  const auto user = std::make_shared<const model::Constraint>(
      model::testing::single(p, "c", model::testing::u_le(model::testing::u_var("x"), model::testing::u_int(1))));
  // A derived origin carries ids, not names: variable 3 and the constraint 7 it came from. The
  // message can therefore refer to them just by number.
  const ConstraintOrigin one_hot =
      ConstraintOrigin::derived({dcs::DuplicatedOneHotVariables{DecisionVarId(3), ConstraintId(7)}});
  const ConstraintOrigin sos1 =
      ConstraintOrigin::derived({dcs::DuplicatedSOS1Variables{DecisionVarId(4), {ConstraintId(1), ConstraintId(2)}}});
  // Without source constraints the list is printed empty, as `(from constraints )`, rather than
  // left out.
  const ConstraintOrigin sos1_none = ConstraintOrigin::derived({dcs::DuplicatedSOS1Variables{DecisionVarId(4), {}}});
  const ConstraintOrigin other = ConstraintOrigin::derived({dcs::Other{"c2"}});
  // The number 1 and the string "a", printed as `1, "a"`: quotes go around the string but not the
  // number.
  const ConstraintSubscript one_two = {model::SubscriptValue::constant(1), model::SubscriptValue::string("a")};
  // A single element that is itself a tuple. It prints flat, as `1, 2.5`, the way two separate
  // elements would.
  const ConstraintSubscript tuple = {model::SubscriptValue::tuple(
      {model::SubscriptValue::constant(1), model::SubscriptValue::constant(2.5)})};

  const struct {
    // In a conflicting definition the third argument is the origin already registered and the
    // fourth the new one. Swapping them would still give a sentence that reads well but has the
    // two the wrong way round. In a size error the expected count is passed in, while the `got`
    // count is the length of the subscript: one_two against 1 prints `got 2 (1, "a")`.
    ConstraintNamespaceError error;
    std::string text;
  } cases[] = {
      {ConstraintNamespaceError::unknown_id(ConstraintId(9)), "Internal error: unknown constraint ID 9."},
      {ConstraintNamespaceError::unknown_name("c"),
       "Unknown constraint name `c`: no matching constraint was found in the compiled model"},
      {ConstraintNamespaceError::conflicting_definition("c", one_two, ConstraintOrigin::user_input(user), one_hot),
       "Constraint `c` already has a conflicting definition for subscript 1, \"a\".\n\n  existing: "
       "Constraint(name=\"c\", sense=LESS_THAN_EQUAL, left=x, right=1)\n  new: derived one-hot constraint for "
       "decision variable 3 (from constraint 7)"},
      {ConstraintNamespaceError::conflicting_definition("c", {}, sos1, other),
       "Constraint `c` already has a conflicting definition for subscript .\n\n  existing: derived SOS1 constraint "
       "for decision variable 4 (from constraints 1, 2)\n  new: derived constraint from c2"},
      {ConstraintNamespaceError::conflicting_definition("c", tuple, sos1_none, other),
       "Constraint `c` already has a conflicting definition for subscript 1, 2.5.\n\n  existing: derived SOS1 "
       "constraint for decision variable 4 (from constraints )\n  new: derived constraint from c2"},
      {ConstraintNamespaceError::subscript_size_error("c", 2, {}),
       "Constraint `c` received an inconsistent number of subscripts: expected 2, got 0 ()"},
      {ConstraintNamespaceError::subscript_size_error("c", 1, one_two),
       "Constraint `c` received an inconsistent number of subscripts: expected 1, got 2 (1, \"a\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text) << c.error.variant_name();
}

TEST(CompilerErrorTexts, InstanceGeneration) {
  namespace ige = instance_generation_error;
  using B = RangeBound<double>;
  using N = RangeBound<std::uint64_t>;
  // A float array with one axis, needed just for the last row, which prints its declaration.
  const model::Placeholder v =
      model::decl_testing::array_placeholder("v", 1, std::nullopt, model::PlaceholderDtype::scalar(ast::ScalarKind::Float));
  const struct {
    // Ranges print as intervals, with a square bracket for an included end and a round one for an
    // excluded or unbounded end. No integer lies strictly between 0.5 and 1, and nothing at or
    // below -2 is a natural number under 3. Making an error does not test the range it is given;
    // it is printed as it stands. The expression for an upper bound is optional, and the sentence
    // still reads correctly without it.
    InstanceGenerationError error;
    std::string text;
  } cases[] = {
      {{ige::EmptyRangeNatTypeInRandomGeneration{std::nullopt}},
       "Cannot generate a random value of type `RangeNat<0>`: this type contains no values.\n\nPossible fix: make sure "
       "that the expression specifying the upper bound is a nonzero natural number."},
      {{ige::EmptyRangeNatTypeInRandomGeneration{model::decl_testing::nat_expr("N").expr()}},
       "Cannot generate a random value of type `RangeNat<0>`: this type contains no values.\n\nPossible fix: make sure "
       "that the expression `N` specifying the upper bound is a nonzero natural number."},
      {{ige::EmptyCategoryLabelTypeInRandomGeneration{sym("C")}},
       "Cannot generate a random value for category label `C`: it has no labels defined\n\nPossible fix: give `C` a "
       "non-empty keys list or a size of at least 1 in the generation options."},
      {{ige::EmptyValueRangeInRandomGeneration{ValueRange{B::excluded(0.5), B::excluded(1.0)},
                                               model::ResolvedDtype{ast::ScalarKind::Integer}}},
       "Cannot generate a random scalar of type `integer`: the value range hint `(0.5, 1)` contains no value of that "
       "type"},
      {{ige::EmptyValueRangeInRandomGeneration{ValueRange{B::unbounded(), B::included(-2.0)},
                                               model::ResolvedDtype{model::ResolvedDtype::RangeNat{3, nullptr}}}},
       "Cannot generate a random scalar of type `RangeNat<3>`: the value range hint `(-inf, -2]` contains no value of "
       "that type"},
      {{ige::EmptySizeRangeInRandomGeneration{SizeRange{N::included(4), N::unbounded()}}},
       "Cannot generate a random collection: the size range hint `[4, inf)` is empty.\n\nPossible fix: give the size "
       "hint a non-empty range in the generation options."},
      {{ige::MissingPlaceholderSchema{sym("v"), v}},
       "Internal error: no schema found for placeholder `v` (declared as Placeholder(name=v, ndim=1, "
       "dtype=Scalar(Float), jagged=false, )) while generating random instance data."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.text) << c.error.variant_name();
    // The same error inside a CompilerError has to read exactly as it does alone, for each row.
    EXPECT_EQ(CompilerError::instance_generation(c.error).message(), c.text) << c.error.variant_name();
  }
}

// A sink that refuses every write once `limit` characters are written.
class ShortSink final : public ast::TextSink {
 public:
  explicit ShortSink(std::size_t limit) : limit_(limit) {}
  bool write(std::string_view text) override {
    // A piece that does not fit is refused whole, leaving `written` as it was. With limit 10 and 8
    // characters written, a piece of 2 is still taken, since 10 is not above 10, while one of 3 is
    // refused. An empty piece passes even when the sink is full.
    if (written.size() + text.size() > limit_) return false;
    written += text;
    return true;
  }
  std::string written;

 private:
  std::size_t limit_;
};

TEST(CompilerErrorTexts, AWriterFailureIsPassedBack) {
  // Ten characters are fewer than any of the three messages needs, so a write is refused on the
  // way and `fmt` has to return false. Each call gets a sink of its own, because a sink keeps what
  // it has taken and a used one would have less room.
  ShortSink a(10);
  EXPECT_FALSE(DVarNamespaceError::subscript_out_of_range("x", sub({i(5)}), "variable's domain", shape({3})).fmt(a));
  ShortSink b(10);
  EXPECT_FALSE(ConstraintNamespaceError::subscript_size_error("c", 2, {}).fmt(b));
  ShortSink c(10);
  EXPECT_FALSE(CompilerError::index_out_of_bound(5, 0, 3).fmt(c));
  // The counterpart: the same error as for `c`, whose message is 53 characters long, now fits. It
  // shows that the false above came from the sink and not from the error.
  ShortSink d(1000);
  EXPECT_TRUE(CompilerError::index_out_of_bound(5, 0, 3).fmt(d));
}

TEST(CompilerErrorTexts, DebugForms) {
  namespace dcs = derived_constraint_source;
  // A single unnamed field follows its variant in parentheses, `UnknownId(DecisionVarId(3))`, and
  // named fields stand in braces. Wrapping stays visible here, as in
  // `DVarNamespaceError(UnknownName("w"))`, whereas message() prints the inner text alone. Strings
  // are quoted, and ids and subscripts keep the name of their type.
  const struct {
    // Holds the finished string, not the error, so that errors of different types fit into one
    // table.
    std::string debug;
    const char* want;
  } cases[] = {
      {ast::debug(DVarNamespaceError::subscript_out_of_range("x", sub({i(5)}), "variable's domain", shape({3}))),
       "SubscriptOutOfRange { name: \"x\", subscript: Subscript([Integer(5)]), what: \"variable's domain\", shape: "
       "Shape([3]) }"},
      {ast::debug(DVarNamespaceError::unknown_id(DecisionVarId(3))), "UnknownId(DecisionVarId(3))"},
      {ast::debug(DVarNamespaceError::already_registered_name(sym("x"))), "AlreadyRegisteredName(\"x\")"},
      {ast::debug(ConstraintNamespaceError::subscript_size_error("c", 1, {model::SubscriptValue::string("a")})),
       "SubscriptSizeError { name: \"c\", expected: 1, subscript: ConstraintSubscript([String(\"a\")]) }"},
      {ast::debug(ConstraintOrigin::derived({dcs::DuplicatedSOS1Variables{DecisionVarId(4), {ConstraintId(1)}}})),
       "Derived(DuplicatedSOS1Variables { dec_var_id: DecisionVarId(4), constraint_ids: [ConstraintId(1)] })"},
      {ast::debug(CompilerError::index_out_of_bound(5, 0, 3)), "IndexOutOfBound { index: 5, dim: 0, size: 3 }"},
      {ast::debug(CompilerError::zelqa("bad")), "ZelqaError(\"bad\")"},
      {ast::debug(CompilerError::undefined_instance_value(sym("zz"), {sym("a")})),
       "UndefinedInstanceValue { name: \"zz\", candidates: [\"a\"] }"},
      {ast::debug(CompilerError::dvar_namespace(DVarNamespaceError::unknown_name("w"))),
       "DVarNamespaceError(UnknownName(\"w\"))"},
      {ast::debug(CompilerError::instance_generation(
           {instance_generation_error::EmptySizeRangeInRandomGeneration{
               SizeRange{RangeBound<std::uint64_t>::included(1), RangeBound<std::uint64_t>::excluded(1)}}})),
       "InstanceGenerationError(EmptySizeRangeInRandomGeneration { range: SizeRange { start: Included(1), end: "
       "Excluded(1) } })"},
  };
  // No row label is needed, as each debug string starts with the name of its variant.
  for (const auto& c : cases) EXPECT_EQ(c.debug, c.want);
}

}  // namespace compiler_error_texts_test
}  // namespace corvane::compiler
