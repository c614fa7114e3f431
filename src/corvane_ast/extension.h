// Phase extensions. A phase fixes what every node, literal, pattern and
// comparison carries in its `ext` field:
//   UserPhase      LaTeXMetadata
//   TypedPhase     WithType or WithTypeAndDictionary
//   CompilerPhase  as TypedPhase, and the Ext node kind holds a Value
// One node type serves all three phases; the extension is a variant and the
// phase wrappers of phase.h keep the phases apart at API boundaries.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <variant>

#include "corvane_ast/handles.h"
#include "corvane_ast/latex_metadata.h"
#include "support/hasher.h"
#include "support/rc.h"

namespace corvane::ast {

class DebugOut;  // the structured debug-form writer (debug.h)

// The evidence record that overload resolution chose for a node. The
// records are defined with overload resolution; the tree only holds,
// compares, hashes and prints them.
class EvidenceNode : public RcObject {
 public:
  // The record's type name, used to tell records of different kinds apart.
  virtual std::string_view record_name() const = 0;
  // Called only with a node whose record_name() is the same.
  virtual bool equals(const EvidenceNode& other) const = 0;
  virtual void hash(Hasher& h) const = 0;
  virtual void write_debug(DebugOut& out) const = 0;
};

class Evidence {
 public:
  Evidence() = default;
  explicit Evidence(Rc<const EvidenceNode> node) : node_(std::move(node)) {}
  const EvidenceNode* get() const { return node_.get(); }
  const EvidenceNode& operator*() const { return *node_; }
  const EvidenceNode* operator->() const { return node_.get(); }
  explicit operator bool() const { return bool(node_); }
  friend bool operator==(const Evidence& a, const Evidence& b);

 private:
  Rc<const EvidenceNode> node_;
};

// The payload of a compiler-phase Ext node: an evaluated value with its
// type. Values are defined with evaluation; the tree only holds them.
class ExtValueNode : public RcObject {
 public:
  virtual const Type& type() const = 0;
  // Equality of the values (numbers numerically, NaN equal to NaN), then of
  // the types.
  virtual bool equals(const ExtValueNode& other) const = 0;
  virtual void hash(Hasher& h) const = 0;
  virtual void write_debug(DebugOut& out) const = 0;
};

class ExtValue {
 public:
  ExtValue() = default;
  explicit ExtValue(Rc<const ExtValueNode> node) : node_(std::move(node)) {}
  const ExtValueNode* get() const { return node_.get(); }
  const ExtValueNode& operator*() const { return *node_; }
  const ExtValueNode* operator->() const { return node_.get(); }
  friend bool operator==(const ExtValue& a, const ExtValue& b);

 private:
  Rc<const ExtValueNode> node_;
};

struct WithType {
  Type type_;
  LaTeXMetadata inner;
};

struct WithTypeAndDictionary {
  Type type_;
  Evidence dictionary;
  LaTeXMetadata inner;
};

// The extension of a node: one of LaTeXMetadata, WithType and
// WithTypeAndDictionary, in that order (index() 0, 1, 2), read like a
// variant through get_if, get, holds_alternative and visit below.
//
// Every node of every tree holds one, so it is two words, not a variant's
// four. The user phase and WithType (every node after typing but the
// overloaded ones) are kept inline as a WithType whose type is empty for
// the user phase; anything else (evidence, or a WithType with no type)
// sits in a shared block of its own, marked by the low bits of the first
// word, which a type node's address never has. The readers hand out references into
// the extension or its block, alive while the extension is.
class Extension {
 public:
  Extension() noexcept { new (raw_) WithType(); }
  Extension(LaTeXMetadata m) noexcept { new (raw_) WithType{Type(), std::move(m)}; }
  Extension(WithType w) {
    if (w.type_.empty()) {
      set_box(new Box<WithType>(std::move(w)), kWithTypeBox);
      return;
    }
    new (raw_) WithType(std::move(w));
  }
  Extension(WithTypeAndDictionary w) { set_box(new Box<WithTypeAndDictionary>(std::move(w)), 0); }
  Extension(const Extension& o) {
    if (o.is_boxed()) {
      o.box()->retain();
      copy_bits(o);
    } else {
      new (raw_) WithType(o.inline_ext());
    }
  }
  Extension(Extension&& o) noexcept {
    copy_bits(o);
    new (o.raw_) WithType();
  }
  Extension& operator=(Extension o) noexcept {
    unsigned char tmp[sizeof(raw_)];
    std::memcpy(tmp, raw_, sizeof(raw_));
    std::memcpy(raw_, o.raw_, sizeof(raw_));
    std::memcpy(o.raw_, tmp, sizeof(raw_));
    return *this;
  }
  ~Extension() { release(); }

