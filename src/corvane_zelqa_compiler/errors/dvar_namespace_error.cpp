// DVarNamespaceError: names, codes, messages and debug forms.
#include "corvane_zelqa_compiler/errors/dvar_namespace_error.h"

#include "corvane_typing/debug_forms.h"
#include "corvane_zelqa_compiler/domains/subscript_message_text.h"
#include "support/error_code_table.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace dne = dvar_namespace_error;

// Gives each failure of the decision-variable table its name, code, message and debug form, all
// chosen by the alternative the variant holds. Six alternatives belong to the table and take their
// code from their index; the seventh wraps a conversion error, which supplies its own code and
// message. Class and internal flag follow from whichever code results, so a wrapped error is
// classified by its own row. The names stand in the order of the alternatives and must move with
// them.
std::string_view DVarNamespaceError::variant_name() const {
  static constexpr std::string_view kNames[] = {"UnknownId",  "UnknownName",        "AlreadyRegisteredName",
                                                "SubscriptOutOfRange", "BoundError", "InvalidDecisionVar",
                                                "ConversionError"};
  return kNames[v.index()];
}

ErrorCode DVarNamespaceError::code() const {
  // Must come before the index rule: a ConversionError has index 6 and would otherwise be reported
  // as CE 206. For the rest the index decides, so a BoundError, at index 4, is CE 204.
  if (const auto* c = std::get_if<typing::ConversionError>(&v)) return c->code();
  return ErrorCode{"CE", 200 + static_cast<std::uint32_t>(v.index())};
}

ExceptionKind DVarNamespaceError::exception_kind() const { return error_code_row(code()).kind; }

bool DVarNamespaceError::is_internal() const { return error_code_row(code()).internal; }

bool DVarNamespaceError::fmt(ast::TextSink& out) const {
  return std::visit(
      Overloaded{
          [&](const dne::UnknownId& e) {
            return out.write("Internal error: unknown decision variable ID ") &&
                   out.write(std::to_string(e.id.value)) && out.write(".");
          },
          [&](const dne::UnknownName& e) {
            return out.write("Unknown decision variable name `") && out.write(e.name) &&
                   out.write("`.\n\nNo decision variable with this name is registered in the compiler.");
          },
          [&](const dne::AlreadyRegisteredName& e) {
            return out.write("Internal error: decision variable `") && out.write(e.name.str()) &&
                   out.write("` is registered twice.");
          },
          [&](const dne::SubscriptOutOfRange& e) {
            // The pieces are chained with &&, so the first failed write ends the message and
            // nothing after it is tried. The domain description in the error is a view it does not
            // own, so its characters must live as long as the error.
            return out.write("Subscript `") && write_subscript_tuple(out, e.subscript) &&
                   out.write("` for decision variable `") && out.write(e.name) &&
                   out.write("` is not covered by the ") && out.write(e.what) && out.write(" (`") &&
                   write_domain(out, e.shape) && out.write("`)");
          },
          [&](const dne::BoundError& e) {
            return out.write("Invalid bound for a decision variable: ") && out.write(e.text);
          },
          [&](const dne::InvalidDecisionVar& e) {
            return out.write("Invalid decision variable `") && out.write(instance_label(e.name.str(), e.subscript)) &&
                   out.write("`: ") && out.write(e.error) &&
                   out.write(".\n\nPossible fix: check the declared bounds and any value given in `fixed_variables`.");
          },
          [&](const typing::ConversionError& e) { return out.write(e.message()); },
      },
      v);
}

std::string DVarNamespaceError::message() const {
  // Goes through fmt, so the text returned here and the text printed to a sink have one source.
  std::string text;
  ast::StringSink sink(text);
  fmt(sink);
  return text;
}

void write_debug(ast::DebugOut& o, const DVarNamespaceError& e) {
  std::visit(Overloaded{
                 [&](const dne::UnknownId& x) { ast::write_tuple(o, "UnknownId", x.id); },
                 [&](const dne::UnknownName& x) { ast::write_tuple(o, "UnknownName", x.name); },
                 [&](const dne::AlreadyRegisteredName& x) { ast::write_tuple(o, "AlreadyRegisteredName", x.name); },
                 [&](const dne::SubscriptOutOfRange& x) {
                   ast::write_record(o, "SubscriptOutOfRange", ast::field("name", x.name),
                                     ast::field("subscript", x.subscript), ast::field("what", x.what),
                                     ast::field("shape", x.shape));
                 },
                 [&](const dne::BoundError& x) { ast::write_tuple(o, "BoundError", x.text); },
                 [&](const dne::InvalidDecisionVar& x) {
                   // Name and subscript stay separate fields here, while fmt joins them into one
                   // label.
                   ast::write_record(o, "InvalidDecisionVar", ast::field("name", x.name),
                                     ast::field("subscript", x.subscript), ast::field("error", x.error));
                 },
                 [&](const typing::ConversionError& x) { ast::write_tuple(o, "ConversionError", x); },
             },
             e.v);
}

}  // namespace corvane::compiler
