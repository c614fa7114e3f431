// Dictionary entries read in place: the lookups that stored data and
// dictionary-keyed variables get, the entries they find by an integer key
// (the values their calls give), and the linear term kernel over them,
// with every read it must leave to the general path.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane_model/element_value.h"
#include "corvane_model/shared_value.h"
#include "corvane_zelqa_compiler/operations/linear_term_kernel.h"
#include "corvane_zelqa_compiler/values/direct_dict_entries.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace dict_entry_kernel_test {

using AF = ArithmeticFunction;
using Shape = AF::SumEntry::Shape;
using model::DictKey;
using model::ElementValue;
using model::PrimValue;
using namespace testing_values;

DictKey key(std::int64_t k) { return DictKey::prim(PrimValue::integer(k)); }

// d = {3: 1.5, -1: -0.0, 7: 2 (an integer), 5: the label "a", 6: (1, 2)};
// t = {(3,): 1.0}, keyed by one-item tuples; x over the keys 3, -1, 7 from id 40.
struct Dicts {
  DictValue d = stored_data_dict(model::make_shared_value([] {
    model::DictMap<ElementValue> m;
    m.emplace(key(3), ElementValue::scalar(ast::Number(1.5)));
    m.emplace(key(-1), ElementValue::scalar(ast::Number(-0.0)));
    m.emplace(key(7), ElementValue::scalar(ast::Number(std::int64_t{2})));
    m.emplace(key(5), ElementValue::label(PrimValue::string("a")));
    m.emplace(key(6), ElementValue::tuple({ElementValue::scalar(ast::Number(std::int64_t{1})),
                                           ElementValue::scalar(ast::Number(std::int64_t{2}))}));
    return m;
  }()));
  DictValue t = stored_data_dict(model::make_shared_value([] {
    model::DictMap<ElementValue> m;
    m.emplace(DictKey::tuple({PrimValue::integer(3)}), ElementValue::scalar(ast::Number(1.0)));
    return m;
  }()));
  std::shared_ptr<const DictKeys> keys = std::make_shared<const DictKeys>(DictKeys::make(DictKeysDomain::concrete(
      {Subscript({PrimValue::integer(3)}), Subscript({PrimValue::integer(-1)}), Subscript({PrimValue::integer(7)})})));
  DictValue x = DictValue(d.keys(), d.contains_fn(), dict_variables_fn(keys, DecisionVarId(40)));
};

TEST(DirectDictEntries, FindTheValuesTheLookupsGive) {
  Dicts a;
  const auto stored = DirectDictEntries::of(a.d);
  const auto variables = DirectDictEntries::of(a.x);
  ASSERT_TRUE(stored && variables);
  // Numbers as the stored data holds them, the sign of zero and the
  // integer kept; the variables at their keys' positions.
  struct Row {
    std::int64_t k;
    EvalValue looked_up;
  };
  for (const Row& row : {Row{3, F(1.5)}, Row{-1, F(-0.0)}, Row{7, I(2)}}) {
    const auto entry = stored->entry(row.k);
    ASSERT_TRUE(entry && std::holds_alternative<ast::Number>(*entry)) << row.k;
    const ast::Number& n = std::get<ast::Number>(*entry);
    // The entry is the number the lookup gives, and the number the row
    // expects.
    const EvalValue looked = a.d.get(key(row.k));  // held: the number lives inside it
    for (const EvalValue* expected : {&looked, &row.looked_up}) {
      const ast::Number& called = *expected->get_if<ValueKind::Constant>();
      EXPECT_EQ(n.is_integer(), called.is_integer()) << row.k;
      if (n.is_integer()) {
        EXPECT_EQ(std::get<std::int64_t>(n.value()), std::get<std::int64_t>(called.value())) << row.k;
      } else {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(n.value())),
                  std::bit_cast<std::uint64_t>(std::get<double>(called.value())))
            << row.k;
      }
    }
  }
  for (const auto& [k, id] : std::vector<std::pair<std::int64_t, std::uint64_t>>{{3, 40}, {-1, 41}, {7, 42}}) {
    const auto entry = variables->entry(k);
    ASSERT_TRUE(entry && std::holds_alternative<DecisionVarId>(*entry)) << k;
    EXPECT_EQ(std::get<DecisionVarId>(*entry).value, id) << k;
    EXPECT_EQ(a.x.get(key(k)).get_if<ValueKind::Function>()->as_dec_var()->value, id) << k;
  }
  // Missing keys, values that are no number, and a one-item tuple key
  // (which the general lookup still finds) are not found in place.
  for (std::int64_t k : {4, 5, 6}) EXPECT_FALSE(stored->entry(k)) << k;
  EXPECT_FALSE(variables->entry(5));
  EXPECT_FALSE(DirectDictEntries::of(a.t)->entry(3));
  // A key outside the variable's domain is no variable of it.
  EXPECT_THROW(a.x.get(key(5)), InternalError);
  // Any other dictionary is read by its calls.
  EXPECT_FALSE(DirectDictEntries::of(DictValue::from_map(model::DictMap<EvalValue>{})));
}

