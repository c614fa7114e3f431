// Extraction: the chosen terms and their costs, variants, the cost
// models, the default model's own sums against the model's calls,
// saturation, costs limited to what listed values reach, the requests'
// failures and a 10^6-deep term, at 1 and 15 worker threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/extraction/canonical_roots.h"
#include "sarvik/extraction/extract.h"
#include "sarvik/tests/program_text.h"
#include "support/log.h"
#include "support/tests/deep_depth.h"

namespace sarvik {
namespace {

using program_text::run;
using program_text::run_fresh;

using program_text::ProgramCase;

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
    // Pack's row comes before any S row is costed, so only the cheaper
    // element found later, two containers down, gives Pack its cost.
    {"containers: a row is costed again when an element inside improves",
     "(datatype* (M (Leaf i64 :cost 4) (Pack W) (Cheap :cost 1) (S M)) (sort V (Vec M)) (sort W (Vec V)))\n"
     "(let $p (Pack (vec-of (vec-of (S (S (Leaf 1)))) (vec-empty))))\n(union (Leaf 1) (Cheap))\n(extract $p)",
     "(Pack (vec-of (vec-of (S (S (Cheap)))) (vec-empty)))\n"},
    // The rows of S, Pack and T come before Cheap's, so the first pass
    // costs them through Leaf's 4; each is chosen at the lower cost of its
    // last relaxation, through a vector of e-classes and plain children.
    {"rows costed again after their children improve are chosen at their final cost",
     "(datatype* (M (Leaf i64 :cost 4) (S M) (Pack V) (T M M) (Cheap :cost 1)) (sort V (Vec M)))\n"
     "(let $p (Pack (vec-of (S (S (Leaf 1))) (Leaf 1))))\n(let $q (T (S (S (S (Leaf 2)))) (S (Leaf 2))))\n"
     "(union (Leaf 1) (Cheap))\n(union (Leaf 2) (S (Cheap)))\n(extract $p)\n(extract $q 3)",
     "(Pack (vec-of (S (S (Cheap))) (Cheap)))\n(\n   (T (S (S (S (S (Cheap))))) (S (S (Cheap))))\n)\n"},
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
  for (const ProgramCase& c : kPrograms) EXPECT_EQ(run_fresh(c.program), c.expected) << c.name;
  // The file is this process's and this thread count's own: the shards of
  // this binary run at once in one working directory, and a shared name
  // let one shard remove the file another was reading.
  const std::string out =
      "extract_test_o_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()) + ".txt";
  std::remove(out.c_str());
  EXPECT_EQ(run_fresh("(datatype Math (Num i64))\n(output \"" + out + "\" (Num 1) (Num 2))\n(output \"" + out +
                      "\" (Num 3))"),
            "")
      << "output appends evaluated terms";
  std::FILE* file = std::fopen(out.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char buffer[64] = {};
  const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  std::remove(out.c_str());
  EXPECT_EQ(std::string(buffer, read), "(Num 1)\n(Num 2)\n(Num 3)\n");
}

TEST_P(Extraction, FailuresShowTheirTexts) {
  ScopedThreadCount threads(GetParam());
  for (const ProgramCase& c : kErrors) EXPECT_EQ(run_fresh(c.program), c.expected) << c.name;
}

// The value of an expression, after the program ran on the e-graph.
std::pair<SortPtr, Value> eval(EGraph& egraph, const std::string& expr) {
  auto program = parse_program(egraph.parser(), std::nullopt, "(extract " + expr + ")");
  EXPECT_TRUE(program.ok());
  auto value = egraph.eval_expr(program.value().front().as<Command::Extract>().expr);
  EXPECT_TRUE(value.ok()) << value.error().to_string();
  return value.value();
}

Extractor build(EGraph& egraph, std::unique_ptr<ExtractionCostModel> model) {
  auto extractor = Extractor::compute_costs(egraph, std::nullopt, std::move(model), ExtractionFilter{});
  EXPECT_TRUE(extractor.ok());
  return std::move(extractor).value();
}

// a = F(a) with F of cost 0 and a = Leaf of cost 5: both rows cost 5,
// but F's child was settled at a's own stamp, so Leaf is chosen.
TEST_P(Extraction, ChosenRowsNeverLeadBackToTheirClass) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype T (Leaf :cost 5) (F T :cost 0))\n(let $a (Leaf))\n(union $a (F $a))"), "");
  const auto [sort, a] = eval(egraph, "$a");
  Extractor extractor = build(egraph, std::make_unique<SumCostModel>());
  EXPECT_EQ(extractor.value_cost(egraph, a, *sort), std::optional<Cost>(5));
  const auto& leaf = egraph.functions().at("Leaf");
  const auto& f = egraph.functions().at("F");
  const Value row[2] = {a, a};
  EXPECT_EQ(extractor.row_cost(egraph, row, f), std::optional<Cost>(5));
  EXPECT_EQ(extractor.row_cost(egraph, std::span<const Value>(row, 1), leaf), std::optional<Cost>(5));
  const auto chosen = extractor.chosen_node(a, "T");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen->function, "Leaf");
  EXPECT_EQ(extractor.value_stamp(egraph, a, *sort), extractor.improvement_stamp(a, "T").value());
  // A base value has cost 1 and stamp 0; an unknown e-class none and the
  // largest stamp.
  const SortPtr i64 = egraph.type_info().get_sort_by_name("i64");
  EXPECT_EQ(extractor.value_cost(egraph, Value(7), *i64), std::optional<Cost>(1));
  EXPECT_EQ(extractor.value_stamp(egraph, Value(7), *i64), 0u);
  EXPECT_EQ(extractor.value_cost(egraph, Value(999), *sort), std::nullopt);
  EXPECT_EQ(extractor.value_stamp(egraph, Value(999), *sort), kMaxCost);
  // Through the held sort, classified once and remembered, the same costs,
  // asked twice so that the second answer comes from what was remembered.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(extractor.value_cost(egraph, a, sort), std::optional<Cost>(5)) << pass;
    EXPECT_EQ(extractor.value_cost(egraph, Value(7), i64), std::optional<Cost>(1)) << pass;
    EXPECT_EQ(extractor.value_cost(egraph, Value(999), sort), std::nullopt) << pass;
  }
}

