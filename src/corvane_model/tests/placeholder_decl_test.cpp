// Tests of declaring placeholders in a namespace (data-type annotations,
// ndim against shape, shape entries, the name), of expanding tuple-typed
// shape entries, and of natural constants read from literals.
#include "corvane_model/placeholder_decl.h"

#include "corvane_ast/builders.h"
#include "corvane_ast/printer.h"
#include "corvane_model/category_label.h"
#include "corvane_model/shape_spec.h"
#include "corvane_model/tests/decl_fixtures.h"
#include "corvane_typing/literal_natural.h"

namespace corvane::model {
namespace placeholder_decl_test {

using namespace decl_testing;

// Placeholders N (natural) and f (float), the decision variable x, the
// category labels Z and A (declared in that order).
Namespace sample_namespace() {
  // Returns a new namespace on each call, so a test row can declare into it without affecting the
  // next row.
  Namespace ns;
  // Throws instead of using a gtest ASSERT, because those macros return without a value and so do
  // not compile in a function that returns a Namespace. It is generic since the insert calls may
  // return different result types.
  auto must = [](auto r) {
    if (!r.ok()) throw std::runtime_error("declaration failed");
  };
  must(ns.insert_placeholder(Located<Placeholder>(array_placeholder("N", 0, std::nullopt, PlaceholderDtype::scalar(ScalarKind::Natural)))));
  must(ns.insert_placeholder(Located<Placeholder>(array_placeholder("f", 0, std::nullopt, PlaceholderDtype::scalar(ScalarKind::Float)))));
  must(ns.insert_decision_var(Located<DecisionVariable>(variable("x", DecisionVarKind::Continuous, array_repr({})))));
  // Z goes in before A on purpose: a listing that reads [A, Z] then proves sorting by name and
  // cannot be mistaken for insertion order.
  must(ns.insert_category_label(CategoryLabel{sym("Z"), std::nullopt, std::nullopt}));
  must(ns.insert_category_label(CategoryLabel{sym("A"), std::nullopt, std::nullopt}));
  return ns;
}

// Short form for shape lists: an empty optional becomes an open axis, printed as ":", and an
// expression becomes a fixed entry. The list is taken by value so that the expressions can be
// moved out of it.
std::vector<ShapeEntry> shape(std::vector<std::optional<LExpr>> entries) {
  std::vector<ShapeEntry> out;
  for (auto& e : entries) out.push_back(e ? ShapeEntry::of(std::move(*e)) : ShapeEntry::open());
  return out;
}

// Fixes the data type to float and the span to 4, leaving name, ndim, shape and the jagged flag to
// the rows. The same span is later expected on the stored entry.
Result<Placeholder, ModelErrorWithStack> declare(Namespace& ns, const char* name, std::optional<std::uint64_t> ndim,
                                                 std::optional<std::vector<ShapeEntry>> entries, bool jagged = false) {
  return new_placeholder(ns, name, ndim, std::move(entries), PlaceholderDtype::scalar(ScalarKind::Float), jagged,
                         std::nullopt, std::nullopt, span(4));
}

TEST(PlaceholderDecl, RepresentationsOfArraysAndScalars) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> ndim;
    std::optional<std::vector<ShapeEntry>> entries;
    bool jagged;
    const char* type;
    std::uint64_t axes;
    bool has_shape;
  };
  // The number of axes comes from ndim, from the length of the shape, or is 0 when both are
  // absent. A missing shape and an empty one both give the type `float`, so has_shape is what
  // tells the two rows apart. In the last row the jagged flag survives although a scalar has no
  // axis it could affect.
  const std::vector<Case> cases = {
      {"neither ndim nor shape", std::nullopt, std::nullopt, false, "float", 0, false},
      {"ndim without shape", 2, std::nullopt, false, "Array[:, :; float]", 2, false},
      {"empty shape", std::nullopt, shape({}), false, "float", 0, true},
      {"ndim 0 and empty shape", 0, shape({}), false, "float", 0, true},
      {"open axis and N", std::nullopt, shape({std::nullopt, u_var("N")}), false, "Array[:, N; float]", 2, true},
      {"ndim agreeing with the shape", 1, shape({u_int(3)}), false, "Array[3; float]", 1, true},
      {"jagged scalar keeps its flag", std::nullopt, std::nullopt, true, "float", 0, false},
  };
  for (const Case& c : cases) {
    // Every row declares the same name `p`, which would be refused as taken if the namespace were
    // shared between rows.
    Namespace ns = sample_namespace();
    Placeholder p = model_success(declare(ns, "p", c.ndim, c.entries, c.jagged));
    // std::get throws if the representation is a dictionary, so this line also checks that the
    // array form was chosen.
    const auto& array = std::get<PlaceholderRepr::Array>(p.repr.v);
    EXPECT_EQ(array.ndim.inner, c.axes) << c.what;
    EXPECT_EQ(array.shape.has_value(), c.has_shape) << c.what;
    EXPECT_EQ(array.jagged, c.jagged) << c.what;
    // The displayed type merges ndim and shape: ndim 2 alone gives two open axes, while the shape
    // [:, N] keeps N in its place.
    EXPECT_EQ(ast::display(p.to_type()), c.type) << c.what;
    // The namespace holds a located copy.
    ASSERT_EQ(ns.placeholders().count(sym("p")), 1u) << c.what;
    // `at` would throw on a missing key, hence the ASSERT on the count before it.
    EXPECT_EQ(ns.placeholders().at(sym("p")).inner, p) << c.what;
    EXPECT_EQ(ns.placeholders().at(sym("p")).src_span, span(4)) << c.what;
  }
}

