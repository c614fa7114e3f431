// The three phases of the tree, kept apart at API boundaries.
//
// One node type serves every phase (the extension is a variant, see
// extension.h), so a phase is a compile-time tag on a thin wrapper: a
// function that wants a typed tree takes a TypedExpr and cannot be handed a
// user-phase one by mistake. The wrappers check nothing about the tree.
//
// The typed and compiler phases carry the same extensions; the compiler
// phase only adds Ext nodes, which the typed phase never holds. Moving a
// typed value into the compiler phase therefore changes no data:
// convert_phase re-wraps it in O(1), spans, extensions and sharing intact.
#pragma once

#include <utility>

#include "corvane_ast/expr.h"

namespace corvane::ast {

struct UserPhase {};
struct TypedPhase {};
struct CompilerPhase {};

template <class Phase, class T>
class Phased {
 public:
  using phase = Phase;
  using value_type = T;

  explicit Phased(T value) : value_(std::move(value)) {}

  const T& get() const& { return value_; }
  const T* operator->() const { return &value_; }
  const T& operator*() const& { return value_; }
  T take() && { return std::move(value_); }

  friend bool operator==(const Phased& a, const Phased& b) { return a.value_ == b.value_; }

 private:
  T value_;
};

using UserExpr = Phased<UserPhase, LExpr>;
using TypedExpr = Phased<TypedPhase, LExpr>;
using CompilerExpr = Phased<CompilerPhase, LExpr>;

// The values inside a tree that are themselves phase-generic, for the
// callers that hold them apart from their node.
using TypedPattern = Phased<TypedPhase, LPattern>;
using CompilerPattern = Phased<CompilerPhase, LPattern>;
using TypedSliceSpec = Phased<TypedPhase, Located<SliceSpec>>;
using CompilerSliceSpec = Phased<CompilerPhase, Located<SliceSpec>>;
using TypedRangeSpec = Phased<TypedPhase, RangeSpec>;
using CompilerRangeSpec = Phased<CompilerPhase, RangeSpec>;
using TypedTypeHint = Phased<TypedPhase, LType>;
using CompilerTypeHint = Phased<CompilerPhase, LType>;
using TypedType = Phased<TypedPhase, Type>;
using CompilerType = Phased<CompilerPhase, Type>;

// Typed to compiler phase: the same value under the compiler's tag.
template <class T>
Phased<CompilerPhase, T> convert_phase(Phased<TypedPhase, T> typed) {
  return Phased<CompilerPhase, T>(std::move(typed).take());
}

}  // namespace corvane::ast
