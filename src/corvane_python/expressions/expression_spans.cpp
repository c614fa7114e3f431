// _expression_spans: the outermost nodes of an Expression with the lines
// of each node and of its operator (python/tests/test_operator_spans.py).
#include "corvane_python/expressions/expression_spans.h"

#include <string>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/phase.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/expression_class.h"

namespace corvane::python {
namespace {

// (start line, end line), or None: the lines are what the tests compare.
PyRef lines_of(ast::SrcSpan span) {
  if (span.is_none()) return PyRef::new_ref(Py_None);
  const ast::RealSrcSpan& s = span.get();
  return check(Py_BuildValue("(KK)", static_cast<unsigned long long>(s.start.line),
                             static_cast<unsigned long long>(s.end.line)));
}

// (kind, node lines, operator lines, children...) down to `depth` levels;
// a node without an operator shows None in its place, like a node without
// a span.
PyRef describe(const ast::LExpr& e, int depth) {
  PyRef kind = check(PyUnicode_FromString(std::string(ast::kind_name(e.inner.kind())).c_str()));
  PyRef node = lines_of(e.src_span);
  PyRef op = PyRef::new_ref(Py_None);
  std::vector<const ast::LExpr*> children;
  if (const auto* b = e.inner.dyn<ast::node::OverloadedBinaryNumeric>()) {
    op = lines_of(b->op.src_span);
    children = {&b->lhs, &b->rhs};
  } else if (const auto* l = e.inner.dyn<ast::node::OverloadedBinaryLogical>()) {
    op = lines_of(l->op.src_span);
    children = {&l->lhs, &l->rhs};
  } else if (const auto* c = e.inner.dyn<ast::node::OverloadedComparison>()) {
    op = lines_of(c->comparison.op.src_span);
    children = {&c->comparison.lhs, &c->comparison.rhs};
  } else if (const auto* u = e.inner.dyn<ast::node::OverloadedUnaryNumeric>()) {
    op = lines_of(u->op.src_span);
    children = {&u->arg};
  }
  PyRef out = check(PyList_New(0));
  for (PyObject* item : {kind.get(), node.get(), op.get()}) check_status(PyList_Append(out.get(), item));
  if (depth > 1) {
    for (const ast::LExpr* child : children) check_status(PyList_Append(out.get(), describe(*child, depth - 1).get()));
  }
  return check(PyList_AsTuple(out.get()));
}

PyObject* expression_spans(PyObject*, PyObject* arg) {
  return guard([&] {
    return describe(expression_receiver(arg).get(), 3);
  });
}

PyMethodDef expression_spans_def = {"_expression_spans", &expression_spans, METH_O, nullptr};

}  // namespace

void add_expression_spans_function(PyObject* module) {
  PyRef function = check(PyCFunction_New(&expression_spans_def, nullptr));
  check_status(PyObject_SetAttrString(module, "_expression_spans", function.get()));
}

}  // namespace corvane::python
