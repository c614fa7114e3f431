// corvane.Namespace: constructor, from_problem, the add_ methods, and the
// type queries type_of and infer.
#include "corvane_python/model/namespace_class.h"

#include <string>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/binding/tuple_call.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/decision_var_class.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/type_class.h"
#include "corvane_python/expressions/type_queries.h"
#include "corvane_python/model/namespace_blocks.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/compiler_docs.h"
#include "corvane_typing/builders.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Keeps a set of model definitions that belongs to no problem and answers type questions from it.
// An object starts empty through the constructor or as a copy through from_problem, and the add_
// methods then insert copies of declared objects. Every instance method first takes the exclusive
// borrow through namespace_mut, then converts its argument, then works on the boxed NamespaceData.
// namespace_class() builds the Python class on its first call and adds the method blocks kept in
// other files.
constexpr Signature<0> kConstructor{"Namespace", {}};
constexpr Signature<1> kFromProblem{"from_problem", {required("problem")}};
constexpr Signature<1> kAddDecisionVar{"add_decision_var", {required("var")}};
constexpr Signature<1> kAddCategoryLabel{"add_category_label", {required("label")}};
constexpr Signature<1> kTypeOf{"type_of", {required("name")}};
constexpr Signature<1> kInfer{"infer", {required("expr")}};

PyObject* namespace_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    // The tp_new slot receives a tuple and a dict, while Signature binds an argument array;
    // TupleCall bridges the two. The bind is made only for its check: with no parameters declared,
    // Namespace(1) is refused.
    const TupleCall call(args, kwargs);
    (void)kConstructor.bind(call.call());
    return namespace_object(NamespaceData{current_source_span(), model::Namespace(), model::ConstraintMap()});
  });
}

// A static method, called as Namespace.from_problem(p), so the first parameter carries no object
// and is ignored.
PyObject* from_problem(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kFromProblem.bind({args, nargs, kwnames});
    BorrowHolder holder;
    // The spelled-out reference return type keeps the lambda from returning a copy of the whole
    // problem. The holder lives outside the lambda, so the borrow is still held while the tables
    // are copied below.
    const model::Problem& problem = extract_argument("problem", [&]() -> const model::Problem& {
      return problem_ref(bound[0], holder);
    });
    // The new object has its own tables: definitions added to the problem later do not appear in
    // it, and additions here do not reach the problem.
    return namespace_object(namespace_of_problem(problem));
  });
}

PyObject* add_decision_var(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&]() -> PyRef {
    const auto bound = kAddDecisionVar.bind({args, nargs, kwnames});
    BorrowHolder holder;
    NamespaceData& data = namespace_mut(self, holder);
    // downcast is called for its type error alone, so its result is dropped. A null after that
    // check means a broken object, not a wrong argument, hence the InternalError. The lambda
    // returns by value, so the namespace gets a copy and the Python object keeps its variable.
    ast::Located<model::DecisionVariable> var = extract_argument("var", [&] {
      (void)downcast(decision_var_class(), bound[0]);
      const auto* v = decision_var_of(bound[0]);
      if (v == nullptr) throw InternalError("a DecisionVar object holds no variable");
      return *v;
    });
    auto inserted = data.ns.insert_decision_var(std::move(var));
    // The insertion reports a refusal in its result; without this test the method would return
    // None as if the variable had been entered.
    if (!inserted) raise_with_traceback(inserted.error().error);
    return PyRef::new_ref(Py_None);
  });
}

PyObject* add_category_label(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&]() -> PyRef {
    const auto bound = kAddCategoryLabel.bind({args, nargs, kwnames});
    BorrowHolder holder;
    NamespaceData& data = namespace_mut(self, holder);
    // Same steps as for a decision variable, except that the label is passed on without a source
    // location.
    model::CategoryLabel label = extract_argument("label", [&] {
      (void)downcast(category_label_class(), bound[0]);
      const auto* l = category_label_of(bound[0]);
      if (l == nullptr) throw InternalError("a CategoryLabel object holds no label");
      return *l;
    });
    auto inserted = data.ns.insert_category_label(std::move(label));
    if (!inserted) raise_with_traceback(inserted.error().error);
    return PyRef::new_ref(Py_None);
  });
}

