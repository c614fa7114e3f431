// The term encoding of typed commands: what each command becomes, counted
// by kind or printed, and the internal errors of cases the earlier stages
// keep away.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/proofs/proof_encoding.h"
#include "sarvik/sarvik-bridge/rule_query.h"
#include "sarvik/sarvik-reports/run_report.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace proof_encoding_test {

using sarvik::Command;
using sarvik::EGraph;
using sarvik::ResolvedCommand;

// A companion checks the user's commands; the encoding writes for the main
// e-graph, whose names and parser it uses.
class Encoding : public ::testing::Test {
 protected:
  std::vector<ResolvedCommand> typed(const std::string& program) {
    std::vector<ResolvedCommand> out;
    auto parsed = sarvik::parse_program(companion_.parser(), std::nullopt, program);
    EXPECT_TRUE(parsed.ok()) << parsed.error().to_string();
    if (!parsed.ok()) return out;
    for (Command& command : parsed.value()) {
      auto prepared = companion_.prepare_command(std::move(command));
      EXPECT_TRUE(prepared.ok()) << prepared.error().to_string();
      if (!prepared.ok()) return out;
      // Run so later commands see the rows; a failing check or fail is
      // part of some programs here.
      for (ResolvedCommand& c : prepared.value().to_run) {
        out.push_back(c);
        (void)companion_.run_command(std::move(c));
      }
    }
    return out;
  }
  sarvik::ProofEncoding encoding(bool proofs) {
    return sarvik::ProofEncoding(
        sarvik::ProofEncodingContext{names_, main_.parser(), main_.type_info(), proofs, prelude_, rebuild_owed_});
  }
  std::vector<Command> encode(const std::string& program, bool proofs) {
    return encoding(proofs).encode_program(typed(program));
  }
  // Fresh e-graphs, names and prelude flag for the next case of a table.
  void reset() {
    companion_ = EGraph::make_default();
    main_ = EGraph::make_default();
    names_ = main_.proof_state().names;
    prelude_ = false;
    rebuild_owed_ = false;
  }
  // The commands counted by their printed keyword.
  static std::map<std::string, int> kinds(const std::vector<Command>& commands) {
    std::map<std::string, int> out;
    for (const Command& c : commands) {
      const std::string text = c.to_string();
      ++out[text.substr(1, text.find_first_of(" )") - 1)];
    }
    return out;
  }

  EGraph companion_ = EGraph::make_default();
  EGraph main_ = EGraph::make_default();
  sarvik::ProofNames names_ = main_.proof_state().names;
  bool prelude_ = false;
  bool rebuild_owed_ = false;
};

TEST_F(Encoding, CountsOfASortWithAndWithoutProofs) {
  struct Row {
    bool proofs;
    std::map<std::string, int> first;
  };
  // Without proofs: the five rule sets, the sort again, its union-find
  // sort, constructor and index function, and two rules (path compression
  // and single parent; each indexes the edge it adds, as a union does).
  // With proofs a third rule indexes every edge, the
  // prelude adds the proof sorts and constructors and a wrapper per
  // built-in sort; the sort adds its wrapper and two proof functions.
  const Row rows[] = {
      {false, {{"ruleset", 5}, {"sort", 2}, {"constructor", 1}, {"function", 1}, {"rule", 2}}},
      {true, {{"ruleset", 5}, {"sort", 5}, {"constructor", 2 + 7 + 6 + 1 + 1}, {"function", 3}, {"rule", 3}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.proofs);
    reset();
    EXPECT_EQ(kinds(encode("(sort S)", row.proofs)), row.first);
    EXPECT_TRUE(prelude_);
    // A second program emits no prelude.
    const std::map<std::string, int> second = kinds(encode("(sort T)", row.proofs));
    EXPECT_FALSE(second.contains("ruleset"));
    EXPECT_EQ(second.at("rule"), row.first.at("rule"));
  }
}

TEST_F(Encoding, RebuildRunsFollowEveryCommandButDeclarationsAndRules) {
  struct Row {
    const char* program;
    std::vector<std::string> want;
    bool owed;
  };
  // "edge" is an encoded union-find edge (without proofs a union writes
  // none: the index is the union-find there), "index" the index entry of
  // a union's larger term set to the smaller one, "self" a made term's
  // index entry set to itself, "owed" the rebuild still owed at the end,
  // settled afterwards.
  const Row rows[] = {
      // The constructor's own action sets its index entry; the check and
      // the fail each get a rebuild; the union, its index entry alone, is
      // wrapped whole.
      {"(datatype Math (Num i64)) (rule ((Num 1)) ((Num 2)) :name \"r\") (Num 1) (check (Num 1)) "
       "(fail (union (Num 1) (Num 2)))",
       {"self", "rebuild", "check", "rebuild", "self", "self", "fail", "rebuild"},
       false},
      // Facts of literals share the rebuild that the next other command
      // (a declaration too) runs first.
      {"(datatype Math (Num i64)) (Num 1) (Num 2) (Num 2) (datatype Other (O))",
       {"self", "self", "self", "rebuild"},
       false},
      // A fact with a term argument, or a union, keeps its own rebuild.
      {"(datatype Math (Num i64) (Neg Math)) (Num 1) (Neg (Num 1)) (union (Num 1) (Num 2)) (Num 3)",
       {"self", "rebuild", "self", "self", "rebuild", "self", "self", "index", "rebuild", "self"},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    reset();
    sarvik::ProofEncoding encoder = encoding(false);
    const std::vector<Command> out = encoder.encode_program(typed(row.program));
    std::vector<std::string> tail;
    for (const Command& c : out) {
      const std::string text = c.to_string();
      if (text.rfind("(run-schedule", 0) == 0) tail.push_back("rebuild");
      if (text.rfind("(check", 0) == 0) tail.push_back("check");
      if (text.rfind("(fail", 0) == 0) tail.push_back("fail");
      if (text.rfind("(@UF_Math", 0) == 0) tail.push_back("edge");
      if (text.rfind("(set (@UF_Mathf (ordering-max", 0) == 0) {
        tail.push_back("index");
      } else if (text.rfind("(set (@UF_Mathf", 0) == 0) {
        tail.push_back("self");
      }
    }
    EXPECT_EQ(tail, row.want);
    EXPECT_EQ(rebuild_owed_, row.owed);
    EXPECT_EQ(encoder.settle_owed_rebuild().size(), row.owed ? 1u : 0u);
    EXPECT_FALSE(rebuild_owed_);
  }
}

// A fact of literals declares no table of its own: its term and proof
// stand in its lines instead of let-bound names, and a string literal
// that looks like such a line stays as it is.
TEST_F(Encoding, FactsOfLiteralsBindNoNames) {
  for (const bool proofs : {false, true}) {
    SCOPED_TRACE(proofs);
    reset();
    const std::vector<Command> out =
        encode("(datatype T (Name String) (Pair T T)) (Name \"(let @v1 x) @v1\") (Pair (Name \"a\") (Name \"b\"))", proofs);
    std::vector<std::string> texts;
    for (const Command& c : out) texts.push_back(c.to_string());
    auto fact = std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("(@NameView", 0) == 0; });
    ASSERT_NE(fact, texts.end());
    EXPECT_EQ(*fact, "(@NameView \"(let @v1 x) @v1\" (Name \"(let @v1 x) @v1\"))");
    // Lets stay for the nested fact only: its terms, and with proofs their
    // proofs.
    EXPECT_EQ(kinds(out)["let"], proofs ? 6 : 3);
  }
}

