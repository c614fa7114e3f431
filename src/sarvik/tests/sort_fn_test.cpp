// Function sorts through the command loop: declaring them, making and
// applying function values over primitives and declared functions, the
// vector and multiset maps, the index primitives, canonicalisation of
// captured e-classes, and which map primitives each declaration order
// registers, at 1 and 15 worker threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/tests/program_text.h"

namespace sarvik {
namespace {

using program_text::run;
using program_text::run_fresh;

constexpr const char* kFn = "(sort F (UnstableFn (i64) i64))\n";
// P is the shape of a predicate: the multiset filters below apply "<" with one captured argument,
// whose result is Unit.
constexpr const char* kFnVecMultiset =
    "(sort F (UnstableFn (i64) i64))\n(sort IV (Vec i64))\n(sort MS (MultiSet i64))\n"
    "(sort P (UnstableFn (i64) Unit))\n";

using program_text::ProgramCase;

// The expected text is the whole output, so an empty one means that each check held. Captured
// arguments come before the applied ones: (unstable-fn "<" 1) tests 1 < x, so of 1 2 2 3 the
// filter keeps three and filter-not keeps one. Reduce uses its initial value only for an empty
// multiset: 5 with the single element 4 gives 4, not 9. In the flat map the elements 1 and 2
// become one and two 7s, together three. The index gets one row per distinct element holding its
// count, so 1 2 2 fills two rows, and filling again adds none.
const ProgramCase kPrograms[] = {
    {"a primitive with a captured argument", std::string(kFn) + "(check (= (unstable-app (unstable-fn \"+\" 3) 5) 8))",
     ""},
    {"equal calls give one value", std::string(kFn) + "(check (= (unstable-fn \"+\" 3) (unstable-fn \"+\" 3)))", ""},
    {"different captures differ",
     std::string(kFn) + "(fail (check (= (unstable-fn \"+\" 3) (unstable-fn \"+\" 4))))", ""},
    {"overflow of the target gives no value",
     std::string(kFn) + "(fail (check (unstable-app (unstable-fn \"+\" 9223372036854775807) 1)))", ""},
    {"a declared function, present and absent keys",
     std::string(kFn) +
         "(function h (i64 i64) i64 :no-merge)\n(set (h 1 2) 30)\n"
         "(check (= (unstable-app (unstable-fn \"h\" 1) 2) 30))\n"
         "(fail (check (unstable-app (unstable-fn \"h\" 1) 3)))",
     ""},
    {"a function sort without inputs",
     "(sort K (UnstableFn () i64))\n(function k () i64 :no-merge)\n(set (k) 7)\n"
     "(check (= (unstable-app (unstable-fn \"k\")) 7))",
     ""},
    {"a function value stored in a table",
     std::string(kFn) +
         "(function keep (i64) F :no-merge)\n(set (keep 1) (unstable-fn \"+\" 2))\n"
         "(set (keep 2) (unstable-fn \"+\" 2))\n(check (= (keep 1) (keep 2)))\n(print-size keep)",
     "2\n"},
    {"vector map, a failing element dropped",
     std::string(kFnVecMultiset) +
         "(check (= (unstable-vec-map (unstable-fn \"+\" 1) (vec-of 1 2)) (vec-of 2 3)))\n"
         "(check (= (unstable-vec-map (unstable-fn \"+\" 9223372036854775807) (vec-of 1 -1 -2)) "
         "(vec-of 9223372036854775806 9223372036854775805)))\n"
         "(check (= (unstable-vec-map (unstable-fn \"+\" 1) (vec-empty)) (vec-empty)))",
     ""},
    {"multiset map, filters and reduce",
     std::string(kFnVecMultiset) +
         "(sort F2 (UnstableFn (i64 i64) i64))\n"
         "(check (= (unstable-multiset-map (unstable-fn \"+\" 1) (multiset-of 1 2 2)) (multiset-of 2 3 3)))\n"
         "(check (= (multiset-length (unstable-multiset-filter (unstable-fn \"<\" 1) (multiset-of 1 2 2 3))) 3))\n"
         "(check (= (multiset-length (unstable-multiset-filter-not (unstable-fn \"<\" 1) (multiset-of 1 2 2 3))) 1))\n"
         "(check (= (unstable-multiset-reduce (unstable-fn \"+\") 0 (multiset-of 1 2 3 3)) 9))\n"
         "(check (= (unstable-multiset-reduce (unstable-fn \"+\") 5 (multiset-of)) 5))\n"
         "(check (= (unstable-multiset-reduce (unstable-fn \"+\") 5 (multiset-of 4)) 4))",
     ""},
    {"multiset flat map, an element without image kept",
     std::string(kFnVecMultiset) +
         "(sort FM (UnstableFn (i64) MS))\n"
         "(check (= (unstable-multiset-flat-map (unstable-fn \"multiset-single\" 7) (multiset-of 1 2)) "
         "(multiset-of 7 7 7)))\n"
         "(check (= (unstable-multiset-flat-map (unstable-fn \"multiset-single\" 7) (multiset-of -1 2)) "
         "(multiset-of -1 7 7)))",
     ""},
    {"fill the index once, clear it, fill it again",
     "(sort MS (MultiSet i64))\n(sort IX (UnstableFn (MS i64) i64))\n(function idx (MS i64) i64 :no-merge)\n"
     "(unstable-multiset-fill-index (multiset-of 1 2 2) (unstable-fn \"idx\"))\n(print-size idx)\n"
     "(unstable-multiset-fill-index (multiset-of 1 2 2) (unstable-fn \"idx\"))\n(print-size idx)\n"
     "(check (= (idx (multiset-of 1 2 2) 2) 2))\n"
     "(unstable-multiset-clear-index (multiset-of 1 2 2) (unstable-fn \"idx\"))\n(print-size idx)\n"
     "(unstable-multiset-fill-index (multiset-of 1 2 2) (unstable-fn \"idx\"))\n(print-size idx)",
     "2\n2\n0\n2\n"},
    {"captured e-classes become equal after a union",
     "(datatype E (A) (B) (Pair E E))\n(sort FE (UnstableFn (E) E))\n(sort FI (UnstableFn (i64) i64))\n"
     "(let $p (Pair (A) (A)))\n(let $fa (unstable-fn \"Pair\" (A)))\n(let $fb (unstable-fn \"Pair\" (B)))\n"
     "(fail (check (= $fa $fb)))\n(union (A) (B))\n(run 1)\n(check (= $fa $fb))\n"
     "(check (= (unstable-app $fb (A)) $p))",
     ""},
};

// A function value extracts as the call that makes it, with the captured arguments after the name
// in the order given, while an application extracts as its result: "+" with 3 captured, applied to
// 5, prints 8. A captured e-class is written as a term, (A), and not as an id. Mapped containers
// print their new elements, so 1 2 under "+" 1 becomes (vec-of 2 3).
const ProgramCase kExtracts[] = {
    {"values of function applications and function values",
     std::string(kFn) +
         "(sort IV (Vec i64))\n(sort MS (MultiSet i64))\n(function h (i64 i64) i64 :no-merge)\n(set (h 1 2) 30)\n"
         "(extract (unstable-app (unstable-fn \"+\" 3) 5))\n(extract (unstable-fn \"+\" 3))\n"
         "(extract (unstable-app (unstable-fn \"h\" 1) 2))\n(extract (unstable-fn \"h\" 1))\n"
         "(extract (unstable-vec-map (unstable-fn \"+\" 1) (vec-of 1 2)))\n"
         "(extract (unstable-multiset-map (unstable-fn \"+\" 1) (multiset-of 1 2 2)))",
     "8\n(unstable-fn \"+\" 3)\n30\n(unstable-fn \"h\" 1)\n(vec-of 2 3)\n(multiset-of 2 3 3)\n"},
    {"captured arguments in order, and a captured e-class by its term",
     "(datatype E (A) (Pair E E))\n(sort FE (UnstableFn (E) E))\n(sort FI (UnstableFn (i64) i64))\n"
     "(function f (i64 i64 i64) i64 :no-merge)\n"
     "(extract (unstable-fn \"f\" 1 2))\n(extract (unstable-fn \"Pair\" (A)))",
     "(unstable-fn \"f\" 1 2)\n(unstable-fn \"Pair\" (A))\n"},
};

// Positions are line:first-last, counted from 1 with both ends included: (sort V (Vec 3)) has 16
// characters, hence 1:1-16. An undefined input sort is reported at the place of the output sort,
// so for (i64 Foo) i64 the range 31-33 covers the final i64. Inputs are checked from the left: in
// (Foo 3) the unknown Foo is met first and names the error, whereas in (i64 3) the literal does.
// The failing applications overflow at run time, so their texts show a panic and no parse error.
const ProgramCase kErrors[] = {
    {"an unknown name", std::string(kFn) + "(unstable-fn \"nosuch\" 1)", "no callable for nosuch"},
    {"a name that is no literal",
     std::string(kFn) + "(function nm () String :no-merge)\n(rule ((= s (nm))) ((let g (unstable-fn s 1))))",
     "expected string literal after `unstable-fn`"},
    // Any declared function sort admits a candidate, not only the call's.
    {"a primitive name with two fitting entries",
     "(sort A (UnstableFn (i64 i64) i64))\n(sort B (UnstableFn (f64 f64) f64))\n"
     "(function keep () A :no-merge)\n(set (keep) (unstable-fn \"+\"))",
     "options for +: [+ (external function "},
    {"a failed application extracts nothing",
     std::string(kFn) + "(extract (unstable-app (unstable-fn \"+\" 9223372036854775807) 1))",
     "Failed to evaluate expression '(unstable-app (unstable-fn \"+\" 9223372036854775807) 1)': Panic: In 2:10-63: "
     "(unstable-app (unstable-fn \"+\" 9223372036854775807) 1): call of primitive unstable-app failed"},
    {"the index of a primitive",
     "(sort MS (MultiSet i64))\n(sort IX (UnstableFn (MS i64) i64))\n"
     "(unstable-multiset-fill-index (multiset-of 1) (unstable-fn \"multiset-count\"))",
     "Panic: Primitive functions cannot be used with unstable-multiset-fill-index, since they cannot be set"},
    {"clearing the index of a primitive",
     "(sort MS (MultiSet i64))\n(sort IX (UnstableFn (MS i64) i64))\n"
     "(unstable-multiset-clear-index (multiset-of 1) (unstable-fn \"multiset-count\"))",
     "Panic: Primitive functions cannot be used with unstable-multiset-clear-index, since they cannot be deleted"},
    {"a failing application in an action", std::string(kFn) + "(unstable-app (unstable-fn \"+\" 9223372036854775807) 1)",
     "Panic: In 2:1-54: (unstable-app (unstable-fn \"+\" 9223372036854775807) 1): call of primitive unstable-app failed"},
    {"a vector of a literal", "(sort V (Vec 3))",
     "In 1:1-16: (sort V (Vec 3))\nparse error: Vec sort must have sort as argument. Got [Lit("},
    {"a vector of two sorts", "(sort V (Vec i64 i64))",
     "In 1:1-22: (sort V (Vec i64 i64))\nparse error: Vec sort must have sort as argument. Got [Var("},
    {"inputs not a list", "(sort G (UnstableFn i64 i64))",
     "In 1:1-29: (sort G (UnstableFn i64 i64))\nparse error: function sort must be called with list of input sorts"},
    {"an input that is no name", "(sort G (UnstableFn (i64 3) i64))",
     "In 1:1-33: (sort G (UnstableFn (i64 3) i64))\nparse error: function sort must be called with list of input "
     "sorts"},
    {"no output", "(sort G (UnstableFn (i64)))",
     "In 1:1-27: (sort G (UnstableFn (i64)))\nparse error: function sort must be called with list of input args "
     "and output sort"},
    {"an unknown input, at the output", "(sort G (UnstableFn (i64 Foo) i64))",
     "In 1:31-33: i64\nUndefined sort Foo"},
    {"an unknown input before a malformed one", "(sort G (UnstableFn (Foo 3) i64))",
     "In 1:29-31: i64\nUndefined sort Foo"},
    {"an unknown output", "(sort G (UnstableFn (i64) Foo))", "In 1:27-29: Foo\nUndefined sort Foo"},
};

// The parameter is the number of worker threads, and the expected texts are the same for both
// counts, so a result that varies with scheduling fails. The plain TESTs further down share the
// suite name but not this fixture: they run once and have no parameter.
class SortFn : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SortFn, ProgramsRun) {
  // This must be a named object. An unnamed temporary would be destroyed at the end of the
  // statement, before the loop runs a program.
  ScopedThreadCount threads(GetParam());
  // Each case gets a run of its own, so programs may declare the same sort names again, and the
  // case name tells which one failed.
  for (const ProgramCase& c : kPrograms) EXPECT_EQ(run_fresh(c.program), c.expected) << c.name;
}

TEST_P(SortFn, ValuesExtractAsTerms) {
  ScopedThreadCount threads(GetParam());
  for (const ProgramCase& c : kExtracts) EXPECT_EQ(run_fresh(c.program), c.expected) << c.name;
}

TEST_P(SortFn, ErrorsShowTheirTexts) {
  ScopedThreadCount threads(GetParam());
  for (const ProgramCase& c : kErrors) {
    const std::string out = run_fresh(c.program);
    // Only the start is compared, because some expected texts stop in the middle of a message, as
    // "[Lit(" does. The full output is attached so that a changed text can be read from the
    // failure.
    EXPECT_TRUE(out.starts_with(std::string("error: ") + c.expected)) << c.name << ": " << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, SortFn, ::testing::Values(1u, 15u));

// A refused declaration leaves the sorts and primitives before it, and the
// engine runs the next command.
TEST(SortFn, RefusedDeclarationsKeepEarlierSorts) {
  EGraph egraph = EGraph::make_default();
  EXPECT_EQ(run(egraph, kFn), "");
  // Counted once F is in place, so an entry left behind by a refused declaration would show as a
  // difference below.
  const std::size_t before = egraph.type_info().get_prims("unstable-fn")->size();
  // The three are refused for different reasons: a literal where a sort belongs, inputs without
  // their list, and an undefined sort among well-formed inputs.
  for (const char* bad : {"(sort V (Vec 3))", "(sort G (UnstableFn i64 i64))", "(sort G (UnstableFn (i64 Foo) i64))"}) {
    EXPECT_TRUE(run(egraph, bad).starts_with("error: ")) << bad;
  }
  EXPECT_EQ(egraph.type_info().get_prims("unstable-fn")->size(), before);
  // The name itself must stay free too, since the next step declares G again, correctly, in the
  // same e-graph.
  EXPECT_EQ(egraph.type_info().get_sort_by_name("G"), nullptr);
  // Nothing is captured here, so both arguments of "+" arrive with the application: 1 and 2 give
  // 3.
  EXPECT_EQ(run(egraph, "(sort G (UnstableFn (i64 i64) i64))\n(check (= (unstable-app (unstable-fn \"+\") 1 2) 3))"),
            "");
}

// The default e-graph has the seven base sorts and all five presorts, so
// a program can declare function sorts, maps and multisets at once.
TEST(SortFn, DefaultEGraphHasEveryPresort) {
  EGraph egraph = EGraph::make_default();
  // Presorts are looked up separately and do not add to this count. A sort such as (Vec i64) joins
  // the list only when a program declares it.
  EXPECT_EQ(egraph.type_info().sorts().size(), 7u);
  for (const char* presort : {"Map", "Set", "Vec", "UnstableFn", "MultiSet"}) {
    EXPECT_NE(egraph.type_info().get_presort(presort), nullptr) << presort;
  }
  // No container or function sort has been declared yet, but these names must already count as
  // primitives.
  for (const char* reserved : {"unstable-fn", "unstable-app", "map-get", "multiset-of", "unstable-multiset-map"}) {
    EXPECT_TRUE(egraph.type_info().is_primitive(reserved)) << reserved;
  }
}

// A name with no entries may give a null list, which counts as zero, so cases that expect no maps
// need no special treatment.
std::size_t count(const EGraph& egraph, const char* name) {
  const auto* prims = egraph.type_info().get_prims(name);
  return prims == nullptr ? 0 : prims->size();
}

// The map primitives each combination registers, whichever sort comes last.
TEST(SortFn, MapsExistForEveryFittingCombination) {
  struct Case {
    std::vector<const char*> declarations;
    std::size_t vec_maps;
    std::size_t multiset_maps;
  };
  // A map needs a function sort with one input, a source container of that input's sort and a
  // target container of its output's sort. With V1 and V2 both over i64 and a function from i64 to
  // i64, two sources times two targets make 4. With i64 to String only VA to VB fits, which makes
  // 1, and a function of two inputs fits none. The same declarations appear in different orders
  // because the last one has to complete the maps with the sorts before it.
  const Case cases[] = {
      {{"(sort VA (Vec i64))", "(sort VB (Vec String))", "(sort F (UnstableFn (i64) String))"}, 1, 0},
      {{"(sort F (UnstableFn (i64) String))", "(sort VA (Vec i64))", "(sort VB (Vec String))"}, 1, 0},
      {{"(sort V1 (Vec i64))", "(sort V2 (Vec i64))", "(sort F (UnstableFn (i64) i64))"}, 4, 0},
      {{"(sort F (UnstableFn (i64) i64))", "(sort V1 (Vec i64))", "(sort V2 (Vec i64))"}, 4, 0},
      {{"(sort V1 (Vec i64))", "(sort F (UnstableFn (i64 i64) i64))"}, 0, 0},
      {{"(sort M1 (MultiSet i64))", "(sort M2 (MultiSet i64))", "(sort F (UnstableFn (i64) i64))"}, 0, 4},
      {{"(sort F (UnstableFn (i64) i64))", "(sort M1 (MultiSet i64))", "(sort M2 (MultiSet i64))"}, 0, 4},
      {{"(sort MA (MultiSet i64))", "(sort MB (MultiSet String))", "(sort F (UnstableFn (i64) String))"}, 0, 1},
  };
  for (const Case& c : cases) {
    // A new e-graph for each case, as entries from earlier declarations would otherwise add to the
    // counts.
    EGraph egraph = EGraph::make_default();
    std::string text;
    for (const char* d : c.declarations) text += std::string(d) + "\n";
    ASSERT_EQ(run(egraph, text), "") << text;
    EXPECT_EQ(count(egraph, "unstable-vec-map"), c.vec_maps) << text;
    EXPECT_EQ(count(egraph, "unstable-multiset-map"), c.multiset_maps) << text;
  }
}

// The captured sorts are listed once each, in the order first seen.
TEST(SortFn, PartialArcsortsListEachSortOnce) {
  EGraph egraph = EGraph::make_default();
  // F learns its captured sorts from the function values made. $a and $b each capture an i64, and
  // $c captures a String and then an i64, which leaves one i64 input of g and so fits F. The sorts
  // are therefore met as i64, i64, String, i64, and listed as i64, String.
  ASSERT_EQ(run(egraph,
                "(sort F (UnstableFn (i64) i64))\n(function g (String i64 i64) i64 :no-merge)\n"
                "(let $a (unstable-fn \"+\" 1))\n(let $b (unstable-fn \"+\" 2))\n(let $c (unstable-fn \"g\" \"x\" 3))"),
            "");
  std::vector<std::string> names;
  // The list is read after the program has run, since the declaration of F alone names no captured
  // sort.
  for (const SortPtr& s : egraph.type_info().get_sort_by_name("F")->inner_sorts()) names.push_back(s->name());
  EXPECT_EQ(names, (std::vector<std::string>{"i64", "String"}));
}

TEST(SortFn, ContainsEqSortReadsOnlyTheInputs) {
  EGraph egraph = EGraph::make_default();
  // The two sorts mirror each other: E is only an input of FromE and only the output of ToE, so
  // together they show which side decides the answer.
  ASSERT_EQ(run(egraph, "(datatype E (A))\n(sort FromE (UnstableFn (E) i64))\n(sort ToE (UnstableFn (i64) E))"), "");
  EXPECT_TRUE(egraph.type_info().get_sort_by_name("FromE")->contains_eq_sort());
  EXPECT_FALSE(egraph.type_info().get_sort_by_name("ToE")->contains_eq_sort());
}

}  // namespace
}  // namespace sarvik
