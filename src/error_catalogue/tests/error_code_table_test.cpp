// The code table: counts per family, contiguity, classes, internal flags,
// agreement with the error types, and the text form and documentation
// address of codes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "corvane_model/model_error.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/type_error.h"
#include "support/error_code.h"
#include "support/error_code_table.h"
#include "support/internal_error.h"

namespace corvane {
namespace error_code_table_test {

using typing::ConversionErrorKind;
using typing::TypeErrorKind;

// Counts rows by prefix, so several enumerations that share a prefix are added together.
TEST(ErrorCodeTable, CountsPerFamily) {
  std::map<std::string, int> counts;
  for (const ErrorCodeRow& row : error_code_table()) ++counts[std::string(row.prefix)];
  const std::map<std::string, int> expected = {{"CE", 42}, {"IE", 7},  {"IG", 13}, {"MD", 12},
                                               {"PE", 13}, {"SE", 12}, {"TE", 53}};
  // Equal maps also rule out a prefix that is not listed, because it would add a key of its own.
  EXPECT_EQ(counts, expected);
  // The family counts add up to the same number: 42 + 7 + 13 + 12 + 13 + 12 + 53 = 152. Adding a
  // row means changing both expectations.
  EXPECT_EQ(error_code_table().size(), 152u);
}

// Each enumeration's numbers run from its base without gaps, in enumeration
// order, and no two enumerations share a number.
TEST(ErrorCodeTable, EnumerationsAreContiguousBlocks) {
  // Maps each enumeration to its prefix and first number. A prefix can be shared by several
  // enumerations with separate starting points: CE is divided among seven of them, starting at 0,
  // 100, 200 and so on up to 600.
  const std::map<std::string, std::pair<std::string, std::uint32_t>> bases = {
      {"CompilerErrorMessage", {"CE", 0}},           {"DelayedArrayError", {"CE", 100}},
      {"DVarNamespaceError", {"CE", 200}},           {"ConstraintNamespaceErrorMessage", {"CE", 300}},
      {"ConstraintDetectionErrorMessage", {"CE", 400}}, {"JaggedArrayError", {"CE", 500}},
      {"EvalInputErrorMessage", {"CE", 600}},        {"SarvikConversionError", {"IE", 0}},
      {"FrontendInternalErrorMessage", {"IE", 100}}, {"InstanceGenerationErrorMessage", {"IG", 0}},
      {"GenerationHintErrorMessage", {"IG", 100}},   {"ModelErrorMessage", {"MD", 0}},
      {"NamespaceErrorMessage", {"MD", 100}},        {"DecodeError", {"PE", 0}},
      {"EncodeError", {"PE", 100}},                  {"SyntaxErrorMessage", {"SE", 0}},
      {"TypeErrorMessage", {"TE", 0}},               {"ConversionError", {"TE", 500}},
      {"ArgumentErrorMessage", {"TE", 600}},
  };
  // Holds for each enumeration the number its next row must have. Rows of different enumerations
  // may be mixed in the table, but those of one enumeration must come in ascending order.
  std::map<std::string, std::uint32_t> next;
  for (const ErrorCodeRow& row : error_code_table()) {
    const std::string name(row.enum_name);
    auto base = bases.find(name);
    // Ends the test for an enumeration without a base, since `base` is dereferenced right after.
    ASSERT_NE(base, bases.end()) << name;
    EXPECT_EQ(row.prefix, base->second.first) << name;
    // Puts in the base only at the first row of an enumeration; later rows find the stored value
    // untouched. For `ConversionError` the first row is held against 500 and the second against
    // 501.
    auto [it, first] = next.try_emplace(name, base->second.second);
    EXPECT_EQ(row.number, it->second) << name << " " << row.variant_name;
    // Continues from the number actually found, so one gap is reported once and not again for each
    // row behind it.
    it->second = row.number + 1;
  }
  // Unknown names have already failed above, so equal sizes mean that each enumeration in `bases`
  // has at least one row.
  EXPECT_EQ(next.size(), bases.size());
  // The values are one past the last number: `DelayedArrayError` with 100 and 101 ends at 102.
  // Three enumerations are not listed, but the family counts leave one row for each: 42 - 40 = 2
  // for the two in CE, and 7 - 6 = 1 for the one in IE.
  const std::map<std::string, std::uint32_t> ends = {
      {"CompilerErrorMessage", 22}, {"DelayedArrayError", 102}, {"DVarNamespaceError", 206},
      {"ConstraintNamespaceErrorMessage", 304}, {"EvalInputErrorMessage", 606}, {"SarvikConversionError", 6},
      {"InstanceGenerationErrorMessage", 5}, {"GenerationHintErrorMessage", 108}, {"DecodeError", 10},
      {"EncodeError", 103}, {"SyntaxErrorMessage", 12}, {"TypeErrorMessage", 25}, {"ConversionError", 510},
      {"ArgumentErrorMessage", 618}, {"ModelErrorMessage", 9}, {"NamespaceErrorMessage", 103}};
  // Indexing with `[]` would add a zero for an enumeration without rows and so fail the
  // comparison. It has to come after the size check above, which such an addition would distort.
  for (const auto& [name, end] : ends) EXPECT_EQ(next[name], end) << name;
}

// Compares the flagged codes as a set, so both a flag that is missing and one that is set on
// another code fail.
TEST(ErrorCodeTable, InternalCodesAreExactlyTheDefects) {
  std::set<std::string> internal;
  for (const ErrorCodeRow& row : error_code_table()) {
    if (row.internal) internal.insert(row.code().text());
  }
  // All seven IE codes are here, while MD and SE have none. An error type's own `is_internal()`
  // has to match, as the catalogue tests compare it with the same flag.
  const std::set<std::string> expected = {
      "E-CE0000", "E-CE0006", "E-CE0007", "E-CE0012", "E-CE0014", "E-CE0015", "E-CE0019", "E-CE0101",
      "E-CE0200", "E-CE0202", "E-CE0300", "E-CE0400", "E-CE0500", "E-IE0000", "E-IE0001", "E-IE0002",
      "E-IE0003", "E-IE0004", "E-IE0005", "E-IE0100", "E-IG0004", "E-PE0100", "E-PE0102", "E-TE0000",
      "E-TE0022", "E-TE0023", "E-TE0024"};
  EXPECT_EQ(internal, expected);
}

// The classes family by family: most families raise one class; the rows
// named here are the exceptions to their family's class.
TEST(ErrorCodeTable, ClassesPerVariant) {
  using K = ExceptionKind;
  // Keyed by enumeration, not by prefix, because enumerations under one prefix can differ: in TE,
  // `ArgumentErrorMessage` raises `BuiltinTypeError` and `TypeErrorMessage` raises `TypeError`,
  // which are two separate classes.
  const std::map<std::string, K> family_class = {
      {"DelayedArrayError", K::ValueError},          {"DVarNamespaceError", K::ModelingError},
      {"ConstraintNamespaceErrorMessage", K::ModelingError}, {"ConstraintDetectionErrorMessage", K::ModelingError},
      {"JaggedArrayError", K::ValueError},           {"EvalInputErrorMessage", K::BuiltinTypeError},
      {"SarvikConversionError", K::CompileError},    {"FrontendInternalErrorMessage", K::RuntimeError},
      {"InstanceGenerationErrorMessage", K::ModelingError}, {"GenerationHintErrorMessage", K::ValueError},
      {"ModelErrorMessage", K::ModelingError},       {"NamespaceErrorMessage", K::ModelingError},
      {"DecodeError", K::ProtobufError},             {"EncodeError", K::ProtobufError},
      {"SyntaxErrorMessage", K::SyntaxError},        {"TypeErrorMessage", K::TypeError},
      {"ConversionError", K::TypeError},             {"ArgumentErrorMessage", K::BuiltinTypeError},
      {"CompilerErrorMessage", K::ModelingError},
  };
  // Keyed by the full text of the code, and only for rows that differ from the class of their
  // enumeration.
  const std::map<std::string, K> exceptions = {
      {"E-CE0000", K::RuntimeError}, {"E-CE0001", K::CompileError}, {"E-CE0003", K::CompileError},
      {"E-CE0006", K::CompileError}, {"E-CE0007", K::RuntimeError}, {"E-CE0010", K::ValueError},
      {"E-CE0011", K::ValueError},   {"E-CE0012", K::RuntimeError}, {"E-CE0013", K::CompileError},
      {"E-CE0014", K::ValueError},   {"E-CE0015", K::ValueError},   {"E-CE0016", K::ValueError},
      {"E-CE0018", K::ValueError},   {"E-CE0019", K::CompileError}, {"E-CE0020", K::ValueError},
      {"E-CE0021", K::ValueError},   {"E-CE0205", K::ValueError},   {"E-CE0603", K::ValueError},
      {"E-IG0004", K::CompileError}, {"E-IG0102", K::BuiltinTypeError}, {"E-IG0104", K::BuiltinTypeError},
      {"E-IG0105", K::BuiltinTypeError}, {"E-IG0107", K::BuiltinTypeError}, {"E-MD0001", K::ValueError},
      {"E-MD0002", K::ValueError},   {"E-MD0007", K::ValueError},   {"E-MD0008", K::BuiltinTypeError},
      {"E-SE0005", K::ValueError},   {"E-SE0006", K::ValueError},   {"E-SE0007", K::BuiltinTypeError},
      {"E-SE0008", K::ValueError},   {"E-SE0009", K::BuiltinTypeError}, {"E-SE0010", K::ValueError},
      {"E-SE0011", K::StopIteration}, {"E-TE0501", K::ValueError},  {"E-TE0502", K::ValueError},
      {"E-TE0504", K::ModelingError}, {"E-TE0508", K::ValueError},  {"E-TE0509", K::ValueError},
  };
  for (const ErrorCodeRow& row : error_code_table()) {
    const std::string code = row.code().text();
    auto special = exceptions.find(code);
    // The exception wins over the family. E-TE0501 is listed and expects `ValueError`, while
    // E-TE0500 is not and falls back to the `TypeError` of `ConversionError`. `at` throws for an
    // enumeration without a class, so a new one cannot pass without a decision.
    const K expected = special != exceptions.end() ? special->second : family_class.at(std::string(row.enum_name));
    // Compares the names of the classes, so that a failure prints something readable instead of a
    // bare enumeration value.
    EXPECT_EQ(exception_kind_name(row.kind), exception_kind_name(expected)) << code;
  }
}

// The typing layer's own answers agree with the table row by row.
TEST(ErrorCodeTable, TypingErrorsAnswerAsTheTable) {
  // Uses the kind's position as its code number, which holds because this enumeration starts at TE
  // 0. The last kind is left out: it has no row, and the lookup would give null.
  for (std::size_t k = 0; k + 1 < typing::kTypeErrorKindCount; ++k) {
    const auto kind = static_cast<TypeErrorKind>(k);
    const ErrorCodeRow* row = find_error_code_row("TE", static_cast<std::uint32_t>(k));
    ASSERT_NE(row, nullptr) << k;
    EXPECT_EQ(row->variant_name, typing::type_error_kind_name(kind));
    EXPECT_EQ(row->internal, typing::type_error_kind_is_internal(kind)) << row->variant_name;
    EXPECT_EQ(row->kind, ExceptionKind::TypeError) << row->variant_name;
  }
  // One error per kind, in the order of the enumeration, because the loop below takes the index as
  // the expected number. A new kind has to be inserted at its own position.
  const std::vector<typing::ConversionError> conversions = {
      typing::ConversionError::could_not_convert("a", "b"),
      typing::ConversionError::value_out_of_range("1", "[0, 1)"),
      typing::ConversionError::jagged_depth_undetermined(),
      typing::ConversionError::shape_error("incompatible shapes"),
      typing::ConversionError{typing::conv::InvalidConstraintSense{ast::ComparisonOp::Lt}},
      typing::ConversionError{typing::conv::UnsupportedComparisonOperatorOnCategoryLabel{ast::ComparisonOp::Lt}},
      typing::ConversionError{typing::conv::CategoryLabelCannotBeConstrained{"C"}},
      typing::ConversionError::invalid_logical_operation("<=", "str", "str"),
      typing::ConversionError::divide_by_zero("x"),
      typing::ConversionError::zelqa_coefficient("the coefficient is NaN"),
  };
  // Together with the check of `number()` in the loop this shows that no kind is missing. It must
  // hold before the individual positions mean anything.
  ASSERT_EQ(conversions.size(), typing::kConversionErrorKindCount);
  for (std::size_t k = 0; k < conversions.size(); ++k) {
    const typing::ConversionError& e = conversions[k];
    // `number()` counts within the enumeration from 0, whereas `code()` adds the base of 500: the
    // last entry has number 9 and code TE 509.
    EXPECT_EQ(e.number(), k);
    const ErrorCodeRow& row = error_code_row(e.code());
    EXPECT_EQ(row.variant_name, typing::conversion_error_kind_name(e.kind()));
    EXPECT_EQ(row.kind, e.exception_kind()) << row.variant_name;
    // The class of a conversion error can be asked for in three places: the table, the error
    // itself and the model layer. All three have to be changed together.
    EXPECT_EQ(row.kind, model::conversion_exception_kind(e.kind())) << row.variant_name;
    EXPECT_FALSE(e.is_internal());
    // Inside a typing error the code stays and the class is the module's TypeError.
    const typing::TypeError wrapped(e);
    // Wrapping changes the class but not the code. The division by zero is TE 508 either way, yet
    // raises `ValueError` on its own and `TypeError` inside a typing error.
    EXPECT_EQ(wrapped.code(), e.code());
    EXPECT_EQ(wrapped.exception_kind(), ExceptionKind::TypeError);
    EXPECT_FALSE(wrapped.is_internal());
  }
}

// Covers both ways of getting the text, the returned string and the one appended to an existing
// string.
TEST(ErrorCode, TextForm) {
  struct Case {
    ErrorCode code;
    const char* text;
  };
  // The number is padded with zeros to at least four digits and never cut, so 8 becomes `0008` and
  // the largest 32-bit value keeps its ten digits. A third member sets the severity; without it
  // the code is an error and starts with `E-`.
  const std::vector<Case> cases = {
      {{"TE", 600}, "E-TE0600"},
      {{"MD", 8}, "E-MD0008"},
      {{"SE", 0}, "E-SE0000"},
      {{"CE", 9999}, "E-CE9999"},
      // Padding only fills up to four digits.
      {{"TE", 12345}, "E-TE12345"},
      {{"IG", 4294967295u}, "E-IG4294967295"},
      // Any non-zero severity is a warning.
      {{"TE", 3, 1}, "W-TE0003"},
      {{"TE", 3, 255}, "W-TE0003"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code.text(), c.text);
    // Starts with some text in place, to show that `append_text` adds to the string and does not
    // replace what is there.
    std::string sink = "> ";
    c.code.append_text(sink);
    EXPECT_EQ(sink, std::string("> ") + c.text);
  }
}

TEST(ErrorCode, DocumentationAddress) {
  EXPECT_EQ(doc_url(ErrorCode{"SE", 3}), std::string(kDocumentationBaseUrl) + "/en/stable/error_codes/error/E-SE0003.html");
  EXPECT_EQ(doc_url(ErrorCode{"TE", 607}),
            std::string(kDocumentationBaseUrl) + "/en/stable/error_codes/error/E-TE0607.html");
  // Severity changes only the letter in the page name. The `error` directory in the path stays the
  // same for a warning.
  EXPECT_EQ(doc_url(ErrorCode{"TE", 12345, 1}),
            std::string(kDocumentationBaseUrl) + "/en/stable/error_codes/error/W-TE12345.html");
  // The base is scheme and host only: the path is added once.
  EXPECT_TRUE(kDocumentationBaseUrl.starts_with("https://"));
  // The path added by `doc_url` begins with a slash, so a slash at the end of the base would be
  // doubled.
  EXPECT_FALSE(kDocumentationBaseUrl.ends_with("/"));
}

TEST(ErrorCodeTable, LookUps) {
  const ErrorCodeRow* row = find_error_code_row("SE", 11);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->variant_name, "CategoryLabelNotIterable");
  EXPECT_EQ(row->kind, ExceptionKind::StopIteration);
  // TE 25 and TE 510 are each one past the end of an enumeration, in the gaps between the TE
  // blocks. Numbers there, like unknown prefixes, give null and no neighbouring row.
  EXPECT_EQ(find_error_code_row("TE", 25), nullptr);
  EXPECT_EQ(find_error_code_row("TE", 510), nullptr);
  EXPECT_EQ(find_error_code_row("XX", 0), nullptr);
  EXPECT_EQ(find_error_code_row("", 0), nullptr);
  // The two lookups differ on a missing code: `find_error_code_row` returns null, whereas
  // `error_code_row` returns a reference and therefore has to throw. CE 22 is the first number
  // after `CompilerErrorMessage`.
  EXPECT_THROW(error_code_row(ErrorCode{"CE", 22}), InternalError);
  EXPECT_EQ(error_code_row(ErrorCode{"MD", 101}).variant_name, "ConflictingName");
}

}  // namespace error_code_table_test
}  // namespace corvane
