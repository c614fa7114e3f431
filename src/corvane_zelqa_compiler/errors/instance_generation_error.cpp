// InstanceGenerationError: names, codes, messages and debug forms.
#include "corvane_zelqa_compiler/errors/instance_generation_error.h"

#include "corvane_ast/printer.h"
#include "corvane_zelqa_compiler/errors/resolved_dtype_text.h"
#include "support/error_code_table.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace ige = instance_generation_error;

// The variant's index picks the name, so kNames must list the alternatives in the same order as
// the variant's declaration. An error holding EmptyValueRangeInRandomGeneration has index 2, reads
// the third name here and gets code IG 2 from code(). The view points to static text and outlives
// the error.
std::string_view InstanceGenerationError::variant_name() const {
  static constexpr std::string_view kNames[] = {
      "EmptyRangeNatTypeInRandomGeneration", "EmptyCategoryLabelTypeInRandomGeneration",
      "EmptyValueRangeInRandomGeneration", "EmptySizeRangeInRandomGeneration", "MissingPlaceholderSchema"};
  return kNames[v.index()];
}

// The class is looked up by code(), which is built from the variant's index. Moving an alternative
// within the variant therefore changes both its code and the table row read here and in
// is_internal().
ExceptionKind InstanceGenerationError::exception_kind() const { return error_code_row(code()).kind; }

bool InstanceGenerationError::is_internal() const { return error_code_row(code()).internal; }

// The visitor needs a branch for each alternative, so one added to the variant fails to compile
// until it gets its text. The writes are chained with &&: the first one that fails ends the
// message and returns false, with the earlier pieces already in the sink.
bool InstanceGenerationError::fmt(ast::TextSink& out) const {
  return std::visit(
      Overloaded{
          [&](const ige::EmptyRangeNatTypeInRandomGeneration& e) {
            // Without the expression the two words keep one blank between them.
            const std::string expression = e.expression ? "`" + ast::display(*e.expression) + "` " : "";
            return out.write(
                       "Cannot generate a random value of type `RangeNat<0>`: this type contains no values.\n\n"
                       "Possible fix: make sure that the expression ") &&
                   out.write(expression) && out.write("specifying the upper bound is a nonzero natural number.");
          },
          [&](const ige::EmptyCategoryLabelTypeInRandomGeneration& e) {
            return out.write("Cannot generate a random value for category label `") && out.write(e.name.str()) &&
                   out.write("`: it has no labels defined\n\nPossible fix: give `") && out.write(e.name.str()) &&
                   out.write("` a non-empty keys list or a size of at least 1 in the generation options.");
          },
          [&](const ige::EmptyValueRangeInRandomGeneration& e) {
            // write_resolved_dtype can throw an InternalError, for a label type without its
            // definition or for too deep a tuple. The opening words are then already in the sink.
            return out.write("Cannot generate a random scalar of type `") &&
                   write_resolved_dtype(out, e.dtype) && out.write("`: the value range hint `") &&
                   write_range(out, e.range) && out.write("` contains no value of that type");
          },
          [&](const ige::EmptySizeRangeInRandomGeneration& e) {
            return out.write("Cannot generate a random collection: the size range hint `") &&
                   write_range(out, e.range) &&
                   out.write("` is empty.\n\nPossible fix: give the size hint a non-empty range in the generation "
                             "options.");
          },
          [&](const ige::MissingPlaceholderSchema& e) {
            return out.write("Internal error: no schema found for placeholder `") && out.write(e.name.str()) &&
                   out.write("` (declared as ") && e.spec.fmt_repr(out) &&
                   out.write(") while generating random instance data.");
          },
      },
      v);
}

// Runs fmt into a string instead of the caller's sink. The sink holds on to text, so text has to
// be declared first.
std::string InstanceGenerationError::message() const {
  std::string text;
  ast::StringSink sink(text);
  fmt(sink);
  return text;
}

// Writes the record form, with field names, in place of the user's message. The names are spelled
// out again here and are not taken from variant_name(), so renaming an alternative means changing
// both places.
void write_debug(ast::DebugOut& o, const InstanceGenerationError& e) {
  std::visit(Overloaded{
                 [&](const ige::EmptyRangeNatTypeInRandomGeneration& x) {
                   ast::write_record(o, "EmptyRangeNatTypeInRandomGeneration", ast::field("expression", x.expression));
                 },
                 [&](const ige::EmptyCategoryLabelTypeInRandomGeneration& x) {
                   ast::write_record(o, "EmptyCategoryLabelTypeInRandomGeneration", ast::field("name", x.name));
                 },
                 [&](const ige::EmptyValueRangeInRandomGeneration& x) {
                   // The fields follow the struct's order, range before dtype, while the message
                   // names the type first.
                   ast::write_record(o, "EmptyValueRangeInRandomGeneration", ast::field("range", x.range),
                                     ast::field("dtype", x.dtype));
                 },
                 [&](const ige::EmptySizeRangeInRandomGeneration& x) {
                   ast::write_record(o, "EmptySizeRangeInRandomGeneration", ast::field("range", x.range));
                 },
                 [&](const ige::MissingPlaceholderSchema& x) {
                   ast::write_record(o, "MissingPlaceholderSchema", ast::field("name", x.name),
                                     ast::field("spec", x.spec));
                 },
             },
             e.v);
}

}  // namespace corvane::compiler