// Five rows of cost 4, 2, 2, 7 and 3: the first three variants cost 2, 2
// and 3, and their roots differ while their children are the cheapest.
TEST_P(Extraction, VariantsComeCheapestFirst) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype M (L :cost 1) (W M :cost 3) (Q M :cost 1) (P M :cost 1) (V M :cost 6) "
                        "(R M :cost 2))\n(let $x (W (L)))\n(union $x (Q (L)))\n(union $x (P (L)))\n"
                        "(union $x (V (L)))\n(union $x (R (L)))"),
            "");
  const auto [sort, x] = eval(egraph, "$x");
  auto extractor = Extractor::compute_costs(egraph, std::vector<SortPtr>{sort}, std::make_unique<SumCostModel>(),
                                            ExtractionFilter{});
  ASSERT_TRUE(extractor.ok());
  TermDag dag;
  const std::vector<CostedTerm> variants = extract_variants(extractor.value(), egraph, dag, x, 3);
  ASSERT_EQ(variants.size(), 3u);
  std::vector<std::string> shown;
  for (const CostedTerm& v : variants) shown.push_back(std::to_string(v.cost) + " " + dag.to_string(v.term));
  EXPECT_EQ(shown, (std::vector<std::string>{"2 (P (L))", "2 (Q (L))", "3 (R (L))"}));
  EXPECT_TRUE(extract_variants(extractor.value(), egraph, dag, x, 0).empty());
  EXPECT_EQ(extract_variants(extractor.value(), egraph, dag, x, 9).size(), 5u);
  const auto best = extract_best(extractor.value(), egraph, dag, x);
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->cost, 2u);
  // Two roots of different sorts: two lists of terms.
  const SortPtr i64 = egraph.type_info().get_sort_by_name("i64");
  const auto lists = multi_extract_collect(extractor.value(), egraph, dag, 2, {{x, sort}, {Value(4), i64}});
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].size(), 2u);
  ASSERT_EQ(lists[1].size(), 1u);
  EXPECT_EQ(dag.to_string(lists[1][0]), "4");
}

// The cost table's entry for the key, else the declared cost; a
// negative entry refuses the request.
TEST_P(Extraction, CostTablesOverrideDeclaredCosts) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype M (A i64 :cost 7))\n(function cost_table_A (i64) i64 :no-merge)\n"
                        "(set (cost_table_A 1) 3)\n(let $a1 (A 1))\n(let $a2 (A 2))"),
            "");
  const auto [sort, a1] = eval(egraph, "$a1");
  const auto a2 = eval(egraph, "$a2").second;
  auto one = egraph.extract_cheapest_term(sort, a1);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.value().cost, 4u);
  EXPECT_EQ(one.value().termdag.to_string(one.value().term), "(A 1)");
  auto two = egraph.extract_cheapest_term(sort, a2);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two.value().cost, 8u);
  // The command keeps the declared costs.
  EXPECT_EQ(run(egraph, "(extract (A 1))"), "(A 1)\n");
  ASSERT_EQ(run(egraph, "(set (cost_table_A 2) -1)"), "");
  auto refused = egraph.extract_cheapest_term(sort, a1);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "extraction failure: \"negative cost in cost_table_A\"");
}

