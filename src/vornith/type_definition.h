// The declaration tree of a type read at run time: its attributes, name,
// type parameters, and its record fields or enumeration variants, all in
// declaration order.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vornith/token.h"
#include "vornith/type_expr.h"

namespace vornith {

// `#[path]`, `#[path(tokens)]` or `#[path = literal]`; a documentation line
// is the attribute `doc` whose value is the line's text.
struct Attribute {
  enum class Style : std::uint8_t { Word, List, NameValue };
  std::string path;  // segments joined by "::"
  Style style = Style::Word;
  // List: the tokens between the parentheses; NameValue: the literal.
  std::vector<Token> tokens;

  // The value of a NameValue attribute with a string literal.
  std::optional<std::string> string_value() const;
  friend bool operator==(const Attribute&, const Attribute&) = default;
};

struct Field {
  std::vector<Attribute> attributes;
  bool is_pub = false;
  std::optional<std::string> name;  // absent for positional fields
  TypeExpr type;

  friend bool operator==(const Field&, const Field&) = default;
};

struct Fields {
  enum class Shape : std::uint8_t { Named, Positional, Unit };
  Shape shape = Shape::Unit;
  std::vector<Field> fields;

  friend bool operator==(const Fields&, const Fields&) = default;
};

struct Variant {
  std::vector<Attribute> attributes;
  std::string name;
  Fields fields;

  friend bool operator==(const Variant&, const Variant&) = default;
};

struct GenericParam {
  std::string name;  // a lifetime parameter keeps its quote
  std::vector<TypeExpr> bounds;

  friend bool operator==(const GenericParam&, const GenericParam&) = default;
};

struct TypeDefinition {
  std::vector<Attribute> attributes;
  bool is_pub = false;
  std::string name;
  std::vector<GenericParam> generics;
  // A record's fields or an enumeration's variants.
  std::variant<Fields, std::vector<Variant>> data;

  bool is_struct() const { return data.index() == 0; }
  bool is_enum() const { return data.index() == 1; }
  friend bool operator==(const TypeDefinition&, const TypeDefinition&) = default;
};

}  // namespace vornith
