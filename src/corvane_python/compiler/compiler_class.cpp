// corvane.Compiler: construction, compilation of problems, constraints and
// expressions, and the lookups of ids and decision variables by name.
#include "corvane_python/compiler/compiler_class.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/bool_argument.h"
#include "corvane_python/binding/module_registry.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/binding/tuple_call.h"
#include "corvane_python/compiler/compile_function.h"
#include "corvane_python/compiler/constraint_detection_config.h"
#include "corvane_python/compiler/fixed_variables_argument.h"
#include "corvane_python/compiler/subscript_item_py.h"
#include "corvane_python/compiler/zelqa_handover.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/argument_converters.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/model/constraint_class.h"
#include "corvane_python/model/namespace_class.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/class_docs.h"
#include "corvane_python/stubs/compiler_docs.h"
#include "corvane_zelqa_compiler/namespaces/instance_decision_vars.h"
#include "support/internal_error.h"
#include "support/symbol.h"

namespace corvane::python {
namespace {

// `fixed_variables` cannot be given by position. The constructor and from_problem keep the same
// order of names, so both pass bound[1] and bound[2] on to compiler_from_arguments.
constexpr Signature<3> kConstructor{
    "Compiler", {required("namespace"), required("instance_data"), keyword_only("fixed_variables")}};
constexpr Signature<3> kFromProblem{
    "from_problem", {required("problem"), required("instance_data"), keyword_only("fixed_variables")}};
constexpr Signature<3> kEvalProblem{
    "eval_problem",
    {required("problem"), keyword_only("prune_unused_dec_vars"), keyword_only("constraint_detection")}};
constexpr Signature<1> kEvalConstraints{"eval_constraints", {required("constraint")}};
constexpr Signature<1> kEvalFunction{"eval_function", {required("expr")}};
constexpr Signature<1> kConstraintIds{"get_constraint_id_by_name", {required("name")}};
constexpr Signature<1> kNamedFunctionIds{"get_named_function_id_by_name", {required("name")}};
constexpr Signature<2> kDecisionVariable{"get_decision_variable_by_name", {required("name"), optional("subscript")}};

// Returns the handle itself and not the compiler, because exclusive_compiler may have to replace
// the pointer stored in the Python object.
compiler::CompilerPtr& compiler_handle(CompilerValue& value) {
  if (!value.compiler) throw InternalError("a Compiler object holds no compiler");
  return value.compiler;
}

// For the entries that only read. The reference points into the Python object and is valid only
// while the caller's holder lives, so the holder must be declared before the result.
const compiler::Compiler& shared_compiler(PyObject* self, BorrowHolder& holder) {
  const CompilerValue& value = extract_ref<CompilerValue>(compiler_class(), self, holder);
  if (!value.compiler) throw InternalError("a Compiler object holds no compiler");
  return *value.compiler;
}

// For the entries that record into the compiler. The mutable borrow covers the Python object,
// while a record shared with another handle is separated later by exclusive_compiler; both steps
// are needed to keep changes private.
compiler::CompilerPtr& exclusive_handle(PyObject* self, BorrowHolder& holder) {
  return compiler_handle(extract_mut<CompilerValue>(compiler_class(), self, holder));
}

std::string name_argument(PyObject* object) {
  return extract_argument("name", [&] { return extract_string(object); });
}

// The `subscript` of get_decision_variable_by_name: absent or None is the
// empty subscript; otherwise a sequence other than a str whose items are
// key elements.
compiler::Subscript extract_subscript(PyObject* object) {
  if (object == nullptr || object == Py_None) return compiler::Subscript();
  // Checked before iterating, since a str is iterable too: "ab" would otherwise become the two
  // elements "a" and "b".
  require_vec_sequence(object);
  PyRef iterator = check(PyObject_GetIter(object));
  std::vector<compiler::SubscriptElement> elements;
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) elements.push_back(extract_key_element(item.get()));
  // PyIter_Next returns null both at the end and on failure, so the pending exception is what
  // tells them apart. Without this test an iterator that raises midway would give a shortened
  // subscript.
  if (PyErr_Occurred()) throw PythonErrorSet{};
  return compiler::Subscript(std::move(elements));
}

PyRef element_object(const compiler::SubscriptElement& element) {
  // An element is either an integer or a text, so what is not an int64 is read as a string below;
  // another alternative would make std::get throw.
  if (const auto* integer = std::get_if<std::int64_t>(&element.v)) return check(PyLong_FromLongLong(*integer));
  return string_object(std::get<std::string>(element.v));
}

// The unsigned conversion keeps ids of 2^63 and above positive, which a signed one would not.
PyRef id_object(std::uint64_t id) { return check(PyLong_FromUnsignedLongLong(id)); }

// The slots of a new tuple are null, so the callers fill each of them before the tuple is used as
// a dict key; hashing it earlier would touch null items.
PyRef new_tuple(std::size_t size) { return check(PyTuple_New(static_cast<Py_ssize_t>(size))); }

PyObject* compiler_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    // tp_new receives a tuple and a dict where the methods receive a vector of arguments. The
    // adapter lets both use the same signature binding, and it stays alive while the bound values
    // are read.
    const TupleCall call(args, kwargs);
    const auto bound = kConstructor.bind(call.call());
    BorrowHolder holder;
    const NamespaceValue& ns = extract_argument("namespace", [&]() -> const NamespaceValue& {
      return extract_ref<NamespaceValue>(namespace_class(), bound[0], holder);
    });
    if (!ns.data) throw InternalError("a Namespace object holds no namespace");
    return compiler_object(compiler_from_arguments(ns.data->ns, bound[1], bound[2]));
  });
}