// The rebuild owed after a program's last facts runs at its end, also
// when a later command fails before its encoding.
TEST(EncodedPrograms, SettleTheRebuildOwedAtTheirEnd) {
  const char* const programs[] = {
      "(datatype Math (Num i64)) (Num 1) (Num 2)",
      "(datatype Math (Num i64)) (Num 1) (Num 2) (Num \"not a number\")",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    EGraph egraph = EGraph::make_term_encoded(false);
    (void)egraph.parse_and_run_program(std::nullopt, program);
    EXPECT_FALSE(egraph.proof_state().rebuild_owed);
    // The facts alone run no rule set but the rebuild.
    EXPECT_FALSE(egraph.overall_report().iterations.empty());
  }
}

TEST_F(Encoding, RebuildRules) {
  typed("(datatype Math (Num i64) (Add Math Math)) (function f (i64) i64 :merge old)");
  sarvik::ProofEncoding proofs = encoding(true);
  auto decl_of = [&](const std::string& name) {
    sarvik::ResolvedFunctionDecl decl;
    decl.name = name;
    decl.subtype = companion_.type_info().get_func_type(name)->subtype;
    decl.resolved_schema = sarvik::ResolvedCall::func(*companion_.type_info().get_func_type(name));
    return decl;
  };
  // Only primitive columns: nothing to rebuild.
  EXPECT_EQ(proofs.rebuild_rules(decl_of("f")), "");
  const std::string add = proofs.rebuild_rules(decl_of("Add"));
  // The inputs by congruence at their index, the output (the term) by
  // transitivity over the flipped edge.
  EXPECT_NE(add.find("(@Congr @v 0 @v1)"), std::string::npos) << add;
  EXPECT_NE(add.find("(@Congr @v4 1 @v2)"), std::string::npos) << add;
  EXPECT_NE(add.find("(@Trans (@Sym @v3) @v5)"), std::string::npos) << add;
  EXPECT_NE(add.find("(guard (or (bool-!= c0_ c0_leader_) (bool-!= c1_ c1_leader_) (bool-!= c2_ c2_leader_)))"),
            std::string::npos)
      << add;
}

TEST_F(Encoding, PrintSizeOfAnEarlierConstructorReadsItsView) {
  EGraph egraph = EGraph::make_term_encoded(false);
  auto ran = egraph.parse_and_run_program(std::nullopt, "(datatype Math (Num i64)) (Num 1) (Num 2)");
  ASSERT_TRUE(ran.ok()) << ran.error().to_string();
  // The plain e-graph counts two rows; so does the view of Num.
  auto size = egraph.parse_and_run_program(std::nullopt, "(print-size Num)");
  ASSERT_TRUE(size.ok()) << size.error().to_string();
  std::string text;
  for (const sarvik::CommandOutput& output : size.value()) output.fmt(text);
  EXPECT_EQ(text, "2\n");
  // The user's own program still may not use reserved names.
  auto refused = egraph.parse_and_run_program(std::nullopt, "(rule ((= @x (Num 1))) () :name \"q\")");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().to_string().find("are reserved for sarvik internals"), std::string::npos);
  EXPECT_TRUE(egraph.parser().check_reserved_symbols());
}

TEST_F(Encoding, InternalErrors) {
  struct Row {
    const char* before;
    const char* program;
    const char* message;
  };
  const Row rows[] = {
      // Proof normal form would have lifted the custom call.
      {"(datatype Math (Num i64) (Add Math Math)) (function f (i64) Math :merge old)",
       "(check (= (Add (f 1) (Num 1)) (Num 2)))",
       "Only constructor function calls are allowed in fact expressions due to proof normal form. Got f"},
      {"", "(function g (i64) i64 :no-merge)", "Proofs don't support :no-merge"},
      {"(function h (i64) i64 :merge old)", "(h 1)",
       "Found a function lookup in actions, should have been prevented by typechecking"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    reset();
    (void)encode(row.before, false);
    std::vector<ResolvedCommand> commands = typed(row.program);
    try {
      (void)encoding(false).encode_program(std::move(commands));
      ADD_FAILURE() << "no internal error";
    } catch (const corvane::InternalError& e) {
      EXPECT_EQ(std::string(e.what()), row.message);
    }
  }
}

TEST(GeneratedText, StringLiteralsReadBackAsTheirText) {
  EXPECT_EQ(sarvik::generated_string_literal("r\") (delete x) (\\\n\t"), "\"r\\\") (delete x) (\\\\\\n\\t\"");
  sarvik::Parser parser;
  const std::string text = "a\"b\\c\nd\te";
  auto expr = parser.parse_expr_from_text(std::nullopt, sarvik::generated_string_literal(text));
  ASSERT_TRUE(expr.ok());
  ASSERT_TRUE(expr.value().is_lit());
  EXPECT_EQ(expr.value().as_lit().lit.as_string(), text);
}

// The ids of views, requests, union-find edges and the like are held by
// their own rows alone, so two of them made for one row never become an
// edge of the engine's union-find: a table keeps the smaller, and the
// engine's edges are those of terms made twice. Over an AC saturation that
// makes many rows twice in one run, no edge names an id of such a row, in
// either encoded mode. With proofs some edges unite terms; without them the
// hidden terms, which the rebuild also writes at their leaders, keep the
// smaller id as well, so the engine's union-find gets no edge at all.
TEST(EncodedPrograms, OnlyTermsReachTheEngineUnionFind) {
  const std::string program =
      "(datatype M (Var i64) (Add M M)) (rewrite (Add a b) (Add b a)) (rewrite (Add (Add a b) c) (Add a (Add b c)))"
      "(let $root (Add (Add (Add (Add (Add (Var 1) (Var 2)) (Var 3)) (Var 4)) (Var 5)) (Var 6)))"
      "(run-schedule (saturate (run))) (print-size Add)";
  for (const bool proofs : {false, true}) {
    SCOPED_TRACE(proofs ? "proofs" : "term encoding");
    EGraph egraph = EGraph::make_term_encoded(proofs);
    auto ran = egraph.parse_and_run_program(std::nullopt, program);
    ASSERT_TRUE(ran.ok()) << ran.error().to_string();
    std::set<sarvik::Value> unheld;
    std::size_t tables = 0;
    for (const auto& [name, function] : egraph.functions()) {
      if (!egraph.proof_state().names.unheld_outputs.contains(name)) continue;
      ++tables;
      egraph.backend().for_each(function.backend_id,
                                [&](const sarvik_bridge::FunctionRow& row) { unheld.insert(row.vals.back()); });
    }
    // M's edges; a view and two requests of Var, Add and the constructor
    // that stands for $root; Add's pending congruences with proofs.
    EXPECT_EQ(tables, proofs ? 11u : 10u);
    // Without proofs M's edges are deleted once set, so fewer ids remain.
    EXPECT_GT(unheld.size(), proofs ? 1000u : 500u);
    const sarvik::Database& db = egraph.backend().database();
    const sarvik::WrappedTable& uf = db.get_table(egraph.backend().uf_table());
    std::size_t edges = 0;
    uf.scan(uf->all().as_view()).for_each([&](std::span<const sarvik::Value> row, sarvik::RowId) {
      ++edges;
      EXPECT_FALSE(unheld.contains(row[0])) << row[0].raw();
      EXPECT_FALSE(unheld.contains(row[1])) << row[1].raw();
    });
    if (proofs) {
      EXPECT_GT(edges, 0u);
    } else {
      EXPECT_EQ(edges, 0u);
    }
  }
}

}  // namespace proof_encoding_test

