// The two universes' declaration failures and round trips of every leaf
// value through the engine (the listings and programs at 1 and 15 worker
// threads are in threads/universe_threads_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <limits>
#include <string>
#include <vector>

#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/list_decode.h"
#include "corvane_sarvik/term/optional_type.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/term/universe_steps.h"
#include "corvane_sarvik/tests/universe_fixtures.h"
#include "corvane_sarvik/tests/universe_listing.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/tests/program_text.h"
#include "support/tests/deep_depth.h"

namespace corvane::sarvik_conversion {
namespace universe_test {

using sarvik::EGraph;
using sarvik::Expr;
using sarvik::experimental::new_experimental;
using testing::analysis;
using testing::latex;
using sarvik::program_text::run;
using testing::universe_listing;

using Declare = DeclareResult (*)(EGraph&);

// Folds both outcomes into one string: the literal "ok" on success, the error's message otherwise.
// A test can then rule out success by comparing with "ok", or match the start and end of the
// failure text.
std::string message_of(const DeclareResult& result) { return result.ok() ? "ok" : result.error().message(); }


TEST(UniverseFailures, SecondDeclarationStopsAtTheFirstSort) {
  // The pointers let one body check both universes. Each pass makes its own instances, so the
  // first universe cannot collide with the second.
  for (Declare declare : {&declare_analysis_universe, &declare_latex_universe}) {
    const EGraph fresh = new_experimental();
    EGraph egraph = new_experimental();
    ASSERT_TRUE(declare(egraph).ok());
    // Taken between the two declarations. The comparison at the end shows that the failed repeat
    // added no listed sort, function or rule set, changed no rule count and inserted no rows in
    // the added tables.
    const std::string before = universe_listing(egraph, fresh);
    const std::string message = message_of(declare(egraph));
    // The start and the end are matched separately, so the text between them may change without
    // failing the test.
    EXPECT_TRUE(message.starts_with("Internal error: the e-graph engine failed during constraint detection.\n\n"))
        << message;
    EXPECT_TRUE(message.ends_with("Sort Variable already declared.")) << message;
    EXPECT_EQ(universe_listing(egraph, fresh), before);
  }
}

TEST(UniverseFailures, ConditionFunctionsNeedTheirSorts) {
  EGraph egraph = new_experimental();
  // Two of the needed sorts exist and Expr does not, so the declaration gets partway before it
  // fails.
  ASSERT_TRUE(sort_step(egraph, "Condition").ok());
  ASSERT_TRUE(sort_step(egraph, "Conditions").ok());
  const std::string message = message_of(declare_condition_functions(egraph));
  EXPECT_TRUE(message.ends_with("Undefined sort Expr")) << message;
  // Functions declared before the failure stay in the instance and nothing is rolled back. A
  // caller that gets an error therefore holds a partly declared instance.
  EXPECT_TRUE(egraph.functions().contains("assertMany"));
  EXPECT_TRUE(egraph.functions().contains("assert"));
  EXPECT_FALSE(egraph.functions().contains("have"));
  EXPECT_FALSE(egraph.functions().contains("belong_to"));
}

TEST(UniverseFailures, ATakenNameStopsItsStep) {
  EGraph taken = new_experimental();
  // Takes the name BelongTo with a constructor of an unrelated sort. The empty string asserted
  // here means that the setup program ran and printed nothing.
  ASSERT_EQ(run(taken, "(sort Pre) (constructor BelongTo () Pre)"), "");
  EXPECT_NE(message_of(declare_analysis_universe(taken)), "ok");
  // Let was declared before the clash and remains, while SuchThat and the other names below were
  // never reached. These checks pin the declaration order, so reordering the declarations can fail
  // them.
  EXPECT_TRUE(taken.functions().contains("Let"));
  EXPECT_FALSE(taken.functions().contains("SuchThat"));
  EXPECT_FALSE(taken.functions().contains("universe_Condition"));
  EXPECT_FALSE(taken.functions().contains("cost_table_Let"));
  EXPECT_FALSE(taken.functions().contains("NilConditions"));

  // The same check with a clash further on: MkTypes is already in place when OptionalType_none is
  // refused, and neither OptionalType_some nor MkNoExt follows.
  EGraph none = new_experimental();
  ASSERT_EQ(run(none, "(sort Pre) (constructor OptionalType_none () Pre)"), "");
  EXPECT_NE(message_of(declare_analysis_universe(none)), "ok");
  EXPECT_TRUE(none.functions().contains("MkTypes"));
  EXPECT_FALSE(none.functions().contains("OptionalType_some"));
  EXPECT_FALSE(none.functions().contains("MkNoExt"));
}

// to_expr, then extract from the instance, then from_term: equal.
template <class T, class Codec = Term<T>>
void expect_round_trip(EGraph& egraph, const T& value, const char* what) {
  // The result is a pair whose two halves are handed to the extraction together. The ASSERT macros
  // return only from this helper, so after a failure the caller goes on with its next value, and
  // `what` tells which kind of value failed.
  auto inserted = egraph.eval_expr(Codec::to_expr(value));
  ASSERT_TRUE(inserted.ok()) << what << ": " << inserted.error().to_string();
  auto best = egraph.extract_cheapest_term(inserted.value().first, inserted.value().second);
  ASSERT_TRUE(best.ok()) << what;
  // The decoder reads from the term store that extraction returned, so `best` has to outlive this
  // call.
  auto back = Codec::from_term(best.value().termdag, best.value().term);
  ASSERT_TRUE(back.ok()) << what << ": " << back.error().message();
  EXPECT_EQ(back.value(), value) << what;
}

// Gives a plain vector of strings the to_expr and from_term pair that expect_round_trip asks of a
// codec. Both directions use the sort from strs_list_sort, so they cannot disagree about its
// layout.
struct StrsCodec {
  static Expr to_expr(const std::vector<std::string>& v) { return vec_to_expr(strs_list_sort().name, strs_list_sort().repr, v, &Term<std::string>::to_expr); }
  static ConversionResult<std::vector<std::string>> from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
    return strs_from_term(dag, id);
  }
};

// A list sort "Stages" over "Stage" through the universes' step kinds.
const ListSort& stages_sort() {
  // Built once and handed out by reference. The sort and constructor names must match those that
  // linked_list_constructor_step declares for "Stages", or the encoded terms would name unknown
  // constructors.
  static const ListSort sort{"Stages", VecRepr::list(ListConstructors{"NilStages", "ConsStages"})};
  return sort;
}
struct StagesCodec {
  static Expr to_expr(const std::vector<ast::Stage>& v) {
    return vec_to_expr(stages_sort().name, stages_sort().repr, v, &Term<ast::Stage>::to_expr);
  }
  static ConversionResult<std::vector<ast::Stage>> from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
    return vec_from_term(stages_sort(), dag, id, &Term<ast::Stage>::from_term);
  }
};

