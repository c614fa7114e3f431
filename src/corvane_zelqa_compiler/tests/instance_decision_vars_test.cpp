// Instance records of decision-variable elements: kinds mapped by name,
// bounds, fixed values, subscripts of shapes and key domains with their
// JSON parameter; lookups by name and by id with their errors; the used-id
// set; the full and the pruned walk, fixed values checked in both.
#include "corvane_zelqa_compiler/namespaces/instance_decision_vars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/key_spec.h"
#include "corvane_zelqa_compiler/domains/dict_keys.h"
#include "corvane_zelqa_compiler/operations/bound_value.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "corvane_zelqa_compiler/tests/dvar_test_util.h"
#include "corvane_zelqa_compiler/tests/general_paths.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "support/internal_error.h"
#include "zelqa/record_encoding.h"

namespace corvane::compiler {
namespace instance_decision_vars_test {

using namespace testing_dvars;

using model::DecisionVarKind;

// Range 2 times the names a, b.
DecisionVarDomain range_times_names() {
  // Namespaces are filled from short declarations, and the records made from them are compared as
  // one-line texts. Variables receive consecutive blocks of ids in the order of registration, with
  // one id per element, so the expected ids can be worked out from the shapes and keys. The same
  // elements are reached by name and subscript, by id, by the full walk and by the walk limited to
  // used ids, and these ways have to agree. The later tests also switch to the general evaluation
  // paths and require the same records and encoded bytes from both.
  return DecisionVarDomain::from_dict_keys(DictKeys::make(DictKeysDomain::product(
      {KeyComponentDomain::range_nat(2), KeyComponentDomain::literal(names({"a", "b"}).variants)})));
}

// When a subscript is listed twice the later value wins. The entries are taken by value, so their
// subscripts can be moved into the map.
std::shared_ptr<const FixedValue> fixed_at(std::vector<std::pair<Subscript, double>> values) {
  FixedValueMap map;
  for (auto& [s, v] : values) map.insert_or_assign(std::move(s), v);
  return std::make_shared<const FixedValue>(FixedValue::dict(std::move(map)));
}

// What one registration needs, with defaults for all but name and domain, so a test names only
// what it is about. The plain case is a continuous variable with default bounds and nothing fixed.
struct Decl {
  Decl(std::string n, DecisionVarDomain d, DecisionVarKind k = DecisionVarKind::Continuous,
       std::optional<std::pair<double, double>> b = std::nullopt, std::shared_ptr<const FixedValue> f = nullptr,
       std::optional<std::string> desc = std::nullopt)
      : name(std::move(n)),
        domain(std::move(d)),
        kind(k),
        bounds(b),
        fixed(std::move(f)),
        description(std::move(desc)) {}

