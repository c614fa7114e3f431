// The named-function registry on its own: groups by name with consecutive
// ids, generated names that give unnamed records, the first description of
// a group, the "subscripts" parameter and the lookup by name.
#include "corvane_zelqa_compiler/namespaces/named_function_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::compiler {
namespace named_function_registry_test {

// Fills a fresh registry in each test through register_function, which returns the running id, and
// reads the result back as groups(), as the records of to_instance_functions() or by
// ids_by_name(). Since a new registry counts from 0, the expected ids follow from the order of the
// calls alone, and inserting a registration shifts the ids after it. The small builders make
// integer keys, string keys and constant functions, whose differing values show which call a
// record came from.
SubscriptElement ki(std::int64_t i) { return SubscriptElement::integer(i); }
SubscriptElement ks(std::string s) { return SubscriptElement::string(std::move(s)); }

zelqa::Function constant(double c) { return zelqa::Function::from_f64(c).value(); }

TEST(NamedFunctionRegistry, GroupsByNameKeepTheirFirstDescriptionAndAnonymousGroupsHaveNoName) {
  NamedFunctionRegistry r;
  EXPECT_EQ(r.register_function(constant(1), "cost", {0}, Subscript({ki(0)}), "first"), 0u);
  // The second "cost" directly follows the first, so its returned id 1 is also the group's first
  // id plus its position, 0 + 1.
  EXPECT_EQ(r.register_function(constant(3), "cost", {1}, Subscript({ki(1)}), "second"), 1u);
  EXPECT_EQ(r.register_function(constant(2), std::nullopt, {}, Subscript(), "unnamed"), 2u);
  EXPECT_EQ(r.register_function(constant(4), std::nullopt, {}, Subscript(), std::nullopt), 3u);
  // A name the caller chose stays in the registry as given; it is the conversion to records that
  // drops it.
  EXPECT_EQ(r.register_function(constant(5), "__anon_mine", {}, Subscript(), "mine"), 4u);
  EXPECT_EQ(r.next_id(), 5u);

  std::vector<std::string> groups;
  for (const auto& [name, group] : r.groups()) groups.push_back(name + "@" + std::to_string(group.first_id));
  // The number in a generated name counts the unnamed registrations and not the ids: __anon_0
  // starts at id 2 because "cost" already holds 0 and 1.
  EXPECT_EQ(groups, (std::vector<std::string>{"cost@0", "__anon_0@2", "__anon_1@3", "__anon_mine@4"}))
      << "groups in the order their names first came; each generated name is new";
  EXPECT_TRUE(r.contains("__anon_0"));
  EXPECT_FALSE(r.contains("Cost"));

  struct Expected {
    std::uint64_t id;
    std::optional<std::string> name;
    std::optional<std::string> description;
    double value;
    // Comes from the third argument of register_function; the Subscript argument feeds the
    // "subscripts" parameter instead.
    std::vector<std::int64_t> subscripts;
  };
  const std::vector<Expected> expected = {
      {0, "cost", "first", 1, {0}},
      {1, "cost", "first", 3, {1}},  // the group's description, not the one given with this entry
      {2, std::nullopt, "unnamed", 2, {}},
      {3, std::nullopt, std::nullopt, 4, {}},
      {4, std::nullopt, "mine", 5, {}},  // any name with the prefix gives an unnamed record
  };
  const zelqa::NamedFunctionMap records = r.to_instance_functions();
  ASSERT_EQ(records.size(), expected.size());
  for (const Expected& e : expected) {
    // at() throws for an id that is not there, so with the size check above the ids must be
    // exactly 0 to 4.
    const zelqa::NamedFunction& f = records.at(zelqa::NamedFunctionID(e.id));
    EXPECT_EQ(f.id, zelqa::NamedFunctionID(e.id));
    EXPECT_EQ(f.name, e.name) << e.id;
    EXPECT_EQ(f.description, e.description) << e.id;
    EXPECT_EQ(f.function, constant(e.value)) << e.id;
    EXPECT_EQ(f.subscripts, e.subscripts) << e.id;
  }
}

TEST(NamedFunctionRegistry, AGroupGrownAfterAnotherMeetsItsIdsAndTheLaterGroupWins) {
  // Ids of a group are its first id plus the position, so a name that gets
  // an entry after another name was stored runs into that name's ids.
  NamedFunctionRegistry r;
  r.register_function(constant(1), "a", {}, Subscript(), std::nullopt);
  r.register_function(constant(2), "b", {}, Subscript(), std::nullopt);
  EXPECT_EQ(r.register_function(constant(3), "a", {}, Subscript(), std::nullopt), 2u);
  const zelqa::NamedFunctionMap records = r.to_instance_functions();
  // Three registrations leave two records: "a" places its entries at 0 + 0 and 0 + 1, "b" places
  // its own at 1, and nothing is stored under the returned id 2.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records.at(zelqa::NamedFunctionID(1)).name, std::optional<std::string>("b"));
  EXPECT_EQ(records.at(zelqa::NamedFunctionID(1)).function, constant(2));
}

TEST(NamedFunctionRegistry, SubscriptsParameterIsTheCompactJsonOfTheKeys) {
  struct Row {
    const char* what;
    Subscript keys;
    std::string json;
  };
  const std::vector<Row> rows = {
      {"no key", Subscript(), "[]"},
      {"integers, negative ones with a sign", Subscript({ki(0), ki(-12), ki(INT64_MIN)}),
       "[0,-12,-9223372036854775808]"},
      {"a string", Subscript({ks("a")}), R"(["a"])"},
      {"a quote and a newline", Subscript({ks("say \"hi\"\nbye")}), R"(["say \"hi\"\nbye"])"},
      {"backslash, the five short escapes, other control bytes, text above space",
       Subscript({ks(std::string("\\\b\f\n\r\t\x01\x1f", 8) + " é")}), R"(["\\\b\f\n\r\t\u0001\u001f é"])"},
      {"mixed", Subscript({ks("p"), ki(3)}), R"(["p",3])"},
  };
  NamedFunctionRegistry r;
  // All rows share the name "f" with no other name between them, so the row at position i gets id
  // i, which the loop below relies on.
  for (const Row& row : rows) r.register_function(zelqa::Function::zero(), "f", {}, row.keys, std::nullopt);
  const zelqa::NamedFunctionMap records = r.to_instance_functions();
  ASSERT_EQ(records.size(), rows.size());
  std::uint64_t id = 0;
  for (const Row& row : rows) {
    const zelqa::NamedFunction& f = records.at(zelqa::NamedFunctionID(id++));
    // Compares the whole map: "subscripts" must be the sole parameter, and it is present as "[]"
    // even without keys.
    EXPECT_EQ(f.parameters, (zelqa::Parameters{{"subscripts", row.json}})) << row.what;
  }
}

