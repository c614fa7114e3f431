// Decision variables as values: ids and element values of array and
// dictionary-keyed variables, fixed elements, unknown names; and the check
// of fixed values against a variable's domain.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/domains/fixed_values.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_values.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/tests/dvar_test_util.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace decision_var_values_test {

using namespace testing_dvars;

using namespace testing_values;
using model::DecisionVarKind;

// Range 2 times the names a, b, c.
DecisionVarDomain product_domain() {
  // The range is the outer component, so offsets run (0,a) = 0, (0,b) = 1 up to (1,c) = 5. The ids
  // expected for z in the dictionary test are its first id plus these offsets.
  return DecisionVarDomain::from_dict_keys(DictKeys::make(DictKeysDomain::product(
      {KeyComponentDomain::range_nat(2), KeyComponentDomain::literal(names({"a", "b", "c"}).variants)})));
}

// Ids follow the order of registration, with one taken for each element, so the order of the add
// calls in a test decides which ids it must expect. The return type has to stay void because
// ASSERT_TRUE leaves the function with a plain return; a failed registration therefore ends this
// helper but not the test that called it.
void add(DecisionVarNamespace& ns, std::string_view name, DecisionVarDomain domain,
         std::shared_ptr<const FixedValue> fixed = nullptr) {
  ASSERT_TRUE(ns.register_variable(Symbol::intern(name), std::move(domain), DecisionVarKind::Continuous,
                                   uniform(-kInf), uniform(kInf), std::move(fixed), std::nullopt)
                  .ok());
}

// "x<id>" for a single-variable function, the number for a fixed element.
std::string element_text(const EvalValue& v) {
  if (const auto* f = v.get_if<ValueKind::Function>()) {
    // The id is found by trial: each candidate function is built and compared as a whole. Only ids
    // 0 to 63 are tried, so a test that registers more elements than that would see "function" for
    // the later ones.
    for (std::uint64_t id = 0; id < 64; ++id)
      if (*f == ArithmeticFunction::dec_var(DecisionVarId(id))) return "x" + std::to_string(id);
    return "function";
  }
  return text(v);
}