// A small payload type that lets the optional codec be tested without a full type term.
enum class FixtureType { Bool, String };
struct FixtureTypeCodec {
  static Expr to_expr(FixtureType t) { return sarvik::prelude::call(t == FixtureType::Bool ? "BoolTy" : "StringTy", {}); }
  static ConversionResult<FixtureType> from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
    // The rows follow the order of the enumerators, and their first strings are the constructor
    // names that to_expr calls. Keep all three in step when adding a value.
    static constexpr std::array<VariantShape, 2> kShapes{{{"BoolTy", "Bool", 0}, {"StringTy", "String", 0}}};
    return read_unit_enum<FixtureType>(dag, id, kShapes, "CVType");
  }
};

TEST(UniverseRoundTrips, EveryLeafComesBackEqual) {
  for (bool is_analysis : {true, false}) {
    EGraph egraph = is_analysis ? analysis() : latex();
    // Stages is added on top of the finished universe, sort first, because the constructors of the
    // next step refer to it.
    ASSERT_TRUE(sort_step(egraph, "Stages").ok());
    ASSERT_TRUE(linked_list_constructor_step(egraph, "Stages", "Stage").ok());
    // One instance serves all the values below, so each must stay distinct from those inserted
    // before it. The two limits check that no bit of the signed range is lost.
    for (std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()}) {
      expect_round_trip(egraph, v, "i64");
    }
    // The largest unsigned value lies above the int64 maximum, so a codec that clamped or rejected
    // large values would fail here.
    for (std::uint64_t v : {std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max()}) expect_round_trip(egraph, v, "usize");
    for (double v : {2.5, 1e300}) expect_round_trip(egraph, v, "f64");
    for (bool v : {true, false}) expect_round_trip(egraph, v, "bool");
    // Covers empty text, a space, a two-byte UTF-8 character, and a quote with a backslash, which
    // would break if text were printed and read back without escaping.
    for (std::string v : {"", "a b", "\xc3\xa9", "q\"b\\s"}) expect_round_trip(egraph, v, "text");
    expect_round_trip(egraph, Symbol::intern("sym"), "symbol");
    expect_round_trip(egraph, sarvik_ast::Nonce{-17}, "nonce");
    // The two variables named "i" differ only in their numbers, so a codec that dropped those
    // would not return both correctly. The last one puts both numbers at a limit of their types.
    for (const sarvik_ast::Variable& v :
         {sarvik_ast::Variable{Symbol::intern("x"), 0, {0}}, sarvik_ast::Variable{Symbol::intern("i"), 2, {-17}},
          sarvik_ast::Variable{Symbol::intern("i"), std::numeric_limits<std::uint64_t>::max(),
                               {std::numeric_limits<std::int64_t>::min()}}}) {
      expect_round_trip(egraph, v, "Var");
    }
    if (is_analysis) expect_round_trip(egraph, sarvik_ast::NoExt{}, "NoExt");
    // The enumerators here and in the next two loops are listed by hand, so a new one is tested
    // only once it is added.
    for (ast::Stage v : {ast::Stage::Static, ast::Stage::Dynamic}) expect_round_trip(egraph, v, "Stage");
    for (ast::ScalarKind v : {ast::ScalarKind::Binary, ast::ScalarKind::Natural, ast::ScalarKind::Integer,
                              ast::ScalarKind::Float}) {
      expect_round_trip(egraph, v, "ScalarKind");
    }
    for (ast::OverloadedFoldOp v : {ast::OverloadedFoldOp::Sum, ast::OverloadedFoldOp::Prod,
                                    ast::OverloadedFoldOp::Min, ast::OverloadedFoldOp::Max}) {
      expect_round_trip(egraph, v, "FoldOp");
    }
    for (const std::vector<std::string>& v :
         {std::vector<std::string>{}, std::vector<std::string>{"a"}, std::vector<std::string>{"a", "b", "c"}}) {
      expect_round_trip<std::vector<std::string>, StrsCodec>(egraph, v, "Strs");
    }
    // Pins the printed form of an empty list: the wrapper constructor stays around an empty
    // vector.
    EXPECT_EQ(run(egraph, "(extract (MkStrs (vec-empty)))"), "(MkStrs (vec-empty))\n");
    // The second list becomes ConsStages(Static, ConsStages(Dynamic, ConsStages(Static,
    // NilStages))). The repeated element checks that equal entries are not merged away.
    for (const std::vector<ast::Stage>& v : {std::vector<ast::Stage>{},
                                             std::vector<ast::Stage>{ast::Stage::Static, ast::Stage::Dynamic,
                                                                     ast::Stage::Static}}) {
      expect_round_trip<std::vector<ast::Stage>, StagesCodec>(egraph, v, "Stages");
    }
    using Optional = OptionalTypeTerm<FixtureType, FixtureTypeCodec>;
    for (const std::optional<FixtureType>& v :
         {std::optional<FixtureType>{}, std::optional<FixtureType>{FixtureType::String}}) {
      expect_round_trip<std::optional<FixtureType>, Optional>(egraph, v, "OptionalType");
    }
  }
}