// Each row breaks one rule, or two where the order of checks matters, and then compares the
// namespace with its state before the call. Declaring must therefore finish its checks before it
// inserts anything.
TEST(PlaceholderDecl, RefusalsInTheirOrderLeaveTheNamespaceUnchanged) {
  struct Case {
    const char* what;
    const char* name;
    std::optional<std::uint64_t> ndim;
    std::optional<std::vector<ShapeEntry>> entries;
    const char* message;
    const char* code;
  };
  // Rows one and two pin the order: ndim is compared with the number of entries first, so [f,
  // undefined] against ndim 3 reports the mismatch and neither the float entry nor the unknown
  // name. In the `self` row the placeholder is not yet declared while its own shape is checked, so
  // the reference fails as an unknown name. The last two rows show that placeholders and category
  // labels share one set of names.
  const std::vector<Case> cases = {
      {"ndim against shape, before any entry", "a", 3, shape({std::nullopt, u_var("N")}),
       "Dimension mismatch: placeholder `a` is declared to be of dimension 3, but given inconsistent shape [:, N]",
       "E-MD0000"},
      {"ndim against a bad shape", "a", 3, shape({u_var("f"), u_var("undefined")}),
       "Dimension mismatch: placeholder `a` is declared to be of dimension 3, but given inconsistent shape [f, "
       "undefined]",
       "E-MD0000"},
      {"a float entry", "a", std::nullopt, shape({u_var("N"), u_var("f")}),
       "Could not match actual type `float` with expected `natural`", "E-TE0004"},
      {"a decision variable entry", "a", std::nullopt, shape({u_var("x")}),
       "Could not match actual type `float!` with expected `natural`", "E-TE0004"},
      {"the placeholder itself", "self", std::nullopt, shape({u_var("self")}), nullptr, "E-TE0005"},
      {"a taken name", "N", 1, std::nullopt,
       "The name `N` is already used by a placeholder of type `natural`.\n\nPossible fix: choose a different name.",
       "E-MD0101"},
      {"a label's name", "A", std::nullopt, std::nullopt,
       "The name `A` is already used by a category label.\n\nPossible fix: choose a different name.", "E-MD0101"},
  };
  for (const Case& c : cases) {
    Namespace ns = sample_namespace();
    // The debug text serves as a snapshot, so a change to any printed part of the namespace shows
    // up in the comparison after the failed call.
    const std::string before = ast::debug(ns);
    auto e = model_failure(declare(ns, c.name, c.ndim, c.entries));
    // A null message marks a row that checks only the code. Without this test the null pointer
    // would be compared with a std::string, which is undefined behaviour.
    if (c.message) {
      EXPECT_EQ(e.error.message(), c.message) << c.what;
    }
    EXPECT_EQ(e.error.code().text(), c.code) << c.what << ": " << e.error.message();
    EXPECT_EQ(ast::debug(ns), before) << c.what;
  }
}

TEST(PlaceholderDecl, DataTypeAnnotations) {
  Namespace ns = sample_namespace();
  // The context is derived from the namespace after its declarations are in place, so that N and f
  // can be resolved in the bounds below.
  TypingContext ctx = typing_context_from_namespace(ns);
  using A = DtypeAnnotation;
  // The tuple of INTEGER and a bound N.
  A tuple{A::Tuple{{A{ScalarKind::Integer}, A{A::Bound{u_var("N")}}}}};
  // The parts keep their order, and the bound N is shown as the type of the second part.
  auto d = model_success(convert_dtype_annotation(tuple, ctx, ns));
  EXPECT_EQ(ast::display(d.to_type()), "Tuple[int, N]");
  // Dict and Pair give their value part; the other part is not looked at.
  auto undefined = std::make_shared<const A>(A{A::CategoryLabel{sym("nowhere")}});
  auto value = std::make_shared<const A>(A{A::CategoryLabel{sym("A")}});
  // The ignored part names the label `nowhere`, which is not declared. Converting it would fail,
  // so success proves that only the value part is visited.
  EXPECT_EQ(model_success(convert_dtype_annotation(A{A::Dict{undefined, value}}, ctx, ns)),
            PlaceholderDtype::category_label(sym("A")));
  EXPECT_EQ(model_success(convert_dtype_annotation(A{A::Pair{undefined, value}}, ctx, ns)),
            PlaceholderDtype::category_label(sym("A")));
  // An unknown label lists the known ones.
  auto e = model_failure(convert_dtype_annotation(A{A::CategoryLabel{sym("D")}}, ctx, ns));
  // Labels are listed by name although Z was declared first.
  EXPECT_EQ(e.error.message(), "Undefined category label `D`; available category labels: [A, Z]");
  EXPECT_TRUE(e.call_stack.frames.empty());
  // A bound that is no static natural: the lifted typing error, with its frames.
  auto bound = model_failure(convert_dtype_annotation(A{A::Tuple{{A{ScalarKind::Float}, A{A::Bound{u_var("f")}}}}}, ctx, ns));
  // The first part, a plain float scalar, converts without trouble. The failure comes from f at
  // the second position, and it ends the conversion of the whole tuple.
  EXPECT_EQ(bound.error.message(), "Could not match actual type `float` with expected `natural`");
  // Unlike the label error above, which has no frames, this one comes from typing and must keep
  // the frames gathered there when it is turned into a model error.
  EXPECT_FALSE(bound.call_stack.frames.empty());
}