  std::string name;
  DecisionVarDomain domain;
  DecisionVarKind kind;
  std::optional<std::pair<double, double>> bounds;  // the kind's default when absent
  // Null when no element is fixed. One object covers the whole variable, either as a single number
  // or as a map from subscripts to numbers.
  std::shared_ptr<const FixedValue> fixed;
  std::optional<std::string> description;
};

// The order of the list decides the ids: x of shape {2, 3} followed by a scalar y gives x the ids
// 0 to 5 and y the id 6. A refused registration throws, so a test never goes on with a variable
// missing.
DecisionVarNamespace make_namespace(std::vector<Decl> decls) {
  DecisionVarNamespace ns;
  for (auto& d : decls) {
    // Defaults depend on the kind: the records show [0, 1] for binary and (-inf, inf) for
    // continuous variables.
    const auto b = d.bounds ? *d.bounds : default_bounds(d.kind);
    // The domain, fixed values and description are moved away, but the name is only read, because
    // the message below still needs it.
    auto r = ns.register_variable(Symbol::intern(d.name), std::move(d.domain), d.kind, uniform(b.first),
                                  uniform(b.second), std::move(d.fixed), std::move(d.description));
    if (!r) throw InternalError("test namespace refused " + d.name);
  }
  return ns;
}

// A record in one line: id, name, subscripts, parameter, kind, bound,
// substituted value, description.
std::string record_text(const zelqa::DecisionVariable& v) {
  std::string out = std::to_string(v.id.value) + " " + v.name.value_or("<none>") + " [";
  for (std::size_t k = 0; k < v.subscripts.size(); ++k) {
    if (k != 0) out += ",";
    // These are the integer subscripts of the record, where a string key appears as an index; the
    // string itself shows up in the parameter text that follows.
    out += std::to_string(v.subscripts[k]);
  }
  out += "] ";
  for (const auto& [key, value] : v.parameters) out += std::string(key) + "=" + std::string(value) + " ";
  out += std::string(zelqa::name(v.kind)) + " " + v.bound.text();
  // Optional parts are added only when present, so an unfixed element's text has no "fixed" and a
  // comparison also catches a value that should not be there.
  if (v.substituted_value) out += " fixed " + number_display(ast::Number(*v.substituted_value));
  if (v.description) out += " \"" + *v.description + "\"";
  return out;
}

// A failed walk becomes a single line starting with "error: ", so success and failure can be
// compared as the same type. The test of shaped walks recognises a refusal by that prefix.
std::vector<std::string> walk_texts(const Result<zelqa::VariableMap, DVarNamespaceError>& r) {
  if (!r) return {"error: " + r.error().message()};
  std::vector<std::string> out;
  for (const auto& [id, v] : r.value()) {
    // The map key and the id inside the record are stored separately, so their agreement is
    // checked on each walk.
    EXPECT_EQ(id, v.id);
    out.push_back(record_text(v));
  }
  return out;
}

// Unlike the walk text, a failure here includes the error code, since the lookup tests tell an
// unknown name from an uncovered subscript by it.
std::string by_name_text(const DecisionVarNamespace& ns, std::string_view name, const Subscript& key) {
  auto r = get_decision_variable_by_name(ns, Symbol::intern(name), key);
  if (!r) return "error " + r.error().code().text() + ": " + r.error().message();
  return record_text(r.value());
}

TEST(InstanceDecisionVars, KindsMapByName) {
  struct Case {
    DecisionVarKind model;
    zelqa::Kind instance;
  };
  // All pairs are written out, so two kinds swapped in the mapping would be noticed.
  const std::vector<Case> cases = {
      {DecisionVarKind::Binary, zelqa::Kind::Binary},
      {DecisionVarKind::Integer, zelqa::Kind::Integer},
      {DecisionVarKind::Continuous, zelqa::Kind::Continuous},
      {DecisionVarKind::SemiInteger, zelqa::Kind::SemiInteger},
      {DecisionVarKind::SemiContinuous, zelqa::Kind::SemiContinuous},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(model::decision_var_kind_name(c.model));
    EXPECT_EQ(instance_kind(c.model), c.instance);
    // The two enums are independent types; equal names show that the mapping goes by meaning and
    // not by position.
    EXPECT_EQ(zelqa::name(instance_kind(c.model)), model::decision_var_kind_name(c.model));
    auto ns = make_namespace({Decl("v", shape({}), c.model)});
    // Checks the kind once more in a finished record, where a scalar variable is looked up with
    // the empty subscript.
    EXPECT_EQ(get_decision_variable_by_name(ns, Symbol::intern("v"), {}).value().kind, c.instance);
  }
}

// The text has no spaces between items. Quotes, backslashes and control characters are escaped,
// control characters without a short form as four hex digits, while a slash and non-ASCII bytes
// pass through unchanged. The string "1" keeps its quotes and so stays distinct from the integer
// 1.
TEST(InstanceDecisionVars, SubscriptJsonIsCompactWithStringEscapes) {
  struct Case {
    Subscript s;
    std::string json;
  };
  const std::vector<Case> cases = {
      {sub({}), "[]"},
      {sub({Ik(1), Ik(2)}), "[1,2]"},
      {sub({Ik(-3), Ik(std::numeric_limits<std::int64_t>::min())}), "[-3,-9223372036854775808]"},
      {sub({Ik(1), Sk("a")}), "[1,\"a\"]"},
      {sub({Sk("say \"hi\"\nbye")}), "[\"say \\\"hi\\\"\\nbye\"]"},
      {sub({Sk("back\\slash\ttab\r\b\f")}), "[\"back\\\\slash\\ttab\\r\\b\\f\"]"},
      {sub({Sk(std::string("\x01\x1f", 2))}), "[\"\\u0001\\u001f\"]"},
      {sub({Sk("caf\xc3\xa9 /")}), "[\"caf\xc3\xa9 /\"]"},
      {sub({Sk("1"), Ik(1)}), "[\"1\",1]"},
  };
  for (const auto& c : cases) EXPECT_EQ(subscript_json(c.s), c.json) << c.json;
}

// The last axis runs fastest, so the id of x[i, j] is 3 * i + j and x[1, 2] has id 5. The scalar y
// follows with id 6 and has an empty subscript list.
TEST(InstanceDecisionVars, ArrayElementsInRowMajorOrderThenTheNextVariable) {
  auto ns = make_namespace({{"x", shape({2, 3})}, {"y", shape({})}});
  EXPECT_EQ(walk_texts(all_variables(ns)), (std::vector<std::string>{
                                               "0 x [0,0] subscripts=[0,0] Continuous (-inf, inf)",
                                               "1 x [0,1] subscripts=[0,1] Continuous (-inf, inf)",
                                               "2 x [0,2] subscripts=[0,2] Continuous (-inf, inf)",
                                               "3 x [1,0] subscripts=[1,0] Continuous (-inf, inf)",
                                               "4 x [1,1] subscripts=[1,1] Continuous (-inf, inf)",
                                               "5 x [1,2] subscripts=[1,2] Continuous (-inf, inf)",
                                               "6 y [] subscripts=[] Continuous (-inf, inf)",
                                           }));
  // The lookup computes from the name and subscript what the walk found by counting, so both must
  // give the same record.
  EXPECT_EQ(by_name_text(ns, "x", sub({Ik(1), Ik(2)})), "5 x [1,2] subscripts=[1,2] Continuous (-inf, inf)");
  EXPECT_EQ(by_name_text(ns, "y", {}), "6 y [] subscripts=[] Continuous (-inf, inf)");
}

// A string component is recorded as its position among the names of its domain, "a" as 0 and "b"
// as 1, because record subscripts are integers. The JSON parameter keeps the original key.
TEST(InstanceDecisionVars, KeyedElementsGiveIndicesOfStringsAndTheKeyAsJson) {
  auto ns = make_namespace({{"w", shape({3})}, {"z", range_times_names(), DecisionVarKind::Binary}});
  auto all = walk_texts(all_variables(ns));
  // Skips the three elements of w, which hold ids 0 to 2. From there z[i, name] has id 3 + 2 * i +
  // position, so z[1, "a"] has id 5.
  EXPECT_EQ(std::vector<std::string>(all.begin() + 3, all.end()), (std::vector<std::string>{
                                                                      "3 z [0,0] subscripts=[0,\"a\"] Binary [0, 1]",
                                                                      "4 z [0,1] subscripts=[0,\"b\"] Binary [0, 1]",
                                                                      "5 z [1,0] subscripts=[1,\"a\"] Binary [0, 1]",
                                                                      "6 z [1,1] subscripts=[1,\"b\"] Binary [0, 1]",
                                                                  }));
  EXPECT_EQ(by_name_text(ns, "z", sub({Ik(1), Sk("a")})), "5 z [1,0] subscripts=[1,\"a\"] Binary [0, 1]");
}

// Explicit keys keep the order in which they are given. Strings are numbered by first appearance:
// "s" is 0, the odd string is 1, and the second "s" is 0 again. Integers are taken as they are,
// even -1.
TEST(InstanceDecisionVars, ExplicitKeysWithQuoteAndNewlineTakeTheirTableIndex) {
  const std::string odd = "p\"q\nr";
  auto keys = DecisionVarDomain::from_dict_keys(
      DictKeys::make(DictKeysDomain::concrete({sub({Sk("s"), Ik(3)}), sub({Sk(odd), Ik(-1)}), sub({Sk("s"), Ik(2)})})));
  auto ns = make_namespace({{"k", std::move(keys)}});
  EXPECT_EQ(walk_texts(all_variables(ns)), (std::vector<std::string>{
                                               "0 k [0,3] subscripts=[\"s\",3] Continuous (-inf, inf)",
                                               "1 k [1,-1] subscripts=[\"p\\\"q\\nr\",-1] Continuous (-inf, inf)",
                                               "2 k [0,2] subscripts=[\"s\",2] Continuous (-inf, inf)",
                                           }));
  // Looks the key up by its raw string; escapes exist only in the JSON text.
  EXPECT_EQ(by_name_text(ns, "k", sub({Sk(odd), Ik(-1)})),
            "1 k [1,-1] subscripts=[\"p\\\"q\\nr\",-1] Continuous (-inf, inf)");
}

// Each case registers one variable and looks up one element. The variables are alone in their
// namespace, so the id equals the element's position.
TEST(InstanceDecisionVars, BoundsFixedValuesAndDescriptions) {
  struct Case {
    std::string what;
    Decl decl;
    Subscript key;
    std::string record;
  };
  std::vector<Case> cases;
  cases.push_back({"stored bound",
                   {"a", shape({}), DecisionVarKind::Continuous, std::pair{0.0, kInf}},
                   {},
                   "0 a [] subscripts=[] Continuous [0, inf)"});
  cases.push_back({"binary fixed to one",
                   {"b", shape({2}), DecisionVarKind::Binary, {}, fixed_at({{sub({Ik(1)}), 1.0}})},
                   sub({Ik(1)}),
                   "1 b [1] subscripts=[1] Binary [0, 1] fixed 1"});
  // An integer variable's bound shrinks to the whole numbers inside it: 0.5 becomes 1 and 2.5
  // becomes 2, never outward to [0, 3].
  cases.push_back({"integer bound fitted inward",
                   {"c", shape({}), DecisionVarKind::Integer, std::pair{0.5, 2.5}},
                   {},
                   "0 c [] subscripts=[] Integer [1, 2]"});
  cases.push_back(
      {"scalar fixed value",
       {"d", shape({}), DecisionVarKind::Continuous, {}, std::make_shared<const FixedValue>(FixedValue::scalar(-4.25))},
       {},
       "0 d [] subscripts=[] Continuous (-inf, inf) fixed -4.25"});
  // The description belongs to the variable, yet it has to appear in the record of the single
  // element.
  cases.push_back({"description",
                   {"e", shape({2}), DecisionVarKind::SemiContinuous, std::pair{1.0, 5.0}, nullptr, "demand met"},
                   sub({Ik(0)}),
                   "0 e [0] subscripts=[0] SemiContinuous [1, 5] \"demand met\""});
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The name is copied first, because the declaration is moved away on the next line and the
    // lookup still needs the name.
    const std::string name = c.decl.name;
    auto ns = make_namespace({std::move(c.decl)});
    EXPECT_EQ(by_name_text(ns, name, c.key), c.record);
  }
}

// Only one of the six elements has a value in the map. The others must have no substituted value
// at all, not a zero.
TEST(InstanceDecisionVars, FixedElementKeepsItsValueOthersDoNot) {
  auto ns =
      make_namespace({{"x", shape({2, 3}), DecisionVarKind::Continuous, {}, fixed_at({{sub({Ik(1), Ik(2)}), 2.5}})}});
  auto all = all_variables(ns).value();
  ASSERT_EQ(all.size(), 6u);
  // The fixed subscript (1, 2) is the last in row-major order, 1 * 3 + 2 = 5.
  EXPECT_EQ(all.at(zelqa::VariableID(5)).substituted_value, std::optional<double>(2.5));
  for (std::uint64_t id = 0; id < 5; ++id) EXPECT_FALSE(all.at(zelqa::VariableID(id)).substituted_value) << id;
}

// An unknown name and an uncovered subscript have different codes. Uncovered means an index at or
// past the axis length, a negative one, too few components, a string where an integer belongs, a
// name outside the set, or the right components in the wrong order. The message shows both the
// subscript and the domain.
TEST(InstanceDecisionVars, LookupByNameFailures) {
  auto ns = make_namespace({{"x", shape({4})}, {"m", shape({2, 3})}, {"z", range_times_names()}});
  struct Case {
    std::string name;
    Subscript key;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"nope",
       {},
       "error E-CE0201: Unknown decision variable name `nope`.\n\nNo decision variable with this name is registered in "
       "the compiler."},
      {"x", sub({Ik(9)}),
       "error E-CE0203: Subscript `(9)` for decision variable `x` is not covered by the variable's domain (`(4)`)"},
      {"x", sub({Ik(-1)}),
       "error E-CE0203: Subscript `(-1)` for decision variable `x` is not covered by the variable's domain (`(4)`)"},
      {"x",
       {},
       "error E-CE0203: Subscript `()` for decision variable `x` is not covered by the variable's domain (`(4)`)"},
      {"x", sub({Sk("1")}),
       "error E-CE0203: Subscript `(\"1\")` for decision variable `x` is not covered by the variable's domain (`(4)`)"},
      {"m", sub({Ik(1)}),
       "error E-CE0203: Subscript `(1)` for decision variable `m` is not covered by the variable's domain (`(2,3)`)"},
      {"z", sub({Ik(1), Sk("c")}),
       "error E-CE0203: Subscript `(1,\"c\")` for decision variable `z` is not covered by the variable's domain (`(2, "
       "{a, b})`)"},
      {"z", sub({Sk("a"), Ik(1)}),
       "error E-CE0203: Subscript `(\"a\",1)` for decision variable `z` is not covered by the variable's domain (`(2, "
       "{a, b})`)"},
  };
  for (const auto& c : cases) EXPECT_EQ(by_name_text(ns, c.name, c.key), c.text) << c.name;
}