// Containers cost the sum of their elements, 0 when empty, under both
// models; costs stop at 2^64 - 1.
TEST_P(Extraction, ContainerCostsAndSaturation) {
  ScopedThreadCount threads(GetParam());
  EXPECT_EQ(saturating_add(kMaxCost - 1, 1), kMaxCost);
  EXPECT_EQ(saturating_add(kMaxCost - 1, 2), kMaxCost);
  EXPECT_EQ(saturating_add(kMaxCost, kMaxCost), kMaxCost);
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(sort V (Vec i64))\n(datatype T (A :cost 9223372036854775807) (B T T T))\n"
                        "(let $b (B (A) (A) (A)))"),
            "");
  const auto [vec, empty] = eval(egraph, "(vec-empty)");
  const auto pair = eval(egraph, "(vec-of 1 2)").second;
  for (bool table : {false, true}) {
    Extractor extractor = build(egraph, table ? std::unique_ptr<ExtractionCostModel>(new CostTableModel)
                                              : std::unique_ptr<ExtractionCostModel>(new SumCostModel));
    EXPECT_EQ(extractor.value_cost(egraph, empty, *vec), std::optional<Cost>(0));
    EXPECT_EQ(extractor.value_cost(egraph, pair, *vec), std::optional<Cost>(2));
  }
  const auto [sort, b] = eval(egraph, "$b");
  auto best = egraph.extract_cheapest_term(sort, b);
  ASSERT_TRUE(best.ok());
  EXPECT_EQ(best.value().cost, kMaxCost);
  EXPECT_EQ(best.value().termdag.to_string(best.value().term), "(B (A) (A) (A))");
}

// The rows of a function as terms, the first n in table order; an input
// whose class has no term is the variable Unextractable.
TEST_P(Extraction, FunctionRowsAsTerms) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype M (U :unextractable) (N i64))\n(function g (M) i64 :no-merge)\n"
                        "(set (g (U)) 0)\n(set (g (N 1)) 1)\n(set (g (N 2)) 2)\n(set (g (N 3)) 3)\n"
                        "(set (g (N 4)) 4)"),
            "");
  auto rows = egraph.function_rows_as_terms("g", 2, true);
  ASSERT_TRUE(rows.ok());
  const FunctionRowTerms& terms = rows.value();
  ASSERT_EQ(terms.terms.size(), 2u);
  ASSERT_TRUE(terms.outputs.has_value());
  ASSERT_EQ(terms.outputs->size(), 2u);
  EXPECT_EQ(terms.termdag.to_string(terms.terms[0]), "(g Unextractable)");
  EXPECT_EQ(terms.termdag.to_string(terms.terms[1]), "(g (N 1))");
  EXPECT_EQ(terms.termdag.to_string((*terms.outputs)[1]), "1");
  auto keys = egraph.function_rows_as_terms("g", 10, false);
  ASSERT_TRUE(keys.ok());
  EXPECT_EQ(keys.value().terms.size(), 5u);
  EXPECT_FALSE(keys.value().outputs.has_value());
  auto missing = egraph.function_rows_as_terms("nope", 1, false);
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().to_string().ends_with("\nUnbound function nope"));
  // The host's lookup reads a row without inserting one.
  const Value n1 = eval(egraph, "(N 1)").second;
  const Value key[1] = {n1};
  const auto found = egraph.lookup_function("g", key);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(egraph.database().base_values().unwrap<std::int64_t>(*found), 1);
  const Value other[1] = {Value(12345)};
  EXPECT_EQ(egraph.lookup_function("g", other), std::nullopt);
  EXPECT_THROW(egraph.lookup_function("nope", key), corvane::InternalError);
}

// The leaders a listing reads in one pass over a sort's union-find are
// those a scan per value finds, with proofs (several edges may start from
// one term) and without, and a value no row starts from leads itself.
TEST_P(Extraction, LeadersOfManyValuesAreThoseOfEachValue) {
  for (const bool proofs : {false, true}) {
    SCOPED_TRACE(proofs);
    ScopedThreadCount threads(GetParam());
    EGraph egraph = EGraph::make_term_encoded(proofs);
    ASSERT_EQ(run(egraph, "(datatype M (Var i64) (Add M M))\n(rewrite (Add a b) (Add b a))\n"
                          "(rewrite (Add (Add a b) c) (Add a (Add b c)))\n"
                          "(let $r (Add (Add (Add (Var 1) (Var 2)) (Var 3)) (Var 4)))\n"
                          "(run-schedule (saturate (run)))"),
              "");
    const Sort& sort = *egraph.type_info().sorts().at("M");
    const Function* uf = union_find_function(egraph, sort);
    ASSERT_NE(uf, nullptr);
    std::vector<Value> values;
    egraph.backend().for_each(uf->backend_id, [&](const sarvik_bridge::FunctionRow& row) {
      values.push_back(row.vals[0]);
      values.push_back(row.vals[1]);
    });
    values.push_back(Value(std::numeric_limits<std::uint32_t>::max() - 1));
    const CanonicalRoots roots(egraph, sort);
    std::size_t led = 0;
    for (const Value value : values) {
      const Value root = egraph.canonical_root(value, sort);
      EXPECT_EQ(roots.root(value), root) << value.raw();
      if (root != value) ++led;
    }
    EXPECT_GT(led, 0u);
  }
}

