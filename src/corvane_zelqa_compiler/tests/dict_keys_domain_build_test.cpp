// Key domains of dictionary-keyed decision variables built from declared
// keys: products of ranges, literal strings and category labels, explicit
// keys of a key set with their position tables, and failures of the
// evaluating compiler passed through unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/typed_free_var.h"
#include "corvane_typing/builders.h"
#include "corvane_zelqa_compiler/domains/dict_keys_instance_subscripts.h"
#include "corvane_zelqa_compiler/operations/dict_keys_domain_build.h"
#include "corvane_zelqa_compiler/tests/dvar_test_util.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace dict_keys_domain_build_test {

using namespace testing_dvars;

using namespace testing_values;
using model::PrimValue;

// The name serves only to build a well-typed expression. FakeSource never looks at it, so the
// bound of a range is whatever its n holds.
ast::LExpr natural_var(std::string_view name) {
  return model::typed_free_var(Symbol::intern(name), typing::scalar(ast::Stage::Static, ast::ScalarKind::Natural),
                               ast::LaTeXMetadata());
}

model::TotalKeyElement range_of(std::string_view name) {
  return {model::key::RangeNat{model::StaticNaturalExpression::trusted(natural_var(name))}};
}
// The order of insertion matters: it decides the position of each name, and with it the offsets
// the tests expect.
model::TotalKeyElement literal(std::vector<std::string> names) {
  model::key::Literal l;
  for (const auto& n : names) l.variants.insert(Symbol::intern(n));
  return {l};
}
// Holds just the name. The values behind it come from the source while the domain is built, so a
// label nobody supplied fails at that point.
model::TotalKeyElement label(std::string_view name) { return {model::key::CategoryLabel{Symbol::intern(name)}}; }

// Evaluates every range bound to `n`, knows the labels it was given and
// hands out one key set.
class FakeSource final : public KeyDomainSource {
 public:
  // Zero is not a bound here but the signal that makes eval_natural fail.
  std::uint64_t n = 2;
  std::vector<std::shared_ptr<const model::CategoryLabelDef>> labels;
  // Must be filled before a build from a key set expression, because eval_key_set dereferences it
  // unchecked. It hands out a copy, so one source can serve several builds.
  std::optional<EvalValue> key_set;
  // Counts evaluations, including failed ones, so that a test can tell how often a build asked for
  // a bound.
  int natural_calls = 0;

  EvalResult<std::uint64_t> eval_natural(const model::StaticNaturalExpression&) override {
    ++natural_calls;
    if (n == 0) return err(compile_error(CompilerError::impossible("no bound")));
    return n;
  }
  EvalResult<std::shared_ptr<const model::CategoryLabelDef>> category_label(Symbol name) override {
    for (const auto& l : labels)
      if (l->name == name) return l;
    // The name goes into the message, which lets a test prove that this very error reached the
    // caller.
    return err(compile_error(CompilerError::impossible("no label " + std::string(name.str()))));
  }
  EvalResult<EvalValue> eval_key_set(const model::DictKeyExpression&) override { return *key_set; }
};

// Labels keep the order given here, and that order becomes their position in a key domain. The
// definition is filled while still mutable and then shared as const.
std::shared_ptr<const model::CategoryLabelDef> label_def(std::string_view name, std::vector<PrimValue> values) {
  auto def = std::make_shared<model::CategoryLabelDef>();
  def->name = Symbol::intern(name);
  for (auto& v : values) def->labels.insert(std::move(v));
  return def;
}

std::vector<std::string> all_keys(const DictKeysDomain& d) {
  std::vector<std::string> out;
  // The loop ends when key_at returns nothing, so a domain that yielded too many keys would show
  // up as extra entries in the list.
  for (std::uint64_t k = 0; auto key = d.key_at(k); ++k) out.push_back(key->display());
  return out;
}