// Ids are found by block. A variable with an empty axis takes no ids, so "none" and y both begin
// at id 6, and the search has to return y, which really holds an element there.
TEST(InstanceDecisionVars, LookupByIdFindsTheBlockAndFailsAtNextId) {
  auto ns = make_namespace({{"x", shape({2, 3})},
                            {"none", shape({4, 0})},
                            {"y", shape({})},
                            {"also_none", shape({0})},
                            {"z", range_times_names()}});
  // 6 + 0 + 1 + 0 + 4 = 11, so the valid ids are 0 to 10.
  ASSERT_EQ(ns.next_id(), DecisionVarId(11));
  const std::vector<std::string> expected = {"x", "x", "x", "x", "x", "x", "y", "z", "z", "z", "z"};
  for (std::uint64_t id = 0; id < 11; ++id) {
    auto found = find_entry_of_id(ns, DecisionVarId(id));
    ASSERT_TRUE(found) << id;
    EXPECT_EQ(found->name.str(), expected[id]) << id;
    auto r = get_decision_variable_by_id(ns, DecisionVarId(id));
    ASSERT_TRUE(r) << id;
    EXPECT_EQ(r.value().id.value, id);
    EXPECT_EQ(r.value().name, expected[id]);
  }
  // The block of z starts at 7, and 9 - 7 = 2 is the third key, (1, "a").
  EXPECT_EQ(record_text(get_decision_variable_by_id(ns, DecisionVarId(9)).value()),
            "9 z [1,0] subscripts=[1,\"a\"] Continuous (-inf, inf)");

  // The first id not given out, the one after it and the largest possible value. The last would
  // expose a range check that overflows.
  for (std::uint64_t id : {std::uint64_t{11}, std::uint64_t{12}, std::numeric_limits<std::uint64_t>::max()}) {
    EXPECT_FALSE(find_entry_of_id(ns, DecisionVarId(id))) << id;
    auto r = get_decision_variable_by_id(ns, DecisionVarId(id));
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error().variant_name(), "UnknownId");
    EXPECT_EQ(r.error().code().text(), "E-CE0200");
  }
  EXPECT_EQ(get_decision_variable_by_id(ns, DecisionVarId(11)).error().message(),
            "Internal error: unknown decision variable ID 11.");
  // Without any block even id 0 is unknown.
  EXPECT_FALSE(find_entry_of_id(DecisionVarNamespace{}, DecisionVarId(0)));
}

