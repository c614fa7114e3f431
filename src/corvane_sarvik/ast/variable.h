// The companions of the e-graph expression nodes that do not depend on the
// universe: the 64-bit nonce of a bound variable, a named bound variable,
// an index position, and the empty extension.
//
// A nonce tells apart variables of one name from different scopes inside
// the e-graph. It is drawn at random, so it takes part in equality and
// order (the engine's ordered sets must tell such variables apart) but
// never in the hash, which must be reproducible on the host side (the
// nodes' scoped hash, for the host's own lookups only, mixes it in). It
// is not the 32-byte seed of support/nonce.h.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "support/symbol.h"

namespace corvane::ast {
class DebugOut;
}

namespace corvane::sarvik_ast {

struct Nonce {
  std::int64_t value = 0;
  friend auto operator<=>(const Nonce&, const Nonce&) = default;
};

struct Idx {
  std::int64_t value = 0;
  friend auto operator<=>(const Idx&, const Idx&) = default;
};

// The empty extension slot of the analysis universe.
struct NoExt {
  friend auto operator<=>(const NoExt&, const NoExt&) = default;
};

// Symbols compare by their interned identity, not alphabetically.
inline std::strong_ordering compare_symbols(Symbol a, Symbol b) { return a.id() <=> b.id(); }

// A bound variable with its name as written, a suffix that tells apart
// variables of one name along one line of environment copies, and a nonce.
// A variable that stands for a global has suffix 0 and nonce 0.
struct Variable {
  Symbol name;
  std::uint64_t suffix = 0;
  Nonce nonce;

  friend bool operator==(const Variable& a, const Variable& b) {
    return a.name == b.name && a.suffix == b.suffix && a.nonce == b.nonce;
  }
  friend std::strong_ordering operator<=>(const Variable& a, const Variable& b) {
    if (auto c = compare_symbols(a.name, b.name); c != 0) return c;
    if (auto c = a.suffix <=> b.suffix; c != 0) return c;
    return a.nonce <=> b.nonce;
  }

  // Name and suffix only.
  std::uint64_t hash() const;
  // name "_" suffix "_" nonce: x_2_-7.
  std::string to_string() const;
  // "?" name "_" suffix "_" nonce, a negative nonce as "n" and its
  // magnitude: ?x_2_n7.
  std::string pattern_var_name() const;
};

void write_debug(ast::DebugOut& o, const Nonce& n);
void write_debug(ast::DebugOut& o, const Idx& i);
void write_debug(ast::DebugOut& o, const NoExt& e);
void write_debug(ast::DebugOut& o, const Variable& v);

}  // namespace corvane::sarvik_ast
