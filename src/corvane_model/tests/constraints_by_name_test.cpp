// Constraints grouped by name: ascending names, registration order and
// spans within a name, the problem left as it was.
#include <gtest/gtest.h>

#include "corvane_model/constraints_by_name.h"
#include "corvane_model/tests/problem_fixtures.h"

namespace corvane::model::testing {
namespace constraints_by_name_test {

TEST(ConstraintsByName, AscendingNamesRegistrationOrderAndSpans) {
  Problem p = sample_problem();
  EXPECT_TRUE(collect_constraints_by_name(p).empty());
  const char* names[] = {"b", "a", "C2", "a", "C10"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const ast::SrcSpan at = ast::SrcSpan::real("m.py", {i + 1, 0}, {i + 1, 5});
    ASSERT_TRUE(p.add_constraint(ast::Located<Constraint>(single(p, names[i], u_le(u_var("x"), u_int(1))), at), {}).ok());
  }
  ConstraintMap copy = collect_constraints_by_name(p);
  std::vector<std::string> keys;
  for (const auto& [name, list] : copy) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"C10", "C2", "a", "b"}));
  ASSERT_EQ(copy.at("a").size(), 2u);
  EXPECT_EQ(copy.at("a")[0].src_span.get().start.line, 2u);
  EXPECT_EQ(copy.at("a")[1].src_span.get().start.line, 4u);
  // The copy is independent of the problem.
  copy.clear();
  EXPECT_EQ(collect_constraints_by_name(p).size(), 4u);
}

}  // namespace constraints_by_name_test
}  // namespace corvane::model::testing