namespace proof_encoding_test {

// A constructor nest as deep as a Python loop builds: encoded in a query
// and in an action without exhausting the stack.
TEST_F(Encoding, DeepConstructorNests) {
  typed("(datatype Math (Z) (S Math))");
  const sarvik::FuncType* s = companion_.type_info().get_func_type("S");
  const sarvik::FuncType* z = companion_.type_info().get_func_type("Z");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(z, nullptr);
  const auto depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  sarvik::ResolvedExpr expr = sarvik::ResolvedExpr::call(sarvik::Span(), sarvik::ResolvedCall::func(*z), {});
  for (std::size_t i = 0; i < depth; ++i) {
    std::vector<sarvik::ResolvedExpr> args;
    args.push_back(std::move(expr));
    expr = sarvik::ResolvedExpr::call(sarvik::Span(), sarvik::ResolvedCall::func(*s), std::move(args));
  }
  sarvik::ProofEncoding plain = encoding(false);
  std::vector<std::string> atoms;
  const auto [text, proof] = plain.encode_fact_expr(expr, atoms);
  EXPECT_EQ(atoms.size(), depth + 1);
  EXPECT_TRUE(proof.empty());
  std::vector<std::string> lines;
  const std::string term = plain.encode_action_expr(expr, lines, {sarvik::ActionJustification::Fiat{}});
  // Per constructor call: the term, the view row and the self edge.
  EXPECT_EQ(lines.size(), 3 * (depth + 1));
  // The outermost call's term comes last and stands for the expression.
  EXPECT_EQ(lines[lines.size() - 3].rfind("(let " + term + " (S @v", 0), 0u) << lines[lines.size() - 3];
}

}  // namespace proof_encoding_test

namespace proof_encoding_test {

// Programs whose classes the encoding's union-find and rebuild rules must
// settle as the plain engine does: congruence through an e-class input, a
// term given several parents by one rule run, a constructor of primitive
// inputs made again after a union, a union of two classes' members, and a
// function's rows merged once their keys are united (its merge rules, and
// the clean-up that drops the replaced rows, declared only after earlier
// rebuilds ran without them). Each prints the same in the plain engine,
// the term encoding and proof mode.
TEST(EncodedClasses, SettleAsThePlainEngine) {
  struct Row {
    const char* program;
    const char* printed;
  };
  const Row rows[] = {
      {"(datatype Math (Num i64) (Neg Math)) (Neg (Num 1)) (Neg (Num 2)) (union (Num 1) (Num 2))"
       "(check (= (Neg (Num 1)) (Neg (Num 2)))) (print-size Neg) (print-size Num)",
       "1\n2\n"},
      {"(datatype M (C i64) (D M)) (C 1) (C 2) (C 3) (C 4) (D (C 5)) (D (C 4))"
       "(rule ((= d (D (C 5))) (C x)) ((union (C 5) (C x)))) (run 1)"
       "(check (= (C 1) (C 2)) (= (C 3) (C 4)) (= (C 4) (C 5)) (= (C 1) (C 5))) (print-size D)",
       "1\n"},
      {"(datatype M (C i64)) (C 1) (C 2) (union (C 1) (C 2)) (C 2) (check (= (C 2) (C 1))) (print-size C)", "2\n"},
      // A rule's new term united with a term of its match, whose class's
      // leader the term's row is rebuilt to and then met by congruence,
      // and a new term united with a let's.
      {"(datatype M (C i64) (D M)) (D (D (C 1)))"
       "(rule ((= d (D (C 1)))) ((union d (D (C 2))) (D (D (C 2))) (let x (D (C 4))) (union x (D (C 5)))))"
       "(run 1) (check (= (D (D (C 1))) (D (D (C 2)))) (= (D (C 4)) (D (C 5)))) (print-size D)",
       "5\n"},
      {"(datatype M (C i64)) (union (C 1) (C 3)) (union (C 2) (C 4)) (fail (check (= (C 1) (C 2))))"
       "(union (C 4) (C 3)) (check (= (C 1) (C 2)))",
       ""},
      {"(datatype M (C i64)) (union (C 1) (C 2)) (function f (M) i64 :merge (max old new)) (set (f (C 3)) 3)"
       "(set (f (C 4)) 5) (set (f (C 1)) 4) (union (C 3) (C 4)) (union (C 4) (C 2)) (check (= (f (C 1)) 5))"
       "(print-size f)",
       "1\n"},
  };
  for (const Row& row : rows) {
    for (const int mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(row.program) + " in mode " + std::to_string(mode));
      EGraph egraph = mode == 0 ? EGraph::make_default() : EGraph::make_term_encoded(mode == 2);
      auto ran = egraph.parse_and_run_program(std::nullopt, row.program);
      ASSERT_TRUE(ran.ok()) << ran.error().to_string();
      std::string text;
      for (const sarvik::CommandOutput& output : ran.value()) output.fmt(text);
      EXPECT_EQ(text, row.printed);
    }
  }
}

// A subsumed row of a user's constructor is hidden from rules and
// extraction in both encoded modes, as in the plain engine, though only the
// views keep the subsumed flag: every other constructor the encoding
// declares (hidden terms, union-find edges, proof terms) has no such
// column in its table.
TEST(EncodedPrograms, SubsumeReachesTheViewsAlone) {
  const std::string program =
      "(datatype Math (Num i64) (Neg Math)) (let $a (Num 1)) (Num 2) (subsume (Num 1))"
      "(rule ((Num x)) ((Neg (Num x)))) (run 1) (print-size Neg) (extract (Num 2)) (fail (extract $a))";
  for (const bool proofs : {false, true}) {
    SCOPED_TRACE(proofs ? "proofs" : "term encoding");
    EGraph egraph = EGraph::make_term_encoded(proofs);
    auto ran = egraph.parse_and_run_program(std::nullopt, program);
    ASSERT_TRUE(ran.ok()) << ran.error().to_string();
    std::string text;
    for (const sarvik::CommandOutput& output : ran.value()) output.fmt(text);
    EXPECT_EQ(text, "1\n(Num 2)\n");
    std::size_t views = 0;
    for (const auto& [name, function] : egraph.functions()) {
      SCOPED_TRACE(name);
      if (function.decl.subtype != sarvik::DeclSubtype::Constructor) continue;
      const bool view = function.decl.term_constructor.has_value();
      views += view ? 1 : 0;
      EXPECT_EQ(function.can_subsume, view);
      EXPECT_EQ(egraph.backend().function_info(function.backend_id).can_subsume, view);
    }
    EXPECT_GE(views, 2u);
  }
}