// The request's log lines: the best cost at debug, an unextractable root
// at error, variants of a base value at warn.
TEST(ExtractionLog, RequestsLogWhatTheyFound) {
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype M (U :unextractable) (N i64))\n(let $u (U))"), "");
  const auto [sort, u] = eval(egraph, "$u");
  const SortPtr i64 = egraph.type_info().get_sort_by_name("i64");
  Extractor extractor = build(egraph, std::make_unique<SumCostModel>());
  corvane::ScopedLogCapture capture(corvane::LogLevel::Debug);
  TermDag dag;
  EXPECT_FALSE(extract_best_for_sort(extractor, egraph, dag, u, sort).has_value());
  EXPECT_EQ(extract_variants_for_sort(extractor, egraph, dag, Value(3), 5, i64).size(), 1u);
  EXPECT_EQ(capture.messages(corvane::LogLevel::Error, "sarvik::extract"),
            std::vector<std::string>{"Unextractable root Value(" + std::to_string(u.raw()) + ") with sort M"});
  EXPECT_EQ(capture.messages(corvane::LogLevel::Warn, "sarvik::extract"),
            std::vector<std::string>{"extracting multiple variants for containers or primitives is not "
                                     "implemented, returning a single variant."});
  EXPECT_EQ(capture.messages(corvane::LogLevel::Debug, "sarvik::extract"),
            std::vector<std::string>{"Best cost for the extract root: 1"});
}

// A chain (S (S ... (Z))) 10^6 deep (fewer in sanitizer builds) evaluates
// and extracts to a text of 4 * 10^6 + 3 characters: every walk on the way
// keeps its own stack.
TEST(ExtractionDepth, AMillionDeepChainExtracts) {
  EGraph egraph = EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype N (Z) (S N))"), "");
  const std::size_t kDepth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  Expr chain = prelude::call("Z", {});
  for (std::size_t i = 0; i < kDepth; ++i) {
    std::vector<Expr> args;
    args.push_back(std::move(chain));
    chain = prelude::call("S", std::move(args));
  }
  auto value = egraph.eval_expr(chain);
  ASSERT_TRUE(value.ok()) << value.error().to_string();
  auto term = egraph.extract_cheapest_term(value.value().first, value.value().second);
  ASSERT_TRUE(term.ok());
  EXPECT_EQ(term.value().cost, kDepth + 1);
  const std::string text = term.value().termdag.to_string(term.value().term);
  EXPECT_EQ(text.size(), 4 * kDepth + 3);
  EXPECT_TRUE(text.starts_with("(S (S "));
  EXPECT_TRUE(text.ends_with(" (Z)" + std::string(kDepth, ')')));
}

// The extracted e-classes are held by id when they fill their range of
// ids and hashed when e-classes outside the extraction spread them thin:
// with a gap of a few or of thousands of N ids (which $b reaches) between
// M's e-classes, or of thousands of ids of Q (which nothing extracted
// reaches), the union makes (Cheap) the best of $a's class, inside $b's
// term too.
TEST_P(Extraction, ClassesFarApartInTheIdsExtractAlike) {
  ScopedThreadCount threads(GetParam());
  struct Gap {
    std::size_t reached;
    std::size_t unreached;
  };
  for (const Gap gap : {Gap{2, 0}, Gap{5000, 0}, Gap{2, 6000}}) {
    std::string chain = "(Z)";
    for (std::size_t i = 0; i < gap.reached; ++i) chain = "(S " + chain + ")";
    std::string filler = "(Q0)";
    for (std::size_t i = 0; i < gap.unreached; ++i) filler = "(QS " + filler + ")";
    const std::string program =
        "(datatype N (Z) (S N))\n(datatype Q (Q0) (QS Q))\n(datatype M (Leaf N :cost 3) (Pair M M) (Cheap :cost 1))\n"
        "(let $a (Leaf (Z)))\n(let $q " + filler + ")\n(let $n " + chain + ")\n(let $b (Pair $a (Leaf $n)))\n"
        "(let $c (Pair $b $a))\n(union $a (Cheap))\n(extract $b)\n(extract $c)\n(extract $a 2)";
    EXPECT_EQ(run_fresh(program), "(Pair (Cheap) (Leaf " + chain + "))\n(Pair (Pair (Cheap) (Leaf " + chain +
                                      ")) (Cheap))\n(\n   (Cheap)\n   (Leaf (Z))\n)\n")
        << gap.reached << " " << gap.unreached;
  }
}

