// Dictionary key descriptions of placeholders and decision variables: key
// element types (bounded ones for total dictionaries, all five for partial
// ones), key types (one element or a tuple of elements), key sets given as
// expressions, and their displays and debug forms.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "corvane_ast/type.h"
#include "corvane_model/static_expressions.h"
#include "corvane_typing/checked_set.h"

namespace corvane::model {

// The scalar kinds usable in keys; Float is not one.
enum class KeyScalarKind : std::uint8_t { Binary, Natural, Integer };

// "Binary", "Natural", "Integer".
std::string_view key_scalar_kind_name(KeyScalarKind k);
// "binary", "natural", "integer".
std::string_view key_scalar_kind_lower_name(KeyScalarKind k);
bool fmt(ast::TextSink& out, KeyScalarKind k);
ast::ScalarKind to_scalar_kind(KeyScalarKind k);

namespace key {
struct Scalar {
  KeyScalarKind kind;
  friend bool operator==(const Scalar&, const Scalar&) = default;
};
struct RangeNat {
  StaticNaturalExpression bound;
  friend bool operator==(const RangeNat&, const RangeNat&) = default;
};
struct String {
  friend bool operator==(const String&, const String&) = default;
};
struct Literal {
  ast::Variants variants;
  friend bool operator==(const Literal&, const Literal&) = default;
};
struct CategoryLabel {
  Symbol name;
  friend bool operator==(const CategoryLabel&, const CategoryLabel&) = default;
};
}  // namespace key

// A key element type of a partial dictionary.
struct PartialKeyElement {
  std::variant<key::Scalar, key::RangeNat, key::String, key::Literal, key::CategoryLabel> v;
  friend bool operator==(const PartialKeyElement&, const PartialKeyElement&) = default;
  // "natural", the printed bound, "String", `Literal["a", "b"]`, "CategoryLabel(C)".
  bool fmt(ast::TextSink& out) const;
  std::string display() const;
};

// A bounded key element type, as total dictionaries need one.
struct TotalKeyElement {
  std::variant<key::RangeNat, key::Literal, key::CategoryLabel> v;
  friend bool operator==(const TotalKeyElement&, const TotalKeyElement&) = default;
  bool fmt(ast::TextSink& out) const;
  std::string display() const;
  PartialKeyElement to_partial() const;
};

// One key element (keys are single values) or a tuple of elements.
template <class E>
struct KeyTypeOf {
  struct Prim {
    E element;
    friend bool operator==(const Prim&, const Prim&) = default;
  };
  struct Tuple {
    std::vector<E> elements;
    friend bool operator==(const Tuple&, const Tuple&) = default;
  };
  std::variant<Prim, Tuple> v;

  static KeyTypeOf prim(E e) { return KeyTypeOf{Prim{std::move(e)}}; }
  static KeyTypeOf tuple(std::vector<E> es) { return KeyTypeOf{Tuple{std::move(es)}}; }
  friend bool operator==(const KeyTypeOf&, const KeyTypeOf&) = default;
};
using PartialKeyType = KeyTypeOf<PartialKeyElement>;
using TotalKeyType = KeyTypeOf<TotalKeyElement>;

// A key set given as an expression: the set of keys and the key type derived
// from its element type.
struct DictKeyExpression {
  typing::SetExpression inner;
  PartialKeyType key_type;

  // Types `set(expr)` and derives the key type from the set's element type
  // (through any ElementOf levels). A key type that cannot be derived fails
  // with its TypeError and an empty call stack. Defined in key_types.cpp.
  static Result<DictKeyExpression, TypingError> from_expression(typing::TypingContext& ctx, const ast::LExpr& expr);
  friend bool operator==(const DictKeyExpression&, const DictKeyExpression&) = default;
  // The key set in the compiler's phase; the key type is dropped.
  ast::CompilerExpr into_set() &&;
};

// A key set given as an expression, or a key type.
template <class E>
struct DictKeySpecOf {
  struct Expr {
    DictKeyExpression expr;
    friend bool operator==(const Expr&, const Expr&) = default;
  };
  struct Type {
    KeyTypeOf<E> key_type;
    friend bool operator==(const Type&, const Type&) = default;
  };
  std::variant<Expr, Type> v;

  static DictKeySpecOf from_expr(DictKeyExpression e) { return DictKeySpecOf{Expr{std::move(e)}}; }
  static DictKeySpecOf from_type(KeyTypeOf<E> t) { return DictKeySpecOf{Type{std::move(t)}}; }
  friend bool operator==(const DictKeySpecOf&, const DictKeySpecOf&) = default;
};
using TotalDictKeySpec = DictKeySpecOf<TotalKeyElement>;
using PartialDictKeySpec = DictKeySpecOf<PartialKeyElement>;

// Displays: an element alone; a tuple as "(a, b)" ("()" when empty); a key
// set as the printed set expression, ": " and the display of its key type.
bool fmt(ast::TextSink& out, const PartialKeyType& t);
bool fmt(ast::TextSink& out, const TotalKeyType& t);
bool fmt(ast::TextSink& out, const TotalDictKeySpec& s);
bool fmt(ast::TextSink& out, const PartialDictKeySpec& s);
std::string display(const PartialKeyType& t);
std::string display(const TotalKeyType& t);
std::string display(const TotalDictKeySpec& s);
std::string display(const PartialDictKeySpec& s);

// Debug forms: variant names with their payload in parentheses
// (`Type(Prim(RangeNat(StaticNaturalExpression(..))))`), the key set as a
// `DictKeyExpression { inner, key_type }` record.
void write_debug(ast::DebugOut& o, KeyScalarKind k);
void write_debug(ast::DebugOut& o, const PartialKeyElement& e);
void write_debug(ast::DebugOut& o, const TotalKeyElement& e);
void write_debug(ast::DebugOut& o, const PartialKeyType& t);
void write_debug(ast::DebugOut& o, const TotalKeyType& t);
void write_debug(ast::DebugOut& o, const DictKeyExpression& e);
void write_debug(ast::DebugOut& o, const TotalDictKeySpec& s);
void write_debug(ast::DebugOut& o, const PartialDictKeySpec& s);

}  // namespace corvane::model
