// The vocabularies and the declaration texts: field types resolved to
// sorts in both universes, the log record and error of a field without a
// sort, and the declarations' contents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/declare_types.h"
#include "corvane_sarvik/term/universe_steps.h"
#include "corvane_sarvik/vocabulary/declarations.h"
#include "corvane_sarvik/vocabulary/vocabulary.h"
#include "sarvik-experimental/extended_egraph.h"
#include "support/internal_error.h"
#include "support/log.h"
#include "vornith/parse.h"

namespace corvane::sarvik_vocabulary {
namespace vocabulary_test {

// Writes a missing sort as "-", so that the expected results can be plain strings in a table.
std::string sort_text(const std::optional<std::string>& sort) { return sort ? *sort : "-"; }

TEST(Vocabulary, FieldTypesResolveInBothUniverses) {
  // Both definitions are locals because the cases keep pointers to them, so they must outlive the
  // table.
  const vornith::ReflectedType cvexpr = cvexpr_definition();
  const vornith::ReflectedType cvtype = cvtype_definition();
  // One row holds the field type as text, the type that declares the field, which gives Self its
  // meaning, and the sort expected in each universe.
  struct Case {
    const char* type;
    const vornith::ReflectedType* declaring;
    const char* analysis;
    const char* latex;
  };
  // List sorts are found by the element's type and not by its sort. In the latex universe RawLaTeX
  // and String both give String, yet Vec<String> has the sort Strs and Vec<RawLaTeX> has none.
  const std::vector<Case> cases = {
      {"Box<Self>", &cvexpr, "Expr", "Expr"},                      // the box goes, Self is CVExpr<X>
      {"Vec<Self>", &cvexpr, "Exprs", "Exprs"},                    // the list sort of the element
      {"Vec<Self>", &cvtype, "Types", "Types"},                    // Self of another type
      {"X::XBelongTo", &cvexpr, "NoExt", "SetKind"},               // the last segment only
      {"Box<X::XBelongTo>", &cvexpr, "NoExt", "SetKind"},
      {"Box<X::XCVExpr>", &cvexpr, "NoExt", "String"},
      {"Box<X::XSubscript>", &cvexpr, "NoExt", "SubscriptStyles"},
      {"Vec<SubscriptStyle>", &cvexpr, "-", "SubscriptStyles"},    // a list sort of one universe
      {"CVExpr", &cvexpr, "-", "-"},                               // the row needs one argument
      {"CVExpr<X, Y>", &cvexpr, "-", "-"},
      {"Condition", &cvexpr, "-", "-"},
      {"CVExpr<ConstraintDetection>", &cvexpr, "Expr", "Expr"},    // the argument is not compared
      {"usize", &cvexpr, "i64", "i64"},
      {"u64", &cvexpr, "i64", "i64"},
      {"Symbol", &cvexpr, "String", "String"},
      {"std::string::String", &cvexpr, "String", "String"},        // a vocabulary row, not a primitive
      {"OrderedFloat<f64>", &cvexpr, "f64", "f64"},
      {"std::i64", &cvexpr, "-", "-"},                             // primitives are plain names only
      {"Vec<Var>", &cvexpr, "-", "-"},                             // no list sort
      {"Vec<i64>", &cvexpr, "-", "-"},
      {"Option<i64>", &cvexpr, "-", "-"},
      {"(i64, i64)", &cvexpr, "-", "-"},
      {"&i64", &cvexpr, "-", "-"},
      {"Vec<RawLaTeX>", &cvexpr, "-", "-"},                        // RawLaTeX is not text
      {"Vec<X::XCVExpr>", &cvexpr, "-", "-"},
      {"Vec<String>", &cvexpr, "Strs", "Strs"},
      {"Var", &cvexpr, "Variable", "Variable"},
      {"RawLaTeX", &cvexpr, "-", "String"},
      {"Variables", &cvexpr, "Variables", "-"},
      {"NoExt", &cvexpr, "NoExt", "-"},
      {"SubscriptStyle<i64>", &cvexpr, "-", "SubscriptStyle"},     // no argument count on the row
  };
  // Every row runs even after a mismatch, and the type text added to each check tells which row
  // failed.
  for (const Case& c : cases) {
    const vornith::TypeExpr type = vornith::parse_type(c.type);
    EXPECT_EQ(sort_text(analysis_sort_of_field_type(type, *c.declaring)), c.analysis) << c.type;
    EXPECT_EQ(sort_text(latex_sort_of_field_type(type, *c.declaring)), c.latex) << c.type;
  }
  // The sizes are exact, so adding or removing a vocabulary row means updating these numbers as
  // well.
  EXPECT_EQ(analysis_vocabulary().size(), 29u);
  EXPECT_EQ(latex_vocabulary().size(), 23u);
  // The plain lookup takes no declaring type. It finds i64 but not Vec<String>, which the field
  // lookup above resolves to Strs, so callers that may meet such lists need the field lookup.
  EXPECT_EQ(sort_text(analysis_lookup_sort(vornith::parse_type("i64"))), "i64");
  EXPECT_EQ(sort_text(latex_lookup_sort(vornith::parse_type("Vec<String>"))), "-");
}

TEST(Vocabulary, AFieldWithoutSortLogsOnceAndFails) {
  // The field without a sort sits in the middle variant, so the test can tell what happens before
  // the failure from what happens after it.
  const vornith::ReflectedType holder =
      reflected_type("pub enum Holder { First(i64), Second(Option<i64>), Third(i64), }");
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  // The sort must exist first, because the constructors that the datatype step adds produce values
  // of it.
  ASSERT_TRUE(sarvik_conversion::sort_step(egraph, "Holder").ok());
  ScopedLogCapture capture;
  auto result = sarvik_conversion::datatype_step(
      egraph, holder,
      sarvik_conversion::FieldSorts{&analysis_sort_of_field_type,
                                    [] { return vocabulary_debug_string(analysis_vocabulary()); }});
  ASSERT_FALSE(result.ok());
  // The path in the message gives the type, the variant and the field. The last part is None
  // because the field of Second is positional and has no name.
  EXPECT_TRUE(result.error().message().starts_with("Internal error: unexpected type `add_variants(Holder.Second.None): "))
      << result.error().message();
  // Variants are added in order and the step stops at the first failure, so First stays declared
  // and Third is never tried.
  EXPECT_TRUE(egraph.functions().contains("First"));
  EXPECT_FALSE(egraph.functions().contains("Second"));
  EXPECT_FALSE(egraph.functions().contains("Third"));
  std::vector<LogRecord> records;
  // Keeps only the records of one target, so that unrelated log output during the step cannot
  // disturb the count.
  for (const LogRecord& record : capture.records()) {
    if (record.target == "corvane_sarvik::term") records.push_back(record);
  }
  // Exactly one record is expected, so the same failure must not be logged again on its way up.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, LogLevel::Error);
  // Only the start of the dictionary text is compared. It contains the first vocabulary row, so
  // moving another row to the front fails this check.
  EXPECT_TRUE(records[0].message.starts_with(
      "Failed to parse type Option<i64> with dict: [(TypeMatcher { name: \"Var\", arg_count: None }, (\"Variable\", Var)), "))
      << records[0].message;

  // Plain lookups never log.
  ScopedLogCapture quiet;
  // Uses a capture of its own, so the record from the failed step does not count. The same type
  // and holder that failed above give no record here, which shows that the logging belongs to the
  // step and not to the lookup.
  EXPECT_FALSE(analysis_sort_of_field_type(vornith::parse_type("Option<i64>"), holder));
  EXPECT_FALSE(latex_lookup_sort(vornith::parse_type("Option<i64>")));
  EXPECT_TRUE(quiet.records().empty());
}

TEST(Declarations, ContentsAndStability) {
  const vornith::TypeDefinition stage = stage_definition().type_definition();
  std::vector<std::size_t> doc_lengths;
  // Gathers the raw length of the first token of every attribute, those of the type first and then
  // those of each variant in order.
  for (const vornith::Attribute& attr : stage.attributes) doc_lengths.push_back(attr.tokens.at(0).raw.size());
  for (const vornith::Variant& v : std::get<std::vector<vornith::Variant>>(stage.data)) {
    for (const vornith::Attribute& attr : v.attributes) doc_lengths.push_back(attr.tokens.at(0).raw.size());
  }
  // The raw token includes its quotes. The first text, " Expression mode", has 16 characters, and
  // two quotes make it 18.
  EXPECT_EQ(doc_lengths, (std::vector<std::size_t>{18, 56, 50}));
  // The leading space is part of the value, because a doc comment keeps whatever follows its
  // marker.
  EXPECT_EQ(*stage.attributes[0].string_value(), " Expression mode");

  const vornith::TypeDefinition kinds = scalar_kind_definition().type_definition();
  std::vector<std::string> names;
  for (const vornith::Variant& v : std::get<std::vector<vornith::Variant>>(kinds.data)) {
    // Appends the path of the first attribute, so a variant without attributes appears as its bare
    // name and the default one as "Float#default". Further attributes would not show.
    names.push_back(v.name + (v.attributes.empty() ? "" : "#" + v.attributes[0].path));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Binary", "Natural", "Integer", "Float#default"}));

  const vornith::TypeDefinition no_ext = no_ext_definition().type_definition();
  // The marker type must stay a struct without fields or attributes.
  EXPECT_TRUE(no_ext.is_struct());
  EXPECT_TRUE(std::get<vornith::Fields>(no_ext.data).fields.empty());
  EXPECT_TRUE(no_ext.attributes.empty());
  // The sort name is not the Rust type's name here, so code that declares or looks up this sort
  // has to ask for sort_name.
  EXPECT_EQ(overloaded_fold_op_definition().sort_name(), "FoldOp");

  using Definition = vornith::ReflectedType (*)();
  // Calls each definition twice and compares the results, so a definition has to give equal
  // contents on every call. The list is kept by hand, and a new definition has to be added to it.
  for (Definition definition :
       {&stage_definition, &overloaded_fold_op_definition, &scalar_kind_definition, &no_ext_definition,
        &cvexpr_definition, &condition_definition, &cvexpr_pair_definition, &var_definition, &nonce_definition,
        &idx_definition, &cvtype_definition, &array_dim_definition, &math_bin_op_definition,
        &math_prim_op_definition, &comprehension_definition, &variables_definition,
        &constraint_instances_definition, &constraint_instance_definition, &constraint_hint_definition,
        &constraint_domain_definition, &constraint_source_definition, &subscript_style_definition,
        &set_kind_definition}) {
    EXPECT_EQ(definition().type_definition(), definition().type_definition()) << definition().type_name();
  }
}

// The attributes and documentation of the formatting data that the universe
// builder reads: the set kinds' constructor pattern and costs, which make the
// natural form of a membership the cheaper one, and the list encoding of
// subscript styles.
TEST(Declarations, FormattingDataCarriesItsAttributes) {
  const vornith::ReflectedType set_kind = set_kind_definition();
  // The braces in the pattern are replaced by the variant's name, so General becomes SGeneral and
  // Natural becomes SNatural.
  EXPECT_EQ(set_kind.params().variant_format, std::optional<std::string>("S{}"));
  EXPECT_EQ(set_kind.variant_constructor_name("General"), "SGeneral");
  EXPECT_EQ(set_kind.variant_constructor_name("Natural"), "SNatural");
  EXPECT_EQ(set_kind.variant_cost("General"), std::optional<std::uint64_t>(10));
  EXPECT_EQ(set_kind.variant_cost("Natural"), std::optional<std::uint64_t>(0));
  std::vector<std::string> docs;
  for (const vornith::Variant& v : set_kind.enum_variants()) {
    for (const vornith::Attribute& a : v.attributes) {
      // Skips attributes other than documentation. A doc attribute without a string value would
      // appear as "?" and fail the comparison instead of being dropped.
      if (a.path == "doc") docs.push_back(v.name + ":" + a.string_value().value_or("?"));
    }
  }
  // Each documentation line is an attribute of its own, so Natural appears twice, in source order.
  // The space after the colon comes from the documentation text.
  EXPECT_EQ(docs, (std::vector<std::string>{
                      "General: General set, with membership is expressed as $\\in$.",
                      "Natural: A natural number, regarded as a set via von Neumann representation.",
                      "Natural: Membership is expressed by $<$ instead of $\\in$.",
                  }));

  const vornith::ReflectedType style = subscript_style_definition();
  // Subscript styles ask for the vector encoding of lists and, unlike the set kinds, set no
  // constructor pattern.
  EXPECT_EQ(style.params().vec_repr, std::optional<vornith::ListEncoding>(vornith::ListEncoding::Vector));
  EXPECT_EQ(style.params().variant_format, std::nullopt);
  std::vector<std::string> variants;
  for (const vornith::Variant& v : style.enum_variants()) {
    variants.push_back(v.name + (v.attributes.empty() ? "" : "#" + v.attributes[0].path));
  }
  EXPECT_EQ(variants, (std::vector<std::string>{"Sub#default", "Sup", "Bracket", "Parens"}));
}

TEST(Declarations, AnUnparsableTextNamesItsDefinition) {
  // Gives the source line of the reflected_type call, two below this one. Adding or removing a
  // line between them breaks the test.
  const int line = __LINE__ + 2;
  try {
    (void)reflected_type("pub enum Broken {");
    // Reached only if the unclosed enum parses without an error, which has to fail the test.
    FAIL() << "parsed";
  } catch (const corvane::InternalError& error) {
    const std::string what = error.what();
    // The error must point to the place that called reflected_type, so that a broken declaration
    // text can be found. An exception of another type is not caught here and fails the test by
    // itself.
    EXPECT_NE(what.find("vocabulary_test.cpp:" + std::to_string(line)), std::string::npos) << what;
  }
}

}  // namespace vocabulary_test
}  // namespace corvane::sarvik_vocabulary
