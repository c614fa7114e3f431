// ConstraintNamespaceError: names, codes, messages and debug forms, and the
// descriptions of constraint definitions and subscripts its messages show.
#include "corvane_zelqa_compiler/errors/constraint_namespace_error.h"

#include "corvane_zelqa_compiler/errors/instance_data_value_text.h"
#include "support/error_code_table.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace dcs = derived_constraint_source;
namespace cne = constraint_namespace_error;

// Turns failures of the constraint table into text in two shapes: fmt writes the message, and the
// write_debug overloads write the structured form. Both pick the branch by visiting the variant
// and delegate the nested parts, so a conflict message goes through join_subscripts and then
// through describe_constraint_definition for either origin. The text writers stop at the first
// failed write and return false, leaving what was already written in the sink. Class and internal
// flag are looked up in the code table by the code, which follows from the variant index.
bool write_derived_constraint_source(ast::TextSink& out, const DerivedConstraintSource& s) {
  return std::visit(
      Overloaded{
          [&](const dcs::DuplicatedOneHotVariables& d) {
            return out.write("derived one-hot constraint for decision variable ") &&
                   out.write(std::to_string(d.dec_var_id.value)) && out.write(" (from constraint ") &&
                   out.write(std::to_string(d.constraint_id.value)) && out.write(")");
          },
          [&](const dcs::DuplicatedSOS1Variables& d) {
            if (!out.write("derived SOS1 constraint for decision variable ") ||
                !out.write(std::to_string(d.dec_var_id.value)) || !out.write(" (from constraints "))
              return false;
            // With ids 1 and 2 the loop writes "1, 2"; an empty list leaves "(from constraints )".
            for (std::size_t i = 0; i < d.constraint_ids.size(); ++i) {
              if (i > 0 && !out.write(", ")) return false;
              if (!out.write(std::to_string(d.constraint_ids[i].value))) return false;
            }
            return out.write(")");
          },
          [&](const dcs::Other& d) { return out.write("derived constraint from ") && out.write(d.source); },
      },
      s.v);
}

bool describe_constraint_definition(ast::TextSink& out, const ConstraintOrigin& origin) {
  // The variant has two alternatives, so once the derived one is ruled out, the std::get below
  // finds the shared pointer.
  if (const auto* derived = std::get_if<DerivedConstraintSource>(&origin.v))
    return write_derived_constraint_source(out, *derived);
  const auto& user = std::get<std::shared_ptr<const model::Constraint>>(origin.v);
  // The pointer may be null even when its alternative is set, and the dereference below needs an
  // object. The exception leaves through fmt and message, and by then part of the message has been
  // written.
  if (!user) throw InternalError("a user constraint origin without its constraint");
  return model::write_constraint_text(out, *user);
}

bool join_subscripts(ast::TextSink& out, const ConstraintSubscript& subscripts) {
  for (std::size_t i = 0; i < subscripts.size(); ++i) {
    // The separator goes before every item but the first. An item that is a tuple is written
    // without brackets, so the pair (1, 2) followed by 3 reads as "1, 2, 3".
    if (i > 0 && !out.write(", ")) return false;
    if (!write_instance_data_value(out, subscripts[i])) return false;
  }
  return true;
}

std::string_view ConstraintNamespaceError::variant_name() const {
  // Indexed by the variant position, so the names must stay in the order of the alternatives. A
  // new alternative needs its name at the same place here, or the lookup reads a wrong entry or
  // runs past the array.
  static constexpr std::string_view kNames[] = {"UnknownId", "UnknownName", "ConflictingDefinition",
                                                "SubscriptSizeError"};
  return kNames[v.index()];
}

// The row is found by the computed code, so reordering the alternatives would change class and
// flag too: ConflictingDefinition has index 2 and is thus CE 302.
ExceptionKind ConstraintNamespaceError::exception_kind() const { return error_code_row(code()).kind; }

bool ConstraintNamespaceError::is_internal() const { return error_code_row(code()).internal; }

