// LiteralExt: the extension a literal value carries beside its node's.
//
// A literal's value is a variant of its four kinds, each with its own
// extension, inside a node that has one too. The extension is compact
// (two words, extension.h), so the value holds it as it is; the wrapper
// keeps the readers' spelling (get()).
#pragma once

#include <type_traits>
#include <utility>

#include "corvane_ast/extension.h"

namespace corvane::ast {

class LiteralExt {
 public:
  LiteralExt() = default;
  template <class E>
    requires(!std::is_same_v<std::decay_t<E>, LiteralExt> && std::is_constructible_v<Extension, E &&>)
  LiteralExt(E&& e) : ext_(std::forward<E>(e)) {}

  const Extension& get() const { return ext_; }
  operator const Extension&() const { return ext_; }

 private:
  Extension ext_;
};

}  // namespace corvane::ast
