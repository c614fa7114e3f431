// Literal: the constants of the expression tree.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "corvane_ast/extension.h"
#include "corvane_ast/literal_ext.h"
#include "corvane_ast/literal_text.h"
#include "corvane_ast/src_span.h"

namespace corvane::ast {

namespace lit {
struct Integer { Located<std::int64_t> value; LiteralExt ext; };
// Equality treats every NaN as equal and -0.0 as +0.0 (structural.h).
struct Float { Located<double> value; LiteralExt ext; };
struct String { Located<LiteralText> value; LiteralExt ext; };
struct Bool { Located<bool> value; LiteralExt ext; };
}  // namespace lit

// Variant order: Integer, Float, String, Bool.
struct Literal {
  // Its tail padding (after the variant's index) holds the span of the
  // Located<Literal> around it.
  [[no_unique_address]] std::variant<lit::Integer, lit::Float, lit::String, lit::Bool> v;

  // A copy: the value keeps its extension in a compact form (literal_ext.h).
  Extension ext() const;
  static Literal integer(std::int64_t x, Extension ext = {}) { return {lit::Integer{{x}, std::move(ext)}}; }
  static Literal floating(double x, Extension ext = {}) { return {lit::Float{{x}, std::move(ext)}}; }
  static Literal string(std::string s, Extension ext = {}) { return {lit::String{{std::move(s)}, std::move(ext)}}; }
  static Literal boolean(bool b, Extension ext = {}) { return {lit::Bool{{b}, std::move(ext)}}; }
};

}  // namespace corvane::ast