// Costs built for a few values cover what those values reach and give
// them the terms and costs of costs built for the whole instance:
// through a union that brings a cheaper row in from another class,
// through the elements of a container (nested, shared, several in one
// row, and read ahead of the walk with those of rows not reached),
// through a row whose own cost ties its class's (the first in row order
// stays chosen), and through a chain stored against its order; and
// through e-classes whose ids thousands of ids of a sort outside the
// root sorts keep apart, so that the rows' ids are too thin to be held
// by a slot each; past tables without rows, which hold no run of the
// scanned rows. A value nothing listed reaches has no cost there.
TEST_P(Extraction, CostsForListedValuesMatchTheWholeInstance) {
  ScopedThreadCount threads(GetParam());
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> listed;
    std::vector<std::string> expected;
    const char* unreached;
    // The sorts of the listed values, rather than all the whole instance's.
    bool listed_sorts_only = false;
  };
  std::string filler = "(Q0)";
  for (int i = 0; i < 6000; ++i) filler = "(QS " + filler + ")";
  // Containers made in one order and held by rows made in the other, more
  // than one chunk of the read ahead of them: each row must keep its own
  // container's elements, whatever order the containers are read in.
  std::string against = "(datatype* (M (Leaf i64 :cost 4) (Pack V) (Cheap :cost 1)) (sort V (Vec M)))\n";
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    against += "(let $v" + n + " (vec-of (Leaf " + n + ") (Leaf " + std::to_string(i + 1) + ")))\n";
  }
  for (int i = 600; i-- > 0;) against += "(let $p" + std::to_string(i) + " (Pack $v" + std::to_string(i) + "))\n";
  against += "(let $other (Leaf 5000))\n(union (Leaf 5) (Cheap))";
  const std::vector<Case> cases = {
      {"a union brings a cheaper row from elsewhere",
       "(datatype M (Leaf i64 :cost 5) (Wrap M) (Cheap :cost 1))\n(let $a (Wrap (Leaf 1)))\n"
       "(let $far (Wrap (Wrap (Leaf 9))))\n(union (Leaf 1) (Cheap))",
       {"$a"}, {"(Wrap (Cheap))"}, "$far"},
      {"tables without rows before and between those with rows",
       "(datatype M (Unused :cost 1) (Leaf i64 :cost 5) (Never M) (Wrap M) (Cheap :cost 1))\n"
       "(let $a (Wrap (Leaf 1)))\n(let $far (Wrap (Wrap (Leaf 9))))\n(union (Leaf 1) (Cheap))",
       {"$a"}, {"(Wrap (Cheap))"}, "$far"},
      {"a subsumed row is not chosen",
       "(datatype M (Leaf i64 :cost 5) (Wrap M) (Cheap :cost 1))\n(let $a (Wrap (Leaf 1)))\n"
       "(let $far (Wrap (Leaf 9)))\n(union (Leaf 1) (Cheap))\n(subsume (Cheap))",
       {"$a"}, {"(Wrap (Leaf 1))"}, "$far"},
      // The deleted row stays in its table's store as a stale row, which
      // the search for reached rows reads in place and must pass over.
      {"a deleted row is not chosen",
       "(datatype M (Leaf i64 :cost 5) (Wrap M) (Cheap i64 :cost 1))\n(let $a (Wrap (Leaf 1)))\n"
       "(let $far (Wrap (Leaf 9)))\n(union (Leaf 1) (Cheap 1))\n(delete (Cheap 1))",
       {"$a"}, {"(Wrap (Leaf 1))"}, "$far"},
      {"elements of a container are reached",
       "(datatype* (M (Leaf i64 :cost 4) (Pack V) (Cheap :cost 1)) (sort V (Vec M)))\n"
       "(let $p (Pack (vec-of (Leaf 1) (Leaf 2))))\n(let $other (Leaf 3))\n(union (Leaf 2) (Cheap))",
       {"$p"}, {"(Pack (vec-of (Leaf 1) (Cheap)))"}, "$other"},
      // The containers of the scanned rows are read before the walk:
      // nested ones, one shared by two rows, and one of a row nothing
      // listed reaches.
      {"containers read ahead: nested, shared and unreached",
       "(datatype* (M (Leaf i64 :cost 4) (Pack V) (Deep W) (Cheap :cost 1)) (sort V (Vec M)) (sort W (Vec V)))\n"
       "(let $p (Pack (vec-of (Leaf 1) (Leaf 2))))\n"
       "(let $q (Deep (vec-of (vec-of (Leaf 2)) (vec-of (Leaf 1) (Leaf 2)))))\n(let $far (Pack (vec-of (Leaf 3))))\n"
       "(let $r (Pack (vec-of (Leaf 3) (Leaf 2))))\n(union (Leaf 2) (Cheap))",
       {"$p", "$q", "$r"},
       {"(Pack (vec-of (Leaf 1) (Cheap)))", "(Deep (vec-of (vec-of (Cheap)) (vec-of (Leaf 1) (Cheap))))",
        "(Pack (vec-of (Leaf 3) (Cheap)))"},
       "$far"},
      // A row's containers are costed each from its own elements: the
      // last one read from the first's would cost the row 16, below its
      // class's other row, rather than 26.
      {"a row of flat and nested containers",
       "(datatype* (M (Leaf i64 :cost 4) (Two V W V) (Alt :cost 20)) (sort V (Vec M)) (sort W (Vec V)))\n"
       "(let $t (Two (vec-of (Leaf 1)) (vec-of (vec-of (Leaf 2))) (vec-of (Leaf 3) (Leaf 4) (Leaf 5))))\n"
       "(let $u (Two (vec-of (Leaf 6) (Leaf 7)) (vec-of) (vec-of (Leaf 8))))\n(union $t (Alt))\n(let $other (Leaf 9))",
       {"$t", "$u"},
       {"(Alt)", "(Two (vec-of (Leaf 6) (Leaf 7)) (vec-empty) (vec-of (Leaf 8)))"},
       "$other"},
      {"containers made against the order of their rows", against,
       {"$p5", "$p300", "$p4"},
       {"(Pack (vec-of (Cheap) (Leaf 6)))", "(Pack (vec-of (Leaf 300) (Leaf 301)))", "(Pack (vec-of (Leaf 4) (Cheap)))"},
       "$other"},
      {"rows of equal cost keep the first in row order",
       "(datatype T (A :cost 2) (B :cost 2) (F T T))\n(let $x (F (A) (B)))\n(union (A) (B))\n"
       "(let $y (F (F (A) (A)) (A)))",
       {"$x", "$y"}, {"(F (A) (A))", "(F (F (A) (A)) (A))"}, "(F (F (F (A) (A)) (A)) (A))"},
      {"a chain stored against its order",
       "(datatype N (Z :cost 9) (S N) (One))\n(let $top (S (S (S (Z)))))\n(union (S (Z)) (One))\n"
       "(let $side (S (S (S (S (S (S (Z))))))))",
       {"$top"}, {"(S (S (One)))"}, "$side"},
      {"e-classes far apart in the ids",
       "(datatype M (Leaf i64 :cost 5) (Wrap M) (Cheap :cost 1))\n(datatype Q (Q0) (QS Q))\n(let $a (Leaf 1))\n"
       "(let $q " + filler + ")\n(let $b (Wrap (Wrap $a)))\n(let $far (Wrap (Leaf 7)))\n(union (Leaf 1) (Cheap))",
       {"$b"}, {"(Wrap (Wrap (Cheap)))"}, "$far", true},
  };
  for (const Case& c : cases) {
    EGraph egraph = EGraph::make_default();
    ASSERT_EQ(run(egraph, c.program), "") << c.name;
    std::vector<std::pair<Value, SortPtr>> listed;
    for (const std::string& expr : c.listed) {
      const auto [sort, value] = eval(egraph, expr);
      listed.emplace_back(value, sort);
    }
    const auto [unreached_sort, unreached] = eval(egraph, c.unreached);
    Extractor whole = build(egraph, std::make_unique<SumCostModel>());
    std::vector<SortPtr> roots = whole.root_sorts();
    if (c.listed_sorts_only) {
      roots.clear();
      for (const auto& [value, sort] : listed) roots.push_back(sort);
    }
    auto reaching = Extractor::compute_costs_reaching(egraph, roots, listed,
                                                      std::make_unique<SumCostModel>(), ExtractionFilter{});
    ASSERT_TRUE(reaching.ok()) << c.name;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const auto& [value, sort] = listed[i];
      TermDag whole_dag;
      TermDag reaching_dag;
      const auto from_whole = extract_best_for_sort(whole, egraph, whole_dag, value, sort);
      const auto from_reaching = extract_best_for_sort(reaching.value(), egraph, reaching_dag, value, sort);
      ASSERT_TRUE(from_whole.has_value() && from_reaching.has_value()) << c.name;
      EXPECT_EQ(whole_dag.to_string(from_whole->term), c.expected[i]) << c.name;
      EXPECT_EQ(reaching_dag.to_string(from_reaching->term), c.expected[i]) << c.name;
      EXPECT_EQ(from_reaching->cost, from_whole->cost) << c.name;
    }
    EXPECT_TRUE(whole.value_cost(egraph, unreached, *unreached_sort).has_value()) << c.name;
    EXPECT_EQ(reaching.value().value_cost(egraph, unreached, *unreached_sort), std::nullopt) << c.name;
  }
}

