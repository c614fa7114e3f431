// The ids of a family's members read in registration order give what the
// constraint namespace's lookup gives, for every subscript and in any
// order: ascending integer rows over one or several blocks, a batch that
// repeats a subscript (the later row wins), members out of order or not
// registered, equal items of another form, and rows that are not integers.
#include "corvane_constraint_detection/mapping/family_member_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::detection {
namespace family_member_ids_test {

using compiler::ConstraintSubscript;
using model::SubscriptValue;
using Subscripts = std::vector<ConstraintSubscript>;

SubscriptValue i(std::int64_t v) { return SubscriptValue::constant(ast::Number(v)); }
SubscriptValue f(double v) { return SubscriptValue::constant(ast::Number(v)); }
SubscriptValue s(const char* v) { return SubscriptValue::string(v); }

struct Case {
  std::string name;
  std::vector<Subscripts> batches;
  Subscripts members;
};

std::vector<Case> cases() {
  return {
      {"ascending range", {{{i(0)}, {i(1)}, {i(2)}, {i(3)}}}, {{i(0)}, {i(1)}, {i(2)}, {i(3)}}},
      {"two blocks", {{{i(0)}, {i(1)}}, {{i(2)}, {i(5)}}}, {{i(0)}, {i(1)}, {i(2)}, {i(5)}}},
      {"a batch repeats a row", {{{i(0)}, {i(1)}, {i(1)}, {i(2)}}}, {{i(0)}, {i(1)}, {i(1)}, {i(2)}}},
      {"a repeat after a larger row", {{{i(0)}, {i(2)}, {i(1)}, {i(2)}}}, {{i(0)}, {i(2)}, {i(1)}, {i(2)}}},
      {"out of order and missing", {{{i(0)}, {i(1)}, {i(2)}}}, {{i(2)}, {i(0)}, {i(7)}, {i(1)}, {i(2)}, {i(1)}}},
      {"integral floats", {{{i(0)}, {i(1)}, {i(2)}}}, {{f(0.0)}, {f(1.0)}, {f(1.5)}, {i(2)}}},
      {"pairs", {{{i(0), i(0)}, {i(0), i(1)}, {i(1), i(0)}}}, {{i(0), i(0)}, {i(0), i(1)}, {i(9), i(9)}, {i(1), i(0)}}},
      {"strings", {{{s("a")}, {s("b")}, {s("a")}}}, {{s("a")}, {s("b")}, {s("a")}, {s("c")}}},
      {"a member before the rows", {{{i(1)}, {i(2)}}}, {{i(0)}, {i(1)}, {i(2)}}},
  };
}

TEST(FamilyMemberIds, EveryMemberGetsTheLookupsId) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    compiler::ConstraintNamespace ns;
    for (const Subscripts& batch : c.batches) {
      ASSERT_TRUE(ns.register_subscripts("c", batch,
                                         compiler::ConstraintOrigin::derived(
                                             {compiler::derived_constraint_source::Other{"t"}}))
                      .ok());
    }
    FamilyMemberIds ids(ns.family("c"));
    for (const ConstraintSubscript& member : c.members) {
      SCOPED_TRACE(ast::debug(member));
      EXPECT_EQ(ids.id(member), ns.lookup("c", member));
    }
  }
}

TEST(FamilyMemberIds, ARepeatedRowGivesTheLaterId) {
  compiler::ConstraintNamespace ns;
  ASSERT_TRUE(ns.register_subscripts("c", {{i(0)}, {i(1)}, {i(1)}},
                                     compiler::ConstraintOrigin::derived({compiler::derived_constraint_source::Other{"t"}}))
                  .ok());
  FamilyMemberIds ids(ns.family("c"));
  EXPECT_EQ(ids.id({i(0)}), compiler::ConstraintId(0));
  EXPECT_EQ(ids.id({i(1)}), compiler::ConstraintId(2));
}

TEST(FamilyMemberIds, AnUnregisteredNameHasNoMembers) {
  FamilyMemberIds ids(nullptr);
  EXPECT_EQ(ids.id({i(0)}), std::nullopt);
}

}  // namespace family_member_ids_test
}  // namespace corvane::detection