TEST(NamedFunctionRegistry, LookupByNameGivesKeysWithIdsAndConvertingLeavesTheRegistryAsItWas) {
  NamedFunctionRegistry r;
  // Takes id 0, so that the ids of "T" start at 1 and differ from the positions within its group.
  r.register_function(constant(1), "a", {}, Subscript(), std::nullopt);
  r.register_function(constant(2), "T", {0, 1}, Subscript({ki(0), ki(1)}), std::nullopt);
  r.register_function(constant(3), "T", {1, 0}, Subscript({ki(1), ki(0)}), std::nullopt);

  const auto ids = r.ids_by_name("T");
  ASSERT_TRUE(ids.has_value());
  ASSERT_EQ(ids->size(), 2u);
  EXPECT_EQ((*ids)[0].first, Subscript({ki(0), ki(1)}));
  EXPECT_EQ((*ids)[0].second, 1u);
  EXPECT_EQ((*ids)[1].first, Subscript({ki(1), ki(0)}));
  EXPECT_EQ((*ids)[1].second, 2u);
  // The match is exact in case and blanks, and a generated name is absent here because no unnamed
  // function was registered.
  for (const char* absent : {"t", "T ", "__anon_0", ""}) EXPECT_FALSE(r.ids_by_name(absent).has_value()) << absent;

  const zelqa::NamedFunctionMap first = r.to_instance_functions();
  const zelqa::NamedFunctionMap second = r.to_instance_functions();
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  for (const auto& [id, f] : first) {
    const zelqa::NamedFunction& g = second.at(id);
    EXPECT_EQ(f.function, g.function);
    EXPECT_EQ(f.subscripts, g.subscripts);
    EXPECT_EQ(f.parameters, g.parameters);
  }
  // Two conversions have run by now; neither may use up ids or add entries.
  EXPECT_EQ(r.next_id(), 3u);
  EXPECT_EQ(r.groups().at("T").entries.size(), 2u);
}

}  // namespace named_function_registry_test
}  // namespace corvane::compiler