TEST(InstanceDecisionVars, UsedIdsAreASetInAscendingOrder) {
  // The argument is a capacity and not a limit: ids at or above it are still accepted below.
  UsedVariableIds used(130);
  for (std::uint64_t id : {64u, 3u, 129u, 3u, 0u, 63u}) used.insert(id);
  used.insert(1000);  // past the capacity
  used.insert(500);
  used.insert(1000);
  // The first list adds five distinct ids, since 3 occurs twice, and 500 and 1000 make seven. The
  // repeated 1000 must not count again.
  EXPECT_EQ(used.size(), 7u);
  // Ids past the capacity were inserted as 1000 and then 500, but they have to come out sorted and
  // after the smaller ones.
  EXPECT_EQ(used.ids(), (std::vector<std::uint64_t>{0, 3, 63, 64, 129, 500, 1000}));
  EXPECT_TRUE(used.contains(63));
  EXPECT_TRUE(used.contains(500));
  EXPECT_FALSE(used.contains(62));
  // 130 equals the capacity and was not inserted, so it is the first value on the far side of that
  // border.
  EXPECT_FALSE(used.contains(130));
  EXPECT_FALSE(used.contains(1001));

  struct Step {
    std::uint64_t from;
    std::optional<std::uint64_t> next;
  };
  // The search includes its starting point: from 64 it gives 64, from 65 it gives 129. From 130 it
  // crosses into the ids past the capacity, and beyond 1000 there is no next id.
  const std::vector<Step> steps = {{0, 0},      {1, 3},     {4, 63},
                                   {64, 64},    {65, 129},  {130, 500},
                                   {501, 1000}, {1001, {}}, {std::numeric_limits<std::uint64_t>::max(), {}}};
  for (const auto& s : steps) EXPECT_EQ(used.next_at_or_after(s.from), s.next) << s.from;

  // With no capacity at all the set is still valid: it is empty and a search from 0 finds nothing.
  UsedVariableIds none(0);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.next_at_or_after(0), std::nullopt);

  // The ids of every term, quadratic pairs included, each once.
  auto f = zelqa::Function::add(zelqa::Function::mul(zelqa::Function::variable(zelqa::VariableID(5)),
                                                     zelqa::Function::variable(zelqa::VariableID(1)))
                                    .value(),
                                zelqa::Function::variable(zelqa::VariableID(5)))
               .value();
  // The constant term refers to no variable, so it must not add an id.
  f = zelqa::Function::add(std::move(f), zelqa::Function::from_f64(2.0).value()).value();
  UsedVariableIds from_function(8);
  from_function.insert_all(f);
  // Variable 5 occurs in the product and again in the linear term, yet it is listed once; 1 occurs
  // only in the product.
  EXPECT_EQ(from_function.ids(), (std::vector<std::uint64_t>{1, 5}));
}

