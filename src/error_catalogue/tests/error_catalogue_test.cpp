// The catalogue as linked into a binary: every entry agrees with the code
// table, all entries of the built error types are present, and a filled
// template gives the variant's own message.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "corvane_model/model_error.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/tests/fixtures.h"
#include "corvane_typing/type_error.h"
#include "support/error_catalogue.h"
#include "support/error_code_table.h"
#include "support/internal_error.h"

namespace corvane {
namespace error_catalogue_test {

// Linear search by prefix and number. It throws instead of returning null, so the tests can use
// the result directly, and the exception text names the code that has no entry.
const ErrorCatalogueEntry& entry(std::string_view prefix, std::uint32_t number) {
  for (const ErrorCatalogueEntry* e : error_catalogue()) {
    if (e->prefix == prefix && e->number == number) return *e;
  }
  throw InternalError("no catalogue entry " + ErrorCode{prefix, number}.text());
}

// Takes the fields as vectors so that callers can write them as braced lists. Templates without
// unnamed or numbered placeholders can leave out the last argument.
std::string fill(const ErrorCatalogueEntry& e, std::vector<TemplateField> named,
                 std::vector<std::string> positional = {}) {
  return fill_template(e.template_, named, positional);
}

// Goes from the catalogue to the code table: each entry must have a row with the same prefix and
// number, and the two must agree on names and internal flag.
TEST(ErrorCatalogue, EntriesAgreeWithTheCodeTable) {
  const std::vector<const ErrorCatalogueEntry*> entries = error_catalogue();
  std::set<std::string> codes;
  for (const ErrorCatalogueEntry* e : entries) {
    const std::string code = e->code().text();
    // `insert` reports false in `second` when the code is already in the set, which is how a code
    // registered twice shows up.
    EXPECT_TRUE(codes.insert(code).second) << "two entries for " << code;
    const ErrorCodeRow* row = find_error_code_row(e->prefix, e->number);
    // Has to be an ASSERT: the lookup gives null for an unknown code, and the next lines
    // dereference `row`.
    ASSERT_NE(row, nullptr) << code;
    EXPECT_EQ(e->enum_name, row->enum_name) << code;
    EXPECT_EQ(e->variant_name, row->variant_name) << code;
    EXPECT_EQ(e->internal, row->internal) << code;
    // Severity 0 is what makes the text of a code start with `E-`; a non-zero one would turn it
    // into a `W-` code.
    EXPECT_EQ(e->severity, 0) << code;
    EXPECT_TRUE(e->note.empty()) << code;
    EXPECT_FALSE(e->title.empty()) << code;
    EXPECT_FALSE(e->template_.empty()) << code;
  }
}

// The entries of the error types built so far: TE 0-24, 500-509, 600-617;
// MD 0-8, 100-102; CE 0-21, 100-101, 200-205, 300-303, 500, 600-605;
// IG 0-4, 100-107; IE 0-5, 100; SE 0-11; PE 0-9, 100-102.
TEST(ErrorCatalogue, HoldsEveryBuiltErrorType) {
  std::set<std::string> expected;
  // Both ends belong to the block, so a block of one code repeats its number: `block("CE", 500,
  // 500)` adds only E-CE0500.
  auto block = [&](std::string_view prefix, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t n = first; n <= last; ++n) expected.insert(ErrorCode{prefix, n}.text());
  };
  block("TE", 0, 24);
  block("TE", 500, 509);
  block("TE", 600, 617);
  block("MD", 0, 8);
  block("MD", 100, 102);
  block("CE", 0, 21);
  block("CE", 100, 101);
  block("CE", 200, 205);
  block("CE", 300, 303);
  block("CE", 500, 500);
  block("CE", 600, 605);
  block("IG", 0, 4);
  block("IG", 100, 107);
  block("IE", 0, 5);
  block("IE", 100, 100);
  block("SE", 0, 11);
  block("PE", 0, 9);
  block("PE", 100, 102);
  // Checks the list above before it is used. The blocks add up to TE 53, MD 12, CE 41, IG 13, IE
  // 7, SE 12 and PE 13, which makes 151. Overlapping blocks would collapse in the set and give a
  // smaller sum. The code table has one row more, CE 400, which is not among these blocks.
  ASSERT_EQ(expected.size(), 151u);
  std::set<std::string> present;
  for (const ErrorCatalogueEntry* e : error_catalogue()) present.insert(e->code().text());
  // Comparing whole sets fails in both directions: for an expected entry that is not linked in,
  // and for an entry that no block names. A new entry therefore needs its block extended and the
  // sum above raised.
  EXPECT_EQ(present, expected);
}

// Every template is well formed: each placeholder can be filled (here with
// its own name) and no doubled brace survives.
TEST(ErrorCatalogue, TemplatesAreWellFormed) {
  for (const ErrorCatalogueEntry* e : error_catalogue()) {
    std::vector<TemplateField> named;
    std::string_view t = e->template_;
    // Collects the placeholder names with a small scan of its own, so that each one can be given a
    // text without a list of fields per template.
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '{') continue;
      // A doubled brace stands for a literal one and opens no placeholder. The extra increment
      // together with the loop's own steps over both characters; without it the second brace would
      // be taken for the start of a name.
      if (i + 1 < t.size() && t[i + 1] == '{') {
        ++i;
        continue;
      }
      std::size_t close = t.find('}', i);
      // Stops the test when a placeholder is never closed, since the `substr` below would
      // otherwise compute its length from `npos`.
      ASSERT_NE(close, std::string_view::npos) << e->code().text();
      // The text between the braces: for `{name}` with the opening brace at 4, `close` is 9 and
      // the length is 9 - 4 - 1 = 4. An unnamed `{}` gives an empty name here and is served by the
      // positional texts below.
      std::string_view name = t.substr(i + 1, close - i - 1);
      named.push_back({name, "<" + std::string(name) + ">"});
      // Continues behind the closing brace, so the name is not scanned again.
      i = close;
    }
    // Four texts serve unnamed and numbered placeholders up to `{3}`. A template that needs more
    // than these has to have the list extended, because a placeholder without a text makes
    // `fill_template` throw.
    const std::vector<std::string> positional = {"<0>", "<1>", "<2>", "<3>"};
    std::string out;
    EXPECT_NO_THROW(out = fill_template(t, named, positional)) << e->code().text();
    EXPECT_EQ(out.find("{{"), std::string::npos) << e->code().text();
  }
}

