// The expression printer: operator precedence and associativity, the
// method and call forms, tuples, lists, dictionaries, ranges and
// generators, and the mended forms that keep the mathematics.
#include <gtest/gtest.h>

#include "corvane_ast/print_expr.h"
#include "corvane_ast/print_fixity.h"
#include "corvane_ast/printer.h"
#include "print_test_util.h"

namespace corvane::ast {
namespace print_expr_test {

using namespace testing;

// One table row: the expression, the exact text it must print as, and a label that names the row
// when it fails.
struct Case {
  const char* what;
  Expr expr;
  const char* text;
};

// Uses EXPECT rather than ASSERT, so a failing row does not hide the rows after it.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(display(c.expr), c.text) << c.what;
}

Expr x() { return var("x"); }
Expr y() { return var("y"); }
Expr z() { return var("z"); }
Expr a() { return var("a"); }
Expr b() { return var("b"); }
Expr c() { return var("c"); }
Expr f() { return var("f"); }

// Parentheses may go when the value stays the same, even if the text reads back as another tree: x
// + (y + z) prints bare. They must stay when the value would change: with 9, 5, 2, x - (y - z) is
// 6 but x - y - z is 2; with 2, 5, 3, x * (y % z) is 4 but x * y % z is 1.
TEST(PrintExpr, InfixPrecedenceAndAssociativity) {
  check({
      {"left-assoc sub keeps right parens", sub(x(), sub(y(), z())), "x - (y - z)"},
      {"left chain of sub", sub(sub(x(), y()), z()), "x - y - z"},
      {"add is associative", add(x(), add(y(), z())), "x + y + z"},
      {"add over sub on the right", add(x(), sub(y(), z())), "x + y - z"},
      {"sub over add on the right", sub(x(), add(y(), z())), "x - (y + z)"},
      {"div of product", div(x(), mul(y(), z())), "x / (y * z)"},
      {"mul of div", mul(x(), div(y(), z())), "x * y / z"},
      // x * y % z would read as (x * y) % z.
      {"mul of rem keeps parens", mul(x(), rem(y(), z())), "x * (y % z)"},
      {"rem on the left of mul", mul(rem(x(), y()), z()), "x % y * z"},
      {"pow is right-assoc", pow(x(), pow(y(), z())), "x ** y ** z"},
      {"pow on the left", pow(pow(x(), y()), z()), "(x ** y) ** z"},
      {"product as pow base", pow(mul(x(), y()), z()), "(x * y) ** z"},
      // x ** y * z would read as (x ** y) * z.
      {"product as pow exponent", pow(x(), mul(y(), z())), "x ** (y * z)"},
      {"pow in a product", mul(pow(x(), y()), z()), "x ** y * z"},
      {"product of pows", mul(x(), pow(y(), z())), "x * y ** z"},
      {"sum in a product", mul(add(x(), y()), z()), "(x + y) * z"},
      {"and over or", logic(BinaryLogicalOp::And, a(), logic(BinaryLogicalOp::Or, b(), c())), "a && (b || c)"},
      // a || b ^ c would read as (a || b) ^ c.
      {"or over xor keeps parens", logic(BinaryLogicalOp::Or, a(), logic(BinaryLogicalOp::Xor, b(), c())),
       "a || (b ^ c)"},
      {"xor on the left of or", logic(BinaryLogicalOp::Or, logic(BinaryLogicalOp::Xor, a(), b()), c()),
       "a ^ b || c"},
      {"xor left chain", logic(BinaryLogicalOp::Xor, logic(BinaryLogicalOp::Xor, a(), b()), c()), "a ^ b ^ c"},
      {"xor right nesting", logic(BinaryLogicalOp::Xor, a(), logic(BinaryLogicalOp::Xor, b(), c())), "a ^ (b ^ c)"},
      {"min and max are calls", bin(BinaryNumericOp::Min, x(), add(y(), z())), "min(x, y + z)"},
      {"diff is a call", logic(BinaryLogicalOp::Diff, a(), b()), "diff(a, b)"},
  });
}

// A negated product can stay bare, since negating x * y or just x gives the same value. A negated
// sum cannot: with x = 2 and y = 3, -(x + y) is -5 while - x + y is 1. The enclosed form also
// drops the space after the sign.
TEST(PrintExpr, PrefixOperators) {
  check({
      {"negation has a space", neg(x()), "- x"},
      {"negation as right operand of product", mul(y(), neg(x())), "y * (- x)"},
      {"negation of a product", neg(mul(x(), y())), "- x * y"},
      // Printed as "- x + y" this would read as (- x) + y.
      {"negation of a sum is enclosed", neg(add(x(), y())), "-(x + y)"},
      {"negation of a difference is enclosed", neg(sub(x(), y())), "-(x - y)"},
      {"negation then sum", add(neg(x()), y()), "- x + y"},
      {"not of and", not_(logic(BinaryLogicalOp::And, a(), b())), "! (a && b)"},
      {"and of not", logic(BinaryLogicalOp::And, not_(a()), b()), "! a && b"},
      {"double negation", neg(neg(x())), "- - x"},
  });
}

// Three layouts with different needs. A method encloses a receiver that binds too loosely, a call
// prints its argument bare because its own parentheses already delimit it, and an application
// chain leaves the inner application bare. The same application is enclosed once it becomes a
// receiver, as in (f(x)).abs().
TEST(PrintExpr, UnaryFunctionAndMethodForms) {
  check({
      {"abs is a method", unum(UnaryNumericOp::Abs, x()), "x.abs()"},
      {"sqrt receiver enclosed", unum(UnaryNumericOp::Sqrt, add(x(), y())), "(x + y).sqrt()"},
      {"sin is a call at 0", unum(UnaryNumericOp::Sin, add(x(), y())), "sin(x + y)"},
      {"log10 keeps its digits", unum(UnaryNumericOp::Log10, x()), "log10(x)"},
      {"method chain", unum(UnaryNumericOp::Sqrt, unum(UnaryNumericOp::Abs, x())), "x.abs().sqrt()"},
      {"fold is a call",
       Expr::make(node::OverloadedNumericFold{{OverloadedFoldOp::Sum}, L(x()), {}}), "sum(x)"},
      {"shape", Expr::make(node::OverloadedShapeOp{{ShapeOp::shape()}, L(x()), {}}), "x.shape()"},
      {"len_at", Expr::make(node::OverloadedShapeOp{{ShapeOp::len_at({0})}, L(x()), {}}), "x.len_at(0)"},
      {"application", app(f(), add(x(), y())), "f(x + y)"},
      {"application as receiver", unum(UnaryNumericOp::Abs, app(f(), x())), "(f(x)).abs()"},
      {"application chain", app(app(f(), x()), y()), "f(x)(y)"},
  });
}

// Comparisons bind tighter than && and looser than +, so they stay bare between the two. The
// nested && on the right also prints flat, because regrouping a conjunction does not change its
// value.
TEST(PrintExpr, Comparisons) {
  check({
      {"comparison of a sum", cmp(ComparisonOp::Leq, add(x(), y()), int_(1)), "x + y <= 1"},
      {"all six symbols",
       logic(BinaryLogicalOp::And,
             logic(BinaryLogicalOp::And, cmp(ComparisonOp::Eql, a(), b()), cmp(ComparisonOp::Neq, a(), b())),
             logic(BinaryLogicalOp::And, cmp(ComparisonOp::Geq, a(), b()),
                   logic(BinaryLogicalOp::And, cmp(ComparisonOp::Lt, a(), b()), cmp(ComparisonOp::Gt, a(), b())))),
       "a == b && a != b && a >= b && a < b && a > b"},
      // Bare, these would read as (! a) <= b and x <= (y.abs()).
      {"comparison under not is enclosed", not_(cmp(ComparisonOp::Leq, a(), b())), "! (a <= b)"},
      // a == b == c would read as a chained comparison.
      {"comparison as right operand of a comparison", cmp(ComparisonOp::Eql, a(), cmp(ComparisonOp::Eql, b(), c())),
       "a == (b == c)"},
      {"comparison as receiver is enclosed", unum(UnaryNumericOp::Abs, cmp(ComparisonOp::Leq, x(), y())),
       "(x <= y).abs()"},
  });
}

TEST(PrintExpr, CollectionForms) {
  DictEntries one;
  one.insert_or_assign(L(var("k")), L(var("v")));
  // The key b goes in before a, so output in sorted order would differ from output in insertion
  // order.
  DictEntries two;
  two.insert_or_assign(L(var("b")), L(int_(2)));
  two.insert_or_assign(L(var("a")), L(int_(1)));
  // The three range forms print under one name and are told apart by their number of arguments:
  // one is the end, two are start and end, three add the step.
  auto range_to = Expr::make(node::Range{range::To{L(var("n"))}, {}});
  auto range_ft = Expr::make(node::Range{range::FromTo{L(int_(0)), L(var("n"))}, {}});
  auto range_fts = Expr::make(node::Range{range::FromToStep{L(int_(0)), L(var("n")), L(int_(2))}, {}});
  // The axes are optional, and no axes at all is a case of its own: nullopt prints as sum() with
  // empty parentheses, while a list prints its axes as the arguments.
  auto fold = [](std::optional<std::vector<Located<std::uint64_t>>> axes, Expr arg) {
    return Expr::make(node::FoldTensorLike{{OverloadedFoldOp::Sum}, L(std::move(arg)), std::move(axes), {}});
  };
  // Delimiters depend on the kind of node. A one-item tuple keeps a trailing comma, a list has no
  // brackets of its own, and a genarray shape is always in parentheses but takes no trailing comma
  // for one item. Optional arguments such as the roll axis vanish when absent.
  check({
      {"one-tuple", Expr::make(node::Tuple{Ls({x()}), {}}), "(x, )"},
      {"pair", Expr::make(node::Tuple{Ls({x(), y()}), {}}), "(x, y)"},
      {"empty tuple", Expr::make(node::Tuple{{}, {}}), "()"},
      {"list without brackets", Expr::make(node::List{Ls({x(), y()}), {}}), "x, y"},
      {"empty list", Expr::make(node::List{{}, {}}), ""},
      {"empty dict", Expr::make(node::Dict{{}, {}}), "{}"},
      {"one-entry dict", Expr::make(node::Dict{one, {}}), "{k: v}"},
      {"dict keeps insertion order", Expr::make(node::Dict{two, {}}), "{b: 2, a: 1}"},
      {"range to", range_to, "range(n)"},
      {"range from to", range_ft, "range(0, n)"},
      {"range from to step", range_fts, "range(0, n, 2)"},
      {"set of range", Expr::make(node::ToSet{L(range_ft), {}}), "set(range(0, n))"},
      {"unique", Expr::make(node::Unique{L(x()), {}}), "unique(x)"},
      {"fold without axis", fold(std::nullopt, x()), "x.sum()"},
      {"fold with one axis", fold(std::vector<Located<std::uint64_t>>{{0}}, add(x(), y())), "(x + y).sum(0)"},
      {"fold with two axes", fold(std::vector<Located<std::uint64_t>>{{0}, {1}}, x()), "x.sum(0, 1)"},
      {"roll", Expr::make(node::Roll{L(x()), L(int_(1)), std::nullopt, {}}), "x.roll(1)"},
      {"roll with axis", Expr::make(node::Roll{L(x()), L(int_(1)), 0, {}}), "x.roll(1, axis=0)"},
      {"filter", Expr::make(node::Filter{L(f()), L(x()), {}}), "x.filter(f)"},
      {"flat_map", Expr::make(node::FlatMap{L(f()), L(x()), {}}), "x.flat_map(f)"},
      {"rows of app", Expr::make(node::Rows{L(app(f(), x())), {}}), "(f(x)).rows()"},
      {"indices", Expr::make(node::Indices{L(x()), {}}), "x.indices()"},
      {"enumerate", Expr::make(node::Enumerate{L(x()), {}}), "x.enumerate()"},
      {"ndenumerate", Expr::make(node::NDEnumerate{L(x()), {}}), "x.ndenumerate()"},
      {"category labels", Expr::make(node::IterCategoryLabels{Symbol::intern("Color"), {}}), "Color"},
      {"category count", Expr::make(node::CategoryLabelCount{Symbol::intern("Color"), {}}), "Color.count()"},
      {"keys", Expr::make(node::DictOp{{DictOpKind::Keys}, L(x()), {}}), "x.keys()"},
      {"values", Expr::make(node::DictOp{{DictOpKind::Values}, L(x()), {}}), "x.values()"},
      // Bare, the receiver would read as y.items() alone.
      {"dict op receiver enclosed", Expr::make(node::DictOp{{DictOpKind::Items}, L(add(x(), y())), {}}),
       "(x + y).items()"},
      {"genarray one-item shape", Expr::make(node::GenArray{L(f()), Ls({var("n")}), {}}), "genarray(f, (n))"},
      {"genarray empty shape", Expr::make(node::GenArray{L(f()), {}, {}}), "genarray(f, ())"},
      {"receiver chain", Expr::make(node::Map{L(f()), L(Expr::make(node::Rows{L(subscript(x(), {var("i")})), {}})), {}}),
       "x[i].rows().map(f)"},
  });
}

TEST(PrintExpr, WorkedExamples) {
  Expr map_ex = Expr::make(node::Map{L(lam(pv(0, "i"), mul(bvar(0, 0), int_(2)))), L(x()), {}});
  // The domain K is given first but printed last, after the function and in parentheses of its
  // own.
  Expr gendict = Expr::make(node::GenDict{L(var("K")), L(lam(pv(0, "k"), subscript(var("C"), {bvar(0, 0)}))), {}});
  // The two numbers of a bound variable are how many binders to go outward and which variable of
  // that binder's pattern is meant. Here bvar(0, 1) is the innermost lambda's variable 1, which
  // the tuple pattern names i, so the body prints as C[i].
  Expr genarray = Expr::make(node::GenArray{L(lam(ptuple({pv(0, "t"), pv(1, "i")}), subscript(var("C"), {bvar(0, 1)}))),
                                            Ls({var("n"), var("n")}), {}});
  // A lambda is bare as a call argument but enclosed as an operand, where its body would otherwise
  // swallow the rest of the product.
  check({
      {"map with lambda", map_ex, "x.map(lambda i: i * 2)"},
      {"gendict", gendict, "gendict(lambda k: C[k], (K))"},
      {"genarray over a tuple pattern", genarray, "genarray(lambda (t, i): C[i], (n, n))"},
      {"lambda as operand", mul(lam(pv(0, "i"), bvar(0, 0)), x()), "(lambda i: i) * x"},
      {"map body needs no parens", Expr::make(node::Map{L(lam(pv(0, "i"), add(bvar(0, 0), int_(1)))), L(x()), {}}),
       "x.map(lambda i: i + 1)"},
  });
}

TEST(PrintExpr, ParenthesesByPrecedence) {
  // Prints an expression where a given precedence is required; parentheses appear once that
  // exceeds the expression's own. The thresholds explain results elsewhere: f(x) is enclosed from
  // 11 on while x[i] is still bare at 11, which is why a method receiver prints as (f(x)).rows()
  // but x[i].rows().
  Expr app_fx = app(f(), x());
  Expr lambda = lam(pv(0, "i"), bvar(0, 0));
  Expr sub_xi = subscript(x(), {var("i")});
  Expr sig = Expr::make(node::Sig{L(x()), LT(int_t()), {}});
  Expr comparison = cmp(ComparisonOp::Lt, x(), y());
  struct Row {
    const char* what;
    Expr e;
    std::uint64_t p;
    const char* text;
  };
  // The temporary vector lives until the loop ends, so the reference r stays valid throughout.
  for (const Row& r : std::vector<Row>{
           {"app bare at 10", app_fx, 10, "f(x)"},
           {"app enclosed at 11", app_fx, 11, "(f(x))"},
           {"lambda bare at 0", lambda, 0, "lambda i: i"},
           {"lambda enclosed at 1", lambda, 1, "(lambda i: i)"},
           {"subscript bare at 11", sub_xi, 11, "x[i]"},
           {"subscript enclosed at 12", sub_xi, 12, "(x[i])"},
           {"ascription bare at 0", sig, 0, "x as int"},
           {"ascription enclosed at 1", sig, 1, "(x as int)"},
           {"comparison bare at 4", comparison, 4, "x < y"},
           {"comparison enclosed at 6", comparison, 6, "(x < y)"},
           {"negative literal bare at 6", int_(-3), 6, "-3"},
           {"negative literal enclosed at 7", int_(-3), 7, "(-3)"},
       })
    EXPECT_EQ(at(r.e, r.p), r.text) << r.what;
  // The operand of an ascription is not printed at 0, where the inner one would be bare, so nested
  // ascriptions show their grouping.
  EXPECT_EQ(display(Expr::make(node::Sig{L(sig), LT(flt_t()), {}})), "(x as int) as float");
}

TEST(PrintExpr, SyntaxRecords) {
  // The axis is stored as ready text in the before list, not as an operand. The application
  // printer puts such texts among the arguments, which is how x.len_at(2) comes about.
  UnarySyntax len = print_form(ShapeOp::len_at({2}));
  // Stops the test here if the list is empty, since the next line reads its first element.
  ASSERT_EQ(len.fixity.before.size(), 1u);
  EXPECT_EQ(len.fixity.before[0], "2");
  EXPECT_EQ(display(ShapeOp::len_at({2})), "len_at(2)");
  EXPECT_EQ(display(ShapeOp::shape()), "shape");
  EXPECT_EQ(display(UnaryNumericOp::Neg), "-");
  EXPECT_EQ(display(UnaryNumericOp::Acosh), "acosh");
  EXPECT_EQ(display(UnaryLogicalOp::Not), "!");
  EXPECT_EQ(display(BinaryNumericOp::Pow), "**");
  EXPECT_EQ(display(BinaryLogicalOp::Diff), "diff");
  EXPECT_EQ(display(ComparisonOp::Eql), "==");
  EXPECT_EQ(display(OverloadedFoldOp::Prod), "prod");
  // Right associativity is what lets x ** (y ** z) print bare while (x ** y) ** z keeps its
  // parentheses.
  EXPECT_EQ(symbol(BinaryNumericOp::Pow).fixity.associativity, Associativity::Right);
  EXPECT_EQ(symbol(BinaryNumericOp::Pow).fixity.precedence, 8u);
  EXPECT_EQ(fmt_bvar(3), "bvar(3)");
}

TEST(PrintExpr, FailingSinkStopsAtTheFirstRefusedWrite) {
  Expr e = Expr::make(node::Tuple{Ls({x(), add(y(), z()), z()}), {}});
  std::string full = display(e);
  // The budget is the number of writes the sink accepts, so successive rounds cut the output off
  // at successive points, starting with a sink that refuses the very first write.
  for (std::size_t budget = 0; budget < 12; ++budget) {
    FailingSink sink(budget);
    bool failed = print_expr(e, PrintContext(), sink);
    // print_expr returns true on failure. Comparing with whether the text is incomplete holds for
    // any budget, whether or not it is large enough for the whole tuple.
    EXPECT_EQ(failed, sink.text != full) << budget;
    // What was accepted must be a prefix of the full text: nothing may be skipped or reordered
    // when a write is refused.
    EXPECT_EQ(full.substr(0, sink.text.size()), sink.text);
    EXPECT_EQ(sink.after_refusal(), 0u) << budget;
  }
}

}  // namespace print_expr_test
}  // namespace corvane::ast

