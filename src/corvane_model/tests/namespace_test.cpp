// Tests of the namespace: lookups, the undefined-name error, the search for
// undefined names, the uniqueness rule of the inserts, declaration order,
// the typing view and the dependency graph.
#include "corvane_model/namespace.h"

#include <gtest/gtest.h>

#include "corvane_ast/builders.h"
#include "corvane_ast/printer.h"
#include "corvane_model/dependency_graph.h"
#include "corvane_model/typed_free_var.h"
#include "corvane_typing/builders.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace corvane::model {
namespace namespace_test {

using ast::LExpr;
using ast::ScalarKind;
using ast::SrcLoc;
using ast::SrcSpan;
using ast::Stage;

// Builds small namespaces from helper-made items and checks what is read back from them: types,
// errors, printed text, a typing context and a dependency graph. The helpers write shapes, bounds
// and definitions as free variables that already carry a type, so an item can refer to a name that
// was not declared, and the graph tests depend on this. `fixture` gives the three-item namespace
// that the lookup and conflict tests start from. Inserts report failure through a Result, which
// `expect_ok` turns into a test failure.
Symbol sym(std::string_view s) { return Symbol::intern(s); }

SrcSpan span(std::uint64_t line) { return SrcSpan::real("m.py", SrcLoc{line, 0}, SrcLoc{line, 5}); }

// The type is fixed as a static natural whatever the name stands for. NodesAndEdges uses it to
// refer to `a`, which is a float array there; for the graph only the name matters.
LExpr natural_fvar(std::string_view name) {
  return typed_free_var(sym(name), typing::scalar(Stage::Static, ScalarKind::Natural), ast::LaTeXMetadata());
}

// A natural scalar placeholder, or an array one with the given shape.
ast::Located<Placeholder> placeholder(std::string_view name, std::vector<std::string_view> shape = {},
                                      SrcSpan at = SrcSpan()) {
  PlaceholderRepr::Array array;
  // The axis count follows the names given, so {"N", "N"} gives 2. Without names the count is 0
  // and `shape` is left at its default instead of being set to an empty list.
  array.ndim = ast::Located<std::uint64_t>(shape.size());
  if (!shape.empty()) {
    std::vector<PlaceholderShapeEntry> entries;
    for (std::string_view n : shape) entries.emplace_back(StaticNaturalExpression::trusted(natural_fvar(n)));
    array.shape = ast::Located<std::vector<PlaceholderShapeEntry>>(std::move(entries));
  }
  // Scalars are natural so that they can serve as the sizes and bounds of other items, and arrays
  // are float. TypeOf relies on this when it expects `natural` for N.
  Placeholder p{sym(name), PlaceholderRepr{array},
                PlaceholderDtype::scalar(shape.empty() ? ScalarKind::Natural : ScalarKind::Float), std::nullopt,
                std::nullopt};
  return ast::Located<Placeholder>(std::move(p), at);
}

// Makes a continuous variable whose shape and bounds can refer to other names. An empty
// `bound_name` gives the literal 0 for both bounds, so such a variable depends on its shape names
// alone.
ast::Located<DecisionVariable> decision_var(std::string_view name, std::vector<std::string_view> shape = {},
                                            std::string_view bound_name = "") {
  std::vector<StaticNaturalExpression> dims;
  for (std::string_view n : shape) dims.push_back(StaticNaturalExpression::trusted(natural_fvar(n)));
  // Called once for the lower and once for the upper bound, so each gets an expression of its own.
  // With `bound_name` "u" the name therefore occurs twice in the variable.
  auto bound = [&]() {
    LExpr e = bound_name.empty() ? typing::int_literal(0) : natural_fvar(bound_name);
    return DecisionVarBound{StaticFloatExpression::trusted(std::move(e))};
  };
  DecisionVariable v{sym(name), DecisionVarRepr{DecisionVarRepr::Array{ShapeSpec(std::move(dims))}},
                     DecisionVarKind::Continuous, bound(), bound(), std::nullopt, std::nullopt};
  return ast::Located<DecisionVariable>(std::move(v), span(2));
}

ast::Located<NamedExpr> named_expr(std::string_view name, LExpr definition) {
  return ast::Located<NamedExpr>(NamedExpr{sym(name), std::move(definition), std::nullopt, std::nullopt, false});
}

CategoryLabel label(std::string_view name) { return CategoryLabel{sym(name), std::nullopt, std::nullopt}; }

// ASSERT_TRUE needs a function that returns void, so `fixture`, which returns a namespace, could
// not use it directly. It leaves only this helper: after a failed insert the test is marked as
// failed, but the caller carries on.
template <class R>
void expect_ok(R&& r) {
  ASSERT_TRUE(r.ok());
}

// Placeholder N (natural), decision variable x, category label C.
Namespace fixture() {
  Namespace ns;
  expect_ok(ns.insert_placeholder(placeholder("N", {}, span(1))));
  expect_ok(ns.insert_decision_var(decision_var("x")));
  expect_ok(ns.insert_category_label(label("C")));
  return ns;
}

// The type is optional because a category label has a kind but no type.
std::string type_text(const KindAndType& k) { return k.type_ ? ast::display(*k.type_) : "<none>"; }

TEST(Namespace, TypeOf) {
  Namespace ns = fixture();
  auto n = ns.type_of(sym("N"));
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value().kind, NamespaceItemKind::Placeholder);
  EXPECT_EQ(type_text(n.value()), "natural");
  // The type found by the lookup carries the position of the declaration, here the span that
  // `fixture` passed when it inserted N.
  EXPECT_EQ(n.value().type_->src_span, span(1));

