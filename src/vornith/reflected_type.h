// ReflectedType: what a type that takes part in the e-graph offers about
// itself: its definition text (parsed anew on each request), its engine sort
// name and the declaration parameters read from its `sarvik` attributes.
//
// A type registers by building one ReflectedType from its fixed definition
// text. The text is parsed and its `sarvik` attributes are checked then, so
// a definition that does not parse, or that carries an unknown, misplaced,
// repeated or malformed `sarvik` key, fails at registration with an
// InternalError rather than when a declaration first reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vornith/type_definition.h"
#include "vornith/type_expr.h"

namespace vornith {

// How a list of the type's values is written as an engine term: `list`
// (nil and cons constructors), `vec` (an engine vector in a constructor),
// or `Vec` (records whose lists no encoder produces).
enum class ListEncoding : std::uint8_t { List, Vector, Records };

// The parameters of a type's `sarvik` attribute.
struct DeclarationParams {
  std::optional<std::string> name;
  std::optional<std::string> variant_format;
  bool custom_cost = false;
  bool universe = false;
  std::optional<ListEncoding> vec_repr;

  friend bool operator==(const DeclarationParams&, const DeclarationParams&) = default;
};

class ReflectedType {
 public:
  // `sort_name` overrides both the `name` key and the type's own name, for
  // types whose definitions belong elsewhere and carry no `sarvik`
  // attribute (the fold operator is declared as "FoldOp").
  explicit ReflectedType(std::string definition, std::optional<std::string> sort_name = std::nullopt);

  // The declaration tree, parsed from the definition text.
  TypeDefinition type_definition() const;
  const std::string& definition_text() const { return definition_; }
  const std::string& type_name() const { return type_name_; }
  // The override, else the `name` key, else the type's name.
  std::string sort_name() const;
  const DeclarationParams& params() const { return params_; }

  // The record's fields; an InternalError "internal error: entered
  // unreachable code" for an enumeration.
  std::vector<Field> struct_fields() const;
  // The variants in declaration order; the same InternalError for a record.
  std::vector<Variant> enum_variants() const;

  // A record's constructor: "Mk" and the type's name (never the sort name).
  std::string constructor_name() const { return "Mk" + type_name_; }
  // A variant's constructor: the `variant_format` pattern with `{}`
  // replaced by the variant's name, or the name itself.
  std::string variant_constructor_name(std::string_view variant) const;
  // The variant's `cost` key, if it has one.
  std::optional<std::uint64_t> variant_cost(std::string_view variant) const;

  // The type's name with its parameters' names in angle brackets and no
  // bounds (`CVExpr<X>`), or the bare name: what `Self` stands for.
  TypeExpr self_type() const;

 private:
  std::string definition_;
  std::optional<std::string> sort_name_override_;
  std::string type_name_;
  std::vector<std::string> parameter_names_;
  DeclarationParams params_;
  std::vector<std::pair<std::string, std::uint64_t>> variant_costs_;
};

}  // namespace vornith
