// Tests of dictionary key types, key sets, bounded key elements, key
// component checks, key values and their displays.
#include "corvane_model/key_types.h"

#include "corvane_ast/printer.h"
#include "corvane_model/item_types.h"
#include "corvane_model/prim_value.h"
#include "corvane_model/tests/decl_fixtures.h"
#include "support/internal_error.h"

namespace corvane::model {
namespace key_types_test {

using namespace decl_testing;

std::string conversion_message(const typing::ConversionError& e) { return e.message(); }

// Runs partial_key_element_to_total on one element per row. Plain strings and scalar kinds set no
// limit on the key values, so they are refused, and String has a wording of its own while the
// scalar kinds name themselves in the text. A range, a literal list and a category label each
// describe a bounded set of keys and convert.
TEST(KeyTypes, BoundedKeyElements) {
  struct Case {
    PartialKeyElement element;
    const char* message;  // empty: converts
  };
  const std::vector<Case> cases = {
      {PartialKeyElement{key::String{}}, "Could not convert value from undeterminate String to bounded key"},
      {PartialKeyElement{key::Scalar{KeyScalarKind::Natural}},
       "Could not convert value from unbounded key of type Natural to bounded key"},
      {PartialKeyElement{key::Scalar{KeyScalarKind::Binary}},
       "Could not convert value from unbounded key of type Binary to bounded key"},
      {PartialKeyElement{key::RangeNat{nat_expr("N")}}, ""},
      {PartialKeyElement{key::Literal{ast::Variants{sym("a")}}}, ""},
      {PartialKeyElement{key::CategoryLabel{sym("C")}}, ""},
  };
  for (const Case& c : cases) {
    auto r = partial_key_element_to_total(c.element);
    // The first character is tested because message is a plain char pointer: an empty text marks a
    // row that must convert.
    if (*c.message == '\0') {
      ASSERT_TRUE(r.ok()) << c.element.display();
      // Going back to the partial form must give the starting element, which shows that the
      // conversion loses nothing, such as the bound N of the range.
      EXPECT_EQ(r.value().to_partial(), c.element);
      continue;
    }
    // ASSERT leaves the whole test here, since the next line reads error(), which needs a failed
    // result. Rows after a failing one are then not run.
    ASSERT_FALSE(r.ok()) << c.element.display();
    EXPECT_EQ(conversion_message(r.error()), c.message);
  }
  // A tuple spec stops at its first unbounded element; key sets pass as they are.
  auto spec = PartialDictKeySpec::from_type(PartialKeyType::tuple(
      {PartialKeyElement{key::RangeNat{nat_expr("N")}}, PartialKeyElement{key::String{}},
       PartialKeyElement{key::Scalar{KeyScalarKind::Integer}}}));
  // The range in first place converts, then String fails. The third element is a scalar kind,
  // whose refusal would read `unbounded key of type ...`, so the text below also proves which
  // element was reported.
  auto total = partial_dict_key_spec_to_total(spec);
  ASSERT_FALSE(total.ok());
  EXPECT_EQ(total.error().message(), "Could not convert value from undeterminate String to bounded key");
}

// Two different failures are told apart here. A text is refused as a conversion, even "1", which
// is not parsed as a number. An integer of the wrong size is refused as out of range: binary takes
// 0 and 1, natural takes 0 and up, and integer also takes negative values such as -3.
TEST(KeyTypes, KeyComponentsAgainstScalarKinds) {
  struct Case {
    KeyScalarKind kind;
    PrimValue value;
    const char* message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {KeyScalarKind::Binary, PrimValue::integer(1), ""},
      {KeyScalarKind::Binary, PrimValue::integer(0), ""},
      {KeyScalarKind::Binary, PrimValue::integer(2), "Value `2` is out of the valid range: binary number key"},
      {KeyScalarKind::Binary, PrimValue::integer(-1), "Value `-1` is out of the valid range: binary number key"},
      {KeyScalarKind::Binary, PrimValue::string("x"), "Could not convert value from key `\"x\"` to binary key"},
      {KeyScalarKind::Natural, PrimValue::integer(7), ""},
      {KeyScalarKind::Natural, PrimValue::integer(-3), "Value `-3` is out of the valid range: natural number key"},
      {KeyScalarKind::Integer, PrimValue::integer(-3), ""},
      {KeyScalarKind::Integer, PrimValue::string("1"), "Could not convert value from key `\"1\"` to integer key"},
  };
  for (const Case& c : cases) {
    auto r = check_key_scalar_kind(c.kind, c.value);
    if (*c.message == '\0') {
      EXPECT_TRUE(r.ok()) << c.value.display();
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.value.display();
    EXPECT_EQ(r.error().message(), c.message);
  }
  // ValueOutOfRange carries its two texts.
  auto r = check_key_scalar_kind(KeyScalarKind::Binary, PrimValue::integer(2));
  // std::get throws when the error holds another alternative, so this line itself checks which
  // failure was chosen. The offending value is stored as display text, "2", not as a number.
  const auto& range = std::get<typing::conv::ValueOutOfRange>(r.error().v);
  EXPECT_EQ(range.value, "2");
  EXPECT_EQ(range.range, "binary number key");
  // kind() must agree with the alternative read above, because callers choose exception kinds from
  // it.
  EXPECT_EQ(r.error().kind(), typing::ConversionErrorKind::ValueOutOfRange);
}

// An empty optional means that the input is no key. Floats count when they are whole, so 3.0 and
// the integer 3 give the same key, while 3.5 gives none.
TEST(KeyTypes, KeyValuesFromExtractedValues) {
  using E = ExtractedKey;
  struct Case {
    const char* what;
    E input;
    std::optional<DictKey> key;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN and infinity have no integer value and give no key. 1e20 is finite and whole but lies
  // above the largest 64-bit integer, about 9.22e18, so it is clamped to that limit, and -1e20 to
  // the lower one. Tuples are one level deep: a list inside a list, or a single fractional
  // component such as 0.5, drops the whole key.
  const std::vector<Case> cases = {
      {"integer", E{std::int64_t{3}}, DictKey::prim(PrimValue::integer(3))},
      {"integral float", E{3.0}, DictKey::prim(PrimValue::integer(3))},
      {"fractional float", E{3.5}, std::nullopt},
      {"NaN", E{nan}, std::nullopt},
      {"infinity", E{std::numeric_limits<double>::infinity()}, std::nullopt},
      {"huge float saturates", E{1e20}, DictKey::prim(PrimValue::integer(std::numeric_limits<std::int64_t>::max()))},
      {"huge negative float saturates", E{-1e20},
       DictKey::prim(PrimValue::integer(std::numeric_limits<std::int64_t>::min()))},
      {"text", E{std::string("a")}, DictKey::prim(PrimValue::string("a"))},
      {"tuple", E{std::vector<E>{E{std::int64_t{1}}, E{std::string("a")}}},
       DictKey::tuple({PrimValue::integer(1), PrimValue::string("a")})},
      {"nested list", E{std::vector<E>{E{std::int64_t{1}}, E{std::vector<E>{}}}}, std::nullopt},
      {"tuple with a fraction", E{std::vector<E>{E{0.5}}}, std::nullopt},
  };
  // Both sides are optionals, so a refused row matches an empty result and nothing else.
  for (const Case& c : cases) EXPECT_EQ(dict_key_from_extracted(c.input), c.key) << c.what;
}

TEST(KeyTypes, PrimValuesAndKeysDisplayCompareAndHash) {
  // The kind of a value takes part in equality: integer 1 and text "1" must stay separate keys.
  EXPECT_NE(PrimValue::integer(1), PrimValue::string("1"));
  EXPECT_NE(DictKey::prim(PrimValue::integer(1)), DictKey::prim(PrimValue::string("1")));
  const DictKey bare = DictKey::prim(PrimValue::integer(3));
  const DictKey one = DictKey::tuple({PrimValue::integer(3)});
  // A tuple of one component is not the same key as its bare component, so x[3] and a one-element
  // tuple key are not merged.
  EXPECT_NE(bare, one);
  // Stricter than hashing needs, since unequal keys may share a hash. It pins that the tuple form
  // enters the hash, not just the component 3.
  EXPECT_NE(DictKeyHash{}(bare), DictKeyHash{}(one));
  // Equal keys built separately must hash alike, or a lookup in a hashed container would miss
  // them.
  EXPECT_EQ(DictKeyHash{}(one), DictKeyHash{}(DictKey::tuple({PrimValue::integer(3)})));
  EXPECT_EQ(bare.display(), "3");
  EXPECT_EQ(one.display(), "(3)");
  const DictKey pair = DictKey::tuple({PrimValue::integer(1), PrimValue::string("a")});
  EXPECT_EQ(pair.display(), "(1, \"a\")");
  // Quotes inside a text are escaped, so the end of the text stays visible when it stands within a
  // tuple.
  EXPECT_EQ(PrimValue::string("say \"hi\"").display(), "\"say \\\"hi\\\"\"");
  EXPECT_EQ(ast::debug(pair), "Tuple([Integer(1), String(\"a\")])");
  EXPECT_EQ(ast::debug(bare), "Prim(Integer(3))");
}

TEST(KeyTypes, KeyElementsFromSetElementTypes) {
  TypingContext ctx = declared_context();
  struct Case {
    const char* what;
    LExpr set;
    const char* key_type;  // display of the key type; empty when refused
    const char* message;
  };
  // The key type follows the type of the set's elements, not the form of the expression: S mapped
  // through a lambda still gives N. Elements that are floats or sets are refused, each with its
  // own wording.
  const std::vector<Case> cases = {
      {"range elements", u_var("S"), "N", ""},
      {"labels", u_labels("C"), "CategoryLabel(C)", ""},
      {"pairs of ranges", u_var("SP"), "(N, M)", ""},
      {"elements of another set", u_map(u_lam(u_v()), u_var("S")), "N", ""},
      {"floats", u_var("SF"), "", "Could not convert value from float to Dictionary key"},
      {"sets", u_var("SS"), "", "`use as a partial dictionary key` is not supported for type `Set[natural]`"},
  };
  for (const Case& c : cases) {
    auto r = DictKeyExpression::from_expression(ctx, c.set);
    if (*c.key_type != '\0') {
      ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().error.message();
      EXPECT_EQ(display(r.value().key_type), c.key_type) << c.what;
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().error.message(), c.message) << c.what;
    // A refused key type is reported without frames; a frame pushed on this path would change what
    // the user sees.
    EXPECT_TRUE(r.error().call_stack.frames.empty()) << c.what;
  }
}

TEST(KeyTypes, TotalKeyElementsFromExpressions) {
  TypingContext ctx = declared_context();
  // A list of string literals: its texts, first occurrence kept.
  auto literal = model_success(total_key_element_from_expr(
      success(ctx.infer(u_list({u_str("b"), u_str("a"), u_str("b")})))));
  // Repeats are dropped but nothing is sorted: b, a, b gives b, a.
  EXPECT_EQ(literal.display(), "Literal[\"b\", \"a\"]");
  // A static natural: a range below it.
  EXPECT_EQ(model_success(total_key_element_from_expr(success(ctx.infer(u_var("N"))))).display(), "N");
  // A list of numbers is tried as a natural and fails as one.
  auto refused = model_failure(total_key_element_from_expr(success(ctx.infer(u_list({u_int(1), u_int(2)})))));
  // rfind with position 0 is a prefix test. The rest of the message names the inferred type and is
  // left open here.
  EXPECT_EQ(refused.error.message().rfind("Could not match actual type `", 0), 0u) << refused.error.message();
  // Key descriptions of decision variables: a tuple, one element, a set.
  EXPECT_EQ(display(model_success(total_dict_key_spec_from_expr(ctx, u_var("pair")))), "(pair[0], pair[1])");
  // A tuple literal gives its components as written, a whole label set
  // among them its labels.
  EXPECT_EQ(display(model_success(total_dict_key_spec_from_expr(ctx, u_tuple({u_int(3), u_var("N")})))), "(3, N)");
  EXPECT_EQ(display(model_success(total_dict_key_spec_from_expr(ctx, u_tuple({u_var("N"), u_labels("C")})))),
            "(N, CategoryLabel(C))");
  // So is a label set alone, not a set expression over its labels.
  EXPECT_EQ(display(model_success(total_dict_key_spec_from_expr(ctx, u_labels("C")))), "CategoryLabel(C)");
  // A tuple with a component that is no bounded element is taken as a set
  // (of pairs).
  EXPECT_EQ(display(model_success(total_dict_key_spec_from_expr(ctx, u_tuple({u_var("N"), u_var("S")})))),
            "set((N, S)): (natural, N)");
  EXPECT_EQ(display(model_success(total_dict_key_spec_from_expr(ctx, u_var("M")))), "M");
  // A set is shown as its expression followed by its key type, while the natural M above is shown
  // as a bare bound.
  EXPECT_EQ(display(model_success(total_dict_key_spec_from_expr(ctx, u_var("S")))), "S: N");
  // Neither a key nor a set: the key-set attempt's error is the result.
  auto bad = model_failure(total_dict_key_spec_from_expr(ctx, u_var("f")));
  EXPECT_EQ(bad.error.kind(), ModelErrorKind::TypeError);
}

TEST(KeyTypes, Displays) {
  const PartialKeyType t = PartialKeyType::tuple(
      {PartialKeyElement{key::Scalar{KeyScalarKind::Binary}}, PartialKeyElement{key::String{}},
       PartialKeyElement{key::Literal{ast::Variants{sym("a"), sym("q\"")}}}, PartialKeyElement{key::CategoryLabel{sym("C")}},
       PartialKeyElement{key::RangeNat{nat_expr("N")}}});
  EXPECT_EQ(display(t), "(binary, String, Literal[\"a\", \"q\\\"\"], CategoryLabel(C), N)");
  EXPECT_EQ(display(PartialKeyType::tuple({})), "()");
  // Names from this function are capitalised, whereas display writes the same kinds in lower case,
  // as `binary` in the tuple above.
  EXPECT_EQ(key_scalar_kind_name(KeyScalarKind::Integer), "Integer");
  EXPECT_EQ(ast::debug(PartialDictKeySpec::from_type(PartialKeyType::prim(PartialKeyElement{key::String{}}))),
            "Type(Prim(String))");
}

}  // namespace key_types_test
}  // namespace corvane::model
