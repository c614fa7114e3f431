// The term codecs without the engine: the texts the leaf, list, set,
// optional and tuple encoders write, and the errors every decoder reports
// for hand-built terms of the wrong shape, deep chains included.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/natural_numbers.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/list_arg.h"
#include "corvane_sarvik/term/list_decode.h"
#include "corvane_sarvik/term/optional_type.h"
#include "corvane_sarvik/term/tuple_patterns.h"
#include "support/tests/deep_depth.h"

namespace corvane::sarvik_conversion {
namespace term_codec_test {

using sarvik::Expr;
using sarvik::Literal;
using sarvik::TermDag;
using sarvik::TermId;
using sarvik_ast::Variable;
using A = sarvik_ast::AnalysisUniverse;
using E = sarvik_ast::CVExpr<A>;

// The expected messages below are one of these two prefixes plus a tail, and are compared as whole
// strings. A change to a codec's wording therefore fails here, even if the kind of error stays the
// same.
constexpr const char* kUT = "Internal error: unexpected term in the e-graph engine: ";
constexpr const char* kAM = "Internal error: arity mismatch in the e-graph engine: ";

// The suffix comes before the nonce, as in the encoded term and in the pattern name: ("i", 2, -17)
// is ?i_2_n17.
Variable var(const char* name, std::uint64_t suffix, std::int64_t nonce) {
  return Variable{Symbol::intern(name), suffix, sarvik_ast::Nonce{nonce}};
}

// Turns a success into the text "ok", so a decode that wrongly succeeds shows up as a plain text
// mismatch, and error() is not asked of a result that holds a value.
template <class R>
std::string message_of(const R& result) {
  if (result.ok()) return "ok";
  return result.error().message();
}

// A fixture element decoder: (FVar "name") gives the name; it counts its
// calls so a test can tell which elements were read.
struct FVarReader {
  // Borrowed from the test, which must keep the counter alive as long as the reader. The pointer
  // lets the const call operator count, and copies of the reader add to the same number.
  int* calls;
  ConversionResult<std::string> operator()(const TermDag& dag, TermId id) const {
    // Counted before anything is decoded, so an element that fails to decode is counted as well.
    // The count of 2 expected for the broken chain further down relies on this.
    ++*calls;
    // The expected count of 1 is checked here, which is what makes reading (*args)[0] on the next
    // line valid.
    const std::span<const TermId>* args = CORVANE_TRY(read_record(dag, id, "FVar", "FVar", 1));
    return CORVANE_TRY(Term<std::string>::from_term(dag, (*args)[0]));
  }
};

// A fixture type codec reading (BoolTy ) and (StringTy ).
enum class FixtureType { Bool, String };
// Stands in for the real type codec as the parameter of OptionalTypeTerm, so that the optional
// layer is tested alone. Both directions must use the same two heads, BoolTy and StringTy.
struct FixtureTypeCodec {
  static Expr to_expr(FixtureType t) { return nullary(t == FixtureType::Bool ? "BoolTy" : "StringTy"); }
  static ConversionResult<FixtureType> from_term(const TermDag& dag, TermId id) {
    // A row holds no enumerator, so its position has to give the value: keep the rows in the order
    // in which FixtureType declares them. The last argument of the call below is the type name
    // that shows up in errors, as in "expected CVType, got `3`".
    static constexpr std::array<VariantShape, 2> kShapes{{{"BoolTy", "Bool", 0}, {"StringTy", "String", 0}}};
    return read_unit_enum<FixtureType>(dag, id, kShapes, "CVType");
  }
};
using FixtureOptional = OptionalTypeTerm<FixtureType, FixtureTypeCodec>;

TEST(LeafTerms, EncodingsAndPatternNames) {
  EXPECT_EQ(Term<Variable>::to_expr(var("x", 0, 0)).to_string(), "(MkVar \"x\" 0 (MkNonce 0))");
  EXPECT_EQ(var("x", 0, 0).pattern_var_name(), "?x_0_0");
  // A negative nonce is spelled with an n in place of the minus sign, so -17 becomes n17.
  EXPECT_EQ(var("i", 2, -17).pattern_var_name(), "?i_2_n17");
  // The unsigned suffix is written as a signed 64-bit literal with the same bits, so the largest
  // value appears as -1. The decoding test below reads -1 back as that largest value.
  EXPECT_EQ(Term<Variable>::to_expr(var("x", std::numeric_limits<std::uint64_t>::max(), -5)).to_string(),
            "(MkVar \"x\" -1 (MkNonce -5))");
  EXPECT_EQ(Term<ast::Stage>::to_expr(ast::Stage::Dynamic).to_string(), "(Dynamic )");
  EXPECT_EQ(Term<sarvik_ast::NoExt>::to_expr({}).to_string(), "(MkNoExt )");
  EXPECT_EQ(Term<ast::OverloadedFoldOp>::to_expr(ast::OverloadedFoldOp::Max).to_string(), "(Max )");
  EXPECT_EQ(FixtureOptional::to_expr(std::nullopt).to_string(), "(OptionalType_none )");
  // 2^53 + 1 is 9007199254740993, which no double can hold. The conversion rounds it to the even
  // neighbour 9007199254740992, so an integer scalar beyond 2^53 may lose its last digits.
  EXPECT_EQ(int_scalar_expr((std::int64_t{1} << 53) + 1).to_string(), "(Scalar 9007199254740992.0)");
  EXPECT_EQ(bool_scalar_expr(false).to_string(), "(Bool false)");
  EXPECT_EQ(float_scalar_expr(2.5).to_string(), "(Scalar 2.5)");
  EXPECT_EQ(symbol_to_var(Symbol::intern("?a")).to_string(), "?a");

  std::vector<Expr> vars;
  positional_pattern_vars(0, 3, vars);
  ASSERT_EQ(vars.size(), 3u);
  EXPECT_EQ(vars[0].to_string() + " " + vars[1].to_string() + " " + vars[2].to_string(), "?_x0 ?_x1 ?_x2");
  vars.clear();
  // The two numbers are the ends of a half-open range, not a start and a count: 0 and 3 give ?_x0
  // to ?_x2, while 2 and 2 give nothing. The vector is cleared first, as names left from the call
  // above would hide that.
  positional_pattern_vars(2, 2, vars);
  EXPECT_TRUE(vars.empty());
  // Every built expression names the building code.
  EXPECT_NE(Term<Variable>::to_expr(var("x", 0, 0)).span().code_record(), nullptr);
}

// Passes the literal straight from the encoded expression into a term store, so only the codec's
// two directions take part.
TEST(LeafTerms, FloatsKeepTheirBitsWithoutTheEngine) {
  for (double x : {std::numeric_limits<double>::quiet_NaN(), -0.0, 0.0, -std::numeric_limits<double>::infinity()}) {
    Expr e = Term<double>::to_expr(x);
    TermDag dag;
    TermId id = dag.lit(e.as_lit().lit);
    auto back = Term<double>::from_term(dag, id);
    ASSERT_TRUE(back.ok());
    // Compared as bit patterns because == cannot judge these values: NaN is unequal to itself, and
    // -0.0 equals 0.0, so a lost sign would go unnoticed.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.value()), std::bit_cast<std::uint64_t>(x)) << x;
  }
}

// Hand-built terms read as a type: the display of the error, or the value.
// The same in a store whose applications are appended unshared, as the
// read-back's are, where an error's text cannot look its term up.
TEST(LeafTerms, DecodingErrors) {
  for (const bool unshared : {false, true}) {
    TermDag dag;
    // Set before the first application is added, so that all the applications of this pass are
    // stored unshared.
    if (unshared) dag.append_applications_unshared();
    auto s = [&](const char* t) { return dag.lit(Literal::string(t)); };
    auto i = [&](std::int64_t v) { return dag.lit(Literal::integer(v)); };
    auto f = [&](double v) { return dag.lit(Literal::floating(v)); };
    auto app = [&](const char* head, std::vector<TermId> args) { return dag.app(head, std::move(args)); };
    const std::string am = kAM, ut = kUT;

    struct Case {
      const char* what;
      std::string got;
      std::string expected;
    };
    // Arity errors for records name the decoded type and not its constructor: MkVar is reported as
    // Var, MkNonce as Nonce. The first row passes two valid fields, so only the count can be at
    // fault; in the second the count is right and the first field's own error comes through
    // unchanged. Terms are quoted as they print, which for an application without arguments leaves
    // a blank before the bracket, as in (static ).
    const std::vector<Case> cases = {
        {"record arity before its fields", message_of(Term<Variable>::from_term(dag, app("MkVar", {s("x"), i(0)}))),
         am + "term `Var` expects 3 arguments, got 2."},
        {"first field's own error", message_of(Term<Variable>::from_term(dag, app("MkVar", {i(1), i(0), app("MkNonce", {i(0)})}))),
         ut + "expected string literal, got `1`."},
        {"nested field's error", message_of(Term<Variable>::from_term(dag, app("MkVar", {s("x"), i(0), app("MkNonce", {f(1.5)})}))),
         ut + "expected int literal, got `1.5`."},
        {"nonce without argument", message_of(Term<sarvik_ast::Nonce>::from_term(dag, app("MkNonce", {}))),
         am + "term `Nonce` expects 1 arguments, got 0."},
        {"empty record with an argument", message_of(Term<sarvik_ast::NoExt>::from_term(dag, app("MkNoExt", {i(1)}))),
         am + "term `NoExt` expects 0 arguments, got 1."},
        {"known variant, wrong count", message_of(Term<ast::Stage>::from_term(dag, app("Static", {i(1)}))),
         am + "term `Static` expects 0 arguments, got 1."},
        {"heads compare exactly", message_of(Term<ast::Stage>::from_term(dag, app("static", {}))),
         ut + "expected Stage, got `(static )`."},
        {"a variable is no variant", message_of(Term<ast::ScalarKind>::from_term(dag, dag.var("t"))),
         ut + "expected ScalarKind, got `t`."},
        {"int where float", message_of(Term<double>::from_term(dag, i(1))), ut + "expected float literal, got `1`."},
        {"float where int", message_of(Term<std::int64_t>::from_term(dag, f(1.5))), ut + "expected int literal, got `1.5`."},
        {"bool where text", message_of(Term<std::string>::from_term(dag, dag.lit(Literal::boolean(true)))),
         ut + "expected string literal, got `true`."},
        {"text where bool", message_of(Term<bool>::from_term(dag, s("a"))), ut + "expected bool literal, got `\"a\"`."},
        {"no term is a VarCantHappen", message_of(Term<sarvik_ast::VarCantHappen>::from_term(dag, i(0))),
         ut + "expected VarCantHappen, got `some term`."},
        {"fold operator", message_of(Term<ast::OverloadedFoldOp>::from_term(dag, app("PSum", {}))),
         ut + "expected OverloadedFoldOp, got `(PSum )`."},
    };
    // The expected texts are the same in both passes. The added word tells which store a failure
    // came from.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what << (unshared ? " (unshared)" : "");

    // A negative literal is not an error for an unsigned field: its bits are taken as they are, so
    // -1 becomes 2^64 - 1. This undoes the -1 written for the largest suffix.
    auto size = Term<std::uint64_t>::from_term(dag, i(-1));
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(size.value(), std::numeric_limits<std::uint64_t>::max());
  }
}

TEST(ListTerms, ListArgSetAndTuplePatterns) {
  auto leaf_text = [](int n) { return Term<std::int64_t>::to_expr(n); };
  // A list given whole is already an expression and passes through untouched, without leaf_text.
  // Only a list given as elements gets the constructors of its sort.
  EXPECT_EQ(vec_result_to_expr(exprs_list_sort(), ListArg<int>::whole(sarvik::prelude::var("?l")), leaf_text).to_string(), "?l");
  EXPECT_EQ(vec_result_to_expr(exprs_list_sort(), ListArg<int>::elements({}), leaf_text).to_string(), "(NilExprs )");
  // The empty form depends on the sort: a cons list is its bare end term, while array dimensions
  // are a vector inside a wrapper, so even the empty one keeps MkArrayDims.
  EXPECT_EQ(vec_result_to_expr(array_dims_list_sort(), ListArg<int>::elements({}), leaf_text).to_string(),
            "(MkArrayDims (vec-empty ))");
  // The first element ends up outermost: 1 wraps the list of 2, which wraps the end term.
  EXPECT_EQ(vec_result_to_expr(conditions_list_sort(), ListArg<int>::elements({1, 2}), leaf_text).to_string(),
            "(ConsConditions 1 (ConsConditions 2 (NilConditions )))");

  const std::vector<std::string> none, two = {"s1", "s2"};
  auto source = [](const std::string& name) { return sarvik::prelude::var(name); };
  // An empty set is set-of without arguments; it has no separate empty form as vectors have with
  // vec-empty.
  EXPECT_EQ(set_to_expr(none, source).to_string(), "(set-of )");
  EXPECT_EQ(set_to_expr(two, source).to_string(), "(set-of s1 s2)");

  auto fvar = [](const char* name) { return E::make(sarvik_ast::expr::FVar{Symbol::intern(name)}); };
  auto tuple = [](std::vector<E> items) { return E::make(sarvik_ast::expr::Tuple<A>{std::move(items)}); };
  // Dereferences the result of get_if unchecked, so it may only be given FVar nodes. The tuples
  // below have no other leaves.
  auto name_of = [](const E& e) {
    return sarvik::prelude::var(e.get_if<sarvik_ast::expr::FVar>()->name.to_string());
  };
  auto texts = [](const std::vector<Expr>& patterns) {
    std::string out;
    for (const Expr& p : patterns) out += p.to_string() + " ";
    return out;
  };
  // Nested tuples are flattened from left to right, so ((a, b), c) gives three patterns. An empty
  // tuple gives none, and a node that is no tuple counts as its own single component.
  EXPECT_EQ(texts(tuple_components_to_patterns(tuple({tuple({fvar("a"), fvar("b")}), fvar("c")}), name_of)), "a b c ");
  EXPECT_EQ(texts(tuple_components_to_patterns(tuple({}), name_of)), "");
  EXPECT_EQ(texts(tuple_components_to_patterns(fvar("a"), name_of)), "a ");
}

TEST(ListTerms, DecodingErrors) {
  TermDag dag;
  auto s = [&](const char* t) { return dag.lit(Literal::string(t)); };
  auto i = [&](std::int64_t v) { return dag.lit(Literal::integer(v)); };
  auto app = [&](const char* head, std::vector<TermId> args) { return dag.app(head, std::move(args)); };
  const TermId a = app("FVar", {s("a")});
  const TermId b = app("FVar", {s("b")});
  const std::string am = kAM, ut = kUT;
  // The reader shares this one counter with all the rows below, and building the table already
  // raises it. A check on the count must therefore set it back to 0 first.
  int calls = 0;
  FVarReader reader{&calls};
  auto exprs = [&](TermId id) { return message_of(vec_from_term(exprs_list_sort(), dag, id, reader)); };
  auto conditions = [&](TermId id) { return message_of(vec_from_term(conditions_list_sort(), dag, id, reader)); };
  auto strs = [&](TermId id) { return message_of(strs_from_term(dag, id)); };

  struct Case {
    const char* what;
    std::string got;
    std::string expected;
  };
  // The two list forms report differently. A cons list names the sub-term at which the chain
  // breaks, such as the final 7, whereas a vector names the whole term with its wrapper, as in
  // (MkStrs (vec-empty 1)). An element that fails reports its own error in either form.
  const std::vector<Case> cases = {
      {"nil with an argument", exprs(app("NilExprs", {i(1)})), am + "term `NilExprs` expects 0 arguments, got 1."},
      {"cons with three", conditions(app("ConsConditions", {a, b, a})),
       am + "term `ConsConditions` expects 2 arguments, got 3."},
      {"another list's end", exprs(app("ConsExprs", {a, app("NilConditions", {})})),
       ut + "expected Exprs, got `(NilConditions )`."},
      {"the sub-term where the chain breaks", exprs(app("ConsExprs", {a, app("ConsExprs", {b, i(7)})})),
       ut + "expected Exprs, got `7`."},
      {"an element of the wrong kind", strs(app("MkStrs", {app("vec-of", {s("a"), i(1), s("c")})})),
       ut + "expected string literal, got `1`."},
      {"vec-empty with an argument", strs(app("MkStrs", {app("vec-empty", {i(1)})})),
       ut + "expected Vec, got `(MkStrs (vec-empty 1))`."},
      {"a literal inside", strs(app("MkStrs", {i(3)})), ut + "expected Vec, got `(MkStrs 3)`."},
      {"two arguments", strs(app("MkStrs", {app("vec-empty", {}), app("vec-empty", {})})),
       ut + "expected Vec, got `(MkStrs (vec-empty ) (vec-empty ))`."},
      {"another vector sort", strs(app("MkTypes", {app("vec-empty", {})})),
       ut + "expected Vec, got `(MkTypes (vec-empty ))`."},
      {"a set as a vector", strs(app("set-of", {s("a")})), ut + "expected Vec, got `(set-of \"a\")`."},
      {"a set as a list", exprs(app("set-of", {s("a")})), ut + "expected Exprs, got `(set-of \"a\")`."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // Both spellings of an empty vector must be read: vec-of without arguments and vec-empty.
  for (TermId empty : {app("MkStrs", {app("vec-of", {})}), app("MkStrs", {app("vec-empty", {})})}) {
    auto got = strs_from_term(dag, empty);
    ASSERT_TRUE(got.ok());
    EXPECT_TRUE(got.value().empty());
  }

  // The second element fails: its own error, and the third is never read.
  const TermId bad = app("FVar", {i(2)});
  // The elements are a, bad and b, with a proper end, so the only fault is the integer inside bad.
  // The reader runs for a and for bad and then stops, which makes two calls.
  const TermId chain = app("ConsExprs", {a, app("ConsExprs", {bad, app("ConsExprs", {b, app("NilExprs", {})})})});
  calls = 0;
  EXPECT_EQ(exprs(chain), ut + "expected string literal, got `2`.");
  EXPECT_EQ(calls, 2);
  calls = 0;
  auto good = vec_from_term(exprs_list_sort(), dag, app("ConsExprs", {a, app("ConsExprs", {b, app("NilExprs", {})})}), reader);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), (std::vector<std::string>{"a", "b"}));
}

TEST(OptionalTypeTerms, Decoding) {
  TermDag dag;
  auto app = [&](const char* head, std::vector<TermId> args) { return dag.app(head, std::move(args)); };
  const TermId one = dag.lit(Literal::integer(1));
  const std::string ut = kUT;
  // A wrong number of arguments is reported here as an unexpected term, not as an arity mismatch
  // as for records. Both heads are tried: none with one argument and some with no argument.
  EXPECT_EQ(message_of(FixtureOptional::from_term(dag, app("OptionalType_none", {one}))),
            ut + "expected Option<CVType>, got `(OptionalType_none 1)`.");
  EXPECT_EQ(message_of(FixtureOptional::from_term(dag, app("OptionalType_some", {}))),
            ut + "expected Option<CVType>, got `(OptionalType_some )`.");
  // With the right shape outside, the error comes from the type codec and names CVType, no longer
  // the Option around it.
  EXPECT_EQ(message_of(FixtureOptional::from_term(dag, app("OptionalType_some", {dag.lit(Literal::integer(3))}))),
            ut + "expected CVType, got `3`.");
  auto none = FixtureOptional::from_term(dag, app("OptionalType_none", {}));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());
  auto some = FixtureOptional::from_term(dag, app("OptionalType_some", {app("StringTy", {})}));
  ASSERT_TRUE(some.ok());
  // The decoded value is itself an optional; comparing it with a plain enumerator also fails if it
  // is empty.
  EXPECT_EQ(some.value(), FixtureType::String);
}

TEST(FloatFromCVExpr, ScalarsOnly) {
  auto value = float_from_cvexpr(E::make(sarvik_ast::expr::Scalar{2.5}));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), 2.5);
  value = float_from_cvexpr(E::make(sarvik_ast::expr::Scalar{-3.0}));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), -3.0);
  // The input is a syntax node and not a term, so the message quotes its debug form, Str("a").
  EXPECT_EQ(message_of(float_from_cvexpr(E::make(sarvik_ast::expr::Str{"a"}))),
            std::string(kUT) + "expected Scalar, got `Str(\"a\")`.");
}