// Each case pairs an error with the field texts written out by hand. Filling the catalogue's
// template must then give exactly what the error's own `message()` builds, so the two wordings
// cannot drift apart unnoticed.
TEST(ErrorCatalogue, ConversionTemplatesGiveTheMessages) {
  using typing::ConversionError;
  struct Case {
    ConversionError error;
    std::vector<TemplateField> named;
    std::vector<std::string> positional;
  };
  // A placeholder without a matching field throws, so each list has to cover its whole template.
  // `invalid_logical_operation` takes three texts but is given only `lhs`, which means its
  // template may ask for nothing else. Operators appear as their source text: `Neq` becomes `!=`.
  const std::vector<Case> cases = {
      {ConversionError::could_not_convert("float", "natural"), {{"from", "float"}, {"to", "natural"}}, {}},
      {ConversionError::value_out_of_range("7", "[0, 5)"), {{"value", "7"}, {"range", "[0, 5)"}}, {}},
      {ConversionError::jagged_depth_undetermined(), {}, {}},
      {ConversionError::shape_error("incompatible shapes"), {}, {"incompatible shapes"}},
      {ConversionError{typing::conv::InvalidConstraintSense{ast::ComparisonOp::Neq}}, {}, {"!="}},
      {ConversionError{typing::conv::UnsupportedComparisonOperatorOnCategoryLabel{ast::ComparisonOp::Lt}}, {}, {"<"}},
      {ConversionError{typing::conv::CategoryLabelCannotBeConstrained{"Color"}}, {{"name", "Color"}}, {}},
      {ConversionError::invalid_logical_operation("<=", "Tensor[float; 1]", "float"),
       {{"lhs", "Tensor[float; 1]"}},
       {}},
      {ConversionError::divide_by_zero("x[i]"), {{"lhs", "x[i]"}}, {}},
      {ConversionError::zelqa_coefficient("the coefficient is zero"), {}, {"the coefficient is zero"}},
  };
  for (const Case& c : cases) {
    // `code().number` is the number within the TE family, from 500 on for these errors, and not
    // the position of the variant in its own enumeration.
    const ErrorCatalogueEntry& e = entry("TE", c.error.code().number);
    EXPECT_EQ(fill(e, c.named, c.positional), c.error.message()) << e.variant_name;
    EXPECT_EQ(e.title, c.error.title()) << e.variant_name;
  }
}

