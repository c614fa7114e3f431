// Input deeper than the largest stack a rendering may take stops with the
// internal error at every entry point, never with a crash.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "corvane_latex/constraint_latex.h"
#include "corvane_latex/expr_latex.h"
#include "corvane_latex/problem_latex.h"
#include "corvane_model/tests/problem_fixtures.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace corvane::model::testing {
namespace deep_latex_test {

TEST(DeepLatex, PastTheStackCapEveryEntryStopsWithTheInternalError) {
  const LExpr deep = typed_chain(corvane::testing::deep_test_depth());
  Problem p = sample_problem();
  p.objective = deep;
  Constraint c = single(p, "c", u_le(u_var("x"), u_int(1)));
  // The constraint is built from a shallow comparison and its left side replaced afterwards, so
  // the deep chain never passes through single or u_le. std::get throws if the body is not a
  // SimpleComparison.
  std::get<SimpleComparison>(c.body.v).left = deep;
  // Each call is wrapped in a lambda so that it runs under the cap lowered below; for the problem
  // entry this includes building the name table.
  const std::pair<const char*, std::function<void()>> entries[] = {
      {"expression", [&] { (void)corvane::latex::render_expr_repr_latex(deep, {}); }},
      {"named expression",
       [&] { (void)corvane::latex::render_named_expr_repr_latex(Symbol::intern("e"), std::nullopt, deep, std::nullopt, {}); }},
      {"constraint", [&] { (void)corvane::latex::render_constraint_repr_latex(c, {}); }},
      {"problem", [&] { (void)corvane::latex::render_problem_latex(p, corvane::latex::latex_name_table_for_problem(p)); }},
  };
  // Caps the deep stack at 2 MiB and keeps the old limit for the restore.
  const std::size_t previous = set_max_deep_stack_bytes_for_testing(std::size_t{2} << 20);
  for (const auto& [what, render] : entries) EXPECT_THROW(render(), InternalError) << what;
  // Reached even when an entry fails, since EXPECT_THROW does not leave the test; later tests in
  // the process get their limit back.
  set_max_deep_stack_bytes_for_testing(previous);
}

}  // namespace deep_latex_test
}  // namespace corvane::model::testing