TEST(DebugForms, VariableAndConversionError) {
  // The flag true asks for the form spread over several lines, with four blanks per level and a
  // comma after each last field; without it the text stays on one line.
  EXPECT_EQ(ast::debug(var("x", 0, 0), true),
            "Var {\n    name: \"x\",\n    suffix: 0,\n    nonce: Nonce(\n        0,\n    ),\n}");
  const SarvikConversionError arity = SarvikConversionError::arity_mismatch("Var", 3, 2);
  EXPECT_EQ(ast::debug(arity), "ArityMismatch { node: \"Var\", expected: 3, actual: 2 }");
  EXPECT_EQ(ast::debug(arity), arity.debug_string());
  EXPECT_EQ(ast::debug(std::vector<SarvikConversionError>{arity}, true),
            "[\n    ArityMismatch {\n        node: \"Var\",\n        expected: 3,\n        actual: 2,\n    },\n]");
  EXPECT_EQ(ast::debug(SarvikConversionError::nothing_on_non_optional()), "NothingOnNonOptional");
  EXPECT_EQ(ast::debug(SarvikConversionError::sarvik_error("m")), "SarvikError(\"m\")");
}

TEST(DeepValues, ChainsAndTuplesWithoutRecursion) {
  const int depth = corvane::testing::deep_test_depth();
  TermDag dag;
  const TermId a = dag.app("FVar", {dag.lit(Literal::string("a"))});
  // The chain ends in a literal instead of NilExprs, so the fault is found only after walking all
  // the levels. The same term is the element at each level.
  TermId chain = dag.lit(Literal::integer(7));
  for (int k = 0; k < depth; ++k) chain = dag.app("ConsExprs", {a, chain});
  int calls = 0;
  EXPECT_EQ(message_of(vec_from_term(exprs_list_sort(), dag, chain, FVarReader{&calls})),
            std::string(kUT) + "expected Exprs, got `7`.");
  // Each element was read once before the break at the end was met.
  EXPECT_EQ(calls, depth);
  // Read as a vector, the chain is wrong at its head, and the error quotes the whole term. This
  // makes the printer, too, cope with the full depth; the closing brackets counted below are one
  // per level.
  const std::string strs = message_of(strs_from_term(dag, chain));
  EXPECT_TRUE(strs.starts_with(std::string(kUT) + "expected Vec, got `(ConsExprs (FVar \"a\") (ConsExprs"));
  EXPECT_TRUE(strs.ends_with(" 7" + std::string(static_cast<std::size_t>(depth), ')') + "`."));

  E nested = E::make(sarvik_ast::expr::FVar{Symbol::intern("x")});
  for (int k = 0; k < depth; ++k) {
    // Each level puts the tuple so far first and adds one scalar after it. Flattening thus gives
    // the innermost x and one scalar per level, depth + 1 leaves in all.
    nested = E::make(sarvik_ast::expr::Tuple<A>{{nested, E::make(sarvik_ast::expr::Scalar{1.0})}});
  }
  // Ignores its argument, since only the number of patterns is checked.
  auto leaf = [](const E&) { return sarvik::prelude::var("?p"); };
  EXPECT_EQ(tuple_components_to_patterns(nested, leaf).size(), static_cast<std::size_t>(depth) + 1);
}

}  // namespace term_codec_test
}  // namespace corvane::sarvik_conversion