// The block starts are 0 for x, 6 for y and 7 for z, so the used ids leave y out altogether and
// take single elements from the other two.
TEST(InstanceDecisionVars, PrunedWalkKeepsTheUsedIdsOnly) {
  auto ns =
      make_namespace({{"x", shape({2, 3})}, {"y", shape({})}, {"z", range_times_names(), DecisionVarKind::Binary}});
  UsedVariableIds used(ns.next_id().value);
  // Inserted out of order on purpose, as the resulting records still come in ascending id order.
  // Id 8 is the second element of z, that is z[0, "b"].
  for (std::uint64_t id : {8u, 1u, 5u}) used.insert(id);
  EXPECT_EQ(walk_texts(variables_for_ids(ns, used)), (std::vector<std::string>{
                                                         "1 x [0,1] subscripts=[0,1] Continuous (-inf, inf)",
                                                         "5 x [1,2] subscripts=[1,2] Continuous (-inf, inf)",
                                                         "8 z [0,1] subscripts=[0,\"b\"] Binary [0, 1]",
                                                     }));
  // With an empty set the walk succeeds and gives no records.
  EXPECT_TRUE(variables_for_ids(ns, UsedVariableIds(ns.next_id().value)).value().empty());

  // The same records as the full walk gives for those ids.
  auto all = all_variables(ns).value();
  ASSERT_EQ(all.size(), 11u);
  const auto pruned = variables_for_ids(ns, used).value();
  for (const auto& [id, v] : pruned) EXPECT_EQ(record_text(v), record_text(all.at(id)));

  // A used id that no block holds.
  UsedVariableIds past(ns.next_id().value);
  past.insert(2);
  // Id 2 exists but 11 equals the next free id. The walk must fail as a whole and not silently
  // drop the unknown id.
  past.insert(11);
  auto r = variables_for_ids(ns, past);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Internal error: unknown decision variable ID 11.");
}