// The cells of a list term as a term store, innermost first, without
// recursion: what extraction would hand back for it.
sarvik::TermId chain_to_terms(const Expr& list, sarvik::TermDag& dag) {
  std::vector<const Expr*> cells;
  // Follows the second argument from cell to cell, so each call other than NilStages must have two
  // arguments. The stored pointers point into `list`, which must stay alive and unchanged.
  for (const Expr* at = &list; at->as_call().head != "NilStages"; at = &at->as_call().args[1]) cells.push_back(at);
  sarvik::TermId rest = dag.app("NilStages", {});
  // A cell needs the id of its tail, hence the reverse walk. For [Static, Dynamic] it adds the
  // Dynamic cell over NilStages, then the Static cell over that. An empty list skips both loops
  // and yields NilStages.
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    // Copies only the head of the element, which is enough for stages because they have no
    // arguments. Elements with arguments would lose them here.
    const sarvik::TermId element = dag.app((*it)->as_call().args[0].as_call().head, {});
    rest = dag.app("ConsStages", {element, rest});
  }
  return rest;
}

// At the full deep depth the list is encoded, decoded and dropped without
// the C stack growing. The engine's own round trip runs at 10^5 cells: its
// insertion costs about 5.7 KiB and 80 us per cell (action lowering), so a
// 10^6-cell insertion needs some 6 GiB, more than a test may take on a
// shared machine.
TEST(UniverseRoundTrips, DeepStagesList) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  std::vector<ast::Stage> stages(depth, ast::Stage::Static);
  // Positions 0, 3, 6 and so on become Dynamic, so the elements are not all alike and a shift by
  // one cell shows up in the comparison.
  for (std::size_t i = 0; i < depth; i += 3) stages[i] = ast::Stage::Dynamic;
  {
    // The enclosing block ends the life of the deep expression and its term store before the
    // engine part starts. Their destruction at full depth is part of what is tested.
    const Expr encoded = StagesCodec::to_expr(stages);
    sarvik::TermDag dag;
    const sarvik::TermId id = chain_to_terms(encoded, dag);
    auto decoded = StagesCodec::from_term(dag, id);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), stages);
  }
  // Only ever shortens the list: a depth of 1,000,000 becomes 100,000, and a depth of 5,000 stays
  // as it is.
  stages.resize(std::min<std::size_t>(depth, 100'000));
  EGraph egraph = analysis();
  ASSERT_TRUE(sort_step(egraph, "Stages").ok());
  ASSERT_TRUE(linked_list_constructor_step(egraph, "Stages", "Stage").ok());
  expect_round_trip<std::vector<ast::Stage>, StagesCodec>(egraph, stages, "deep Stages");
}

}  // namespace universe_test
}  // namespace corvane::sarvik_conversion
