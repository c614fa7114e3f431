// The mapping of detected hints onto a compiled problem: one record per
// member of the source constraint, in the domain's order; members whose
// variables are not each one decision variable, or repeat one, left out;
// repeated records kept once; and the failures that end the mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane_constraint_detection/mapping/constraint_instance_set.h"
#include "corvane_constraint_detection/mapping/map_constraint_hints.h"
#include "corvane_constraint_detection/mapping/single_member_shapes.h"
#include "corvane_constraint_detection/mapping/variables_expr.h"
#include "corvane_constraint_detection/tests/hint_mapping_fixtures.h"

namespace corvane::detection {
namespace hint_mapping_test {

using namespace hint_fixtures;

// Each row maps one list of hints in a single call and compares the printed records as ordered
// text, so a missing record, an extra one or a changed order all fail. An empty expected list
// means that the mapping succeeds and leaves the hints out, which is not the same as failing.
TEST(HintMapping, RecordsPerMember) {
  struct Row {
    const char* what;
    std::vector<ConstraintHint> hints;
    std::vector<std::string> expected;
  };
  // The big-M family over m[0], m[1] and m[2], which print as 3, 4 and 5. The row that unites it
  // with m[1] would therefore name 4 twice, and it expects {3,4,5}.
  const ConstraintInstances big_m_all = ConstraintInstances::family(h_over_range("j", 3), c_at("m", {h_bound("j")}));
  // An expected record reads as the kind, the constraint's id after c, for SOS1 the ids of the
  // big-M constraints, then the ids of the variables. In these rows x[0] to x[2] print as 0 to 2,
  // y as 3 and the free elements of w as 4 to 7; f[0] to f[2] are c0 to c2, m[0] to m[2] are 3 to
  // 5, and s is c6. So f over three elements with x[i] or y gives {0,3}, {1,3} and {2,3}.
  const Row rows[] = {
      {"no hints", {}, {}},
      {"a single constraint gives one record", {one_hot(single_source("s"), x_all())}, {"one-hot c6 {0,1,2}"}},
      {"a family over three elements gives three, in order, each with its own variables",
       {one_hot(family_source("f", 3, "i"), v_or(x_at("i"), v_var("y")))},
       {"one-hot c0 {0,3}", "one-hot c1 {1,3}", "one-hot c2 {2,3}"}},
      {"a family over pairs names its members by both components",
       {one_hot(pair_family_source("t"), v_or(x_at("a"), v_var("y")))},
       {"one-hot c7 {0,3}", "one-hot c8 {2,3}"}},
      {"an instantiated source gives its one member",
       {one_hot(instantiated_source("f", {h_int(2)}), v_or(v_var("x", {h_int(2)}), v_var("y")))},
       {"one-hot c2 {2,3}"}},
      {"a set term names every element",
       {one_hot(single_source("s"), Variables::set(Symbol::intern("w")))},
       {"one-hot c6 {4,5,6,7}"}},
      {"repeated big-M instances are listed once",
       {sos1(single_source("s"), ConstraintInstances::union_of(big_m_all, c_at("m", {h_int(1)})), x_all())},
       {"sos1 c6 {3,4,5} {0,1,2}"}},
      {"an SOS1 family resolves its big-M instance per member",
       {sos1(family_source("f", 3, "i"), c_at("m", {h_bound("i")}), v_or(x_at("i"), v_var("y")))},
       {"sos1 c0 {3} {0,3}", "sos1 c1 {4} {1,3}", "sos1 c2 {5} {2,3}"}},
      {"a repeated variable leaves the record out",
       {one_hot(single_source("s"), v_or(v_var("x", {h_int(1)}), v_var("x", {h_int(1)})))},
       {}},
      {"only the member that repeats a variable is left out",
       {one_hot(family_source("f", 3, "i"), v_or(x_at("i"), v_var("x", {h_int(0)})))},
       {"one-hot c1 {0,1}", "one-hot c2 {0,2}"}},
      {"a term that is a number, not a decision variable, leaves the record out",
       {one_hot(single_source("s"), v_or(x_all(), v_var("k"))), one_hot(single_source("s"), v_var("y"))},
       {"one-hot c6 {3}"}},
      {"so does a named expression of decision variables",
       {one_hot(single_source("s"), v_or(v_var("x", {h_int(1)}), v_var("n")))},
       {}},
      {"so does a variable fixed to a value",
       {one_hot(single_source("s"), v_or(x_all(), v_var("w", {h_int(1), h_int(1)})))},
       {}},
      {"a set term over no decision variable leaves the record out",
       {sos1(single_source("s"), ConstraintInstances::empty(), Variables::set(Symbol::intern("k")))},
       {}},
      {"rows alike but for which family's variable they read keep their own variables: x[j] repeats x[0]",
       {one_hot(single_source("s"),
                Variables::family(h_over_range("i", 3), Variables::family(h_over_range("j", 1), x_at("j")))),
        one_hot(single_source("s"),
                Variables::family(h_over_range("i", 3), Variables::family(h_over_range("j", 1), x_at("i"))))},
       {"one-hot c6 {0,1,2}"}},
      {"each distinct record is kept once, at its first occurrence",
       {one_hot(single_source("s"), v_or(v_var("y"), v_var("x", {h_int(0)}))), one_hot(single_source("s"), x_all()),
        one_hot(single_source("s"), v_or(v_var("x", {h_int(0)}), v_var("y"))), one_hot(single_source("s"), x_all()),
        sos1(single_source("s"), c_at("m", {h_int(0)}), x_all()),
        sos1(single_source("s"), ConstraintInstances::union_of(c_at("m", {h_int(0)}), c_at("m", {h_int(0)})), x_all())},
       {"one-hot c6 {0,3}", "one-hot c6 {0,1,2}", "sos1 c6 {3} {0,1,2}"}},
  };
  // One problem serves all the rows, so the ids in the expected texts come from a single
  // numbering. A change to the fixture's order of declarations would shift them in many rows at
  // once.
  CompiledProblem problem;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto mapped = map_constraint_hints(*problem.compiler, row.hints);
    // The records can be read only from a successful result, so a failure here ends the whole test
    // and the rows after it do not run.
    ASSERT_TRUE(mapped.ok()) << mapped.error().error.message();
    EXPECT_EQ(records(mapped.value()), row.expected);
  }
}

// Each row holds one hint that must fail, with the exact message and code. A family source fails
// as soon as one of its members is not registered: f over four elements reaches subscript 3, while
// f ends at 2.
TEST(HintMapping, FailuresEndTheMapping) {
  struct Row {
    const char* what;
    ConstraintHint hint;
    std::string message;
    std::string code;
  };
  const Row rows[] = {
      {"an unregistered subscript of the source", one_hot(instantiated_source("f", {h_int(5)}), v_var("y")),
       "Internal error: the subscript `[5]` for constraint `f` is out of domain.", "E-CE0400"},
      {"a family source wider than the registered members", one_hot(family_source("f", 4, "i"), v_var("y")),
       "Internal error: the subscript `[3]` for constraint `f` is out of domain.", "E-CE0400"},
      {"an unregistered big-M instance", sos1(single_source("s"), c_at("m", {h_int(7)}), v_var("y")),
       "Unknown constraint name `m`: no matching constraint was found in the compiled model", "E-CE0301"},
      {"a family source whose domain is no set",
       one_hot(ConstraintSource{"f", {domain::Family{h_int(3), h_bound("i")}}}, v_var("y")),
       "Could not match actual type `natural` with expected `Set`", "E-TE0004"},
      {"a variable the namespace does not type", one_hot(single_source("s"), v_var("nowhere")),
       "Unbound variable `nowhere`.\n\nPossible fix: define it in the problem before using it.", "E-TE0005"},
      {"a variable set family without conditions", one_hot(single_source("s"), Variables::family({}, x_at("j"))),
       "Internal error: unexpected term in the e-graph engine: expected at least one condition, got `empty "
       "conditions`.",
       "E-IE0002"},
  };
  CompiledProblem problem;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A hint that maps without trouble follows the failing one. Its record must not come out as a
    // partial result: the call as a whole has to report the first hint's error.
    auto mapped = map_constraint_hints(*problem.compiler, {row.hint, one_hot(single_source("s"), x_all())});
    ASSERT_FALSE(mapped.ok());
    const compiler::CompileError& e = mapped.error();
    EXPECT_EQ(e.error.message(), row.message);
    EXPECT_EQ(e.error.code().text(), row.code);
    // Calling back() on an empty list of frames is undefined, so this has to stop the test before
    // the last frame is read.
    ASSERT_FALSE(e.call_stack.frames.empty());
    // The last frame tells the reader which kind of hint was being mapped. Its text is built from
    // the hint's own kind, so the one-hot and SOS1 rows check different wordings.
    EXPECT_EQ(compiler::compiler_frame_text(e.call_stack.frames.back()),
              "evaluating detected `" + std::string(constraint_hint_name_text(row.hint.kind())) + "` constraint hint");
  }
}