// Leaving an element out of the records does not excuse it from the check of its fixed value.
// Otherwise an invalid value would be reported or not depending on which ids an expression happens
// to use.
TEST(InstanceDecisionVars, FixedElementsAreCheckedWhetherPrunedOrNot) {
  // A valid fixed element that nothing uses is checked and left out.
  auto ok = make_namespace({{"x", shape({4}), DecisionVarKind::Binary, {}, fixed_at({{sub({Ik(2)}), 1.0}})}});
  UsedVariableIds used(4);
  used.insert(0);
  // The fixed element has id 2 and is not in the set, so only the record of element 0 comes out.
  EXPECT_EQ(walk_texts(variables_for_ids(ok, used)),
            (std::vector<std::string>{"0 x [0] subscripts=[0] Binary [0, 1]"}));
  // Once the element is used, its record appears with the fixed value.
  used.insert(2);
  EXPECT_EQ(walk_texts(variables_for_ids(ok, used)),
            (std::vector<std::string>{"0 x [0] subscripts=[0] Binary [0, 1]",
                                      "2 x [2] subscripts=[2] Binary [0, 1] fixed 1"}));

  // The value 2 lies outside the binary range [0, 1]. The text names the element, its id, its kind
  // and the bound, and it must be the same in all modes below.
  const std::string refused =
      "Invalid decision variable `x[1]`: Substituted value for ID=1 is inconsistent: kind=Binary, bound=[0, 1], "
      "substituted_value=2, atol=ATol(1e-6).\n\nPossible fix: check the declared bounds and any value given in "
      "`fixed_variables`.";
  auto bad = make_namespace({{"x", shape({4}), DecisionVarKind::Binary, {}, fixed_at({{sub({Ik(1)}), 2.0}})}});
  struct Mode {
    std::string what;
    // An absent list and an empty one differ: absent means the full walk, empty means a pruned
    // walk that keeps nothing.
    std::optional<std::vector<std::uint64_t>> used;  // the full walk when absent
  };
  const std::vector<Mode> modes = {{"full", {}},
                                   {"pruned, nothing used", std::vector<std::uint64_t>{}},
                                   {"pruned, others used", std::vector<std::uint64_t>{0, 3}},
                                   {"pruned, the element used", std::vector<std::uint64_t>{1}}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.what);
    // Both branches return the same result type, which the deduced return type of the lambda
    // requires.
    auto walk = [&]() {
      if (!m.used) return all_variables(bad);
      UsedVariableIds u(4);
      for (auto id : *m.used) u.insert(id);
      return variables_for_ids(bad, u);
    };
    auto r = walk();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code().text(), "E-CE0205");
    EXPECT_EQ(r.error().message(), refused);
  }

  // The key shows quoted strings; the first refusal in id order is reported.
  auto keyed = make_namespace({{"z",
                                range_times_names(),
                                DecisionVarKind::Integer,
                                {},
                                fixed_at({{sub({Ik(1), Sk("b")}), 0.5}, {sub({Ik(1), Sk("a")}), 1.5}})}});
  for (bool pruned : {false, true}) {
    // The pruned walk gets an empty set, so neither refused element is used and the error still
    // has to come.
    auto r = pruned ? variables_for_ids(keyed, UsedVariableIds(4)) : all_variables(keyed);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(),
              "Invalid decision variable `z[1, \"a\"]`: Substituted value for ID=2 is inconsistent: kind=Integer, "
              "bound=(-inf, inf), substituted_value=1.5, atol=ATol(1e-6).\n\nPossible fix: check the declared bounds "
              "and any value given in `fixed_variables`.")
        << pruned;
  }
}