  auto x = ns.type_of(sym("x"));
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.value().kind, NamespaceItemKind::DecisionVariable);
  EXPECT_EQ(type_text(x.value()), "float!");

  auto c = ns.type_of(sym("C"));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.value().kind, NamespaceItemKind::CategoryLabel);
  EXPECT_FALSE(c.value().type_.has_value());

  auto w = ns.type_of(sym("w"));
  ASSERT_FALSE(w.ok());
  // The error repeats the declared names table by table, so a reader can spot a misspelling.
  // `named_exprs` is empty because `fixture` declares none. `std::get` throws if the error is of
  // another kind, which also fails the test.
  const auto& e = std::get<nse::UndefinedParameter>(w.error().error.v);
  EXPECT_EQ(e.name, sym("w"));
  EXPECT_EQ(e.decision_vars, NameSet({sym("x")}));
  EXPECT_EQ(e.placeholders, NameSet({sym("N")}));
  EXPECT_TRUE(e.named_exprs.empty());
  EXPECT_EQ(e.category_labels, NameSet({sym("C")}));
  EXPECT_TRUE(w.error().call_stack.frames.empty());

  EXPECT_TRUE(ns.contains(sym("C")));
  EXPECT_FALSE(ns.contains(sym("w")));
}

TEST(Namespace, UndefinedNames) {
  Namespace ns = fixture();
  // The expression is w + N * w. The result has one entry per occurrence, in reading order and
  // without removing duplicates: w twice when N is declared, and w, N, w for an empty namespace.
  LExpr e = ast::make_binary(ast::BinaryNumericOp::Add, ast::make_fvar("w"),
                             ast::make_binary(ast::BinaryNumericOp::Mul, ast::make_fvar("N"), ast::make_fvar("w")));
  EXPECT_EQ(ns.undefined_names(e), (std::vector<Symbol>{sym("w"), sym("w")}));
  EXPECT_EQ(Namespace().undefined_names(e), (std::vector<Symbol>{sym("w"), sym("N"), sym("w")}));
}

