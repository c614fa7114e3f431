// CompilerError: kinds, names, messages and debug forms.
#include "corvane_zelqa_compiler/compiler_error.h"

#include <fmt/format.h>

#include "corvane_ast/print_fixity.h"
#include "corvane_typing/debug_forms.h"
#include "support/overloaded.h"

namespace corvane::compiler {

CompilerErrorKind CompilerError::kind() const {
  if (std::holds_alternative<compiler_error::StepCannotBeZero>(v)) return CompilerErrorKind::StepCannotBeZero;
  if (std::holds_alternative<model::DelayedArrayError>(v)) return CompilerErrorKind::TensorError;
  if (std::holds_alternative<compiler_error::EmptyFold>(v)) return CompilerErrorKind::EmptyFold;
  if (std::holds_alternative<typing::TypeError>(v)) return CompilerErrorKind::TypeError;
  return std::holds_alternative<compiler_error::Impossible>(v) ? CompilerErrorKind::Impossible
                                                               : CompilerErrorKind::ConversionError;
}

std::string_view CompilerError::kind_name() const {
  if (kind() == CompilerErrorKind::StepCannotBeZero) return "StepCannotBeZero";
  if (kind() == CompilerErrorKind::TensorError) return "TensorError";
  if (kind() == CompilerErrorKind::EmptyFold) return "EmptyFold";
  if (kind() == CompilerErrorKind::TypeError) return "TypeError";
  return kind() == CompilerErrorKind::Impossible ? "Impossible" : "ConversionError";
}

std::string CompilerError::message() const {
  return std::visit(Overloaded{
                        [](const compiler_error::Impossible& e) { return fmt::format("Internal error: {}.", e.message); },
                        [](const typing::ConversionError& e) { return e.message(); },
                        [](const compiler_error::StepCannotBeZero& e) {
                          return fmt::format("The step of a {} cannot be zero.\n\nPossible fix: use a non-zero step.",
                                             e.construct);
                        },
                        [](const model::DelayedArrayError& e) { return e.message(); },
                        [](const typing::TypeError& e) { return e.message(); },
                        [](const compiler_error::EmptyFold& e) {
                          return fmt::format(
                              "`{}` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, "
                              "or array is non-empty.",
                              ast::display(e.op));
                        },
                    },
                    v);
}

void write_debug(ast::DebugOut& o, const CompilerError& e) {
  std::visit(Overloaded{
                 [&](const compiler_error::Impossible& x) {
                   ast::write_record(o, "Impossible", ast::field("message", x.message));
                 },
                 [&](const typing::ConversionError& x) { ast::write_tuple(o, "ConversionError", x); },
                 [&](const compiler_error::StepCannotBeZero& x) {
                   ast::write_record(o, "StepCannotBeZero", ast::field("construct", x.construct));
                 },
                 [&](const model::DelayedArrayError& x) { ast::write_tuple(o, "TensorError", x); },
                 [&](const typing::TypeError& x) { ast::write_tuple(o, "TypeError", x); },
                 [&](const compiler_error::EmptyFold& x) { ast::write_record(o, "EmptyFold", ast::field("operator", x.op)); },
             },
             e.v);
}

}  // namespace corvane::compiler