TEST(DictKeysDomainBuild, ProductOfARangeAndLiteralNames) {
  FakeSource source;
  auto keys =
      build_dict_keys(model::TotalDictKeySpec::from_type(model::TotalKeyType::tuple({range_of("N"), literal({"a", "b", "c"})})),
                      source)
          .value();
  // The build resolves the bound once and does not ask again for the second component.
  EXPECT_EQ(source.natural_calls, 1);
  EXPECT_EQ(keys.entries.size().value(), 6u);
  // The last component runs fastest.
  EXPECT_EQ(all_keys(keys.entries), (std::vector<std::string>{"(0,a)", "(0,b)", "(0,c)", "(1,a)", "(1,b)", "(1,c)"}));
  // Offset 1 * 3 + 1 = 4: the range value times the three names, plus the index of b.
  EXPECT_EQ(keys.entries.position(sub({Ik(1), Sk("b")})), 4u);
  EXPECT_EQ(keys.elem_type, (std::vector<SubscriptElementType>{SubscriptElementType::integer(),
                                                                SubscriptElementType::string()}));
  // A range is displayed by its bound, 2, and the literal component by its names.
  EXPECT_EQ(keys.entries.display(), "(2, {a, b, c})");

  // contains: wrong length, negative, an integer at a name position, a
  // string at a range position.
  EXPECT_FALSE(keys.entries.contains(sub({Ik(1)})));
  EXPECT_FALSE(keys.entries.contains(sub({Ik(-1), Sk("a")})));
  EXPECT_FALSE(keys.entries.contains(sub({Ik(1), Ik(0)})));
  EXPECT_FALSE(keys.entries.contains(sub({Sk("a"), Sk("a")})));
}

TEST(DictKeysDomainBuild, SingleElementsAndCategoryLabels) {
  FakeSource source;
  // One label mixes a string and an integer, so its keys have no single primitive kind.
  source.labels = {label_def("C", {PrimValue::string("x"), PrimValue::integer(20)})};
  auto keys = build_dict_keys(model::TotalDictKeySpec::from_type(model::TotalKeyType::prim(label("C"))), source).value();
  // A single key element without a tuple still gives subscripts of length one.
  EXPECT_EQ(all_keys(keys.entries), (std::vector<std::string>{"(x)", "(20)"}));
  EXPECT_TRUE(keys.entries.contains(sub({Ik(20)})));
  EXPECT_TRUE(keys.entries.contains(sub({Sk("x")})));
  EXPECT_FALSE(keys.entries.contains(sub({Ik(10)})));
  // The element type refers to the label by name and not to string or integer, which would be
  // wrong for one of its two values.
  EXPECT_EQ(keys.elem_type, std::vector<SubscriptElementType>{SubscriptElementType::category_label(Symbol::intern("C"))});
  EXPECT_EQ(keys.entries.display(), "(`C`)");

  // No components: one empty key.
  auto none = build_dict_keys(model::TotalDictKeySpec::from_type(model::TotalKeyType::tuple({})), source).value();
  // The product over no components is 1, not 0, so the domain is not empty.
  EXPECT_EQ(none.entries.size().value(), 1u);
  EXPECT_EQ(all_keys(none.entries), std::vector<std::string>{"()"});
}

TEST(DictKeysDomainBuild, FailuresOfTheSourceComeBackUnchanged) {
  FakeSource source;
  // The literal needs nothing from the source, so the label after it is what fails.
  auto unknown =
      build_dict_keys(model::TotalDictKeySpec::from_type(model::TotalKeyType::tuple({literal({"a"}), label("D")})),
                      source);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().error.message(), "Internal error: no label D.");

  // Now both components would fail, the range for its zero bound and D for being unknown. The
  // message checked below is the one for the range, which comes first in the tuple.
  source.n = 0;
  auto bound = build_dict_keys(
      model::TotalDictKeySpec::from_type(model::TotalKeyType::tuple({range_of("N"), label("D")})), source);
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error().error.message(), "Internal error: no bound.");
}

