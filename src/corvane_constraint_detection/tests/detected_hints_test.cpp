// The detected-hint values: their engine declarations, their round trips
// through an analysis-universe instance, the decoders' refusals with their
// exact texts, the debug forms, the read-back of hint_detected rows, and
// union chains 10^6 deep.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/run/decoded_hints.h"
#include "corvane_constraint_detection/vocabulary/detected_hint_terms.h"
#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "corvane_sarvik/tests/term_store.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/term/universe_steps.h"
#include "sarvik-experimental/extended_egraph.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"
#include "support/log.h"

namespace corvane::detection {
namespace detected_hints_test {

using sarvik_conversion::Term;
using sarvik_conversion::testing::add_to_store;
using sarvik_conversion::testing::parse_term;
namespace ex = sarvik_ast::expr;

// Checks hint values by writing them as engine expressions, by decoding terms parsed from text,
// and by reading back printed rows of hint_detected. The small helpers build the expected values,
// which are compared with == so that the tests do not rest on printed text alone. Most tests
// decode from a local TermDag, and a term id has meaning only in the store that made it. The deep
// tests at the end repeat decoding, comparing and copying on chains long enough to exhaust the
// stack if a step recursed once per level.
Symbol sym(const char* s) { return Symbol::intern(s); }
HintExpr fvar(const char* name) { return HintExpr::make(ex::FVar{HeldSymbol(sym(name))}); }
HintExpr scalar(double v) { return HintExpr::make(ex::Scalar{v}); }
// The empty third member is the extension slot, which is written as (MkNoExt).
HintCondition belong_to(HintExpr element, HintExpr set) {
  using BelongTo = sarvik_ast::cond::BelongTo<sarvik_ast::AnalysisUniverse>;
  return HintCondition{BelongTo{std::move(element), std::move(set), {}}};
}
ConstraintDomain single() { return ConstraintDomain{domain::Single{}}; }
// The set comes first and the index second, the order in which the term and the debug form show
// them.
ConstraintDomain family(const char* set, const char* index) {
  return ConstraintDomain{domain::Family{fvar(set), fvar(index)}};
}
ConstraintDomain instantiated(std::vector<HintExpr> subs) {
  return ConstraintDomain{domain::Instantiated{std::move(subs)}};
}
ConstraintInstance instance(std::string name, std::vector<HintExpr> subs) {
  return ConstraintInstance{std::move(name), std::move(subs)};
}

// Throws on failure because a function that returns a value cannot use ASSERT. GoogleTest reports
// the exception as a failure of the calling test.
sarvik::EGraph analysis_instance() {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  auto declared = sarvik_conversion::declare_analysis_universe(egraph);
  if (!declared.ok()) throw std::runtime_error(declared.error().message());
  return egraph;
}

// "ok" or the decoder's message for the term written as text.
template <class T>
std::string decode_message(const char* text) {
  // The store lives only for this call. Returning the message as a string leaves nothing that
  // refers to it.
  sarvik::TermDag dag;
  auto decoded = Term<T>::from_term(dag, parse_term(dag, text));
  // Returning "ok" turns an unexpected success into an ordinary text mismatch in the table of
  // cases.
  return decoded.ok() ? "ok" : decoded.error().message();
}

TEST(DetectedHintVocabulary, AnalysisUniverseDeclaresOneConstructorPerVariant) {
  const sarvik::EGraph egraph = analysis_instance();
  // The schemas are the declared input sorts in parentheses followed by the output sort.
  // ConstraintSources is a set sort and has no constructor of its own, so it appears only inside
  // the schemas.
  const std::vector<std::pair<std::string, std::string>> constructors = {
      {"Single", "() ConstraintDomain"},
      {"Family", "(Expr Expr) ConstraintDomain"},
      {"Instantiated", "(Exprs) ConstraintDomain"},
      {"MkConstraintSource", "(String ConstraintDomain) ConstraintSource"},
      {"MkConstraintInstance", "(String Exprs) ConstraintInstance"},
      {"ConstrsInstance", "(ConstraintInstance) ConstraintInstances"},
      {"ConstrsUnion", "(ConstraintInstances ConstraintInstances) ConstraintInstances"},
      {"ConstrsFamily", "(Conditions ConstraintInstances) ConstraintInstances"},
      {"ConstrsEmpty", "() ConstraintInstances"},
      {"VarsVar", "(String Exprs) Variables"},
      {"VarsFamily", "(Conditions Variables) Variables"},
      {"VarsSet", "(String) Variables"},
      {"VarsUnion", "(Variables Variables) Variables"},
      {"OneHot", "(ConstraintSources Variables) ConstraintHint"},
      {"Sos1", "(ConstraintSources ConstraintInstances Variables) ConstraintHint"},
  };
  for (const auto& [name, schema] : constructors) {
    const auto it = egraph.functions().find(name);
    // Must stop here when the name is missing, because the iterator is dereferenced next.
    ASSERT_NE(it, egraph.functions().end()) << name;
    const sarvik::ResolvedFunctionDecl& decl = it->second.decl;
    std::string inputs;
    // The separator goes in front of later inputs only, so two inputs give "Expr Expr" and none
    // give "()".
    for (const std::string& input : decl.schema.input) inputs += (inputs.empty() ? "" : " ") + input;
    EXPECT_EQ("(" + inputs + ") " + decl.schema.output, schema) << name;
    EXPECT_FALSE(decl.cost.has_value()) << name;
    // The round trips below get their terms by extraction, and a constructor barred from it could
    // not come back.
    EXPECT_FALSE(decl.unextractable) << name;
  }
}

TEST(DetectedHintVocabulary, DeclaringTheSetSortAgainFailsWithTheEnginesText) {
  sarvik::EGraph egraph = analysis_instance();
  // analysis_instance has already declared this sort, so a single further call is enough to
  // provoke the refusal.
  auto again = sarvik_conversion::set_sort_step(egraph, "ConstraintSources", "ConstraintSource");
  ASSERT_FALSE(again.ok());
  // Only the end of the message is compared, which leaves room for text placed in front of the
  // engine's own.
  EXPECT_TRUE(again.error().message().ends_with("Sort ConstraintSources already declared.")) << again.error().message();
}

TEST(DetectedHintVocabulary, HintKindTexts) {
  EXPECT_EQ(constraint_hint_name_text(ConstraintHintName::OneHot), "one-hot");
  EXPECT_EQ(constraint_hint_name_text(ConstraintHintName::Sos1), "SOS1");
  // The kind is not passed in: it follows from the alternative that the hint holds.
  const ConstraintHint one_hot{hint::OneHot{{}, Variables::set(sym("x"))}};
  const ConstraintHint sos1{hint::Sos1{{}, ConstraintInstances::empty(), Variables::set(sym("x"))}};
  EXPECT_EQ(one_hot.kind(), ConstraintHintName::OneHot);
  EXPECT_EQ(sos1.kind(), ConstraintHintName::Sos1);
}

// A source orders by name, then by domain (Single < Family < Instantiated);
// the set keeps them ascending and collapses equal ones.
TEST(DetectedHintVocabulary, SourcesAreAscendingAndDistinct) {
  // Six entries go in and five come out, because ("b", Single) appears twice. Where name and
  // variant agree, the subscripts decide, so 1.0 comes before 2.0.
  const ConstraintSources sources{{"b", single()},
                                  {"a", instantiated({scalar(2.0)})},
                                  {"a", family("D", "i")},
                                  {"a", single()},
                                  {"a", instantiated({scalar(1.0)})},
                                  {"b", single()}};
  const std::vector<ConstraintSource> expected{{"a", single()},
                                               {"a", family("D", "i")},
                                               {"a", instantiated({scalar(1.0)})},
                                               {"a", instantiated({scalar(2.0)})},
                                               {"b", single()}};
  // Copied into a vector so that the comparison covers the iteration order as well as the members.
  EXPECT_EQ(std::vector<ConstraintSource>(sources.begin(), sources.end()), expected);
}

// to_expr, insert into an analysis-universe instance, extract, from_term.
template <class T>
void expect_round_trip(sarvik::EGraph& egraph, const T& value, const std::string& printed) {
  const sarvik::Expr expr = Term<T>::to_expr(value);
  // Fixes the written form separately, because an encoder and decoder that were wrong in the same
  // way would still round-trip.
  EXPECT_EQ(expr.to_string(), printed);
  auto inserted = egraph.eval_expr(expr);
  // An ASSERT in this helper returns from the helper only, so the calling test goes on to its next
  // value.
  ASSERT_TRUE(inserted.ok()) << printed << ": " << inserted.error().to_string();
  // eval_expr yields a pair whose two parts together identify the inserted value, and extraction
  // needs both.
  auto best = egraph.extract_cheapest_term(inserted.value().first, inserted.value().second);
  ASSERT_TRUE(best.ok()) << printed;
  // The extracted term belongs to the store returned with it, so it must be decoded against that
  // store.
  auto back = Term<T>::from_term(best.value().termdag, best.value().term);
  ASSERT_TRUE(back.ok()) << printed << ": " << back.error().message();
  EXPECT_TRUE(back.value() == value) << printed << " came back as " << ast::debug(back.value());
}

TEST(DetectedHintVocabulary, EncodableValuesRoundTripThroughTheEngine) {
  // The values share one instance, which is fine because no rules run that could make two of them
  // equal.
  sarvik::EGraph egraph = analysis_instance();
  expect_round_trip(egraph, single(), "(Single )");
  expect_round_trip(egraph, family("D", "i"), "(Family (FVar \"D\") (FVar \"i\"))");
  expect_round_trip(egraph, instantiated({}), "(Instantiated (NilExprs ))");
  expect_round_trip(egraph, instantiated({scalar(1.0), fvar("j")}),
                    "(Instantiated (ConsExprs (Scalar 1.0) (ConsExprs (FVar \"j\") (NilExprs ))))");
  expect_round_trip(egraph, ConstraintSource{"c", single()}, "(MkConstraintSource \"c\" (Single ))");
  expect_round_trip(egraph, ConstraintSources{}, "(set-of )");
  // Given as b, a and printed as a, b: the set has sorted its members before they are written.
  expect_round_trip(egraph, ConstraintSources{{"b", single()}, {"a", family("D", "i")}},
                    "(set-of (MkConstraintSource \"a\" (Family (FVar \"D\") (FVar \"i\"))) "
                    "(MkConstraintSource \"b\" (Single )))");
  expect_round_trip(egraph, instance("big_m", {}), "(MkConstraintInstance \"big_m\" (NilExprs ))");
  expect_round_trip(egraph, instance("big_m", {scalar(3.0)}),
                    "(MkConstraintInstance \"big_m\" (ConsExprs (Scalar 3.0) (NilExprs )))");
  expect_round_trip(egraph, ConstraintInstances::empty(), "(ConstrsEmpty )");
  // Nests a family inside a union, so the encoder has to handle a condition list and an inner body
  // as well as plain leaves.
  expect_round_trip(
      egraph,
      ConstraintInstances::union_of(
          ConstraintInstances::instance(instance("m", {scalar(0.0)})),
          ConstraintInstances::family({belong_to(fvar("k"), fvar("K"))},
                                      ConstraintInstances::instance(instance("m", {fvar("k")})))),
      "(ConstrsUnion (ConstrsInstance (MkConstraintInstance \"m\" (ConsExprs (Scalar 0.0) (NilExprs )))) "
      "(ConstrsFamily (ConsConditions (BelongTo (FVar \"k\") (FVar \"K\") (MkNoExt )) (NilConditions )) "
      "(ConstrsInstance (MkConstraintInstance \"m\" (ConsExprs (FVar \"k\") (NilExprs ))))))");
}

TEST(DetectedHintVocabulary, DecodingRefusesTermsOutsideTheVocabulary) {
  // Arity messages name the type or its variant and not the engine's head: a faulty VarsSet term
  // is reported as `Set`, and MkConstraintSource as `ConstraintSource`.
  const std::string arity = "Internal error: arity mismatch in the e-graph engine: term ";
  const std::string unexpected = "Internal error: unexpected term in the e-graph engine: expected ";
  // Three kinds of refusal are covered: a known head with the wrong number of arguments, a head or
  // literal that does not fit the type, and a fault inside an argument. Quoted terms are the
  // engine's rendering and not the input text, so (Single) comes back as (Single ). In the set
  // with a stray (Single), the valid first member does not save the whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {decode_message<ConstraintSource>("(MkConstraintSource \"a\")"),
       arity + "`ConstraintSource` expects 2 arguments, got 1."},
      {decode_message<ConstraintSource>("(MkConstraintSource 1 (Single))"), unexpected + "string literal, got `1`."},
      {decode_message<ConstraintSource>("(ConstraintSource \"a\" (Single))"),
       unexpected + "ConstraintSource, got `(ConstraintSource \"a\" (Single ))`."},
      {decode_message<ConstraintDomain>("(Single x)"), arity + "`Single` expects 0 arguments, got 1."},
      {decode_message<ConstraintDomain>("(Instantiated)"), arity + "`Instantiated` expects 1 arguments, got 0."},
      {decode_message<ConstraintDomain>("x"), unexpected + "ConstraintDomain, got `x`."},
      {decode_message<Variables>("(VarsSet \"a\" \"b\")"), arity + "`Set` expects 1 arguments, got 2."},
      {decode_message<Variables>("(VarsVar \"x\")"), arity + "`Var` expects 2 arguments, got 1."},
      {decode_message<Variables>("(VarsFamily (NilConditions))"), arity + "`Family` expects 2 arguments, got 1."},
      {decode_message<Variables>("(VarsUnion (VarsSet \"x\"))"), arity + "`Union` expects 2 arguments, got 1."},
      {decode_message<Variables>("(Set \"x\")"), unexpected + "Variables, got `(Set \"x\")`."},
      // The first failure, reading left to right, is the result.
      {decode_message<Variables>("(VarsUnion (VarsSet 1) (VarsSet \"y\" \"z\"))"),
       unexpected + "string literal, got `1`."},
      // An element decoder's error comes back unchanged.
      {decode_message<Variables>("(VarsVar \"x\" (ConsExprs (Bogus) (NilExprs)))"),
       unexpected + "CVExpr, got `(Bogus )`."},
      {decode_message<ConstraintInstance>("(MkConstraintInstance \"c\")"),
       arity + "`ConstraintInstance` expects 2 arguments, got 1."},
      {decode_message<ConstraintInstances>("(ConstrsEmpty x)"), arity + "`Empty` expects 0 arguments, got 1."},
      {decode_message<ConstraintInstances>("(ConstrsInstance)"), arity + "`Instance` expects 1 arguments, got 0."},
      {decode_message<ConstraintInstances>("(ConstrsFamily (NilConditions) 7)"),
       unexpected + "ConstraintInstances, got `7`."},
      {decode_message<ConstraintHint>("(Sos1 (set-of) (ConstrsEmpty))"), arity + "`Sos1` expects 3 arguments, got 2."},
      {decode_message<ConstraintHint>("(OneHot (set-of))"), arity + "`OneHot` expects 2 arguments, got 1."},
      {decode_message<ConstraintHint>("(OneHot (set-of) 1)"), unexpected + "Variables, got `1`."},
      {decode_message<ConstraintHint>("(Sos1 (set-of) (VarsSet \"x\") (VarsSet \"x\"))"),
       unexpected + "ConstraintInstances, got `(VarsSet \"x\")`."},
      {decode_message<ConstraintHint>("\"OneHot\""), unexpected + "ConstraintHint, got `\"OneHot\"`."},
      {decode_message<ConstraintSources>("(set-empty x)"),
       unexpected + "(set-of ...) or (set-empty), got `(set-empty x)`."},
      {decode_message<ConstraintSources>("(vec-of)"), unexpected + "(set-of ...) or (set-empty), got `(vec-of )`."},
      {decode_message<ConstraintSources>("(set-of (MkConstraintSource \"a\" (Single)) (Single))"),
       unexpected + "ConstraintSource, got `(Single )`."},
  };
  // The messages were computed while the table was built, so this loop only compares and one
  // mismatch does not hide the rest.
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(DetectedHintVocabulary, SetsOfSourcesDecode) {
  const ConstraintSource a{"a", single()};
  // Both spellings of the empty set decode alike. A repeated member collapses to one, and members
  // written b, a equal the set built from them in either order.
  const std::vector<std::pair<const char*, ConstraintSources>> cases = {
      {"(set-of)", {}},
      {"(set-empty)", {}},
      {"(set-of (MkConstraintSource \"a\" (Single)) (MkConstraintSource \"a\" (Single)))", {a}},
      {"(set-of (MkConstraintSource \"b\" (Single)) (MkConstraintSource \"a\" (Single)))", {{"b", single()}, a}},
  };
  for (const auto& [text, expected] : cases) {
    // Each text gets its own store, so no case can rely on terms left by an earlier one.
    sarvik::TermDag dag;
    auto decoded = Term<ConstraintSources>::from_term(dag, parse_term(dag, text));
    ASSERT_TRUE(decoded.ok()) << text << ": " << decoded.error().message();
    EXPECT_TRUE(decoded.value() == expected) << text;
  }
}

TEST(DetectedHintVocabulary, HintsDecode) {
  sarvik::TermDag dag;
  // Both hints are parsed into the same store. The decoded values must not depend on what else it
  // holds.
  auto one_hot = Term<ConstraintHint>::from_term(
      dag, parse_term(dag,
                      "(OneHot (set-of (MkConstraintSource \"c\" (Instantiated (ConsExprs (Scalar 1.0) (NilExprs))))) "
                      "(VarsFamily (ConsConditions (BelongTo (FVar \"j\") (FVar \"J\") (MkNoExt)) (NilConditions)) "
                      "(VarsVar \"x\" (ConsExprs (FVar \"j\") (NilExprs)))))"));
  ASSERT_TRUE(one_hot.ok()) << one_hot.error().message();
  // Shows how text and value correspond: the one-element condition list becomes a vector with one
  // BelongTo, and the subscript list of x becomes {j}.
  const ConstraintHint expected_one_hot{
      hint::OneHot{{{"c", instantiated({scalar(1.0)})}},
                   Variables::family({belong_to(fvar("j"), fvar("J"))}, Variables::var(sym("x"), {fvar("j")}))}};
  EXPECT_TRUE(one_hot.value() == expected_one_hot) << ast::debug(one_hot.value());

  // Uses set-empty for the sources where the first hint used set-of, so both spellings are also
  // read inside a hint.
  auto sos1 = Term<ConstraintHint>::from_term(
      dag, parse_term(dag,
                      "(Sos1 (set-empty) (ConstrsInstance (MkConstraintInstance \"m\" (NilExprs))) "
                      "(VarsUnion (VarsSet \"y\") (VarsVar \"z\" (NilExprs))))"));
  ASSERT_TRUE(sos1.ok()) << sos1.error().message();
  const ConstraintHint expected_sos1{
      hint::Sos1{{}, ConstraintInstances::instance(instance("m", {})),
                 Variables::union_of(Variables::set(sym("y")), Variables::var(sym("z"), {}))}};
  EXPECT_TRUE(sos1.value() == expected_sos1) << ast::debug(sos1.value());
  // Hints of different kinds must compare unequal rather than fail.
  EXPECT_FALSE(sos1.value() == expected_one_hot);
}

TEST(DetectedHintVocabulary, DebugForms) {
  // The field names are part of the expected text and differ between similar types: a family of
  // variables has `condition` and a family of instances `conditions`, while a variable has `subs`
  // and an instance `subscripts`. Changing one to match the other changes the output.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {ast::debug(single()), "Single"},
      {ast::debug(family("D", "i")), "Family { domain: FVar(\"D\"), elements: FVar(\"i\") }"},
      {ast::debug(instantiated({scalar(1.0)})), "Instantiated { subscripts: [Scalar(1.0)] }"},
      {ast::debug(ConstraintSource{"c", single()}), "ConstraintSource { name: \"c\", domain: Single }"},
      {ast::debug(ConstraintSources{}), "ConstraintSources({})"},
      {ast::debug(ConstraintSources{{"b", single()}, {"a", single()}}),
       "ConstraintSources({ConstraintSource { name: \"a\", domain: Single }, "
       "ConstraintSource { name: \"b\", domain: Single }})"},
      {ast::debug(instance("m", {scalar(2.0)})), "ConstraintInstance { name: \"m\", subscripts: [Scalar(2.0)] }"},
      {ast::debug(ConstraintInstances::empty()), "Empty"},
      {ast::debug(ConstraintInstances::union_of(ConstraintInstances::instance(instance("m", {})),
                                                ConstraintInstances::family({}, ConstraintInstances::empty()))),
       "Union { left: Instance { instance: ConstraintInstance { name: \"m\", subscripts: [] } }, "
       "right: Family { conditions: [], body: Empty } }"},
      {ast::debug(Variables::union_of(Variables::var(sym("x"), {scalar(0.0)}),
                                      Variables::family({}, Variables::set(sym("y"))))),
       "Union { left: Var { var: \"x\", subs: [Scalar(0.0)] }, "
       "right: Family { condition: [], body: Set { body: \"y\" } } }"},
      {ast::debug(ConstraintHint{hint::OneHot{{}, Variables::set(sym("x"))}}),
       "OneHot { sources: ConstraintSources({}), binary_sum: Set { body: \"x\" } }"},
      {ast::debug(ConstraintHint{hint::Sos1{{}, ConstraintInstances::empty(), Variables::set(sym("x"))}}),
       "Sos1 { binary_var_source: ConstraintSources({}), big_m_source: Empty, variables: Set { body: \"x\" } }"},
      {ast::debug(ConstraintInstances::empty(), true), "Empty"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// The rows of a print of hint_detected as the engine gives them, with an
// undecodable row put between the two real ones.
TEST(DetectedHintReading, SkipsARowThatDoesNotDecodeAndKeepsRowOrder) {
  // The shared instance declares only the vocabulary, so the program below has to declare the
  // hint_detected relation itself.
  sarvik::EGraph egraph = analysis_instance();
  auto printed = egraph.parse_and_run_program(
      std::nullopt,
      "(relation hint_detected (ConstraintHint))"
      "(hint_detected (OneHot (set-of (MkConstraintSource \"a\" (Single))) (VarsSet \"x\")))"
      "(hint_detected (OneHot (set-of (MkConstraintSource \"b\" (Single))) (VarsSet \"y\")))"
      "(print-function hint_detected)");
  ASSERT_TRUE(printed.ok()) << printed.error().to_string();
  ASSERT_FALSE(printed.value().empty());
  // The print is the last command, so its output is the last entry. The pointer is null for any
  // other kind of output.
  const auto* engine_rows = printed.value().back().get_if<sarvik::CommandOutput::PrintFunction>();
  ASSERT_NE(engine_rows, nullptr);
  // The insertion and the reads at rows 0 and 2 below depend on exactly two real rows.
  ASSERT_EQ(engine_rows->rows.size(), 2u);
  // Works on a copy because the engine's output is const here, and a row is about to be added.
  sarvik::CommandOutput::PrintFunction rows = *engine_rows;
  // Parsed into the copy's own store, so that its id is valid beside the ids of the real rows.
  // VarsSet needs a name, so the 3 makes the decoder refuse.
  const sarvik::TermId bad = parse_term(rows.termdag, "(OneHot (set-of) (VarsSet 3))");
  const sarvik::TermId bad_call = rows.termdag.app("hint_detected", {bad});
  // Position 1 puts the bad row between the real ones, which end up at 0 and 2. A reader that
  // stopped at the first failure would lose the last hint.
  rows.rows.insert(rows.rows.begin() + 1, {bad_call, bad_call});
  auto expected_at = [&](std::size_t row) {
    // A row's term is the call (hint_detected hint), so the hint is the call's first child.
    const sarvik::Term& call = rows.termdag.get(rows.rows[row].first);
    return Term<ConstraintHint>::from_term(rows.termdag, call.children()[0]).value();
  };
  // Taken from the rows instead of assuming that a comes before b, since the engine decides the
  // row order. Both must be read before the rows are moved away below.
  const ConstraintHint first = expected_at(0);
  const ConstraintHint last = expected_at(2);

  // Must exist before decoded_hints runs, or the message about the skipped row is missed.
  ScopedLogCapture capture;
  const std::vector<ConstraintHint> hints = decoded_hints(DetectedHintRows({sarvik::CommandOutput(std::move(rows))}));
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_TRUE(hints[0] == first);
  EXPECT_TRUE(hints[1] == last);
  // Without this the order checks above would prove nothing, as two equal hints could be swapped
  // unnoticed.
  EXPECT_FALSE(first == last);
  // The skipped row must leave exactly one debug message, which gives both the term and the
  // decoder's reason.
  EXPECT_EQ(capture.messages(LogLevel::Debug, "corvane_constraint_detection"),
            std::vector<std::string>{"skipped a detected hint that does not decode: (OneHot (set-of) (VarsSet 3)): "
                                     "Internal error: unexpected term in the e-graph engine: expected string literal, "
                                     "got `3`."});
}

// A union chain deep_test_depth() deep, left-nested as a sum built by a loop is, in a
// term store; `leaf(i)` is the i-th right operand.
sarvik::TermId deep_chain(sarvik::TermDag& dag, const char* union_head, sarvik::TermId first,
                          const std::function<sarvik::TermId(std::size_t)>& leaf) {
  sarvik::TermId at = first;
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  // Each step makes the chain so far the left operand of a new union. Two steps give (U (U first
  // leaf0) leaf1), so `first` ends up at the very bottom.
  for (std::size_t i = 0; i < depth; ++i) at = dag.app(union_head, {at, leaf(i)});
  return at;
}

// The end of the test matters too: the decoded, built, copied and differing chains are destroyed
// there, and a destructor that recursed along the left side would run out of stack.
TEST(DetectedHintDeepValues, VariablesChainDecodesComparesCopiesAndDies) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  sarvik::TermDag dag;
  const sarvik::TermId x = parse_term(dag, "(VarsSet \"x\")");
  std::vector<sarvik::TermId> leaves;
  // Seven distinct leaves used in rotation keep the store small, while neighbouring levels still
  // differ. A decoder that mixed up adjacent leaves would therefore be noticed.
  for (int k = 0; k < 7; ++k) {
    leaves.push_back(parse_term(dag, "(VarsVar \"y\" (ConsExprs (Scalar " + std::to_string(k) + ".0) (NilExprs)))"));
  }
  const sarvik::TermId root = deep_chain(dag, "VarsUnion", x, [&](std::size_t i) { return leaves[i % 7]; });
  auto decoded = Term<Variables>::from_term(dag, root);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message();

  std::vector<HintExpr> subscripts;
  // Reuses seven subscript expressions, matching the parsed leaves 0.0 to 6.0, instead of making a
  // new one per level.
  for (int k = 0; k < 7; ++k) subscripts.push_back(scalar(k));
  Variables built = Variables::set(sym("x"));
  for (std::size_t i = 0; i < depth; ++i) {
    // Each step passes in the whole chain built so far. If copying it walked the chain, this loop
    // would take quadratic time.
    built = Variables::union_of(built, Variables::var(sym("y"), {subscripts[i % 7]}));
  }
  EXPECT_TRUE(decoded.value() == built);
  // Copying and then comparing the copy must also work at full depth without one stack frame per
  // level.
  const Variables copy = built;
  EXPECT_TRUE(copy == decoded.value());
  // One leaf differs, at the bottom of the chain.
  Variables other = Variables::set(sym("z"));
  // The right operands are the same as before, so only the innermost `z` in place of `x` tells the
  // chains apart. The comparison has to reach the bottom to answer false.
  for (std::size_t i = 0; i < depth; ++i) {
    other = Variables::union_of(other, Variables::var(sym("y"), {subscripts[i % 7]}));
  }
  EXPECT_FALSE(other == built);
  // At this depth the debug form must end in an InternalError that can be caught, not in an
  // exhausted stack.
  EXPECT_THROW(ast::debug(built), InternalError);

  // A chain whose innermost leaf does not decode fails with that leaf's error.
  const sarvik::TermId bad_leaf = parse_term(dag, "(VarsSet 1)");
  // The other leaves are the valid `x`, so the refusal can only come from the bottom of the chain.
  const sarvik::TermId broken = deep_chain(dag, "VarsUnion", bad_leaf, [&](std::size_t) { return x; });
  auto refused = Term<Variables>::from_term(dag, broken);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "Internal error: unexpected term in the e-graph engine: expected string literal, got `1`.");
}

// A union whose two sides are one shared sub-term decodes to the union of
// that sub-term's value with itself, whether the tree's parts are few or
// more than the decoder keeps in a list before it keeps them in a table.
TEST(DetectedHintValues, ASharedSubTermDecodesAsTheSameValueAtEverySize) {
  // With n leaves the term has 2n + 2 distinct nodes of this type: the set, n variables, n unions
  // and the root. The sizes here give 4, 8, 10, 12 and 26.
  for (const int leaves : {1, 3, 4, 5, 12}) {
    sarvik::TermDag dag;
    sarvik::TermId side = parse_term(dag, "(VarsSet \"x\")");
    Variables built = Variables::set(sym("x"));
    for (int k = 0; k < leaves; ++k) {
      const sarvik::TermId leaf =
          parse_term(dag, "(VarsVar \"y\" (ConsExprs (Scalar " + std::to_string(k) + ".0) (NilExprs)))");
      // The term and the expected value grow in step, with the previous result on the left both
      // times.
      side = dag.app("VarsUnion", {side, leaf});
      built = Variables::union_of(built, Variables::var(sym("y"), {scalar(k)}));
    }
    // Both operands are the same id, so a decoder that remembers finished terms meets `side` a
    // second time as already read.
    const sarvik::TermId root = dag.app("VarsUnion", {side, side});
    auto decoded = Term<Variables>::from_term(dag, root);
    ASSERT_TRUE(decoded.ok()) << leaves << ": " << decoded.error().message();
    // Sharing must not show in the result: the value has two full sides, just as if the sub-term
    // had been written twice.
    EXPECT_TRUE(decoded.value() == Variables::union_of(built, built)) << leaves;
  }
}

// The variables of a row's sum share their names and most of their
// subscripts, which the decoder reads once each: every variable still
// decodes to its own name and subscripts, in order, whether the distinct
// parts are few or more than the decoder keeps in a list.
TEST(DetectedHintValues, VariablesSharingNamesAndSubscriptsDecodeAsWritten) {
  // Each row adds six variables, so the sizes are 6, 18 and 72, while only two names and at most
  // twelve different scalars occur.
  for (const int rows : {1, 3, 12}) {
    sarvik::TermDag dag;
    std::string text = "(VarsSet \"x\")";
    Variables built = Variables::set(sym("x"));
    for (int k = 0; k < rows; ++k) {
      for (int j = 0; j < 3; ++j) {
        // x[k, j] and then y[j, k]: one subscript in both places.
        const std::string a = std::to_string(k) + ".0";
        const std::string b = std::to_string(j) + ".0";
        // Wraps the text so far as the left operand, the same nesting that union_of builds below.
        // With k = 2 and j = 1 this adds x[2, 1], and the next line adds y[1, 2].
        text = "(VarsUnion " + text + " (VarsVar \"x\" (ConsExprs (Scalar " + a + ") (ConsExprs (Scalar " + b +
               ") (NilExprs)))))";
        text = "(VarsUnion " + text + " (VarsVar \"y\" (ConsExprs (Scalar " + b + ") (ConsExprs (Scalar " + a +
               ") (NilExprs)))))";
        // The swapped subscripts matter: a decoder that mixed up the lists it had already read
        // would give x and y the same order and fail.
        built = Variables::union_of(built, Variables::var(sym("x"), {scalar(k), scalar(j)}));
        built = Variables::union_of(built, Variables::var(sym("y"), {scalar(j), scalar(k)}));
      }
    }
    auto decoded = Term<Variables>::from_term(dag, parse_term(dag, text));
    ASSERT_TRUE(decoded.ok()) << rows << ": " << decoded.error().message();
    EXPECT_TRUE(decoded.value() == built) << rows << ": " << ast::debug(decoded.value());
  }
}

TEST(DetectedHintDeepValues, ConstraintInstancesChainRoundTripsComparesCopiesAndDies) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  sarvik::TermDag dag;
  const sarvik::TermId first = parse_term(dag, "(ConstrsEmpty)");
  // The middle leaf is the empty set of instances itself, so Empty also occurs as a right operand.
  // The decoder has to keep such unions and not drop them as having no effect.
  const std::vector<sarvik::TermId> leaves{
      parse_term(dag, "(ConstrsInstance (MkConstraintInstance \"m\" (NilExprs)))"), first,
      parse_term(dag, "(ConstrsInstance (MkConstraintInstance \"n\" (ConsExprs (Scalar 2.0) (NilExprs))))")};
  const sarvik::TermId root = deep_chain(dag, "ConstrsUnion", first, [&](std::size_t i) { return leaves[i % 3]; });
  auto decoded = Term<ConstraintInstances>::from_term(dag, root);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message();