PyObject* from_problem(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kFromProblem.bind({args, nargs, kwnames});
    BorrowHolder holder;
    // Only the namespace of the problem goes into the compiler; its objective and constraints are
    // not compiled until eval_problem is called.
    const model::Problem& problem =
        extract_argument("problem", [&]() -> const model::Problem& { return problem_ref(bound[0], holder); });
    return compiler_object(compiler_from_arguments(problem.namespace_, bound[1], bound[2]));
  });
}

PyObject* eval_problem(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kEvalProblem.bind({args, nargs, kwnames});
    BorrowHolder self_holder;
    // The borrow of the compiler is taken before the other arguments are read and lasts for the
    // whole call, including the hand-over of the result.
    compiler::CompilerPtr& compiler = exclusive_handle(self, self_holder);
    BorrowHolder problem_holder;
    const ProblemValue& problem = extract_argument("problem", [&]() -> const ProblemValue& {
      return extract_ref<ProblemValue>(problem_class(), bound[0], problem_holder);
    });
    if (!problem.problem) throw InternalError("a Problem object holds no problem");
    // Absent means false, so decision variables are not pruned unless the caller asks for it.
    const bool prune =
        extract_argument("prune_unused_dec_vars", [&] { return extract_optional_bool(bound[1]); }).value_or(false);
    detection::ConstraintDetectionConfig config = constraint_detection_argument(bound[2]);
    // The Problem object stores its definition and its source span separately; they are joined
    // here because compile_problem takes the located form.
    const ast::Located<model::Problem> located(*problem.problem, problem.span);
    return compile_problem(compiler, located, prune, std::move(config));
  });
}

PyObject* eval_constraints(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kEvalConstraints.bind({args, nargs, kwnames});
    BorrowHolder self_holder;
    compiler::CompilerPtr& compiler = exclusive_handle(self, self_holder);
    BorrowHolder constraint_holder;
    const ConstraintValue& value = extract_argument("constraint", [&]() -> const ConstraintValue& {
      return extract_frozen<ConstraintValue>(constraint_class(), bound[0], constraint_holder);
    });
    if (!value.constraint) throw InternalError("a Constraint object holds no constraint");
    // Taken as a value of its own, not as a reference into the Python object, and without the span
    // that surrounds it there.
    const model::Constraint constraint = value.constraint->inner;
    return compile_constraints(compiler, constraint);
  });
}

PyObject* eval_function(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kEvalFunction.bind({args, nargs, kwnames});
    BorrowHolder holder;
    // The shared borrow is enough because check and evaluation take the compiler as const, so this
    // call registers no constraint, unlike eval_problem and eval_constraints.
    const compiler::Compiler& compiler = shared_compiler(self, holder);
    ast::UserExpr expr = extract_argument("expr", [&] { return extract_expression_like(bound[0]); });
    ast::CompilerExpr checked = check_function_expression(compiler, expr);
    return function_object(evaluate_function(compiler, checked));
  });
}

PyObject* get_constraint_id_by_name(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kConstraintIds.bind({args, nargs, kwnames});
    BorrowHolder holder;
    const compiler::Compiler& compiler = shared_compiler(self, holder);
    const std::string name = name_argument(bound[0]);
    auto entries = compiler.constraint_namespace.entries_by_name(name);
    // A failed lookup raises here, whereas the named function lookup below answers None when it
    // finds no ids. Callers see that difference.
    if (!entries.ok()) {
      raise_with_traceback(entries.error());
      throw PythonErrorSet{};
    }
    PyRef dict = check(PyDict_New());
    for (compiler::ConstraintEntry& entry : entries.value()) {
      // The key is a tuple whatever its length: subscripts 2 and "a" give (2, "a"), a single 2
      // gives (2,), and an entry without subscripts gives ().
      PyRef key = new_tuple(entry.subscript.size());
      for (std::size_t i = 0; i < entry.subscript.size(); ++i) {
        PyRef item = subscript_item_to_py(std::move(entry.subscript[i]));
        // PyTuple_SET_ITEM takes over the reference, hence release(); get() would lead to one
        // reference being dropped twice. The item is created beforehand, so a failed conversion
        // leaves only a null slot, which the tuple can be freed with.
        PyTuple_SET_ITEM(key.get(), static_cast<Py_ssize_t>(i), item.release());
      }
      // PyDict_SetItem takes references of its own, so the key and the id may be released right
      // after it.
      check_status(PyDict_SetItem(dict.get(), key.get(), id_object(entry.id.value).get()));
    }
    return dict;
  });
}