// Every typing variant: its template filled with the texts of its fields
// gives its message.
TEST(ErrorCatalogue, TypingTemplatesGiveTheMessages) {
  using namespace typing;
  using namespace typing::testing;
  // One source location serves all the cases. None of the field lists mentions it, so it must not
  // show up in a message.
  const SrcSpan loc = span(1);
  auto N = [] { return var("N", nat()); };
  auto x = [] { return var("x", flt()); };
  auto y = [] { return var("y", flt()); };
  // Wraps an expression as an explicitly given natural-number dimension. The other form,
  // `DimensionSpec::inferred()`, is written as a colon, so a shape of an inferred dimension and
  // `N` reads `:, N`.
  auto dim = [](LExpr b) { return DimensionSpec::specified(located_range_nat(std::move(b))); };
  // Built ahead of the table because it is filled by calls. The keys must differ, since
  // `insert_or_assign` would replace the value of an equal key; the result reads `{1: x, 2: y}`.
  DictEntries entries;
  entries.insert_or_assign(int_lit(1), x());
  entries.insert_or_assign(int_lit(2), y());
  struct Case {
    TypeError error;
    std::vector<TemplateField> named;
  };
  // The field texts fix how types and expressions are printed inside messages: `dyn` types carry a
  // `!`, as in `int!`. `ExpectedFunction` has two cases because its argument part is optional:
  // with no argument types the whole clause is empty, and with `int_(), str()` it lists them in
  // reverse, as `str, int`.
  const std::vector<Case> cases = {
      {te::DanglingBoundVar{BoundVar{1, 3}, loc}, {{"bvar", "1"}}},
      {te::LenAtExceedsDimension{2, {{DimensionSpec::inferred(), dim(N())}}, loc},
       {{"index", "2"}, {"shape", ":, N"}}},
      {te::NonZeroLenAtJagged{2, loc}, {{"index", "2"}}},
      {te::ShapeNotSupportedForJagged{loc}, {}},
      {te::TypeMismatch{"natural", "float", loc}, {{"expected", "natural"}, {"actual", "float"}}},
      {te::UnboundVariable{Symbol::intern("y"), loc}, {{"name", "y"}}},
      {te::CouldNotInferType{EitherExpr{EitherExpr::Side::Right, x().inner}, loc}, {{"expr", "x"}}},
      {te::CouldNotInferEmptyListType{{}, loc}, {}},
      {te::CouldNotInferEmptyDictType{{}, loc}, {}},
      {te::IncompatibleTypesForList{{{x(), int_lit(2)}}, {{flt(), bool_()}}, loc},
       {{"expr", "x, 2"}, {"types", "float, bool"}}},
      {te::IncompatibleTypesForDict{entries, {{{bin(), flt()}, {nat(), bool_()}}}, loc},
       {{"expr", "{1: x, 2: y}"}, {"types", "(binary, float), (natural, bool)"}}},
      {te::IncompatibleTypes{bool_(), dyn(ScalarKind::Integer), loc}, {{"type1", "bool"}, {"type2", "int!"}}},
      {te::ExpectedFunction{"a tuple expression", {}, loc}, {{"got", "a tuple expression"}, {"arg_types", ""}}},
      {te::ExpectedFunction{"an expression of type `float`", {int_(), str()}, loc},
       {{"got", "an expression of type `float`"}, {"arg_types", " applied to argument(s) of type `str, int`"}}},
      {te::ExpectedDict{set(nat()), x(), loc}, {{"expression", "x"}, {"ty", "Set[natural]"}}},
      {te::InstanceNotFound{"tensor dimension", str(), loc}, {{"kind", "tensor dimension"}, {"type_", "str"}}},
      {te::BinaryInstanceNotFound{"logical operator ||", nat(), bool_(), loc},
       {{"kind", "logical operator ||"}, {"type1", "natural"}, {"type2", "bool"}}},
      {te::InvalidDimension{"natural number", dyn(ScalarKind::Natural), loc},
       {{"expected", "natural number"}, {"dim", "natural!"}}},
      {te::NotSubscriptable{flt(), loc}, {{"type_", "float"}}},
      {te::DimensionMismatch{{{dim(N())}}, {{nat(), nat()}}, loc},
       {{"ndim", "1"}, {"shape", "N"}, {"count", "2"}, {"subscript", "natural, natural"}}},
      {te::FirstDimensionMismatch{3, 2, loc}, {{"expected", "3"}, {"actual", "2"}}},
      {te::InvalidAxis{4, 2, loc}, {{"axis", "4"}, {"ndim", "2"}}},
      {te::DuplicateAxis{1, loc}, {{"axis", "1"}}},
      {te::Impossible{"broken"}, {{"message", "broken"}}},
      {te::CouldNotInferFunction{L(arr(nat(), nat())), L(flt())},
       {{"domain", "natural -> natural"}, {"codomain", "float"}}},
      {te::DanglingFVarInPattern{Symbol::intern("i"), LPattern(Pattern::fvar(Symbol::intern("i"))), loc},
       {{"name", "i"}, {"pattern", "i"}}},
  };
  // One flag for each number from 0 to 24. The last kind gets none, because it has no row of its
  // own in the code table: TE 25 does not exist, and a wrapped ConversionError keeps its own code.
  std::vector<bool> seen(kTypeErrorKindCount - 1, false);
  for (const Case& c : cases) {
    // `number()` serves as the code number here because the numbering of these variants starts at
    // TE 0.
    const ErrorCatalogueEntry& e = entry("TE", c.error.number());
    EXPECT_EQ(fill(e, c.named), c.error.message()) << e.variant_name;
    EXPECT_EQ(e.variant_name, c.error.variant_name());
    EXPECT_EQ(e.title, c.error.title()) << e.variant_name;
    EXPECT_EQ(e.internal, c.error.is_internal()) << e.variant_name;
    // `at` throws if a case has a number outside the flags, where plain indexing would write out
    // of bounds. Two cases of one variant simply set the same flag twice.
    seen.at(c.error.number()) = true;
  }
  // Makes the table of cases complete by force: a variant added to the enumeration without a case
  // here fails with its number.
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_TRUE(seen[k]) << "no case for TE" << k;
}