  // Listed in the same order as the parsed leaves, since both chains pick their operands by i % 3.
  const std::vector<ConstraintInstances> members{ConstraintInstances::instance(instance("m", {})),
                                                 ConstraintInstances::empty(),
                                                 ConstraintInstances::instance(instance("n", {scalar(2.0)}))};
  // Takes the innermost value as a parameter, so that a second chain can differ from the first at
  // the bottom only.
  auto chain_over = [&](ConstraintInstances innermost) {
    for (std::size_t i = 0; i < depth; ++i) innermost = ConstraintInstances::union_of(innermost, members[i % 3]);
    return innermost;
  };
  const ConstraintInstances built = chain_over(ConstraintInstances::empty());
  EXPECT_TRUE(decoded.value() == built);
  // Copies the decoded chain, not the built one, so that values from the decoder are shown to copy
  // as well.
  const ConstraintInstances copy = decoded.value();
  EXPECT_TRUE(copy == built);
  // A family without conditions is still a different value from its body. Equality follows the
  // structure and simplifies nothing.
  EXPECT_FALSE(ConstraintInstances::family({}, built) == built);
  // One leaf differs, at the bottom of the chain.
  EXPECT_FALSE(chain_over(members[0]) == built);
  // Written back, the chain is the very term it was read from.
  EXPECT_EQ(add_to_store(dag, Term<ConstraintInstances>::to_expr(built)), root);
  // As with variables, printing a chain this deep must be refused with an exception.
  EXPECT_THROW(ast::debug(built), InternalError);
}

}  // namespace detected_hints_test
}  // namespace corvane::detection