PyObject* get_named_function_id_by_name(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
  return guard([&] {
    const auto bound = kNamedFunctionIds.bind({args, nargs, kwnames});
    BorrowHolder holder;
    const compiler::Compiler& compiler = shared_compiler(self, holder);
    const std::string name = name_argument(bound[0]);
    auto ids = compiler.named_functions.ids_by_name(name);
    // An empty result becomes None rather than an empty dict, so Python code has to test for it
    // before looking up a subscript.
    if (!ids) return PyRef::new_ref(PyBorrowed(Py_None));
    PyRef dict = check(PyDict_New());
    for (const auto& [subscript, id] : *ids) {
      PyRef key = new_tuple(subscript.size());
      for (std::size_t i = 0; i < subscript.size(); ++i) {
        // The elements here are compiler subscript elements, converted by element_object, while
        // the constraint entries above hold items that go through subscript_item_to_py. The
        // reference is given away in the same manner.
        PyTuple_SET_ITEM(key.get(), static_cast<Py_ssize_t>(i), element_object(subscript.elements[i]).release());
      }
      check_status(PyDict_SetItem(dict.get(), key.get(), id_object(id).get()));
    }
    return dict;
  });
}

PyObject* get_decision_variable_by_name(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
  return guard([&] {
    const auto bound = kDecisionVariable.bind({args, nargs, kwnames});
    BorrowHolder holder;
    const compiler::Compiler& compiler = shared_compiler(self, holder);
    const std::string name = name_argument(bound[0]);
    // An omitted subscript and None both look up the variable with the empty subscript, so `x` and
    // `x` with an empty tuple ask for the same thing.
    const compiler::Subscript subscript = extract_argument("subscript", [&] { return extract_subscript(bound[1]); });
    auto variable = compiler::get_decision_variable_by_name(compiler.dvar_namespace, Symbol::intern(name), subscript);
    // The lookup's own error is raised as a Python exception; there is no None result for a
    // variable that is not found.
    if (!variable.ok()) {
      raise_with_traceback(variable.error());
      throw PythonErrorSet{};
    }
    return decision_variable_to_python(nullptr, std::move(variable).value());
  });
}

template <class F>
constexpr PyCFunction fast(F* f) {
  // The detour through void (*)() avoids a cast warning for the four-parameter functions. The
  // result is only usable with the METH_FASTCALL | METH_KEYWORDS flags given in the table below.
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// Python reads this table up to the null entry, so new methods go before it. METH_STATIC makes
// from_problem callable on the class without an instance, which is why its first parameter is
// unused.
PyMethodDef methods[] = {
    {"from_problem", fast(&from_problem), METH_FASTCALL | METH_KEYWORDS | METH_STATIC, kCompilerFromProblemDoc},
    {"eval_problem", fast(&eval_problem), METH_FASTCALL | METH_KEYWORDS, kCompilerEvalProblemDoc},
    {"eval_constraints", fast(&eval_constraints), METH_FASTCALL | METH_KEYWORDS, kCompilerEvalConstraintsDoc},
    {"eval_function", fast(&eval_function), METH_FASTCALL | METH_KEYWORDS, kCompilerEvalFunctionDoc},
    {"get_constraint_id_by_name", fast(&get_constraint_id_by_name), METH_FASTCALL | METH_KEYWORDS,
     kCompilerGetConstraintIdByNameDoc},
    {"get_named_function_id_by_name", fast(&get_named_function_id_by_name), METH_FASTCALL | METH_KEYWORDS,
     kCompilerGetNamedFunctionIdByNameDoc},
    {"get_decision_variable_by_name", fast(&get_decision_variable_by_name), METH_FASTCALL | METH_KEYWORDS,
     kCompilerGetDecisionVariableByNameDoc},
    {nullptr, nullptr, 0, nullptr},
};

// All construction happens in tp_new, so a Compiler object is created with its handle already in
// place. The zero entry ends the list.
PyType_Slot slots[] = {{Py_tp_new, reinterpret_cast<void*>(&compiler_new)}, {0, nullptr}};

}  // namespace

PyClass& compiler_class() {
  // The function-local static is initialised once, on the first call, and later calls return the
  // same object, so type checks on arguments and object creation agree on one class.
  static PyClass cls([] {
    // Tracked borrowing lets the read-only entries use extract_ref and the compiling ones
    // extract_mut on the same class.
    ClassDescription d = describe<CompilerValue>("corvane.Compiler", "Compiler", kCompilerDoc, Borrow::Tracked);
    // The block refers to the two tables by address, which holds because both have static storage.
    d.fixed = MethodBlock{methods, nullptr, slots};
    return d;
  }());
  return cls;
}

PyRef compiler_object(compiler::CompilerPtr compiler) {
  // The handle is moved in, so wrapping a newly built compiler adds no owner, and its first
  // compilation need not clone the record on that account.
  return into_pyobject(compiler_class(), CompilerValue{std::move(compiler)});
}

void add_compiler_class(PyObject* module) { add_class(module, compiler_class()); }

}  // namespace corvane::python
