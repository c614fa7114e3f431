// Type text forms: every variant, the arrow's parentheses, shapes, and
// expressions inside types printed with the enclosing names.
#include <gtest/gtest.h>

#include "corvane_ast/print_adaptors.h"
#include "corvane_ast/print_expr.h"
#include "corvane_ast/printer.h"
#include "print_test_util.h"

namespace corvane::ast {
namespace print_type_test {

using namespace testing;

// Types are built, printed and compared with exact text. A table sends one or more examples of
// each listed form through display, and later tests call print_type directly where a starting
// precedence or a refusing sink is needed. The helpers at the top add literal-string, tuple, set
// and jagged types to the builders of print_test_util.h. Much of the table is about arrows, whose
// parentheses depend on the place they stand in.
Type lit_str(std::vector<std::string_view> names) {
  Variants v;
  for (auto n : names) v.insert(Symbol::intern(n));
  return Type::make(ty::LiteralString{Located<Variants>(v)});
}
Type tuple_t(std::vector<Type> ts) {
  std::vector<LType> c;
  for (auto& t : ts) c.push_back(LT(t));
  return Type::make(ty::Tuple{c});
}
Type set_t(Type t) { return Type::make(ty::Set{LT(std::move(t))}); }
// Takes the same arguments as tensor, so the jagged row and the row with an inferred axis differ
// only in the leading word.
Type jagged(std::vector<DimensionSpec> shape, Type elem) {
  return Type::make(ty::Jagged{JaggedSpec{std::move(shape), LT(std::move(elem))}});
}

TEST(PrintType, EveryVariant) {
  // N is a range type whose bound is the variable N. It prints as the bare bound, which is why
  // axes read as N and a sum as N + 1.
  Type N = range_nat(var("N"));
  Type M = range_nat(var("M"));
  struct Case {
    const char* what;
    Type t;
    const char* text;
  };
  // An arrow is enclosed as the domain of another arrow, as a Set element and as an Array element,
  // and stays bare as a codomain, in a Tuple and as a TotalDict value. Without the parentheses on
  // the domain, (int -> int) -> bool would read the same as int -> (int -> bool). The semicolon in
  // an Array stays even when there are no axes.
  for (const Case& c : std::vector<Case>{
           {"bool", make_bool(), "bool"},
           {"str", make_string(), "str"},
           {"empty literal set", lit_str({}), "Literal[]"},
           {"one literal", lit_str({"a"}), "Literal[\"a\"]"},
           {"literal escapes", lit_str({"a\"b", "c\\d", "e\nf"}), R"(Literal["a\"b", "c\\d", "e\nf"])"},
           {"category label", Type::make(ty::CategoryLabel{Located<Symbol>(Symbol::intern("I"))}), "CategoryLabel(\"I\")"},
           {"binary", scalar(ScalarKind::Binary), "binary"},
           {"natural", scalar(ScalarKind::Natural), "natural"},
           {"int, not integer", int_t(), "int"},
           {"dynamic int", scalar(ScalarKind::Integer, Stage::Dynamic), "int!"},
           {"float", flt_t(), "float"},
           {"array", tensor({dim(N), dim(M)}, scalar(ScalarKind::Float, Stage::Dynamic)), "Array[N, M; float!]"},
           {"array with an inferred axis", tensor({dim(N), DimensionSpec::inferred()}, flt_t()), "Array[N, :; float]"},
           {"array without axes", tensor({}, flt_t()), "Array[; float]"},
           {"jagged", jagged({dim(N), DimensionSpec::inferred()}, flt_t()), "JaggedArray[N, :; float]"},
           {"empty tuple", tuple_t({}), "Tuple[]"},
           {"tuple", tuple_t({Type::make(ty::CategoryLabel{Located<Symbol>(Symbol::intern("I"))}), flt_t()}),
            "Tuple[CategoryLabel(\"I\"), float]"},
           {"arrow is right-assoc", arrow(int_t(), arrow(int_t(), make_bool())), "int -> int -> bool"},
           {"arrow domain enclosed", arrow(arrow(int_t(), int_t()), make_bool()), "(int -> int) -> bool"},
           {"set of arrows", set_t(arrow(int_t(), make_bool())), "Set[(int -> bool)]"},
           {"array of arrows", tensor({dim(N)}, arrow(int_t(), make_bool())), "Array[N; (int -> bool)]"},
           {"tuple holding an arrow", tuple_t({arrow(int_t(), make_bool()), make_string()}), "Tuple[int -> bool, str]"},
           {"comparison", Type::make(ty::Comparison{LT(int_t()), LT(flt_t())}), "Comparison[int, float]"},
           {"range nat", N, "N"},
           {"range nat of a sum", range_nat(add(var("N"), int_(1))), "N + 1"},
           {"element of", Type::make(ty::ElementOf{L(var("S"))}), "ElementOf[S]"},
           {"slice", make_slice(), "Slice"},
           {"bottom is Never", make_bottom(), "Never"},
           {"partial dict", Type::make(ty::PartialDict{LT(make_string()), LT(flt_t())}), "PartialDict[str; float]"},
           {"total dict of arrows", Type::make(ty::TotalDict{LT(make_string()), LT(arrow(int_t(), make_bool()))}),
            "TotalDict[str; int -> bool]"},
       })
    EXPECT_EQ(display(c.t), c.text) << c.what;
}

TEST(PrintType, ContextAndDimensions) {
  // A top-level arrow entered at a non-zero precedence is enclosed.
  std::string s;
  StringSink sink(s);
  // The same kind of arrow is bare at precedence 0, so 1 is the lowest level that encloses it.
  print_type(arrow(int_t(), int_t()), PrintContext().with_precedence(1), sink);
  EXPECT_EQ(s, "(int -> int)");
  // A bound variable in a RangeNat bound takes the enclosing scope's name.
  Expr e = lam(pv(0, "n"), Expr::make(node::Sig{L(var("v")), LT(range_nat(bvar(0, 0))), {}}));
  // The type of an ascription is printed in the lambda's context. If that context were not passed
  // down, the bound would come out as __dangling_0.
  EXPECT_EQ(display(e), "lambda n: v as n");
  EXPECT_EQ(display(DimensionSpec::inferred()), ":");
  EXPECT_EQ(display(dim(range_nat(var("N")))), "N");
  // display_dims joins the axes without any brackets, giving just the part that stands before the
  // semicolon in an Array.
  EXPECT_EQ(display_dims({dim(range_nat(var("N"))), DimensionSpec::inferred()}), "N, :");
}

TEST(PrintType, FailingSinkOnTheOpeningBracket) {
  FailingSink sink(0);
  // With a budget of 0 the very first write is refused, and print_type reports this by returning
  // true.
  EXPECT_TRUE(print_type(tensor({}, flt_t()), PrintContext(), sink));
  EXPECT_EQ(sink.text, "");
  // A printer that ignored the refusal would go on to write the element type and the closing
  // bracket, and each attempt would raise this count.
  EXPECT_EQ(sink.after_refusal(), 0u);
}

}  // namespace print_type_test
}  // namespace corvane::ast