// A bound that differs per element of a shape: `at` gives each index's number.
BoundValue tensor_bound(model::ArrayDims dims, double (*at)(model::IndexView)) {
  // The inner lambda copies the function pointer, so it does not depend on this function's
  // parameter after the call.
  auto t = TensorValue::from_fn(std::move(dims), [at](model::IndexView index) { return testing_values::F(at(index)); });
  return into_bound(EvalValue::tensor(std::move(t))).value();
}

// The walk over shaped variables writes each record from an index it
// advances itself; it must give what the general walk by subscripts and the
// lookup of each id give, for shapes of several axes, empty axes and none,
// bounds stored for some elements of several variables, descriptions, and
// the refusal of an element with its subscript.
// A shaped variable whose elements share a bound is kept as a block, one
// whose elements differ is made record by record, and a keyed variable
// after a block leaves it a block.
TEST(InstanceDecisionVars, ShapesWithOneBoundStayBlocks) {
  const DecisionVarNamespace ns = make_namespace({{"x", shape({1000}), DecisionVarKind::Binary},
                                                  {"u", shape({2, 3}), DecisionVarKind::Integer, std::pair{0.0, 4.0}},
                                                  {"k", range_times_names()}});
  const auto all = all_variables(ns);
  ASSERT_TRUE(all.ok());
  // 1000 + 2 * 3 + 2 * 2 = 1010 elements, counted whether they are stored as blocks or as records.
  EXPECT_EQ(all.value().size(), 1010u);
  // Only the four keyed elements are stored singly; the 1006 shaped ones stay in their blocks.
  EXPECT_EQ(all.value().records().size(), 4u) << "only the keyed variable's elements are records";
  {
    // Inside this scope the general paths are in use, so no blocks are kept and each of the 1010
    // elements has a record of its own.
    GeneralPaths general;
    EXPECT_EQ(all_variables(ns).value().records().size(), 1010u);
  }
}

