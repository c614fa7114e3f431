// PrimValue and DictKey: the values of category labels and the keys of
// dictionary instance data.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "support/hasher.h"

namespace corvane::model {

// An integer or a text. The integer 1 and the text "1" are different values.
struct PrimValue {
  std::variant<std::int64_t, std::string> v;

  static PrimValue integer(std::int64_t i) { return PrimValue{i}; }
  static PrimValue string(std::string s) { return PrimValue{std::move(s)}; }
  bool is_integer() const { return v.index() == 0; }

  friend bool operator==(const PrimValue&, const PrimValue&) = default;
  // The integer in decimal, or the text quoted with the usual escapes.
  bool fmt(ast::TextSink& out) const;
  std::string display() const;
};

// A single component, or a tuple of components. A one-component tuple is a
// different key from its component: `(3)` is not `3`.
struct DictKey {
  struct Tuple {
    std::vector<PrimValue> components;
    friend bool operator==(const Tuple&, const Tuple&) = default;
  };
  std::variant<PrimValue, Tuple> v;

  static DictKey prim(PrimValue p) { return DictKey{std::move(p)}; }
  static DictKey tuple(std::vector<PrimValue> components) { return DictKey{Tuple{std::move(components)}}; }

  friend bool operator==(const DictKey&, const DictKey&) = default;
  bool fmt(ast::TextSink& out) const;
  std::string display() const;
};

void hash_into(Hasher& h, const PrimValue& p);
void hash_into(Hasher& h, const DictKey& k);

// Integer(3), String("a"); Prim(Integer(3)), Tuple([Integer(1), String("a")]).
void write_debug(ast::DebugOut& o, const PrimValue& p);
void write_debug(ast::DebugOut& o, const DictKey& k);

// Hash functors for hash maps keyed by these values.
struct PrimValueHash {
  std::size_t operator()(const PrimValue& p) const noexcept;
};
struct DictKeyHash {
  std::size_t operator()(const DictKey& k) const noexcept;
};

}  // namespace corvane::model
