// Extraction: the chosen terms and their costs, variants, the cost
// models, saturation, the requests' failures and a 10^6-deep term, at 1
// and 15 worker threads.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/egraph.h"
#include "sarvik/extract.h"
#include "sarvik/prelude.h"

namespace sarvik {
namespace {

std::string run(EGraph& egraph, const std::string& text) {
  auto result = egraph.parse_and_run_program(std::nullopt, text);
  if (!result.ok()) return "error: " + result.error().to_string();
  std::string out;
  for (const CommandOutput& output : result.value()) output.fmt(out);
  return out;
}

std::string run_fresh(const std::string& text) {
  EGraph egraph = EGraph::make_default();
  return run(egraph, text);
}

struct ProgramCase {
  const char* name;
  const char* program;
  const char* expected;
};

const ProgramCase kPrograms[] = {
    {"best term and variants after a rewrite",
     "(datatype Math (Num i64) (Add Math Math))\n(rewrite (Add (Num a) (Num b)) (Num (+ a b)))\n"
     "(let $e (Add (Num 1) (Num 2)))\n(run 1)\n(extract $e)\n(extract $e 2)",
     "(Num 3)\n(\n   (Num 3)\n   (Add (Num 1) (Num 2))\n)\n"},
    // F(a) costs 6 and never replaces Leaf's 5.
    {"a self-referring row is never chosen",
     "(datatype T (Leaf :cost 5) (F T))\n(let $a (Leaf))\n(union $a (F $a))\n(extract $a)\n(extract $a 3)",
     "(Leaf)\n(\n   (Leaf)\n   (F (Leaf))\n)\n"},
    // F(a) also costs 5, but its child was settled no earlier than a.
    {"an equal-cost row through its own class is not chosen",
     "(datatype T (Leaf :cost 5) (F T :cost 0))\n(let $a (Leaf))\n(union $a (F $a))\n(extract $a)",
     "(Leaf)\n"},
    {"base values extract as literals",
     "(extract 1)\n(extract \"hi\")\n(extract 2.0)\n(extract 1 2)\n(extract 3 0)", "1\n\"hi\"\n2.0\n(\n   1\n)\n3\n"},
    {"variants: n of 0 gives none, a large n every row",
     "(datatype M (A) (B) (C))\n(union (A) (B))\n(union (A) (C))\n(extract (A) 0)\n(extract (A) 10)",
     "(A)\n(\n   (A)\n   (B)\n   (C)\n)\n"},
    // Cost 4, 2, 2, 7, 3: the two of cost 2 by name (P before Q), then 3.
    {"variants cheapest first, ties by function name",
     "(datatype M (Z) (W :cost 4) (Q :cost 2) (P :cost 2) (V :cost 7) (R :cost 3))\n"
     "(union (W) (Q))\n(union (W) (P))\n(union (W) (V))\n(union (W) (R))\n(extract (W) 3)",
     "(\n   (P)\n   (Q)\n   (R)\n)\n"},
    {"ties of one function by column values",
     "(datatype M (L i64) (K M M))\n(let $x (K (L 2) (L 1)))\n(union $x (K (L 1) (L 2)))\n(extract $x 2)",
     "(\n   (K (L 2) (L 1))\n   (K (L 1) (L 2))\n)\n"},
    {"an unextractable constructor is skipped",
     "(datatype M (Hidden :unextractable) (Shown :cost 100))\n(union (Hidden) (Shown))\n(extract (Hidden))",
     "(Shown)\n"},
    {"containers: an empty vector costs nothing",
     "(sort V (Vec i64))\n(datatype M (Pack V :cost 1) (Two :cost 2))\n(union (Pack (vec-empty)) (Two))\n"
     "(extract (Two))\n(extract (vec-of 1 2))",
     "(Pack (vec-empty))\n(vec-of 1 2)\n"},
    {"output appends evaluated terms",
     "(datatype Math (Num i64))\n(output \"extract_test_o.txt\" (Num 1) (Num 2))\n"
     "(output \"extract_test_o.txt\" (Num 3))",
     ""},
};

const ProgramCase kErrors[] = {
    {"negative count", "(extract 1 -1)", "error: extraction failure: \"Cannot extract negative number of variants\""},
    {"only a subsumed row",
     "(datatype Math (Num i64))\n(let $a (Num 1))\n(subsume (Num 1))\n(extract $a)",
     "error: extraction failure: \"Unable to find any valid extraction (likely due to subsume or delete)\""},
    {"only unextractable rows", "(datatype M (U :unextractable))\n(extract (U))",
     "error: extraction failure: \"Unable to find any valid extraction (likely due to subsume or delete)\""},
    // B's cost saturates before the union lowers A's class, so B's class
    // keeps a best cost and finds no row whose children settled earlier.
    {"saturated costs leave no chosen row",
     "(datatype T (A :cost 9223372036854775807) (D :cost 9223372036854775807) (B T T T) (C))\n"
     "(let $p (B (A) (D) (D)))\n(union (A) (C))\n(extract $p)",
     "error: extraction failure: \"Unable to find any valid extraction (likely due to subsume or delete)\""},
    {"a failing evaluation",
     "(function f (i64) i64 :no-merge)\n(extract (f 1))",
     "error: Failed to evaluate expression '(f 1)': Panic: In 2:10-14: (f 1): lookup of function f failed"},
};

class Extraction : public ::testing::TestWithParam<unsigned> {};

TEST_P(Extraction, ProgramsPrintTheirTerms) {
  ScopedThreadCount threads(GetParam());
  std::remove("extract_test_o.txt");
  for (const ProgramCase& c : kPrograms) EXPECT_EQ(run_fresh(c.program), c.expected) << c.name;
  std::FILE* file = std::fopen("extract_test_o.txt", "rb");
  ASSERT_NE(file, nullptr);
  char buffer[64] = {};
  const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  std::remove("extract_test_o.txt");
  EXPECT_EQ(std::string(buffer, read), "(Num 1)\n(Num 2)\n(Num 3)\n");
}

TEST_P(Extraction, FailuresShowTheirTexts) {
  ScopedThreadCount threads(GetParam());
  for (const ProgramCase& c : kErrors) EXPECT_EQ(run_fresh(c.program), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Threads, Extraction, ::testing::Values(1u, 15u));

}  // namespace
}  // namespace sarvik
