// CompilerError: kinds, names, messages and debug forms.
#include "corvane_zelqa_compiler/compiler_error.h"

#include <fmt/format.h>

#include "corvane_typing/debug_forms.h"
#include "support/overloaded.h"

namespace corvane::compiler {

CompilerErrorKind CompilerError::kind() const {
  return std::holds_alternative<compiler_error::Impossible>(v) ? CompilerErrorKind::Impossible
                                                               : CompilerErrorKind::ConversionError;
}

std::string_view CompilerError::kind_name() const {
  return kind() == CompilerErrorKind::Impossible ? "Impossible" : "ConversionError";
}

std::string CompilerError::message() const {
  return std::visit(Overloaded{
                        [](const compiler_error::Impossible& e) { return fmt::format("Internal error: {}.", e.message); },
                        [](const typing::ConversionError& e) { return e.message(); },
                    },
                    v);
}

void write_debug(ast::DebugOut& o, const CompilerError& e) {
  std::visit(Overloaded{
                 [&](const compiler_error::Impossible& x) {
                   ast::write_record(o, "Impossible", ast::field("message", x.message));
                 },
                 [&](const typing::ConversionError& x) { ast::write_tuple(o, "ConversionError", x); },
             },
             e.v);
}

}  // namespace corvane::compiler
