// LiteralExt: the extension a literal value carries beside its node's.
//
// A literal's value is a variant of its four kinds, each with its own
// extension, inside a node that has one too: a full Extension there would
// give every integer literal of a large tree two of them. Almost every
// literal carries the default metadata (before typing) or its own type with
// the default metadata (after); those two keep the type handle inline, and
// every other extension sits in a shared block behind the second word. The
// extension reads back whole, equal to the one stored.
#pragma once

#include <type_traits>
#include <utility>

#include "corvane_ast/extension.h"
#include "support/rc.h"

namespace corvane::ast {

class LiteralExt {
 public:
  LiteralExt() = default;
  template <class E>
    requires(!std::is_same_v<std::decay_t<E>, LiteralExt> && std::is_constructible_v<Extension, E &&>)
  LiteralExt(E&& e) {
    store(Extension(std::forward<E>(e)));
  }

  Extension get() const {
    if (box_) return box_->ext;
    if (!type_.empty()) return WithType{type_, LaTeXMetadata()};
    return LaTeXMetadata();
  }
  operator Extension() const { return get(); }

  // The parts as stored, for readers that keep references to them beyond
  // one expression (the structural walks queue a type for later): the
  // boxed extension when there is one, else the inline type, empty when
  // the extension is the default metadata. get() returns a copy, whose
  // parts die with it.
  const Extension* boxed() const { return box_ ? &box_->ext : nullptr; }
  const Type& inline_type() const { return type_; }

 private:
  struct Box final : RcObject {
    explicit Box(Extension e) : ext(std::move(e)) {}
    const Extension ext;
  };

  void store(Extension e) {
    if (const auto* m = std::get_if<LaTeXMetadata>(&e); m && m->is_default()) return;
    if (auto* w = std::get_if<WithType>(&e); w && w->inner.is_default() && !w->type_.empty()) {
      type_ = std::move(w->type_);
      return;
    }
    box_ = Rc<const Box>::make(std::move(e));
  }

  Type type_;             // WithType with the default metadata, when set
  Rc<const Box> box_;     // any other extension but the default metadata
};

}  // namespace corvane::ast