// The declared element type of S is a plain natural whatever key_type says. The fake source
// ignores the expression, and the values it returns supply the keys.
model::DictKeyExpression key_set_expr(model::PartialKeyType key_type) {
  auto set = typing::SetExpression::from_typed(model::typed_free_var(
                                                   Symbol::intern("S"),
                                                   typing::set_of(ast::LType(typing::scalar(
                                                       ast::Stage::Static, ast::ScalarKind::Natural))),
                                                   ast::LaTeXMetadata()))
                 .value();
  return model::DictKeyExpression{std::move(set), std::move(key_type)};
}

EvalValue set_of(std::vector<EvalValue> items) {
  return EvalValue::set(set::from_tensor(TensorValue::from_vec(std::move(items))));
}

TEST(DictKeysDomainBuild, KeySetGivesExplicitKeys) {
  FakeSource source;
  // Five elements with (q,1) listed twice, so four keys remain. They are in neither sorted nor
  // grouped order, which shows that the order of first appearance is kept.
  source.key_set = set_of({T({S("p"), I(3)}), T({S("q"), I(1)}), T({S("p"), I(2)}), T({S("q"), I(1)}),
                           T({S("r"), I(0)})});
  const auto key_type = model::PartialKeyType::tuple(
      {model::PartialKeyElement{model::key::String{}},
       model::PartialKeyElement{model::key::Scalar{model::KeyScalarKind::Integer}}});
  auto keys = build_dict_keys(model::TotalDictKeySpec::from_expr(key_set_expr(key_type)), source).value();
  EXPECT_EQ(all_keys(keys.entries), (std::vector<std::string>{"(p,3)", "(q,1)", "(p,2)", "(r,0)"}));
  EXPECT_EQ(keys.elem_type, (std::vector<SubscriptElementType>{SubscriptElementType::string(),
                                                                SubscriptElementType::integer()}));
  // Explicit keys have no arithmetic for their offset: the position is the place in the list, here
  // the third.
  EXPECT_EQ(keys.entries.position(sub({Sk("p"), Ik(2)})), 2u);
  // The display stops after three keys and marks the remaining one with dots.
  EXPECT_EQ(keys.entries.display(), "[(p,3), (q,1), (p,2), ...]");

  // An element that is no key fails with its conversion error.
  source.key_set = set_of({I(1), set_of({I(2)})});
  auto bad = build_dict_keys(model::TotalDictKeySpec::from_expr(key_set_expr(key_type)), source);
  ASSERT_FALSE(bad.ok());
  // Checks the kind of the error, so the wording of the conversion message may change without
  // breaking this test.
  EXPECT_EQ(bad.error().error.kind_name(), "ConversionError");

  // A value that is not a set.
  source.key_set = S("x");
  auto not_set = build_dict_keys(model::TotalDictKeySpec::from_expr(key_set_expr(key_type)), source);
  ASSERT_FALSE(not_set.ok());
  EXPECT_EQ(not_set.error().error.kind_name(), "ConversionError");
}

TEST(DictKeysDomainBuild, KeySetRepeatsEmptySetsAndTensors) {
  FakeSource source;
  const auto key_type = model::PartialKeyType::tuple(
      {model::PartialKeyElement{model::key::Scalar{model::KeyScalarKind::Natural}},
       model::PartialKeyElement{model::key::String{}}});
  // One spec serves the three builds below; what changes is source.key_set, which each build reads
  // afresh.
  const auto spec = model::TotalDictKeySpec::from_expr(key_set_expr(key_type));
  // A repeated key is kept once, at its first position.
  source.key_set = set_of({T({I(1), S("a")}), T({I(0), S("b")}), T({I(1), S("a")})});
  EXPECT_EQ(all_keys(build_dict_keys(spec, source).value().entries), (std::vector<std::string>{"(1,a)", "(0,b)"}));
  // An empty set has no first key: the declared element types stand.
  source.key_set = set_of({});
  auto empty = build_dict_keys(spec, source).value();
  EXPECT_TRUE(all_keys(empty.entries).empty());
  // The declared natural kind comes out as the integer element type, as subscripts do not tell the
  // two apart.
  EXPECT_EQ(empty.elem_type, (std::vector<SubscriptElementType>{SubscriptElementType::integer(),
                                                                 SubscriptElementType::string()}));
  // An array is no key set.
  source.key_set = vec({I(1), I(2)});
  auto tensor = build_dict_keys(spec, source);
  ASSERT_FALSE(tensor.ok());
  const std::string message = tensor.error().error.message();
  // Only the end of the message is compared, so the text describing the rejected array stays free
  // to change.
  EXPECT_TRUE(message.ends_with("to Set")) << message;
}

