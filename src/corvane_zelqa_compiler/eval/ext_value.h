// The values that compiler-phase Ext nodes carry: an evaluated value with
// its type. Equality compares the values at level 0, then the types; the
// hash agrees. Installing the printer makes an Ext node print its value in
// expression texts and messages.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_ast/extension.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

class ValueExtNode final : public ast::ExtValueNode {
 public:
  ValueExtNode(EvalValue value, ast::Type type) : value_(std::move(value)), type_(std::move(type)) {}

  const EvalValue& value() const { return value_; }
  const ast::Type& type() const override { return type_; }
  bool equals(const ast::ExtValueNode& other) const override;
  void hash(Hasher& h) const override;
  // The value's text.
  void write_debug(ast::DebugOut& out) const override;

 private:
  const EvalValue value_;
  const ast::Type type_;
};

ast::ExtValue make_ext_value(EvalValue value, ast::Type type);

// Installs print_value as the printer of Ext nodes (idempotent).
void install_ext_value_printer();

}  // namespace corvane::compiler