bool ConstraintNamespaceError::fmt(ast::TextSink& out) const {
  return std::visit(
      Overloaded{
          [&](const cne::UnknownId& e) {
            return out.write("Internal error: unknown constraint ID ") && out.write(std::to_string(e.id.value)) &&
                   out.write(".");
          },
          [&](const cne::UnknownName& e) {
            return out.write("Unknown constraint name `") && out.write(e.name) &&
                   out.write("`: no matching constraint was found in the compiled model");
          },
          [&](const cne::ConflictingDefinition& e) {
            return out.write("Constraint `") && out.write(e.name) &&
                   out.write("` already has a conflicting definition for subscript ") &&
                   join_subscripts(out, e.subscript) && out.write(".\n\n  existing: ") &&
                   describe_constraint_definition(out, e.existing) && out.write("\n  new: ") &&
                   describe_constraint_definition(out, e.new_);
          },
          [&](const cne::SubscriptSizeError& e) {
            // The count is the number of positions, not of printed values: one tuple (1, 2) where
            // two subscripts are expected reads "expected 2, got 1 (1, 2)", and an empty subscript
            // reads "got 0 ()".
            return out.write("Constraint `") && out.write(e.name) &&
                   out.write("` received an inconsistent number of subscripts: expected ") &&
                   out.write(std::to_string(e.expected)) && out.write(", got ") &&
                   out.write(std::to_string(e.subscript.size())) && out.write(" (") &&
                   join_subscripts(out, e.subscript) && out.write(")");
          },
      },
      v);
}

std::string ConstraintNamespaceError::message() const {
  std::string text;
  ast::StringSink sink(text);
  fmt(sink);
  return text;
}

void write_debug(ast::DebugOut& o, const DerivedConstraintSource& s) {
  std::visit(Overloaded{
                 [&](const dcs::DuplicatedOneHotVariables& x) {
                   ast::write_record(o, "DuplicatedOneHotVariables", ast::field("dec_var_id", x.dec_var_id),
                                     ast::field("constraint_id", x.constraint_id));
                 },
                 [&](const dcs::DuplicatedSOS1Variables& x) {
                   ast::write_record(o, "DuplicatedSOS1Variables", ast::field("dec_var_id", x.dec_var_id),
                                     ast::field("constraint_ids", x.constraint_ids));
                 },
                 [&](const dcs::Other& x) { ast::write_record(o, "Other", ast::field("source", x.source)); },
             },
             s.v);
}

void write_debug(ast::DebugOut& o, const ConstraintOrigin& origin) {
  if (const auto* derived = std::get_if<DerivedConstraintSource>(&origin.v)) {
    ast::write_tuple(o, "Derived", *derived);
    return;
  }
  const auto& user = std::get<std::shared_ptr<const model::Constraint>>(origin.v);
  if (!user) throw InternalError("a user constraint origin without its constraint");
  ast::write_tuple(o, "UserInput", *user);
}

namespace {

// Gives the subscript its own debug name: ConstraintSubscript is only an alias of a vector, so an
// overload for it would apply to every such vector. It holds a reference and must not outlive the
// error being printed; the temporaries below last until their write_record call ends.
struct SubscriptRecord {
  const ConstraintSubscript& items;
};
void write_debug(ast::DebugOut& o, const SubscriptRecord& s) { ast::write_tuple(o, "ConstraintSubscript", s.items); }

}  // namespace

void write_debug(ast::DebugOut& o, const ConstraintNamespaceError& e) {
  std::visit(Overloaded{
                 [&](const cne::UnknownId& x) { ast::write_tuple(o, "UnknownId", x.id); },
                 [&](const cne::UnknownName& x) { ast::write_tuple(o, "UnknownName", x.name); },
                 [&](const cne::ConflictingDefinition& x) {
                   ast::write_record(o, "ConflictingDefinition", ast::field("name", x.name),
                                     ast::field("subscript", SubscriptRecord{x.subscript}),
                                     ast::field("existing", x.existing), ast::field("new", x.new_));
                 },
                 [&](const cne::SubscriptSizeError& x) {
                   ast::write_record(o, "SubscriptSizeError", ast::field("name", x.name),
                                     ast::field("expected", x.expected),
                                     ast::field("subscript", SubscriptRecord{x.subscript}));
                 },
             },
             e.v);
}

}  // namespace corvane::compiler
