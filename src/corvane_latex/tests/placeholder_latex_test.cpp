// Dictionary key specifications as LaTeX: a key set as its expression, one
// element as its type, a tuple of elements parenthesised; the precedence
// passed in reaches a range's bound.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane_latex/placeholder_latex.h"
#include "corvane_model/tests/problem_fixtures.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model::testing {
namespace placeholder_latex_test {

using corvane::latex::render_partial_dict_keys_latex;
using corvane::latex::render_partial_key_element_latex;
using corvane::latex::render_total_dict_keys_latex;
using corvane::latex::render_total_key_element_latex;
using sarvik_ast::ConversionEnv;

// Takes no typing context, so the bound has to come with its type, as var("N", nat()) does.
TotalKeyElement range(LExpr bound) { return TotalKeyElement{key::RangeNat{StaticNaturalExpression::trusted(bound)}}; }
TotalKeyElement label_key(const char* name) { return TotalKeyElement{key::CategoryLabel{Symbol::intern(name)}}; }
// The names go into an ast::Variants in the order given. The case below passes "a" before "b_c",
// which is also alphabetical, so its expected text does not depend on which of the two orders the
// container keeps.
TotalKeyElement literal_key(std::initializer_list<const char*> names) {
  ast::Variants v;
  for (const char* n : names) v.insert(Symbol::intern(n));
  return TotalKeyElement{key::Literal{std::move(v)}};
}
PartialKeyElement scalar_key(KeyScalarKind k) { return PartialKeyElement{key::Scalar{k}}; }

// Renders with an empty name table, so names appear as their own text, and returns the bare LaTeX
// without "$$" around it.
std::string total(TotalKeyType t, std::uint64_t precedence = 0) {
  return render_total_dict_keys_latex(TotalDictKeySpec::from_type(std::move(t)), ConversionEnv::with_names({}),
                                      precedence)
      .to_string();
}
// The counterpart for partial dictionaries, whose elements may also be scalars and strings.
std::string partial(PartialKeyType t, std::uint64_t precedence = 0) {
  return render_partial_dict_keys_latex(PartialDictKeySpec::from_type(std::move(t)), ConversionEnv::with_names({}),
                                        precedence)
      .to_string();
}

TEST(PlaceholderLatex, KeySpecifications) {
  LExpr n = var("N", nat());
  // A bare name reads the same at every precedence tested here; the sum is what makes the
  // precedence visible.
  LExpr n_plus_one = bin_op(BinaryNumericOp::Add, n, int_lit(1));
  struct Case {
    std::string got;
    const char* expected;
  };
  // A tuple hands its precedence on to the elements and has parentheses of its own in any case. At
  // 7 the pair of N+1 and N therefore shows two levels, with N+1 wrapped inside the tuple and N
  // left bare; at 0 only the tuple's own pair remains.
  const Case cases[] = {
      {total(TotalKeyType::prim(range(n))), "N"},
      {total(TotalKeyType::prim(label_key("C"))), "\\mathrm{C}"},
      {total(TotalKeyType::prim(literal_key({"a", "b_c"}))), "\\left\\{a,b\\_{}c\\right\\}"},
      {total(TotalKeyType::tuple({label_key("C"), range(n)})), "\\left(\\mathrm{C},N\\right)"},
      // The bound is an expression at the precedence given, inside a tuple too.
      {total(TotalKeyType::prim(range(n_plus_one)), 7), "\\left(N+1\\right)"},
      {total(TotalKeyType::tuple({range(n_plus_one), range(n)}), 7), "\\left(\\left(N+1\\right),N\\right)"},
      {total(TotalKeyType::tuple({range(n_plus_one), range(n)})), "\\left(N+1,N\\right)"},
      {partial(PartialKeyType::prim(scalar_key(KeyScalarKind::Natural))), "\\mathbb{N}"},
      {partial(PartialKeyType::tuple({scalar_key(KeyScalarKind::Integer), PartialKeyElement{key::String{}}})),
       "\\left(\\mathbb{Z},\\mathrm{String}\\right)"},
      {render_total_key_element_latex(label_key("C"), ConversionEnv::with_names({}), 0).to_string(), "\\mathrm{C}"},
      {render_partial_key_element_latex(scalar_key(KeyScalarKind::Binary), ConversionEnv::with_names({}), 0)
           .to_string(),
       "\\left\\{0, 1\\right\\}"},
  };
  // The renderings were already made while the array was being filled; this loop only compares,
  // and goes on after a mismatch so that each wrong row is reported.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  // A key set is its expression.
  typing::TypingContext ctx = context({{"S", set(nat())}});
  // Unlike the ranges above, the key set starts as an untyped variable, so S has to be declared as
  // a set of naturals in the context that checks it.
  auto keys = success(DictKeyExpression::from_expression(ctx, u_var("S")));
  // Built with from_expr instead of from_type, the specification shows the set's own expression,
  // "S", and not the type of its elements.
  EXPECT_EQ(render_partial_dict_keys_latex(PartialDictKeySpec::from_expr(keys), ConversionEnv::with_names({}), 0)
                .to_string(),
            "S");
}

}  // namespace placeholder_latex_test
}  // namespace corvane::model::testing
