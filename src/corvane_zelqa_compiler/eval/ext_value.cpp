// The payload of compiler-phase Ext nodes.
#include "corvane_zelqa_compiler/eval/ext_value.h"

#include "corvane_ast/print_expr.h"
#include "corvane_ast/structural.h"
#include "corvane_zelqa_compiler/errors/value_print.h"
#include "corvane_zelqa_compiler/values/value_equality.h"

namespace corvane::compiler {

namespace {
bool print_ext(const ast::ExtValueNode& node, ast::TextSink& sink) {
  const auto* v = dynamic_cast<const ValueExtNode*>(&node);
  if (v == nullptr) {
    // A payload of another kind keeps its debug form.
    return !sink.write(ast::debug(ast::ExtValue(Rc<const ast::ExtValueNode>(&node))));
  }
  return print_value(v->value(), ValuePrintContext(), sink);
}

// Wherever values can reach a tree (this file is linked), Ext nodes print
// them. The printer slot is constant-initialised, so this runs safely
// during static initialisation.
[[maybe_unused]] const bool kPrinterInstalled = (install_ext_value_printer(), true);
}  // namespace

bool ValueExtNode::equals(const ast::ExtValueNode& other) const {
  const auto* o = dynamic_cast<const ValueExtNode*>(&other);
  if (o == nullptr) return false;
  return value_eq(value_, o->value_, 0) && ast::structural_eq(type_, o->type_);
}

void ValueExtNode::hash(Hasher& h) const {
  hash_value(value_, h, 0);
  ast::hash_into(h, type_);
}

void ValueExtNode::write_debug(ast::DebugOut& out) const { compiler::write_debug(out, value_); }

ast::ExtValue make_ext_value(EvalValue value, ast::Type type) {
  return ast::ExtValue(Rc<const ast::ExtValueNode>(new ValueExtNode(std::move(value), std::move(type))));
}

void install_ext_value_printer() { ast::set_ext_value_printer(&print_ext); }

}  // namespace corvane::compiler
