// add_struct_constructor and add_variants: constructor declarations built
// from a type's definition and run on the e-graph.
#include "corvane_sarvik/declare_types.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "sarvik/driver/prelude.h"
#include "support/log.h"

namespace corvane::sarvik_conversion {

namespace {

// The field's name as the project's debug form writes an optional.
std::string optional_name_debug(const std::optional<std::string>& name) {
  // Feeds the error text of add_variants: a field named radius gives Some("radius"), a positional
  // field gives None.
  if (!name) return "None";
  return "Some(\"" + *name + "\")";
}

void log_unresolved(const vornith::TypeExpr& field_type, const std::function<std::string()>& describe_vocabulary) {
  // Calling an empty std::function would throw std::bad_function_call, so a caller that passed no
  // description leaves here without a record. The vocabulary text is built inside the callback
  // below, not before log_lazy asks for it.
  if (!describe_vocabulary) return;
  corvane::log_lazy(corvane::LogLevel::Error, "corvane_sarvik::term", [&] {
    return "Failed to parse type " + field_type.to_string() + " with dict: " + describe_vocabulary();
  });
}

// Runs a program of a single command, so each constructor succeeds or is refused by itself. An
// empty cost leaves the choice to the engine.
DeclareResult declare(sarvik::EGraph& egraph, std::string name, sarvik::Schema schema,
                      std::optional<std::uint64_t> cost) {
  std::vector<sarvik::Command> program;
  program.push_back(sarvik::prelude::command::add_constructor(std::move(name), std::move(schema), cost, false));
  return declared(egraph.run_program(std::move(program)));
}

}  // namespace

DeclareResult declared(const sarvik::EngineResult<std::vector<sarvik::CommandOutput>>& result) {
  if (!result.ok()) return corvane::err(SarvikConversionError::from_engine_error(result.error()));
  return corvane::Unit{};
}

DeclareResult add_struct_constructor(sarvik::EGraph& egraph, const vornith::ReflectedType& type,
                                     const FieldSortResolver& sort_of_field_type,
                                     const std::function<std::string()>& describe_vocabulary) {
  const std::vector<vornith::Field> fields = type.struct_fields();
  // The output sort is set first and the inputs are appended in field order, so an input's
  // position is the constructor's argument position. Fields with sorts A and B give the schema (A,
  // B) to the type's sort.
  sarvik::Schema schema{{}, type.sort_name()};
  schema.input.reserve(fields.size());
  for (const vornith::Field& field : fields) {
    // Every field is resolved before the e-graph is touched, which is why an unresolved one can
    // return without anything to undo.
    std::optional<std::string> sort = sort_of_field_type(field.type, type);
    if (!sort) {
      log_unresolved(field.type, describe_vocabulary);
      return corvane::err(SarvikConversionError::unexpected_type("add_struct_constructor: " + field.type.debug_string()));
    }
    schema.input.push_back(std::move(*sort));
  }
  return declare(egraph, type.constructor_name(), std::move(schema), std::nullopt);
}

DeclareResult add_variants(sarvik::EGraph& egraph, const vornith::ReflectedType& type,
                           const FieldSortResolver& sort_of_field_type,
                           const std::function<std::string()>& describe_vocabulary) {
  const std::vector<vornith::Variant> variants = type.enum_variants();
  const std::string output = type.sort_name();
  // Each variant is declared before the next one's fields are resolved. With variants A, B and C
  // where B has an unresolved field, A is already in the e-graph, B is not declared and C is never
  // looked at. A variant without fields gets a schema with no inputs.
  for (const vornith::Variant& variant : variants) {
    sarvik::Schema schema{{}, output};
    for (const vornith::Field& field : variant.fields.fields) {
      std::optional<std::string> sort = sort_of_field_type(field.type, type);
      if (!sort) {
        log_unresolved(field.type, describe_vocabulary);
        return corvane::err(SarvikConversionError::unexpected_type(
            "add_variants(" + type.type_name() + "." + variant.name + "." + optional_name_debug(field.name) +
            "): " + field.type.debug_string()));
      }
      schema.input.push_back(std::move(*sort));
    }
    // Only a failure matters here: it returns from the routine, while success carries just a Unit
    // and the loop goes on.
    CORVANE_TRY(declare(egraph, type.variant_constructor_name(variant.name), std::move(schema),
                        type.variant_cost(variant.name)));
  }
  return corvane::Unit{};
}

}  // namespace corvane::sarvik_conversion