// Single members whose trees differ only in their integer subscripts are
// typed once per shape and read through it; mapped together they must
// give what each hint gives mapped alone, which types its own tree.
TEST(HintMapping, SingleMembersOfOneShape) {
  // Both ways of mapping below use this one problem, so a difference between them cannot come from
  // a different numbering of variables or constraints.
  CompiledProblem problem;
  // Maps each hint in a call of its own and joins the records in list order. It neither drops
  // records repeated across calls nor groups them by kind, so a row below must list its one-hot
  // hints before its SOS1 hints and must not yield the same record twice; otherwise it would
  // differ from the single call.
  auto alone = [&](const std::vector<ConstraintHint>& hints) {
    std::vector<std::string> out;
    for (const ConstraintHint& hint : hints) {
      auto mapped = map_constraint_hints(*problem.compiler, {hint});
      // A failure replaces whatever was gathered before it, which matches a single call that gives
      // either records or an error. This is why a row with a good first hint still expects nothing
      // but the error text.
      if (!mapped.ok()) return std::vector<std::string>{"error: " + mapped.error().error.message()};
      for (std::string& r : records(mapped.value())) out.push_back(std::move(r));
    }
    return out;
  };
  // Maps the whole list in one call, so that hints of the same shape meet and the later ones can
  // be read through the first.
  auto together = [&](const std::vector<ConstraintHint>& hints) {
    auto mapped = map_constraint_hints(*problem.compiler, hints);
    if (!mapped.ok()) return std::vector<std::string>{"error: " + mapped.error().error.message()};
    return records(mapped.value());
  };
  auto x = [](std::int64_t k) { return v_var("x", {h_int(k)}); };
  // With equal arguments the pair repeats a variable and gives no record. The order of the
  // arguments does not show in the result: x_pair(1, 0) is expected as {0,1}.
  auto x_pair = [&](std::int64_t a, std::int64_t b) { return v_or(x(a), x(b)); };
  // for j in range(1): x[j], then x[k]; and x[k] for j in range(1), then x[2].
  auto first_then = [&](std::int64_t k) { return v_or(Variables::family(h_over_range("j", 1), x_at("j")), x(k)); };
  // The literal sits inside the family's body here, not beside it. The range has one element, so
  // x[k] is named once; a longer range would repeat it and the record would be left out. For k = 1
  // the variables are x[1] and x[2], printed as {1,2}.
  auto inner_then_two = [&](std::int64_t k) { return v_or(Variables::family(h_over_range("j", 1), x(k)), x(2)); };
  // Each k names another member of f, so hints over the same variables still give distinct
  // records: f[0] is c0 and f[1] is c1.
  auto f_at = [](std::int64_t k) { return instantiated_source("f", {h_int(k)}); };
  // z[a, b] + z[c, d], over the two axes of z.
  auto z_pair = [](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    // The expected ids put z[a, b] at 8 + 3a + b. So z_pair(0, 1, 1, 2) names 8 + 0 + 1 = 9 and 8
    // + 3 + 2 = 13.
    return v_or(v_var("z", {h_int(a), h_int(b)}), v_var("z", {h_int(c), h_int(d)}));
  };
  // x[a + b], and x at a float.
  auto x_sum = [](std::int64_t a, std::int64_t b) { return v_var("x", {h_expr(u_add(u_int(a), u_int(b)))}); };
  // x_float(2.0) has to read as x[2], while x_float(0.5) has to fail its typing, so the two cannot
  // be told apart by the kind of the subscript alone.
  auto x_float = [](double v) { return v_var("x", {h_expr(u_float(v))}); };
  struct Row {
    const char* what;
    std::vector<ConstraintHint> hints;
    std::vector<std::string> expected;
  };
  // Most rows start with a hint that types the shape, then vary the literals. Two of them need the
  // whole subscript checked. In the row with sums, 1 + 1 gives x[2] and 0 + 0 gives x[0], so
  // reusing the first sum for the last hint would give {1,2} where {0,1} is expected. In the row
  // past an axis, z[0, 3] would land on 8 + 3 = 11, which is z[1, 0], so a check of the final id
  // alone would accept it.
  const Row rows[] = {
      {"each member reads its own literals",
       {one_hot(single_source("s"), x_pair(0, 1)), one_hot(f_at(0), x_pair(1, 1)), one_hot(f_at(1), x_pair(1, 0))},
       {"one-hot c6 {0,1}", "one-hot c1 {0,1}"}},
      {"a literal beside a family, and a literal inside one",
       {one_hot(f_at(0), first_then(0)), one_hot(f_at(1), first_then(1)),
        one_hot(f_at(0), inner_then_two(0)), one_hot(f_at(1), inner_then_two(1))},
       {"one-hot c1 {0,1}", "one-hot c0 {0,2}", "one-hot c1 {1,2}"}},
      {"a literal outside the variable's shape takes the general path",
       {one_hot(f_at(0), x_pair(2, 2)), one_hot(f_at(1), x_pair(2, 3))},
       {"error: Index 3 is out of bounds for axis 0, which has size 3"}},
      {"a subscript that is an expression is kept beside the literals, and tells shapes apart",
       {one_hot(f_at(0), v_or(x(0), x_sum(1, 1))), one_hot(f_at(1), v_or(x(1), x_sum(1, 1))),
        one_hot(f_at(2), v_or(x(2), x_sum(1, 1))), one_hot(f_at(2), v_or(x(1), x_sum(0, 0)))},
       {"one-hot c0 {0,2}", "one-hot c1 {1,2}", "one-hot c2 {0,1}"}},
      {"a variable of two axes: each position steps by its own axis, the last fastest",
       {one_hot(f_at(0), z_pair(0, 1, 1, 2)), one_hot(f_at(1), z_pair(1, 0, 0, 2)),
        one_hot(f_at(2), z_pair(1, 1, 0, 2))},
       {"one-hot c0 {9,13}", "one-hot c1 {10,11}", "one-hot c2 {10,12}"}},
      {"a position past its own axis takes the general path, though the element it would ravel to exists",
       {one_hot(f_at(0), z_pair(0, 2, 1, 1)), one_hot(f_at(1), z_pair(0, 3, 1, 1))},
       {"error: Index 3 is out of bounds for axis 1, which has size 3"}},
      {"an integral float is its integer's literal",
       {one_hot(f_at(0), x_pair(0, 1)), one_hot(f_at(1), v_or(x_float(2.0), x(0))),
        one_hot(f_at(2), v_or(x_float(1.0), x(2)))},
       {"one-hot c0 {0,1}", "one-hot c1 {0,2}", "one-hot c2 {1,2}"}},
      {"a negative literal types apart, and fails its typing as alone",
       {one_hot(f_at(0), x_pair(0, 1)), one_hot(f_at(1), x_pair(-1, 0))},
       {"error: Could not match actual type `int` with expected `natural`"}},
      {"a fractional float is no literal, and fails its typing as alone",
       {one_hot(f_at(0), x_pair(0, 1)), one_hot(f_at(1), v_or(x_float(0.5), x(0)))},
       {"error: Could not match actual type `float` with expected `natural`"}},
      {"single rows of one shape: a repeated variable is left out, an SOS1 over binaries alone names no big-M "
       "constraint",
       {one_hot(single_source("s"), x_pair(0, 1)), one_hot(single_source("s"), x_pair(1, 1)),
        sos1(single_source("s"), ConstraintInstances::empty(), x_pair(0, 2)),
        sos1(single_source("s"), ConstraintInstances::empty(), x_pair(2, 2)),
        sos1(single_source("s"), ConstraintInstances::empty(), x_pair(1, 2))},
       {"one-hot c6 {0,1}", "sos1 c6 {} {0,2}", "sos1 c6 {} {1,2}"}},
      {"a single source the namespace does not hold fails as alone, after a row of its shape",
       {one_hot(single_source("s"), x_pair(0, 1)), one_hot(single_source("nowhere"), x_pair(1, 0))},
       {"error: Internal error: the subscript `[]` for constraint `nowhere` is out of domain."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both ways are held against the written expectation and not just against each other, so an
    // error they share still shows.
    EXPECT_EQ(alone(row.hints), row.expected);
    EXPECT_EQ(together(row.hints), row.expected);
  }
}

// A term's integer subscripts are holes that keep only the integer's own
// type: integers of one type give one shape, of two types two, whichever
// types the list met first.
TEST(HintMapping, IntegerSubscriptsShapeByTheirOwnTypes) {
  // `same` tells whether x[first] and x[second] must get equal codes. By the rows, 0 and 1 count
  // as binaries, 2 and above as naturals, and numbers below zero as a type of their own.
  struct Row {
    const char* what;
    std::int64_t first;
    std::int64_t second;
    bool same;
  };
  const Row rows[] = {
      {"a natural before any binary", 2, 7, true},
      {"two binaries", 1, 0, true},
      {"a binary and a natural", 1, 2, false},
      {"two negatives", -1, -4, true},
      {"a natural and a negative", 5, -2, false},
      {"a binary and a negative", 0, -1, false},
      {"a natural after the negatives", 3, 9, true},
  };
  // The shapes are kept across all the rows on purpose: the order of the table is part of the
  // test. The first row must meet a natural before any binary has been seen, and the last must
  // meet naturals after the negatives, so do not move this into the loop or sort the rows.
  SingleMemberShapes shapes;
  // A term without a shape gives an empty list. The codes are returned by value, so the first list
  // stays as it was while the second term is looked up.
  auto codes = [&](std::int64_t k) {
    const std::optional<SingleMemberShapes::TermShape> shape = shapes.of_term(v_var("x", {h_int(k)}));
    return shape ? shape->codes : std::vector<std::uint64_t>{};
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<std::uint64_t> first = codes(row.first);
    // Without this check two terms that both have no shape would compare equal, and the rows that
    // expect equal codes would pass for nothing.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first == codes(row.second), row.same);
  }
}

// A sum built by a Python loop gives union chains as long as the loop.
// The mapping takes trees up to 10,000 levels deep and leaves deeper
// hints out; the trees themselves refuse what the stack cannot hold.
TEST(HintMapping, LongUnionChains) {
  // Builds two unions of `length` members, one of variables and one of big-M instances. Each step
  // takes the chain so far as its left operand, so both trees lean left and their depth grows by
  // one union per member.
  auto chains = [](int length) {
    Variables ys = v_var("x", {h_int(0)});
    ConstraintInstances big_m = c_at("m", {h_int(0)});
    for (int k = 1; k < length; ++k) {
      ys = v_or(std::move(ys), v_var("y"));
      // The subscript runs through 0, 1 and 2 again and again, so a chain of any length from three
      // up names just m[0], m[1] and m[2]. That is why 9,000 members come out as {3,4,5}.
      big_m = ConstraintInstances::union_of(std::move(big_m), c_at("m", {h_int(k % 3)}));
    }
    return std::make_pair(ys, big_m);
  };
  CompiledProblem problem;
  {
    // Deeper than the calling thread's stack would hold.
    auto [ys, big_m] = chains(9'000);
    // The length of 9,000 stays below the limit of 10,000 levels, so both trees are really walked.
    // The SOS1 hint carries the deep big-M chain and the one-hot hint the deep chain of variables,
    // which puts each kind of tree to the test.
    auto mapped = map_constraint_hints(*problem.compiler,
                                       {sos1(single_source("s"), big_m, x_all()), one_hot(single_source("s"), ys)});
    ASSERT_TRUE(mapped.ok()) << mapped.error().error.message();
    // y a second time repeats y: the one-hot record is left out.
    EXPECT_EQ(records(mapped.value()), std::vector<std::string>{"sos1 c6 {3,4,5} {0,1,2}"});
  }
  auto [ys, big_m] = chains(1'000'000);
  // The chain is now far past the limit. The SOS1 hint that carries it must vanish without an
  // error, and the shallow one-hot hint after it must still give its record.
  auto mapped = map_constraint_hints(
      *problem.compiler, {sos1(single_source("s"), big_m, x_all()), one_hot(single_source("s"), v_var("y"))});
  ASSERT_TRUE(mapped.ok()) << mapped.error().error.message();
  EXPECT_EQ(records(mapped.value()), std::vector<std::string>{"one-hot c6 {3}"});
  // Asked directly, without the mapping's limit in front, both conversions throw on a chain this
  // deep. The mapping above succeeded with the same big-M chain, so there the depth must not
  // surface as a failure.
  EXPECT_THROW((void)VariablesExpr::from_term(ys), InternalError);
  EXPECT_THROW((void)ConstraintInstanceSet::from_term(big_m), InternalError);
}

// Lists longer than the lookups of single sources the mapping loads ahead
// of each hint, with sources that are no single ones, and single sources
// the namespace does not hold, among them (first, and near the end): the
// list maps as its hints do one by one, repeated records kept once, and
// the first failure ends it.
TEST(HintMapping, LongListsMapAsTheirHintsOneByOne) {
  CompiledProblem problem;
  // The one-hot records, then the SOS1 records, as records() lists them.
  auto one_by_one = [&](const std::vector<ConstraintHint>& hints) {
    // The two kinds are gathered apart because the list may mix them, while records() gives the
    // one-hot records first. Joining them in list order would differ from the single call even
    // when the records are the same.
    std::vector<std::string> one_hot_records;
    std::vector<std::string> sos1_records;
    for (const ConstraintHint& hint : hints) {
      auto mapped = map_constraint_hints(*problem.compiler, {hint});
      // The first hint that fails decides the result and the records gathered so far are dropped,
      // as in a single call.
      if (!mapped.ok()) return std::vector<std::string>{"error: " + mapped.error().error.message()};
      for (std::string& r : records(mapped.value())) {
        std::vector<std::string>& out = r.starts_with("sos1") ? sos1_records : one_hot_records;
        // Separate calls cannot see each other's records, so the repeats are removed here, keeping
        // the first occurrence. The text is moved only once it is known to be new.
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(std::move(r));
      }
    }
    one_hot_records.insert(one_hot_records.end(), sos1_records.begin(), sos1_records.end());
    return one_hot_records;
  };
  auto together = [&](const std::vector<ConstraintHint>& hints) {
    auto mapped = map_constraint_hints(*problem.compiler, hints);
    if (!mapped.ok()) return std::vector<std::string>{"error: " + mapped.error().error.message()};
    return records(mapped.value());
  };
  // Single rows over x[k % 3] and y, every fifth an instantiated or a
  // family source.
  auto rows_of = [](int count) {
    // Forty rows still give just nine records. The one-hot hints on s give three, one for each x[k
    // % 3] with y, and the SOS1 hints on s give three. The instantiated members of f repeat the
    // three that its family gives, so they add nothing to those.
    std::vector<ConstraintHint> hints;
    for (int k = 0; k < count; ++k) {
      const Variables vars = v_or(v_var("x", {h_int(k % 3)}), v_var("y"));
      if (k % 10 == 4) {
        hints.push_back(one_hot(instantiated_source("f", {h_int(k % 3)}), vars));
      } else if (k % 10 == 9) {
        // The family does not use the row's own variables: its body needs x[i] with the family's
        // variable i, so that each member of f gets its own x.
        hints.push_back(one_hot(family_source("f", 3, "i"), v_or(x_at("i"), v_var("y"))));
      } else {
        hints.push_back(k % 2 == 0 ? one_hot(single_source("s"), vars)
                                   : sos1(single_source("s"), c_at("m", {h_int(k % 3)}), vars));
      }
    }
    return hints;
  };
  auto with_unknown_at = [&](int count, int at) {
    std::vector<ConstraintHint> hints = rows_of(count);
    // Replaces one row and leaves the length as it is, so `at` must be below `count`. The bad
    // source can then fall early or late in the list: position 37 of 40 has valid rows on both
    // sides.
    hints[static_cast<std::size_t>(at)] = one_hot(single_source("nowhere"), x_all());
    return hints;
  };
  struct Row {
    const char* what;
    std::vector<ConstraintHint> hints;
    // How many records the list gives; none: it fails.
    std::optional<std::size_t> record_count;
  };
  const Row rows[] = {
      {"forty rows", rows_of(40), 9},
      {"an unknown single source near the end", with_unknown_at(40, 37), std::nullopt},
      {"an unknown single source first", with_unknown_at(40, 0), std::nullopt},
      {"as many rows as the lookups loaded ahead, and one more", rows_of(17), 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The expectation is computed by the slow way, one hint per call, which keeps long lists from
    // having to be written out by hand.
    const std::vector<std::string> expected = one_by_one(row.hints);
    EXPECT_EQ(together(row.hints), expected);
    // Agreement alone would also hold if both ways lost records alike. The fixed count, or the
    // check for an error text, ties the result to a known outcome.
    if (row.record_count) {
      EXPECT_EQ(expected.size(), *row.record_count);
    } else {
      // The size has to be settled before the first element is read, and a single element also
      // shows that no records were returned beside the error.
      ASSERT_EQ(expected.size(), 1u);
      EXPECT_TRUE(expected[0].starts_with("error: ")) << expected[0];
    }
  }
}

}  // namespace hint_mapping_test
}  // namespace corvane::detection
