// Dictionary instance data: key checks per key element type and key shape,
// the entry conversion (key before value, equal keys merged), and the
// dictionary forms of whole placeholders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/typed_free_var.h"
#include "corvane_typing/builders.h"
#include "corvane_zelqa_compiler/construction/dict_key_checks.h"
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"
#include "corvane_zelqa_compiler/tests/instance_data_test_util.h"

namespace corvane::compiler {
namespace instance_data_dict_test {

using namespace testing_data;
using model::DictKey;
using model::PartialKeyElement;
using model::PrimValue;
using model::TotalKeyElement;

// Checks dictionary keys first on their own and then as part of whole conversions. Keys go through
// check_key_component for a single component and check_dict_key for a key's shape, and both
// outcomes are reduced to "ok" or the error text. Whole dictionaries go through
// convert_placeholder_value, whose entries run prints in stored order, so order and merging are
// visible in the expected strings. The label table from labels_with_c serves the component checks
// and the whole conversions.
PrimValue Ik(std::int64_t i) { return PrimValue::integer(i); }
PrimValue Sk(std::string s) { return PrimValue::string(std::move(s)); }

model::key::Literal literal(std::vector<std::string> names) {
  model::key::Literal l;
  // The names are passed in any order, but messages list them sorted: {"b", "a"} is reported as
  // "one of a, b".
  for (const auto& n : names) l.variants.insert(Symbol::intern(n));
  return l;
}

// A range of naturals bounded by the placeholder `N`.
model::key::RangeNat range_of_n() {
  // N is a free variable without a value, so the key check has no number to compare against. 7
  // passes, and of the integers only negative ones are refused.
  return model::key::RangeNat{model::StaticNaturalExpression::trusted(model::typed_free_var(
      Symbol::intern("N"), typing::scalar(ast::Stage::Static, ast::ScalarKind::Natural), ast::LaTeXMetadata()))};
}

CategoryLabelTable labels_with_c() {
  CategoryLabelTable t;
  // Text and integer labels are mixed on purpose for the messages: they are listed in text order,
  // which puts 10 before 9, and not in the order given here.
  t.emplace(Symbol::intern("C"), label_def("C", {Sk("b"), Sk("a"), Ik(10), Ik(9)}));
  return t;
}

std::string check(const PartialKeyElement& e, const PrimValue& key) {
  // A fresh table is built for each call, so no check can affect the next.
  auto r = check_key_component(e, labels_with_c(), key);
  return r.ok() ? std::string("ok") : r.error().message();
}

TEST(InstanceDataDictKeys, Components) {
  const PartialKeyElement range{range_of_n()};
  const PartialKeyElement text{model::key::String{}};
  const PartialKeyElement lit{literal({"b", "a"})};
  const PartialKeyElement label{model::key::CategoryLabel{Symbol::intern("C")}};
  // No label of this name is in the table, so even a plausible key must fail, with a message
  // naming the label.
  const PartialKeyElement unknown{model::key::CategoryLabel{Symbol::intern("Unknown")}};
  const PartialKeyElement binary{model::key::Scalar{model::KeyScalarKind::Binary}};
  struct Case {
    // Points at one of the locals above, which outlive the table.
    const PartialKeyElement* element;
    PrimValue key;
    std::string want;
  };
  // A key of the wrong kind gives a conversion error, while one of the right kind with a bad value
  // gives a range error. For the label, the text "9" gives a range error, because labels may be
  // text or integers; it still does not match the integer 9.
  const std::vector<Case> cases = {
      {&range, Ik(7), "ok"},
      {&range, Ik(0), "ok"},
      {&range, Ik(-1), "Value `-1` is out of the valid range: Natural number less than N"},
      {&range, Sk("x"), could_not("key `x`", "natural number less than N")},
      {&text, Sk("x"), "ok"},
      {&text, Ik(3), could_not("integer key `3`", "string key")},
      {&lit, Sk("a"), "ok"},
      {&lit, Sk("c"), "Value `c` is out of the valid range: one of a, b"},
      {&lit, Ik(3), could_not("integer key `3`", "string key in [a, b]")},
      {&label, Sk("a"), "ok"},
      {&label, Ik(9), "ok"},
      {&label, Sk("9"), "Value `9` is out of the valid range: one of 10, 9, a, b"},
      {&label, Sk("z"), "Value `z` is out of the valid range: one of 10, 9, a, b"},
      {&unknown, Sk("a"), could_not("key `a`", "category label key for undefined label `Unknown`")},
      {&binary, Ik(1), "ok"},
      {&binary, Ik(2), "Value `2` is out of the valid range: binary number key"},
  };
  for (const Case& c : cases) EXPECT_EQ(check(*c.element, c.key), c.want) << c.key.display();
  // Total elements check exactly as their partial forms.
  auto total = check_key_component(TotalKeyElement{literal({"b", "a"})}, labels_with_c(), Ik(3));
  ASSERT_FALSE(total.ok());
  EXPECT_EQ(total.error().message(), could_not("integer key `3`", "string key in [a, b]"));
}

TEST(InstanceDataDictKeys, KeyShapes) {
  // One key type takes a single natural, the other a pair of a natural and one of two names, so
  // wrong shapes can be tried in both directions.
  const auto prim = model::PartialKeyType::prim(PartialKeyElement{model::key::Scalar{model::KeyScalarKind::Natural}});
  const auto pair = model::PartialKeyType::tuple({PartialKeyElement{model::key::Scalar{model::KeyScalarKind::Natural}},
                                                  PartialKeyElement{literal({"p", "q"})}});
  auto msg = [](const model::PartialKeyType& t, const DictKey& k) {
    // An empty label table is enough, as neither key type refers to a label.
    auto r = check_dict_key(t, CategoryLabelTable{}, k);
    return r.ok() ? std::string("ok") : r.error().message();
  };
  EXPECT_EQ(msg(prim, DictKey::prim(Ik(1))), "ok");
  EXPECT_EQ(msg(prim, DictKey::tuple({Ik(1), Ik(2)})), could_not("tuple key `(1, 2)`", "primitive key of type natural"));
  EXPECT_EQ(msg(pair, DictKey::tuple({Ik(1), Sk("p")})), "ok");
  // A single key and a tuple of three are refused in the same way by a pair type. The message
  // shows the key in its debug form, unlike the one for a primitive key type above.
  EXPECT_EQ(msg(pair, DictKey::prim(Ik(5))), could_not("key Prim(Integer(5))", "tuple key with 2 components"));
  EXPECT_EQ(msg(pair, DictKey::tuple({Ik(1), Ik(2), Ik(3)})),
            could_not("key Tuple([Integer(1), Integer(2), Integer(3)])", "tuple key with 2 components"));
  // The first component passes, the second fails.
  EXPECT_EQ(msg(pair, DictKey::tuple({Ik(1), Sk("r")})), "Value `r` is out of the valid range: one of p, q");
}

PlaceholderValueSpec partial_dict(model::PartialKeyType keys, model::ResolvedDtype element) {
  return PlaceholderValueSpec{
      PlaceholderValueSpec::PartialDict{model::PartialDictKeySpec::from_type(std::move(keys)), std::move(element)}};
}

std::string run(const PlaceholderValueSpec& spec, Data d) {
  auto r = convert_placeholder_value(spec, labels_with_c(), DataSource::make(std::move(d)));
  if (!r.ok()) return r.error().message();
  std::string text = "{";
  // Index 3 of the variant holds the dictionary for both partial and total specs. Entries are
  // printed as stored, without sorting.
  for (const auto& [k, e] : std::get<3>(r.value().v)->value) text += k.display() + ": " + ast::debug(e) + "; ";
  return text + "}";
}

TEST(InstanceDataDicts, Entries) {
  const auto nat_keys = model::PartialKeyType::prim(PartialKeyElement{model::key::Scalar{model::KeyScalarKind::Natural}});
  const auto spec = partial_dict(nat_keys, kind(ast::ScalarKind::Binary));
  struct Case {
    Data data;
    std::string want;
  };
  // The first position of 2 before 0 shows that keys are not sorted. In the merging case the
  // dropped value 7 is not binary, so converting it would turn the result into an error. In the
  // key order case both -1 and 5 are invalid, and only the key's message may appear.
  const std::vector<Case> cases = {
      {D({}), "{}"},
      {D({{DictKey::prim(Ik(2)), I(1)}, {DictKey::prim(Ik(0)), I(0)}}),
       "{2: Scalar(Integer(1)); 0: Scalar(Integer(0)); }"},
      // Equal keys: the first position, the last value; the earlier value
      // is never converted.
      {D({{DictKey::prim(Ik(1)), I(7)}, {DictKey::prim(Ik(2)), I(0)}, {DictKey::prim(Ik(1)), I(1)}}),
       "{1: Scalar(Integer(1)); 2: Scalar(Integer(0)); }"},
      {D({{DictKey::prim(Ik(1)), I(5)}}), could_not("unsigned integer 5", "binary value")},
      // The key is checked before its value.
      {D({{DictKey::prim(Ik(-1)), I(5)}}), "Value `-1` is out of the valid range: natural number key"},
      {L({I(1), I(2)}), could_not("Python object of type <class 'list'>", "dict")},
  };
  for (const Case& c : cases) EXPECT_EQ(run(spec, c.data), c.want);

  // A total dictionary may lack keys of its key set; values of a label type.
  const auto total = PlaceholderValueSpec{PlaceholderValueSpec::TotalDict{
      model::TotalDictKeySpec::from_type(model::TotalKeyType::prim(TotalKeyElement{literal({"x", "y"})})),
      label_type(label_def("C", {Sk("a")}))}};
  // Only y of the two keys is given, and the result has just that entry; nothing is filled in for
  // x.
  EXPECT_EQ(run(total, D({{DictKey::prim(Sk("y")), S("a")}})), "{\"y\": CategoryLabel(String(\"a\")); }");
  // Missing keys are accepted, but a key outside the set is not.
  EXPECT_EQ(run(total, D({{DictKey::prim(Sk("z")), S("a")}})), "Value `z` is out of the valid range: one of x, y");
  // The table's C contains "b", but the element type carries its own C with only "a". The refusal
  // shows that values are checked against the definition in the type, not against the table.
  EXPECT_EQ(run(total, D({{DictKey::prim(Sk("x")), S("b")}})),
            "Value `String(\"b\")` is out of the valid range: one of {String(\"a\")}");
}

}  // namespace instance_data_dict_test
}  // namespace corvane::compiler