// The same comparison for the model layer, with both named and positional texts, since its
// templates may use either kind of placeholder.
TEST(ErrorCatalogue, ModelTemplatesGiveTheMessages) {
  namespace me = model::me;
  namespace nse = model::nse;
  struct Case {
    model::ModelError error;
    std::vector<TemplateField> named;
    std::vector<std::string> positional;
  };
  // In the last case a namespace error sits inside a model error, and its fields `name` and `kind`
  // are those of the inner error. Its optional member is `nullopt`, so the positional text that
  // goes with it is empty and adds nothing to the message.
  const std::vector<Case> cases = {
      {{me::ConflictingDecisionVariableParameters{Symbol::intern("x")}}, {{"name", "x"}}, {}},
      {{me::NestedConstraintNotSupported{}}, {}, {}},
      {{me::JaggedArrayConstraintNotSupported{}}, {}, {}},
      {{me::InconsistentConstraintDimension{"c", 1, 2}},
       {{"name", "c"}, {"expected_dim", "1"}, {"actual_dim", "2"}},
       {}},
      {{me::ConstraintMustBeComparison{"x + 1"}}, {{"expression", "x + 1"}}, {}},
      {{me::NamedExprNotZelqaStorable{"f", "Set[natural]"}}, {{"name", "f"}, {"type_name", "Set[natural]"}}, {}},
      {{me::Namespace{model::NamespaceError{
           nse::ConflictingName{Symbol::intern("N"), model::NamespaceItemKind::Placeholder, std::nullopt}}}},
       {{"name", "N"}, {"kind", "placeholder"}},
       {""}},
  };
  for (const Case& c : cases) {
    // Prefix and number are both taken from the error, so a case is looked up under whatever code
    // the error itself reports.
    const ErrorCode code = c.error.code();
    const ErrorCatalogueEntry& e = entry(code.prefix, code.number);
    EXPECT_EQ(fill(e, c.named, c.positional), c.error.message()) << e.variant_name;
  }
}

