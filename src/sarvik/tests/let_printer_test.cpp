// Printing stored terms with let bindings for large shared sub-terms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/front_end/let_printer.h"

namespace let_printer_test {

using sarvik::Literal;
using sarvik::TermDag;
using sarvik::TermId;

std::string with_lets(const TermDag& dag, TermId root) {
  sarvik::SymbolGen gen("", true);
  return sarvik::to_string_with_lets(dag, gen, root, "t");
}

TEST(LetPrinter, BindsLargeSharedSubterms) {
  TermDag dag;
  TermId a = dag.var("a");
  TermId ga = dag.app("g", {a});
  // Size 2: printed in full twice.
  EXPECT_EQ(with_lets(dag, dag.app("f", {ga, ga})), "\n(f (g a) (g a))");
  TermId g = dag.app("h", {dag.app("k", {a}), dag.var("b")});
  EXPECT_EQ(with_lets(dag, dag.app("f", {g, g})), "(let t (h (k a) b))\n\n(f t t)");
  TermId h = dag.app("h", {a, dag.var("b"), dag.lit(Literal::integer(1))});
  EXPECT_EQ(with_lets(dag, dag.app("f", {h, h})), "(let t (h a b 1))\n\n(f t t)");
  // The root is never bound; names continue t, t1; m occurs once among
  // the distinct terms, so it stays inline.
  TermId k = dag.app("k", {h, h, dag.app("m", {ga, ga, ga})});
  TermId top = dag.app("top", {k, k});
  EXPECT_EQ(with_lets(dag, top), "(let t (h a b 1))\n(let t1 (k t t (m (g a) (g a) (g a))))\n\n(top t1 t1)");
  EXPECT_EQ(with_lets(dag, h), "\n(h a b 1)");
}

TEST(LetPrinter, LineBreaking) {
  TermDag dag;
  // (f x1 ... ) with a flat form of exactly 80 characters stays on one line.
  auto call_of_width = [&](std::size_t width) {
    std::string name = "f";
    std::size_t rest = width - 2;  // the parentheses
    name += std::string(rest - 2 - 1, 'x');
    return dag.app(name, {dag.var("y")});
  };
  TermId eighty = call_of_width(80);
  EXPECT_EQ(dag.to_string(eighty).size(), 80u);
  EXPECT_EQ(with_lets(dag, eighty), "\n" + dag.to_string(eighty));
  TermId wide = call_of_width(81);
  std::string head = dag.get(wide).name();
  EXPECT_EQ(with_lets(dag, wide), "\n(" + head + "\n  y)");
  // A multi-line child forces its parent onto several lines; a bound
  // multi-line term gets a let of several lines, keeping the indentation
  // of the depth where it was first met.
  TermId shared = dag.app("s", {wide, dag.var("z")});
  EXPECT_EQ(with_lets(dag, dag.app("p", {shared, shared})),
            "(let t\n  (s\n      (" + head + "\n        y)\n      z))\n\n(p t t)");
}

TEST(LetPrinter, ProofStems) {
  TermDag dag;
  TermId big = dag.app("Add", {dag.var("a"), dag.var("b"), dag.var("c")});
  TermId prop = dag.app("=", {big, big, big});
  TermId step = dag.app("Rule", {prop, prop, dag.var("q")});
  TermId root = dag.app("Trans", {step, step, prop});
  sarvik::SymbolGen gen("", false);
  std::string lets;
  std::string text = sarvik::to_string_with_proof_lets(dag, gen, root, lets);
  EXPECT_EQ(lets, "(let t0 (Add a b c))\n(let prop0 (= t0 t0 t0))\n(let prf0 (Rule prop0 prop0 q))\n");
  EXPECT_EQ(text, "(Trans prf0 prf0 prop0)");
  EXPECT_EQ(sarvik::proof_let_stem(std::nullopt), "t");
}

// Where a line breaks, by what the one-line form of each term holds.
TEST(LetPrinter, LineBreakingCases) {
  TermDag dag;
  const TermId y = dag.var("y");
  const std::string head75(75, 'q');
  // "f" and 75 two-byte letters: 80 characters in 155 bytes.
  std::string wide_letters = "f";
  for (int i = 0; i < 75; ++i) wide_letters += "\xc3\xa9";
  struct Case {
    const char* what;
    TermId root;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a literal holding a line feed breaks its parent's line",
       dag.app("f", {dag.lit(Literal::string("a\nb")), y}), "\n(f\n  \"a\nb\"\n  y)"},
      {"a call without inputs wider than a line stays whole, and its parent breaks",
       dag.app("p", {dag.app(std::string(79, 'w'), {})}), "\n(p\n  (" + std::string(79, 'w') + "))"},
      {"a child of 79 characters fits alone but not two columns in",
       dag.app("p", {dag.app(head75, {y})}), "\n(p\n  (" + head75 + "\n    y))"},
      {"the width counts characters, not bytes", dag.app(wide_letters, {y}), "\n(" + wide_letters + " y)"},
      {"a short parent of short children is one line", dag.app("p", {dag.app("q", {y}), y}), "\n(p (q y) y)"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_lets(dag, c.root), c.expected) << c.what;
}

}  // namespace let_printer_test