TEST(DecisionVarValues, ArrayElementsAreSingleVariablesOrFixedValues) {
  DecisionVarNamespace ns;
  // y is registered first and takes id 0, which moves x to ids 1, 2 and 3. Element offsets and ids
  // of x thus differ, and a mix-up of the two would show.
  add(ns, "y", DecisionVarDomain::shape({}));
  FixedValueMap fixed;
  // Only the middle element is fixed, which leaves a free variable on either side of it.
  fixed.insert_or_assign(sub({Ik(1)}), 2.5);
  add(ns, "x", DecisionVarDomain::shape({3}), std::make_shared<const FixedValue>(FixedValue::dict(fixed)));

  auto x = variable_value_with_fixed(ns, Symbol::intern("x")).value();
  const auto& t = x.as<ValueKind::Tensor>();
  ASSERT_EQ(t.shape(), model::ArrayDims{3});
  std::vector<std::string> got;
  t.for_each([&](EvalValue&& e) { got.push_back(element_text(e)); });
  // The fixed element keeps its id: offset 1 would be x2, and its neighbour is still x3, so fixing
  // a value does not renumber what follows.
  EXPECT_EQ(got, (std::vector<std::string>{"x1", "Constant(Float(2.5))", "x3"}));

  // A scalar variable is an array without axes holding its function.
  auto y = variable_value_with_fixed(ns, Symbol::intern("y")).value();
  const auto& ty = y.as<ValueKind::Tensor>();
  EXPECT_EQ(ty.ndim(), 0u);
  // With no axes there is no index to give, so the one element is read through as_scalar.
  EXPECT_EQ(element_text(*ty.as_scalar()), "x0");

  // The ids are listed without regard to fixed values: 2 appears here although the value of that
  // element above is the constant 2.5.
  auto ids = variable_ids(ns, Symbol::intern("x")).value();
  const auto& id_array = std::get<model::DelayedArray<DecisionVarId>>(ids);
  std::vector<std::uint64_t> id_values;
  id_array.for_each([&](DecisionVarId&& id) { id_values.push_back(id.value); });
  EXPECT_EQ(id_values, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(DecisionVarValues, ScalarVariableFixedAsAWhole) {
  DecisionVarNamespace ns;
  // A scalar variable takes its fixed value without a subscript, unlike the dictionary form used
  // for x above.
  add(ns, "y", DecisionVarDomain::shape({}), std::make_shared<const FixedValue>(FixedValue::scalar(1.5)));
  auto y = variable_value_with_fixed(ns, Symbol::intern("y")).value();
  EXPECT_EQ(element_text(*y.as<ValueKind::Tensor>().as_scalar()), "Constant(Float(1.5))");
}

TEST(DecisionVarValues, DictionaryVariableFollowsItsDomain) {
  DecisionVarNamespace ns;
  // y takes ids 0 and 1, so the six keys of z start at id 2.
  add(ns, "y", DecisionVarDomain::shape({2}));
  FixedValueMap fixed;
  // Key (1,a) has offset 3 and so owns id 5, which no element text below shows because its value
  // is fixed.
  fixed.insert_or_assign(sub({Ik(1), Sk("a")}), 7.0);
  add(ns, "z", product_domain(), std::make_shared<const FixedValue>(FixedValue::dict(fixed)));

  auto z = variable_value_with_fixed(ns, Symbol::intern("z")).value();
  const auto& d = z.as<ValueKind::Dict>();
  // The fixed key counts like the others: 2 range values times 3 names.
  EXPECT_EQ(d.size(), 6u);
  std::vector<std::string> keys;
  d.keys().for_each([&](model::DictKey&& k) { keys.push_back(Subscript::from_key(std::move(k)).display()); });
  EXPECT_EQ(keys, (std::vector<std::string>{"(0,a)", "(0,b)", "(0,c)", "(1,a)", "(1,b)", "(1,c)"}));

  const auto key_1b = model::DictKey::tuple({Ik(1), Sk("b")});
  ASSERT_TRUE(d.contains_key(key_1b));
  // (1,b) has offset 1 * 3 + 1 = 4, and the first id 2 gives 6.
  EXPECT_EQ(element_text(d.get(key_1b)), "x6");
  EXPECT_EQ(element_text(d.get(model::DictKey::tuple({Ik(1), Sk("a")}))), "Constant(Float(7.0))");
  // Three ways to miss the domain: a range value equal to the bound, a key with too few
  // components, and the right components in the wrong order.
  EXPECT_FALSE(d.contains_key(model::DictKey::tuple({Ik(2), Sk("a")})));
  EXPECT_FALSE(d.contains_key(model::DictKey::tuple({Ik(1)})));
  EXPECT_FALSE(d.contains_key(model::DictKey::tuple({Sk("a"), Ik(1)})));

  const auto* entry = ns.lookup(Symbol::intern("z")).value();
  // The same lookup by subscript on the registered entry must agree with the dictionary: offset 4
  // gives id 6, offset 0 gives id 2.
  EXPECT_EQ(element_id(*entry, sub({Ik(1), Sk("b")})), DecisionVarId(6));
  EXPECT_EQ(element_id(*entry, sub({Ik(0), Sk("a")})), DecisionVarId(2));
  EXPECT_EQ(element_id(*entry, sub({Ik(0), Sk("d")})), std::nullopt);
  EXPECT_EQ(element_text(*element_value(*entry, sub({Ik(1), Sk("a")}))), "Constant(Float(7.0))");
  // A subscript that names only the range component yields no value; it does not select the three
  // keys that begin with 0.
  EXPECT_EQ(element_value(*entry, sub({Ik(0)})), std::nullopt);
}

TEST(DecisionVarValues, UnknownNames) {
  DecisionVarNamespace ns;
  // Both calls report a missing name as an error result, so the namespace needs no entry and no
  // lookup beforehand.
  EXPECT_EQ(variable_value_with_fixed(ns, Symbol::intern("w")).error().variant_name(), "UnknownName");
  EXPECT_EQ(variable_ids(ns, Symbol::intern("w")).error().variant_name(), "UnknownName");
}

// Flattens the result to one string, so that the table below can state kind, value and subscript
// of a mismatch in a single expected text.
std::string mismatch_text(const std::optional<FixedValueMismatch>& m) {
  if (!m) return "accepted";
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        const std::string v = number_display(ast::Number(x.value));
        // The branches must be chosen at compile time: x.subscript is then not instantiated for
        // ScalarForIndexed. Whatever alternative is not named here falls through to the
        // OutOfDomain text.
        if constexpr (std::is_same_v<T, fixed_value_mismatch::ScalarForIndexed>) return "ScalarForIndexed " + v;
        else if constexpr (std::is_same_v<T, fixed_value_mismatch::SubscriptedForScalar>)
          return "SubscriptedForScalar " + v + " " + x.subscript.display();
        else
          return "OutOfDomain " + v + " " + x.subscript.display();
      },
      *m);
}