// Texts of the Python layer's families as its converters build them.
TEST(ErrorCatalogue, PythonLayerTemplates) {
  // These templates are compared with complete literal texts, without an error object. A change of
  // wording in the catalogue therefore has to be repeated here, including line breaks and list
  // layout.
  EXPECT_EQ(fill(entry("TE", 607), {}),
            "`corvane.range` takes one, two, or three positional arguments.\n\nPossible fix: call it in one of the "
            "following forms:\n  - `range(stop)`\n  - `range(start, stop)`\n  - `range(start, stop, step)`");
  // Doubled braces show single ones.
  EXPECT_EQ(fill(entry("IG", 100), {{"type_name", "list"}}),
            "Unsupported value of type `list` for a data generation hint.\n\nPossible fix: pass a dict with optional "
            "`size`, `value`, and `keys` entries, such as `{\"value\": (0.0, 1.0)}`.");
  // The field supplies only the middle of the sentence; the leading `Internal error: ` and the
  // full stop come from the template.
  EXPECT_EQ(fill(entry("IE", 100), {{"context", "the Python call stack is empty while resolving a source location"}}),
            "Internal error: the Python call stack is empty while resolving a source location.");
  // No full stop after the closing backtick.
  EXPECT_EQ(fill(entry("TE", 610), {{"type_name", "float"}}),
            "A dictionary key must be an integer or a string, but got `float`");
  // The single braces of the expected text come from doubled ones in the template, while `reason`
  // is put in as it is, backticks included.
  EXPECT_EQ(fill(entry("IG", 104), {{"reason", "missing `start`"}}),
            "Cannot interpret the given dict as a value range (missing `start`).\n\nPossible fix: use a bounds dict of "
            "the form `{\"start\": {\"Included\": 0.0}, \"end\": {\"Included\": 1.0}}`, or pass a `(lower, upper)` "
            "tuple (the upper bound is exclusive).");
  EXPECT_EQ(fill(entry("CE", 603), {{"name", "one-hot"}}),
            "`one-hot` is not a recognized constraint hint name.\n\nPossible fix: use `\"onehot\"` or `\"sos1\"` "
            "(case-insensitive; `-` and `_` spellings are also accepted), or pass a `ConstraintHintName` value.");
  EXPECT_EQ(entry("IE", 100).title, "Internal invariant violated in the Python frontend");
  EXPECT_TRUE(entry("IE", 100).internal);
  // The counterpart to the check above: SE 11 is raised as `StopIteration` according to the code
  // table and does not count as an internal error.
  EXPECT_FALSE(entry("SE", 11).internal);
}

TEST(FillTemplate, Placeholders) {
  // `what` only labels a failure, since the template text alone would not tell which rule was
  // broken.
  struct Case {
    const char* what;
    std::string_view tmpl;
    std::vector<TemplateField> named;
    std::vector<std::string> positional;
    std::string out;
  };
  // Unnamed placeholders take the positional texts in turn, while numbered ones pick by index from
  // 0 and may repeat: `{1}{0}{1}` with `a`, `b` gives `bab`. Inserted text is final, so a field
  // with the value `{b}` appears as `{b}` and is not looked up as a placeholder.
  const std::vector<Case> cases = {
      {"named twice", "{a} and {a}", {{"a", "x"}}, {}, "x and x"},
      {"positional in order", "{} then {}", {}, {"1", "2"}, "1 then 2"},
      {"numbered positional", "{1}{0}{1}", {}, {"a", "b"}, "bab"},
      {"doubled braces", "{{\"k\": {{}}}}", {}, {}, "{\"k\": {}}"},
      {"a field holding braces is not expanded again", "<{a}>", {{"a", "{b}"}}, {}, "<{b}>"},
      {"empty template", "", {}, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_template(c.tmpl, c.named, c.positional), c.out) << c.what;

  // Each of these must throw when only the field `a` is given: an unknown name, an unnamed and a
  // numbered placeholder without positional texts, a closing brace that is not doubled, and a
  // placeholder that is never closed. The last one uses the known name `a`, so only the missing
  // brace can be the cause.
  const std::vector<std::string_view> broken = {"{missing}", "{}", "{3}", "lone } brace", "unclosed {a"};
  for (std::string_view t : broken) {
    EXPECT_THROW(fill_template(t, std::vector<TemplateField>{{"a", "x"}}), InternalError) << t;
  }
}

}  // namespace error_catalogue_test
}  // namespace corvane