  std::size_t index() const noexcept {
    if (is_boxed()) return (first_word() & kWithTypeBox) ? 1 : 2;
    return inline_ext().type_.empty() ? 0 : 1;
  }

  // The alternative T when it is the one held, else null.
  template <class T>
  const T* get_if() const noexcept {
    if (is_boxed()) {
      if constexpr (std::is_same_v<T, WithTypeAndDictionary>) {
        return (first_word() & kWithTypeBox) ? nullptr : &static_cast<const Box<T>*>(box())->value;
      } else if constexpr (std::is_same_v<T, WithType>) {
        return (first_word() & kWithTypeBox) ? &static_cast<const Box<T>*>(box())->value : nullptr;
      } else {
        return nullptr;
      }
    }
    const WithType& w = inline_ext();
    if constexpr (std::is_same_v<T, LaTeXMetadata>) {
      return w.type_.empty() ? &w.inner : nullptr;
    } else if constexpr (std::is_same_v<T, WithType>) {
      return w.type_.empty() ? nullptr : &w;
    } else {
      return nullptr;
    }
  }

  // f(const LaTeXMetadata&), f(const WithType&) or f(const WithTypeAndDictionary&).
  template <class F>
  decltype(auto) visit(F&& f) const {
    if (const auto* m = get_if<LaTeXMetadata>()) return std::forward<F>(f)(*m);
    if (const auto* w = get_if<WithType>()) return std::forward<F>(f)(*w);
    return std::forward<F>(f)(*get_if<WithTypeAndDictionary>());
  }

 private:
  // A block holds one alternative; the second low bit of the tagged
  // word says which (a block's address leaves both bits clear).
  template <class T>
  struct Box final : RcObject {
    explicit Box(T v) : value(std::move(v)) {}
    const T value;
  };
  static constexpr std::uintptr_t kBoxed = 1;
  static constexpr std::uintptr_t kWithTypeBox = 2;

  std::uintptr_t first_word() const noexcept {
    std::uintptr_t w;
    std::memcpy(&w, raw_, sizeof(w));
    return w;
  }
  bool is_boxed() const noexcept { return (first_word() & kBoxed) != 0; }
  const RcObject* box() const noexcept {
    return reinterpret_cast<const RcObject*>(first_word() & ~(kBoxed | kWithTypeBox));
  }
  const WithType& inline_ext() const noexcept { return *std::launder(reinterpret_cast<const WithType*>(raw_)); }
  // Takes a new block, with a count of one held by this extension.
  void set_box(const RcObject* block, std::uintptr_t which) noexcept {
    block->retain();
    const std::uintptr_t words[2] = {reinterpret_cast<std::uintptr_t>(block) | kBoxed | which, 0};
    std::memcpy(raw_, words, sizeof(raw_));
  }
  void copy_bits(const Extension& o) noexcept { std::memcpy(raw_, o.raw_, sizeof(raw_)); }
  void release() noexcept {
    if (is_boxed()) {
      box()->release();
    } else {
      std::launder(reinterpret_cast<WithType*>(raw_))->~WithType();
    }
  }

  alignas(WithType) unsigned char raw_[sizeof(WithType)];
};
static_assert(sizeof(Extension) == 2 * sizeof(void*));

template <class T>
const T* get_if(const Extension* ext) noexcept {
  return ext ? ext->get_if<T>() : nullptr;
}
template <class T>
bool holds_alternative(const Extension& ext) noexcept {
  return ext.get_if<T>() != nullptr;
}
template <class T>
const T& get(const Extension& ext) {
  if (const T* x = ext.get_if<T>()) return *x;
  throw std::bad_variant_access();
}

// The type an extension records; an internal error for the user phase.
const Type& extension_type(const Extension& ext);
// The user-phase metadata an extension carries (itself, or `inner`).
const LaTeXMetadata& extension_metadata(const Extension& ext);

}  // namespace corvane::ast