// The number of matches of each rule and the number of iterations of an
// AC saturation, in the term encoding and in proof mode. They change with
// the order of a rule's matches and with where their batches are cut, not
// only with which matches exist: a term made in two batches of one rule
// gets two ids that the merge then unites, and the extra union costs the
// union-find and rebuild rules more matches and iterations. Filtering a
// query's matches, or looking up its proof rows, outside the join had
// moved the cuts. Without proofs each edge's writer sets the edge's index
// entry itself, where a rule had set it a pass later (2,989 matches, and
// 155 iterations for the same matches of every other rule), and the
// congruence search runs after the rebuild rules rather than beside them,
// pairing rows already moved to their leaders (1,038 matches there, 137
// iterations; with proofs 1,042 pairs recorded and united, 207
// iterations). Without proofs the rebuild also writes a moved row's term
// at its leaders in the hidden term table, so a rewrite over those leaders
// finds that term and makes no fresh one (3,946 rebuild matches before,
// 147 iterations); the congruence search then pairs the two terms that two
// batches made for one row, which the merge had united before (86 pairs).
// Since that table's merge unites two terms met at one key in the
// encoding's union-find, Add has no congruence rule (424 pairs, 2,246
// rebuild matches and 128 iterations before): the unions come a pass
// earlier, so fewer rows move. The merge unites the two terms' index
// entries, not the terms, and none when those are one: uniting the terms
// (often no longer leaders) had given re-pointing and compression 207
// and 407 matches and taken 117 iterations (136 and 163 with the pairs).
// Without proofs the index is the union-find: compression reads entries
// alone, and "singleparent@uf_update" sets, as its term's entry, each
// parent a write lowered past, where re-pointing had read every edge
// compression wrote (22 re-pointed, 237 compressions, 1,917 rebuild
// matches, 111 iterations). The term table's merge sets the larger
// entry alone (an edge beside it: 445 edges set, 115 iterations). A
// rule's term united with a term of its match is written into its view at
// the class's entry, the smaller of the two, where the rebuild had moved
// each row made with a new term there (1,924 rebuild matches, 114
// iterations); the cuts of the rebuild's batches move with its matches.
// Compression reads a written entry's parent by key in its action, so it
// matches every entry written but a term's own (its query cannot leave
// out those already at a leader), and it no longer re-points the other
// children of a parent put under another, whose rows the rebuild moves
// one link anyway (241 compressions, 125 parents set, 116 iterations
// before); the rebuild's and the rewrites' matches stay as they were.
// The rebuild reads each view row whole (see the test below), so its
// matches come in the rows' order rather than grouped by their first
// column: the same rows move, and the parents they set settle in fewer
// steps (2,072 compressions, 115 parents set, 114 iterations before).
// Listed for every rule that matched; the others matched nothing.
TEST(EncodedPrograms, MatchCountsOfAnAcSaturation) {
  // $root is the sum of (Var 1) to (Var n), added left to right.
  auto program = [](int n) {
    std::string sum = "(Var 1)";
    for (int i = 2; i <= n; ++i) sum = fmt::format("(Add {} (Var {}))", sum, i);
    return fmt::format(
        "(datatype M (Var i64) (Add M M)) (rewrite (Add a b) (Add b a)) (rewrite (Add (Add a b) c) (Add a (Add b c)))"
        "(let $root {}) (run-schedule (saturate (run))) (print-size Add)",
        sum);
  };
  struct Row {
    int variables;
    bool proofs;
    const char* size;
    std::size_t iterations;
    std::map<std::string, std::uint64_t> matches;
  };
  const Row rows[] = {
      {6,
       false,
       "602\n",
       112,
       {{"singleparent@uf_update", 112},
        {"@uf_update", 2066},
        {"@rebuild_rule1", 1728},
        {"(rewrite (Add a b) (Add b a))", 793},
        {"(rewrite (Add (Add a b) c) (Add a (Add b c)))", 2539}}},
      {6,
       true,
       "602\n",
       205,
       {{"singleparent@uf_update", 3764},
        {"singleparent@uf_function_index1", 6674},
        {"@uf_update", 264},
        {"@congruence_rule_proof", 90},
        {"@congruence_rule", 90},
        {"@rebuild_rule1", 3956},
        {"(rewrite (Add a b) (Add b a))", 792},
        {"(rewrite (Add (Add a b) c) (Add a (Add b c)))", 2540}}},
      // A rewrite's query planned otherwise can find the matches of six
      // variables in their order and still move the cuts of seven: one
      // reading its matched term's proof from the term's self edge, the
      // same proof, rather than from the sort's proof function had made
      // 733 congruent pairs and 17,452 re-pointed parents here.
      {7,
       true,
       "1932\n",
       251,
       {{"singleparent@uf_update", 17447},
        {"singleparent@uf_function_index1", 31589},
        {"@uf_update", 1414},
        {"@congruence_rule_proof", 729},
        {"@congruence_rule", 729},
        {"@rebuild_rule1", 18616},
        {"(rewrite (Add a b) (Add b a))", 2675},
        {"(rewrite (Add (Add a b) c) (Add a (Add b c)))", 12757}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(fmt::format("{} variables, {}", row.variables, row.proofs ? "proofs" : "term encoding"));
    EGraph egraph = EGraph::make_term_encoded(row.proofs);
    auto ran = egraph.parse_and_run_program(std::nullopt, program(row.variables));
    ASSERT_TRUE(ran.ok()) << ran.error().to_string();
    std::string text;
    for (const sarvik::CommandOutput& output : ran.value()) output.fmt(text);
    EXPECT_EQ(text, row.size);
    std::map<std::string, std::uint64_t> matched;
    for (const auto& [name, n] : egraph.overall_report().num_matches_per_rule) {
      if (n != 0) matched.emplace(name, n);
    }
    EXPECT_EQ(matched, row.matches);
    EXPECT_EQ(egraph.overall_report().iterations.size(), row.iterations);
  }
}

}  // namespace proof_encoding_test

namespace proof_encoding_test {

// Without proofs a rebuilt row's term is also the hidden term at the
// row's leaders, so a term made over those leaders, by a global's action
// or by a rule matching the rebuilt row, is that term and not a fresh one
// for congruence to unite with it later. The hidden table then holds the
// term under the ids it was made from and under its leaders, both rows
// naming one term.
// Without proofs a rule's term united with a term of its match goes into
// its view under the smaller of the two, which the union makes the
// class's entry: a new term's row needs no move, and only the rows of the
// larger of two terms made before move to the smaller.
TEST(EncodedPrograms, ARowUnitedWithItsMatchIsWrittenAtTheEntry) {
  struct Row {
    const char* made;  // terms made before the rule runs
    std::uint64_t moved;
  };
  const Row rows[] = {
      // (D (C 2)) is new, larger than the matched term: its row is at the
      // entry already.
      {"(D (C 1))", 0},
      // (D (C 2)) was made first and is the smaller: the match's row moves.
      {"(D (C 2)) (D (C 1))", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.made);
    EGraph egraph = EGraph::make_term_encoded(false);
    auto ran = egraph.parse_and_run_program(
        std::nullopt, std::string("(datatype M (C i64) (D M)) ") + row.made +
                          " (rule ((= e (D (C 1)))) ((union e (D (C 2))))) (run 1)"
                          " (check (= (D (C 1)) (D (C 2)))) (print-size D)");
    ASSERT_TRUE(ran.ok()) << ran.error().to_string();
    std::string text;
    for (const sarvik::CommandOutput& output : ran.value()) output.fmt(text);
    EXPECT_EQ(text, "2\n");
    std::uint64_t moved = 0;
    for (const auto& [name, n] : egraph.overall_report().num_matches_per_rule) {
      if (name.starts_with("@rebuild_rule")) moved += n;
    }
    EXPECT_EQ(moved, row.moved);
  }
}

// A rebuild rule reads each view row whole, its three columns bound at
// once, and looks up each column's parent in the union-find by that
// column alone; a stage per parent then binds its leader. The rows a
// command made are then read once each, in both modes, rather than
// indexed by one column after another.
TEST(EncodedPrograms, ARebuildRuleReadsEachViewRowWhole) {
  namespace report = sarvik::report;
  for (const bool proofs : {false, true}) {
    SCOPED_TRACE(proofs ? "proofs" : "term encoding");
    EGraph egraph = EGraph::make_term_encoded(proofs);
    egraph.backend().set_report_level(1);
    auto ran = egraph.parse_and_run_program(
        std::nullopt, "(datatype M (Var i64) (Add M M)) (let $x (Add (Var 1) (Var 2))) (union (Var 1) (Var 2))");
    ASSERT_TRUE(ran.ok()) << ran.error().to_string();
    std::optional<report::Plan> plan;
    for (const auto& iteration : egraph.overall_report().iterations) {
      const auto found = iteration->rule_set_report.rule_reports.find("@rebuild_rule1");
      if (found == iteration->rule_set_report.rule_reports.end()) continue;
      for (const report::RuleReport& copy : found->second) {
        if (copy.plan && !plan) plan = copy.plan;
      }
    }
    ASSERT_TRUE(plan.has_value());
    ASSERT_EQ(plan->stages.size(), 4u) << report::debug(*plan);
    const auto* first = std::get_if<report::FusedIntersect>(&std::get<0>(plan->stages[0]));
    ASSERT_NE(first, nullptr) << report::debug(*plan);
    EXPECT_EQ(first->cover.atom, "@AddView");
    const std::vector<report::VarColumn> bound(first->cover.columns.begin(), first->cover.columns.begin() + 3);
    EXPECT_EQ(bound, (std::vector<report::VarColumn>{{"c0_", 0}, {"c1_", 1}, {"c2_", 2}}));
    const std::vector<report::Scan> parents = {
        {"@UF_Mf", {{"c0_", 0}}}, {"@UF_Mf", {{"c1_", 0}}}, {"@UF_Mf", {{"c2_", 0}}}};
    EXPECT_EQ(first->to_intersect, parents);
    for (std::size_t i = 1; i < 4; ++i) {
      const auto* leader = std::get_if<report::FusedIntersect>(&std::get<0>(plan->stages[i]));
      ASSERT_NE(leader, nullptr) << report::debug(*plan);
      EXPECT_EQ(leader->cover.atom, "@UF_Mf");
      EXPECT_TRUE(leader->to_intersect.empty());
    }
  }
}

// The instructions of the rule named `name`, compiled by its first run.
std::vector<sarvik::Instr> instructions_of(const EGraph& egraph, const std::string& name) {
  for (const auto& slot : egraph.backend().rules().slots()) {
    if (!slot || *(*slot)->desc != name) continue;
    if (!(*slot)->cached_plan) return {};
    return *(*slot)->cached_plan->plan->action.instrs;
  }
  return {};
}

// The terms the constructors `makers` hold, their output column.
std::set<sarvik::Value> terms_of(const EGraph& egraph, std::initializer_list<std::string> makers) {
  std::set<sarvik::Value> terms;
  for (const std::string& f : makers) {
    egraph.backend().for_each(egraph.functions().at(f).backend_id,
                              [&](const sarvik_bridge::FunctionRow& row) { terms.insert(row.vals.back()); });
  }
  return terms;
}

// The kinds (instruction tags) of the writes into `table` of the rule
// named `rule`, in order.
std::vector<std::size_t> write_tags(const EGraph& egraph, const std::string& rule, sarvik::TableId table) {
  std::vector<std::size_t> tags;
  for (const sarvik::Instr& instr : instructions_of(egraph, rule)) {
    std::visit(
        [&](const auto& op) {
          if constexpr (requires { op.table; op.vals; }) {
            if (op.table == table) tags.push_back(instr.tag());
          }
        },
        instr.op);
  }
  return tags;
}

// Writes of union-find entries that most often change nothing are staged
// only where they can. Path compression writes each entry it read back as
// its parent's entry, which is the entry itself when the parent is a
// leader, as it most often is: staged only when the two differ. A term a
// rule makes is written as its own entry, which a term found in its table
// has already: staged only for a term the lookup made. A union writes the
// smaller term as the larger's entry, which for a term united with itself
// (a rewrite finding the term it matched) is the term as its own entry:
// staged only when the two differ. The matches are
// left as they were for the actions after. The single-parent rule's write
// reads no entry of the row it writes and stays a plain insert.
TEST(EncodedPrograms, UnionFindWritesStageOnlyWhatCanChange) {
  EGraph egraph = EGraph::make_term_encoded(false);
  auto ran = egraph.parse_and_run_program(
      std::nullopt,
      "(datatype M (Var i64)) (union (Var 1) (Var 2)) (union (Var 2) (Var 3)) (check (= (Var 1) (Var 3)))"
      "(rule ((Var 1)) ((Var 4)) :name \"make\") (run 1) (check (Var 4))"
      "(rule ((= x (Var 4))) ((union x (Var 5))) :name \"unite\")"
      "(rule ((Var 5)) ((union (Var 6) (Var 7))) :name \"unite-made\") (run 2) (check (= (Var 4) (Var 5)))"
      "(check (= (Var 6) (Var 7)))");
  ASSERT_TRUE(ran.ok()) << ran.error().to_string();
  const sarvik::TableId parents =
      egraph.backend().function_info(egraph.functions().at(egraph.proof_state().names.uf_function_names.at("M")).backend_id).table;
  const auto writes_parents = [&](const std::string& rule) { return write_tags(egraph, rule, parents); };
  const std::size_t insert = sarvik::Instr::Op(sarvik::Instr::Insert{}).index();
  const std::size_t insert_if_ne = sarvik::Instr::Op(sarvik::Instr::InsertIfNe{}).index();
  const std::size_t insert_if_drawn = sarvik::Instr::Op(sarvik::Instr::InsertIfDrawn{}).index();
  EXPECT_EQ(writes_parents("@uf_update"), std::vector<std::size_t>{insert_if_ne});
  EXPECT_EQ(writes_parents("singleparent@uf_update"), std::vector<std::size_t>{insert});
  EXPECT_EQ(writes_parents("make"), std::vector<std::size_t>{insert_if_drawn});
  // Two made terms write their own entries before the union's.
  EXPECT_EQ(writes_parents("unite"), std::vector<std::size_t>{insert_if_ne});
  EXPECT_EQ(writes_parents("unite-made"), (std::vector<std::size_t>{insert_if_drawn, insert_if_drawn, insert_if_ne}));
  const std::vector<sarvik::Instr> compression = instructions_of(egraph, "@uf_update");
  ASSERT_FALSE(compression.empty());
  const auto& write = std::get<sarvik::Instr::InsertIfNe>(compression.back().op);
  // The parent's entry, looked up just before, against the entry read.
  ASSERT_EQ(write.vals.size(), 3u);
  EXPECT_EQ(write.l, write.vals[1]);
  EXPECT_NE(write.l, write.r);
  // A union's write: the smaller term against the larger, its key.
  for (const std::string rule : {"unite", "unite-made"}) {
    const std::vector<sarvik::Instr> instrs = instructions_of(egraph, rule);
    ASSERT_FALSE(instrs.empty()) << rule;
    const auto* unite = std::get_if<sarvik::Instr::InsertIfNe>(&instrs.back().op);
    ASSERT_NE(unite, nullptr) << rule;
    ASSERT_EQ(unite->vals.size(), 3u) << rule;
    EXPECT_EQ(unite->l, unite->vals[1]) << rule;
    EXPECT_EQ(unite->r, unite->vals[0]) << rule;
  }
}

// With proofs a rule's made term gets its proof, its self edge's proof
// and its view row's proof from the action only when the lookup drew the
// term: a term found has had all three since its maker wrote them, and
// they keep the old proof. The union's edge proof likewise only when the
// lookup drew the edge.
// The second run's rewrite finds every term it makes; each term still has
// one proof and one self edge proof, and its view row (the rebuild reads
// its proof) one proof, a top-level term's too, whose proofs consecutive
// commands write, each finding the term.
TEST(EncodedPrograms, ProofWritesOfAFoundTermAreNotStaged) {
  EGraph egraph = EGraph::make_term_encoded(true);
  auto ran = egraph.parse_and_run_program(
      std::nullopt,
      "(datatype M (Var i64) (Add M M)) (Var 5) (Add (Var 4) (Var 1)) (rule ((= x (Add a b))) ((union x (Add b a))) :name \"comm\")"
      "(let $t (Add (Var 1) (Add (Var 2) (Var 3)))) (run 1) (run 1)"
      "(check (= $t (Add (Add (Var 3) (Var 2)) (Var 1))))");
  ASSERT_TRUE(ran.ok()) << ran.error().to_string();
  const sarvik::ProofNames& names = egraph.proof_state().names;
  const auto table_of = [&](const std::string& name) {
    return egraph.backend().function_info(egraph.functions().at(name).backend_id).table;
  };
  const auto writes = [&](const std::string& rule, sarvik::TableId table) { return write_tags(egraph, rule, table); };
  const std::size_t insert_if_drawn = sarvik::Instr::Op(sarvik::Instr::InsertIfDrawn{}).index();
  EXPECT_EQ(writes("comm", table_of(names.proof_func_names.at("M"))), std::vector<std::size_t>{insert_if_drawn});
  EXPECT_EQ(writes("comm", table_of(names.uf_proof_names.at("M"))),
            (std::vector<std::size_t>{insert_if_drawn, insert_if_drawn}));
  EXPECT_EQ(writes("comm", table_of(names.view_proof_names.at("Add"))), std::vector<std::size_t>{insert_if_drawn});
  const std::set<sarvik::Value> terms = terms_of(egraph, {"Var", "Add"});
  EXPECT_EQ(terms.size(), 11u);
  std::multiset<sarvik::Value> proved;
  egraph.backend().for_each(egraph.functions().at(names.proof_func_names.at("M")).backend_id,
                            [&](const sarvik_bridge::FunctionRow& row) { proved.insert(row.vals.front()); });
  std::multiset<sarvik::Value> self_edges;
  egraph.backend().for_each(egraph.functions().at(names.uf_proof_names.at("M")).backend_id,
                            [&](const sarvik_bridge::FunctionRow& row) {
                              if (row.vals[0] == row.vals[1]) self_edges.insert(row.vals[0]);
                            });
  for (const sarvik::Value term : terms) {
    EXPECT_EQ(proved.count(term), 1u);
    EXPECT_EQ(self_edges.count(term), 1u);
  }
  std::size_t rows = 0;
  for (const std::string f : {"Var", "Add"}) {
    std::set<std::vector<sarvik::Value>> view_proofs;
    egraph.backend().for_each(egraph.functions().at(names.view_proof_names.at(f)).backend_id,
                              [&](const sarvik_bridge::FunctionRow& row) {
                                view_proofs.emplace(row.vals.begin(), row.vals.end() - 1);
                              });
    egraph.backend().for_each(egraph.functions().at(f).backend_id, [&](const sarvik_bridge::FunctionRow& row) {
      ++rows;
      EXPECT_TRUE(view_proofs.contains(std::vector<sarvik::Value>(row.vals.begin(), row.vals.end()))) << f;
    });
  }
  EXPECT_EQ(rows, 11u);
}

// The rebuild moves a view row to its leaders, re-pointing and path
// compression add edges, and a union adds an edge, each writing the new
// row's proof beside it: a row the lookup found already has its proof,
// which keeps the old one, so the proof is staged only for a row the
// lookup drew. The cases' unions make the rebuild move rows onto leaders
// that have a row already, and the edges chains to re-point and compress,
// and a rule's union makes a new edge beside an edge the action found;
// after each, every view row and every edge still has its proof, and the
// printed proof of the term is the one the first writes gave.
TEST(EncodedPrograms, ProofWritesOfAFoundRowAreNotStaged) {
  struct Case {
    const char* program;
    const char* proved;
    const char* printed;
  };
  const Case cases[] = {
      // Two rows of Add over terms united later: one moves onto the other.
      {"(datatype M (Var i64) (Add M M)) (let $a (Add (Var 1) (Var 2))) (let $b (Add (Var 1) (Var 3)))"
       "(union (Var 2) (Var 3)) (check (= $a $b))",
       "(Add (Var 1) (Var 3))",
       "(let t0 (Add (Var 1) (Var 2)))\n"
       "(Congr\n"
       "  (= t0 (Add (Var 1) (Var 3)))\n"
       "  (Fiat (= t0 t0))\n"
       "  (Sym (= (Var 2) (Var 3)) (Fiat (= (Var 3) (Var 2))))\n"
       "  1)\n"},
      // A chain of unions, re-pointed and compressed, under rewrites.
      {"(datatype M (Var i64) (Add M M)) (rule ((= x (Add a b))) ((union x (Add b a))) :name \"comm\")"
       "(let $t (Add (Var 1) (Add (Var 2) (Var 3)))) (Add (Var 1) (Add (Var 5) (Var 3)))"
       "(union (Var 4) (Var 5)) (union (Var 2) (Var 4)) (run 3)"
       "(check (= $t (Add (Add (Var 3) (Var 5)) (Var 1))))",
       "(Add (Add (Var 3) (Var 2)) (Var 1))",
       "(let t0 (Add (Var 2) (Var 3)))\n"
       "(let t1 (Add (Var 1) t0))\n"
       "(let t2 (Add (Var 3) (Var 2)))\n"
       "(let prop0 (= t1 (Add t2 (Var 1))))\n"
       "(let t3 (Add t0 (Var 1)))\n"
       "(Congr\n"
       "  prop0\n"
       "  (Congr\n"
       "    prop0\n"
       "    (Sym\n"
       "      (= t1 t3)\n"
       "      (Rule\n"
       "        (= t3 t1)\n"
       "        (name \"comm\")\n"
       "        (premises (Fiat (= t1 t1)))\n"
       "        (substitution (x t1) (a (Var 1)) (b t0))))\n"
       "    (Sym\n"
       "      (= t0 t2)\n"
       "      (Rule\n"
       "        (= t2 t0)\n"
       "        (name \"comm\")\n"
       "        (premises (Fiat (= t0 t0)))\n"
       "        (substitution (x t0) (a (Var 2)) (b (Var 3)))))\n"
       "    0)\n"
       "  (Fiat (= (Var 1) (Var 1)))\n"
       "  1)\n"},
      // A rule uniting each match with a term it finds: a new edge beside
      // the found term's self edge, which the action makes first.
      {"(datatype M (Var i64) (Add M M)) (Var 9) (let $s (Add (Var 1) (Var 2)))"
       "(rule ((= x (Add a b))) ((union x (Var 9))) :name \"collapse\") (run 1) (check (= $s (Var 9)))",
       "(Add (Var 1) (Var 2))",
       "(let t0 (Add (Var 1) (Var 2)))\n"
       "(let prop0 (= (Var 9) t0))\n"
       "(Congr\n"
       "  prop0\n"
       "  (Sym\n"
       "    prop0\n"
       "    (Rule\n"
       "      (= t0 (Var 9))\n"
       "      (name \"collapse\")\n"
       "      (premises (Fiat (= t0 t0)))\n"
       "      (substitution (x t0) (a (Var 1)) (b (Var 2)))))\n"
       "  (Fiat (= (Var 2) (Var 2)))\n"
       "  1)\n"},
  };
  for (const Case& c : cases) {
    EGraph egraph = EGraph::make_term_encoded(true);
    auto ran = egraph.parse_and_run_program(std::nullopt, std::string(c.program) + "(prove " + c.proved + ")");
    ASSERT_TRUE(ran.ok()) << c.program << ": " << ran.error().to_string();
    const sarvik::ProofNames& names = egraph.proof_state().names;
    const auto table_of = [&](const std::string& name) {
      return egraph.backend().function_info(egraph.functions().at(name).backend_id).table;
    };
    const std::size_t insert_if_drawn = sarvik::Instr::Op(sarvik::Instr::InsertIfDrawn{}).index();
    const sarvik::TableId edge_proofs = table_of(names.uf_proof_names.at("M"));
    EXPECT_EQ(write_tags(egraph, "@rebuild_rule1", table_of(names.view_proof_names.at("Add"))),
              std::vector<std::size_t>{insert_if_drawn})
        << c.program;
    for (const std::string rule : {"@uf_update", "singleparent@uf_update"}) {
      EXPECT_EQ(write_tags(egraph, rule, edge_proofs), std::vector<std::size_t>{insert_if_drawn}) << rule;
    }
    // Every row of a view and every edge has a proof at its keys.
    const auto keys_of = [&](const std::string& function) {
      std::set<std::vector<sarvik::Value>> keys;
      egraph.backend().for_each(egraph.functions().at(function).backend_id,
                                [&](const sarvik_bridge::FunctionRow& row) {
                                  keys.emplace(row.vals.begin(), row.vals.end() - 1);
                                });
      return keys;
    };
    const auto rows_of = [&](const std::string& function) {
      std::vector<std::vector<sarvik::Value>> rows;
      egraph.backend().for_each(egraph.functions().at(function).backend_id,
                                [&](const sarvik_bridge::FunctionRow& row) {
                                  rows.emplace_back(row.vals.begin(), row.vals.end() - 1);
                                });
      return rows;
    };
    const std::set<std::vector<sarvik::Value>> view_proofs = keys_of(names.view_proof_names.at("Add"));
    const std::vector<std::vector<sarvik::Value>> view_rows = rows_of(names.view_names.at("Add"));
    EXPECT_FALSE(view_rows.empty());
    for (const auto& row : view_rows) EXPECT_TRUE(view_proofs.contains(row)) << c.program;
    const std::set<std::vector<sarvik::Value>> proved_edges = keys_of(names.uf_proof_names.at("M"));
    const std::vector<std::vector<sarvik::Value>> edges = rows_of(names.uf_names.at("M"));
    EXPECT_FALSE(edges.empty());
    for (const auto& edge : edges) EXPECT_TRUE(proved_edges.contains(edge)) << c.program;
    const auto proof = std::find_if(ran.value().begin(), ran.value().end(), [](const sarvik::CommandOutput& output) {
      return output.get_if<sarvik::CommandOutput::ProveExists>() != nullptr;
    });
    ASSERT_NE(proof, ran.value().end()) << c.program;
    EXPECT_EQ(proof->to_string(), c.printed) << c.program;
  }
}

TEST(EncodedPrograms, ATermOverLeadersIsTheRebuiltRowsTerm) {
  const std::string prefix =
      "(datatype M (Num i64) (Add M M)) (Num 3) (let $x (Add (Num 1) (Num 2))) (union (Num 2) (Num 3))";
  const std::string cases[] = {
      // A global made over the leaders after the rebuild.
      "(let $y (Add (Num 1) (Num 3))) (check (= $x $y))",
      // A rule remaking the term its match read at the leaders.
      "(rule ((= e (Add a b))) ((Add a b))) (run 1)",
  };
  for (const std::string& rest : cases) {
    SCOPED_TRACE(rest);
    EGraph egraph = EGraph::make_term_encoded(false);
    auto ran = egraph.parse_and_run_program(std::nullopt, prefix + rest + " (print-size Add)");
    ASSERT_TRUE(ran.ok()) << ran.error().to_string();
    std::string text;
    for (const sarvik::CommandOutput& output : ran.value()) output.fmt(text);
    EXPECT_EQ(text, "1\n");
    std::set<sarvik::Value> terms;
    std::size_t rows = 0;
    egraph.backend().for_each(egraph.functions().at("Add").backend_id, [&](const sarvik_bridge::FunctionRow& row) {
      ++rows;
      terms.insert(row.vals.back());
    });
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(terms.size(), 1u);
  }
}

// Chains of unions in the term encoding: top-level unions along a chain,
// the same chain united from its far end, a star united into its first
// term, and a chain a rule grows one link per iteration. A union's larger
// side is often a term that lost its leader before, so an entry left
// pointing at a stale parent leaves a row one more link to walk, one
// rebuild pass per link: the rebuild's matches, compression's and the
// iterations then grow with the square of the chain. Doubling the chain
// must about double each count (a square would make them four times as
// many); the exact counts at both sizes are pinned as well, so a change
// that moves them, linear or not, is seen and explained. Each top-level
// union is followed by its own rebuild, about ten iterations. Without
// compression the chain in order took 40,200 rebuild matches and 62,109
// iterations at 200 unions, four times as many at 400, and its terms
// could no longer be extracted.
TEST(EncodedPrograms, UnionChainsCostCountsLinearInTheirLength) {
  struct Counts {
    std::uint64_t rebuild;
    std::uint64_t compression;
    std::size_t iterations;
  };
  struct Row {
    const char* shape;
    std::string (*program)(int length);
    const char* printed;  // given the chain's length less one
    Counts at_n;
    Counts at_2n;
  };
  constexpr int n = 200;
  const Row rows[] = {
      {"in order",
       [](int len) {
         std::string p = "(datatype Chain (Link i64))";
         for (int i = 0; i < len; ++i) p += fmt::format("(union (Link {}) (Link {}))", i, i + 1);
         return p + fmt::format("(check (= (Link 0) (Link {}))) (extract (Link {}))", len, len);
       },
       "(Link 0)\n",
       {400, 399, 2017},
       {800, 799, 4017}},
      {"from the far end",
       [](int len) {
         std::string p = "(datatype Back (Rev i64))";
         for (int i = len; i > 0; --i) p += fmt::format("(union (Rev {}) (Rev {}))", i - 1, i);
         return p + fmt::format("(check (= (Rev 0) (Rev {}))) (extract (Rev 0))", len);
       },
       "(Rev {})\n",
       {399, 398, 2016},
       {799, 798, 4016}},
      {"a star",
       [](int len) {
         std::string p = "(datatype Star (Ray i64))";
         for (int i = 1; i <= len; ++i) p += fmt::format("(union (Ray {}) (Ray 0))", i);
         return p + fmt::format("(check (= (Ray 1) (Ray {}))) (extract (Ray {}))", len, len);
       },
       "(Ray 1)\n",
       {400, 399, 2017},
       {800, 799, 4017}},
      {"grown by a rule",
       [](int len) {
         return fmt::format(
             "(datatype Grown (Step i64)) (Step 0) (rule ((= x (Step i)) (< i {0})) ((union x (Step (+ i 1)))))"
             "(run {1}) (check (= (Step 0) (Step {0}))) (extract (Step {0}))",
             len, len + 1);
       },
       "(Step 0)\n",
       {201, 200, 2037},
       {401, 400, 4037}},
  };
  const auto run = [](const std::string& program, const std::string& printed) {
    EGraph egraph = EGraph::make_term_encoded(false);
    auto ran = egraph.parse_and_run_program(std::nullopt, program);
    EXPECT_TRUE(ran.ok()) << ran.error().to_string();
    Counts counts{0, 0, egraph.overall_report().iterations.size()};
    for (const auto& [name, matches] : egraph.overall_report().num_matches_per_rule) {
      if (name.starts_with("@rebuild_rule")) counts.rebuild += matches;
      if (name == "@uf_update") counts.compression += matches;
    }
    if (ran.ok()) {
      std::string text;
      for (const sarvik::CommandOutput& output : ran.value()) output.fmt(text);
      EXPECT_EQ(text, printed);
    }
    return counts;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shape);
    const Counts small = run(row.program(n), fmt::format(fmt::runtime(row.printed), n - 1));
    const Counts large = run(row.program(2 * n), fmt::format(fmt::runtime(row.printed), 2 * n - 1));
    EXPECT_EQ(small.rebuild, row.at_n.rebuild);
    EXPECT_EQ(small.compression, row.at_n.compression);
    EXPECT_EQ(small.iterations, row.at_n.iterations);
    EXPECT_EQ(large.rebuild, row.at_2n.rebuild);
    EXPECT_EQ(large.compression, row.at_2n.compression);
    EXPECT_EQ(large.iterations, row.at_2n.iterations);
    // A few passes of slack at either end of a chain, none per link.
    EXPECT_LE(large.rebuild, 2 * small.rebuild + 16);
    EXPECT_LE(large.compression, 2 * small.compression + 16);
    EXPECT_LE(large.iterations, 2 * small.iterations + 16);
  }
}

// Without proofs a term gets its union-find entry from the action that
// makes it only when the lookup drew the term, or from the union that puts
// it under another. Every term, made at the top level, bound, made bare by
// a rule or united by one, has its entry.
TEST(EncodedPrograms, EveryTermHasItsUnionFindEntry) {
  EGraph egraph = EGraph::make_term_encoded(false);
  auto ran = egraph.parse_and_run_program(
      std::nullopt,
      "(datatype M (Var i64) (Add M M)) (Var 5) (Add (Var 4) (Var 1)) (rule ((= x (Add a b))) ((union x (Add b a))) :name \"comm\")"
      "(rule ((Var 5)) ((Var 6)) :name \"make\")"
      "(let $t (Add (Var 1) (Add (Var 2) (Var 3)))) (run 1) (run 1)"
      "(check (= $t (Add (Add (Var 3) (Var 2)) (Var 1))))");
  ASSERT_TRUE(ran.ok()) << ran.error().to_string();
  const std::set<sarvik::Value> terms = terms_of(egraph, {"Var", "Add"});
  EXPECT_EQ(terms.size(), 12u);
  std::set<sarvik::Value> entered;
  egraph.backend().for_each(
      egraph.functions().at(egraph.proof_state().names.uf_function_names.at("M")).backend_id,
      [&](const sarvik_bridge::FunctionRow& row) { entered.insert(row.vals.front()); });
  for (const sarvik::Value term : terms) EXPECT_TRUE(entered.contains(term)) << term.raw();
}

}  // namespace proof_encoding_test
