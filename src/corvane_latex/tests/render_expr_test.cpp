// The expression and type renderers: precedence and parentheses, names,
// numbers, primitive calls, folds and comprehensions, subscript chains and
// types, on e-graph nodes built directly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "corvane_latex/render_expr.h"
#include "corvane_latex/render_type.h"
#include "support/internal_error.h"

namespace corvane::latex {
namespace render_expr_test {

using sarvik_ast::ConversionEnv;
using B = sarvik_ast::LaTeXUniverse;
using E = LExprB;
using T = LTypeB;
using Op = sarvik_ast::MathBinOp;
using Prim = sarvik_ast::MathPrimOp;
namespace expr = sarvik_ast::expr;
namespace cond = sarvik_ast::cond;

// Short builders wrap AST nodes as expressions, so a test can write its input as nested calls, and
// text() renders that input to a string under a naming environment that starts without custom
// names. Each test compares such strings character by character with the expected LaTeX, mostly
// from tables of input and output pairs. No parser or type checker takes part, so a table may hold
// nodes with odd argument counts, such as a square root without an argument. Spaces after control
// words belong to the expected output, so a change in spacing fails here too.
E fv(const char* name) { return E::make(expr::FVar{Symbol::intern(name)}); }
// The nonce is fixed at 7, so two calls with the same name and suffix build matching variables.
// The lambda cases rely on this: the binder and its use in the body come from separate calls.
E var(const char* name, std::uint64_t suffix = 0) {
  return E::make(expr::Var{sarvik_ast::Variable{Symbol::intern(name), suffix, sarvik_ast::Nonce{7}}});
}
E num(double x) { return E::make(expr::Scalar{x}); }
E bin(E a, Op op, E b) { return E::make(expr::Bin<B>{std::move(a), op, std::move(b)}); }
E call(Prim op, std::vector<E> args) { return E::make(expr::Call<B>{op, std::move(args)}); }
// Without styles the indices print as one plain subscript list. The tests that do pass styles give
// one per index.
E sub(E base, std::vector<E> subs, std::vector<ast::SubscriptStyle> styles = {}) {
  return E::make(expr::Subscript<B>{std::move(base), std::move(subs), std::move(styles)});
}
LConditionB in(E x, E s, ast::SetKind k) { return LConditionB{cond::BelongTo<B>{std::move(x), std::move(s), k}}; }
// An empty condition list stands for a reduction over the whole body, which the renderer prints
// with a vector index of its own.
E fold(ast::OverloadedFoldOp op, std::vector<LConditionB> cs, E body) {
  return E::make(expr::Fold<B>{op, std::move(cs), std::move(body)});
}

// `p` is the precedence of the surrounding context: at 0 a lambda prints bare, at 1 it is wrapped.
// It comes before `env`, the reverse of the renderer's order, so that cases can leave the
// environment out.
std::string text(const E& e, std::uint64_t p = 0, ConversionEnv env = ConversionEnv::with_names({})) {
  return render_expr_to_latex(e, std::move(env), p).to_string();
}

TEST(RenderExpr, OperatorsAndParentheses) {
  E x = fv("x"), y = fv("y"), z = fv("z");
  struct Case {
    E e;
    std::uint64_t p;
    const char* expected;
  };
  // Parentheses appear where dropping them would change the grouping. A difference on the right of
  // a minus keeps them, x-(y-z), while on the left it prints x-y-z, and x+(y-z) loses them because
  // the value stays the same. Braced forms such as \max delimit themselves and need none inside a
  // product.
  const Case cases[] = {
      {bin(x, Op::Add, bin(y, Op::Mul, z)), 0, "x+y\\cdot z"},
      {bin(bin(x, Op::Add, y), Op::Mul, z), 0, "\\left(x+y\\right)\\cdot z"},
      {bin(x, Op::Sub, bin(y, Op::Sub, z)), 0, "x-\\left(y-z\\right)"},
      {bin(bin(x, Op::Sub, y), Op::Sub, z), 0, "x-y-z"},
      {bin(x, Op::Add, bin(y, Op::Sub, z)), 0, "x+y-z"},
      {bin(bin(x, Op::Eql, y), Op::Eql, z), 0, "x=y=z"},
      {bin(x, Op::Div, bin(y, Op::Mul, z)), 0, "x\\div \\left(y\\cdot z\\right)"},
      {bin(bin(x, Op::Add, num(1)), Op::Pow, num(2)), 0, "{\\left(x+1\\right)}^{2}"},
      {bin(x, Op::Pow, bin(num(1), Op::Add, num(2))), 0, "{x}^{\\left(1+2\\right)}"},
      {bin(bin(x, Op::Or, y), Op::And, z), 0, "\\left(x\\lor y\\right)\\land z"},
      {bin(bin(x, Op::Max, y), Op::Mul, z), 0, "\\max \\left\\{x,y\\right\\}\\cdot z"},
      {bin(x, Op::Leq, num(1)), 0, "x\\leq 1"},
      // A negated sum keeps its parentheses; other operands bind as before.
      {call(Prim::Neg, {bin(x, Op::Add, y)}), 0, "-\\left(x+y\\right)"},
      {call(Prim::Neg, {bin(x, Op::Pow, num(2))}), 0, "-{x}^{2}"},
      {bin(call(Prim::Neg, {x}), Op::Mul, y), 0, "\\left(-x\\right)\\cdot y"},
      // A remainder beside a product is parenthesised on either side.
      {bin(x, Op::Mul, bin(y, Op::Rem, z)), 0, "x\\cdot \\left(y\\bmod z\\right)"},
      {bin(bin(x, Op::Rem, y), Op::Mul, z), 0, "\\left(x\\bmod y\\right)\\cdot z"},
      {call(Prim::Not, {bin(x, Op::Eql, y)}), 0, "\\lnot \\left(x=y\\right)"},
      {E::make(expr::App<B>{E::make(expr::App<B>{fv("f"), x}), y}), 0, "f\\left(x,y\\right)"},
      {E::make(expr::App<B>{bin(fv("f"), Op::Add, fv("g")), x}), 0, "\\left(f+g\\right)\\left(x\\right)"},
      {E::make(expr::Lam<B>{var("x"), bin(var("x"), Op::Add, num(1)), std::nullopt}), 0, "\\lambda x\\ldotp x+1"},
      {E::make(expr::Lam<B>{var("x"), var("x"), std::nullopt}), 1, "\\left(\\lambda x\\ldotp x\\right)"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(text(c.e, c.p), c.expected);
}

TEST(RenderExpr, NamesNumbersAndCollections) {
  // A nonzero suffix becomes a subscript of the name; suffix 0 prints the bare name.
  EXPECT_EQ(text(var("i", 2)), "{i}_{2}");
  EXPECT_EQ(text(fv("x_max")), "x\\_{}max");
  sarvik_ast::LaTeXNameTable names;
  // Custom LaTeX replaces the base name and leaves the suffix in place, so i with suffix 1 becomes
  // \iota with subscript 1.
  names.custom_latex_by_name[Symbol::intern("i")] = ast::LaTeX(ast::latex::Raw{"\\iota"});
  EXPECT_EQ(text(var("i", 1), 0, ConversionEnv::with_names(names)), "{\\iota}_{1}");
  // A name taken from custom LaTeX is written as given, never escaped.
  ConversionEnv raw_env = ConversionEnv::with_names({});
  // The mark belongs to this environment, not to the symbol. The same name rendered with the
  // default environment below has its backslash escaped.
  raw_env.mark_raw_name(Symbol::intern("\\alpha"));
  EXPECT_EQ(text(var("\\alpha"), 0, raw_env), "\\alpha");
  EXPECT_EQ(text(var("\\alpha")), "\\textbackslash{}alpha");

  // Numbers are written without an exponent, from the shortest digits that identify the double,
  // padded with zeros. 2^63 is exactly 9223372036854775808 but prints as 9223372036854776000,
  // since 9223372036854776 is enough to identify it. Negative zero keeps its sign.
  const std::pair<double, const char*> numbers[] = {
      {3, "3"}, {0.5, "0.5"}, {1e-7, "0.0000001"}, {-2, "-2"}, {-0.0, "-0"}, {2.5, "2.5"},
      {9223372036854775808.0, "9223372036854776000"}, {1e23, "100000000000000000000000"},
      {std::nan(""), "NaN"}, {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"}};
  // The comparison is between texts, so the NaN row can match although NaN never equals itself.
  for (const auto& [x, expected] : numbers) EXPECT_EQ(scalar_text(x), expected);
  EXPECT_EQ(scalar_text(1e300), "1" + std::string(300, '0'));

  // Even an empty tuple prints both of its delimiters.
  EXPECT_EQ(text(E::make(expr::Tuple<B>{})), "\\left\\langle \\right\\rangle ");
  EXPECT_EQ(text(E::make(expr::Str{"a&b"})), "a\\&b");
  EXPECT_EQ(text(E::make(expr::Nothing{})), "None");
  EXPECT_EQ(text(E::make(expr::Dict<B>{{sarvik_ast::CVExprPair<B>{fv("k"), fv("v")}}})),
            "\\left\\{k\\mapsto v\\right\\}");
  // A missing bound leaves its place empty inside a slice, whereas the same node on its own prints
  // None. A missing step also drops the second colon.
  EXPECT_EQ(text(E::make(expr::Slice<B>{E::make(expr::Nothing{}), fv("n"), E::make(expr::Nothing{})})),
            "\\left(\\colon n\\right)");
}

TEST(RenderExpr, SubscriptChains) {
  using S = ast::SubscriptStyle;
  E x = fv("x"), i = fv("i"), j = fv("j");
  // With no styles given, both indices share one subscript group.
  EXPECT_EQ(text(sub(x, {i, j})), "{x}_{i,j}");
  EXPECT_EQ(text(sub(x, {i, j}, {S::Bracket, S::Bracket})), "x\\left[i,j\\right]");
  // A change of style closes the group, and the text so far becomes the base of the next one: x
  // with subscript i is braced and then takes the superscript j.
  EXPECT_EQ(text(sub(x, {i, j}, {S::Sub, S::Sup})), "{{x}_{i}}^{j}");
  EXPECT_EQ(text(sub(x, {i}, {S::Parens})), "x\\left(i\\right)");
  EXPECT_EQ(text(sub(x, {i, j}, {S::Bracket, S::Sub})), "{x\\left[i\\right]}_{j}");
  // Nested unstyled subscripts are flattened into one list, so this prints the same text as a
  // single node with both indices.
  EXPECT_EQ(text(sub(sub(x, {i}), {j})), "{x}_{i,j}");
  // The sum is parenthesised inside the braces, so the subscript visibly applies to all of it.
  EXPECT_EQ(text(sub(bin(x, Op::Add, j), {i})), "{\\left(x+j\\right)}_{i}");
}

TEST(RenderExpr, CallsFoldsAndComprehensions) {
  E x = fv("x"), n = fv("n"), s = fv("S"), i = var("i");
  // Calls with a LaTeX command use it, and others print their snake-case name with the underscores
  // escaped. Extra arguments of a sum are its axes and switch it to the method form. Membership in
  // a natural n prints as bounds, i=0 up to n-1, while other conditions are stacked below the
  // sign. An array generator uses the indexed form when its first argument is a lambda, and falls
  // back to a plain call for f.
  const std::pair<E, const char*> cases[] = {
      {call(Prim::Sqrt, {x, fv("y")}), "\\sqrt{x}"},
      {call(Prim::Sqrt, {}), "sqrt"},
      {call(Prim::Sin, {bin(x, Op::Add, num(1))}), "\\sin \\left(x+1\\right)"},
      {call(Prim::Asin, {x}), "\\operatorname{asin}\\left(x\\right)"},
      {call(Prim::Log2, {x}), "\\log_{2} \\left(x\\right)"},
      {call(Prim::Abs, {x}), "\\left \\lvert x\\right \\rvert "},
      {call(Prim::Sum, {x}), "\\mathop{\\mathtt{sum}}\\left(x\\right)"},
      {call(Prim::Sum, {x, num(0), num(1)}), "x.\\mathop{\\mathtt{sum}}\\left(\\mathtt{axis}=\\left[0,1\\right]\\right)"},
      {call(Prim::LenAt, {x, num(0)}), "\\mathop{\\mathtt{len\\_{}at}}\\left(x,0\\right)"},
      {call(Prim::NDEnumerate, {x}), "\\mathop{\\mathtt{n\\_{}d\\_{}enumerate}}\\left(x\\right)"},
      {call(Prim::Set, {E::make(expr::Tuple<B>{{fv("A"), fv("B")}})}), "A\\times B"},
      {call(Prim::CategoryLabelCount, {fv("C")}), "\\#C"},
      {call(Prim::IterCategoryLabels, {}), "iter\\_{}category\\_{}labels"},
      {fold(ast::OverloadedFoldOp::Sum, {in(i, n, ast::SetKind::Natural)}, sub(x, {i})), "\\sum _{i=0}^{n-1}{{x}_{i}}"},
      {fold(ast::OverloadedFoldOp::Sum, {in(i, s, ast::SetKind::General), LConditionB{cond::SuchThat<B>{bin(i, Op::Neq, num(0))}}},
            sub(x, {i})),
       "\\sum _{\\substack{i\\in S\\\\i\\neq 0}}{{x}_{i}}"},
      {fold(ast::OverloadedFoldOp::Max, {}, x), "\\max _{\\vec{\\imath }}{{{\\left(x\\right)}}_{\\vec{\\imath }}}"},
      {E::make(expr::SetComprehension<B>{sub(x, {i}), {in(i, s, ast::SetKind::General)}}),
       "\\left\\{{x}_{i}\\mid i\\in S\\right\\}"},
      {call(Prim::GenArray, {E::make(expr::Lam<B>{i, sub(x, {i}), std::nullopt}), n}),
       "{\\left( {x}_{i}\\right) }_{i\\in \\left\\{0,\\ldots ,n-1\\right\\}}"},
      {call(Prim::GenArray, {fv("f"), n}), "\\mathop{\\mathtt{genarray}}\\left(f,n\\right)"},
  };
  for (const auto& [e, expected] : cases) EXPECT_EQ(text(e), expected);
  // A fold as the left side of a product is parenthesised; with a bound
  // "i" already in the environment, the index of a full reduction shows its suffix.
  EXPECT_EQ(text(bin(fold(ast::OverloadedFoldOp::Sum, {in(i, s, ast::SetKind::General)}, i), Op::Mul, x)),
            "\\left(\\sum _{i\\in S}{i}\\right)\\cdot x");
  // The bound "i" forces a fresh index, so the suffix 1 appears both below the sign and in the
  // subscript of the body.
  EXPECT_EQ(text(fold(ast::OverloadedFoldOp::Sum, {}, x), 0, ConversionEnv::with_names({}).with_bound_fresh(Symbol::intern("i"))),
            "\\sum _{{\\vec{\\imath }}_{1}}{{{\\left(x\\right)}}_{{\\vec{\\imath }}_{1}}}");
  // Unlike the square root, which falls back to its bare name, a generator without arguments is an
  // internal error.
  EXPECT_THROW((void)text(call(Prim::GenArray, {})), InternalError);
}

TEST(RenderType, Types) {
  namespace ty = sarvik_ast::ty;
  namespace dim = sarvik_ast::dim;
  // The stage is always Static here; the expected texts depend on the scalar kind.
  auto scalar = [](ast::ScalarKind k) { return T::make(ty::Scalar{k, ast::Stage::Static}); };
  auto r = [](const T& t, std::uint64_t p = 0) { return render_type_latex(t, ConversionEnv::with_names({}), p).to_string(); };
  T f = scalar(ast::ScalarKind::Float);
  T z = scalar(ast::ScalarKind::Integer);
  T arrow = T::make(ty::Arrow<B>{f, T::make(ty::Bool{})});
  EXPECT_EQ(r(scalar(ast::ScalarKind::Binary)), "\\left\\{0, 1\\right\\}");
  EXPECT_EQ(r(scalar(ast::ScalarKind::Natural)), "\\mathbb{N}");
  // Each literal is escaped separately, so the underscore in b_c cannot start a subscript.
  EXPECT_EQ(r(T::make(ty::LiteralString{{"a", "b_c"}})), "\\left\\{a,b\\_{}c\\right\\}");
  // An axis whose length comes from the data prints as (-), and the element type follows the axes
  // after a semicolon.
  EXPECT_EQ(r(T::make(ty::ArrayLike<B>{f, {sarvik_ast::ArrayDim<B>{dim::InferredFromData{}},
                                           sarvik_ast::ArrayDim<B>{dim::InferredFromData{}}}, true})),
            "\\mathop{\\mathrm{JaggedArray}}\\left[(-)\\times (-);\\mathbb{R}\\right]");
  EXPECT_EQ(r(T::make(ty::ArrayLike<B>{f, {sarvik_ast::ArrayDim<B>{dim::AtMost<B>{T::make(ty::RangeNat<B>{fv("n")})}}}, true})),
            "\\mathop{\\mathrm{JaggedArray}}\\left[{{<}n};\\mathbb{R}\\right]");
  // The node holds the value type first, but the text puts the key first.
  EXPECT_EQ(r(T::make(ty::TotalDict<B>{f, T::make(ty::CategoryLabel{"C"})})),
            "\\mathop{\\mathrm{TotalDict}}\\left[\\mathrm{C};\\mathbb{R}\\right]");
  EXPECT_EQ(r(arrow), "\\mathbb{R}\\to \\mathrm{Bool}");
  EXPECT_EQ(r(arrow, 1), "\\left(\\mathbb{R}\\to \\mathrm{Bool}\\right)");
  // An arrow on the left of another arrow needs parentheses, because arrows group to the right.
  EXPECT_EQ(r(T::make(ty::Arrow<B>{arrow, z})), "\\left(\\mathbb{R}\\to \\mathrm{Bool}\\right)\\to \\mathbb{Z}");
  EXPECT_EQ(r(T::make(ty::Tuple<B>{{f, z}}), 8), "\\left(\\mathbb{R}\\times \\mathbb{Z}\\right)");
  EXPECT_EQ(r(T::make(ty::Tuple<B>{{arrow, z}})), "\\mathbb{R}\\to \\mathrm{Bool}\\times \\mathbb{Z}");
  EXPECT_EQ(r(T::make(ty::Bottom{})), "\\bot ");
  // The text of this type is passed through unescaped, so a command in it stays a command.
  EXPECT_EQ(r(T::make(ty::Other{"\\alpha"})), "\\alpha");
}

}  // namespace render_expr_test
}  // namespace corvane::latex
