// Phase extensions. A phase fixes what every node, literal, pattern and
// comparison carries in its `ext` field:
//   UserPhase      LaTeXMetadata
//   TypedPhase     WithType or WithTypeAndDictionary
//   CompilerPhase  as TypedPhase, and the Ext node kind holds a Value
// One node type serves all three phases; the extension is a variant and the
// phase wrappers of phase.h keep the phases apart at API boundaries.
#pragma once

#include <cstdint>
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

// Variant order: user, typed, typed with evidence.
using Extension = std::variant<LaTeXMetadata, WithType, WithTypeAndDictionary>;

// The type an extension records; an internal error for the user phase.
const Type& extension_type(const Extension& ext);
// The user-phase metadata an extension carries (itself, or `inner`).
const LaTeXMetadata& extension_metadata(const Extension& ext);

}  // namespace corvane::ast
