// Decision-variable domains and key domains: enumeration order, empty and
// axis-less domains, membership, positions, the keys at positions, the
// position kinds, the refusal of sizes beyond 64 bits, and debug forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/dict_keys.h"
#include "corvane_zelqa_compiler/domains/dict_keys_domain.h"

namespace corvane::compiler {
namespace decision_var_domain_test {

using E = SubscriptElement;
// Each test writes out the expected order of a domain by hand and checks the domain against it.
// The helpers build subscripts, literal components and label definitions, then drain a domain's
// iterator into display text. That one order ties the calls together: enumeration, `position` and
// `key_at` must agree on it, and `size` must equal its length. `size`, `keys` and `subscripts`
// return results that can fail when the count passes 64 bits, whereas `contains`, `position` and
// `key_at` are also exercised on a domain too large to count.
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

E I(std::int64_t i) { return E::integer(i); }
E S(const char* s) { return E::string(s); }
Subscript sub(std::vector<E> e) { return Subscript(std::move(e)); }

// Takes the iterator by value and reads it until it yields nothing, so it suits small domains
// only. The display text prints strings without quotes, so it cannot tell an integer element from
// a string one; tests that care about the type compare `ast::debug` instead.
std::vector<std::string> texts(SubscriptIterator it) {
  std::vector<std::string> out;
  while (auto s = it.next()) out.push_back(s->display());
  return out;
}
// `value()` assumes the key count fits in 64 bits, so domains meant to be refused must check
// `ok()` themselves.
std::vector<std::string> keys_of(const DictKeysDomain& d) { return texts(d.keys().value()); }
std::vector<std::string> subs_of(const DecisionVarDomain& d) { return texts(d.subscripts().value()); }

// Labels go in by vector order, and that order becomes their position: for "red" then 20, "red" is
// 0 and 20 is 1.
std::shared_ptr<const model::CategoryLabelDef> label_def(const char* name, std::vector<model::PrimValue> labels) {
  auto def = std::make_shared<model::CategoryLabelDef>();
  def->name = Symbol::intern(name);
  for (auto& l : labels) def->labels.insert(std::move(l));
  return def;
}

// Insertion order fixes the positions, not the alphabet: `lit({"q", "p"})` puts "q" at 0 and "p"
// at 1. Calling it with no names gives an empty component.
KeyComponentDomain lit(std::initializer_list<const char*> names) {
  ast::Variants v;
  for (const char* n : names) v.insert(Symbol::intern(n));
  return KeyComponentDomain::literal(std::move(v));
}

// Row-major order, last axis fastest; an empty axis gives nothing; no
// axes give the one empty subscript.
TEST(DecisionVarDomain, ShapeSubscriptsInRowMajorOrder) {
  struct Case {
    std::vector<std::uint64_t> dims;
    std::vector<std::string> want;
  };
  // The want list also supplies the expected size: {2, 3} gives 6, and no axes give 1, the empty
  // product. In the last row the first two extents alone overflow 64 bits, so the zero axis has to
  // be honoured before overflow is reported.
  const std::vector<Case> cases = {
      {{2, 3}, {"(0,0)", "(0,1)", "(0,2)", "(1,0)", "(1,1)", "(1,2)"}},
      {{2, 0}, {}},
      {{0}, {}},
      {{}, {"()"}},
      {{3}, {"(0)", "(1)", "(2)"}},
      {{1, 2, 2}, {"(0,0,0)", "(0,0,1)", "(0,1,0)", "(0,1,1)"}},
      // An empty axis makes the domain empty however large the others.
      {{kMaxU64, kMaxU64, 0}, {}},
  };
  for (const auto& c : cases) {
    const auto d = DecisionVarDomain::shape(c.dims);
    EXPECT_EQ(subs_of(d), c.want) << ast::debug(d);
    EXPECT_EQ(d.size().value(), c.want.size());
  }
  // Elements are integers.
  auto it = DecisionVarDomain::shape({2}).subscripts().value();
  // The display text would be "(0)" for a string element as well; the debug form proves that the
  // element is an integer.
  EXPECT_EQ(ast::debug(*it.next()), "Subscript([Integer(0)])");
}

TEST(DecisionVarDomain, SizesBeyondSixtyFourBitsAreRefused) {
  const auto two32 = std::uint64_t{1} << 32;
  // The products are 2^64, which is one more than the largest 64-bit value, then about 2^65, then
  // 2^32 * 2 * 2^32 = 2^65 for the dictionary keys. Both kinds of domain must give the same error,
  // from `size` and from `subscripts` alike.
  const std::vector<DecisionVarDomain> domains = {
      DecisionVarDomain::shape({two32, two32}),
      DecisionVarDomain::shape({kMaxU64, 2}),
      DecisionVarDomain::from_dict_keys(DictKeys::make(DictKeysDomain::product(
          {KeyComponentDomain::range_nat(two32), lit({"a", "b"}), KeyComponentDomain::range_nat(two32)}))),
  };
  for (const auto& d : domains) {
    auto n = d.size();
    ASSERT_FALSE(n.ok()) << ast::debug(d);
    EXPECT_EQ(n.error().kind(), typing::ConversionErrorKind::ShapeError);
    EXPECT_EQ(std::get<typing::conv::ShapeError>(n.error().v).text, "the shape does not fit in type limits");
    auto it = d.subscripts();
    ASSERT_FALSE(it.ok());
    EXPECT_EQ(std::get<typing::conv::ShapeError>(it.error().v).text, "the shape does not fit in type limits");
  }
  // Just below the limit the domain enumerates lazily: the first and the
  // next subscripts come at once.
  auto it = DecisionVarDomain::shape({two32, two32 - 1}).subscripts().value();
  // 2^32 * (2^32 - 1) is 2^64 - 2^32, which still fits. The count is read before the first `next`,
  // so it covers the whole domain.
  EXPECT_EQ(it.remaining(), two32 * (two32 - 1));
  EXPECT_EQ(it.next()->display(), "(0,0)");
  EXPECT_EQ(it.next()->display(), "(0,1)");
  // Membership and key lookup need no size and keep working.
  const auto big = DictKeysDomain::product({KeyComponentDomain::range_nat(two32), KeyComponentDomain::range_nat(two32),
                                            KeyComponentDomain::range_nat(two32)});
  // This domain has 2^96 keys. A key can therefore be a member and still have no position, so an
  // absent position does not prove that a key is outside a domain this large.
  EXPECT_TRUE(big.contains(sub({I(1), I(2), I(3)})));
  // 2^64 - 1 splits as 0 * 2^64 + (2^32 - 1) * 2^32 + (2^32 - 1), which leaves the first component
  // at 0 and the other two at their last value.
  EXPECT_EQ(big.key_at(kMaxU64)->display(), "(0,4294967295,4294967295)");
  // The position of a key past 2^64 has no 64-bit form.
  EXPECT_EQ(big.position(sub({I(1), I(0), I(0)})), std::nullopt);
  // The middle component has weight 2^32 and the last has weight 1, so (0, 1, 2) lands at 2^32 +
  // 2.
  EXPECT_EQ(big.position(sub({I(0), I(1), I(2)})), two32 + 2);
}

TEST(DecisionVarDomain, ShapeMembership) {
  const auto d = DecisionVarDomain::shape({2, 3});
  struct Case {
    Subscript s;
    bool inside;
  };
  // A member needs exactly one integer per axis, each from 0 up to but not including the extent.
  // Negative values must fail instead of wrapping to large unsigned ones, and the string "0" does
  // not stand for index 0.
  const std::vector<Case> cases = {
      {sub({I(1), I(2)}), true},   {sub({I(0), I(0)}), true},   {sub({I(2), I(0)}), false},
      {sub({I(1), I(-1)}), false}, {sub({I(1)}), false},        {sub({I(1), I(2), I(0)}), false},
      {sub({S("a"), I(0)}), false}, {sub({I(0), S("0")}), false}, {sub({}), false},
      {sub({I(std::numeric_limits<std::int64_t>::min()), I(0)}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(d.contains(c.s), c.inside) << c.s.display();
  // This agrees with the enumeration: without axes the empty subscript is the one member.
  EXPECT_TRUE(DecisionVarDomain::shape({}).contains(sub({})));
  EXPECT_FALSE(DecisionVarDomain::shape({}).contains(sub({I(0)})));
}

TEST(DictKeysDomain, ProductKeysElementTypesAndPositions) {
  const auto def = label_def("Colour", {model::PrimValue::string("red"), model::PrimValue::integer(20)});
  auto domain = DictKeysDomain::product(
      {KeyComponentDomain::range_nat(2), lit({"a", "b"}), KeyComponentDomain::category_label(def)});
  EXPECT_EQ(domain.size().value(), 8u);
  EXPECT_EQ(keys_of(domain), (std::vector<std::string>{"(0,a,red)", "(0,a,20)", "(0,b,red)", "(0,b,20)",
                                                        "(1,a,red)", "(1,a,20)", "(1,b,red)", "(1,b,20)"}));
  // Position 5 splits with weights 4, 2 and 1 into 1, 0, 1, giving (1, a, 20). The label 20 stays
  // an integer in the key.
  EXPECT_EQ(ast::debug(*domain.key_at(5)), "Subscript([Integer(1), String(\"a\"), Integer(20)])");
  // `position` and `key_at` must be inverses over all eight keys.
  for (std::uint64_t p = 0; p < 8; ++p) EXPECT_EQ(domain.position(*domain.key_at(p)), p);
  EXPECT_EQ(domain.key_at(8), std::nullopt);
  // A position far past the end must give nothing too, without wrapping back into the range.
  EXPECT_EQ(domain.key_at(kMaxU64), std::nullopt);

  // `domain` is moved from here, so later checks go through `keys.entries`. The element types come
  // from the components, and the label component carries the name of its definition.
  const auto keys = DictKeys::make(std::move(domain));
  EXPECT_EQ(ast::debug(keys.elem_type), "[Int, String, CategoryLabel(\"Colour\")]");

  struct Case {
    Subscript s;
    std::optional<std::uint64_t> position;
  };
  // Valid keys follow the same weights: (1, b, red) is 1 * 4 + 1 * 2 + 0 = 6. Each failing row
  // breaks a single rule, so a regression points at the rule that was lost.
  const std::vector<Case> cases = {
      {sub({I(1), S("b"), S("red")}), 6},
      {sub({I(0), S("a"), I(20)}), 1},
      {sub({I(2), S("a"), I(20)}), std::nullopt},     // past the range
      {sub({I(-1), S("a"), I(20)}), std::nullopt},    // negative
      {sub({S("0"), S("a"), I(20)}), std::nullopt},   // string at a range
      {sub({I(0), I(0), I(20)}), std::nullopt},       // integer at a literal
      {sub({I(0), S("c"), I(20)}), std::nullopt},     // unknown literal
      {sub({I(0), S("a"), S("20")}), std::nullopt},   // "20" is not 20
      {sub({I(0), S("a"), I(7)}), std::nullopt},      // not a label
      {sub({I(0), S("a")}), std::nullopt},            // too short
      {sub({I(0), S("a"), I(20), I(0)}), std::nullopt},  // too long
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys.entries.position(c.s), c.position) << c.s.display();
    // For a domain whose size fits in 64 bits, being a member and having a position mean the same
    // thing.
    EXPECT_EQ(keys.entries.contains(c.s), c.position.has_value()) << c.s.display();
  }
}

TEST(DictKeysDomain, ComponentPositions) {
  const auto range = KeyComponentDomain::range_nat(5);
  EXPECT_EQ(range.position(I(4)), 4u);
  EXPECT_EQ(range.position(I(0)), 0u);
  EXPECT_EQ(range.position(I(5)), std::nullopt);
  EXPECT_EQ(range.position(I(-1)), std::nullopt);
  EXPECT_EQ(range.position(S("1")), std::nullopt);
  EXPECT_EQ(KeyComponentDomain::range_nat(0).position(I(0)), std::nullopt);

  const auto names = lit({"q", "p"});
  EXPECT_EQ(names.position(S("p")), 1u);
  EXPECT_EQ(names.position(S("q")), 0u);
  // A string that is in no literal list is an ordinary miss, not an error.
  EXPECT_EQ(names.position(S("never seen before as a name")), std::nullopt);
  EXPECT_EQ(names.position(I(0)), std::nullopt);

  const auto labels =
      KeyComponentDomain::category_label(label_def("L", {model::PrimValue::integer(10), model::PrimValue::string("x")}));
  EXPECT_EQ(labels.position(I(10)), 0u);
  EXPECT_EQ(labels.position(S("x")), 1u);
  // 1 is the position of "x" but not a label, so labels are matched by value and not by index. In
  // the same way the string "10" does not match the integer label 10.
  EXPECT_EQ(labels.position(I(1)), std::nullopt);
  EXPECT_EQ(labels.position(S("10")), std::nullopt);
  EXPECT_EQ(labels.element_at(1), S("x"));
  EXPECT_EQ(labels.element_at(2), std::nullopt);
}

TEST(DictKeysDomain, ProductsWithoutComponentsOrWithAnEmptyOne) {
  // A product over no components has one key, the empty one at position 0, because the empty
  // product is 1. An empty component instead makes the size 3 * 0 = 0, and then not even position
  // 0 has a key.
  const auto none = DictKeysDomain::product({});
  EXPECT_EQ(none.size().value(), 1u);
  EXPECT_EQ(keys_of(none), std::vector<std::string>{"()"});
  EXPECT_EQ(none.key_at(1), std::nullopt);
  EXPECT_EQ(none.position(sub({})), 0u);
  EXPECT_TRUE(none.contains(sub({})));
  EXPECT_FALSE(none.contains(sub({I(0)})));

  const auto empty = DictKeysDomain::product({KeyComponentDomain::range_nat(3), lit({})});
  EXPECT_EQ(empty.size().value(), 0u);
  EXPECT_TRUE(keys_of(empty).empty());
  EXPECT_EQ(empty.key_at(0), std::nullopt);
  EXPECT_FALSE(empty.contains(sub({I(0), S("a")})));
  EXPECT_TRUE(DictKeys::make(DictKeysDomain::product({})).elem_type.empty());
}

TEST(DictKeysDomain, ConcreteKeysInInsertionOrder) {
  const auto domain = DictKeysDomain::concrete(
      {sub({S("p"), I(3)}), sub({S("q"), I(1)}), sub({S("p"), I(2)}), sub({S("p"), I(3)})});
  // The fourth key repeats the first and takes no position of its own, so (p,2) stays at 2 and
  // position 3 is past the end.
  EXPECT_EQ(domain.size().value(), 3u);  // the repeated key is kept once
  EXPECT_EQ(keys_of(domain), (std::vector<std::string>{"(p,3)", "(q,1)", "(p,2)"}));
  EXPECT_EQ(domain.position(sub({S("p"), I(2)})), 2u);
  // "q" and 3 each occur in their own column, but never together. Concrete keys are matched whole,
  // not as a product of their columns.
  EXPECT_EQ(domain.position(sub({S("q"), I(3)})), std::nullopt);
  EXPECT_TRUE(domain.contains(sub({S("q"), I(1)})));
  EXPECT_FALSE(domain.contains(sub({S("q")})));
  EXPECT_FALSE(domain.contains(sub({I(1), S("q")})));
  EXPECT_EQ(domain.key_at(1)->display(), "(q,1)");
  EXPECT_EQ(domain.key_at(3), std::nullopt);
  EXPECT_EQ(ast::debug(domain),
            "Concrete { entries: {Subscript([String(\"p\"), Integer(3)]), Subscript([String(\"q\"), Integer(1)]), "
            "Subscript([String(\"p\"), Integer(2)])}, component_mappings: [Some({String(\"p\"), String(\"q\")}), "
            "None] }");
  // The second key starts with an integer, yet the types come out as those of the first key.
  EXPECT_EQ(ast::debug(DictKeys::make(DictKeysDomain::concrete({sub({S("x"), I(3)}), sub({I(1), I(2)})})).elem_type),
            "[String, Int]");

  // Unlike a product without components, an empty key list holds nothing, not even the empty
  // subscript.
  const auto empty = DictKeysDomain::concrete({});
  EXPECT_EQ(empty.size().value(), 0u);
  EXPECT_TRUE(keys_of(empty).empty());
  EXPECT_FALSE(empty.contains(sub({})));
  EXPECT_TRUE(DictKeys::make(DictKeysDomain::concrete({})).elem_type.empty());
  EXPECT_EQ(ast::debug(empty), "Concrete { entries: {}, component_mappings: [] }");
}

TEST(DecisionVarDomain, DictKeysDomains) {
  const auto d = DecisionVarDomain::from_dict_keys(
      DictKeys::make(DictKeysDomain::product({KeyComponentDomain::range_nat(2), lit({"a", "b"})})));
  EXPECT_EQ(subs_of(d), (std::vector<std::string>{"(0,a)", "(0,b)", "(1,a)", "(1,b)"}));
  EXPECT_TRUE(d.contains(sub({I(1), S("b")})));
  EXPECT_FALSE(d.contains(sub({I(1)})));
  EXPECT_FALSE(d.contains(sub({I(1), S("c")})));
  EXPECT_EQ(ast::debug(d),
            "DictKeys(DictKeys { entries: Product([RangeNat(2), Literal(Variants({\"a\", \"b\"}))]), "
            "elem_type: [Int, String] })");
  EXPECT_EQ(ast::debug(DecisionVarDomain::shape({2, 3})), "Shape([2, 3])");

  // One key position of the variable against a two-position subscript is
  // decided by the length alone: an explicit domain whose keys are longer
  // than the position list still answers false.
  const auto odd = DecisionVarDomain::from_dict_keys(DictKeys{{SubscriptElementType::integer()},
                                                              DictKeysDomain::concrete({sub({I(1), I(2)})})});
  // `odd` fills `DictKeys` directly instead of through `make`, which lets one element type sit
  // beside keys of two elements. The key (1, 2) is in the entries, and the answer is still false.
  EXPECT_FALSE(odd.contains(sub({I(1), I(2)})));

  // The iterator shares the keys and outlives the domain.
  auto it = [] {
    const auto tmp = DecisionVarDomain::from_dict_keys(DictKeys::make(DictKeysDomain::concrete({sub({S("z")})})));
    return tmp.subscripts().value();
  }();
  // `tmp` is already destroyed here, so both reads depend on the iterator holding its own share of
  // the keys.
  EXPECT_EQ(it.next()->display(), "(z)");
  EXPECT_EQ(it.next(), std::nullopt);
}

TEST(Subscript, FromKeysAndDebugForms) {
  // A plain key becomes a subscript of one element, while a tuple key is spread into one element
  // per item, down to none for the empty tuple.
  EXPECT_EQ(ast::debug(Subscript::from_key(model::DictKey::prim(model::PrimValue::integer(3)))),
            "Subscript([Integer(3)])");
  EXPECT_EQ(ast::debug(Subscript::from_key(model::DictKey::tuple(
                {model::PrimValue::integer(-1), model::PrimValue::string("a")}))),
            "Subscript([Integer(-1), String(\"a\")])");
  EXPECT_EQ(ast::debug(Subscript::from_key(model::DictKey::tuple({}))), "Subscript([])");
  EXPECT_EQ(sub({I(-1), S("a b")}).display(), "(-1,a b)");
  // Equal subscripts must hash alike to work as keys in hashed containers. Differing hashes for
  // unequal ones are not asserted, since collisions are allowed.
  EXPECT_EQ(SubscriptHash{}(sub({I(1), S("a")})), SubscriptHash{}(sub({I(1), S("a")})));
  // These two display the same but differ in element type, so equality cannot be based on the
  // display text.
  EXPECT_NE(sub({I(1)}), sub({S("1")}));
}

}  // namespace decision_var_domain_test
}  // namespace corvane::compiler