TEST(Namespace, InsertOverEachKindFails) {
  // What a conflict has to report about the item that already holds the name. `type` stays empty
  // for the category label.
  struct Existing {
    NamespaceItemKind kind;
    std::string_view name;
    std::optional<std::string> type;
  };
  const std::vector<Existing> existing = {
      {NamespaceItemKind::Placeholder, "N", "natural"},
      {NamespaceItemKind::DecisionVariable, "x", "float!"},
      {NamespaceItemKind::CategoryLabel, "C", std::nullopt},
  };
  using Insert = std::function<Result<Unit, NamespaceErrorWithStack>(Namespace&, std::string_view)>;
  // Wrapping the four inserts in one function type lets a single loop try each of them over each
  // of the three existing items, 12 pairs in all.
  const std::vector<std::pair<const char*, Insert>> inserts = {
      {"placeholder", [](Namespace& ns, std::string_view n) { return ns.insert_placeholder(placeholder(n)); }},
      {"decision variable", [](Namespace& ns, std::string_view n) { return ns.insert_decision_var(decision_var(n)); }},
      {"named expression",
       [](Namespace& ns, std::string_view n) { return ns.insert_named_expr(named_expr(n, natural_fvar("N"))); }},
      {"category label", [](Namespace& ns, std::string_view n) { return ns.insert_category_label(label(n)); }},
  };
  for (const Existing& ex : existing) {
    for (const auto& [what, insert] : inserts) {
      // A new namespace for each pair keeps one insert from influencing the next.
      Namespace ns = fixture();
      // The printed form covers all four tables, so comparing it before and after shows that a
      // refused insert has left no trace in them.
      const std::string before = ast::debug(ns);
      auto r = insert(ns, ex.name);
      ASSERT_FALSE(r.ok()) << what << " over " << ex.name;
      // The conflict describes the item already present, not the one refused: a category label
      // inserted as "N" is told of a placeholder of type `natural`.
      const auto& conflict = std::get<nse::ConflictingName>(r.error().error.v);
      EXPECT_EQ(conflict.name, sym(ex.name));
      EXPECT_EQ(conflict.kind, ex.kind);
      EXPECT_EQ(conflict.type_ ? std::optional<std::string>(ast::display(*conflict.type_)) : std::nullopt, ex.type);
      EXPECT_EQ(ast::debug(ns), before) << what << " over " << ex.name;
    }
  }
  // With a named expression as the existing item too.
  Namespace ns = fixture();
  // A named expression has no type field of its own. The `natural` in the message below comes from
  // its definition, the free variable N.
  expect_ok(ns.insert_named_expr(named_expr("s", natural_fvar("N"))));
  auto r = ns.insert_placeholder(placeholder("s"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(),
            "The name `s` is already used by a named expression of type `natural`.\n\nPossible fix: choose a "
            "different name.");
}

TEST(Namespace, OrderOfFillingDoesNotMatter) {
  Namespace a = fixture();
  Namespace b;
  expect_ok(b.insert_category_label(label("C")));
  expect_ok(b.insert_decision_var(decision_var("x")));
  // N gets the same span as in `fixture`, since the types are compared through their full debug
  // text below.
  expect_ok(b.insert_placeholder(placeholder("N", {}, span(1))));
  // "w" is declared in neither namespace, so the error messages are compared too: the names they
  // list must not depend on the order of filling.
  for (std::string_view name : {"N", "x", "C", "w"}) {
    auto ra = a.type_of(sym(name));
    auto rb = b.type_of(sym(name));
    ASSERT_EQ(ra.ok(), rb.ok()) << name;
    if (ra.ok()) {
      EXPECT_EQ(ra.value().kind, rb.value().kind);
      EXPECT_EQ(ast::debug(ra.value().type_), ast::debug(rb.value().type_));
    } else {
      EXPECT_EQ(ra.error().error.message(), rb.error().error.message());
    }
  }
}

TEST(Namespace, TablesKeepDeclarationOrder) {
  Namespace ns;
  // "b" goes in before "a" so that a table sorted by name would give a different list.
  expect_ok(ns.insert_placeholder(placeholder("b")));
  expect_ok(ns.insert_placeholder(placeholder("a")));
  auto names = [](const Namespace& n) {
    std::vector<std::string> out;
    for (const auto& [name, item] : n.placeholders()) out.push_back(name.to_string());
    return out;
  };
  EXPECT_EQ(names(ns), (std::vector<std::string>{"b", "a"}));
  Namespace copy = ns;
  EXPECT_EQ(names(copy), (std::vector<std::string>{"b", "a"}));
  // The copy and the original grow apart.
  expect_ok(copy.insert_placeholder(placeholder("c")));
  EXPECT_FALSE(ns.contains(sym("c")));
  EXPECT_EQ(names(copy), (std::vector<std::string>{"b", "a", "c"}));
}

TEST(Namespace, TypingView) {
  Namespace ns = fixture();
  expect_ok(ns.insert_named_expr(named_expr("s", natural_fvar("N"))));
  // N and x bring their declared types and s the type of its definition. The label C is no free
  // variable, so it is found only through `has_category_label`.
  typing::TypingContext ctx = typing_context_from_namespace(ns);
  ASSERT_TRUE(ctx.fvar_type(sym("N")).has_value());
  EXPECT_EQ(ast::display(*ctx.fvar_type(sym("N"))), "natural");
  EXPECT_EQ(ast::display(*ctx.fvar_type(sym("x"))), "float!");
  EXPECT_EQ(ast::display(*ctx.fvar_type(sym("s"))), "natural");
  EXPECT_FALSE(ctx.fvar_type(sym("C")).has_value());
  EXPECT_TRUE(ctx.has_category_label(sym("C")));
  EXPECT_FALSE(ctx.has_category_label(sym("N")));

  // Items are only added: a context sees the items declared before it was
  // made and none declared later, while a copy of the namespace has tables
  // of its own.
  Namespace copy = ns;
  expect_ok(ns.insert_placeholder(placeholder("M")));
  expect_ok(ns.insert_category_label(label("D")));
  EXPECT_FALSE(ctx.has_fvar(sym("M")));
  EXPECT_FALSE(ctx.fvar_type(sym("M")).has_value());
  EXPECT_FALSE(ctx.has_category_label(sym("D")));
  EXPECT_EQ(ctx.fvar_names().size(), 3u);  // N, x, s
  typing::TypingContext later = typing_context_from_namespace(ns);
  EXPECT_TRUE(later.has_fvar(sym("M")));
  EXPECT_TRUE(later.has_category_label(sym("D")));
  typing::TypingContext of_copy = typing_context_from_namespace(copy);
  EXPECT_FALSE(of_copy.has_fvar(sym("M")));
  EXPECT_FALSE(of_copy.has_category_label(sym("D")));
  EXPECT_TRUE(of_copy.has_fvar(sym("s")));
  Namespace moved = std::move(copy);
  EXPECT_TRUE(moved.contains(sym("s")));
  EXPECT_FALSE(typing_context_from_namespace(copy).has_fvar(sym("s")));  // NOLINT: moved-from is empty
  // The moved-from namespace can be filled again, and s no longer counts as taken there; otherwise
  // this insert would report a conflict.
  expect_ok(copy.insert_placeholder(placeholder("s")));
  // Names the context binds itself stay its own.
  later.set_fvar_type(sym("i"), typing::scalar(Stage::Static, ScalarKind::Natural));
  // The question goes to a context newly made from `ns`, so a binding that had leaked from `later`
  // into the namespace would show up here.
  EXPECT_FALSE(typing_context_from_namespace(ns).has_fvar(sym("i")));
}

std::vector<std::string> node_texts(const DependencyGraph& g) {
  std::vector<std::string> out;
  for (const ParameterRef& r : g.nodes()) out.push_back(ast::debug(r));
  return out;
}

// Edges are pairs of node indices, which are turned back into names here. The arrow runs from the
// item that uses a name to the item it uses: "a->N" means that `a` needs N.
std::vector<std::string> edge_texts(const DependencyGraph& g) {
  std::vector<std::string> out;
  for (const auto& [from, to] : g.edges()) {
    out.push_back(g.node(from).name.to_string() + "->" + g.node(to).name.to_string());
  }
  return out;
}

TEST(DependencyGraph, NodesAndEdges) {
  Namespace ns;
  expect_ok(ns.insert_placeholder(placeholder("N")));
  expect_ok(ns.insert_placeholder(placeholder("a", {"N"})));
  expect_ok(ns.insert_named_expr(named_expr("s", natural_fvar("a"))));
  // The bounds are literal zeros, so the shape entry N is the only name in x and gives its single
  // edge.
  expect_ok(ns.insert_decision_var(decision_var("x", {"N"})));
  expect_ok(ns.insert_category_label(label("C")));
  DependencyGraph g = dependency_graph(ns);
  EXPECT_EQ(node_texts(g), (std::vector<std::string>{"Placeholder(\"N\")", "Placeholder(\"a\")", "NamedExpr(\"s\")",
                                                     "DecisionVar(\"x\")"}));
  EXPECT_EQ(edge_texts(g), (std::vector<std::string>{"a->N", "s->a", "x->N"}));

  EXPECT_EQ(dependency_graph(Namespace()).node_count(), 0u);
  Namespace labels_only;
  expect_ok(labels_only.insert_category_label(label("C")));
  EXPECT_EQ(dependency_graph(labels_only).node_count(), 0u);
}

TEST(DependencyGraph, ParallelEdgesAndUnknownNames) {
  Namespace ns;
  expect_ok(ns.insert_placeholder(placeholder("N")));
  expect_ok(ns.insert_placeholder(placeholder("u")));
  // One edge is made per occurrence, not per pair of items: `a` names N on both axes and x names u
  // in both bounds, which gives two equal edges for each.
  expect_ok(ns.insert_placeholder(placeholder("a", {"N", "N"})));
  expect_ok(ns.insert_decision_var(decision_var("x", {}, "u")));
  EXPECT_EQ(edge_texts(dependency_graph(ns)), (std::vector<std::string>{"a->N", "a->N", "x->u", "x->u"}));

  // The insert accepts a shape that names the undeclared M. The missing item is noticed only when
  // the graph looks for its node, and is then reported as an internal error.
  Namespace bad;
  expect_ok(bad.insert_placeholder(placeholder("a", {"M"})));
  try {
    (void)dependency_graph(bad);
    // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW because
    // the message is checked as well.
    FAIL() << "no error";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "no entry found for key");
  }
  // A category label's name has no node either.
  Namespace with_label;
  expect_ok(with_label.insert_category_label(label("C")));
  expect_ok(with_label.insert_named_expr(named_expr("s", natural_fvar("C"))));
  EXPECT_THROW((void)dependency_graph(with_label), InternalError);
}