// The default model's costs, answered through the model's calls: the
// relaxation adds the default model's sums up itself, and a model of its
// own class takes the general road, so the two extractors must agree.
class SumsThroughTheModel final : public ExtractionCostModel {
 public:
  Cost node_own_cost(EGraph&, const Function& function, std::span<const Value>) const override {
    return function.decl.cost.value_or(1);
  }
};

// The default model's own sums give every e-class the cost and the chosen
// row the model's calls give: over classes of one row and of several,
// ties broken by the order the rows settled in, classes that reach
// themselves, sets and nested vectors of e-classes, saturated costs, a
// subsumed row, many classes of equal-cost rows after AC rewrites, and a
// chain 5,000 deep stored against its order.
TEST_P(Extraction, DefaultSumsAgreeWithTheModelsCalls) {
  ScopedThreadCount threads(GetParam());
  std::string chain = "(Z)";
  for (int i = 0; i < 5000; ++i) chain = "(S " + chain + ")";
  struct Case {
    const char* name;
    std::string program;
  };
  const Case cases[] = {
      {"one class of two rows below single rows",
       "(datatype N (Z :cost 9) (S N) (One :cost 3))\n(let $top (S (S (S (S (Z))))))\n(union (S (Z)) (One))"},
      {"a class that reaches itself through a row of equal cost",
       "(datatype T (Leaf :cost 5) (F T :cost 0) (G T T))\n(let $a (Leaf))\n(union $a (F $a))\n(let $g (G $a (F $a)))"},
      {"rows of equal cost in one class",
       "(datatype T (A :cost 2) (B :cost 2) (F T T))\n(let $x (F (A) (B)))\n(union (A) (B))\n"
       "(let $y (F (F (A) (A)) (A)))"},
      {"a set of e-classes improved inside",
       "(datatype* (M (Leaf i64 :cost 4) (Pack S) (Cheap :cost 1)) (sort S (Set M)))\n"
       "(let $p (Pack (set-of (Leaf 1) (Leaf 2) (Leaf 3))))\n(union (Leaf 2) (Cheap))"},
      {"nested vectors of e-classes",
       "(datatype* (M (Leaf i64 :cost 4) (Pack W) (Cheap :cost 1) (S M)) (sort V (Vec M)) (sort W (Vec V)))\n"
       "(let $p (Pack (vec-of (vec-of (S (S (Leaf 1)))) (vec-empty))))\n(union (Leaf 1) (Cheap))"},
      {"saturated costs",
       "(datatype T (A :cost 9223372036854775807) (D :cost 9223372036854775807) (B T T T) (C))\n"
       "(let $p (B (A) (D) (D)))\n(union (A) (C))\n(let $q (B (C) (C) (C)))"},
      {"a subsumed row",
       "(datatype M (Leaf i64 :cost 5) (Wrap M) (Cheap :cost 1))\n(let $a (Wrap (Leaf 1)))\n"
       "(union (Leaf 1) (Cheap))\n(subsume (Cheap))"},
      {"classes of equal-cost rows after AC rewrites",
       "(datatype M (Var i64) (Add M M))\n(rewrite (Add a b) (Add b a))\n"
       "(rewrite (Add (Add a b) c) (Add a (Add b c)))\n"
       "(let $root (Add (Add (Add (Var 1) (Var 2)) (Var 3)) (Var 4)))\n(run-schedule (saturate (run)))"},
      {"a deep chain stored against its order",
       "(datatype N (Z :cost 9) (S N) (One))\n(let $top " + chain + ")\n(union (S (Z)) (One))"},
  };
  for (const Case& c : cases) {
    EGraph egraph = EGraph::make_default();
    ASSERT_EQ(run(egraph, c.program), "") << c.name;
    const Extractor sums = build(egraph, std::make_unique<SumCostModel>());
    const Extractor calls = build(egraph, std::make_unique<SumsThroughTheModel>());
    std::size_t classes = 0;
    std::size_t chosen = 0;
    for (const auto& [name, function] : egraph.functions()) {
      if (function.decl.subtype != DeclSubtype::Constructor) continue;
      const SortPtr& sort = extraction_output_sort(function);
      const std::size_t column = function.decl.term_constructor ? function.schema.input.size() - 1
                                                                : function.schema.input.size();
      egraph.backend().for_each(function.backend_id, [&](const sarvik_bridge::FunctionRow& row) {
        const Value value = row.vals[column];
        ++classes;
        EXPECT_EQ(sums.value_cost(egraph, value, *sort), calls.value_cost(egraph, value, *sort))
            << c.name << ": " << name << " " << value.raw();
        const auto by_sums = sums.chosen_node(value, sort->name());
        const auto by_calls = calls.chosen_node(value, sort->name());
        ASSERT_EQ(by_sums.has_value(), by_calls.has_value()) << c.name << ": " << name << " " << value.raw();
        if (!by_sums) return;
        ++chosen;
        EXPECT_EQ(*by_sums->function, *by_calls->function) << c.name << ": " << name << " " << value.raw();
        EXPECT_TRUE(std::equal(by_sums->columns.begin(), by_sums->columns.end(), by_calls->columns.begin(),
                               by_calls->columns.end()))
            << c.name << ": " << name << " " << value.raw();
      });
    }
    // Each case has e-classes, most of them with a chosen row.
    EXPECT_GT(classes, 2u) << c.name;
    EXPECT_GT(chosen, classes / 2) << c.name;
  }
}