namespace corvane::ast {
namespace print_expr_test {

// The generic application printers with plain strings as operands, each
// operand "binding" at a given precedence like a name (never enclosed) or
// like a sum (enclosed above 6).
struct Operand {
  std::string text;
  // The precedence at which the text still stands bare. The default lies far above the levels used
  // here, so a plain name is not enclosed.
  std::uint64_t own = 100;
};

// Follows the printers' convention of returning true on failure, while write returns true on
// success, hence the negations. The || chain stops at the first refused write. With own = 6, the
// text is bare for q = 6 and enclosed for q = 7.
bool print_operand(TextSink& sink, const Operand& x, std::uint64_t q) {
  bool paren = q > x.own;
  return (paren && !sink.write("(")) || !sink.write(x.text) || (paren && !sink.write(")"));
}

TEST(PrintApplication, GenericPrinters) {
  // Here required is the precedence the surroundings ask of the whole application, and infix is
  // the operand's own precedence when it is an infix expression, or empty otherwise.
  auto unary = [](const UnarySyntax& s, std::uint64_t required, const Operand& x, std::optional<std::uint64_t> infix = {}) {
    std::string out;
    StringSink sink(out);
    // The printer chooses q and the callback merely obeys it. Both write to the same sink, which
    // keeps the operand's text in its place between the printer's own pieces.
    print_unary_application(
        s.fixity, required, s.name, x, [&](const Operand& o, std::uint64_t q) { return print_operand(sink, o, q); },
        sink, infix);
    return out;
  };
  auto binary = [](const BinarySyntax& s, std::uint64_t required, const Operand& l, const Operand& r) {
    std::string out;
    StringSink sink(out);
    // One callback serves both sides, so any difference between left and right comes from the q
    // that the printer passes.
    auto p = [&](const Operand& o, std::uint64_t q) { return print_operand(sink, o, q); };
    print_binary_application(s.fixity, required, s.name, l, p, r, p, sink);
    return out;
  };
  // From here on this local hides the function x() declared earlier in the same namespace.
  Operand x{"x"};
  Operand sum{"a + b", 6};
  EXPECT_EQ(unary(symbol(UnaryNumericOp::Neg), 0, x), "- x");
  EXPECT_EQ(unary(symbol(UnaryNumericOp::Neg), 7, x), "(- x)");
  // With infix given, the printer encloses the sum and drops the space after the sign, matching
  // the negated sums printed from real trees above.
  EXPECT_EQ(unary(symbol(UnaryNumericOp::Neg), 0, sum, 6), "-(a + b)");
  EXPECT_EQ(unary(symbol(UnaryNumericOp::Abs), 0, sum), "(a + b).abs()");
  EXPECT_EQ(unary(symbol(UnaryNumericOp::Sin), 0, sum), "sin(a + b)");
  EXPECT_EQ(unary(print_form(ShapeOp::len_at({2})), 0, x), "x.len_at(2)");
  EXPECT_EQ(binary(symbol(BinaryNumericOp::Sub), 0, x, sum), "x - (a + b)");
  // The right operand of + is bare because a sum may follow a sum, whereas - above enclosed it.
  // The outer parentheses come from the required 7, which is more than + itself provides.
  EXPECT_EQ(binary(symbol(BinaryNumericOp::Add), 7, x, sum), "(x + a + b)");
  // Call syntax delimits itself, so neither the required 9 nor the sum as an argument leads to
  // extra parentheses.
  EXPECT_EQ(binary(symbol(BinaryNumericOp::Max), 9, sum, x), "max(a + b, x)");
  // The left operand is the receiver, and the before text k precedes the remaining operand in the
  // argument list.
  BinarySyntax method_left{"get", {BinaryFixity::Kind::MethodOnLeft, {"k"}, {}, Associativity::Left, 0}};
  EXPECT_EQ(binary(method_left, 0, sum, x), "(a + b).get(k, x)");
  // The mirror case: the right operand is the receiver, the left one moves into the argument list,
  // and the after text z follows it.
  BinarySyntax method_right{"put", {BinaryFixity::Kind::MethodOnRight, {}, {"z"}, Associativity::Left, 0}};
  EXPECT_EQ(binary(method_right, 0, x, sum), "(a + b).put(x, z)");
}

}  // namespace print_expr_test
}  // namespace corvane::ast