TEST(InstanceDecisionVars, ShapedWalkMatchesTheWalkBySubscriptsAndTheLookupById) {
  struct Case {
    std::string what;
    // Builds the namespace inside the loop, under the trace of its case, so a refused registration
    // is reported with the right name.
    std::function<DecisionVarNamespace()> make;
  };
  // Only element (1, 2) has the lower bound 1, the others have 0. The upper bound is 3 in the
  // first column and infinite elsewhere, so neighbouring elements really differ.
  auto lower_of = [](model::IndexView i) { return i[0] == 1 && i[1] == 2 ? 1.0 : 0.0; };
  auto upper_of = [](model::IndexView i) { return i[1] == 0 ? 3.0 : kInf; };
  // Registers with ready-made bounds, since `make_namespace` can only give one pair of numbers to
  // a whole variable.
  auto register_tensor = [](DecisionVarNamespace& ns, std::string name, std::vector<std::uint64_t> dims,
                            BoundValue lower, BoundValue upper, std::optional<std::string> description) {
    auto r = ns.register_variable(Symbol::intern(name), shape(std::move(dims)), DecisionVarKind::Continuous, lower,
                                  upper, nullptr, std::move(description));
    if (!r) throw InternalError("test namespace refused " + name);
  };
  const std::vector<Case> cases = {
      {"three axes, a scalar, an empty axis, a long name",
       [] {
         // x takes 24 ids and s the id 24; e has an empty axis and takes none, so the variable
         // with the long name starts at 25. Its index needs two digits from element 10 on.
         return make_namespace({{"x", shape({2, 3, 4}), DecisionVarKind::Binary},
                                {"s", shape({}), DecisionVarKind::Integer, std::pair{-2.0, 7.0}},
                                {"e", shape({3, 0})},
                                {std::string(40, 'n'), shape({12}), DecisionVarKind::SemiInteger,
                                 std::pair{1.0, 9.0}, nullptr, "long"}});
       }},
      {"bounds stored for some elements of two variables",
       [&] {
         DecisionVarNamespace ns;
         // The unary plus turns a lambda without captures into the plain function pointer that
         // `tensor_bound` expects.
         register_tensor(ns, "a", {2, 3}, tensor_bound({2, 3}, +lower_of), tensor_bound({2, 3}, +upper_of), "first");
         // A uniform variable between two with varying bounds, so the walk has to switch from
         // stored bounds to a shared one and back.
         register_tensor(ns, "b", {3}, uniform(0), uniform(kInf), std::nullopt);
         // Only the lower bound varies here; the upper one is shared by the elements.
         register_tensor(ns, "c", {2, 3}, tensor_bound({2, 3}, +lower_of), uniform(kInf), std::nullopt);
         return ns;
       }},
      {"shapes with a default and a uniform bound beside keyed variables",
       [] {
         return make_namespace({{"k", range_times_names()},
                                {"x", shape({3, 2}), DecisionVarKind::Binary},
                                {"u", shape({4}), DecisionVarKind::Integer, std::pair{-1.5, 2.5}, nullptr, "u"},
                                {"m", range_times_names(), DecisionVarKind::Integer}});
       }},
      {"an element refused after others were made",
       [] {
         // No whole number lies between 0.5 and 0.7, so the first element of "bad" is refused. Its
         // id is 2, because "ok" has already taken 0 and 1.
         return make_namespace({{"ok", shape({2})},
                                {"bad", shape({2, 2}), DecisionVarKind::Integer, std::pair{0.5, 0.7}}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DecisionVarNamespace ns = c.make();
    const auto shaped = walk_texts(all_variables(ns));
    std::vector<std::string> general;
    {
      // This is a switch and not a scoped object, so it has to be set back right after the walk;
      // otherwise the later walks would also run on the reference path and be compared with
      // themselves.
      set_reference_evaluation(true);
      general = walk_texts(all_variables(ns));
      set_reference_evaluation(false);
    }
    EXPECT_EQ(shaped, general);
    // The fast walk keeps shapes as blocks; their bytes are the records'.
    auto bytes_of = [](Result<zelqa::VariableMap, DVarNamespaceError> vars) {
      // Refused walks give one fixed text, so the byte comparison also holds for the case with the
      // refused element, whose message is compared separately.
      if (!vars) return std::string("(refused)");
      // The smallest instance that holds the variables: an empty objective and no constraints.
      // Differences in the bytes can then come only from the variables.
      return zelqa::encode_record_to_string(zelqa::Instance::builder()
                                                .sense(zelqa::Sense::Minimize)
                                                .objective(zelqa::Function())
                                                .decision_variables(std::move(vars).value())
                                                .constraints({})
                                                .build()
                                                .value());
    };
    std::string general_bytes;
    {
      // The scope ends before the comparison below, which therefore encodes the ordinary walk
      // against these bytes.
      GeneralPaths general_paths;
      general_bytes = bytes_of(all_variables(ns));
    }
    EXPECT_EQ(bytes_of(all_variables(ns)), general_bytes);
    // A refusal gives exactly one line with this prefix, so the expected message can be checked
    // here without marking the case in the table.
    if (shaped.size() == 1 && shaped[0].rfind("error: ", 0) == 0) {
      EXPECT_EQ(shaped[0],
                "error: Invalid decision variable `bad[0, 0]`: Bound for ID=2 is inconsistent to kind: kind=Integer, "
                "bound=[0.5, 0.7].\n\nPossible fix: check the declared bounds and any value given in "
                "`fixed_variables`.");
      // The comparison by id below takes the value of each lookup, which is meant for namespaces
      // whose walk succeeded.
      continue;
    }
    std::vector<std::string> by_id;
    // Going through all ids up to the next free one also shows that the walk leaves no gaps and
    // adds nothing.
    for (std::uint64_t id = 0; id < ns.next_id().value; ++id)
      by_id.push_back(record_text(get_decision_variable_by_id(ns, DecisionVarId(id)).value()));
    EXPECT_EQ(shaped, by_id);
  }
}

}  // namespace instance_decision_vars_test
}  // namespace corvane::compiler