using Subs = std::optional<std::vector<std::int64_t>>;

TEST(DictKeysInstanceSubscripts, IntegersAsThemselvesStringsByIndex) {
  FakeSource source;
  source.labels = {label_def("S", {PrimValue::string("x"), PrimValue::string("y")}),
                   label_def("I", {PrimValue::integer(10), PrimValue::integer(20)})};
  auto product = build_dict_keys(model::TotalDictKeySpec::from_type(
                                     model::TotalKeyType::tuple({range_of("N"), literal({"a", "b", "c"})})),
                                 source)
                     .value();
  // Offset 4 is (1,b): 4 / 3 = 1 is the range value itself, and 4 % 3 = 1 is the index of b among
  // the names.
  EXPECT_EQ(instance_subscripts(product.entries, 4), Subs(std::vector<std::int64_t>{1, 1}));
  // Six keys have offsets 0 to 5, so 6 is the first one past the end.
  EXPECT_EQ(instance_subscripts(product.entries, 6), std::nullopt);

  auto labels = build_dict_keys(
                    model::TotalDictKeySpec::from_type(model::TotalKeyType::tuple({label("S"), label("I")})), source)
                    .value();
  // (y, 20) is at offset 3: the string by its index, the integer itself.
  EXPECT_EQ(labels.entries.key_at(3)->display(), "(y,20)");
  // Two label components, two treatments: y becomes its index 1, while 20 stays 20 and is not
  // replaced by its own index, also 1.
  EXPECT_EQ(instance_subscripts(labels.entries, 3), Subs(std::vector<std::int64_t>{1, 20}));

  const auto explicit_keys = DictKeysDomain::concrete(
      {sub({Sk("p"), Ik(3)}), sub({Sk("q"), Ik(1)}), sub({Sk("p"), Ik(2)})});
  // Explicit keys have no component lists to index into, yet strings still become numbers: p is 0
  // and q is 1. Offset 2 is (p,2), hence {0, 2}, and offset 1 is (q,1), hence {1, 1}.
  EXPECT_EQ(instance_subscripts(explicit_keys, 2), Subs(std::vector<std::int64_t>{0, 2}));
  EXPECT_EQ(instance_subscripts(explicit_keys, 1), Subs(std::vector<std::int64_t>{1, 1}));
  EXPECT_EQ(instance_subscripts(explicit_keys, 3), std::nullopt);
  // A key whose kind differs from the first key's at a position.
  const auto mixed = DictKeysDomain::concrete({sub({Ik(1)}), sub({Sk("a")})});
  // Offset 1 exists, so the empty result comes from the mismatch of kinds and not from the range
  // check.
  EXPECT_EQ(instance_subscripts(mixed, 1), std::nullopt);

  auto none = build_dict_keys(model::TotalDictKeySpec::from_type(model::TotalKeyType::tuple({})), source).value();
  // The single empty key gives an empty list that is present, which callers must keep apart from
  // the missing result of an invalid offset.
  EXPECT_EQ(instance_subscripts(none.entries, 0), Subs(std::vector<std::int64_t>{}));
}

}  // namespace dict_keys_domain_build_test
}  // namespace corvane::compiler