TEST(DependencyGraph, EdgeEndsMustBeNodes) {
  DependencyGraph g;
  // With a single node only index 0 exists, so the 1 used below is the first index out of range.
  g.add_node({ParameterRef::Kind::Placeholder, sym("N")});
  try {
    g.add_edge(0, 1);
    FAIL() << "no error";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Graph::add_edge: node indices out of bounds");
  }
  EXPECT_EQ(g.add_edge(0, 0), 0u);  // a loop is an edge like any other
}

TEST(Namespace, DeepNamedExpression) {
  const int depth = corvane::testing::deep_test_depth();
  const ast::Type natural = typing::scalar(Stage::Static, ScalarKind::Natural);
  LExpr chain = natural_fvar("N");
  // Each step makes the chain so far the left operand of a new addition, so the nesting grows by
  // one level and a plain recursive walk would need stack space for every level.
  for (int i = 0; i < depth; ++i) {
    chain = LExpr(typing::overloaded_binary_numeric(ast::BinaryNumericOp::Add, std::move(chain),
                                                    natural_fvar(i % 2 ? "N" : "w"), natural, ast::Evidence()));
  }
  Namespace ns;
  expect_ok(ns.insert_placeholder(placeholder("N")));
  // The right operand is w at even steps and N at odd ones. For a depth of 5, w is added at steps
  // 0, 2 and 4, which is (5 + 1) / 2 = 3 occurrences.
  EXPECT_EQ(ns.undefined_names(chain).size(), static_cast<std::size_t>((depth + 1) / 2));
  expect_ok(ns.insert_placeholder(placeholder("w")));
  EXPECT_TRUE(ns.undefined_names(chain).empty());
  // Moves the chain into the namespace, so the searches through it have to come before this line.
  expect_ok(ns.insert_named_expr(named_expr("s", std::move(chain))));
  DependencyGraph g = dependency_graph(ns);
  // Every edge starts at s: one for each right operand and one for the innermost N. N and w
  // themselves refer to nothing.
  EXPECT_EQ(g.edge_count(), static_cast<std::size_t>(depth) + 1);
  // Destroying the namespace frees the chain without deep recursion.
}

}  // namespace namespace_test
}  // namespace corvane::model

namespace corvane::model {
namespace namespace_test {

TEST(Namespace, DebugForm) {
  EXPECT_EQ(ast::debug(Namespace()),
            "Namespace { decision_vars: {}, placeholders: {}, named_exprs: {}, category_labels: {} }");
  Namespace ns;
  // "Z" is inserted before "A" to show that the printed tables follow declaration order, not the
  // alphabet. The two labels also cover both forms of an optional text, None and Some.
  ASSERT_TRUE(ns.insert_category_label(CategoryLabel{Symbol::intern("Z"), std::nullopt, std::nullopt}).ok());
  ASSERT_TRUE(ns.insert_category_label(CategoryLabel{Symbol::intern("A"), std::string("d"), std::nullopt}).ok());
  EXPECT_EQ(ast::debug(ns),
            "Namespace { decision_vars: {}, placeholders: {}, named_exprs: {}, category_labels: {\"Z\": CategoryLabel "
            "{ name: \"Z\", description: None, custom_latex: None }, \"A\": CategoryLabel { name: \"A\", description: "
            "Some(\"d\"), custom_latex: None }} }");
}

}  // namespace namespace_test
}  // namespace corvane::model
