// The declarations of the node types and operators: what each parses to,
// the sorts and constructors the universes make of them, and the cost
// tables of the expression constructors with their failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/term/universe_steps.h"
#include "corvane_sarvik/tests/universe_fixtures.h"
#include "corvane_sarvik/vocabulary/declarations.h"
#include "sarvik-experimental/extended_egraph.h"

namespace corvane::sarvik_conversion {
namespace node_declarations_test {

using sarvik::EGraph;
using sarvik::experimental::new_experimental;
using namespace sarvik_vocabulary;

// The attribute paths of a declaration, documentation lines as "doc".
std::vector<std::string> attribute_paths(const std::vector<vornith::Attribute>& attributes) {
  // Keeps one entry per attribute, in the order given and with repeats, so five documentation
  // lines give five "doc" entries and a reordered attribute changes the result.
  std::vector<std::string> out;
  for (const vornith::Attribute& a : attributes) out.push_back(a.path);
  return out;
}

// Each row pairs a definition with what it must reflect to. The loop checks the rows, and the
// statements after it check details that the table has no column for.
TEST(NodeDeclarations, TheTenDefinitionsParseWithTheirAttributes) {
  using V = std::vector<std::string>;
  // The definition is held as a function pointer and called inside the loop. Params are compared
  // as whole values, so the {} of Nonce and Idx, the two rows without a "sarvik" attribute, stands
  // for default-constructed params.
  struct Case {
    vornith::ReflectedType (*definition)();
    bool is_enum;
    const char* sort;
    V attributes;
    vornith::DeclarationParams params;
  };
  using vornith::ListEncoding;
  // The first params field is empty for Condition and ArrayDim, yet both still have a sort name to
  // match. The second is a naming format for constructors: "{}Ty" turns the variant Bool into
  // "BoolTy", and "B{}" turns Add into "BAdd", the names the universes are expected to declare.
  const std::vector<Case> cases = {
      {&cvexpr_definition, true, "Expr", V{"doc", "doc", "doc", "doc", "doc", "test_eq", "sarvik"},
       {"Expr", std::nullopt, true, true, ListEncoding::List}},
      {&condition_definition, true, "Condition", V{"doc", "doc", "test_eq", "sarvik"},
       {std::nullopt, std::nullopt, true, true, ListEncoding::List}},
      {&cvexpr_pair_definition, false, "ExprPair", V{"test_eq", "sarvik"},
       {"ExprPair", std::nullopt, false, false, ListEncoding::Vector}},
      {&var_definition, false, "Variable", V{"doc", "doc", "getset", "sarvik"},
       {"Variable", std::nullopt, true, false, std::nullopt}},
      {&nonce_definition, false, "Nonce", V{"doc", "doc", "doc", "doc", "doc", "repr"}, {}},
      {&idx_definition, false, "Idx", V{}, {}},
      {&cvtype_definition, true, "Type", V{"test_eq", "sarvik"}, {"Type", "{}Ty", false, false, ListEncoding::Vector}},
      {&array_dim_definition, true, "ArrayDim", V{"sarvik", "test_eq"},
       {std::nullopt, std::nullopt, false, false, ListEncoding::Vector}},
      {&math_bin_op_definition, true, "BinOp", V{"sarvik"}, {"BinOp", "B{}", false, false, std::nullopt}},
      {&math_prim_op_definition, true, "PrimOp", V{"sarvik"}, {"PrimOp", "P{}", false, false, std::nullopt}},
  };
  for (const Case& c : cases) {
    const vornith::ReflectedType type = c.definition();
    const vornith::TypeDefinition definition = type.type_definition();
    // The streamed type name tells which row failed, since the loop runs on after a failed EXPECT.
    EXPECT_EQ(definition.is_enum(), c.is_enum) << type.type_name();
    EXPECT_TRUE(definition.is_pub) << type.type_name();
    EXPECT_EQ(type.sort_name(), c.sort);
    // Order counts here: Type has "test_eq" before "sarvik", ArrayDim the reverse.
    EXPECT_EQ(attribute_paths(definition.attributes), c.attributes) << type.type_name();
    EXPECT_EQ(type.params(), c.params) << type.type_name();
  }
  // Variant attributes: `from` on the four literal-like variants, the cost
  // of Let, and the bound of test_eq.
  std::vector<std::string> from;
  for (const vornith::Variant& v : cvexpr_definition().enum_variants()) {
    for (const vornith::Attribute& a : v.attributes) {
      // A variant is recorded once per `from` attribute, so a repeated attribute would show up as
      // a repeated name in the comparison.
      if (a.path == "from") from.push_back(v.name);
    }
  }
  EXPECT_EQ(from, (std::vector<std::string>{"Var", "Scalar", "Str", "Bool"}));
  // The cost is optional, and having none is distinct from a cost of zero: Let carries 100,
  // BelongTo carries nothing.
  EXPECT_EQ(condition_definition().variant_cost("Let"), 100u);
  EXPECT_EQ(condition_definition().variant_cost("BelongTo"), std::nullopt);
  // Index 5 is the sixth attribute of Expr, after its five "doc" entries, so adding or removing a
  // documentation line on that type moves it. The element is copied, so it outlives the temporary
  // definition.
  const vornith::Attribute test_eq = cvexpr_definition().type_definition().attributes[5];
  // Ends the test on a wrong count, because back() on an empty token list is undefined.
  ASSERT_EQ(test_eq.tokens.size(), 3u);
  EXPECT_EQ(test_eq.tokens.back().raw, "\"X: SarvikExtension\"");
  // Attribute 0 of Type is "test_eq" as well, but written bare, so it has no tokens.
  EXPECT_TRUE(cvtype_definition().type_definition().attributes[0].tokens.empty());
  // The constructor of a struct is named apart from its sort: "MkVar" builds "Variable", and
  // "MkCVExprPair" builds "ExprPair".
  EXPECT_EQ(var_definition().constructor_name(), "MkVar");
  EXPECT_EQ(cvexpr_pair_definition().constructor_name(), "MkCVExprPair");
}

// The constructors of one output sort, in declaration order.
std::vector<std::string> constructors_of(const EGraph& egraph, const std::string& sort) {
  std::vector<std::string> out;
  for (const auto& [name, function] : egraph.functions()) {
    // Selecting by output sort keeps the expression cost tables out, since they return i64.
    // Functions of subtype Custom are dropped even when their output sort matches.
    if (function.decl.subtype != sarvik::DeclSubtype::Custom && function.schema.output->name() == sort) {
      out.push_back(name);
    }
  }
  return out;
}

TEST(NodeDeclarations, UniversesDeclareTheirConstructors) {
  const std::vector<std::string> bin = {"BAdd", "BSub", "BMul", "BDiv", "BRem", "BPow", "BMax", "BMin", "BAnd",
                                        "BOr",  "BXor", "BDiff", "BEql", "BNeq", "BLt", "BLeq", "BGt", "BGeq"};
  const std::vector<std::string> types = {"BoolTy",        "StringTy",    "LiteralStringTy", "CategoryLabelTy",
                                          "ScalarTy",      "RangeNatTy",  "ElementOfTy",     "ArrayLikeTy",
                                          "TotalDictTy",   "PartialDictTy", "TupleTy",       "SetTy",
                                          "ArrowTy",       "ComparisonTy", "BottomTy",       "SliceTy",
                                          "OtherTy"};
  // Both universes are held to the same lists, order included.
  for (bool is_analysis : {true, false}) {
    const EGraph egraph = is_analysis ? testing::analysis() : testing::latex();
    EXPECT_EQ(constructors_of(egraph, "BinOp"), bin);
    EXPECT_EQ(constructors_of(egraph, "Type"), types);
    const std::vector<std::string> prims = constructors_of(egraph, "PrimOp");
    // Has to end the test on a wrong count, as the lines below index up to 41 and call front() and
    // back(). The four positions spot-check the order without listing all 46 names; back() is
    // index 45.
    ASSERT_EQ(prims.size(), 46u);
    EXPECT_EQ(prims.front(), "PShape");
    EXPECT_EQ(prims[1], "PLenAt");
    EXPECT_EQ(prims[41], "PGenDict");
    EXPECT_EQ(prims.back(), "PDictItems");
    EXPECT_EQ(constructors_of(egraph, "Variable"), std::vector<std::string>{"MkVar"});
    EXPECT_EQ(constructors_of(egraph, "ExprPair"), std::vector<std::string>{"MkCVExprPair"});
    EXPECT_EQ(constructors_of(egraph, "Condition"), (std::vector<std::string>{"Let", "BelongTo", "SuchThat"}));
    // The 100 set on the variant Let must arrive in the declared function, while SuchThat stays
    // without a cost.
    EXPECT_EQ(egraph.functions().at("Let").decl.cost, 100u);
    EXPECT_EQ(egraph.functions().at("SuchThat").decl.cost, std::nullopt);
  }
}

// "cost_table_"+C with its key sorts, in declaration order.
std::vector<std::string> expr_cost_tables(const EGraph& egraph) {
  std::vector<std::string> out;
  for (const auto& [name, function] : egraph.functions()) {
    // Tables of the Variable and Condition constructors are left out by exact name. Other
    // functions with the prefix are kept, so a further node type with cost tables in these
    // e-graphs needs its names added here, or the expression lists stop matching.
    if (!name.starts_with("cost_table_") || name == "cost_table_MkVar") continue;
    if (name == "cost_table_Let" || name == "cost_table_BelongTo" || name == "cost_table_SuchThat") continue;
    std::string line = name + " (";
    for (std::size_t i = 0; i < function.schema.input.size(); ++i) {
      // The space goes before each input but the first. Call, with inputs PrimOp and Exprs,
      // becomes "cost_table_Call (PrimOp Exprs) i64"; Nothing, with no inputs, becomes
      // "cost_table_Nothing () i64".
      line += (i > 0 ? " " : "") + function.schema.input[i]->name();
    }
    out.push_back(line + ") " + function.schema.output->name());
  }
  return out;
}

TEST(NodeDeclarations, ExpressionCostTables) {
  // Holds the analysis tables first and is not const, because two entries are overwritten for
  // latex. The declaration order matters again for the partial run at the end.
  std::vector<std::string> tables = {
      "cost_table_Var (Variable) i64",           "cost_table_FVar (String) i64",
      "cost_table_Scalar (f64) i64",             "cost_table_Str (String) i64",
      "cost_table_Bool (bool) i64",              "cost_table_Nothing () i64",
      "cost_table_Tuple (Exprs) i64",            "cost_table_List (Exprs) i64",
      "cost_table_Dict (ExprPairs) i64",         "cost_table_SetComprehension (Expr Conditions) i64",
      "cost_table_Slice (Expr Expr Expr) i64",   "cost_table_Call (PrimOp Exprs) i64",
      "cost_table_Fold (FoldOp Conditions Expr) i64", "cost_table_Bin (Expr BinOp Expr) i64",
      "cost_table_Lam (Expr Expr OptionalType) i64",  "cost_table_App (Expr Expr) i64",
      "cost_table_Subscript (Expr Exprs NoExt) i64",  "cost_table_Sig (Type Expr) i64",
      "cost_table_Ext (VarCantHappen) i64",
  };
  EGraph analysis = testing::analysis();
  EXPECT_EQ(expr_cost_tables(analysis), tables);
  // Entries 16 and 18, counted from zero, are Subscript and Ext, the two expressions whose key
  // sorts differ between the universes. A table inserted ahead of them shifts both indices.
  tables[16] = "cost_table_Subscript (Expr Exprs SubscriptStyles) i64";
  tables[18] = "cost_table_Ext (String) i64";
  EGraph latex = testing::latex();
  EXPECT_EQ(expr_cost_tables(latex), tables);

  // A second run stops at the first table, which is taken.
  for (auto [egraph, kind] : {std::pair{&analysis, UniverseKind::Analysis}, std::pair{&latex, UniverseKind::Latex}}) {
    const std::size_t before = egraph->functions().size();
    auto again = declare_expr_cost_tables(*egraph, kind);
    // Ends the test if the call succeeds, before error() is read from a result that holds none.
    ASSERT_FALSE(again.ok());
    const std::string message = again.error().message();
    EXPECT_TRUE(message.starts_with("Internal error: the e-graph engine failed during constraint detection.\n\n"))
        << message;
    EXPECT_NE(message.find("cost_table_Var"), std::string::npos) << message;
    // An unchanged count shows that the failed run left no new function behind.
    EXPECT_EQ(egraph->functions().size(), before);
  }

  // Without "Exprs" the six tables before the first list declare and the
  // step stops at "cost_table_Tuple".
  EGraph bare = new_experimental();
  // The table of Var is keyed by Variable, so that sort has to exist first. The next five are
  // keyed by String, f64, String, bool and nothing at all, and need no such step.
  ASSERT_TRUE(sort_step(bare, "Variable").ok());
  auto partial = declare_expr_cost_tables(bare, UniverseKind::Analysis);
  ASSERT_FALSE(partial.ok());
  EXPECT_NE(partial.error().message().find("Exprs"), std::string::npos) << partial.error().message();
  std::vector<std::string> declared = expr_cost_tables(bare);
  // A failing step does not undo what it declared before: entries 0 to 5, Var to Nothing, remain.
  // The latex edits to entries 16 and 18 do not touch this prefix.
  EXPECT_EQ(declared, std::vector<std::string>(tables.begin(), tables.begin() + 6));
  EXPECT_FALSE(bare.functions().contains("cost_table_Tuple"));
}

}  // namespace node_declarations_test
}  // namespace corvane::sarvik_conversion