TEST(DirectDictEntries, IntegerKeysHaveThePositionsOfTheirSubscripts) {
  const auto one = [](std::int64_t k) { return Subscript({PrimValue::integer(k)}); };
  // Explicit keys (with a text key and a pair among them), a product of
  // one range, and a product of two, which no one-element key names.
  const std::vector<DictKeysDomain> domains = {
      DictKeysDomain::concrete({one(3), one(-1), Subscript({PrimValue::string("3")}),
                                Subscript({PrimValue::integer(3), PrimValue::integer(1)}), one(7)}),
      DictKeysDomain::product({KeyComponentDomain::range_nat(4)}),
      DictKeysDomain::product({KeyComponentDomain::range_nat(2), KeyComponentDomain::range_nat(2)}),
  };
  for (std::size_t d = 0; d < domains.size(); ++d) {
    for (std::int64_t k : {-2, -1, 0, 1, 3, 4, 7, 8}) {
      EXPECT_EQ(domains[d].position(OneIntegerKey{k}), domains[d].position(one(k))) << d << " " << k;
    }
  }
  EXPECT_EQ(domains[0].position(OneIntegerKey{7}), std::optional<std::uint64_t>(4));
}

// dict[k] * vars[k], or vars[k] * dict[k].
LinearTermKernel product(const DictValue& first, const DictValue& second) {
  LinearTermKernel k;
  k.push_argument();
  EXPECT_TRUE(k.push_dict_entry(EvalValue::dict(first)));
  k.push_argument();
  EXPECT_TRUE(k.push_dict_entry(EvalValue::dict(second)));
  k.push_multiply();
  EXPECT_TRUE(k.complete());
  return k;
}

TEST(DictEntryKernel, TermsAreTheLeavesOfTheGeneralPath) {
  Dicts a;
  const LinearTermKernel data_first = product(a.d, a.x);
  const LinearTermKernel variable_first = product(a.x, a.d);
  struct Row {
    std::string name;
    const LinearTermKernel* kernel;
    Number argument;
    std::optional<Shape> shape;
    std::uint64_t id = 0;
  };
  const std::vector<Row> rows = {
      {"data first", &data_first, Number(std::int64_t{3}), Shape::CoefficientFirst, 40},
      {"variable first", &variable_first, Number(std::int64_t{-1}), Shape::VariableFirst, 41},
      {"integer data", &data_first, Number(std::int64_t{7}), Shape::CoefficientFirst, 42},
      // A key the data lacks, a label value, a float key (converted the
      // general way).
      {"missing key", &data_first, Number(std::int64_t{4}), std::nullopt},
      {"label value", &data_first, Number(std::int64_t{5}), std::nullopt},
      {"float key", &data_first, Number(3.0), std::nullopt},
  };
  for (const Row& row : rows) {
    const std::optional<AF::SumEntry> e = row.kernel->term(row.argument);
    ASSERT_EQ(e.has_value(), row.shape.has_value()) << row.name;
    if (!e) continue;
    EXPECT_EQ(e->shape(), *row.shape) << row.name;
    EXPECT_EQ(e->id().value, row.id) << row.name;
  }
  const std::optional<AF::SumEntry> two = data_first.term(Number(std::int64_t{7}));
  EXPECT_TRUE(two->number().is_integer());
  // A dictionary whose entries come from calls is refused when pushed.
  LinearTermKernel refused;
  refused.push_argument();
  EXPECT_FALSE(refused.push_dict_entry(EvalValue::dict(DictValue::from_map(model::DictMap<EvalValue>{}))));
  EXPECT_FALSE(refused.push_dict_entry(I(1)));
}

}  // namespace dict_entry_kernel_test
}  // namespace corvane::compiler