// Reached e-classes of one row, or of several with one cheapest, settle
// children first, with no relaxation; a tie, a cycle or a saturated cost
// is left to the relaxation. Either way each listed value's term and cost
// are those of the whole instance's extractor, which always relaxes. The
// chain beside each case is reached too, so that the e-classes of several
// rows are few among the rows and the settling is tried.
TEST_P(Extraction, ReachedClassesSettleAsTheRelaxationChooses) {
  ScopedThreadCount threads(GetParam());
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> listed;
    std::vector<std::string> expected;
  };
  std::string chain = "(N0)";
  for (int i = 0; i < 40; ++i) chain = "(NS " + chain + ")";
  const std::string filler = "(datatype N (N0) (NS N))\n(let $chain " + chain + ")\n";
  const std::vector<Case> cases = {
      {"rows of one e-class each", "(datatype T (L i64) (W T T))\n(let $a (W (L 1) (W (L 2) (L 1))))", {"$a"},
       {"(W (L 1) (W (L 2) (L 1)))"}},
      // K's rows cost 1 + 3 and 1 + 2: the cheaper is kept whatever the
      // order the e-classes settle in.
      {"one cheapest row among several",
       "(datatype T (Y0 :cost 3) (P T) (Q T) (X1 T) (Z0 :cost 1))\n(let $k (P (X1 (Z0))))\n(union $k (Q (Y0)))",
       {"$k"}, {"(P (X1 (Z0)))"}},
      // Both rows of K cost 3; P's child settles after Q's row has given K
      // its cost, so the relaxation keeps Q, the later row.
      {"a tie at the least cost",
       "(datatype T (Y0 :cost 2) (P T) (Q T) (X1 T) (Z0 :cost 1))\n(let $k (P (X1 (Z0))))\n(union $k (Q (Y0)))",
       {"$k"}, {"(Q (Y0))"}},
      {"an e-class whose row reads it",
       "(datatype T (Leaf :cost 5) (F T) (G T))\n(let $a (Leaf))\n(union $a (F $a))\n(let $g (G $a))",
       {"$g"}, {"(G (Leaf))"}},
      {"rows of an e-class made before the e-classes they read",
       "(datatype T (L i64) (W T) (Cheap))\n(let $w (W (W (L 1))))\n(let $late (W (Cheap)))\n(union (L 1) $late)",
       {"$w"}, {"(W (W (L 1)))"}},
      {"a subsumed row",
       "(datatype T (L i64 :cost 9) (W T) (Cheap))\n(let $w (W (L 1)))\n(union (L 1) (Cheap))\n(subsume (Cheap))",
       {"$w"}, {"(W (L 1))"}},
      {"e-classes of several rows inside a container",
       "(datatype* (M (Leaf i64 :cost 4) (Pack V) (Cheap :cost 1) (S M)) (sort V (Vec M)))\n"
       "(let $p (Pack (vec-of (S (Leaf 1)) (Leaf 2))))\n(union (Leaf 1) (Cheap))",
       {"$p"}, {"(Pack (vec-of (S (Cheap)) (Leaf 2)))"}},
  };
  for (const Case& c : cases) {
    EGraph egraph = EGraph::make_default();
    ASSERT_EQ(run(egraph, filler + c.program), "") << c.name;
    std::vector<std::pair<Value, SortPtr>> listed;
    for (const std::string& expr : c.listed) {
      const auto [sort, value] = eval(egraph, expr);
      listed.emplace_back(value, sort);
    }
    listed.emplace_back(eval(egraph, "$chain").second, eval(egraph, "$chain").first);
    Extractor whole = build(egraph, std::make_unique<SumCostModel>());
    auto reaching = Extractor::compute_costs_reaching(egraph, whole.root_sorts(), listed,
                                                      std::make_unique<SumCostModel>(), ExtractionFilter{});
    ASSERT_TRUE(reaching.ok()) << c.name;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const auto& [value, sort] = listed[i];
      TermDag whole_dag;
      TermDag reaching_dag;
      const auto from_whole = extract_best_for_sort(whole, egraph, whole_dag, value, sort);
      const auto from_reaching = extract_best_for_sort(reaching.value(), egraph, reaching_dag, value, sort);
      ASSERT_TRUE(from_whole.has_value() && from_reaching.has_value()) << c.name;
      if (i < c.expected.size()) {
        EXPECT_EQ(whole_dag.to_string(from_whole->term), c.expected[i]) << c.name;
      }
      EXPECT_EQ(reaching_dag.to_string(from_reaching->term), whole_dag.to_string(from_whole->term)) << c.name;
      EXPECT_EQ(from_reaching->cost, from_whole->cost) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, Extraction, ::testing::Values(1u, 15u));

// Above the backend's parallel threshold, AC saturation leaves many terms
// of equal cost that differ only in table order; both thread counts
// choose the same one.
TEST(ExtractionThreads, EqualCostsChooseTheSameTermAtEveryThreadCount) {
  std::string program = "(datatype M (Var i64) (Add M M))\n"
                        "(rewrite (Add a b) (Add b a))\n(rewrite (Add (Add a b) c) (Add a (Add b c)))\n"
                        "(let $root (Add (Add (Add (Add (Add (Add (Add (Add (Var 1) (Var 2)) (Var 3)) (Var 4)) "
                        "(Var 5)) (Var 6)) (Var 7)) (Var 8)) (Var 9)))\n"
                        "(run-schedule (saturate (run)))\n(print-size Add)\n(extract $root)";
  std::string at_one;
  {
    ScopedThreadCount threads(1);
    at_one = run_fresh(program);
  }
  ScopedThreadCount threads(15);
  EXPECT_TRUE(at_one.starts_with("18660\n")) << at_one;
  EXPECT_EQ(run_fresh(program), at_one);
}

}  // namespace
}  // namespace sarvik
