// The compiler record's constraint table: a copy keeps the ids handed out
// so far, and registrations through the copy leave the original unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane_zelqa_compiler/compiler/compiler.h"

namespace corvane::compiler {
namespace compiler_constraint_table_test {

using model::SubscriptValue;

ConstraintDefinition derived(const char* source) {
  return ConstraintOrigin::derived({derived_constraint_source::Other{source}});
}

ConstraintSubscript one(std::int64_t v) { return {SubscriptValue::constant(ast::Number(v))}; }

TEST(CompilerConstraintTable, CopiesKeepIdsAndDivergeAfterwards) {
  auto original = std::make_shared<Compiler>();
  ASSERT_TRUE(original->constraint_namespace.register_subscripts("c", {one(0), one(1)}, derived("a")).ok());

  const CompilerPtr copy = original->clone();
  EXPECT_EQ(copy->constraint_namespace.next_id().value, 2u);
  EXPECT_EQ(copy->constraint_namespace.lookup("c", one(1)), std::optional<ConstraintId>(ConstraintId(1)));

  ASSERT_TRUE(copy->constraint_namespace.register_subscripts("d", {one(0)}, derived("b")).ok());
  EXPECT_EQ(copy->constraint_namespace.next_id().value, 3u);
  EXPECT_EQ(original->constraint_namespace.next_id().value, 2u);
  EXPECT_EQ(original->constraint_namespace.family("d"), nullptr);
}

}  // namespace compiler_constraint_table_test
}  // namespace corvane::compiler
