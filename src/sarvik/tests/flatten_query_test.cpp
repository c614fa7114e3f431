// Query flattening: post-order atoms, names drawn parent first, globals as
// global terms.
#include <gtest/gtest.h>

#include "sarvik/front_end/flatten_query.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/tests/deep_depth.h"

namespace flatten_query_test {

// Writes an atom as its head and comma-separated arguments, such as "f(@g, 3, @f)". Literals print
// through their own to_string, and the word "global" marks a global term, so the expected strings
// can tell it from a variable of the same spelling.
std::string atom_text(const sarvik::PlainAtom& atom) {
  std::string out = atom.head + "(";
  for (std::size_t i = 0; i < atom.args.size(); ++i) {
    if (i > 0) out += ", ";
    const auto& arg = atom.args[i];
    if (arg.kind() == sarvik::GenericAtomTerm<std::string>::Kind::Literal) {
      out += arg.lit().to_string();
    } else {
      // The parentheses around the choice are needed because + binds tighter than ?:.
      out += (arg.kind() == sarvik::GenericAtomTerm<std::string>::Kind::Global ? "global " : "") + arg.variable();
    }
  }
  return out + ")";
}

// Gives the atoms, each followed by a space, then "| " and the annotated expression. A lone
// variable or literal yields no atoms, so its text starts at the bar. The caller owns the
// generator, so drawn names carry on from one call to the next.
std::string flatten(std::string_view text, sarvik::SymbolGen& gen, const sarvik::TypeInfo& info) {
  sarvik::Parser parser;
  auto expr = parser.parse_expr_from_text(std::nullopt, text);
  auto [atoms, annotated] = sarvik::flatten_query_expr(expr.value(), info, gen);
  std::string out;
  for (const auto& atom : atoms) out += atom_text(atom) + " ";
  return out + "| " + annotated.to_string();
}

TEST(FlattenQuery, AtomsAndNames) {
  front_end_test_host::TestHost host;
  sarvik::TypeInfo& info = host.type_info();
  info.global_sorts().emplace("$g", host.sort("i64"));
  sarvik::SymbolGen gen;
  EXPECT_EQ(flatten("(f (g x) 3)", gen, info), "g(x, @g) f(@g, 3, @f) | (f (g x) 3)");
  EXPECT_EQ(flatten("x", gen, info), "| x");
  EXPECT_EQ(flatten("7", gen, info), "| 7");
  // The first expectation already used @f, so the outer call draws @f1 and then the inner one @f2.
  // The inner atom still comes out first. This line depends on running after the one with (f (g x)
  // 3).
  EXPECT_EQ(flatten("(f $g (f y))", gen, info), "f(y, @f2) f(global $g, @f2, @f1) | (f $g (f y))");
}

// Facts flatten in order; an equality's Eq atom follows the atoms of both
// of its sides.
TEST(FlattenQuery, FactsToQuery) {
  front_end_test_host::TestHost host;
  host.type_info().global_sorts().emplace("$g", host.sort("i64"));
  sarvik::Parser parser;
  std::vector<sarvik::Fact> facts;
  for (const char* text : {"(= x (f (g y)))", "(h $g 2)", "(= $g y)"}) {
    facts.push_back(parser.parse_fact_from_text(std::nullopt, text).value());
  }
  sarvik::SymbolGen gen;
  sarvik::PlainQuery query = sarvik::plain_facts_to_query(facts, host.type_info(), gen);
  std::string atoms;
  for (const auto& atom : query.atoms) {
    // A query atom's head is either the equality marker or a function name. Mapping the marker to
    // "=" lets atom_text print both kinds.
    std::string head = std::holds_alternative<sarvik::EqHead>(atom.head) ? "=" : std::get<std::string>(atom.head);
    atoms += atom_text(sarvik::PlainAtom{atom.span, head, atom.args}) + " ";
  }
  // The last fact has no call on either side, so it draws no name and adds only its equality atom.
  EXPECT_EQ(atoms, "g(y, @g) f(@g, @f) =(x, @f) h(global $g, 2, @h) =(global $g, y) ");
  std::string annotated;
  for (const auto& fact : query.facts) annotated += fact.to_string() + " ";
  EXPECT_EQ(annotated, "(= x (f (g y))) (h $g 2) (= $g y) ");
  // The printed annotation hides the drawn names, so this checks that the call node carries the
  // same @f that ends its atom.
  EXPECT_EQ(query.facts[0].as_eq().right.as_call().head.result, "@f");
  EXPECT_TRUE(sarvik::plain_facts_to_query({}, host.type_info(), gen).atoms.empty());
}

TEST(FlattenQuery, DeepExpression) {
  front_end_test_host::TestHost host;
  const sarvik::TypeInfo& info = host.type_info();
  sarvik::SymbolGen gen;
  sarvik::Expr e = sarvik::Expr::var(sarvik::Span(), "x");
  const int depth = corvane::testing::deep_test_depth();
  // Each pass wraps the expression so far in one more call, so the tree is as deep as the loop
  // count and has one variable at the bottom.
  for (int i = 0; i < depth; ++i) {
    std::vector<sarvik::Expr> args;
    args.push_back(std::move(e));
    e = sarvik::Expr::call(sarvik::Span(), "s", std::move(args));
  }
  auto [atoms, annotated] = sarvik::flatten_query_expr(e, info, gen);
  EXPECT_EQ(atoms.size(), static_cast<std::size_t>(depth));
  // Post-order puts the innermost call first, and that is the only one applied directly to x.
  EXPECT_EQ(atoms.front().args.front().variable(), "x");
  // The variable at the bottom counts as a level of its own, hence one more than the number of
  // calls.
  EXPECT_EQ(annotated.depth(), static_cast<std::size_t>(depth) + 1);
}

}  // namespace flatten_query_test