FixedValue fixed_at(std::vector<std::pair<Subscript, double>> entries) {
  FixedValueMap m;
  // Binding by reference lets the move take the subscript out of the vector. If a subscript is
  // listed twice, the later value replaces the earlier one.
  for (auto& [s, v] : entries) m.insert_or_assign(std::move(s), v);
  return FixedValue::dict(std::move(m));
}

TEST(FixedValues, CheckAgainstTheDomain) {
  struct Case {
    DecisionVarDomain domain;
    FixedValue fixed;
    std::string want;
  };
  const auto scalar = DecisionVarDomain::shape({});
  const auto grid = DecisionVarDomain::shape({3, 2});
  // An entry with the empty subscript is treated as a plain scalar: accepted for the scalar
  // domain, ScalarForIndexed for the grid. When several entries are outside, one mismatch comes
  // back, for the first of them: (5,5) and not (6,6). A dictionary without entries has nothing to
  // reject.
  const std::vector<Case> cases = {
      {scalar, FixedValue::scalar(1), "accepted"},
      {grid, FixedValue::scalar(1), "ScalarForIndexed 1"},
      {product_domain(), FixedValue::scalar(2), "ScalarForIndexed 2"},
      {scalar, fixed_at({{sub({Ik(0)}), 1}}), "SubscriptedForScalar 1 (0)"},
      {scalar, fixed_at({{sub({}), 4}}), "accepted"},
      {grid, fixed_at({{sub({Ik(3), Ik(0)}), 1}}), "OutOfDomain 1 (3,0)"},
      {grid, fixed_at({{sub({Ik(1), Ik(1)}), 1}}), "accepted"},
      {grid, fixed_at({{sub({Ik(-1), Ik(0)}), 1}}), "OutOfDomain 1 (-1,0)"},
      {grid, fixed_at({{sub({Sk("a"), Ik(0)}), 1}}), "OutOfDomain 1 (a,0)"},
      {grid, fixed_at({{sub({Ik(1)}), 1}}), "OutOfDomain 1 (1)"},
      {grid, fixed_at({{sub({}), 3}}), "ScalarForIndexed 3"},
      {grid, fixed_at({{sub({Ik(0), Ik(0)}), 1}, {sub({Ik(5), Ik(5)}), 2}, {sub({Ik(6), Ik(6)}), 3}}),
       "OutOfDomain 2 (5,5)"},
      {product_domain(), fixed_at({{sub({Ik(1), Sk("c")}), 1}}), "accepted"},
      {product_domain(), fixed_at({{sub({Ik(1), Sk("d")}), 1}}), "OutOfDomain 1 (1,d)"},
      {grid, fixed_at({}), "accepted"},
  };
  for (const auto& c : cases) EXPECT_EQ(mismatch_text(check_fixed_value(c.domain, c.fixed)), c.want);
}

TEST(FixedValues, LookupMatchesEqualSubscriptsOnly) {
  const FixedValue scalar = FixedValue::scalar(1.5);
  EXPECT_EQ(scalar.lookup(sub({})), 1.5);
  // A scalar value answers the empty subscript alone and is not spread over elements.
  EXPECT_EQ(scalar.lookup(sub({Ik(0)})), std::nullopt);
  const FixedValue map = fixed_at({{sub({Ik(1), Sk("a")}), 2.0}});
  EXPECT_EQ(map.lookup(sub({Ik(1), Sk("a")})), 2.0);
  EXPECT_EQ(map.lookup(sub({Ik(1), Sk("b")})), std::nullopt);
  // The string "1" and the integer 1 look the same when displayed but are different subscript
  // elements, so the kind takes part in the match.
  EXPECT_EQ(map.lookup(sub({Sk("1"), Sk("a")})), std::nullopt);
  EXPECT_EQ(map.lookup(sub({Ik(1)})), std::nullopt);
  EXPECT_EQ(ast::debug(map), "Dict({Subscript([Integer(1), String(\"a\")]): 2.0})");
}

}  // namespace decision_var_values_test
}  // namespace corvane::compiler
