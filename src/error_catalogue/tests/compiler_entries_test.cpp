// The catalogue entries of the compiler's errors: counts and numbering per
// family, internal flags against the templates, and filled templates
// against the messages the errors build; codes, classes and internal flags
// of every compiler error variant.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "corvane_model/tests/decl_fixtures.h"
#include "corvane_zelqa_compiler/errors/compiler_error.h"
#include "support/error_catalogue.h"
#include "support/error_code_table.h"
#include "support/internal_error.h"

namespace corvane {
namespace compiler_entries_test {

using compiler::CompilerError;
using compiler::ConstraintNamespaceError;
using compiler::DVarNamespaceError;
using compiler::InstanceGenerationError;
using compiler::Subscript;

// Checks the registered catalogue against the compiler's error classes from both sides: first the
// entries alone, for numbering, prefixes and internal flags, then errors built by their factories,
// whose message, code, exception class and flag are compared with the entry or with a literal. The
// lookup here links the two sides: an error's own code selects its entry by prefix and number, so
// a table row needs no entry name. A code without an entry throws, which fails the running test
// and ends it, while the EXPECT checks let the remaining rows run.
const ErrorCatalogueEntry& entry(std::string_view prefix, std::uint32_t number) {
  for (const ErrorCatalogueEntry* e : error_catalogue())
    if (e->prefix == prefix && e->number == number) return *e;
  throw InternalError("no catalogue entry " + ErrorCode{prefix, number}.text());
}

TEST(CompilerEntries, FamiliesAreNumberedWithoutGaps) {
  // Grouped by enum name and not by prefix, since three of the checked families share CE and have
  // separate number ranges.
  std::map<std::string, std::vector<std::uint32_t>> numbers;
  // Numbers are appended in catalogue order and compared as sequences below, so a gap, a duplicate
  // or a pair out of order each fail.
  for (const ErrorCatalogueEntry* e : error_catalogue()) numbers[std::string(e->enum_name)].push_back(e->number);
  // The second argument is a count, not an end: run(200, 6) gives 200 to 205.
  auto run = [](std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t n = first; n < first + count; ++n) v.push_back(n);
    return v;
  };
  // For a family with no entries, operator[] creates an empty list, so the comparison fails
  // cleanly instead of throwing. The counts are exact: an error added as number 22 needs run(0,
  // 23).
  EXPECT_EQ(numbers["CompilerErrorMessage"], run(0, 22));
  EXPECT_EQ(numbers["DVarNamespaceError"], run(200, 6));
  EXPECT_EQ(numbers["ConstraintNamespaceErrorMessage"], run(300, 4));
  EXPECT_EQ(numbers["InstanceGenerationErrorMessage"], run(0, 5));
  // Families that belong to neither branch pass through unchecked, as the catalogue can hold
  // entries of other parts of the system.
  for (const ErrorCatalogueEntry* e : error_catalogue()) {
    if (e->enum_name == "InstanceGenerationErrorMessage") {
      EXPECT_EQ(e->prefix, "IG");
    } else if (e->enum_name == "CompilerErrorMessage" || e->enum_name == "DVarNamespaceError" ||
               e->enum_name == "ConstraintNamespaceErrorMessage") {
      EXPECT_EQ(e->prefix, "CE");
    }
  }
}

TEST(CompilerEntries, InternalExactlyWhenTheTemplateSaysSo) {
  // The views refer to string literals, which live as long as the program, so the set holds no
  // dangling names.
  const std::set<std::string_view> families = {"CompilerErrorMessage", "DVarNamespaceError",
                                               "ConstraintNamespaceErrorMessage", "InstanceGenerationErrorMessage"};
  // Guards against a flag and its template changing together. If row 7 lost both its flag and its
  // "Internal error" opening, the comparison in the loop would still hold, but the total would
  // drop to 10.
  int internal = 0;
  for (const ErrorCatalogueEntry* e : error_catalogue()) {
    if (!families.contains(e->enum_name)) continue;
    // Comparing two booleans checks both directions: a flagged entry without the opening fails,
    // and so does an unflagged entry with it. Only the template counts, not the title.
    EXPECT_EQ(e->internal, e->template_.starts_with("Internal error")) << e->code().text();
    // The flag adds 1 when true and 0 when false.
    internal += e->internal;
  }
  // CE 0, 6, 7, 12, 14, 15, 19, 200, 202, 300 and IG 4.
  EXPECT_EQ(internal, 11);
  // Without an expression the generated text keeps one blank before it.
  EXPECT_NE(entry("IG", 0).template_.find("expression {}specifying"), std::string_view::npos);
}

// Each template filled with the printed fields gives the error's message.
TEST(CompilerEntries, TemplatesGiveTheMessages) {
  using model::PrimValue;
  const Symbol x = Symbol::intern("x");
  // The named list fills fields such as `{index}`, the positional list fills `{}` and `{0}`. The
  // values are written out by hand as printed text, so they also pin how the error prints its
  // arguments, such as 1.5 or a quoted "k".
  struct Case {
    CompilerError error;
    std::vector<TemplateField> named;
    std::vector<std::string> positional;
  };
  // Positional values follow the order of the empty braces, not the order of the factory's
  // arguments. For subscript_size_error the expected count 2 and the subscript 3 are named, and
  // the positional "1" is the number of subscripts passed, giving "expected 2, got 1 (3)". An
  // empty string is a real value: for the RangeNat row it turns "expression {}specifying" into
  // "expression specifying". The size range [2, 2) is empty because its upper bound excludes the
  // only value its lower bound allows. The vector copies its initializer list, so CompilerError
  // has to be copyable.
  const std::vector<Case> cases = {
      {CompilerError::dangling_bound_variable(ast::BoundVar{1, 0}, {}), {{"index", "bvar(1)"}}, {}},
      {CompilerError::undefined_instance_value(Symbol::intern("zz"), {x}), {{"name", "zz"}}, {"expected one of: x"}},
      {CompilerError::missing_category_label(x), {{"name", "x"}}, {}},
      {CompilerError::conflicting_name_with_non_placeholder(x, model::NamespaceItemKind::Placeholder),
       {{"name", "x"}, {"kind", "placeholder"}},
       {}},
      {CompilerError::cyclic_parameter_dependency({{model::ParameterRef::Kind::NamedExpr, x}}), {}, {"x"}},
      {CompilerError::impossible("no"), {{"message", "no"}}, {}},
      {CompilerError::index_out_of_bound(5, 0, 3), {{"index", "5"}, {"dim", "0"}, {"size", "3"}}, {}},
      {CompilerError::jagged_subscript_out_of_bound({}), {}, {""}},
      {CompilerError::step_cannot_be_zero("slice"), {{"construct", "slice"}}, {}},
      {CompilerError::empty_fold(ast::OverloadedFoldOp::Max), {{"operator", "max"}}, {}},
      {CompilerError::json_serialize("bad"), {}, {"bad"}},
      {CompilerError::zelqa("bad"), {}, {"bad"}},
      {CompilerError::len_at_exceeds_dimension(2, 1), {{"index", "2"}, {"shape_len", "1"}}, {}},
      {CompilerError::positive_len_at_on_jagged_array(1), {{"index", "1"}}, {}},
      {CompilerError::undefined_fixed_variable({x}), {}, {"x"}},
      {CompilerError::fixed_value_out_of_domain(x, 1.5, Subscript({PrimValue::integer(4)}),
                                                compiler::DecisionVarDomain::shape({2})),
       {{"value", "1.5"}, {"name", "x"}},
       {"4", "shape `(2)`"}},
      {CompilerError::zelqa_constraint_hint("bad"), {}, {"bad"}},
      {CompilerError::scalar_fixed_value_for_indexed_variable(x, 2, compiler::DecisionVarDomain::shape({2, 2})),
       {{"value", "2"}, {"name", "x"}},
       {"shape `(2,2)`"}},
      {CompilerError::subscripted_fixed_value_for_scalar_variable(x, 2, Subscript({PrimValue::string("k")})),
       {{"value", "2"}, {"name", "x"}},
       {"\"k\""}},
      {CompilerError::dvar_namespace(DVarNamespaceError::unknown_id(compiler::DecisionVarId(4))), {}, {"4"}},
      {CompilerError::dvar_namespace(DVarNamespaceError::unknown_name("w")), {}, {"w"}},
      {CompilerError::dvar_namespace(DVarNamespaceError::already_registered_name(x)), {}, {"x"}},
      {CompilerError::dvar_namespace(DVarNamespaceError::subscript_out_of_range(
           "x", Subscript({PrimValue::integer(5)}), "variable's domain", compiler::DecisionVarDomain::shape({3}))),
       {{"subscript", "(5)"}, {"name", "x"}, {"what", "variable's domain"}, {"shape", "(3)"}},
       {}},
      {CompilerError::dvar_namespace(DVarNamespaceError::bound_error("b")), {}, {"b"}},
      {CompilerError::dvar_namespace(DVarNamespaceError::invalid_decision_var(x, Subscript(), "e")),
       {{"error", "e"}},
       {"x"}},
      {CompilerError::constraint_namespace(ConstraintNamespaceError::unknown_id(compiler::ConstraintId(2))), {}, {"2"}},
      {CompilerError::constraint_namespace(ConstraintNamespaceError::unknown_name("c")), {}, {"c"}},
      {CompilerError::constraint_namespace(ConstraintNamespaceError::conflicting_definition(
           "c", {}, compiler::ConstraintOrigin::derived({compiler::derived_constraint_source::Other{"a"}}),
           compiler::ConstraintOrigin::derived({compiler::derived_constraint_source::Other{"b"}}))),
       {{"name", "c"},
        {"subscript", ""},
        {"existing", "derived constraint from a"},
        {"new", "derived constraint from b"}},
       {}},
      {CompilerError::constraint_namespace(
           ConstraintNamespaceError::subscript_size_error("c", 2, {model::SubscriptValue::constant(3)})),
       {{"name", "c"}, {"expected", "2"}, {"subscript", "3"}},
       {"1"}},
      {CompilerError::instance_generation({compiler::instance_generation_error::EmptyRangeNatTypeInRandomGeneration{}}),
       {},
       {""}},
      {CompilerError::instance_generation(
           {compiler::instance_generation_error::EmptyCategoryLabelTypeInRandomGeneration{x}}),
       {{"name", "x"}},
       {}},
      {CompilerError::instance_generation({compiler::instance_generation_error::EmptySizeRangeInRandomGeneration{
           {compiler::RangeBound<std::uint64_t>::included(2), compiler::RangeBound<std::uint64_t>::excluded(2)}}}),
       {{"range", "[2, 2)"}},
       {}},
  };
  for (const Case& c : cases) {
    // A wrapped error answers with the code of what it wraps, so the constraint and
    // decision-variable rows reach their own families' entries.
    const ErrorCatalogueEntry& e = entry(c.error.code().prefix, c.error.code().number);
    // Whole strings are compared, so spacing, line breaks and final punctuation of the template
    // must match the message exactly.
    EXPECT_EQ(fill_template(e.template_, c.named, c.positional), c.error.message()) << e.code().text();
    EXPECT_EQ(e.internal, c.error.is_internal()) << e.code().text();
    // Depends on the order of the enumerators: only kinds declared before TensorError have their
    // name compared with the entry's variant. A kind moved behind it would drop out of this check
    // without any failure.
    if (c.error.kind() < compiler::CompilerErrorKind::TensorError) {
      EXPECT_EQ(e.variant_name, c.error.kind_name());
    }
  }
}

// Code, class and internal flag of each variant, wrapped errors by the
// variant they wrap.
TEST(CompilerEntries, CodesClassesAndInternalFlags) {
  using K = ExceptionKind;
  const Symbol x = Symbol::intern("x");
  // The code is kept as printed text, which fixes its format too: prefix CE with number 100 is
  // "E-CE0100", the number padded to four digits.
  struct Case {
    CompilerError error;
    const char* code;
    K kind;
    bool internal;
  };
  // Many arguments are empty or arbitrary because no message is compared here. The class goes by
  // variant and not by family: bound_error is a ModelingError, while invalid_decision_var from the
  // same family is a ValueError. It is also independent of the internal flag, as the two len_at
  // errors are ValueErrors and internal. A conversion error inside a decision-variable error is
  // wrapped twice and still yields its own code E-TE0503 and class TypeError.
  const std::vector<Case> cases = {
      {CompilerError::dangling_bound_variable({}, {}), "E-CE0000", K::RuntimeError, true},
      {CompilerError::undefined_instance_value(x, {}), "E-CE0002", K::ModelingError, false},
      {CompilerError::missing_category_label(x), "E-CE0003", K::CompileError, false},
      {CompilerError::conflicting_name_with_non_placeholder(x, model::NamespaceItemKind::NamedExpr), "E-CE0004",
       K::ModelingError, false},
      {CompilerError::cyclic_parameter_dependency({}), "E-CE0005", K::ModelingError, false},
      {CompilerError::invalid_application(compiler::EvalValue::boolean(true), {}), "E-CE0006", K::CompileError, true},
      {CompilerError::impossible("no"), "E-CE0007", K::RuntimeError, true},
      {CompilerError::index_out_of_bound(1, 0, 1), "E-CE0008", K::ModelingError, false},
      {CompilerError::jagged_subscript_out_of_bound({}), "E-CE0009", K::ModelingError, false},
      {CompilerError::step_cannot_be_zero("range"), "E-CE0010", K::ValueError, false},
      {CompilerError::empty_fold(ast::OverloadedFoldOp::Min), "E-CE0011", K::ValueError, false},
      {CompilerError::json_serialize("j"), "E-CE0012", K::RuntimeError, true},
      {CompilerError::zelqa("z"), "E-CE0013", K::CompileError, false},
      {CompilerError::len_at_exceeds_dimension(1, 1), "E-CE0014", K::ValueError, true},
      {CompilerError::positive_len_at_on_jagged_array(1), "E-CE0015", K::ValueError, true},
      {CompilerError::invalid_dict_key(compiler::EvalValue::boolean(true)), "E-CE0016", K::ValueError, false},
      {CompilerError::undefined_fixed_variable({x}), "E-CE0017", K::ModelingError, false},
      {CompilerError::fixed_value_out_of_domain(x, 1, {}, compiler::DecisionVarDomain::shape({1})), "E-CE0018",
       K::ValueError, false},
      {CompilerError::zelqa_constraint_hint("h"), "E-CE0019", K::CompileError, true},
      {CompilerError::scalar_fixed_value_for_indexed_variable(x, 1, compiler::DecisionVarDomain::shape({1})),
       "E-CE0020", K::ValueError, false},
      {CompilerError::subscripted_fixed_value_for_scalar_variable(x, 1, {}), "E-CE0021", K::ValueError, false},
      {CompilerError::tensor(model::DelayedArrayError::shape_mismatch({1}, {2})), "E-CE0100", K::ValueError, false},
      {CompilerError::tensor(model::DelayedArrayError::shape_error("s")), "E-CE0101", K::ValueError, true},
      {CompilerError::dvar_namespace(DVarNamespaceError::unknown_id(compiler::DecisionVarId(1))), "E-CE0200",
       K::ModelingError, true},
      {CompilerError::dvar_namespace(DVarNamespaceError::unknown_name("w")), "E-CE0201", K::ModelingError, false},
      {CompilerError::dvar_namespace(DVarNamespaceError::already_registered_name(x)), "E-CE0202", K::ModelingError,
       true},
      {CompilerError::dvar_namespace(DVarNamespaceError::bound_error("b")), "E-CE0204", K::ModelingError, false},
      {CompilerError::dvar_namespace(DVarNamespaceError::invalid_decision_var(x, {}, "e")), "E-CE0205",
       K::ValueError, false},
      {CompilerError::dvar_namespace(DVarNamespaceError::conversion(typing::ConversionError::shape_error("s"))),
       "E-TE0503", K::TypeError, false},
      {CompilerError::constraint_namespace(ConstraintNamespaceError::unknown_id(compiler::ConstraintId(1))),
       "E-CE0300", K::ModelingError, true},
      {CompilerError::constraint_namespace(ConstraintNamespaceError::subscript_size_error("c", 1, {})), "E-CE0303",
       K::ModelingError, false},
      {CompilerError::constraint_detection(compiler::ConstraintDetectionError::out_of_domain("1", "c")), "E-CE0400",
       K::ModelingError, true},
      {CompilerError::jagged_array(model::JaggedArrayError::non_uniform_dimensions({1, 2})), "E-CE0500",
       K::ValueError, true},
      {CompilerError::instance_generation({compiler::instance_generation_error::EmptyCategoryLabelTypeInRandomGeneration{x}}),
       "E-IG0001", K::ModelingError, false},
      {CompilerError::type_error(typing::te::UnboundVariable{x, {}}), "E-TE0005", K::TypeError, false},
      {CompilerError::type_error(typing::te::DanglingBoundVar{{}, {}}), "E-TE0000", K::TypeError, true},
      {CompilerError::conversion(typing::ConversionError::divide_by_zero("x0")), "E-TE0508", K::ValueError, false},
      {CompilerError::conversion(typing::ConversionError::shape_error("s")), "E-TE0503", K::TypeError, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.code().text(), c.code) << c.error.kind_name();
    // Both sides go through exception_kind_name, so a failure prints class names. This does not
    // pin the spelling of the names, since a changed name would change on both sides.
    EXPECT_EQ(exception_kind_name(c.error.exception_kind()), exception_kind_name(c.kind)) << c.code;
    EXPECT_EQ(c.error.is_internal(), c.internal) << c.code;
  }
  // A placeholder missing from the data and a missing generation schema.
  const model::Placeholder n = model::decl_testing::array_placeholder(
      "N", 0, std::nullopt, model::PlaceholderDtype::scalar(ast::ScalarKind::Natural));
  EXPECT_EQ(CompilerError::missing_placeholder_value(x, n).code().text(), "E-CE0001");
  // Compared with a literal, so the spelling of the name itself is checked here.
  EXPECT_EQ(exception_kind_name(CompilerError::missing_placeholder_value(x, n).exception_kind()), "CompileError");
  // The class differs within instance generation as well: this variant is a CompileError, while
  // the category-label one in the table above is a ModelingError.
  const CompilerError schema =
      CompilerError::instance_generation({compiler::instance_generation_error::MissingPlaceholderSchema{x, n}});
  EXPECT_EQ(schema.code().text(), "E-IG0004");
  EXPECT_EQ(exception_kind_name(schema.exception_kind()), "CompileError");
  // Agrees with the flag of IG 4 in the catalogue, the one internal entry of that family.
  EXPECT_TRUE(schema.is_internal());
}

}  // namespace compiler_entries_test
}  // namespace corvane
