// Subscript: the key of one instance variable of a decision variable, one
// element (an integer or a string) per key position or axis.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "corvane_model/array_shape.h"
#include "corvane_model/prim_value.h"
#include "support/hasher.h"

namespace corvane::compiler {

// One key element: the same integer-or-string value as a category label or
// a key component of dictionary instance data.
using SubscriptElement = model::PrimValue;

struct Subscript {
  std::vector<SubscriptElement> elements;

  Subscript() = default;
  explicit Subscript(std::vector<SubscriptElement> e) : elements(std::move(e)) {}

  // A dictionary key of instance data: one element for a single key, the
  // tuple's elements in order otherwise.
  static Subscript from_key(model::DictKey key);
  // The positions of an array element, as integers.
  static Subscript from_index(model::IndexView index);

  std::size_t size() const { return elements.size(); }
  friend bool operator==(const Subscript&, const Subscript&) = default;

  // "(" + the elements joined by "," + ")": integers in decimal, strings
  // bare, as in "(p,3)". Returns false when a write to the sink failed.
  bool fmt(ast::TextSink& out) const;
  std::string display() const;
};

void hash_into(Hasher& h, const Subscript& s);

struct SubscriptHash {
  std::size_t operator()(const Subscript& s) const noexcept;
};

// Subscript([Integer(3), String("a")]).
void write_debug(ast::DebugOut& o, const Subscript& s);

// An integer element in decimal, a string element bare.
bool write_subscript_element_text(ast::TextSink& out, const SubscriptElement& e);

}  // namespace corvane::compiler