PyObject* type_of(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kTypeOf.bind({args, nargs, kwnames});
    BorrowHolder holder;
    // Asking a question takes the exclusive borrow too, so it cannot run while another call holds
    // the same namespace.
    NamespaceData& data = namespace_mut(self, holder);
    const std::string name = extract_argument("name", [&] { return extract_string(bound[0]); });
    return type_of_name(data.ns, name, current_source_span());
  });
}

// Only an Expression object is accepted: no conversion of other values.
PyObject* infer(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kInfer.bind({args, nargs, kwnames});
    BorrowHolder holder;
    NamespaceData& data = namespace_mut(self, holder);
    // The reference points into the Python object, which the caller's argument keeps alive for the
    // whole call. A plain number such as infer(1) is refused with a type mismatch naming
    // Expression, although other functions would convert it.
    const ast::UserExpr& expr = extract_argument("expr", [&]() -> const ast::UserExpr& {
      const ast::UserExpr* value = expression_value(bound[0]);
      if (value == nullptr) raise_type_mismatch(bound[0], {expression_class().type_object()});
      return *value;
    });
    return infer_in_namespace(data.ns, *expr, current_source_span());
  });
}

// In the literal docstrings, the part before the "--" line is the signature CPython exposes as
// __text_signature__, with $self marking the bound object. Each one has to be kept in step with
// its Signature constant above.
PyMethodDef methods[] = {
    {"from_problem", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&from_problem)),
     METH_FASTCALL | METH_KEYWORDS | METH_STATIC, "from_problem(problem)\n--\n\n"},
    {"add_decision_var", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&add_decision_var)),
     METH_FASTCALL | METH_KEYWORDS, "add_decision_var($self, var)\n--\n\n"},
    {"add_category_label", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&add_category_label)),
     METH_FASTCALL | METH_KEYWORDS, kNamespaceAddCategoryLabelDoc},
    {"type_of", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&type_of)), METH_FASTCALL | METH_KEYWORDS,
     "type_of($self, name)\n--\n\n"},
    {"infer", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&infer)), METH_FASTCALL | METH_KEYWORDS,
     "infer($self, expr)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot slots[] = {{Py_tp_new, reinterpret_cast<void*>(&namespace_new)}, {0, nullptr}};

}  // namespace

PyClass& namespace_class() {
  static PyClass cls([] {
    ClassDescription d = describe<NamespaceValue>("corvane.Namespace", "Namespace", "Namespace()\n--\n\n", Borrow::Tracked);
    d.fixed = MethodBlock{methods, nullptr, slots};
    return d;
  }());
  // The static makes the loop run once, on the first call; a plain loop would register the blocks
  // again at every call. Naming the blocks through own_namespace_blocks() also ties their files
  // into the link, so they need no link function of their own.
  static const bool blocks_registered = [] {
    for (MethodBlock* block : own_namespace_blocks()) cls.register_block(block);
    return true;
  }();
  (void)blocks_registered;
  return cls;
}

NamespaceData namespace_of_problem(const model::Problem& problem) {
  // The span is that of the code making the copy, not one taken from the problem.
  return NamespaceData{current_source_span(), problem.namespace_, problem.constraint_map};
}

PyRef namespace_object(NamespaceData data) {
  // The box is made here from a complete value, which keeps the rule that data is never null.
  return into_pyobject(namespace_class(), NamespaceValue{std::make_unique<NamespaceData>(std::move(data))});
}

NamespaceData& namespace_mut(PyObject* object, BorrowHolder& holder) {
  NamespaceValue& value = extract_mut<NamespaceValue>(namespace_class(), object, holder);
  // Guards the never-null rule of NamespaceValue before the dereference. The returned reference
  // may be used only while holder keeps the borrow.
  if (!value.data) throw InternalError("a Namespace object holds no namespace");
  return *value.data;
}

}  // namespace corvane::python