TEST(PlaceholderDecl, TupleShapeEntriesExpandIntoSubscripts) {
  // One entry that stands for a whole tuple of axis lengths becomes one subscript expression per
  // axis: `shape` with 3 gives shape[0], shape[1] and shape[2].
  const std::vector<LExpr> parts = expand_tuple_shape_entry(u_var("shape", span(3)), 3);
  ASSERT_EQ(parts.size(), 3u);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(ast::display(parts[i]), "shape[" + std::to_string(i) + "]");
    // The subscript node and its index are synthetic and carry no span. Only the body, which the
    // user wrote, keeps span 3.
    EXPECT_EQ(parts[i].src_span, SrcSpan());
    const auto& sub = parts[i].inner.as<ast::node::Subscript>();
    EXPECT_EQ(sub.body.src_span, span(3));
    EXPECT_EQ(sub.subscripts.inner.at(0).src_span, SrcSpan());
  }
  // Zero parts is a valid request and gives an empty list, not an error.
  EXPECT_TRUE(expand_tuple_shape_entry(u_var("shape"), 0).empty());
  // Open entries stay open when the shape is checked.
  TypingContext ctx = declared_context();
  // The result has one optional for each entry, so positions still match the axes after checking.
  auto checked = model_success(check_optional_shape_entries(ctx, shape({std::nullopt, u_var("N")})));
  ASSERT_EQ(checked.size(), 2u);
  EXPECT_FALSE(checked[0].has_value());
  EXPECT_EQ(ast::display(checked[1]->expr()), "N");
}

TEST(PlaceholderDecl, NaturalConstantsFromLiterals) {
  struct Case {
    const char* what;
    LExpr e;
    std::optional<std::uint64_t> value;
    const char* message;
  };
  // 1e18 is exactly representable as a double, so the conversion must lose nothing. 2^64 is one
  // more than the largest std::uint64_t, 18446744073709551615, and must be refused before a cast,
  // since casting an out-of-range double is undefined. NaN has to be caught as well, although
  // ordinary range comparisons with it are all false. The sum n + 1 is refused for its form:
  // nothing is evaluated.
  const std::vector<Case> cases = {
      {"integer", u_int(7), 7, nullptr},
      {"integral float", u_float(3.0), 3, nullptr},
      {"1e18", u_float(1e18), 1000000000000000000ull, nullptr},
      {"negative integer", u_int(-1), std::nullopt, "Could not convert value from integer to literal unsigned integer"},
      {"fraction", u_float(2.5), std::nullopt, "Could not convert value from floating number to literal integer"},
      {"NaN", u_float(std::numeric_limits<double>::quiet_NaN()), std::nullopt,
       "Could not convert value from floating number to literal integer"},
      {"2^64", u_float(18446744073709551616.0), std::nullopt,
       "Could not convert value from floating number to literal integer"},
      {"boolean", LExpr(Expr::make(node::Literal{Located<Literal>(Literal::boolean(true)), LaTeXMetadata{}})),
       std::nullopt, "Could not convert value from boolean to a non-negative integer literal"},
      {"n + 1", u_arith(BinaryNumericOp::Add, u_var("n"), u_int(1)), std::nullopt,
       "Could not convert value from a non-literal expression to a constant number"},
  };
  for (const Case& c : cases) {
    // Works on the untyped expression node alone, so no context is needed and the variable n in
    // the last row may stay undeclared.
    auto r = typing::literal_to_natural(c.e.inner);
    if (c.value) {
      ASSERT_TRUE(r.ok()) << c.what;
      EXPECT_EQ(r.value(), *c.value) << c.what;
      // Rows with a value stop here, because the checks below expect a failed result and read its
      // error.
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
  }
}

}  // namespace placeholder_decl_test
}  // namespace corvane::model
