// Structural equality and hashing of trees.
//
// Two trees are equal when they have the same kinds, operators, literal
// values, symbols, bound-variable indices and extensions at every node,
// whatever their source spans and the name hints of pattern variables.
// Float literals compare with every NaN alike and -0.0 equal to +0.0;
// dictionary literals compare as sets of entries, whatever their order;
// interned names compare by id. Hashing agrees with equality. Both walk
// with an explicit stack, so a 1,000,000-deep chain is fine; both stop
// early on shared nodes (the same node is equal to itself).
#pragma once

#include <cstdint>

#include "corvane_ast/expr.h"
#include "support/hasher.h"

namespace corvane::ast {

bool structural_eq(const Expr& a, const Expr& b);
bool structural_eq(const Type& a, const Type& b);
bool structural_eq(const Pattern& a, const Pattern& b);
bool structural_eq(const Literal& a, const Literal& b);
bool structural_eq(const Extension& a, const Extension& b);

void hash_into(Hasher& h, const Expr& e);
void hash_into(Hasher& h, const Type& t);
void hash_into(Hasher& h, const Pattern& p);
void hash_into(Hasher& h, const Extension& x);
void hash_into(Hasher& h, const LaTeX& l);
void hash_into(Hasher& h, const LaTeXMetadata& m);

std::uint64_t structural_hash(const Expr& e);
std::uint64_t structural_hash(const Type& t);

// The normalised bit pattern under which a float is hashed and compared:
// one pattern for every NaN, +0.0 for -0.0.
std::uint64_t float_key(double x);

// The label sets of LiteralString types: order matters.
void hash_symbol_list(Hasher& h, const Variants& v);
bool symbol_list_eq(const Variants& a, const Variants& b);

inline bool operator==(const Pattern& a, const Pattern& b) { return structural_eq(a, b); }
inline bool operator==(const Literal& a, const Literal& b) { return structural_eq(a, b); }

struct ExprHash {
  std::size_t operator()(const Expr& e) const { return structural_hash(e); }
};
struct TypeHash {
  std::size_t operator()(const Type& t) const { return structural_hash(t); }
};
struct LTypeHash {
  std::size_t operator()(const LType& t) const { return structural_hash(t.inner); }
};

}  // namespace corvane::ast
